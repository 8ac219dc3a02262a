#pragma once
// TUIState: one mode of the player's interaction (the in-game default mode,
// placing, linking, a front-end screen ...). The world GUI controller keeps
// the states on a stack; only the top state gets input. Every state is a
// singleton that lives for the whole run and is pushed again each time its
// mode is entered.
#include "DravexGame/GUI/ClickAction.h"

#include <cstdint>

class TEntity;
class TGuiMessage;
class TWorldGuiController;

class TUIState {
public:
    // Codes of Enter.
    enum : int { EnterPushed = 0, EnterResumed = 1, EnterExposedInPassing = 3 };
    // Codes of Exit.
    enum : int { ExitPopped = 0, ExitCovered = 1, ExitPoppedAfterExposed = 2 };

    TUIState() = default;
    TUIState(const TUIState&) = delete;
    TUIState& operator=(const TUIState&) = delete;
    virtual ~TUIState() = default;

    // The resource ID of the state's name; "UIState" for unnamed states.
    virtual uint32_t GetStateID() const;
    virtual void Enter(int code) {}
    virtual void Exit(int code) {}
    virtual void Update() {}
    virtual TClickActionChoice GetClickAction(int button);
    virtual TClickActionChoice GetDoubleClickAction(int button);
    // The middle button drags the camera; the others do nothing.
    virtual TClickActionChoice GetDragAction(int button);
    virtual bool AllowsSaving() const = 0;
    // False when the message was consumed.
    virtual bool HandleMessage(TGuiMessage* message);
    // Requests camera moves for the camera shortcuts held; always true.
    virtual bool ProcessKeys(TWorldGuiController* controller);

    // The state is on top of the in-game controller's stack.
    bool IsTopState() const;
};

// The user types of the immediate GUI user messages that open and close
// screens.
enum TUIUserType : uint32_t {
    UserBack = 0,
    UserCancel = 1,
    UserAccept = 2,
    // Local to "BuildRoom": change the room's type, furnish it.
    UserChangeRoomType = 3,
    UserFurnishRoom = 4,
    UserChooseRoomType = 5,
    // Local to "RoomTypes": a type was chosen.
    UserRoomTypeChosen = 6,
    UserEditRoom = 7,
    UserObjectPlaced = 13,
    UserWorldMap = 15,
    UserResearch = 16,
    UserEntityStats = 18,
    UserEmpireStats = 19,
    UserInfo = 20,
    UserMinionManagement = 21,
    UserRoomContextMenu = 30,
    UserObjectContextMenu = 31,
    UserCharacterContextMenu = 32,
    UserTagContextMenu = 33,
    // Local to "BuildRoom": the room under construction is deleted.
    UserDeleteRoomSite = 41,
    UserFollowLink = 42,
};

// The data of an entity-statistics request: bit 0 of the flags makes the
// camera follow the entity, bit 1 shows the panels.
struct TEntityStatsRequest {
    TEntity* mEntity = nullptr;
    uint32_t mFlags = 0;
};

// The data of a room context request: the build order, the room and the
// pattern set that furnishing falls back to (each may be none).
class TEntRoom;
class TPatternSet;
struct TRoomContextRequest {
    TEntity* mBuildOrder = nullptr;
    TEntRoom* mRoom = nullptr;
    TPatternSet* mPatternSet = nullptr;
};

// The shared message handler of the UI states: back pops the top state and
// the screen requests toggle their state above "Default". False when the
// message was consumed.
bool HandleUIStateMessage(TGuiMessage* message);
// Forgets every press and drag of the in-game controller's mouse buttons,
// so that a press begun in one mode never completes in another.
void ResetMouseButtonTrackers();

// The bottom in-game state; its clicks select, order and open menus.
class TDefaultUIState : public TUIState {
public:
    uint32_t GetStateID() const override;
    // Left: select what is under the cursor, or deselect; right: the
    // selected character's order on it, else its context menu or building.
    TClickActionChoice GetClickAction(int button) override;
    // Left: select and show the statistics of a selectable entity.
    TClickActionChoice GetDoubleClickAction(int button) override;
    void Enter(int code) override;
    void Exit(int code) override;
    // Brings up a waiting new-alert announcement.
    void Update() override;
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;
};
TDefaultUIState& GetDefaultUIState();
