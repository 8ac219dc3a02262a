/*
 * Runs the world map as a stack of UI states: an overview, with a region, act, attrition or minion
 * view, or the replay, pushed on top of it. Clicks arrive as user messages in the top state's
 * HandleMessage and mostly end in HandleWorldMapMessage, which pops back to the overview, hands
 * the target to the next state and pushes that one. Entering a state switches the table, camera,
 * highlight and dialogs to its target; leaving it slides its dialog out and gives the screen back
 * to the island. The states are single shared objects, so a target has to be set before its state
 * is pushed. An overview entered while world events are logged starts the replay, which empties
 * the log when it ends.
 */
#include "DravexGame/WorldMap/WorldMapUIStates.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/Dialogs/WorldMapDialogs.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapParts.h"
#include "DravexGame/Entities/RollingFigure.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldMapRegionView.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnSound/Managers/SfxManager.h"

namespace {

// True while no detail view is entered: the detail states and the replay clear it in Enter, and
// DetailExit sets it again.
bool g_Overview = true;

// Null when there is no interface controller or it is not the in-game kind, so callers test the
// result.
TGameGuiController* GameController() { return dynamic_cast<TGameGuiController*>(GetGameGuiController()); }
// The table and the dialogs may each be absent, so a pointer taken from here is tested before use
// throughout these states.
const TWorldMapParts& Parts() { return GetWorldMapParts(); }

// Every world-map state's entry: the world-map event (not when exposed from
// below), the mixer, the table's view mode, no HUD, the territory dialog.
void CommonEnter(int how, const char* view) {
    TracewellDebugPrintf("World map: %s shown\n", view);
    // Bit 2 of the entry code marks a state that is exposed again because the one above it went;
    // posting then would repeat the event each time a detail view closes.
    if (!(how & 2)) PostGameEvent(TGameEvent(EVENT_WORLDMAP));
    GetGameAudio().SetWorldMapMixer();
    if (TGameGuiController* controller = GameController()) {
        controller->SetViewMode(TGameGuiController::ViewWorldMap);
        controller->ShowInterface(false);
    }
    if (Parts().mTable) Parts().mTable->SetActive(true);
    if (Parts().mTerritory) Parts().mTerritory->SetHidden(false);
}

// Back to the island's view: the table stops, the HUD returns.
void LeaveTable() {
    // Undoes CommonEnter piece by piece: view mode, table, territory dialog and HUD. A step added
    // to one of the two needs its counterpart in the other.
    if (TGameGuiController* controller = GameController()) controller->SetViewMode(TGameGuiController::ViewWorld);
    if (Parts().mTable) Parts().mTable->SetActive(false);
    if (Parts().mTerritory) Parts().mTerritory->SetHidden(true);
    ResetMouseButtonTrackers();
    if (TGameGuiController* controller = GameController()) controller->ShowInterface(true);
}

// Shared exit of the detail views and the replay. The dialog may be null; Slide(true) puts it
// away, as Slide(false) on entry brings it in.
void DetailExit(SlidingDialog* own) {
    LeaveTable();
    if (own) own->Slide(true);
    SetWorldMapOverview(true);
}

// Highlighting a region does not take the light off the one before, so the null call clears first.
// A null entity therefore just leaves the table without a highlight, apart from a region with the
// scripted focus.
void HighlightOnTable(TEntity* entity) {
    if (TWorldMapTableScene* table = Parts().mTable) {
        table->HighlightEntity(nullptr);
        table->HighlightEntity(entity);
    }
}

void FocusOnTable(TEntity* entity) {
    if (Parts().mTable) Parts().mTable->FocusOnEntity(entity);
}

void ShowInTerritory(TEntWorldRegion* region) {
    if (Parts().mTerritory) Parts().mTerritory->SetRegion(region);
}

void ShowRegionDialog(TEntWorldRegion* region) {
    if (!Parts().mRegion) return;
    Parts().mRegion->Slide(false);
    Parts().mRegion->SetRegion(region);
}

// Drops whatever detail view lies above the overview, which keeps detail views from piling up on
// each other.
void PopToOverview() {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopToUIState(&GetWorldMapUIState());
}

void Push(TUIState* state) {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PushUIState(state, -1);
}

// The region itself, or the one an act or attrition piece belongs to. Null for a null entity and
// for other entity types, which callers pass on as "no region".
TEntWorldRegion* RegionOf(TEntity* entity) {
    if (!entity) return nullptr;
    if (entity->GetEntityType() == ET_WorldRegion) return static_cast<TEntWorldRegion*>(entity);
    if (auto* act = dynamic_cast<TEntActOfInfamy*>(entity)) return act->GetRegion();
    if (auto* piece = dynamic_cast<TEntWorldAttrition*>(entity)) return piece->GetRegion();
    return nullptr;
}

// Checks the message ID before the static cast, so null and other kinds of message both give null.
TGuiUserMessage* AsUserMessage(TGuiMessage* message) {
    if (!message || message->GetMessageID() != TGuiUserMessage::Type) return nullptr;
    return static_cast<TGuiUserMessage*>(message);
}

// Opens the view that fits the entity. In each case the old view is popped before the new target
// is set: the exit of the attrition view, for one, empties its dialog and would wipe a piece given
// to it earlier.
void Select(TEntity* entity) {
    // An act that is not available is shown as its region instead. If that region is null, the
    // test below returns to the overview.
    if (auto* act = dynamic_cast<TEntActOfInfamy*>(entity); act && !act->IsAvailable()) entity = act->GetRegion();
    if (!entity) {
        PopToOverview();
        return;
    }
    switch (entity->GetEntityType()) {
    case ET_WorldRegion: {
        auto* region = static_cast<TEntWorldRegion*>(entity);
        TWorldMapRegionUIState& view = GetWorldMapRegionUIState();
        // Picking the region already shown does nothing. Panning with the keys picks at the view
        // centre on every step, and without this test each step would close and reopen the view
        // and send the camera back to the region.
        if (view.IsTopState() && view.GetRegion() == region) return;
        PopToOverview();
        view.SetRegion(region);
        Push(&view);
        return;
    }
    case ET_ActOfInfamy:
        PopToOverview();
        GetWorldMapActUIState().SetAct(static_cast<TEntActOfInfamy*>(entity));
        Push(&GetWorldMapActUIState());
        return;
    case ET_WorldAttrition: {
        auto* piece = static_cast<TEntWorldAttrition*>(entity);
        PopToOverview();
        GetWorldMapAttritionUIState().SetPiece(piece);
        if (Parts().mAttrition) Parts().mAttrition->SetAttrition(piece);
        Push(&GetWorldMapAttritionUIState());
        return;
    }
    // Other entity types leave the current view as it is, unlike null, which closes it.
    default: return;
    }
}

// The dialog gets its minion here and not in the state's Enter, so a new way into the minion view
// must fill the dialog too.
void ShowMinion(const TWorldMapFigureRequest* figure) {
    if (!figure) return;
    PopToOverview();
    GetWorldMapMinionUIState().SetFigure(*figure);
    if (Parts().mMinion) Parts().mMinion->SetMinion(figure->mDescriptionID, figure->mRegion);
    Push(&GetWorldMapMinionUIState());
}

uint32_t StateID(const char* name) { return StrToID(name); }

} // namespace

