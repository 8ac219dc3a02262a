/*
 * Runs the life of things that can be carried: what they do when picked up, dropped, decaying,
 * stored or no longer needed. A description read from text sets the rules, and each item's Process
 * applies them frame by frame. The work of moving is handed to minion orders, held in two slots:
 * one for storing or moving, one for refunding. A held order is cancelled when it is replaced or
 * the item is destroyed. Items also sit in a global table, which the earmark searches near the end
 * of the code walk, and they save their order numbers so that loading can find the same orders
 * again.
 */
#include "DravexGame/Entities/EntItem.h"

#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/AI/Minion/Orders/RemoveBodyBagOrder.h"
#include "DravexGame/Characters/AnimBodyTypes.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/ClassCast.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstring>

namespace {

// The position in this table is the item type that ItemTypeFromName returns, so the names must
// stay in the order of the item type enum. A new type needs its name at the matching place.
const char* const kItemTypeNames[kItemTypeCount] = {"Briefcase",
                                                    "Dynamite",
                                                    "ObjectCrate",
                                                    "PackedCrate",
                                                    "LargeSceneryCrate",
                                                    "Camera",
                                                    "Weapon",
                                                    "Character",
                                                    "Hat",
                                                    "Remote",
                                                    "ResearchCard",
                                                    "GoldBar",
                                                    "FireExtinguisher",
                                                    "Parachute",
                                                    "BodyBag",
                                                    "SwagBag",
                                                    "MudGun",
                                                    "GhettoBlaster",
                                                    "MinedResourceCrate",
                                                    "Jetpack",
                                                    "Kite",
                                                    "HangGlider",
                                                    "FlyingChariot"};

// Covers object, packed and large scenery crates, which lie next to each other in the enum. A
// mined resource crate is not a crate by this test, so IsAvailable judges it by its presence in
// the game instead.
bool IsCrate(int32_t type) { return type >= ItemObjectCrate && type <= ItemLargeSceneryCrate; }

// Types that stay in the game while carried.
bool StaysInGameWhenCarried(int32_t type) {
    // The range takes in briefcase, dynamite and the three crate types. A weapon or a hat falls
    // outside all of these tests, so SetCarrier takes it out of the game when it is picked up.
    return (type >= ItemBriefcase && type <= ItemLargeSceneryCrate) || type == ItemCharacter ||
           type == ItemResearchCard || type == ItemBodyBag || type == ItemMinedResourceCrate;
}

} // namespace

// The comparison is exact, including case. A null or unknown name gives ItemNone.
int32_t ItemTypeFromName(const char* name) {
    for (int32_t i = 0; i < kItemTypeCount; ++i)
        if (name && std::strcmp(name, kItemTypeNames[i]) == 0) return i;
    return ItemNone;
}

// --- Description ---

