/*
 * Runs the UI state in which the player sets scenery down in the world. GetClickAction answers for
 * a mouse button with an action object: during placement button 0 gives one that calls back into
 * PlaceObject and button 1 gives one that turns the preview, while outside placement the default
 * state's action is wrapped so that the ghost is cleared. PlaceObject puts the entity down, sets
 * it up and then posts the events. The controller's description list holds the flag that says
 * placement is active, and mNetworkIndex carries the security network from one placed object to
 * the next.
 */
#include "DravexGame/GUI/PlacingObjectState.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnSound/Managers/SfxManager.h"

namespace {

const TEventID kObjectPlaced("EVENT_OBJECT_PLACED");
const TEventID kPlacedWithWorkers("EVENT_OP_SUCCESS");
const TEventID kPlacedWithoutWorkers("EVENT_OP_NO_WORKERS");
const TEventID kObjectRotated("EVENT_PREVIEW_OBJECT_ROTATED");

TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

TSecurityNetworks* LocalNetworks() {
    TPlayer* player = LocalPlayer();
    return player ? player->GetSecurityNetworks() : nullptr;
}

// The player's current network, the one the security screens have chosen:
// cameras and tannoys placed join it.
int32_t CurrentNetwork() {
    // Without a session or player the result is -1, the same value PlaceObject reads from
    // FreeNetwork as "none left".
    TSecurityNetworks* networks = LocalNetworks();
    return networks ? networks->GetSelectedNetwork() : -1;
}

// The first number no network has yet: a new desk founds its network there.
int32_t FreeNetwork() {
    TSecurityNetworks* networks = LocalNetworks();
    return networks ? networks->FindFreeNetwork() : -1;
}

// Null covers three cases: no controller, nothing being placed, or a description that is not
// scenery. Callers need only the one check, and a non-null result also means the controller
// exists.
TEntSceneryDescription* PlacingScenery(TWorldGuiController* controller) {
    TEntityDescription* description = controller ? controller->GetPlacingDescription() : nullptr;
    if (!description || !IsKindOfType(description->GetEntityType(), ET_Scenery)) return nullptr;
    return dynamic_cast<TEntSceneryDescription*>(description);
}

bool IsPlacing(TWorldGuiController* controller) {
    return controller && controller->GetDescriptionList().IsPlacementActive() && controller->GetPlacingDescription();
}

// A minion that could come to build: not a henchman, in the game, and not
// busy with an order of type 560 or above.
bool HasFreeWorker() {
    TPlayer* player = LocalPlayer();
    bool found = false;
    // The callback cannot stop the walk, so once a worker is found the first test makes the
    // remaining entities return at once.
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (found || entity->GetPlayer() != player || !entity->IsActive() || !entity->IsInGame()) return;
        const int32_t type = entity->GetEntityType();
        if (!IsKindOfType(type, ET_Minion) || IsKindOfType(type, ET_Henchman)) return;
        auto* minion = dynamic_cast<TEntMinion*>(entity);
        // A minion without an order counts as free; with one, type 559 still passes and 560 does
        // not.
        if (minion && (!minion->GetOrder() || minion->GetOrder()->GetOrderType() < 560)) found = true;
    });
    return found;
}

int CursorIndex(const TImageSet* set, const char* name) { return set ? set->GetLabelID(name) : TImageSet::NotFound; }

class TPlaceAction : public TClickAction {
public:
    int GetCursor(int index, const TImageSet* set) override {
        static const char* const names[3] = {"Cursor_BuildObject_Default_01", "Cursor_BuildObject_Pressed_01",
                                             "Cursor_BuildObject_NoGo_01"};
        // An index outside 0 to 2 falls back to the default cursor, so -1 or 3 both pick entry 0.
        return CursorIndex(set, names[index < 0 || index > 2 ? 0 : index]);
    }
    void Update(bool) override {
        TWorldGuiController* controller = GetGameGuiController();
        TEntSceneryDescription* description = PlacingScenery(controller);
        if (controller) controller->UpdatePlacement(description ? description->GetPatternSet() : nullptr, true);
    }
    void Execute(TWorldGuiController*) override { GetPlacingObjectState().PlaceObject(); }
};

class TRotateAction : public TClickAction {
public:
    int GetCursor(int index, const TImageSet* set) override {
        static const char* const names[3] = {"Cursor_RotateObject_Default_01", "Cursor_RotateObject_Pressed_01",
                                             "Cursor_RotateObject_NoGo_01"};
        return CursorIndex(set, names[index < 0 || index > 2 ? 0 : index]);
    }
    void Execute(TWorldGuiController* controller) override {
        if (!controller) controller = GetGameGuiController();
        if (!controller) return;
        // Rotation counts quarter turns and goes up by one per click. It is set before the event
        // is posted, so a listener reads the new value.
        controller->SetPlacementRotation(controller->GetPlacementRotation() + 1);
        PostGameEvent(TGameEvent(kObjectRotated));
        TracewellDebugPrintf("Placing: turned to %d quarter turns\n", controller->GetPlacementRotation());
    }
};

