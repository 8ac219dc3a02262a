/*
 * Runs the base's trading post, from briefcase payments to goods, refunds and surplus cash, and
 * turns the windsock that one depot type shows. A payment finds or opens a record in the purchase
 * list that the depots share, and each record is keyed by the entity the goods are earmarked for.
 * Money that crosses a component boundary produces an item or crate in the payer's hand, and a
 * fully paid record is erased. Overpayments, refunds and the money of dead purchases gather in a
 * depot's cancelled money, which leaves in briefcases or passes on when the depot is destroyed.
 * Loading holds the spawn point as an ID until PostLoad, and AddToGame then fills in the points,
 * order and spawn point still needed.
 */
#include "DravexGame/Entities/Depot.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Player.h"

#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/DepotPoints.h"
#include "DravexGame/Entities/EntObject.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

const uint32_t kPosDummySpawn = TResource::StrToID("pos_dummy_spawn");
const uint32_t kPosDummyWindSock = TResource::StrToID("Pos_Dummy_WindSock");
const TTime kSweepInterval = TTime::MakeSecondsFromInt(2);
constexpr float kPi = 3.14159265358979f;
// More purchase records than this in one file is a broken file, not a base.
constexpr int32_t kMaxOngoingPurchases = 100000;

bool IsTearingDown() { return GetGameConfig() && GetGameConfig()->GameTeardown; }

// The centre of the tile under a point, or the fallback when there is none.
TVector3 TileCentreOr(const TVector3& point, const TVector3& fallback) {
    TGridTile* tile = WorldToTile(point);
    return tile ? tile->mCentre : fallback;
}

// A name ID of 0 means that no hotspot was named, as with the default of mLowerDoorPosDummyName,
// and gives null just as an entity without a description does.
THotspot* FindHotspotOf(const TEntity* entity, uint32_t nameID) {
    TEntityDescription* description = entity->GetDescription();
    return description && nameID ? description->FindHotspot(nameID) : nullptr;
}

// The result is at least 1, also for a null description or one that is not large scenery, so
// callers may divide by it.
int32_t CratesOf(const TEntityDescription* description) {
    auto* large = dynamic_cast<const TEntLargeSceneryDescription*>(description);
    return large ? std::max(large->mNumCratesRequired, 1) : 1;
}

// Deliveries a purchase has earned for its money so far.
int32_t DeliveriesMade(const TDepotPurchase& purchase) {
    // Short of the total, whole components count: with a total of 1000 and a component cost of
    // 334, 333 earns 0 deliveries, 334 earns 1 and 999 earns 2. The last crate therefore waits for
    // the full 1000. A component cost of 0 earns nothing here instead of dividing by zero.
    if (purchase.mMoneyAtDepot < purchase.mTotalMoneyRequired)
        return purchase.mComponentCost > 0 ? purchase.mMoneyAtDepot / purchase.mComponentCost : 0;
    return CratesOf(FindEntityDescription(uint32_t(purchase.mEntityDescriptionToBuy)));
}

} // namespace

// Rounds up for a positive cost: 1000 over 3 crates is 999 / 3 + 1 = 334. Rounding down to 333
// would let 999 earn the third crate before the price is paid.
int32_t ComponentCostOf(int32_t cost, int32_t crates) { return crates > 0 ? (cost - 1) / crates + 1 : cost; }

// --- Description ---

TError TEntDepotDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeyword(&filter, 2, "IsSpawnOfType", "LowerDoorPosDummyName");
        if (key < 0) break;
        if (key == 0) mIsSpawnOfType = KeywordValue().GetUnsignedInteger();
        if (key == 1) mLowerDoorPosDummyName = TResource::StrToID(KeywordValue().GetData());
    }
    return result;
}

// --- Tables ---

TIDHashTable<TEntDepot>& TEntDepot::GetDepotTable() {
    static TIDHashTable<TEntDepot> table(1, 6, 6, false);
    return table;
}

std::list<TDepotPurchase>& TEntDepot::GetPurchases() {
    static std::list<TDepotPurchase> purchases;
    return purchases;
}

TEntDepot* TEntDepot::GetFirstDepot() {
    TEntDepot* first = nullptr;
    GetDepotTable().ForEach([&](TEntDepot* depot) {
        if (!first) first = depot;
    });
    return first;
}

