#pragma once
// TEntItem (entity type 8): everything a character can carry or a minion can
// fetch, deliver and store: crates of bought objects, briefcases, dynamite,
// research cards, gold bars, body bags, weapons and the rest; the base of
// characters. An item knows who carries it and how, which entity it is
// earmarked for, and the orders that store or refund it; it decays, and it
// takes damage only while it lies on the ground.
//
// Record block (after the building block): "ItemData", "EarmarkedForEntityID",
// "CreatedByEquipmentStorage", "RefundItemOrderID", "StoreInStrongroomOrderID",
// "RefundCheckTimer" (seconds to the next refund check, while one counts
// down), then "---".
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <initializer_list>
#include <string>
#include <vector>

class TEntMinion;
class TEntObject;
class TTagIcon;
class TEntRoom;
class TGridTile;
class TMinionOrder;
class TMinionOrder;

enum TItemType : int32_t {
    ItemNone = -1,
    ItemBriefcase = 0,
    ItemDynamite,
    ItemObjectCrate,
    ItemPackedCrate,
    ItemLargeSceneryCrate,
    ItemCamera,
    ItemWeapon,
    ItemCharacter,
    ItemHat,
    ItemRemote,
    ItemResearchCard,
    ItemGoldBar,
    ItemFireExtinguisher,
    ItemParachute,
    ItemBodyBag,
    ItemSwagBag,
    ItemMudGun,
    ItemGhettoBlaster,
    ItemMinedResourceCrate,
    ItemJetpack,
    ItemKite,
    ItemHangGlider,
    ItemFlyingChariot,
    kItemTypeCount
};

// 0..22 by exact (case-sensitive) name, else -1.
int32_t ItemTypeFromName(const char* name);

// An order an item made for itself (a refund, a move to storage, a body
// bag's removal). The order is held counted while an order manager runs;
// one read from a level while none runs keeps only its ID, so that the
// level saves as it was read.
class TItemOrderHold {
public:
    // Takes an order just made (null: nothing is held).
    void Hold(TMinionOrder* order);
    // The order of a saved ID among the manager's orders, when it is of one
    // of the order types; without a manager the ID alone. An ID the manager
    // does not know, or an order of another type, holds nothing.
    void Resolve(uint32_t orderID, std::initializer_list<int32_t> orderTypes);
    // Cancels the held order and forgets it.
    void Cancel();
    TMinionOrder* Get() const { return mOrder; }
    uint32_t GetOrderID() const { return mOrderID; }
    explicit operator bool() const { return mOrderID != 0; }

private:
    TMinionOrder* mOrder = nullptr; // counted
    uint32_t mOrderID = 0;
};

class TEntItemDescription : public TEntBuildingBlockDescription {
public:
    static constexpr int kBodyTypeCount = 9;

    TEntItemDescription() { mCanCastShadow = true; }
    TEntItemDescription(const TEntItemDescription&) = delete;
    TEntItemDescription& operator=(const TEntItemDescription&) = delete;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Item; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Item, type); }

    int32_t mItemType = ItemNone;
    int32_t mItemData = 0;
    int32_t mAnimationType = 3;
    // The motion-set resource names by body type; empty entries share the
    // "M_M" one for descriptions that are not characters.
    std::string mMotionSets[kBodyTypeCount];
    std::string mItemAttachedToBone = "Bip01 R Hand";
    std::string mItemNotInUseBone = "Bip01 R Hand";
    bool mItemVisiblyCarried = false;
    bool mItemFitsInPocket = false;
    bool mHasNotInUseBone = false;
    bool mItemCanBeDropped = true;
    bool mStoredInRooms = false;
    std::vector<int32_t> mStorageRoomTypes;
    bool mMoveToFreezer = false;
    bool mForcesWalkMode = false;
};

// Carry states of an item, as the characters name them.
enum ItemCarryState : int32_t { kCarriedPocket = 1, kCarriedVisible = 2, kCarriedHand = 3 };

class TEntItem : public TEntBuildingBlock {
public:
    enum TCarryState { NotCarried = 0, CarriedInPocket, CarriedVisibly, CarriedInHand };

    // Every live item, 64 buckets by entity ID.
    static TIDHashTable<TEntItem>& GetItemTable();

    TEntItem(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
             uint32_t entityID);
    ~TEntItem() override;

    bool ShouldSave() override { return true; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    void Process() override;
    void Destroy() override;
    void AddToGame(TPlayer* player) override;
    // A destroyed item does not move.
    void SetPosition(const TVector3& position) override;
    // An item coming back into the game joins the item buckets again.
    void MarkAddedToGame() override;
    void UpdateTransform() override;
    void ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite) override;
    bool GetDebugText(TString& out) override;
    bool HasAnimModel() override { return false; }
    // The body-bag notification (ZipUp): a body bag being unzipped is
    // zipped up again. The argument is not used.
    void ItemNotify(uint32_t value) override;
    void ZipUp() { ItemNotify(0); }

    virtual bool CanBeDeleted();
    virtual bool IsAvailable();

