/*
 * Lets the player pick up an entity and set it down elsewhere. StartMoveObject checks the entity
 * and pushes one shared state; Enter then builds a mover from the entity's type and status, so the
 * entity has to be set before the push. Hovering and clicking reach that mover through a single
 * click action, and the mover finds and tests its square through the gui controller. A placed
 * object moves by applying its pattern at the target, which yields a temporary copy whose position
 * and tiles it takes over.
 */
#include "DravexGame/GUI/MoveObjectState.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/ClickAction.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/Movers.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/General/NameHash.h"
#include "Platform/Tracewell/Tracewell.h"

namespace {

const TEventID kObjectMoved("EVENT_OBJECT_MOVED");
const TEventID kObjectMovedSuccess("EVENT_OBJECT_MOVED_SUCCESS");

int CursorIndex(const TImageSet* set, const char* name) { return set ? set->GetLabelID(name) : TImageSet::NotFound; }

TPatternSet* PatternSetOf(TEntObject* object) {
    TEntSceneryDescription* description = object ? object->GetSceneryDescription() : nullptr;
    return description ? description->GetPatternSet() : nullptr;
}

// Forwards to the state's mover; a move ends the state.
class TMoveAction : public TClickAction {
public:
    int GetCursor(int index, const TImageSet* set) override {
        TMover* mover = GetMoveObjectState().GetMover();
        return mover ? mover->GetCursor(index, set) : TClickAction::GetCursor(index, set);
    }
    void Update(bool) override {
        if (TMover* mover = GetMoveObjectState().GetMover()) mover->Update();
    }
    void Execute(TWorldGuiController* controller) override {
        // The move runs before the pop, because leaving the state deletes the mover. The state is
        // popped even when the mover placed nothing.
        if (TMover* mover = GetMoveObjectState().GetMover()) mover->Execute();
        if (!controller) controller = GetGameGuiController();
        if (controller) controller->PopUIState();
    }
};

// Holds no data of its own and asks the shared state for the mover on each call, so one instance
// serves all moves.
TMoveAction gMove;

} // namespace

// --- Movers ---

int TMover::GetCursor(int index, const TImageSet* set) {
    static const char* const names[3] = {"Cursor_MoveObject_Default_01", "Cursor_MoveObject_Pressed_01",
                                         "Cursor_MoveObject_NoGo_01"};
    // An index outside 0 to 2 falls back to the default look, so 5 reads names[0].
    return CursorIndex(set, names[index < 0 || index > 2 ? 0 : index]);
}

// The object must not be null, as its status is read at once. That status stays as it was at the
// start, which lets a derived mover notice a later change.
TPlacedObjectMover::TPlacedObjectMover(TEntObject* object) : mObject(object), mStatus(object->GetStatus()) {
    mObject->AddRef();
}

TPlacedObjectMover::~TPlacedObjectMover() { mObject->Release(); }

bool TPlacedObjectMover::IsValid() { return mObject->IsInGame() && mObject->IsActive(); }

// Judged by the status at the start of the move; TDeliveryMover replaces this with the current
// one.
bool TPlacedObjectMover::IsUnbuiltMove() const { return mStatus != 7; }

void TPlacedObjectMover::Update() {
    TWorldGuiController* controller = GetGameGuiController();
    if (controller && PatternSetOf(mObject)) controller->UpdatePlacement(PatternSetOf(mObject), IsUnbuiltMove());
}

// The square follows the cursor and the controller's current rotation, so it is searched again for
// each test and once more at the click.
bool TPlacedObjectMover::FindTarget(int& column, int& row) {
    TWorldGuiController* controller = GetGameGuiController();
    TPatternSet* set = PatternSetOf(mObject);
    return controller && set && controller->FindPlacementSquare(set, column, row);
}

bool TPlacedObjectMover::CanPlace() {
    int column = -1, row = -1;
    // FindTarget comes first: when it succeeds there is a controller, which is then used
    // unchecked. The test-only flag keeps this from placing anything.
    return FindTarget(column, row) &&
           GetGameGuiController()->TestPlacement(column, row, PatternSetOf(mObject), true, IsUnbuiltMove());
}

TEntScenery* TPlacedObjectMover::PlaceCopy() {
    TWorldGuiController* controller = GetGameGuiController();
    int column = -1, row = -1;
    // With testOnly false a passing test also applies the pattern, and the entity it made is then
    // read from LastPlacedObject.
    if (!FindTarget(column, row) ||
        !controller->TestPlacement(column, row, PatternSetOf(mObject), false, IsUnbuiltMove()))
        return nullptr;
    auto* copy = dynamic_cast<TEntScenery*>(LastPlacedObject());
    // The object itself must not pass for its copy, since MoveOntoCopy destroys the copy.
    if (!copy || copy == mObject) return nullptr;
    PostGameEvent(TGameEvent(kObjectMoved, mObject, nullptr));
    // State 3 means that the hotspot tests found nothing blocked; 0 to 2 select a warning event
    // instead. The move goes on in both cases.
    if (controller->mPlacementState == 3)
        PostGameEvent(TGameEvent(kObjectMovedSuccess, mObject, nullptr));
    else
        controller->PostPlacementEvent(mObject);
    return copy;
}

