/*
 * Carries out the moves of objects in delivery, items, the bodies of a rack and prisoners. A mover
 * holds a counted reference on what it moves and looks its target up afresh for the cursor, the
 * test and the click. The click then becomes a move order, a retrieve order, a tag on the prisoner
 * or a new blueprint. The delivery mover builds on the copy made by TPlacedObjectMover and hands
 * status and partner links over to it. StartDispatch picks the mover for an entity and wraps it in
 * a dispatch target that owns it.
 */
#include "DravexGame/GUI/Movers.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Platform/Tracewell/Tracewell.h"

namespace {

constexpr int32_t kBodyKind = 14;
const TEventID kTortureOrdered("EVENT_TORTURE_ORDERED");

TEntity* UnderCursor() {
    TWorldGuiController* controller = GetGameGuiController();
    return controller ? controller->GetEntityUnderCursor() : nullptr;
}

TGridTile* TileUnderCursor() {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return nullptr;
    const TCursorRecord& cursor = controller->GetCursorRecord();
    // A negative column marks a cursor that is on no square; the tile is looked up only past that
    // check.
    return cursor.mGridX < 0 ? nullptr : GetWorldGrid().GetTile(cursor.mGridX, cursor.mGridY);
}

TEntObject* AsObject(TEntity* entity) {
    return entity && entity->IsKindOf(ET_Object) ? dynamic_cast<TEntObject*>(entity) : nullptr;
}

bool IsHoldingCell(const TEntity* entity) { return entity && entity->IsKindOf(ET_HoldingCell); }

// A free place of the torture kind (the prisoner place) that the prisoner
// may take.
bool HasFreePrisonerPlace(TEntObject* object, TEntCharacter* prisoner) {
    for (int32_t index = 0; index < object->GetSlotCount(); ++index) {
        TInteractionSlot* slot = object->GetInteractionSlot(index);
        if (slot && slot->GetReason() == Torturing && !slot->IsInUse() && slot->CanBeUsedBy(prisoner, false))
            return true;
    }
    return false;
}

int CursorLabel(const TImageSet* set, const char* family, int index) {
    static const char* const looks[3] = {"_Default_01", "_Pressed_01", "_NoGo_01"};
    if (!set) return TImageSet::NotFound;
    // Family "MovePrisoner" with index 2 gives "Cursor_MovePrisoner_NoGo_01"; an index outside 0
    // to 2 takes the default look.
    const std::string label = std::string("Cursor_") + family + looks[index < 0 || index > 2 ? 0 : index];
    return set->GetLabelID(label.c_str());
}

} // namespace

// --- Objects in delivery ---

TEntObject* TDeliveryMover::HeldFor(TEntObject* object) {
    // A partner that is an item, such as a crate, fails the cast, so the object itself is held.
    auto* partner = dynamic_cast<TEntObject*>(object->GetMovePartner());
    return partner && !partner->IsDestroyed() ? partner : object;
}

TDeliveryMover::TDeliveryMover(TEntObject* object)
    : TPlacedObjectMover(HeldFor(object)), mPartner(GetObject()->GetMovePartner()) {
    // The base is built first, so this is the partner of the held object, not of the object passed
    // in. For a blueprint linked with the object being moved, the mover holds that object and its
    // partner is the blueprint. The reference keeps the pointer good for the comparison in
    // IsValid.
    if (mPartner) mPartner->AddRef();
}

TDeliveryMover::~TDeliveryMover() {
    if (mPartner) mPartner->Release();
}

bool TDeliveryMover::IsValid() {
    TEntObject* held = GetObject();
    // A changed status or partner means that the delivery went on without the mover; the move
    // state then pops itself.
    return TPlacedObjectMover::IsValid() && held->GetStatus() == GetOldStatus() && held->GetMovePartner() == mPartner &&
           !(mPartner && mPartner->IsDestroyed());
}

bool TDeliveryMover::IsUnbuiltMove() const { return GetObject()->IsBlueprint() && GetObject()->GetStatus() != 7; }

void TDeliveryMover::Execute() {
    TEntScenery* copy = PlaceCopy();
    // When the pattern does not fit, nothing has changed and the delivery under way goes on.
    if (!copy) return;
    TEntSceneryDescription* description = GetObject()->GetSceneryDescription();
    // Built at once, the held object is moved itself and stays the same entity, so no links need
    // handing over.
    if (description && description->IsBuiltInstantly()) {
        MoveOntoCopy(copy);
        return;
    }
    auto* blueprint = dynamic_cast<TEntObject*>(copy);
    // A copy that is not an object cannot carry status and partner links, so it is taken away
    // again.
    if (!blueprint) {
        copy->Destroy();
        return;
    }
    blueprint->SetPlayer(GetObject()->GetPlayer());
    // Construction starts before TakeOver, so that a status set there is not overwritten by this
    // call.
    blueprint->StartConstruction();
    TakeOver(blueprint);
    // TakeOver may have destroyed the held object; the mover's reference still keeps it readable
    // for this message.
    TracewellDebugPrintf("Move object: entity %u placed again as entity %u at (%.1f, %.1f)\n",
                         GetObject()->GetEntityID(), blueprint->GetEntityID(), blueprint->GetPosition().x,
                         blueprint->GetPosition().y);
}