// --- The shared world-map handler ---

bool HandleWorldMapMessage(TGuiMessage* message) {
    // The user data is an untyped pointer whose meaning depends on the message ID: an entity to
    // select, a figure request or a point to pan to. Senders must match these casts. A null entity
    // means the overview; a null request or point is ignored. The messages handled here return
    // false, and the rest go to the general UI state handler.
    TGuiUserMessage* user = AsUserMessage(message);
    if (!user) return HandleUIStateMessage(message);
    switch (user->GetUserMessageID()) {
    case UserWorldMapSelect: Select(static_cast<TEntity*>(user->GetUserData())); return false;
    case UserWorldMapShowMinion: ShowMinion(static_cast<TWorldMapFigureRequest*>(user->GetUserData())); return false;
    case UserWorldMapPan:
        if (Parts().mTable && user->GetUserData())
            Parts().mTable->PanToPoint(*static_cast<const TVector3*>(user->GetUserData()));
        return false;
    default: return HandleUIStateMessage(message);
    }
}

void SelectOnWorldMap(TEntity* entity) { Select(entity); }

void OpenWorldMap(TWorldGuiController* controller) {
    // Does nothing when the overview is already on top. Otherwise the map goes in directly above
    // the default state.
    if (!controller || GetWorldMapUIState().IsTopState()) return;
    controller->PushUIStateAbove(&GetWorldMapUIState(), &GetDefaultUIState());
}

