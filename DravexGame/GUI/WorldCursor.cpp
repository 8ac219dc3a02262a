/*
 * Chooses, sizes and places the game mouse's picture each frame, and shows the order confirmation
 * at the same spot. UpdateWorldCursor asks ChooseWorldCursor for an image and its placement, then
 * applies both to the sprite. The choice it returns feeds UpdateOrderConfirmation, which shows its
 * mark only when that choice was made over the world, so the cursor has to be updated first.
 */
#include "DravexGame/GUI/WorldCursor.h"

#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameAudio.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Maths/Matrix3.h"
#include "TarnBase/Maths/Matrix4.h"

#include <algorithm>

TCVar<float> CursorOffsetX("CursorOffsetX", "Offset of cursor sprite top left relative to cursor position, in pixels",
                           -6.0f);
extern TCVar<bool> df_ShowPauseCursor;

namespace {

// A missing image set and a missing label give the same NotFound, so callers need only one test.
int Label(const TImageSet* images, const char* name) { return images ? images->GetLabelID(name) : TImageSet::NotFound; }

} // namespace

TWorldCursorChoice ChooseWorldCursor(TWorldGuiController& controller, bool overInterface, bool voiceOver) {
    const TImageSet* images = controller.GetCursorImageSet();
    const int normal = Label(images, "Cursor_Main_Default_01");
    // The tests run in order of priority and the first match wins: front end, mouse look or
    // rotation, edge scrolling, interface, voice-over, then the click actions.
    if (controller.IsFrontEndMode()) return {normal, false};
    const TGameCamera& camera = controller.GetCamera();
    const TGameCamera::TMode mode = camera.GetMode();
    if (mode == TGameCamera::ModeMouseLook || mode == TGameCamera::ModeDragRotate || camera.IsRotating())
        return {Label(images, "Hidden"), false};
    if (camera.IsScrolling()) return {Label(images, "Scroll"), true};
    const bool paused = voiceOver && df_ShowPauseCursor;
    const int noClicks = Label(images, "Cursor_NoClicks_Default_01");
    if (overInterface || controller.GetModalFocus()) return {paused ? noClicks : normal, false};
    if (paused) return {noClicks, false, true};
    return {controller.ChooseCursor(), false, true};
}

TVector2 GetCursorTopLeft(const TVector2& mouse, float screenWidth) {
    // Positions run from 0 to 1 across the screen, so the pixel offset is divided by the width: -6
    // pixels on a width of 1200 moves 0.5 to 0.495. Without a width the position is returned
    // unchanged.
    return screenWidth > 0.0f ? TVector2(mouse.x + float(CursorOffsetX) / screenWidth, mouse.y) : mouse;
}

namespace {

// A cursor picture's size on the screen: its pixels, grown with the GUI by
// the larger of its two scales.
TVector2 PictureSize(TWorldGuiController& controller, const TImageRecord& record, const TVector2& screen) {
    const TVector2& scale = *controller.GetControlScale();
    // With scales of 1.0 and 1.5 a picture 32 pixels wide grows to 48, which is 0.03 of a
    // 1600-pixel screen. Scales that are not positive count as 1.
    const float grow = std::max(scale.x, scale.y) > 0.0f ? std::max(scale.x, scale.y) : 1.0f;
    return TVector2(float(record.mWidth) * grow / screen.x, float(record.mHeight) * grow / screen.y);
}

} // namespace

TWorldCursorChoice UpdateWorldCursor(TWorldGuiController& controller, TSprite& sprite) {
    const bool overInterface = controller.GetLastGuiControlUnderMouse() != nullptr;
    const TWorldCursorChoice choice = ChooseWorldCursor(controller, overInterface, GetGameAudio().IsSpeechPlaying());
    const TImageSet* images = controller.GetCursorImageSet();
    const bool found = images && choice.mImage != TImageSet::NotFound;
    // Without a picture the texture is cleared, while the sprite keeps its last size.
    sprite.GetTextureStage().SetTexture(found ? images->GetTexture(choice.mImage) : nullptr);
    const TVector2& screen = TScreen::m_vScreenSize;
    if (found && screen.x > 0.0f && screen.y > 0.0f) {
        sprite.SetSize(PictureSize(controller, images->GetImageRecord(choice.mImage), screen));
    }
    const TVector2 mouse = GetMousePosition();
    sprite.SetRotation(0.0f);
    if (choice.mScroll) {
        // The sprite keeps a pointer to its matrix: one for the program, as
        // there is one game mouse.
        static TMatrix3 turn;
        turn.MakeRotate(controller.GetCamera().GetScrollCursorRotation());
        sprite.SetTransform(&turn);
        sprite.SetScreenPosition(mouse);
    } else {
        // The matrix must be taken off again, or the turn of the last edge scroll would stay on
        // the ordinary cursor.
        sprite.SetTransform(nullptr);
        sprite.SetScreenPositionTopLeft(GetCursorTopLeft(mouse, screen.x));
    }
    return choice;
}

void UpdateOrderConfirmation(TWorldGuiController& controller, const TWorldCursorChoice& cursor,
                             const TOrderConfirmationFrame& frame, float& time, TSprite& sprite, T2DWorld* world) {
    if (time > 0.0f) time -= frame.mStepSeconds;
    if (frame.mLeftButtonDown) time = -1.0f;
    const TImageSet* images = controller.GetCursorImageSet();
    const int image = Label(images, "Cursor_OrderConfirmation_01");
    // NotFound also covers a null image set, which is why the set can be used below without its
    // own test.
    if (time <= 0.0f || !cursor.mOverWorld || !world || image == TImageSet::NotFound) {
        sprite.RemoveFromWorld();
        return;
    }
    sprite.GetTextureStage().SetTexture(images->GetTexture(image));
    const TVector2& screen = TScreen::m_vScreenSize;
    if (screen.x > 0.0f && screen.y > 0.0f)
        sprite.SetSize(PictureSize(controller, images->GetImageRecord(image), screen));
    sprite.SetRotation(0.0f);
    sprite.SetScreenPositionTopLeft(GetCursorTopLeft(frame.mMouse, screen.x));
    // This runs each frame while the mark shows, so the sprite is added only when it is not in
    // that world yet.
    if (sprite.GetWorld() != world) sprite.AddToWorld(world);
}