// Removes the ghost each frame and runs the wrapped action once.
class TPlacingWrapper : public TClickAction {
public:
    // Null is swapped for the null action, which keeps mWrapped non-null and lets GetCursor and
    // Execute call it unchecked.
    void Wrap(TClickAction* action) { mWrapped = action ? action : &GetNullClickAction(); }
    int GetCursor(int index, const TImageSet* set) override { return mWrapped->GetCursor(index, set); }
    void Update(bool) override {
        if (TWorldGuiController* controller = GetGameGuiController()) controller->RemoveGhost();
    }
    void Execute(TWorldGuiController* controller) override {
        TClickAction* wrapped = mWrapped;
        wrapped->Execute(controller);
        // The reset follows the call, so a second Execute does nothing until GetClickAction wraps
        // an action again.
        mWrapped = &GetNullClickAction();
    }

private:
    TClickAction* mWrapped = &GetNullClickAction();
};

// GetClickAction hands out pointers to these objects, so they must outlive the call. gWrapper
// holds one action at a time, and a later Wrap replaces the earlier one.
TPlaceAction gPlace;
TRotateAction gRotate;
TPlacingWrapper gWrapper;

} // namespace

TClickAction& GetRotatePlacementAction() { return gRotate; }

namespace {

// Tests the spot without placing anything: PlaceObject makes the same TestPlacement call with
// false as the fourth argument and then collects the new entity. Level design mode accepts every
// spot here, but PlaceObject still runs its own test. The description must not be null.
bool PlacementValid(TWorldGuiController* controller, TEntSceneryDescription* description) {
    if (DF_LevelDesign) return true;
    TPatternSet* set = description->GetPatternSet();
    int x = -1, y = -1;
    return controller->FindPlacementSquare(set, x, y) && controller->TestPlacement(x, y, set, true, true);
}

} // namespace

void SetPlacingFilter(int32_t category, TPatternSet* filterA, TPatternSet* filterB) {
    if (TWorldGuiController* controller = GetGameGuiController())
        controller->GetDescriptionList().SetFilter(category, filterA, filterB);
}

uint32_t TPlacingObjectState::GetStateID() const {
    static const uint32_t placing = StrToID("PlacingObject"), open = StrToID("PlaceObjects");
    return IsPlacing(GetGameGuiController()) ? placing : open;
}

// Placement starts switched off, so clicks go through the default state's actions until something
// is chosen to place.
void TPlacingObjectState::Enter(int) {
    TWorldGuiController* controller = GetGameGuiController();
    if (controller) controller->GetDescriptionList().SetPlacementActive(false);
    if (mFixtureTypes && controller) {
        mFixtureTypes->Bind(&controller->GetDescriptionList());
        mFixtureTypes->Slide(false);
    }
    // Cameras and tannoys placed from now on join this network, until a new desk or Update changes
    // it.
    mNetworkIndex = CurrentNetwork();
}

void TPlacingObjectState::Exit(int) {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->RemoveGhost();
    if (mFixtureTypes) {
        // Undoes Enter in reverse order: the pane slides while its list is still bound, and only
        // then lets go of it.
        mFixtureTypes->Slide(true);
        mFixtureTypes->Bind(nullptr);
    }
    ResetMouseButtonTrackers();
}

void TPlacingObjectState::Update() {
    TSecurityNetworks* networks = LocalNetworks();
    // Acts only when the remembered network no longer exists; the selected network then takes its
    // place and the pane is laid out again.
    if (!networks || networks->HasNetwork(mNetworkIndex)) return;
    mNetworkIndex = CurrentNetwork();
    if (mFixtureTypes) mFixtureTypes->Relayout();
}

TClickActionChoice TPlacingObjectState::GetClickAction(int button) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!IsPlacing(controller)) {
        TClickActionChoice choice = GetDefaultUIState().GetClickAction(button);
        gWrapper.Wrap(choice.mAction);
        return {&gWrapper, choice.mEnabled};
    }
    // Turning stays enabled even where the object cannot be placed, so the player can rotate it
    // until it fits.
    if (button == 1) return {&gRotate, true};
    if (button != 0) return {&GetNullClickAction(), true};
    TEntSceneryDescription* description = PlacingScenery(controller);
    if (!description) {
        // Even with nothing to do on a click, the wrapper is returned because its Update removes
        // the ghost.
        gWrapper.Wrap(&GetNullClickAction());
        return {&gWrapper, true};
    }
    const bool valid = PlacementValid(controller, description);
    // An object marked for immediate placement is put down by this query itself, without a click,
    // once its spot is valid. Popping the state then stops the next query from placing another. On
    // an invalid spot it gets the ordinary place action, disabled.
    if (!description->mPlaceImmediately || !valid) return {&gPlace, valid};
    PlaceObject();
    controller->PopUIState();
    return {&GetNullClickAction(), true};
}