void SetWorldMapOverview(bool overview) { g_Overview = overview; }
bool IsWorldMapOverview() { return g_Overview; }

void SetReplayRegion(TEntWorldRegion* region) { GetWorldMapReplayUIState().SetRegion(region); }

void ShowReplayTime(float t) {
    if (Parts().mTerritory) Parts().mTerritory->SetReplayTime(t);
}

// --- The overview ---

uint32_t TWorldMapUIState::GetStateID() const {
    // The name is hashed on the first call and the ID kept for later ones.
    static const uint32_t id = StateID("WorldMap");
    return id;
}

void TWorldMapUIState::Enter(int code) {
    // A world map brought in after the interface was built joins the table
    // now.
    PopulateWorldMapTable();
    CommonEnter(code, "overview");
    if (Parts().mTerritory) Parts().mTerritory->GetMinionSelection().SetIndex(-1);
    if (TWorldMapTableScene* table = Parts().mTable) {
        table->FocusOnWorld();
        table->HighlightEntity(nullptr);
    }
    // Logged events are replayed before the player gets the overview. The replay's Exit clears the
    // log, so the overview does not start it again when it is exposed afterwards.
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (manager && !manager->GetEventLog().IsEmpty()) Push(&GetWorldMapReplayUIState());
}

// Runs also when a detail view covers the overview; that view's CommonEnter then switches the
// table back on. Only the debug line is limited to a real departure.
void TWorldMapUIState::Exit(int code) {
    if (code != ExitCovered) TracewellDebugPrintf("World map: left\n");
    LeaveTable();
    if (Parts().mTable) Parts().mTable->SetQuickInfoVisible(false);
}

void TWorldMapUIState::Update() {
    // Asked on every update because the answer changes: the table shows the dialogs only once the
    // camera is close enough to its target and the other conditions hold.
    if (Parts().mTable) Parts().mTable->SetQuickInfoVisible(true);
}

bool TWorldMapUIState::HandleMessage(TGuiMessage* message) { return HandleWorldMapMessage(message); }

// --- The region view ---

uint32_t TWorldMapRegionUIState::GetStateID() const {
    static const uint32_t id = StateID("WorldMapRegion");
    return id;
}

// Uses the region stored by SetRegion, which must have been called before the push.
void TWorldMapRegionUIState::Enter(int code) {
    CommonEnter(code, "region view");
    SetRegionViewRegion(mRegion);
    FocusOnTable(mRegion);
    HighlightOnTable(mRegion);
    ShowInTerritory(mRegion);
    SetWorldMapOverview(false);
    ShowRegionDialog(mRegion);
}

void TWorldMapRegionUIState::Exit(int) {
    SetRegionViewRegion(nullptr);
    DetailExit(Parts().mRegion);
}

// Below the top this only stores the region for the next Enter. On top it refreshes the highlight
// and dialogs at once but leaves the camera where it is.
void TWorldMapRegionUIState::SetRegion(TEntWorldRegion* region) {
    mRegion = region;
    if (!IsTopState()) return;
    SetRegionViewRegion(region);
    HighlightOnTable(region);
    ShowInTerritory(region);
    if (Parts().mRegion) Parts().mRegion->SetRegion(region);
}

