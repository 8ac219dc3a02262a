#pragma once
// The object-placing mode: a ghost of the chosen object follows the cursor
// over the grid, the right button turns it by quarter turns and the left
// button places it where the placement test allows; the placed object is a
// blueprint of the local player that minions then build. The mode stays
// open with nothing chosen after a placement unless Shift keeps the choice.
#include "DravexGame/GUI/UIState.h"

class TDescriptionListPane;
class TEntity;
class TPatternSet;

class TPlacingObjectState : public TUIState {
public:
    // "PlacingObject" while a chosen description is being placed, else
    // "PlaceObjects" (the mode is open, nothing chosen).
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    TClickActionChoice GetClickAction(int button) override;
    bool AllowsSaving() const override { return false; }
    bool HandleMessage(TGuiMessage* message) override;

    // The pane that lists what may be placed (not owned; may be none).
    void SetFixtureTypesDialog(TDescriptionListPane* pane) { mFixtureTypes = pane; }
    TDescriptionListPane* GetFixtureTypesDialog() const { return mFixtureTypes; }
    // Places the placing description's object near the cursor; the object,
    // or null when it did not fit.
    TEntity* PlaceObject();
    // The network cameras and tannoys placed next join; the item list's
    // security-ID selectors show and step it.
    int32_t GetRememberedNetwork() const { return mNetworkIndex; }
    void SetRememberedNetwork(int32_t index) { mNetworkIndex = index; }

private:
    int32_t mNetworkIndex = -1;
    TDescriptionListPane* mFixtureTypes = nullptr;
};
TPlacingObjectState& GetPlacingObjectState();
// The right button's quarter turn of the placing modes.
class TClickAction;
TClickAction& GetRotatePlacementAction();

// Sets the filter of the controller's description list.
void SetPlacingFilter(int32_t category, TPatternSet* filterA, TPatternSet* filterB);