// The three points start at the depot's position and hold real values once AddToGame has called
// ComputePoints.
TEntDepot::TEntDepot(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                     uint32_t entityID)
    : TEntObject(position, orientation, description, entityID), mInsidePoint(position), mEntryPoint(position),
      mExitPoint(position) {
    GetDepotTable().Insert(this);
}

TEntDepot::~TEntDepot() {
    RegisterDepotPoint(false);
    SetSpawn(nullptr);
    GetDepotTable().Remove(this);
    // The list is static and outlives the depots. When the last depot goes during play the
    // purchases stay, with their money, for a later depot to serve; they are dropped here just for
    // a teardown.
    if (GetDepotTable().GetCount() == 0 && IsTearingDown()) GetPurchases().clear();
}

TEntDepotDescription* TEntDepot::GetDepotDescription() const {
    return dynamic_cast<TEntDepotDescription*>(GetDescription());
}

// --- Record ---

TError TEntDepot::Save(TAsciiOutFilter& out) {
    TError result = TEntObject::Save(out);
    out.SPrintf("CancelledMoney=%d\n", mCancelledMoney);
    // The list is shared, so one depot writes it for all; a second copy would replace the first on
    // loading, because ReadPurchases clears the list.
    if (GetFirstDepot() == this) WritePurchases(out);
    if (mSurplusOrder) out.SPrintf("DepotSurplusOrderID=%d\n", mSurplusOrder->GetOrderID());
    if (mSpawn) mSpawn->WriteIDKey(out, "SpawnID");
    WriteExactGameTimeAge(&out, "NextPurchaseSweep", mNextSweep);
    out.SPrintf("-----\n");
    return result;
}

void TEntDepot::WritePurchases(TAsciiOutFilter& out) {
    out.SPrintf("NumOngoingPurchases=%d\n", int(GetPurchases().size()));
    for (const TDepotPurchase& p : GetPurchases())
        out.SPrintf("EntityDescriptionToBuy=%d\nEarmarkedForEntityID=%d\nMoneyAtDepot=%d\nTotalMoneyRequired=%d\n"
                    "ComponentCost=%d\n\n",
                    p.mEntityDescriptionToBuy, p.mEarmarkedForEntityID, p.mMoneyAtDepot, p.mTotalMoneyRequired,
                    p.mComponentCost);
    sPurchasesWritten = true;
}

// This has to run after the depots' records are saved, since WritePurchases sets the flag tested
// here. BeginSavingPurchases must have cleared the flag before those records, or one left from an
// earlier save would suppress the section.
void TEntDepot::SaveUnwrittenPurchases(TAsciiOutFilter& out) {
    if (sPurchasesWritten || GetPurchases().empty()) return;
    out.SPrintf("DepotPurchases\n");
    WritePurchases(out);
}

namespace {

// One purchase record: its keys in turn; a missing key keeps what was read.
TDepotPurchase ReadPurchase(TAsciiInFilter& filter) {
    // The keys are tried once each in the order WritePurchases prints them, so that order is part
    // of the format and the two functions must change together.
    TDepotPurchase purchase;
    int32_t* fields[4] = {&purchase.mEntityDescriptionToBuy, &purchase.mEarmarkedForEntityID, &purchase.mMoneyAtDepot,
                          &purchase.mTotalMoneyRequired};
    const char* keys[4] = {"EntityDescriptionToBuy", "EarmarkedForEntityID", "MoneyAtDepot", "TotalMoneyRequired"};
    for (int i = 0; i < 4; ++i)
        if (MatchKeyword(&filter, 1, keys[i]) == 0) ReadKeywordInteger(*fields[i]);
    // A record without a component cost gets it from the description's present price and crate
    // count.
    if (MatchKeyword(&filter, 1, "ComponentCost") == 0)
        ReadKeywordInteger(purchase.mComponentCost);
    else
        purchase.mComponentCost = TEntDepot::GetComponentCost(uint32_t(purchase.mEntityDescriptionToBuy));
    return purchase;
}

} // namespace

void TEntDepot::ReadPurchases(TAsciiInFilter& filter) {
    int32_t count = 0;
    ReadKeywordInteger(count);
    // The count is checked before the list is cleared, so a bad one leaves the present purchases
    // as they are.
    if (count < 0 || count > kMaxOngoingPurchases) {
        ReportKeywordError("a purchase count from 0 to %d was expected", int(kMaxOngoingPurchases));
        return;
    }
    // The record holds the whole list.
    GetPurchases().clear();
    // Stopping at the end of input keeps a cut-off file from adding default records until the
    // count is reached.
    for (int32_t i = 0; i < count && !KeywordAtEndOfInput(); ++i) GetPurchases().push_back(ReadPurchase(filter));
}