bool TWorldMapRegionUIState::HandleMessage(TGuiMessage* message) {
    TGuiUserMessage* user = AsUserMessage(message);
    // Type 0 stands for anything that is not a user message. Neither of the two IDs tested next
    // may be 0, since user is dereferenced after the test without a null check.
    const uint32_t type = user ? user->GetUserMessageID() : 0;
    if (type != UserWorldMapRequest && type != UserWorldMapRecall) return HandleWorldMapMessage(message);
    // The user data is the description ID itself stored in the pointer value, not an address, so
    // it must not be dereferenced.
    const auto description = uint32_t(reinterpret_cast<uintptr_t>(user->GetUserData()));
    TControl* source = dynamic_cast<TControl*>(user->GetFrom());
    // The same click means opposite things in the two places. In the territory dialog a request
    // gives true == true and sends a minion out, a recall gives false == true and brings one back.
    // Elsewhere a request gives true == false and recalls, while a recall gives false == false and
    // requests. A sender that is not a control counts as elsewhere.
    const bool fromTerritory = source && Parts().mTerritory && Parts().mTerritory->Contains(source);
    // The home pool's counts send minions out; the region's call them back.
    const bool request = (type == UserWorldMapRequest) == fromTerritory;
    if (TEntWorldDominationManager* manager = FindWorldDominationManager()) {
        if (request)
            manager->RequestMinion(description, mRegion);
        else
            manager->RecallMinion(description, mRegion);
    }
    // The sound follows the action worked out above, not the type of the message.
    SfxManager.Play(StrToID(request ? "gui-WorldMap-RequestMinion" : "gui-WorldMap-RequestMinionReturn"));
    return false;
}

bool TWorldMapRegionUIState::ProcessKeys(TWorldGuiController* controller) {
    // Keys do not scroll while input is disabled or a control holds the keyboard focus, so typing
    // does not move the map.
    if (!controller || !controller->IsInputEnabled() || controller->GetKeyboardFocus()) return true;
    // The option is a percentage of one table unit per call: 50 gives a step of 0.5, or 0.05 with
    // the slow-movement key held. The step is not scaled by frame time.
    float speed = float(GetGameOptions().KeyScrollSpeed) * 0.01f;
    if (IsGameShortcutDown(GS_SlowMovement)) speed *= 0.1f;
    TVector3 offset(0.0f, 0.0f, 0.0f);
    if (IsGameShortcutDown(GS_MoveForwards)) offset.y += speed;
    if (IsGameShortcutDown(GS_MoveBackwards)) offset.y -= speed;
    if (IsGameShortcutDown(GS_MoveLeft)) offset.x -= speed;
    if (IsGameShortcutDown(GS_MoveRight)) offset.x += speed;
    // Opposite keys cancel to exactly 0 and count as no movement. The pick has to follow the pan
    // so that it finds the region under the new view centre.
    if ((offset.x != 0.0f || offset.y != 0.0f) && Parts().mTable) {
        Parts().mTable->PanBy(offset);
        Parts().mTable->PickAtViewCentre();
    }
    return true;
}

// --- The act view ---

uint32_t TWorldMapActUIState::GetStateID() const {
    static const uint32_t id = StateID("WorldMapAct");
    return id;
}

// The act is looked up anew through GetAct on each use. Without one, the region is null too and
// the highlight is merely cleared.
void TWorldMapActUIState::Enter(int code) {
    CommonEnter(code, "act view");
    FocusOnTable(GetAct());
    TEntWorldRegion* region = RegionOf(GetAct());
    HighlightOnTable(region);
    ShowInTerritory(region);
    SetWorldMapOverview(false);
    if (Parts().mAct) {
        Parts().mAct->SetAct(GetAct());
        Parts().mAct->Slide(false);
    }
}

void TWorldMapActUIState::SetAct(TEntActOfInfamy* act) { mAct = act; }
TEntActOfInfamy* TWorldMapActUIState::GetAct() const { return mAct.Get(); }

