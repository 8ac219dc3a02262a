#pragma once
// TEntObject (entity type 6): every placeable piece of base furniture and
// equipment that minions use, build, move, maintain and destroy; the base
// of doors, depots, traps, sensors, security objects and the rest. It owns
// one interaction slot per interaction description of its description, the
// standing orders of those slots, its build/move/delete order, its
// maintenance order, its share of the power supply with a capacitor charge,
// and its verdict on whether it blocks paths.
//
// Object status (the scenery status): 0 in service; 1 not ready; 2 paired
// with a partner destroyed when the pairing ends; 3 marked for deletion;
// 4 blueprint; 7 to be moved into place; 8 and 9 to be bought and built;
// 4 and 7 to 10 count as blueprint.
//
// Record block (after the scenery block): "NumInteractionSlots", the slot
// blocks, the three slot counts, the order IDs, "PowerStoredInCapacitor",
// "MovePartnerID", "SecurityID", "LinkedTo" lines, "BlockingPaths",
// "DamageCheckTimer", the playing animations, then "---".
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "TarnBase/General/ConsoleVar.h"

#include <vector>

class TEntCharacter;
class TEntItem;
class TGridArea;
class TGridTile;
class TEntMinion;
class TTrapNetworkNode;

class TSecurityCameraBeam;

class TEntObjectDescription : public TEntSceneryDescription {
public:
    enum TCapability : uint32_t {
        IsControlConsole = 0x1,
        IsMemoryBank = 0x2,
        IsResearchMachine = 0x4,
        IsTimeClock = 0x8,
        IsResearchDataBank = 0x10,
        IsTransferLoot = 0x40,
        IsPriorityTransferLoot = 0x80,
        RunForInteraction = 0x100,
    };

    TEntObjectDescription();
    ~TEntObjectDescription() override;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Object; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Object, type); }
    bool IsObjectDescription() const override { return true; }
    // The ground fan that shows what the object covers, owned by the
    // caller; null for an object without one. (An area effect makes and
    // keeps its own radius fan.)
    virtual TSecurityCameraBeam* CreateAreaEffectVisual() const { return nullptr; }

    int32_t GetSlotCount() const { return int32_t(mInteractions.size()); }
    const TInteractionDescription* GetInteraction(int32_t index) const { return mInteractions[size_t(index)]; }

    bool mIsMaster = false;
    bool mIsSlave = false;
    float mResearchTimeRequired = 0.0f;
    int32_t mNumInteractionSlots = 0;
    std::vector<TInteractionDescription*> mInteractions; // owned
    // Slots a patch dropped from the count: objects made before it still
    // point at them. Owned.
    std::vector<TInteractionDescription*> mRetiredInteractions;
    bool mBlocksTiles = false;
    bool mHasExpressLane = false;
    bool mCanSteal = false;
    std::vector<uint32_t> mValidConnections;
    float mMinimumFunTime = 10.0f;
    float mMaximumFunTime = 30.0f;
    float mCoolDownTime = 60.0f;
    bool mTakesPartInPower = false;
    int32_t mPowerGenerator = 0;
    int32_t mPowerConsumer = 0;
    int32_t mPowerCapacitor = 0;
    int32_t mPopulationBonus = 0;
    int32_t mWorldDominationEffect = 0;
    int32_t mWorldDominationPlottingBonus = 0;
    int32_t mWorldDominationHeatBonus = 0;
    int32_t mWorldDominationHenchmanReturnBonus = 0;
    int32_t mWorldDominationLootingModifier = 0;
    int32_t mWorldDominationGoldEnhancement = 0;
    int32_t mTortureScale = 0;
    float mAgencyResponseTimeIncrease = 0.0f;
    uint32_t mCapabilities = 0;
};

class TEntObject : public TEntScenery {
public:
    // Every live object, 64 buckets by entity ID.
    static TIDHashTable<TEntObject>& GetObjectTable();

    TEntObject(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
               uint32_t entityID);
    ~TEntObject() override;

    // TEntity and building-block operations.
    bool ShouldSave() override { return true; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void Process() override;
    void Destroy() override;
    void ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite) override;
    // The characters using its interaction slots, in slot order: whom the
    // selection picks up with the object and whom FindWorker flies to.
    void CollectRelatedEntities(TLibVector<TEntity*>& entities) override;
    bool GetDebugText(TString& out) override;
    // A new owner: both the old and the new one recount their capabilities.
    void SetPlayer(TPlayer* player) override;
    void AddToGame(TPlayer* player) override;
    // An object coming back into the game joins the object buckets again.
    void MarkAddedToGame() override;