void TPlacedObjectMover::MoveOntoCopy(TEntScenery* copy) {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    // The old bounds are read while the object still stands on its tiles; afterwards the area it
    // left could not be retiled.
    const bool hadTiles = mObject->GetTileBounds(x0, x1, y0, y1);
    mObject->RemoveFromTiles();
    mObject->SetPosOrient(copy->GetPosition(), copy->GetOrientation());
    mObject->GetPatternMatchData() = copy->GetPatternMatchData();
    // Position and pattern data are taken over by now. The copy goes before the object claims the
    // squares, so that the two do not hold them together.
    copy->Destroy();
    mObject->PlaceOnTiles();
    TracewellDebugPrintf("Move object: entity %u moved to (%.1f, %.1f)\n", mObject->GetEntityID(),
                         mObject->GetPosition().x, mObject->GetPosition().y);
    if (!HasWorldGrid()) return;
    // Both areas need new tiles. An object moved from columns 4 to 5 to columns 9 to 10 retiles 4
    // to 5 here; the next line refills the same variables with 9 to 10.
    if (hadTiles) GetWorldGrid().RetileArea(x0, x1, y0, y1, true);
    if (mObject->GetTileBounds(x0, x1, y0, y1)) GetWorldGrid().RetileArea(x0, x1, y0, y1, true);
}

void TPlacedObjectMover::Execute() {
    if (TEntScenery* copy = PlaceCopy()) MoveOntoCopy(copy);
}

// --- The state ---

uint32_t TMoveObjectState::GetStateID() const {
    static const uint32_t id = StrToID("MoveObject");
    return id;
}

TMover* TMoveObjectState::MakeMover(TEntity* entity) {
    if (entity && entity->GetEntityType() == ET_Item)
        if (auto* item = dynamic_cast<TEntItem*>(entity)) return new TItemMover(item);
    if (!entity || !entity->IsKindOf(ET_Object)) return nullptr;
    auto* object = static_cast<TEntObject*>(entity);
    if (!object->CanPlayerMove()) return nullptr;
    // Status 7 is an object in delivery, whose partner links have to be handled as well. The
    // caller owns the mover returned here.
    if (object->GetStatus() == 7) return new TDeliveryMover(object);
    return new TPlacedObjectMover(object);
}

void TMoveObjectState::Enter(int code) {
    SetFlags(GetFlags() & ~uint32_t(FlagFollow));
    TEntityStatsState::Enter(code);
    // Drops a mover left by an earlier Enter. The new one may be null; MoverFits then fails and
    // the next Update pops the state.
    delete mMover;
    mMover = MakeMover(GetEntity());
    mIsItem = GetEntity() && GetEntity()->GetEntityType() == ET_Item;
}

void TMoveObjectState::Exit(int code) {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->RemoveGhost();
    delete mMover;
    mMover = nullptr;
    TEntityStatsState::Exit(code);
}

// The mover still fits its entity: the moved thing is as the mover found
// it, and an object may still be moved by the player.
bool TMoveObjectState::MoverFits() {
    if (!mMover || !mMover->IsValid()) return false;
    if (mIsItem) return true;
    // Asked again on each check, because the player's right to move the object may end while the
    // state is open.
    auto* object = dynamic_cast<TEntObject*>(GetEntity());
    return object && object->CanPlayerMove();
}

void TMoveObjectState::Update() {
    // The preview is not drawn here but through the click action's Update.
    if (MoverFits()) return;
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
}

TClickActionChoice TMoveObjectState::GetClickAction(int button) {
    // MoverFits guards the mover pointer that CanPlace is called on.
    const bool enabled = MoverFits() && mMover->CanPlace();
    // The buttons swap roles: an item is placed with button 1 and cancelled with 0, while an
    // object is placed with 0 and rotated with 1.
    if (mIsItem) {
        if (button == 1) return {&gMove, enabled};
        if (button == 0) return {&GetPopStateAction(), true};
    } else {
        if (button == 0) return {&gMove, enabled};
        if (button == 1) return {&GetRotatePlacementAction(), true};
    }
    return {&GetNullClickAction(), true};
}

TMoveObjectState& GetMoveObjectState() {
    static TMoveObjectState state;
    return state;
}

TEntity* GetTopMoveObjectStateObject() {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller || controller->GetUIState(-1) != &GetMoveObjectState()) return nullptr;
    return GetMoveObjectState().GetEntity();
}

void StartMoveObject(TEntity* entity) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller || !entity || !entity->IsActive()) return;
    if (entity->IsKindOf(ET_Scenery)) {
        auto* scenery = static_cast<TEntScenery*>(entity);
        // A large piece still in its plans is placed again instead.
        if (entity->IsKindOf(ET_LargeScenery) && IsObjectInBlueprintState(entity) && scenery->GetStatus() != 7) {
            ReplaceBlueprintObject(scenery);
            return;
        }
        if (!scenery->CanPlayerMove()) return;
    } else if (auto* item = entity->GetEntityType() == ET_Item ? dynamic_cast<TEntItem*>(entity) : nullptr;
               !item || !item->IsAvailable()) {
        // Reached by whatever is neither scenery nor an available item, as other types give a null
        // item.
        return;
    }
    TMoveObjectState& state = GetMoveObjectState();
    // The state is a single shared object, so a move in progress is ended before its entity is
    // replaced.
    if (controller->GetUIState(-1) == &state) controller->PopUIState();
    state.SetFlags(0);
    state.SetEntity(entity, false);
    controller->PushUIStateAbove(&state, &GetDefaultUIState());
}