void TEntDepot::LoadPurchasesSection(TAsciiInFilter& filter) {
    if (MatchKeyword(&filter, 1, "NumOngoingPurchases") == 0)
        ReadPurchases(filter);
    else
        ReportKeywordError("\"DepotPurchases\" must be followed by \"NumOngoingPurchases\"");
}

TError TEntDepot::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 6, "---", "CancelledMoney", "NumOngoingPurchases", "DepotSurplusOrderID",
                               "SpawnID", "NextPurchaseSweep");
        if (key < 0) break;
        switch (key) {
        case 1: ReadKeywordInteger(mCancelledMoney); break;
        case 2: ReadPurchases(filter); break;
        case 3: {
            int32_t id = 0;
            ReadKeywordInteger(id);
            TMinionOrderManager* manager = GetMinionOrderManager();
            // An ID with no order behind it leaves mSurplusOrder null without a report, and
            // AddToGame makes a new order for a depot that has none.
            TMinionOrder* order = manager ? manager->FindOrder(id) : nullptr;
            mSurplusOrder = dynamic_cast<TDepotSurplusOrder*>(order);
            if (order && !mSurplusOrder) ReportKeywordError("order %d is no depot surplus order", int(id));
            // The depot cancels its order when it goes: it takes only a live
            // one written for it, which no other depot may then hold too.
            if (mSurplusOrder && (mSurplusOrder->IsDeleted() || mSurplusOrder->GetLoadedDepotID() != GetEntityID())) {
                ReportKeywordError("order %d is deleted or another depot's; the depot makes its own", int(id));
                mSurplusOrder = nullptr;
            }
            break;
        }
        case 4:
            // The ID is kept as a number because the spawn point may not exist yet at this stage;
            // PostLoad looks it up. The flag also keeps AddToGame from creating a second spawn
            // point while the lookup is pending.
            mSpawnID = KeywordValue().GetUnsignedInteger();
            mSpawnIDLoaded = true;
            break;
        case 5: mNextSweep = ReadExactGameTimeAge(); break;
        default: break;
        }
    }
    return result;
}

TError TEntDepot::PostLoad() {
    TError result = TEntObject::PostLoad();
    if (mSpawnIDLoaded) {
        mSpawnIDLoaded = false;
        // An ID that finds no entity, or one that is not a spawn point, ends as a null spawn.
        SetSpawn(dynamic_cast<TEntSpawn*>(FindEntity(mSpawnID)));
    }
    return result;
}

// --- Game ---

void TEntDepot::ComputePoints() {
    TVector3 inside(0.0f, 0.0f, 0.0f);
    if (THotspot* spawn = FindHotspotOf(this, kPosDummySpawn)) inside = spawn->mPosition;
    // The temporary hotspot carries the dummy's position with an identity orientation, so just the
    // place is taken from it. Without the dummy it is the model's origin. The world point then
    // moves to the centre of its tile.
    THotspot origin("", inside, kIdentityOrientation);
    mInsidePoint = TileCentreOr(EntityLocalToWorld(origin, *this), GetPosition());
    TEntDepotDescription* description = GetDepotDescription();
    THotspot* door = description ? FindHotspotOf(this, description->mLowerDoorPosDummyName) : nullptr;
    // Without a door hotspot, entering and leaving both use the inside point.
    if (!door) {
        mEntryPoint = mExitPoint = mInsidePoint;
        return;
    }
    TVector3 p = EntityLocalToWorld(*door, *this);
    TVector3 d = EntityLocalDirectionToWorld(*door, *this);
    // The outside point lies three units back against the door's direction: a door at (10, 10)
    // facing (0, 1) gives (10, 7). Its tile centre becomes the exit point, or the point itself
    // where there is no tile.
    TVector3 out(p.x - 3.0f * d.x, p.y - 3.0f * d.y, p.z - 3.0f * d.z);
    mExitPoint = TileCentreOr(out, out);
    // The entry point comes from the door point turned by 30 degrees about the unsnapped outside
    // point. Entry and exit thus differ before snapping, though both may still land on one tile
    // centre.
    TVector3 entry = RotatePointAboutZ(p, out, -kPi / 6.0f);
    mEntryPoint = TileCentreOr(entry, entry);
}