    // Operations added here, in slot order.
    virtual bool IsBusy() { return IsInUse(); }
    virtual bool CanAcceptItem(int32_t, bool) { return false; }
    virtual int32_t FindItemSlot(int32_t itemType);
    virtual uint32_t GetItemDeliveryAnimation() { return 0; }
    virtual void ReserveItemPlace(TEntItem*) {}
    virtual void ReleaseItemPlace(TEntItem*) {}
    virtual bool CanBeUsed();
    virtual bool CanBeUsedForTorture();
    virtual bool IsInUse() { return mFreeInteractionSlots < mSlotCount; }
    void SetStatus(int32_t status) override;
    // The scenery's placement status when not 0; else 1 for a master or
    // slave object whose room is not ready (its staff switched off, or
    // being deleted); else 0.
    int32_t ComputeStatus() override;
    virtual bool CanBeDeleted();
    virtual void ReceiveItem(TEntItem* item);
    // An item a character uses on the object (a crate unpacked into it).
    void ReceiveEntity(TEntity* other) override;

    // A change of the counted flag adjusts the counts and tells the scripts
    // whether the object became valid.
    void SetCounted(bool counted) override;
    // BECOMING_VALID or BECOMING_INVALID by the counted flag; then, with a
    // usable free torture slot, INTERROGATION_OBJECT_BECOMING_VALID.
    void PostValidityEvents();

    TEntObjectDescription* GetObjectDescription() const;
    void RecountPlayerCapabilities();
    bool IsBlueprint() const { return IsBlueprintStatus(mStatus); }
    bool IsPowerCut() const;
    // The look of a consumer follows a power cut.
    bool IsUnpowered() override { return IsPowerCut(); }

    // Slots. An index outside the slot count is a caller's error: the
    // answer is null and the error is returned through result.
    TInteractionSlot* GetInteractionSlot(int32_t index, TError* result = nullptr);
    int32_t GetSlotCount() const { return mSlotCount; }
    int32_t GetFreeInteractionSlots() const { return mFreeInteractionSlots; }
    int32_t GetInteractionSlotsInUse() const { return mInteractionSlotsInUse; }
    int32_t GetBlockedInteractionSlots() const { return mBlockedInteractionSlots; }
    bool FindFreeInteractionSlot(int32_t reason, int32_t& index, TEntity* character = nullptr);
    bool HasUsableFreeSlot(int32_t reason);
    // The slots whose standing order has at least one minion assigned.
    int32_t CountOccupiedInteractionSlots() const;
    // The character in the first Torturing slot whose character tag is 4
    // (tortured), or null.
    TEntCharacter* FindTortureVictim() const;
    void RecountSlots();
    bool StartInteraction(TEntity* character, int32_t slotIndex);
    void EndInteraction(TEntity* character, int32_t slotIndex);
    bool IsInteractionFinished(TEntity* character, int32_t slotIndex);
    bool HasOrders() const;
    // Boosts the manipulation order; else the move partner's orders; else
    // each slot order in turn (the manager keeps only the last).
    void BoostOrder() override;
    // The minions working for the object: those collecting its prisoner
    // when the prisoner belongs to another object; else the partner's when
    // there is no manipulation order; else those of the manipulation, slot
    // and maintenance orders, in that order.
    virtual void CollectAssignedMinions(std::vector<TEntMinion*>& minions) const;
    // Both have trap-network nodes and the same player; a sensor or trap
    // links to any trap; otherwise the other's description must be one of
    // this description's ValidConnection entries.
    bool CanLinkTo(const TEntObject* other) const;
    bool IsAccessible();
    void UpdateOrders();

    // Power.
    int32_t GetPowerStoredInCapacitor() const { return mPowerStoredInCapacitor; }
    bool IsPowerRegistered() const { return mPowerRegistered; }

    // Partner, security and blocking.
    void SetMovePartner(TEntity* partner);
    TEntity* GetMovePartner() const { return mMovePartner; }
    void ReleaseMovePartner();
    // Leaves the old security network and joins the new one (-1: none).
    void SetSecurityID(int32_t id);
    int32_t GetSecurityID() const { return mSecurityID; }
    bool IsBlockingPaths() const { return mBlockingPaths; }
    float GetDamageCheckTimer() const { return mDamageCheckTimer; }
    TObjectOrderHandle* GetManipulationOrder() const { return mManipulationOrder; }
    // A moved object takes over its blueprint's move order once packed: the
    // order its own status made is cancelled, the blueprint keeps none.
    void TakeOverManipulationOrder(TEntObject* blueprint);
    TObjectOrderHandle* GetMaintenanceOrder() const { return mMaintenanceOrder; }

