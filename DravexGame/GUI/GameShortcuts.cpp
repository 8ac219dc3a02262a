/*
 * Connects keys to game actions. RegisterGameShortcuts hands constant tables of names, key texts
 * and handlers to the shortcut manager, then reads the default script and the key bindings over
 * them. Command handlers take no arguments, so each finds its own context when it runs, such as
 * the local player, the selection, the entity under the cursor or the GUI controller, and the
 * shared helpers return null when that is missing. Polled shortcuts have no handler: their objects
 * stay in g_Polled, and IsGameShortcutDown and WasGameShortcutPressed read them by index once
 * registration is done.
 */
#include "DravexGame/GUI/GameShortcuts.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/MoveToLocationOrder.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Middleware/TarnGraphics/Tools.h"
#include "TarnSound/Managers/SoundDialogs.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/DebugCommands.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadSaveDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/MoveObjectState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstdio>
#include <vector>

extern TCVar<bool> DF_CameraConstraints;
extern TCVar<bool> df_EnableDebugCommands;

namespace {

// Slots follow the order of TGameShortcut and are filled by RegisterPolledShortcuts. They are not
// cleared when the manager changes, so they must be read through Polled, which compares
// generations first.
TPolledShortcut* g_Polled[GS_NumPolled] = {};
uint32_t g_PolledGeneration = 0; // the manager that owns them

// Null for an index outside 0 to 13, and null when the current manager is not the one the slots
// were filled for, so pointers that belong to an earlier manager are not handed out. Before
// registration the slots themselves are null.
const TPolledShortcut* Polled(int32_t index) {
    if (index < 0 || index >= GS_NumPolled || g_PolledGeneration != GetShortcutManagerGeneration()) return nullptr;
    return g_Polled[index];
}

// One command shortcut. The key is text that Key parses, and the category is not part of the row:
// whoever calls AddRow supplies it.
struct TCommandRow {
    const char* name;
    const char* key;
    TCallbackShortcut::TFunction handler;
};

void Invert(TCVar<bool>& variable) { variable = !variable; }

// May be null, so handlers test the result before use; a dynamic_cast of it to the game controller
// class also gives null then.
TWorldGuiController* Controller() { return GetGameGuiController(); }

// --- Handlers ---

TPlayer* LocalPlayer() {
    // Without a session there is no player, and the null returned here is what lets the handlers
    // below do nothing outside a game.
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

// The player's next Dravex becomes the selection and the camera flies to
// it; without a local player the camera alone looks at the avatar.
void CentreCameraOnDravex() {
    if (TPlayer* player = LocalPlayer()) {
        SelectNextEntityOfType(ET_Dravex, true, player, true);
        return;
    }
    // The fallback applies only in camera mode 0; in another mode the key leaves the camera as it
    // is.
    if (Controller() && int(GetGameCamera().GetMode()) == 0) GetGameCamera().FocusOnAvatar();
}

// The load and save screen above "Default", unless it is on top already.
void LoadSaveGame() {
    TWorldGuiController* controller = Controller();
    if (!controller || controller->GetUIState(-1) == &GetLoadSaveUIState()) return;
    // Whatever is stacked above the default state goes first, so the load and save screen sits
    // directly on it and closing it does not uncover an older screen.
    controller->PopToUIState(&GetDefaultUIState());
    controller->PushUIState(&GetLoadSaveUIState(), -1);
}

// The first selected entity when it is a kind of the type, else null.
TEntity* FirstSelectedOfKind(int32_t type) {
    // Only the first selected entity counts. If it is of another kind the result is null, even
    // when a later one in the selection would match.
    TEntity* entity = GetFirstSelectedEntity();
    return entity && entity->IsKindOf(type) ? entity : nullptr;
}

// The avatar calls its playthings; a new one of the plaything description
// comes at the cursor point.
void SummonPlaythingsShortcut() {
    constexpr uint32_t kPlaythingDescription = 1600;
    // The call to the existing playthings needs no controller; only the creation of the new one
    // does.
    SummonPlaythings();
    if (Controller()) Controller()->CreateEntityAtCursor(kPlaythingDescription, LocalPlayer());
}

void DeleteSelectedObject() { DeleteObject(FirstSelectedOfKind(ET_Scenery)); }

void MoveObject() {
    // Unlike deletion, which asks for scenery, moving accepts a selected building block of
    // whichever kind.
    if (TEntity* entity = FirstSelectedOfKind(ET_BuildingBlock)) StartMoveObject(entity);
}

// The argument may be null. FindWorker's cast then gives null too, and it returns false before it
// touches the camera or the selection.
void FindWorkerOfSelection() { FindWorker(FirstSelectedOfKind(ET_BuildingBlock)); }

} // namespace

// Flies to one of the characters working at or using the entity, chosen at
// random, and selects the entity and then that character; whether one was
// found.
bool FindWorker(TEntity* entity) {
    auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
    if (!block || !HasSelectionManager()) return false;
    TLibVector<TEntity*> workers;
    block->CollectRelatedEntities(workers);
    // Leaving here on an empty list also means the random pick below is asked for an index among
    // at least one entry.
    if (workers.empty()) return false;
    TEntity* worker = workers[size_t(PickGameRandomIndex(int(workers.size())))];
    if (GetGameGuiController()) GetGameCamera().FocusOnPoint(worker->GetPosition());
    TSelectionManager* selection = GetSelectionManager();
    // The old selection is dropped only once a worker is known, so a failed search leaves it
    // alone. The block is selected before the worker, the order the header promises.
    selection->DeselectAll();
    selection->Select(entity, false);
    selection->Select(worker, false);
    return true;
}

namespace {

// Closes the statistics on top, else opens those of the first selected
// entity with the camera following it and its panels shown.
void ZoomToEntity() {
    TWorldGuiController* controller = Controller();
    if (!controller) return;
    // The same key opens and closes: with the statistics on top it pops that one state and does
    // not look at the selection.
    if (controller->GetUIState(-1) == &GetEntityStatsState()) {
        controller->PopUIState();
        return;
    }
    TEntity* entity = GetFirstSelectedEntity();
    if (!entity) return;
    // The message carries just the address of the request. Static storage keeps that address valid
    // after the handler returns, and each use overwrites the previous request.
    static TEntityStatsRequest request;
    request = {entity, 3u};
    TGuiUserMessage message(controller, UserEntityStats, &request);
    controller->ProcessImmediateMessage(&message);
}

// The tables hold functions without parameters, so the slot is fixed as a template argument. Slots
// count from 0 while the shortcut names count from 1: Z is ActivateHenchmanAbility1 and runs slot
// 0.
template <int Slot>
void ActivateHenchmanAbility() {
    if (auto* henchman = dynamic_cast<TEntHenchman*>(FirstSelectedOfKind(ET_Henchman)))
        henchman->UseSpecialAbility(Slot);
}

// The direction is a template argument for the same reason as the ability slot. Shift Tab runs the
// true version and plain Tab the false one.
template <bool Forward>
void CycleHenchmen() {
    if (TPlayer* player = LocalPlayer()) SelectNextEntityOfType(ET_Henchman, Forward, player, true);
}

void MoveToNightTime() { GetGameClock().SkipToNextPhase(); }

void Pause() {
    // With the game's own controller the whole decision is left to TogglePauseInTutorial. The
    // timer code below runs only for another kind of controller or for none.
    if (auto* game = dynamic_cast<TGameGuiController*>(Controller())) {
        game->TogglePauseInTutorial();
        return;
    }
    TGameTimer& timer = GetGameTimer();
    // A pause set by the game itself wins: while it lasts, the key neither adds nor removes the
    // player's own pause.
    if (timer.IsGamePaused()) return;
    if (timer.IsPlayerPaused())
        timer.PlayerUnpause();
    else
        timer.PlayerPause();
}

// Each variable is flipped from its own value, not set to a common one. If one is false and the
// other true, a press gives true and false, and they stay opposite from then on.
void ToggleSolidTop() {
    Invert(DF_SolidTop);
    Invert(DF_CameraConstraints);
}
void AlwaysTripSensors() { Invert(DF_AlwaysTripSensors); }
// Both trap variables flip together but independently. Starting from false and false, one press
// makes both true and the next makes both false again.
void AlwaysTripTraps() {
    Invert(DF_TrapDetectSucceed);
    Invert(DF_TrapDetectFail);
}
void Step() { GetGameTimer().Step(); }
void ToggleRainEffect() {
    if (TSFXWeatherController* weather = GetWeatherController()) weather->SetRaining(!weather->IsRaining());
}
void ToggleDebugCommands() { Invert(df_EnableDebugCommands); }

// N is a slot from 0 to 9, one lower than the number in the shortcut's name.
template <int N>
void StoreView() {
    GetGameCamera().StoreUserView(N);
}

template <int N>
void RestoreView() {
    TWorldGuiController* controller = Controller();
    TGameCamera& camera = GetGameCamera();
    // The view is read before anything on the screen changes, so a slot without a view leaves the
    // interface as it was.
    const TCameraView* view = camera.GetUserView(N);
    if (!controller || !view) return;
    const bool entity = view->mKind == TCameraView::Entity;
    // The screens are closed for an entity view, when the camera is following an entity, or when
    // the main world is hidden. A plain position recalled while the player already looks at the
    // world leaves the interface state alone.
    if (entity || camera.GetFollowedEntity() || !controller->IsMainWorldVisible())
        controller->PopToUIState(&GetDefaultUIState());
    if (!entity) {
        camera.RecallUserView(N);
        return;
    }
    TEntity* followed = view->mEntity;
    // The bookmarked entity may have gone since it was stored. The view is then cleared so that it
    // no longer refers to it; the const_cast is needed because GetUserView hands out a const
    // pointer.
    if (!followed || followed->IsDestroyed()) {
        const_cast<TCameraView*>(view)->Clear();
        return;
    }
    // An entity view is restored by asking for that entity's statistics, not by recalling a camera
    // position, and only the game's own controller takes the request.
    if (auto* game = dynamic_cast<TGameGuiController*>(controller)) game->PostEntityStatsRequest(followed, true, false);
}

// --- Debug commands at the cursor ---

// The cursor pick's point and entity; either may be null.
const TVector3* CursorPoint() { return Controller() ? Controller()->UpdateCursorPick() : nullptr; }
TEntity* CursorEntity() { return Controller() ? Controller()->GetEntityUnderCursor() : nullptr; }
// Compares the description's own type exactly, where IsKindOf also accepts kinds built on it. A
// missing entity or description counts as no match.
bool IsPlainType(const TEntity* entity, int32_t type) {
    return entity && entity->GetDescription() && entity->GetDescription()->GetType() == type;
}

void OpenSoundToolBar() { TSoundDialogs::ToolbarWindowOpen(); }

void ResetGUI() {
    TWorldGuiController* controller = Controller();
    if (!controller) return;
    controller->PopToUIState(&GetDefaultUIState());
    controller->CloseInterface(false);
}

// Building blocks other than bare scenery die at once, when they may go:
// an object neither being built nor moved, an item that is no henchman.
void Die() {
    TEntity* entity = CursorEntity();
    auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
    // The cast tests the C++ class and IsKindOf the entity type, and both must agree. A block that
    // passed the cast also proves that entity is not null, which the calls after it rely on.
    if (!block || !entity->IsKindOf(ET_BuildingBlock) || IsPlainType(entity, ET_Scenery)) return;
    if (auto* object = dynamic_cast<TEntObject*>(entity))
        if (!object->CanBeDeleted() || object->IsBlueprint() || object->GetStatus() == 2) return;
    // A henchman is an item too, but the test for him comes first, so CanBeDeleted cannot spare
    // him.
    if (auto* item = dynamic_cast<TEntItem*>(entity); item && !entity->IsKindOf(ET_Henchman) && !item->CanBeDeleted())
        return;
    // The amount is the most negative finite float. It is added to health, so it outweighs
    // whatever health the block has, with no need to read the present value.
    block->AdjustAttribute(TEntBuildingBlock::AttributeHealth, -3.4028235e38f);
}

void CreateMinion() {
    constexpr uint32_t kMinionDescription = 100;
    if (Controller()) Controller()->CreateEntityAtCursor(kMinionDescription, LocalPlayer());
}

void GoToOrder() {
    TEntity* entity = CursorEntity();
    // The command goes to the current selection with the scenery under the cursor as its target.
    // The exact type test keeps out building blocks that are more than plain scenery.
    if (CursorPoint() && entity && entity->IsActive() && IsPlainType(entity, ET_Scenery) && HasSelectionManager())
        GetSelectionManager()->IssueCommand(entity);
}

void ReserveTest() {
    if (const TVector3* point = CursorPoint(); point && HasWorldGrid()) GetWorldGrid().ReserveTimeSlots(*point, 10.0f);
}

void DeleteRoom() {
    const TVector3* point = CursorPoint();
    TGridTile* tile = point ? PickedTile(*point) : nullptr;
    // The room is not destroyed here, only marked as pending deletion, and only when it agrees
    // that it can go. A point off the grid or a tile without a room ends as a null room and does
    // nothing.
    if (TEntRoom* room = tile ? tile->mRoom : nullptr; room && room->IsSafeToDelete()) room->SetDeletionPending(true);
}

void AutomaticPatternSet() {
    if (auto* scenery = dynamic_cast<TEntScenery*>(CursorEntity()); scenery && scenery->IsKindOf(ET_Scenery))
        scenery->WritePatternFile();
}

void SetOnFire() {
    auto* object = dynamic_cast<TEntObject*>(CursorEntity());
    // Works through ApplyDamage with 10 points against health, unlike Die, which changes the
    // attribute directly.
    if (object && object->IsActive() && object->IsKindOf(ET_Object))
        object->ApplyDamage(10.0f, TEntBuildingBlock::AttributeHealth, 0, true);
}

// A henchman gains evil points; a minion that can train finishes the
// training it is on (the first of its schemes when it has none).
void CompleteTraining() {
    TEntity* entity = CursorEntity();
    // Henchmen are dealt with first and return, so the training code below is reached by other
    // entities only.
    if (auto* henchman = dynamic_cast<TEntHenchman*>(entity)) {
        henchman->AddEvilPoints(10.0f);
        return;
    }
    auto* minion = dynamic_cast<TEntMinion*>(entity);
    const TEntMinionDescription* description = minion ? minion->GetMinionDescription() : nullptr;
    // An empty advancement route means this kind of minion has nothing to train for, so no scheme
    // may be chosen for it.
    if (!description || description->mAdvancementRoute.empty()) return;
    // A negative scheme stands for none. Choosing scheme 0 first gives the code below a valid
    // number to convert to an unsigned index.
    if (minion->GetAdvancementScheme() < 0) minion->SetAdvancementScheme(0);
    const size_t scheme = size_t(minion->GetAdvancementScheme());
    // The scheme number and the progress list are kept separately, so the number is checked
    // against the list's size. With two entries, schemes 0 and 1 are set to 100 and scheme 2 is
    // ignored.
    if (scheme < minion->AdvancementProgress().size()) minion->AdvancementProgress()[scheme].mProgress = 100.0f;
}

// A blast of the napalm effect at the cursor point.
void Explosion() {
    const TVector3* point = CursorPoint();
    // The effect is created only when the cursor has a point, so there is no unused effect to
    // dispose of.
    TGameSFXInterface* effect = point ? CreateSFXByType(SFX_NAPALM) : nullptr;
    if (!effect) return;
    // Position and damage are set before Start, so the blast begins with both in place. An effect
    // of another class skips the damage and still starts.
    effect->m_vPosition = *point;
    if (auto* blast = dynamic_cast<TSFXExplosion*>(effect)) blast->SetDamage(0, 10.0f);
    effect->Start();
}

// A worker of the minion description comes ashore at the nearest spawn
// point it can walk from to the cursor point, and walks there.
void CreateConstructionWorker() {
    constexpr uint32_t kWorkerDescription = 100;
    constexpr int32_t kWorkerAccessLevel = 1;
    const TVector3* point = CursorPoint();
    TEntSpawn* spawn = point && HasWorldGrid()
                           ? FindNearestReachableSpawnPoint(nullptr, *point, 1, false, kWorkerAccessLevel)
                           : nullptr;
    if (!spawn) return;
    // The pointer refers to the controller's cursor pick. The copy keeps the destination fixed
    // while the worker is created and added to the game.
    const TVector3 target = *point;
    TEntity* worker =
        CreateEntity(kWorkerDescription, spawn->GetSpawnPosition(), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    if (!worker) return;
    worker->AddToGame(LocalPlayer());
    TMinionOrderManager* orders = GetMinionOrderManager();
    // The order comes after AddToGame, so the minion is already part of the game when it gets it.
    // Without an order manager the worker is still created but stays without this order.
    if (auto* minion = dynamic_cast<TEntMinion*>(worker); minion && orders)
        orders->AssignMinion(minion, new TMoveToLocationOrder(target));
}

// The local player's avatar, unless it is busy at an object, drops what
// it does and goes to act evil in its room.
void ActEvil() {
    TPlayer* player = LocalPlayer();
    // The avatar is looked up by its ID on each press and no pointer is kept, so one that no
    // longer exists simply gives null.
    auto* avatar = player ? dynamic_cast<TEntDravex*>(FindEntity(player->GetDravexEntityID())) : nullptr;
    if (!avatar || !avatar->IsActive() || avatar->IsInteracting()) return;
    avatar->ClearActions(0);
    avatar->ActEvil();
}

void KillCaveSlave() {
    if (TEntRocketCave* cave = GetCurrentRocketCave()) cave->KillCaveSlave();
}

void ResetAgentBoredomTimer() {
    // Goes through the whole list of agent groups, wherever the cursor is, and renews the mission
    // time of each.
    TEntAgentGroup::GetInstances().ForEach([](TEntAgentGroup* group) { group->UpdateMissionTime(); });
}

void ToggleMainInterfaceBar() {
    auto* controller = dynamic_cast<TGameGuiController*>(Controller());
    if (MainInterfaceBarDialog* bar = controller ? controller->GetMainInterfaceBar() : nullptr)
        bar->SetHidden(!bar->IsHidden());
}

void ToggleWireframe() { TTools::ToggleFlag(2); }
void ToggleBoundingBoxes() { TTools::ToggleFlag(1); }
void DisableBumpSkinning() { TTools::ToggleFlag(4); }

// The controller's 2D world leaves the render list, or comes back at its
// order, shown in every mode as the controller put it there.
void ToggleGui() {
    TWorldGuiController* controller = Controller();
    T2DWorld* world = controller;
    if (!world) return;
    // Membership of the render list is itself the on and off state. No separate flag is kept, so
    // the toggle stays right when other code adds or removes the world.
    if (FindRenderWorld(world)) {
        RemoveRenderWorld(world);
        return;
    }
    AddRenderWorld(world, TConsoleGuiController::RenderOrder);
    KeepRenderWorldInEveryMode(world);
}

void ToggleLighting() {
    TGameSession* session = GetGameSession();
    if (!session) return;
    // The casts give the three pointers one common type, which the braced list needs. Each light
    // flips from its own state, so lights that differ before the key still differ after it.
    for (TLightingBase* lighting : {static_cast<TLightingBase*>(session->GetLightControl()),
                                    static_cast<TLightingBase*>(session->GetIndoorLighting()),
                                    static_cast<TLightingBase*>(session->GetOutsideLighting())})
        if (lighting) lighting->SetEnabled(!lighting->IsEnabled());
}

// The test is made before subtracting, so the lowest value reached is -1: from 0 the key gives -1,
// and from there it does nothing.
void DecreaseTreeDrawDepth() {
    if (g_iTreeDepthToDrawTo >= 0) TTools::SetTreeDepthToDrawTo(g_iTreeDepthToDrawTo - 1);
}
// The upper counterpart: 15 becomes 16, and at 16 the key does nothing.
void IncreaseTreeDrawDepth() {
    if (g_iTreeDepthToDrawTo < 16) TTools::SetTreeDepthToDrawTo(g_iTreeDepthToDrawTo + 1);
}

// --- The screens ---
// A screen's shortcut asks for it as its button on the head-up display
// does, and only while the tutorial lets that button be used.
TControl* BarControl(const char* name) {
    auto* controller = dynamic_cast<TGameGuiController*>(Controller());
    MainInterfaceBarDialog* bar = controller ? controller->GetMainInterfaceBar() : nullptr;
    // Controls are found by the hash of their name, so the text must be exactly the name the bar
    // gives its button. A missing controller, bar or button all end as null.
    return bar ? bar->GetControlByHashedName(TResource::StrToID(name)) : nullptr;
}

void SummonScreen(const char* buttonName, uint32_t userType) {
    TWorldGuiController* controller = Controller();
    TControl* button = BarControl(buttonName);
    // A button that cannot be found counts as one that may not be used, so without the main
    // interface bar these keys open nothing.
    if (!controller || !button || !controller->IsControlAllowed(button)) return;
    // A local message is enough here, because it is processed before the function returns and
    // carries no data.
    TGuiUserMessage message(controller, userType, nullptr);
    controller->ProcessImmediateMessage(&message);
}

void SummonMinionDialog() { SummonScreen("MinionsButton", UserMinionManagement); }
void SummonObjectiveDialog() { SummonScreen("ObjectivesButton", UserInfo); }
void SummonEmpireStatsDialog() { SummonScreen("EmpireStatsButton", UserEmpireStats); }

// Research opens only when there is something to research.
void SummonResearchDialog() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    TResearchManager* research = player ? player->GetResearch() : nullptr;
    // An empty suggestion list stops the key before the button is even looked up.
    if (research && !research->GetSuggestions().empty()) SummonScreen("ResearchButton", UserResearch);
}

// Not while the world-map button is disabled.
void SummonWorldMap() {
    // SummonScreen checks only whether the control is allowed, not whether it is enabled, so that
    // is tested here first. The cast is needed to ask a button for its enabled state.
    auto* button = dynamic_cast<TButton*>(BarControl("World"));
    if (button && button->IsEnabled()) SummonScreen("World", UserWorldMap);
}

void OpenGlossary() {
    if (TGlossaryManager* glossary = GetGlossaryManager()) glossary->OpenEntry(TResource::StrToID("GLOSSARY_HOMEPAGE"));
}

// The position of a row decides its category through CategoryOfEarlyRow. A row added to or taken
// from the first two groups shifts the rest, so the limits in that function must change with it.
constexpr TCommandRow CommandsBeforePolled[] = {
    // "ObjectsAndEntities"
    {"MoveObject", "M", MoveObject},
    {"DeleteObject", "Delete", DeleteSelectedObject},
    {"FindWorker", "F", FindWorkerOfSelection},
    {"ZoomToEntity", "Return", ZoomToEntity},
    {"ActivateHenchmanAbility1", "Z", ActivateHenchmanAbility<0>},
    {"ActivateHenchmanAbility2", "X", ActivateHenchmanAbility<1>},
    {"ActivateHenchmanAbility3", "C", ActivateHenchmanAbility<2>},
    {"CentreCameraOnDravex", "Control C", CentreCameraOnDravex},
    {"CycleHenchmenForwards", "Shift Tab", CycleHenchmen<true>},
    {"CycleHenchmenBackwards", "Tab", CycleHenchmen<false>},
    // "Game"
    {"QuickLoad", "Control Q", FE_LoadSaveDialog::QuickLoad},
    {"QuickSave", "Control S", QuickSave},
    {"SaveScreenShot", "Shift Control Print Screen", SaveScreenShot},
    // "Dialogs"
    {"SummonMinionDialog", "F3", SummonMinionDialog},
    {"SummonObjectiveDialog", "F4", SummonObjectiveDialog},
    {"SummonEmpireStatsDialog", "F5", SummonEmpireStatsDialog},
    {"SummonResearchDialog", "F6", SummonResearchDialog},
    {"SummonWorldMap", "F9", SummonWorldMap},
    {"LoadSaveGame", "Control L", LoadSaveGame},
    {"Pause", "P", Pause},
    {"OpenGlossary", "F1", OpenGlossary},
};

// Rows 0 to 9 are ObjectsAndEntities, 10 to 12 are Game and the rest Dialogs. For example,
// CycleHenchmenBackwards is row 9, QuickLoad row 10 and SummonMinionDialog row 13.
const char* CategoryOfEarlyRow(size_t index) {
    return index < 10 ? "ObjectsAndEntities" : index < 13 ? "Game" : "Dialogs";
}

// All of these go into the Debug category, ahead of ToggleDebugCommands. That one has a category
// of its own, so it does not depend on Debug being enabled.
constexpr TCommandRow DebugCommandsFirst[] = {
    {"OpenSoundToolBar", "Control Alt M", OpenSoundToolBar},
    {"ResetGUI", "Control Shift R", ResetGUI},
    {"Die", "D", Die},
    {"ToggleSolidTop", "S", ToggleSolidTop},
    {"CreateConstructionWorker", "W", CreateConstructionWorker},
    {"MoveToNightTime", "N", MoveToNightTime},
    {"ToggleRainEffect", "R", ToggleRainEffect},
    {"AlwaysTripSensors", "T", AlwaysTripSensors},
    {"AlwaysTripTraps", "Y", AlwaysTripTraps},
    {"GoToOrder", "Control G", GoToOrder},
    {"CreateMinion", "Control M", CreateMinion},
    {"ReserveTest", "Control R", ReserveTest},
    {"DeleteRoom", "Control Delete", DeleteRoom},
    {"AutomaticPatternSet", "Control Insert", AutomaticPatternSet},
    {"SetOnFire", "Control F", SetOnFire},
    {"Explosion", "Control E", Explosion},
    {"CompleteTraining", "Control T", CompleteTraining},
    {"SummonPlaythings", "Control B", SummonPlaythingsShortcut},
    {"ShooPlaythings", "Control Alt B", DismissPlaythings},
    {"KillCaveSlave", "Control K", KillCaveSlave},
    {"ActEvil", "Control V", ActEvil},
    {"SummonAgent", "Control A", SummonAgentShortcut},
    {"IncreaseHeat", "Control H", IncreaseHeatShortcut},
    {"DecreaseHeat", "Control Alt H", DecreaseHeatShortcut},
    {"IncreaseNotoriety", "Control N", IncreaseNotorietyShortcut},
    {"DecreaseNotoriety", "Control Alt N", DecreaseNotorietyShortcut},
    {"ResetAgentBoredomTimer", "Control X", ResetAgentBoredomTimer},
    {"Step", "O", Step},
    {"ToggleMainInterfaceBar", "Shift Control H", ToggleMainInterfaceBar},
};

constexpr TCommandRow DebugCommandsLast[] = {
    {"ToggleWireframe", "Shift Control W", ToggleWireframe},
    {"ToggleBoundingBoxes", "Shift Control B", ToggleBoundingBoxes},
    {"DisableBumpSkinning", "Shift Control M", DisableBumpSkinning},
    {"ToggleGui", "Shift Control G", ToggleGui},
    {"ToggleLighting", "Shift Control L", ToggleLighting},
    {"DecreaseTreeDrawDepth", "Shift Control +", DecreaseTreeDrawDepth},
    {"IncreaseTreeDrawDepth", "Shift Control -", IncreaseTreeDrawDepth},
};

// A polled shortcut has no handler, since other code asks for its state. The row names its own
// category because the table mixes Debug and Camera.
struct TPolledRow {
    const char* name;
    const char* category;
    const char* key;
};

// The rows must stand in the order of TGameShortcut, because the row number becomes the index
// callers use: MouseLook is row 12 and GS_MouseLook is 12. A surplus row does not compile, but a
// missing one leaves null texts in the last row.
constexpr TPolledRow PolledRows[GS_NumPolled] = {
    {"ToggleConsole", "Debug", "`"},
    {"ShowTooltip", "Debug", "F2"},
    {"ZoomIn", "Camera", "Shift Up Arrow"},
    {"ZoomOut", "Camera", "Shift Down Arrow"},
    {"MoveForwards", "Camera", "Up Arrow"},
    {"MoveBackwards", "Camera", "Down Arrow"},
    {"MoveLeft", "Camera", "Left Arrow"},
    {"MoveRight", "Camera", "Right Arrow"},
    {"LookUp", "Camera", "Page Up"},
    {"LookDown", "Camera", "Page Down"},
    {"LookLeft", "Camera", "Shift Left Arrow"},
    {"LookRight", "Camera", "Shift Right Arrow"},
    {"MouseLook", "Camera", "Right Ctrl"},
    {"SlowMovement", "Camera", "#"},
};

TKeyCombination Key(const char* text) {
    TKeyCombination key;
    key.SetFromText(text);
    return key;
}

void AddRow(const TCommandRow& row, const char* category) {
    GetShortcutManager().AddCallbackShortcut(row.name, category, row.handler, Key(row.key));
}

using TViewHandler = void (*)();
// The loop in RegisterBookmarks has its number only at run time and cannot use it as a template
// argument, so the ten instances are listed here and picked by index.
constexpr TViewHandler StoreViews[10] = {StoreView<0>, StoreView<1>, StoreView<2>, StoreView<3>, StoreView<4>,
                                         StoreView<5>, StoreView<6>, StoreView<7>, StoreView<8>, StoreView<9>};
constexpr TViewHandler RestoreViews[10] = {RestoreView<0>, RestoreView<1>, RestoreView<2>, RestoreView<3>,
                                           RestoreView<4>, RestoreView<5>, RestoreView<6>, RestoreView<7>,
                                           RestoreView<8>, RestoreView<9>};

void RegisterBookmarks() {
    char name[32], key[16];
    for (int n = 1; n <= 10; ++n) {
        std::snprintf(name, sizeof name, "StoreView%d", n);
        // The remainder puts the tenth view on the 0 key: n = 1 gives "Ctrl 1" and slot 0, while n
        // = 10 gives "Ctrl 0" and slot 9.
        std::snprintf(key, sizeof key, "Ctrl %d", n % 10);
        GetShortcutManager().AddCallbackShortcut(name, "Bookmarks", StoreViews[n - 1], Key(key));
    }
    // Restoring uses the same digit without Ctrl and must use the same slot, n - 1, so that each
    // key brings back what its Ctrl partner stored.
    for (int n = 1; n <= 10; ++n) {
        std::snprintf(name, sizeof name, "RestoreView%d", n);
        std::snprintf(key, sizeof key, "%d", n % 10);
        GetShortcutManager().AddCallbackShortcut(name, "Bookmarks", RestoreViews[n - 1], Key(key));
    }
}

// Loads a resource by name and lets it go at once; false when there is none.
bool LoadAndRelease(const char* name) {
    // Callers want the effect of loading and whether the resource exists, not its contents, so the
    // reference is given back straight away.
    TResource* resource = GetResourceManager().GetResource(name, 0);
    if (resource) resource->ReleaseRef();
    return resource != nullptr;
}

} // namespace

void RegisterPolledShortcuts() {
    TShortcutManager& manager = GetShortcutManager();
    for (int i = 0; i < GS_NumPolled; ++i) {
        const TPolledRow& row = PolledRows[i];
        // The same object goes to the manager, which owns it, and into g_Polled for lookup by
        // index. The shortcut takes its category as a hash, the manager as text.
        g_Polled[i] = new TPolledShortcut(row.name, TResource::StrToID(row.category));
        manager.AddShortcut(Key(row.key), row.category, g_Polled[i]);
    }
    // Recorded after the slots are filled: this is what makes Polled accept them, and only for as
    // long as this manager is the current one.
    g_PolledGeneration = GetShortcutManagerGeneration();
}

void RegisterGameShortcuts() {
    size_t index = 0;
    // The running index must advance once per row in table order, since the category is worked out
    // from it.
    for (const TCommandRow& row : CommandsBeforePolled) AddRow(row, CategoryOfEarlyRow(index++));
    RegisterPolledShortcuts();
    RegisterBookmarks();
    for (const TCommandRow& row : DebugCommandsFirst) AddRow(row, "Debug");
    GetShortcutManager().AddCallbackShortcut("ToggleDebugCommands", "Super Secret Debug", ToggleDebugCommands,
                                             Key("Shift Control Alt D"));
    for (const TCommandRow& row : DebugCommandsLast) AddRow(row, "Debug");

    // All shortcuts are registered by now, so the script and the bindings read below meet the
    // complete set.
    LoadAndRelease("Default.con");
    // The defaults are saved before "Current.ksb" is read, so the file gets the built-in keys,
    // with whatever the script changed, and not the player's own.
    if (!GetResourceManager().ResourceExists(TResource::StrToID("Default.ksb")))
        SaveBindings(GetBindingsPath("Default.ksb").GetData());
    if (!LoadAndRelease("Current.ksb")) LoadAndRelease("Default.ksb");
    GetShortcutManager().SetCategoryEnabled("Cheat", false);
}

// The category is looked up at each call, so disabling it silences the key at once without
// unregistering the shortcut.
bool IsGameShortcutDown(int32_t index) {
    const TPolledShortcut* shortcut = Polled(index);
    return shortcut && shortcut->GetKey().IsDown() && GetShortcutManager().IsCategoryEnabled(shortcut->GetCategory());
}

// Differs from IsGameShortcutDown only in asking for the press and not the held state, so it suits
// actions that should happen once per key stroke.
bool WasGameShortcutPressed(int32_t index) {
    const TPolledShortcut* shortcut = Polled(index);
    return shortcut && shortcut->GetKey().WasPressed() &&
           GetShortcutManager().IsCategoryEnabled(shortcut->GetCategory());
}