void TEntDepot::RegisterDepotPoint(bool add) {
    std::vector<TDepotPoint>& points = GetDepotPoints();
    // Any earlier point of this depot goes first, so adding again replaces it and the shared list
    // holds at most one per depot. The entry point is copied in, so ComputePoints must run before
    // this is called to add.
    points.erase(std::remove_if(points.begin(), points.end(), [&](const TDepotPoint& p) { return p.mDepot == this; }),
                 points.end());
    if (add) points.push_back({this, mEntryPoint, true});
}

void TEntDepot::AddToGame(TPlayer* player) {
    TEntObject::AddToGame(player);
    ComputePoints();
    RegisterDepotPoint(true);
    // An order taken over in Load is kept; making another would leave the depot with two.
    if (!mSurplusOrder) mSurplusOrder = new TDepotSurplusOrder(this);
    TEntDepotDescription* description = GetDepotDescription();
    if (!mSpawn && !mSpawnIDLoaded && description && description->mIsSpawnOfType != 0) {
        TEntity* spawn = CreateEntity(description->mIsSpawnOfType, GetPosition(), GetOrientation(), NewEntityID());
        if (auto* point = dynamic_cast<TEntSpawn*>(spawn)) {
            point->AddToGame(GetPlayer());
            SetSpawn(point);
        } else if (spawn) {
            TracewellDebugPrintf("TEntDepot: description %u is no spawn point\n",
                                 unsigned(description->mIsSpawnOfType));
            // The description named something other than a spawn point. The entity was created all
            // the same, so it is destroyed here and not left behind.
            spawn->Destroy();
        }
    }
}

void TEntDepot::Process() {
    TEntObject::Process();
    // One depot sweeps for all, because the list is shared and a dead purchase's money must be
    // credited once. When the first depot goes, the next in table order takes over with its own
    // mNextSweep.
    if (GetFirstDepot() != this) return;
    const TTime now = GetGameTimer().GetFrameTime();
    if (now < mNextSweep) return;
    mNextSweep = now + kSweepInterval;
    SweepPurchases();
}

void TEntDepot::SweepPurchases() {
    std::list<TDepotPurchase>& purchases = GetPurchases();
    for (auto it = purchases.begin(); it != purchases.end();) {
        TEntity* purpose = FindEntity(uint32_t(it->mEarmarkedForEntityID));
        if (purpose && !purpose->IsDestroyed()) {
            ++it;
            continue;
        }
        // The money moves to the sweeping depot, whichever depot it was paid at, since the record
        // does not say where that was. It must be read before the erase destroys the record.
        mCancelledMoney += it->mMoneyAtDepot;
        it = purchases.erase(it);
    }
}

void TEntDepot::Destroy() {
    if (mSurplusOrder) {
        TDepotSurplusOrder* order = mSurplusOrder;
        // The field is cleared before the cancel, so nothing reached through Cancel finds an order
        // on this depot that is on its way out.
        mSurplusOrder = nullptr;
        order->Cancel();
    }
    RegisterDepotPoint(false);
    // The spawn point goes with its depot; its link is cleared first, so
    // that nothing reaching it later reads a depot that is gone.
    if (TEntSpawn* spawn = mSpawn) {
        spawn->AddRef();
        SetSpawn(nullptr);
        spawn->Destroy();
        spawn->Release();
    }
    // Held on by its own events or the alert history, a destroyed depot
    // would stay first in the list and keep the next one from sweeping the
    // dead purchases: it leaves the list now.
    GetDepotTable().Remove(this);
    // This comes before the base class's Destroy, which may drop the last reference to the depot
    // and leave its members unusable.
    HandOnCancelledMoney();
    TEntObject::Destroy();
}

void TEntDepot::HandOnCancelledMoney() {
    // Taking the amount and zeroing the field in one step means a repeated call hands nothing on
    // twice.
    const int32_t money = std::exchange(mCancelledMoney, 0);
    // A level being cleared or a game torn down takes its money too.
    if (money <= 0 || !GetPlayer() || IsGameTearingDown() || (HasWorldGrid() && GetWorldGrid().IsLoading())) return;
    TEntDepot* keeper = GetDepotTable().FindFirst([this](TEntDepot* depot) {
        return depot != this && !depot->IsDestroyed() && depot->GetPlayer() == GetPlayer();
    });
    if (keeper)
        keeper->mCancelledMoney += money;
    else
        GetPlayer()->AddMoney(2, money);
}

