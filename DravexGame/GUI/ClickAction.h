#pragma once
// Click and drag actions: stateless singletons that a UI state names for
// each mouse button. The controller runs Execute on a click (or at the end
// of a drag), BeginDrag when a drag begins and Update every frame for the
// action that applies to each button.
#include <cstdint>

class TImageSet;
template <class T>
class TCVar;
class TWorldGuiController;

class TClickAction {
public:
    TClickAction() = default;
    TClickAction(const TClickAction&) = delete;
    TClickAction& operator=(const TClickAction&) = delete;
    virtual ~TClickAction() = default;

    // Cursor index 0 default look, 1 pressed, 2 no-go: the picture's index
    // in the image set, or the set's not-found value when the action has
    // no cursor.
    virtual int GetCursor(int cursorIndex, const TImageSet* imageSet);
    virtual void Update(bool enabled) {}
    virtual void Execute(TWorldGuiController* controller) {}
    virtual void Reserved() {}
};

class TDragAction : public TClickAction {
public:
    virtual void BeginDrag() {}
};

// An action with whether it may run; a disabled choice is not executed.
struct TClickActionChoice {
    TClickAction* mAction = nullptr;
    bool mEnabled = true;
};

TClickAction& GetNullClickAction();
TDragAction& GetNullDragAction();
// Holds the camera-drag request of the in-game controller while it is the
// drag action of a button.
TDragAction& GetCameraDragAction();
// Leaves the top UI state.
TClickAction& GetPopStateAction();
// The actions of the "Default" state.
TClickAction& GetDeselectAction();
TClickAction& GetSelectAction();
TClickAction& GetOrderAction();
TClickAction& GetBuildRoomAction();
TClickAction& GetBuildObjectAction();
// A left click on a tag marker; a right click on a site's marker.
TClickAction& GetActivatePickAction();
TClickAction& GetTagContextMenuAction();

// Whether a left click on a site's marker pauses or resumes the site.
extern TCVar<bool> df_AllowTagPausing;