void TWorldMapActUIState::Exit(int) { DetailExit(Parts().mAct); }

// Minion requests and recalls need a region view, so the act view swaps itself for its region's
// and sends the click again. Without a controller the message takes the shared path.
bool TWorldMapActUIState::HandleMessage(TGuiMessage* message) {
    TGuiUserMessage* user = AsUserMessage(message);
    const uint32_t type = user ? user->GetUserMessageID() : 0;
    TWorldGuiController* controller = GetGameGuiController();
    if ((type != UserWorldMapRequest && type != UserWorldMapRecall) || !controller)
        return HandleWorldMapMessage(message);
    // The region view takes the act's place, then handles the click itself.
    TGuiUserMessage select(user->GetFrom(), UserWorldMapSelect, RegionOf(GetAct()));
    controller->ProcessImmediateMessage(&select);
    // The original sender goes along because the region view tells a request from a recall by
    // where the click came from. Both messages live on the stack, so they must be processed
    // immediately and not queued.
    TGuiUserMessage again(user->GetFrom(), type, user->GetUserData());
    controller->ProcessImmediateMessage(&again);
    return false;
}

// --- The attrition view ---

void TWorldMapAttritionUIState::SetPiece(TEntWorldAttrition* piece) { mPiece = piece; }

TEntWorldAttrition* TWorldMapAttritionUIState::GetPiece() const { return mPiece.Get(); }

void TWorldMapAttritionUIState::Enter(int code) {
    CommonEnter(code, "attrition view");
    TEntWorldAttrition* piece = GetPiece();
    // Given again on every entry: leaving the view, also when another screen
    // covers it, clears the dialog.
    if (Parts().mAttrition) {
        Parts().mAttrition->SetAttrition(piece);
        Parts().mAttrition->Slide(false);
    }
    FocusOnTable(piece);
    TEntWorldRegion* region = RegionOf(piece);
    HighlightOnTable(region);
    ShowInTerritory(region);
    SetWorldMapOverview(false);
}

void TWorldMapAttritionUIState::Exit(int) {
    DetailExit(Parts().mAttrition);
    // Enter hands the piece over again, so the dialog holds one only while this view is entered.
    if (Parts().mAttrition) Parts().mAttrition->SetAttrition(nullptr);
}

bool TWorldMapAttritionUIState::HandleMessage(TGuiMessage* message) { return HandleWorldMapMessage(message); }

// --- The minion view ---

uint32_t TWorldMapMinionUIState::GetStateID() const {
    static const uint32_t id = StateID("WorldMapMinion");
    return id;
}

// Works from the figure stored by ShowMinion: its position aims the camera and its region gets the
// highlight. The dialog's content was set there as well and is only slid in here.
void TWorldMapMinionUIState::Enter(int code) {
    CommonEnter(code, "minion view");
    if (Parts().mMinion) Parts().mMinion->Slide(false);
    if (Parts().mTable) Parts().mTable->FocusOnFigure(mFigure.mPosition);
    HighlightOnTable(mFigure.mRegion);
    ShowInTerritory(mFigure.mRegion);
    SetWorldMapOverview(false);
}

void TWorldMapMinionUIState::Exit(int) { DetailExit(Parts().mMinion); }

bool TWorldMapMinionUIState::HandleMessage(TGuiMessage* message) { return HandleWorldMapMessage(message); }

// --- The replay ---

uint32_t TWorldMapReplayUIState::GetStateID() const { return GetWorldMapRegionUIState().GetStateID(); }

// Moves the replay on to another region. On top it updates highlight and dialogs without moving
// the camera; otherwise the region is just stored.
void TWorldMapReplayUIState::SetRegion(TEntWorldRegion* region) {
    mRegion = region;
    if (!IsTopState()) return;
    HighlightOnTable(region);
    ShowInTerritory(region);
    if (Parts().mRegion) Parts().mRegion->SetRegion(region);
}

