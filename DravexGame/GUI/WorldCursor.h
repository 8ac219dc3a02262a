#pragma once
// The world cursor: each frame the game mouse's sprite shows a picture of
// "MousePointerIcons.is" chosen from the camera's state, the voice-over and
// the top mode's click actions, drawn at the game mouse.
#include "TarnBase/Maths/Vector.h"

class T2DWorld;
class TSprite;
class TWorldGuiController;

struct TWorldCursorChoice {
    // The picture's index in the cursor image set (NotFound without one).
    int mImage;
    // Edge scrolling: the picture turns with the camera and is centred on
    // the mouse.
    bool mScroll;
    // The mouse is over the world itself and no camera move hides it: the
    // picture came from the voice-over or the click actions, and the order
    // confirmation may show beside it.
    bool mOverWorld = false;
};

// The picture for this frame: the default in the front end; "Hidden" while
// the camera looks or turns with the mouse; "Scroll" while it scrolls at an
// edge; over the interface the default, or the no-clicks picture while a
// voice-over plays (with df_ShowPauseCursor); then the no-clicks picture
// during a voice-over, else what the top mode's click actions show.
TWorldCursorChoice ChooseWorldCursor(TWorldGuiController& controller, bool overInterface, bool voiceOver);
// Where the picture's top left goes for a game mouse position (device
// units): CursorOffsetX pixels across, on a screen of that width.
TVector2 GetCursorTopLeft(const TVector2& mouse, float screenWidth);
// Once a frame: the sprite takes the chosen picture's texture and size and
// its place. Returns the choice made.
TWorldCursorChoice UpdateWorldCursor(TWorldGuiController& controller, TSprite& sprite);

// The order confirmation, after the cursor each frame: its time (seconds;
// none left at or below 0) counts down by the game clock's step and ends at
// once while the left button is down. While time is left and the cursor is
// over the world, the sprite shows "Cursor_OrderConfirmation_01" where the
// cursor's top left is and is in the cursor's world; otherwise it is taken
// out of it.
struct TOrderConfirmationFrame {
    float mStepSeconds = 0.0f;
    bool mLeftButtonDown = false;
    TVector2 mMouse{0.5f, 0.5f};
};
void UpdateOrderConfirmation(TWorldGuiController& controller, const TWorldCursorChoice& cursor,
                             const TOrderConfirmationFrame& frame, float& time, TSprite& sprite, T2DWorld* world);