void TDeliveryMover::TakeOver(TEntObject* blueprint) {
    TEntObject* held = GetObject();
    switch (GetOldStatus()) {
    case 2:
        // Its old blueprint gives way to the new one.
        if (auto* old = dynamic_cast<TEntObject*>(held->GetMovePartner()); old && old != blueprint) old->Destroy();
        [[fallthrough]];
    case 0:
    case 1:
    case 3:
        // Linked both ways, so that HeldFor finds the held object when the blueprint is moved
        // again. An object of status 0 becomes 2 with a blueprint of 7, and a second move then
        // enters at case 2. The held object survives, hence the return.
        blueprint->SetMovePartner(held);
        held->SetMovePartner(blueprint);
        blueprint->SetStatus(7);
        held->SetStatus(2);
        return;
    case 7:
        blueprint->SetMovePartner(mPartner);
        if (auto* partner = dynamic_cast<TEntObject*>(mPartner)) partner->SetMovePartner(blueprint);
        // The crate was meant for the held object, which is about to go; from here on it is
        // earmarked for the new blueprint's ID. A null partner skips both casts.
        if (auto* crate = dynamic_cast<TEntItem*>(mPartner)) crate->SetEarmarkedForEntityID(blueprint->GetEntityID());
        blueprint->SetStatus(7);
        break;
    case 8: blueprint->SetStatus(8); break;
    default: return;
    }
    // Reached by old status 7 and 8, after the links were handed over.
    held->Destroy();
}

// --- Items ---

TItemMover::TItemMover(TEntItem* item) : mItem(item) { mItem->AddRef(); }

TItemMover::~TItemMover() {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->RemoveGhost();
    mItem->Release();
}

bool TItemMover::IsValid() { return mItem->IsActive() && mItem->IsInGame(); }

void TItemMover::Update() {
    TWorldGuiController* controller = GetGameGuiController();
    if (controller && mItem->GetDescription())
        controller->MoveGhostToCursor(mItem->GetDescription()->GetDescriptionID());
}

TEntObject* TItemMover::Receiver() const {
    TGridTile* tile = TileUnderCursor();
    TEntObject* object = AsObject(tile ? tile->GetOccupantOfType(ET_Object) : nullptr);
    // A receiver is preferred to a free square by both the test and the click.
    return object && object->CanAcceptItem(mItem->GetItemType(), false) ? object : nullptr;
}

TGridTile* TItemMover::FreeSquare() const {
    TGridTile* tile = TileUnderCursor();
    if (!tile || (tile->mFlags & TileFlagSolid) || tile->GetOccupantOfType(ET_Trap)) return nullptr;
    std::vector<TEntity*> items;
    GetWorldGrid().FindEntitiesInBucketAt(tile->mCentre, ET_Item, items);
    // An item blocks the square when its own position maps to this very tile. The moved item is
    // passed over, so it may be put back where it lies.
    for (TEntity* other : items)
        if (other != mItem && other->IsInGame() && WorldToTile(other->GetPosition()) == tile) return nullptr;
    return tile;
}

int TItemMover::GetCursor(int cursorIndex, const TImageSet* imageSet) {
    const bool body = mItem->GetItemType() == kBodyKind && Receiver();
    return CursorLabel(imageSet, body ? "PutBodyInto" : "MoveObject", cursorIndex);
}

bool TItemMover::CanPlace() { return Receiver() || FreeSquare(); }

void TItemMover::Execute() {
    // Nothing moves here: the click leaves an order to carry the item. With neither a receiver nor
    // a free square no order is made.
    if (TEntObject* receiver = Receiver()) {
        mItem->CreateMoveItemOrderTo(receiver);
        TracewellDebugPrintf("Move object: item %u goes into entity %u\n", mItem->GetEntityID(),
                             receiver->GetEntityID());
    } else if (TGridTile* tile = FreeSquare()) {
        mItem->CreateMoveItemOrder(tile);
        TracewellDebugPrintf("Move object: item %u goes to (%.1f, %.1f)\n", mItem->GetEntityID(), tile->mCentre.x,
                             tile->mCentre.y);
    }
}

// --- Bodies ---

TBodyMover::TBodyMover(TEntFreezerRack* rack) : mRack(rack) { mRack->AddRef(); }

TBodyMover::~TBodyMover() {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->RemoveGhost();
    mRack->Release();
}

bool TBodyMover::IsValid() { return mRack->IsActive() && mRack->IsInGame(); }

void TBodyMover::Update() {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->MoveGhostToCursor(kGhostDescription);
}