    void RequestOrdersUpdate() { mOrdersUpdateRequested = true; }
    // Retiling changed the grid: every active object refreshes its orders
    // (and, when its description has one, its express lane) on its next update.
    static void NotifyGridChanged();
    // Blocking (BlocksTiles descriptions): whether the cluster of touching
    // in-service objects around this one cuts the paths between the areas
    // it borders (no route, or one of four or more area steps); the answer
    // is stored on every member. The cluster is filled either way.
    void UpdateBlockingPaths();
    bool ComputeBlocking(std::vector<TEntObject*>& cluster);
    // The in-service objects on the ring of tiles around this one.
    void CollectAdjacentObjects(std::vector<TEntObject*>& objects) const;
    // The tiles kept clear from each hotspot to the room's neighbouring
    // areas (HasExpressLane descriptions), flagged blocked.
    void UpdateExpressLane();
    // The lane's tiles unflagged and the lane forgotten.
    void ClearExpressLane();
    const std::vector<TGridTile*>& GetExpressLaneTiles() const { return mExpressLane; }
    int32_t GetTortureScale() const { return GetObjectDescription()->mTortureScale; }
    bool HasExpressLane() const { return GetObjectDescription()->mHasExpressLane; }
    TTrapNetworkNode* GetTrapNetworkNode() const { return mTrapNetworkNode; }

protected:
    void RegisterPower(bool on);
    void ProcessPower(float step);
    void ProcessMaintenance();
    // An accessible object in service adds its population bonus to its
    // player's; out of service or cut off it takes it back.
    void ProcessPopulationBonus();
    void RemovePopulationBonus();
    // In service, an object whose description has an area effect keeps one
    // running with itself as source; out of service it stops it.
    void ProcessAreaEffect();
    void UpdateAmbientSounds();
    // The red circle of the clump's radius (DF_ShowRadius, non-blocking objects).
    void DrawRadius();
    // Out of blueprint: the security network and a linked trap network
    // announce that they are complete.
    void AnnounceCompletedNetworks();
    void CancelOrder(TObjectOrderHandle*& order);
    void FloodObjectCluster(std::vector<TEntObject*>& cluster, std::vector<TGridArea*>& areas);
    static void VisitClusterTile(TGridTile* tile, std::vector<TEntObject*>& cluster, std::vector<TGridArea*>& areas);
    void CancelSlotOrders();
    // The Working-slot bonuses of the world-domination plan (by sign).
    void ApplyWorkingBonuses(int32_t sign);
    bool AllWorkingSlotsTaken() const;
    // Parts of Destroy: the pairing ends with the status kept, every slot's
    // use ends as its character's would, and the tile rectangle to link
    // again once the tiles are released (whether there is one).
    void ReleaseMovePartnerOnDestroy();
    void EndEveryInteraction();
    bool TilesToRetileWhenGone(int& x0, int& x1, int& y0, int& y1);

    std::vector<TInteractionSlot*> mSlots; // owned
    int32_t mSlotCount;
    int32_t mFreeInteractionSlots;
    int32_t mInteractionSlotsInUse = 0;
    int32_t mBlockedInteractionSlots = 0;
    int32_t mSecurityID = -1;
    TEntity* mMovePartner = nullptr; // counted
    uint32_t mLoadedMovePartnerID = 0;
    TObjectOrderHandle* mManipulationOrder = nullptr;
    TObjectOrderHandle* mMaintenanceOrder = nullptr;
    int32_t mPowerStoredInCapacitor = 0;
    float mCapacitorTimer = 60.0f;
    bool mPowerRegistered = false;
    bool mPopulationBonusApplied = false;
    bool mOrdersUpdateRequested = false;
    bool mExpressLaneUpdateRequested = false;
    bool mBlockingPaths = false;
    // The supply state the consumer's ambient sounds last followed (they
    // start playing when the object joins the game).
    bool mAmbientSoundsPowered = true;
    float mDamageCheckTimer = 0.0f;
    // The object's place in the trap network (traps and sensors make one;
    // other objects get one when their record links them). Owned.
    TTrapNetworkNode* mTrapNetworkNode = nullptr;
    std::vector<TGridTile*> mExpressLane;
};

// Debug switches: entities show their IDs, objects in use list their
// occupants in their debug text.
extern bool DF_ShowID;
extern TCVar<bool> DF_ShowInteractions, DF_ShowRadius, DF_ShowBlocking;
// Appends "ID: (<id>) " while DF_ShowID is set; whether it appended.
bool AppendIDDebugText(const TEntity* entity, TString& out);

// The number of active, in-service objects of a player whose capabilities
// share a bit with the mask (a slave with a usable free Working slot is
// left out).
int32_t CountObjectsWithCapability(uint32_t mask, TPlayer* player);
// The first counted object of the description, in table order, with a free
// work tile reachable from the position for the access level; or null.
TEntObject* FindObjectOfDescription(const TEntityDescription* description, const TVector3& position, int accessLevel);