TError TEntItemDescription::ReadAscii(TAsciiInFilter& filter) {
    // If the base block fails to read, none of the item's own keywords are looked at.
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    if (!result) return result;
    // The first storage keyword met in this block clears the room list, and later ones add to it.
    // A block with two StoreInRoom lines thus ends with exactly those two rooms, in that order,
    // whatever the list held before; a block with no storage line keeps the list as it was.
    bool firstStorage = true;
    auto startStorage = [&]() {
        if (firstStorage) mStorageRoomTypes.clear();
        firstStorage = false;
    };
    for (;;) {
        int key =
            MatchKeyword(&filter, 14, "---", "ItemType", "ItemData", "AnimationType", "ItemMotionSet",
                         "ItemAttachedToBone", "ItemNotInUseBone", "ItemVisiblyCarried", "ItemFitsInPocket",
                         "ItemCanBeDropped", "StoreInRoom", "StoredInStrongroom", "MoveToFreezer", "ForcesWalkMode");
        // The key is the keyword's position in the list above, so the list, its count of 14 and
        // the cases must change together. Only a negative key ends the loop: the "---" of case 0
        // is merely skipped, whereas Load stops at it.
        if (key < 0) break;
        switch (key) {
        case 0: break;
        case 1: mItemType = ItemTypeFromName(KeywordValue().GetData()); break;
        case 2: ReadKeywordInteger(mItemData); break;
        case 3: mAnimationType = GetAnimBodyTypeIndex(KeywordValue().GetData()); break;
        // The value is a body type, a comma and a motion set name, with blanks after the comma
        // trimmed. A line without a comma, with an unknown body type or with no name is dropped
        // and the set stays as it was.
        case 4: {
            TKeywordString value = KeywordValue();
            int comma = value.FindSubstring(",");
            if (comma < 0) break;
            int bodyType = GetAnimBodyTypeIndex(value.Left(comma).GetData());
            TKeywordString name = value.From(comma + 1);
            name.TrimLeft(" \t");
            if (bodyType < 0 || bodyType >= kBodyTypeCount || name.GetLength() == 0) break;
            mMotionSets[bodyType] = name.GetData();
            break;
        }
        case 5: mItemAttachedToBone = KeywordValue().GetData(); break;
        case 6:
            mItemNotInUseBone = KeywordValue().GetData();
            mHasNotInUseBone = true;
            break;
        case 7: mItemVisiblyCarried = KeywordValueIsTrue(); break;
        case 8: mItemFitsInPocket = KeywordValueIsTrue(); break;
        case 9: mItemCanBeDropped = KeywordValueIsTrue(); break;
        case 10:
            startStorage();
            mStoredInRooms = true;
            mStorageRoomTypes.push_back(RoomTypeFromName(KeywordValue().GetData()));
            break;
        // Works on the same list as StoreInRoom: true adds room type 1. False adds nothing but
        // turns storing off, even if rooms were listed earlier in the block.
        case 11:
            startStorage();
            mStoredInRooms = KeywordValueIsTrue();
            if (mStoredInRooms) mStorageRoomTypes.push_back(1);
            break;
        // The keyword's presence is enough; its value is not read, unlike those of the
        // true-or-false keywords around it.
        case 12: mMoveToFreezer = true; break;
        case 13: mForcesWalkMode = KeywordValueIsTrue(); break;
        }
    }
    // Done after the loop so that it overrules an ItemCanBeDropped line wherever that stood in the
    // block.
    switch (mItemType) {
    case ItemWeapon:
    case ItemHat:
    case ItemParachute:
    case ItemSwagBag:
    case ItemJetpack:
    case ItemKite:
    case ItemHangGlider:
    case ItemFlyingChariot: mItemCanBeDropped = false; break;
    default: break;
    }
    // Body types without a motion set of their own share the one at index 1. This has to wait
    // until all lines are read, since that set may come last. Characters keep their gaps.
    if (!IsOfType(ET_Character))
        for (std::string& set : mMotionSets)
            if (set.empty()) set = mMotionSets[1];
    return TError(kErrOk);
}

// --- Item ---

TIDHashTable<TEntItem>& TEntItem::GetItemTable() {
    // Built at the first call, so it exists by the time the first item's constructor inserts
    // itself.
    static TIDHashTable<TEntItem> table(1, 6, 6, false);
    return table;
}

TEntItem::TEntItem(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t entityID)
    : TEntBuildingBlock(position, orientation, description, entityID) {
    // The description supplies the starting value; an ItemData line in the item's record replaces
    // it in Load.
    const TEntItemDescription* d = GetItemDescription();
    mItemData = d ? d->mItemData : 0;
    JoinGridBuckets();
    GetItemTable().Insert(this);
    LinkProcessList(this);
}

// Gives up what may still be held: the tag, the place in the table and the counted reference to
// the carrier. After a normal Destroy the tag and the carrier are already gone and only the table
// entry is left to remove.
TEntItem::~TEntItem() {
    StopMoveTag();
    GetItemTable().Remove(this);
    if (mCarrier) mCarrier->Release();
}

TEntItemDescription* TEntItem::GetItemDescription() const { return ClassCast<TEntItemDescription>(GetDescription()); }

int32_t TEntItem::GetItemType() const {
    const TEntItemDescription* d = GetItemDescription();
    return d ? d->mItemType : ItemNone;
}

bool TEntItem::CanBeStowed() const {
    const TEntItemDescription* d = GetItemDescription();
    return d && (d->mItemFitsInPocket || d->mHasNotInUseBone);
}

// A carried item may be deleted whatever its type. Lying about, briefcases, dynamite, crates,
// research cards and body bags are kept, while a mined resource crate is not protected.
bool TEntItem::CanBeDeleted() {
    if (IsCarried()) return true;
    int32_t type = GetItemType();
    return !((type >= ItemBriefcase && type <= ItemLargeSceneryCrate) || type == ItemResearchCard ||
             type == ItemBodyBag);
}