TEntity* TEntDepot::GetSpawnPoint() const { return mSpawn; }

void TEntDepot::SetSpawn(TEntSpawn* spawn) {
    if (spawn) {
        spawn->AddRef();
        spawn->SetLinkedDepot(this);
    }
    if (mSpawn) {
        // The link is cleared if it still points here. A spawn point that another depot has since
        // taken keeps its new link, while this depot's reference is released either way.
        if (mSpawn->GetLinkedDepotEntity() == this) mSpawn->SetLinkedDepot(nullptr);
        mSpawn->Release();
    }
    mSpawn = spawn;
}

// --- Trading ---

TDepotPurchase* TEntDepot::FindPurchase(int32_t earmarkedEntityID) {
    for (TDepotPurchase& purchase : GetPurchases())
        if (purchase.mEarmarkedForEntityID == earmarkedEntityID) return &purchase;
    return nullptr;
}

int32_t TEntDepot::GetMoneyAtDepot(uint32_t earmarkedEntityID) {
    TDepotPurchase* purchase = FindPurchase(int32_t(earmarkedEntityID));
    return purchase ? purchase->mMoneyAtDepot : 0;
}

// A description that is unknown or no building block costs 0.
int32_t TEntDepot::GetTotalCost(uint32_t descriptionID) {
    auto* description = dynamic_cast<TEntBuildingBlockDescription*>(FindEntityDescription(descriptionID));
    return description ? description->GetPurchaseCost() : 0;
}

int32_t TEntDepot::GetComponentCost(uint32_t descriptionID) {
    TEntityDescription* description = FindEntityDescription(descriptionID);
    int32_t cost = GetTotalCost(descriptionID);
    if (description && description->IsOfType(ET_LargeScenery)) return ComponentCostOf(cost, CratesOf(description));
    return cost;
}

void TEntDepot::AddMoneyToPurchase(uint32_t descriptionToBuy, TEntCharacter* character) {
    TEntItem* briefcase = character ? character->FindInventoryItem(ItemBriefcase) : nullptr;
    if (!briefcase) return;
    auto* money = dynamic_cast<TEntBriefcase*>(briefcase);
    int32_t paid = money ? money->GetMoney() : 0;
    // The briefcase's earmark is the key, so payments for one entity add up in one record even
    // when made by different characters or at different depots.
    int32_t key = int32_t(briefcase->GetEarmarkedForEntityID());
    TDepotPurchase* purchase = FindPurchase(key);
    if (!purchase) {
        TDepotPurchase created;
        created.mEntityDescriptionToBuy = int32_t(descriptionToBuy);
        created.mEarmarkedForEntityID = key;
        if (descriptionToBuy == kRoomDynamiteDescription) {
            // The dynamite has no fixed price: whatever the first briefcase holds becomes the
            // total, so a payment of 700 completes the purchase at once and gives one delivery.
            created.mTotalMoneyRequired = created.mComponentCost = paid;
        } else if (descriptionToBuy == GetDefaultItemDescription(ItemMudGun)) {
            auto* room = dynamic_cast<TEntRoom*>(FindEntity(uint32_t(key)));
            // The price is the deletion cost of the room under the key. If that room is gone the
            // total is 0, which counts as complete from the start: nothing is delivered and the
            // whole payment goes to cancelled money.
            created.mTotalMoneyRequired = created.mComponentCost = room ? room->GetDeletionCost() : 0;
        } else {
            created.mTotalMoneyRequired = GetTotalCost(descriptionToBuy);
            created.mComponentCost = GetComponentCost(descriptionToBuy);
        }
        GetPurchases().push_back(created);
        purchase = &GetPurchases().back();
    }
    // The count is taken on both sides of the payment, so goods appear when a boundary is crossed.
    // At 334 per component, going from 500 to 600 stays at 1 and delivers nothing, while going
    // from 600 to 700 rises from 1 to 2.
    int32_t before = DeliveriesMade(*purchase);
    purchase->mMoneyAtDepot += paid;
    // The briefcase leaves the character before Deliver puts the goods in the same hand. Its money
    // and earmark were read above, as it is gone after this.
    character->DropInventoryItem(briefcase);
    briefcase->Destroy();
    if (DeliveriesMade(*purchase) > before) Deliver(*purchase, character);
    if (purchase->mMoneyAtDepot < purchase->mTotalMoneyRequired) return;
    // Money paid above the total is not lost: it waits here to go home.
    mCancelledMoney += purchase->mMoneyAtDepot - purchase->mTotalMoneyRequired;
    // FindPurchase gives a pointer and erase needs an iterator, so the record is matched by
    // address. The pointer dangles after the erase, and the loop ends at once.
    for (auto it = GetPurchases().begin(); it != GetPurchases().end(); ++it)
        if (&*it == purchase) {
            GetPurchases().erase(it);
            break;
        }
}

