#pragma once
// The world map's six UI states: the overview, the region, act, attrition
// and minion views, and the replay of the world event log. The overview is
// opened by GUI user message 15 (the main interface bar's world button);
// the others by the world-map user messages:
//   24 / 25  minion-selection clicks (data: minion description ID)
//   36       pan the table camera to a point (data: TVector3*)
//   37       select a region, act or attrition piece (data: entity or null)
//   38       show a minion figure (data: TWorldMapFigureRequest*, filled
//            at the click: the figures may be rebuilt before it is handled)
// The world map tells its states apart by their objects: the attrition view
// answers the base ID "UIState" and the replay view the region view's
// "WorldMapRegion", which the scripts read.
#include "DravexGame/Entities/EntityByID.h"
#include "DravexGame/GUI/UIState.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntActOfInfamy;
class TEntWorldAttrition;
class TEntWorldRegion;
class TGuiFigureStack;
class TGuiMessage;

enum : uint32_t {
    UserWorldMapRequest = 24,
    UserWorldMapRecall = 25,
    UserWorldMapPan = 36,
    UserWorldMapSelect = 37,
    UserWorldMapShowMinion = 38,
};

// The data of message 38: the figure clicked and its region, with the
// figure's minion description and place as they were at the click.
struct TWorldMapFigureRequest {
    const TGuiFigureStack* mFigure = nullptr;
    TEntWorldRegion* mRegion = nullptr;
    uint32_t mDescriptionID = 0;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
};

class TWorldMapUIState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    // Offers the quick-info dialogs every frame.
    void Update() override;
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;
};

class TWorldMapRegionUIState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    bool AllowsSaving() const override { return true; }
    // Requests and recalls of the two minion selections.
    bool HandleMessage(TGuiMessage* message) override;
    // The camera keys pan the table.
    bool ProcessKeys(TWorldGuiController* controller) override;
    // Stores the region; while on top, shows it on the table and dialogs.
    void SetRegion(TEntWorldRegion* region);
    TEntWorldRegion* GetRegion() const { return mRegion; }

private:
    TEntWorldRegion* mRegion = nullptr;
};

class TWorldMapActUIState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    bool AllowsSaving() const override { return true; }
    // A minion-selection click first switches to the act's region view.
    bool HandleMessage(TGuiMessage* message) override;
    void SetAct(TEntActOfInfamy* act);
    TEntActOfInfamy* GetAct() const;

private:
    TEntityByID<TEntActOfInfamy> mAct;
};

class TWorldMapAttritionUIState : public TUIState {
public:
    void Enter(int code) override;
    void Exit(int code) override;
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;
    void SetPiece(TEntWorldAttrition* piece);
    // The piece while it exists: one that ran out while another view
    // covered this one is gone, and the view shows none.
    TEntWorldAttrition* GetPiece() const;

private:
    TEntityByID<TEntWorldAttrition> mPiece;
};

class TWorldMapMinionUIState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;
    void SetFigure(const TWorldMapFigureRequest& figure) { mFigure = figure; }
    const TWorldMapFigureRequest& GetFigure() const { return mFigure; }

private:
    TWorldMapFigureRequest mFigure;
};

class TWorldMapReplayUIState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    // Advances the replay; pops the state once the log is empty.
    void Update() override;
    // The load/save dialog's save check stops below the replay.
    bool AllowsSaving() const override { return false; }
    // A click or a message 38 skips the replay.
    bool HandleMessage(TGuiMessage* message) override;
    // Any key pressed skips the replay.
    bool ProcessKeys(TWorldGuiController* controller) override;
    void SetRegion(TEntWorldRegion* region);
    TEntWorldRegion* GetRegion() const { return mRegion; }

private:
    TEntWorldRegion* mRegion = nullptr;
};

TWorldMapUIState& GetWorldMapUIState();
TWorldMapRegionUIState& GetWorldMapRegionUIState();
TWorldMapActUIState& GetWorldMapActUIState();
TWorldMapAttritionUIState& GetWorldMapAttritionUIState();
TWorldMapMinionUIState& GetWorldMapMinionUIState();
TWorldMapReplayUIState& GetWorldMapReplayUIState();

// Message 15: unless the overview is on top, pops down to "Default" and
// pushes the overview.
void OpenWorldMap(TWorldGuiController* controller);
// The handler all world-map states but the replay end in; false when the
// message was consumed.
bool HandleWorldMapMessage(TGuiMessage* message);
// Message 37 handed straight to the handler (a game event's jump to an act).
void SelectOnWorldMap(TEntity* entity);

// Whether the overview (no detail view) shows; acts choose their models by it.
void SetWorldMapOverview(bool overview);
bool IsWorldMapOverview();

// The replay's view of the screen: the record's region and the clock (t
// seconds relative to now, negative for the past).
void SetReplayRegion(TEntWorldRegion* region);
void ShowReplayTime(float t);