// Crates stay in the game while carried, so being in the game says nothing about whether they are
// free; for them the earmark decides. An earmark of 0 means that nobody has claimed the crate.
bool TEntItem::IsAvailable() {
    if (IsCrate(GetItemType())) return mEarmarkedForEntityID == 0;
    return IsInGame();
}

// The new carrier gains its reference before the old one loses its own, so setting the same
// carrier again cannot drop the last reference in between. Clearing the carrier also resets the
// carry state, but setting one leaves that state alone.
void TEntItem::SetCarrier(TEntity* carrier) {
    bool hadCarrier = mCarrier != nullptr;
    if (carrier) carrier->AddRef();
    if (mCarrier) mCarrier->Release();
    mCarrier = carrier;
    if (!carrier) mCarryState = NotCarried;
    // Only the change between carried and not carried moves an item out of or into the game. A
    // weapon handed straight from one carrier to another meets neither condition below and stays
    // out.
    if (StaysInGameWhenCarried(GetItemType())) return;
    if (!hadCarrier && carrier)
        MarkRemovedFromGame();
    else if (hadCarrier && !carrier)
        MarkAddedToGame();
}

// The flag is set before the tally so that an item marked for equipment storage later on is
// counted at once by MarkCreatedByEquipmentStorage.
void TEntItem::AddToGame(TPlayer* player) {
    TEntBuildingBlock::AddToGame(player);
    mAddedToGame = true;
    TallyForEquipmentStorage();
    ApplyFreezerRule();
}

void TEntItem::SetPosition(const TVector3& position) {
    if (!IsDestroyed()) TEntBuildingBlock::SetPosition(position);
}

void TEntItem::MarkAddedToGame() {
    // Read before the base call, which may change the answer. Only an item that was really out of
    // the game joins the grid buckets, so one already in them is not entered twice.
    bool wasInGame = IsInGame();
    TEntBuildingBlock::MarkAddedToGame();
    if (!wasInGame) JoinGridBuckets();
    ApplyFreezerRule();
}

// Gives an active item of a MoveToFreezer description an order to be taken away, unless it already
// lies in a room of type 20. Nothing happens while the grid is loading. The order takes the store
// slot, so it replaces a running move order, and ProcessStorage starts none while it is held.
void TEntItem::ApplyFreezerRule() {
    const TEntItemDescription* d = GetItemDescription();
    if (!IsActive() || !d || !d->mMoveToFreezer || GetWorldGrid().IsLoading()) return;
    TGridTile* tile = WorldToTile(GetPosition());
    if (tile && tile->mRoom && tile->mRoom->GetRoomType() == 20) return;
    mStoreOrder.Cancel();
    if (GetMinionOrderManager()) mStoreOrder.Hold(new TRemoveBodyBagOrder(this));
}

// This also halts the decay of a carried item, because ProcessDecay deals its damage through here.
void TEntItem::ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite) {
    if (IsCarried()) return;
    TEntBuildingBlock::ApplyDamage(amount, attribute, unused, ignite);
}

void TEntItem::UpdateTransform() {
    if (IsCarried()) return;
    TEntBuildingBlock::UpdateTransform();
}

bool TEntItem::GetDebugText(TString& out) { return !IsCarried() && AppendIDDebugText(this, out); }

// Puts an order in the slot and takes a reference to it. Whatever was held is cancelled first, so
// a slot has at most one order; passing null simply empties it.
void TItemOrderHold::Hold(TMinionOrder* order) {
    Cancel();
    if (!order) return;
    order->AddRef();
    mOrder = order;
    mOrderID = uint32_t(order->GetOrderID());
}

// Turns a saved order number back into a held order. An unknown number, or an order whose type is
// not in the list, leaves the slot empty. With no order manager only the number is kept.
void TItemOrderHold::Resolve(uint32_t orderID, std::initializer_list<int32_t> orderTypes) {
    Cancel();
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) {
        mOrderID = orderID;
        return;
    }
    TMinionOrder* order = manager->FindOrder(int32_t(orderID));
    if (order && std::find(orderTypes.begin(), orderTypes.end(), order->GetOrderType()) != orderTypes.end())
        Hold(order);
}

void TItemOrderHold::Cancel() {
    // The slot is emptied before the order is told to cancel. If cancelling leads back to this
    // slot, the nested call finds no order and returns, instead of cancelling and releasing the
    // same order twice.
    TMinionOrder* order = mOrder;
    mOrder = nullptr;
    mOrderID = 0;
    if (!order) return;
    order->Cancel();
    order->Release();
}

