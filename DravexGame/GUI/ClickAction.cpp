/*
 * Supplies the shared action objects that UI states point to. Each getter builds its object on
 * first call and returns the same one after that, so actions can be compared by address and must
 * hold no state of their own. The null actions inherit empty methods, which lets a caller run them
 * without a test.
 */
#include "DravexGame/GUI/ClickAction.h"

#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/ImageSet.h"

int TClickAction::GetCursor(int, const TImageSet*) { return TImageSet::NotFound; }

namespace {

class TCameraDragAction : public TDragAction {
public:
    // The request is made anew on each call, whatever the enabled argument says; without an
    // in-game controller nothing happens.
    void Update(bool) override {
        if (TWorldGuiController* controller = GetGameGuiController())
            controller->SetInputFlags(TWorldGuiController::InputCameraDrag);
    }
};

class TPopStateAction : public TClickAction {
public:
    void Execute(TWorldGuiController* controller) override {
        if (controller) controller->PopUIState();
    }
};

} // namespace

TClickAction& GetNullClickAction() {
    static TClickAction action;
    return action;
}

TDragAction& GetNullDragAction() {
    static TDragAction action;
    return action;
}

TDragAction& GetCameraDragAction() {
    static TCameraDragAction action;
    return action;
}

TClickAction& GetPopStateAction() {
    static TPopStateAction action;
    return action;
}