TEntity* TPlacingObjectState::PlaceObject() {
    TWorldGuiController* controller = GetGameGuiController();
    TEntSceneryDescription* description = PlacingScenery(controller);
    if (!description) return nullptr;
    TPatternSet* set = description->GetPatternSet();
    int x = -1, y = -1;
    // The spot is searched and tested again because level design mode skips the earlier test.
    // Failure returns null before anything else changes.
    if (!controller->FindPlacementSquare(set, x, y) || !controller->TestPlacement(x, y, set, false, true))
        return nullptr;
    TEntity* placed = LastPlacedObject();
    auto* scenery = dynamic_cast<TEntScenery*>(placed);
    if (!scenery) return nullptr;
    scenery->StartConstruction();
    scenery->SetPlayer(LocalPlayer());

    TKeyboardBuffer* keys = controller->GetKeyboardBuffer();
    const bool shift = keys && keys->CheckModifier(MOD_SHIFT, false);
    const bool tutorial = HasWorldGrid() && GetWorldGrid().IsTutorialLevel();
    // Holding shift keeps placement active for another copy, but a tutorial level or
    // mNoRepeatPlacement ends it regardless.
    if (!shift || tutorial || description->mNoRepeatPlacement)
        controller->GetDescriptionList().SetPlacementActive(false);
    // HandleMessage answers this message with the placing sound.
    controller->SendUserMessage(UserObjectPlaced, placed);

    // The bounds start as an empty range, 0 to -1, and are used only if GetTileBounds succeeds.
    // Rooms are not retiled here.
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (!IsKindOfType(placed->GetEntityType(), ET_Room) && scenery->GetTileBounds(x0, x1, y0, y1) && HasWorldGrid())
        GetWorldGrid().RetileArea(x0, x1, y0, y1, true);

    if (auto* object = dynamic_cast<TEntObject*>(placed)) {
        object->UpdateBlockingPaths();
        const int32_t type = placed->GetEntityType();
        if (IsKindOfType(type, ET_SecurityDesk)) {
            // The desk's new number becomes the remembered network, so cameras and tannoys placed
            // after it join that desk.
            mNetworkIndex = FreeNetwork();
            object->SetSecurityID(mNetworkIndex);
            // Asked again now that the desk has its number: if none is left for another desk,
            // placement ends even with shift held.
            if (FreeNetwork() == -1) controller->GetDescriptionList().SetPlacementActive(false);
        } else if (IsKindOfType(type, ET_SecurityCamera) || IsKindOfType(type, ET_SecurityTannoy)) {
            object->SetSecurityID(mNetworkIndex);
        }
        PostGameEvent(TGameEvent(kObjectPlaced, placed, nullptr));
        TracewellDebugPrintf("Placing: EVENT_OBJECT_PLACED, entity %u of description %u at square (%d, %d)\n",
                             unsigned(placed->GetEntityID()), unsigned(description->GetDescriptionID()), x, y);
        // In state 3 the follow-up event tells whether a worker is free to build; in other states
        // the controller posts its own. Either way it comes after the general placed event.
        if (controller->mPlacementState == 3)
            PostGameEvent(TGameEvent(HasFreeWorker() ? kPlacedWithWorkers : kPlacedWithoutWorkers, placed, nullptr));
        else
            controller->PostPlacementEvent(placed);
    }
    // An immediately placed object still in a blueprint status is moved on to status 4; any other
    // status is left alone.
    if (description->mPlaceImmediately && IsBlueprintStatus(scenery->GetStatus())) scenery->SetStatus(4);
    return placed;
}

bool TPlacingObjectState::HandleMessage(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiUserMessage::Type) {
        const uint32_t type = static_cast<TGuiUserMessage*>(message)->GetUserMessageID();
        TWorldGuiController* controller = GetGameGuiController();
        if (type == UserCancel) {
            // Cancel leaves the whole state only when no placement is active.
            if (controller && !controller->GetDescriptionList().IsPlacementActive()) controller->PopUIState();
            return false;
        }
        if (type == UserObjectPlaced) {
            SfxManager.Play("gui", "select", "place");
            return false;
        }
    }
    return HandleUIStateMessage(message);
}

TPlacingObjectState& GetPlacingObjectState() {
    static TPlacingObjectState state;
    return state;
}
