#pragma once
// Making a room: "RoomTypes" shows the room types pane until the player
// picks a type, then "BuildRoom" paints the floor plan square by square or
// by dragging rectangles (left paints, right unpaints) beside the room
// construction dialog, whose "Forward" orders the room. Both work on the
// controller's room plan.
#include "DravexGame/GUI/UIState.h"

class TEntBuildOrder;
class TPatternSet;

class TBuildRoomState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    // Marks the blocks the plan replaces as to be removed, on a change.
    void Update() override;
    TClickActionChoice GetClickAction(int button) override;
    TClickActionChoice GetDoubleClickAction(int) override;
    TClickActionChoice GetDragAction(int button) override;
    bool AllowsSaving() const override { return false; }
    bool HandleMessage(TGuiMessage* message) override;
};
TBuildRoomState& GetBuildRoomState();

class TRoomTypesState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    TClickActionChoice GetClickAction(int button) override;
    bool AllowsSaving() const override { return false; }
    bool HandleMessage(TGuiMessage* message) override;
};
TRoomTypesState& GetRoomTypesState();

// What the shared message handler does before it toggles the states: the
// room types pane and the placing list take the room resource (user type
// 5); the plan takes the site to edit, or none for a new room (7).
void PrepareRoomTypes(TPatternSet* resource);
void PrepareBuildRoom(TEntBuildOrder* site);