namespace {

// Dynamite and crates lying about ask this often whether they are still
// needed.
constexpr float kRefundCheckSeconds = 3.0f;

// A countdown within the check's interval is taken; another value is named
// by its file and line, and the item checks at its first frame, as an item
// read without it does.
void ReadRefundCheckTimer(float& timer) {
    float read = 0.0f;
    if (!ReadKeywordFloat(read)) return;
    // A value that is not a number fails both comparisons and is reported like one out of range.
    if (read >= 0.0f && read <= kRefundCheckSeconds) {
        timer = read;
        return;
    }
    ReportKeywordError("RefundCheckTimer=%g is not within 0 and %g s; the item is checked at its first frame",
                       double(read), double(kRefundCheckSeconds));
}

} // namespace

// Applies to dynamite, object crates and large scenery crates that nobody carries, and stops once
// a refund order is held.
void TEntItem::ProcessRefundCheck(float step) {
    int32_t type = GetItemType();
    if ((type != ItemDynamite && type != ItemObjectCrate && type != ItemLargeSceneryCrate) || IsCarried() ||
        mRefundOrder)
        return;
    // Whatever a step overshoots is dropped: with 0.02 s left, a step of 0.05 s runs the check and
    // the countdown restarts at the full 3 s. At a timer of 0 the first step above zero runs the
    // check, while a step of 0 does not.
    if (step <= mRefundCheckTimer) {
        mRefundCheckTimer -= step;
        return;
    }
    mRefundCheckTimer = kRefundCheckSeconds;
    // Without an earmark, or when the earmarked entity no longer exists, the target is null. All
    // three branches below then find the item not needed.
    TEntity* target = mEarmarkedForEntityID ? FindEntity(mEarmarkedForEntityID) : nullptr;
    bool fine;
    // Dynamite is needed as long as its target exists. For crates the kind of target picks the
    // test, not the kind of crate: a structure must still await crates, and an object must have
    // status 8.
    if (type == ItemDynamite) {
        fine = target != nullptr;
    } else if (auto* structure = dynamic_cast<TEntLargeScenery*>(target)) {
        // A structure's crate lying about (its carrier interrupted or
        // knocked out) is carried on while the structure waits for it.
        fine = structure->AwaitsCrates();
    } else {
        auto* object = dynamic_cast<TEntObject*>(target);
        fine = object && object->GetStatus() == 8;
    }
    // Without an order manager nothing is made, and the check comes round again after the next
    // countdown.
    if (!fine && GetMinionOrderManager()) mRefundOrder.Hold(new TRefundItemOrder(this));
}

namespace {

// The room under a position, or null.
TEntRoom* RoomAt(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    return tile ? tile->mRoom : nullptr;
}

// The types of the orders an item makes for itself.
constexpr int32_t kRefundItemOrderType = 15;
// Orders of this type and the next share the store slot, so Load accepts either of them there.
constexpr int32_t kMoveItemOrderType = 17;
constexpr int32_t kRemoveBodyBagOrderType = 41;

// The store order's own move order, or null.
TMoveItemOrder* MoveOrderOf(const TItemOrderHold& hold) { return dynamic_cast<TMoveItemOrder*>(hold.Get()); }

} // namespace

void TEntItem::ProcessStoreOrderCompletion() {
    TMoveItemOrder* order = MoveOrderOf(mStoreOrder);
    if (!order || !order->IsAtDestination()) return;
    // Cancelling gives back the slot's reference, so the order pointer must not be used after this
    // line.
    mStoreOrder.Cancel();
    // Items the player cannot pick out are looked after again; the others
    // stay where they were put.
    const TEntItemDescription* d = GetItemDescription();
    mStorageCheckPending = d && !d->mSelectable;
}

void TEntItem::ProcessAreaEffect() {
    // Characters are items too, but their effects are their own business.
    if (IsKindOf(ET_Character)) return;
    TAreaEffectDefinition* definition = GetBlockDescription() ? GetBlockDescription()->mAreaEffect : nullptr;
    // The effect is created once, on the item's first active frame, and then kept with a
    // reference.
    if (!definition || mAreaEffect) return;
    mAreaEffect = new TAreaEffect(definition, this);
    mAreaEffect->AddRef();
}