// The character must not be null. A description that does not create an item gives null, which
// callers have to check.
TEntItem* TEntDepot::HandOver(uint32_t descriptionID, TEntCharacter* character, const TVector3& position,
                              const TQuaternion& orientation) {
    auto* item = dynamic_cast<TEntItem*>(CreateEntity(descriptionID, position, orientation, NewEntityID()));
    if (!item) return nullptr;
    item->AddToGame(character->GetPlayer());
    character->AddInventoryItem(item, 0, TEntItem::CarriedInHand);
    return item;
}

void TEntDepot::Deliver(const TDepotPurchase& purchase, TEntCharacter* character) {
    uint32_t bought = uint32_t(purchase.mEntityDescriptionToBuy);
    TEntityDescription* description = FindEntityDescription(bought);
    if (!description) return;
    uint32_t itemDescription = 0;
    int32_t itemData = 0;
    if (description->IsOfType(ET_Item)) {
        int32_t itemType = static_cast<TEntItemDescription*>(description)->mItemType;
        itemDescription = GetDefaultItemDescription(itemType);
        // The dynamite carries the money paid for it as its item data, and RefundItem reads the
        // same number back as its value.
        if (itemType == ItemDynamite) itemData = purchase.mMoneyAtDepot;
    } else if (description->IsOfType(ET_Scenery)) {
        itemDescription =
            GetDefaultItemDescription(description->IsOfType(ET_LargeScenery) ? ItemLargeSceneryCrate : ItemObjectCrate);
        // A crate is a generic item; its data holds the description ID of the scenery inside, from
        // which RefundItem finds the price. Large scenery is also scenery, so the choice of crate
        // is made within this branch.
        itemData = int32_t(bought);
    }
    // Descriptions that are neither items nor scenery have nothing to carry away.
    if (!itemDescription) return;
    TEntItem* item = HandOver(itemDescription, character, GetPosition(), GetOrientation());
    if (!item) return;
    item->SetItemData(itemData);
    item->SetEarmarkedForEntityID(uint32_t(purchase.mEarmarkedForEntityID));
    TracewellDebugPrintf("TEntDepot %u: item %u of description %u handed to character %u for entity %u\n",
                         unsigned(GetEntityID()), unsigned(item->GetEntityID()), unsigned(itemDescription),
                         unsigned(character->GetEntityID()), unsigned(purchase.mEarmarkedForEntityID));
}

void TEntDepot::RefundItem(TEntItem* item) {
    if (!item) return;
    int32_t value = 0;
    switch (item->GetItemType()) {
    case ItemDynamite: value = item->GetItemData(); break;
    case ItemObjectCrate:
    // One crate is worth one component, not the whole purchase: for large scenery of 1000 in 3
    // crates that is 334.
    case ItemLargeSceneryCrate: value = GetComponentCost(uint32_t(item->GetItemData())); break;
    default: value = GetTotalCost(item->GetDescription() ? item->GetDescription()->GetDescriptionID() : 0); break;
    }
    mCancelledMoney += value;
    TracewellDebugPrintf("TEntDepot %u: item %u refunded for %d\n", unsigned(GetEntityID()),
                         unsigned(item->GetEntityID()), int(value));
    new TSafeEntityDestroy(item);
}

int32_t TEntDepot::GetNumSurplusBriefcases() const {
    // Rounds up to whole briefcases: 5000 gives 4999 / 5000 + 1 = 1 and 5001 gives 2. Zero or less
    // is handled first, as the formula would give 1 for 0.
    return mCancelledMoney <= 0 ? 0 : (mCancelledMoney - 1) / kBriefcaseMoney + 1;
}