    // A carrier takes the item out of the game and putting it down brings it
    // back, except for briefcases, dynamite, crates, characters, research
    // cards, body bags and mined-resource crates, which stay in the game.
    void SetCarrier(TEntity* carrier);
    // The carrier and the carry state together; no carrier, no carry state.
    void SetHolder(TEntity* holder, int32_t state) {
        SetCarrier(holder);
        SetCarryState(holder ? state : NotCarried);
    }
    // Ends the effects the item carries (a carrier putting it down).
    void DropSpecialEffects() { ReleaseSpecialEffects(); }
    // What the description says of carrying the item.
    bool FitsInPocket() const;
    bool IsVisiblyCarried() const;
    bool ForcesWalkMode() const;
    TEntity* GetCarrier() const { return mCarrier; }
    void SetCarryState(int32_t state) { mCarryState = state; }
    int32_t GetCarryState() const { return mCarryState; }
    bool IsCarried() const { return mCarrier != nullptr; }

    TEntItemDescription* GetItemDescription() const;
    int32_t GetItemType() const;
    int32_t GetItemData() const { return mItemData; }
    void SetItemData(int32_t data) { mItemData = data; }
    uint32_t GetEarmarkedForEntityID() const { return mEarmarkedForEntityID; }
    void SetEarmarkedForEntityID(uint32_t id) { mEarmarkedForEntityID = id; }
    bool CanBeStowed() const;
    // Asks the item's own check to run again (it clears the flag each frame).
    void SetRecheckFlag() { mStorageCheckPending = true; }
    bool GetRecheckFlag() const { return mStorageCheckPending; }
    bool HasStoreOrder() const { return bool(mStoreOrder); }
    // The orders the item made for itself: null when there is none, and for
    // one read from a level while no order manager runs (only its ID is kept).
    TMinionOrder* GetStoreOrder() const { return mStoreOrder.Get(); }
    TMinionOrder* GetRefundOrder() const { return mRefundOrder.Get(); }
    bool HasRefundOrder() const { return bool(mRefundOrder); }
    bool IsCreatedByEquipmentStorage() const { return mCreatedByEquipmentStorage; }
    // The tag shown while the item waits to be moved, or null.
    TTagIcon* GetMoveTag() const { return mMoveTag; }
    // Counts the item in the equipment tally of its description.
    void MarkCreatedByEquipmentStorage();
    // A new move order to a tile, or into an object that takes the item,
    // replaces the store order.
    void CreateMoveItemOrder(TGridTile* destination);
    void CreateMoveItemOrderTo(TEntObject* object);
    // The minions of the store order, then those of the refund order.
    void CollectAssignedMinions(std::vector<TEntMinion*>& minions) const;

    // The money a gold bar is worth, paid into the gold account.
    static constexpr int32_t kGoldBarMoney = 500;
    static constexpr int32_t kMoneyAccountGold = 2;

protected:
    // A store order that has brought the item where it belongs is dropped.
    void ProcessStoreOrderCompletion();
    void ProcessAreaEffect();
    // Decay, faster or slower by the factor of the room the item lies in.
    void ProcessDecay(float step);
    void ProcessRefundCheck(float step);
    // An item that belongs in a room type goes to the first such room it can
    // reach; false while none can be reached (the check then stays pending)
    // or when the item turned into money.
    bool ProcessStorage();
    // A gold bar lying in a strong room becomes 500 of money there (or for
    // the room's player when the room cannot hold it) and is destroyed.
    void TurnIntoMoney(TEntRoom* room);
    // A body bag that enters the game outside a freezer room gets an order
    // to carry it to a rack or a freezer room.
    void ApplyFreezerRule();
    void TallyForEquipmentStorage();
    // The move tag over an item waiting for its store order's carrier.
    void ProcessMoveTag();
    void StopMoveTag();

    TEntity* mCarrier = nullptr; // counted
    int32_t mCarryState = NotCarried;
    int32_t mItemData;
    uint32_t mEarmarkedForEntityID = 0;
    bool mStorageCheckPending = true;
    float mRefundCheckTimer = 0.0f;
    TItemOrderHold mStoreOrder; // storage, freezer or body-bag removal
    TItemOrderHold mRefundOrder;
    bool mCreatedByEquipmentStorage = false;
    // Counted in the racks' tally: each storage-made item once, from when
    // it joins the game until it is destroyed.
    bool mTalliedByEquipmentStorage = false;
    bool mAddedToGame = false;
    TTagIcon* mMoveTag = nullptr; // counted
};

// The first active item of the type earmarked for the entity that nobody
// carries. A matching item carried by someone who is not on the given order
// (or any carried one, without an order) sets busy and ends the search.
void FindEarmarkedItem(int32_t itemType, uint32_t entityID, const TMinionOrder* order, TEntItem*& item, bool& busy);
// The number of active items of the type earmarked for the entity.
int32_t CountEarmarkedItems(int32_t itemType, uint32_t entityID);
// The description ID last met in the description set for an item type, or 0.
uint32_t GetDefaultItemDescription(int32_t itemType);