// Deals the description's decay rate as health damage, scaled by the room the item lies in. With a
// rate of 2, a room multiplier of 0.5 and a step of 0.1 s, the item loses 0.1. A multiplier of 0
// stops the decay, which is why the rate is tested again after scaling. Outside a room the plain
// rate applies.
void TEntItem::ProcessDecay(float step) {
    const TEntItemDescription* d = GetItemDescription();
    if (!d || d->mRateOfDecay <= 1e-15f) return;
    float rate = d->mRateOfDecay;
    if (TEntRoom* room = RoomAt(GetPosition()))
        if (const TEntRoomDescription* roomDescription = room->GetRoomDescription())
            rate *= roomDescription->mDecayMultiplier;
    if (rate > 1e-15f) ApplyDamage(rate * step, AttributeHealth, 0, false);
}

// True means that the question of storage is settled and lets Process clear the pending flag; this
// includes items with nothing to store, such as carried or earmarked ones. False keeps the flag
// for another try on the next frame, or tells that the item has just been turned into money.
bool TEntItem::ProcessStorage() {
    const TEntItemDescription* d = GetItemDescription();
    if (mCarryState != NotCarried || IsCarried() || mEarmarkedForEntityID || !mStorageCheckPending || mStoreOrder ||
        !d || !d->mStoredInRooms)
        return true;
    TEntRoom* room = RoomAt(GetPosition());
    const std::vector<int32_t>& types = d->mStorageRoomTypes;
    if (room && std::find(types.begin(), types.end(), room->GetRoomType()) != types.end()) {
        if (GetItemType() == ItemGoldBar) {
            TurnIntoMoney(room);
            return false;
        }
        return true;
    }
    if (!GetMinionOrderManager()) return false;
    // Room types are tried in the order the description lists them, and the first with a
    // destination wins. The order is held before it is asked, so that a failed one can be
    // cancelled and released through the slot.
    for (int32_t type : types) {
        auto* order = new TMoveItemOrder(this, type);
        mStoreOrder.Hold(order);
        if (order->FindDestination()) return true;
        mStoreOrder.Cancel();
    }
    return false; // no room to go to yet: the check stays pending
}

// The room must not be null. A bar is not split: a strongroom with less free space than a whole
// bar's worth is passed over, and the player is paid instead. The item is destroyed here, so the
// caller must stop working with it.
void TEntItem::TurnIntoMoney(TEntRoom* room) {
    auto* strongRoom = dynamic_cast<TEntStrongRoom*>(room);
    if (strongRoom && strongRoom->GetFreeCapacity() >= kGoldBarMoney) {
        strongRoom->DepositMoney(kMoneyAccountGold, kGoldBarMoney);
    } else if (TPlayer* player = room->GetPlayer()) {
        // The player's money goes wherever it fits.
        player->AddMoney(kMoneyAccountGold, kGoldBarMoney);
    }
    Destroy();
}

void TEntItem::ProcessMoveTag() {
    // Shown while the item waits for its carrier: free, and the carrying
    // not yet begun.
    TMoveItemOrder* order = MoveOrderOf(mStoreOrder);
    // Without a move order, which includes the case of a body bag order in the slot, the item does
    // not count as waiting and a tag still showing is taken down.
    bool waiting = order && order->IsItemFree() && !order->HasTriedAlready();
    if (waiting && !mMoveTag) {
        static const uint32_t kMoveTagTexture = TResource::StrToID("Indicator_Tag_MoveObject_01.tga");
        mMoveTag = new TTagIcon(this, kMoveTagTexture);
    } else if (!waiting) {
        StopMoveTag();
    }
}

// Does nothing when no tag is up, so Destroy and the destructor can both call it.
void TEntItem::StopMoveTag() {
    if (!mMoveTag) return;
    mMoveTag->Stop();
    mMoveTag->Release();
    mMoveTag = nullptr;
}

// The order of the steps matters. Completion comes before storage, so an item just delivered has
// its slot free and its check pending again in the same frame; a gold bar set down in its storage
// room becomes money at once. Completion and the tag are handled even for an item that is not
// active.
void TEntItem::Process() {
    TEntBuildingBlock::Process();
    if (IsDestroyed()) return;
    ProcessStoreOrderCompletion();
    ProcessMoveTag();
    if (!IsActive()) return;
    float step = GetGameTimer().GetFrameStepSeconds();
    ProcessAreaEffect();
    ProcessDecay(step);
    // Decay may have used up the item, and a destroyed item must not make new orders below.
    if (IsDestroyed()) return;
    ProcessRefundCheck(step);
    if (!ProcessStorage() || IsDestroyed()) return;
    mStorageCheckPending = false;
}