void TEntDepot::CollectSurplusMoney(TEntCharacter* character) {
    int32_t amount = std::min(mCancelledMoney, kBriefcaseMoney);
    if (amount <= 0 || !character) return;
    TEntItem* item =
        HandOver(GetDefaultItemDescription(ItemBriefcase), character, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation);
    auto* briefcase = dynamic_cast<TEntBriefcase*>(item);
    if (!briefcase) return;
    // The money is taken off after the briefcase exists, so a failed hand-over leaves the balance
    // as it was. A balance of 12000 goes out as 5000, 5000 and 2000.
    mCancelledMoney -= amount;
    briefcase->SetMoney(amount, 0);
}

// Adds to the counts passed in without clearing them. Characters count when incapacitated and
// items when nobody carries them, so those walking through or hauling goods are left out.
void TEntDepot::CountEntitiesByDescription(std::map<uint32_t, int32_t>& counts) {
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInBucketAt(mInsidePoint, ET_Item, found);
    for (TEntity* entity : found) {
        if (auto* character = dynamic_cast<TEntCharacter*>(entity)) {
            if (!character->IsIncapacitated()) continue;
        } else if (auto* item = dynamic_cast<TEntItem*>(entity)) {
            if (item->GetCarrier()) continue;
            if (item->GetItemType() == ItemPackedCrate) {
                // A packed crate counts as the entity packed in it, found through the earmark, and
                // not as a crate. If that entity no longer exists, nothing is counted.
                TEntity* packed = FindEntity(item->GetEarmarkedForEntityID());
                if (packed && packed->GetDescription()) ++counts[packed->GetDescription()->GetDescriptionID()];
                continue;
            }
        }
        if (entity->GetDescription()) ++counts[entity->GetDescription()->GetDescriptionID()];
    }
}

TEntDepot* FindNearestDepot(const TVector3& position) {
    TEntDepot* nearest = nullptr;
    float best = 0.0f;
    TEntDepot::GetDepotTable().ForEach([&](TEntDepot* depot) {
        // A destroyed depot lingers while events still hold it.
        if (depot->IsDestroyed()) return;
        float dx = depot->GetPosition().x - position.x, dy = depot->GetPosition().y - position.y;
        // The squared distance orders the depots just as the real one would, so no root is needed.
        float distance = dx * dx + dy * dy;
        if (!nearest || distance <= best) {
            nearest = depot;
            best = distance;
        }
    });
    return nearest;
}

// --- Windsock ---

TVector3 TEntDepotWithWindsock::WindPull(const TVector3& wind, float sign) {
    // The downward part shrinks as the wind grows: a wind of (3, 4, 0) has strength 5 and gives z
    // = -20, one of 25 gives a level pull, and anything stronger lifts. The sign turns x and y
    // alone.
    float strength = std::sqrt(wind.x * wind.x + wind.y * wind.y + wind.z * wind.z);
    return TVector3(sign * wind.x, sign * wind.y, -(25.0f - strength));
}

namespace {

TVector3 Normalised(const TVector3& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction; it becomes straight up instead of a division by zero.
    return length > 0.0f ? TVector3(v.x / length, v.y / length, v.z / length) : TVector3(0.0f, 0.0f, 1.0f);
}

// The game generator's next draw as a fraction of 1.
float DrawUnit() { return float(GetGameRandom().iRand32()) * (1.0f / 4294967296.0f); }

} // namespace

TEntDepotWithWindsock::~TEntDepotWithWindsock() { FreeSock(); }

void TEntDepotWithWindsock::FreeSock() {
    if (!mSock) return;
    // The sock leaves the scene before it is deleted, or the scene would keep a pointer to freed
    // memory. The null afterwards lets both Destroy and the destructor call this.
    if (mSock->IsInWorld()) GetWorldGrid().RemoveFromScene(mSock);
    delete mSock;
    mSock = nullptr;
}

TVector3 TEntDepotWithWindsock::SockPlace() const {
    THotspot* dummy = FindHotspotOf(this, kPosDummyWindSock);
    return dummy ? EntityLocalToWorld(*dummy, *this) : GetPosition();
}