TEntObject* TBodyMover::Receiver() const {
    TGridTile* tile = TileUnderCursor();
    TEntObject* object = AsObject(tile ? tile->GetOccupantOfType(ET_Object) : nullptr);
    // The rack itself is excluded, so that a body is not sent back to where it lies.
    return object && object != mRack && object->CanAcceptItem(kBodyKind, false) ? object : nullptr;
}

int TBodyMover::GetCursor(int cursorIndex, const TImageSet* imageSet) {
    return CursorLabel(imageSet, Receiver() ? "PutBodyInto" : "MoveObject", cursorIndex);
}

bool TBodyMover::CanPlace() {
    if (Receiver()) return true;
    TGridTile* tile = TileUnderCursor();
    // Less strict than for items: a trap or another item on the square does not matter.
    return tile && !(tile->mFlags & TileFlagSolid);
}

void TBodyMover::Execute() {
    if (TEntObject* receiver = Receiver()) {
        // The order belongs to the rack and names either an object or a square, tried in the same
        // order as in CanPlace.
        mRack->AddRetrieveOrder(receiver);
    } else if (TGridTile* tile = TileUnderCursor(); tile && !(tile->mFlags & TileFlagSolid)) {
        mRack->AddRetrieveOrder(tile);
    }
}

// --- Prisoners ---

TPrisonerMover::TPrisonerMover(TEntObject* source) : mSource(source) { mSource->AddRef(); }

TPrisonerMover::~TPrisonerMover() { mSource->Release(); }

// Ends as soon as the source holds no prisoner any more.
bool TPrisonerMover::IsValid() { return mSource->IsActive() && mSource->IsInGame() && GetPrisoner(mSource); }

int TPrisonerMover::GetCursor(int cursorIndex, const TImageSet* imageSet) {
    // Forces the no-go look, whatever index was passed in, when a click would not be accepted.
    if (!IsValid() || !CanPlace()) cursorIndex = 2;
    return CursorLabel(imageSet, "MovePrisoner", cursorIndex);
}

bool TPrisonerMover::AcceptsPrisoner(TEntObject* source, TEntObject* target) {
    TEntCharacter* prisoner = source ? GetPrisoner(source) : nullptr;
    if (!target || !prisoner || target == source) return false;
    // Cell to cell is refused, while a cell takes a prisoner from any other source without a test
    // for a free place. Other targets need a free prisoner place.
    if (IsHoldingCell(target)) return !IsHoldingCell(source);
    return HasFreePrisonerPlace(target, prisoner);
}

bool TPrisonerMover::CanPlace() { return AcceptsPrisoner(mSource, AsObject(UnderCursor())); }

void TPrisonerMover::TakePrisoner(TEntObject* source, TEntObject* target) {
    if (!target) return;
    TEntCharacter* prisoner = source->IsActive() ? GetPrisoner(source) : nullptr;
    // Whether the target has a free place is the question of AcceptsPrisoner and is not asked
    // again here.
    if (prisoner && !(IsHoldingCell(source) && IsHoldingCell(target))) {
        if (IsHoldingCell(target)) {
            prisoner->SetTag(kTagCapture);
            // Cleared so that no device from an earlier order stays set.
            prisoner->SetTortureObject(nullptr);
        } else {
            // Tag value 4: taken to the torture device set as its torture
            // object (the interrogation).
            prisoner->SetTag(kTagSendTo);
            prisoner->SetTortureObject(target);
            PostGameEvent(TGameEvent(kTortureOrdered, prisoner, target));
        }
        // Comes after the tag and the torture object, so that what follows the reset finds the new
        // values.
        prisoner->RequestIncapacitatedOrderReset();
        TracewellDebugPrintf("Dispatch: prisoner %u from %u to %u\n", prisoner->GetEntityID(), source->GetEntityID(),
                             target->GetEntityID());
    }
    // The selection is dropped even when the prisoner was gone or the pair was refused; only a
    // null target leaves it as it is.
    if (TSelectionManager* selection = GetSelectionManager()) selection->DeselectAll();
}

void TPrisonerMover::Execute() { TakePrisoner(mSource, AsObject(UnderCursor())); }

// --- Dispatch ---

TMover* MakeDispatchMover(TEntity* entity) {
    // Racks are tested first, so a rack gets the body mover before the prisoner case is looked at.
    if (auto* rack = entity && entity->IsKindOf(ET_FreezerRack) ? dynamic_cast<TEntFreezerRack*>(entity) : nullptr)
        return new TBodyMover(rack);
    TEntObject* object = AsObject(entity);
    if (object && GetPrisoner(object)) return new TPrisonerMover(object);
    return nullptr;
}

bool StartDispatch(TEntity* entity) {
    TMover* mover = MakeDispatchMover(entity);
    if (!mover) return false;
    // The dispatch target owns the mover from here on and deletes it in its destructor.
    StartEntityDispatch(new TMoverDispatch(mover));
    return true;
}