// Closes a body bag whose opening animation is running. Other items, and bags not being opened,
// ignore the call, whatever its argument.
void TEntItem::ItemNotify(uint32_t) {
    static const uint32_t kUnzip = TResource::StrToID("unzip");
    static const uint32_t kZipUp = TResource::StrToID("zipup");
    if (GetItemType() != ItemBodyBag || !IsAnimationPlaying(kUnzip)) return;
    StopAllAnimations();
    PlayAnimation(kZipUp, 0);
}

// Appends to the list without clearing it. A minion assigned to both orders appears twice.
void TEntItem::CollectAssignedMinions(std::vector<TEntMinion*>& minions) const {
    for (const TMinionOrder* order : {mStoreOrder.Get(), mRefundOrder.Get()})
        if (order)
            minions.insert(minions.end(), order->GetAssignedMinions().begin(), order->GetAssignedMinions().end());
}

void TEntItem::CreateMoveItemOrder(TGridTile* destination) {
    // Hold would cancel the old order as well; doing it here drops that order even when there is
    // no order manager to take a new one.
    mStoreOrder.Cancel();
    if (GetMinionOrderManager()) mStoreOrder.Hold(new TMoveItemOrder(this, destination));
}

void TEntItem::CreateMoveItemOrderTo(TEntObject* object) {
    mStoreOrder.Cancel();
    if (GetMinionOrderManager()) mStoreOrder.Hold(new TMoveItemOrder(this, object));
}

void TEntItem::MarkCreatedByEquipmentStorage() {
    if (mCreatedByEquipmentStorage) return;
    mCreatedByEquipmentStorage = true;
    // A loaded item has the flag from its record and is counted when it
    // joins the game; one marked in play is counted now.
    if (mAddedToGame) TallyForEquipmentStorage();
}

// Counts an item at most once, since both AddToGame and the marking call lead here. The flag also
// tells Destroy whether there is an entry to take back.
void TEntItem::TallyForEquipmentStorage() {
    if (!mCreatedByEquipmentStorage || mTalliedByEquipmentStorage || IsDestroyed()) return;
    mTalliedByEquipmentStorage = true;
    TEquipmentSupply::AddItem(this);
}

void TEntItem::Destroy() {
    if (IsDestroyed()) return;
    // Dropping the item or clearing its carrier may release other references to it. This one keeps
    // the object alive until the last line, so each way out from here on needs its matching
    // Release.
    AddRef();
    if (mTalliedByEquipmentStorage) TEquipmentSupply::RemoveItem(this);
    mTalliedByEquipmentStorage = false;
    StopMoveTag();
    mRefundOrder.Cancel();
    // An item used up in its carrier's hands (dynamite planted, a crate
    // unpacked) leaves the carrier's inventory too: a character would
    // otherwise go on finding it there and use it again.
    auto* holder = dynamic_cast<TEntCharacter*>(mCarrier);
    if (holder && holder->IsCarrying(this)) {
        holder->DropInventoryItem(this);
        // Dropping may itself have led to Destroy. That inner call has then done the rest, and
        // only the reference taken above remains to be given back.
        if (IsDestroyed()) {
            Release();
            return;
        }
    }
    // Clearing the carrier can put the item back into the game, which enters it in the grid
    // buckets and may create a body bag order. The store order is therefore cancelled, and the
    // buckets left, only after this step.
    if (mCarrier) SetCarrier(nullptr);
    mStoreOrder.Cancel();
    LeaveGridBuckets();
    TEntBuildingBlock::Destroy();
    Release();
}

TError TEntItem::Save(TAsciiOutFilter& filter) {
    TError result = TEntBuildingBlock::Save(filter);
    TRecordText text(filter);
    text << "ItemData=" << mItemData << "\nEarmarkedForEntityID=" << mEarmarkedForEntityID << '\n';
    // Optional lines are written only when there is something to tell; a missing line leaves
    // Load's starting value alone. The store order's line keeps its strongroom name even when the
    // order leads elsewhere or removes a body bag.
    if (mCreatedByEquipmentStorage) text << "CreatedByEquipmentStorage\n";
    if (mRefundOrder) text << "RefundItemOrderID=" << mRefundOrder.GetOrderID() << '\n';
    if (mStoreOrder) text << "StoreInStrongroomOrderID=" << mStoreOrder.GetOrderID() << '\n';
    // The countdown to the next refund check, while one runs: a loaded crate
    // checked at its first frame and made its refund order up to three
    // seconds before the saved crate did.
    if (mRefundCheckTimer > 0.0f) text << "RefundCheckTimer=" << mRefundCheckTimer << '\n';
    text << "---\n";
    return result;
}