void TEntDepotWithWindsock::AddToGame(TPlayer* player) {
    TEntDepot::AddToGame(player);
    mDummyIndex = mClump ? mClump->GetDummyIndex("Pos_Dummy_WindSock") : -1;
    mSockDirection = Normalised(WindPull(GetWeatherWind(), 1.0f));
    // A depot added again keeps the sock it has.
    if (mSock) return;
    mSock = new TEntityElementClump;
    mSock->AddGeometry("Jungle_DropOffDepot_WindSock_A.GR2", 0);
    mSock->SetUserPointer(this);
    TMatrix4 transform = TMatrix4::StaticI;
    transform.SetTranslate(SockPlace());
    mSock->SetWorldTrans(transform);
    mSock->SetLighting(mClump ? mClump->GetLighting() : nullptr);
    GetWorldGrid().AddToScene(mSock);
}

void TEntDepotWithWindsock::Process() {
    TEntDepot::Process();
    TVector3 target = WindPull(GetWeatherWind(), -1.0f);
    float azimuth = 2.0f * kPi * DrawUnit();
    // Taking the arc cosine of a uniform draw spreads directions evenly over the sphere; a uniform
    // angle would crowd them at the poles. A draw of 0.5 gives 90 degrees.
    float polar = std::acos(2.0f * DrawUnit() - 1.0f);
    TVector3 r(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar));
    float squared = target.x * target.x + target.y * target.y + target.z * target.z;
    // The flutter grows with the square of the pull, so its share of the pull is 0.01 times the
    // length. In still air the pull is 25 long and the random part 6.25, a quarter of it.
    target = Normalised(
        TVector3(target.x + 0.01f * squared * r.x, target.y + 0.01f * squared * r.y, target.z + 0.01f * squared * r.z));
    // The cap holds the blend weight 2 x step to 0.2, so a long frame cannot swing the sock round
    // at once. It also keeps the sum of the two unit vectors from cancelling to zero.
    float step = std::min(GetGameTimer().GetFrameStepSeconds(), 0.1f);
    mSockDirection =
        Normalised(TVector3(mSockDirection.x + 2.0f * step * target.x, mSockDirection.y + 2.0f * step * target.y,
                            mSockDirection.z + 2.0f * step * target.z));
    PlaceSock();
}

// The rotation about the axis up x d by the angle between them; rows are
// the images of the axes, as the renderer's matrices keep them.
void TEntDepotWithWindsock::PlaceSock() {
    if (!mSock) return;
    const TVector3& d = mSockDirection;
    TVector3 axis(-d.y, d.x, 0.0f);
    // This relies on mSockDirection having length 1: the horizontal length is then the sine of the
    // angle from straight up, and z its cosine.
    float sine = std::sqrt(axis.x * axis.x + axis.y * axis.y), cosine = d.z;
    if (sine > 1e-6f) {
        axis.x /= sine;
        axis.y /= sine;
    } else {
        // Pointing straight up or down leaves no axis to divide out. Any horizontal axis serves,
        // giving no turn for up and a half turn for down.
        axis = TVector3(1.0f, 0.0f, 0.0f);
    }
    float k = 1.0f - cosine;
    float x = axis.x, y = axis.y, z = axis.z;
    // Column j of the rotation is the image of axis j.
    float r[3][3] = {{cosine + x * x * k, x * y * k - z * sine, x * z * k + y * sine},
                     {y * x * k + z * sine, cosine + y * y * k, y * z * k - x * sine},
                     {z * x * k - y * sine, z * y * k + x * sine, cosine + z * z * k}};
    TMatrix4 transform = TMatrix4::StaticI;
    // The indices are swapped to turn columns into rows. For a direction of (1, 0, 0) the axis is
    // (0, 1, 0), and the third row becomes (1, 0, 0), so the model's up axis points along the
    // sock.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) transform.m[i * 4 + j] = r[j][i];
    transform.SetTranslate(SockPlace());
    mSock->SetWorldTrans(transform);
}

void TEntDepotWithWindsock::Destroy() {
    if (IsDestroyed()) return;
    // The depot's Destroy may drop the last reference to it: the sock goes
    // first.
    FreeSock();
    TEntDepot::Destroy();
}

void TEntDepotWithWindsock::AddToWorld() {
    TEntDepot::AddToWorld();
    // AddToGame may have put the sock in the scene already, so the test keeps it from being added
    // twice.
    if (mSock && !mSock->IsInWorld()) GetWorldGrid().AddToScene(mSock);
}

void TEntDepotWithWindsock::RemoveFromWorld() {
    TEntDepot::RemoveFromWorld();
    if (mSock && mSock->IsInWorld()) GetWorldGrid().RemoveFromScene(mSock);
}