// Prepares the event log and pauses the game; Exit undoes both, so the two must stay paired. The
// first region is fetched before the camera, highlight and dialogs below are set from it, and is
// null without a manager.
void TWorldMapReplayUIState::Enter(int code) {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    TracewellDebugPrintf("World map: replay of %d world events\n",
                         manager ? int(manager->GetEventLog().GetRecords().size()) : 0);
    SetRegion(manager ? manager->GetEventLog().GetFirstRegion() : nullptr);
    if (manager) manager->GetEventLog().Prepare();
    FinishAllRollingFigureFades();
    // The world stands still while the replay runs on the real-time timer.
    GetGameTimer().GamePause();
    GetGameTimer().ResetFrame();
    CommonEnter(code, "replay");
    FocusOnTable(mRegion);
    HighlightOnTable(mRegion);
    ShowInTerritory(mRegion);
    SetWorldMapOverview(false);
    ShowRegionDialog(mRegion);
}

void TWorldMapReplayUIState::Exit(int) {
    TracewellDebugPrintf("World map: replay ended\n");
    if (TEntWorldDominationManager* manager = FindWorldDominationManager()) {
        // Finish comes before Clear, while the records still exist. Clearing is what lets the
        // overview below open without pushing the replay again.
        manager->GetEventLog().Finish();
        manager->GetEventLog().Clear();
    }
    FinishAllRollingFigureFades();
    // The game may already have been unpaused by something else, so the pause is lifted only if it
    // still holds.
    if (GetGameTimer().IsGamePaused()) GetGameTimer().GameUnpause();
    DetailExit(Parts().mRegion);
}

// Runs the log until its Update returns true, then closes the replay. A missing manager closes it
// at once, as nothing is left to play.
void TWorldMapReplayUIState::Update() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (manager && !manager->GetEventLog().Update()) return;
    if (TWorldGuiController* controller = GetGameGuiController(); controller && IsTopState()) controller->PopUIState();
}

bool TWorldMapReplayUIState::HandleMessage(TGuiMessage* message) {
    TGuiUserMessage* user = AsUserMessage(message);
    // A mouse click or a request to show a minion only ends the replay: the message is used up and
    // no minion view opens. Other messages take the shared path, where selecting an entity also
    // ends the replay by popping to the overview.
    const bool skip = (message && message->GetMessageID() == TGuiMouseClickMessage::Type) ||
                      (user && user->GetUserMessageID() == UserWorldMapShowMinion);
    if (!skip) return HandleWorldMapMessage(message);
    if (TWorldGuiController* controller = GetGameGuiController(); controller && IsTopState()) controller->PopUIState();
    return false;
}

// Any pressed key ends the replay and returns false; with no key pressed, or no keyboard, it
// returns true.
bool TWorldMapReplayUIState::ProcessKeys(TWorldGuiController* controller) {
    TKeyboardBuffer* buffer = controller ? controller->GetKeyboardBuffer() : nullptr;
    TKeyboard* keyboard = buffer ? buffer->GetKeyboard() : nullptr;
    if (!keyboard || !keyboard->AnyPressed()) return true;
    if (controller && IsTopState()) controller->PopUIState();
    return false;
}

// --- The state objects ---

TWorldMapUIState& GetWorldMapUIState() {
    // Each state is built on first use and lives until the program ends, so pointers pushed to the
    // controller stay valid. It also keeps its last target between visits.
    static TWorldMapUIState state;
    return state;
}
TWorldMapRegionUIState& GetWorldMapRegionUIState() {
    static TWorldMapRegionUIState state;
    return state;
}
TWorldMapActUIState& GetWorldMapActUIState() {
    static TWorldMapActUIState state;
    return state;
}
TWorldMapAttritionUIState& GetWorldMapAttritionUIState() {
    static TWorldMapAttritionUIState state;
    return state;
}
TWorldMapMinionUIState& GetWorldMapMinionUIState() {
    static TWorldMapMinionUIState state;
    return state;
}
TWorldMapReplayUIState& GetWorldMapReplayUIState() {
    static TWorldMapReplayUIState state;
    return state;
}