// Lines may come in any order up to "---". Orders are looked up as their line is read, so the
// order manager must already know them. ReservedForMission is recognised but has no effect.
TError TEntItem::Load(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlock::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 8, "ItemData", "EarmarkedForEntityID", "CreatedByEquipmentStorage",
                               "RefundItemOrderID", "StoreInStrongroomOrderID", "ReservedForMission", "---",
                               "RefundCheckTimer");
        if (key < 0 || key == 6) break;
        switch (key) {
        case 0: ReadKeywordInteger(mItemData); break;
        case 1: mEarmarkedForEntityID = KeywordValue().GetUnsignedInteger(); break;
        case 2: mCreatedByEquipmentStorage = true; break;
        case 3: mRefundOrder.Resolve(KeywordValue().GetUnsignedInteger(), {kRefundItemOrderType}); break;
        case 4:
            mStoreOrder.Resolve(KeywordValue().GetUnsignedInteger(), {kMoveItemOrderType, kRemoveBodyBagOrderType});
            break;
        case 7: ReadRefundCheckTimer(mRefundCheckTimer); break;
        default: break;
        }
    }
    return result;
}

// Looks for an active item of the type earmarked for the entity. The search ends at the first
// match that is free, which is returned, or in other hands, which raises busy and leaves item
// null. One carried by a minion working on the given order is passed over. Since busy is not reset
// here, the caller sets it to false beforehand.
void FindEarmarkedItem(int32_t itemType, uint32_t entityID, const TMinionOrder* order, TEntItem*& item, bool& busy) {
    item = nullptr;
    TEntItem::GetItemTable().FindFirst([&](TEntItem* candidate) {
        if (!candidate->IsActive() || candidate->GetItemType() != itemType ||
            candidate->GetEarmarkedForEntityID() != entityID)
            return false;
        if (!candidate->IsCarried()) {
            item = candidate;
            return true;
        }
        auto* minion = dynamic_cast<TEntMinion*>(candidate->GetCarrier());
        if (order && minion && minion->GetOrder() == order) return false;
        busy = true;
        return true;
    });
}

// Carried items count too, as long as they are active.
int32_t CountEarmarkedItems(int32_t itemType, uint32_t entityID) {
    int32_t count = 0;
    TEntItem::GetItemTable().ForEach([&](TEntItem* item) {
        if (item->IsActive() && item->GetItemType() == itemType && item->GetEarmarkedForEntityID() == entityID) ++count;
    });
    return count;
}

// Walks all descriptions on each call and gives the hash of the last one met for the type. The
// types listed in the switch are left out, so asking for a weapon or a hat gives 0, as does a type
// out of range.
uint32_t GetDefaultItemDescription(int32_t itemType) {
    if (itemType < 0 || itemType >= kItemTypeCount) return 0;
    uint32_t table[kItemTypeCount] = {};
    GetEntityDescriptions()->ForEach([&](TEntityDescription* description) {
        auto* item = dynamic_cast<TEntItemDescription*>(description);
        if (!item) return;
        switch (item->mItemType) {
        case ItemNone:
        case ItemWeapon:
        case ItemCharacter:
        case ItemHat:
        case ItemParachute:
        case ItemBodyBag:
        case ItemSwagBag:
        case ItemJetpack:
        case ItemKite:
        case ItemHangGlider:
        case ItemFlyingChariot: return;
        default: table[item->mItemType] = item->GetHashID();
        }
    });
    return table[itemType];
}

// Like the two tests that follow, this answers false for an item without an item description.
bool TEntItem::FitsInPocket() const {
    const TEntItemDescription* description = GetItemDescription();
    return description && description->mItemFitsInPocket;
}

bool TEntItem::IsVisiblyCarried() const {
    const TEntItemDescription* description = GetItemDescription();
    return description && description->mItemVisiblyCarried;
}

bool TEntItem::ForcesWalkMode() const {
    const TEntItemDescription* description = GetItemDescription();
    return description && description->mForcesWalkMode;
}
