#pragma once
// TEntStrongRoom (entity type 14): a room that keeps the player's money in
// three forms: gold bars on gold stacks standing on its tiles (500 a bar, 800
// bars a stack), a little small change (0 to 499), and money waiting to
// become gold while the tile chosen for a new stack is cluttered with items.
// The player's cash is the sum over every strong room, recomputed whenever
// money moves. Minions hand briefcases in and take them out at the room's
// pickup objects (description 13009).
//
// Record block (after the room's): "SmallChange" and "MoneyPendingAsGold"
// when not 0, then "-----". Gold is not saved: it is recounted from the stacks.
#include "DravexGame/Entities/EntityByID.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"

#include <cstdint>
#include <vector>

class TEntCharacter;
class TEntGoldStack;
class TEntObject;
class TGridTile;

class TEntStrongRoomDescription : public TEntRoomDescription {
public:
    int32_t GetType() const override { return ET_StrongRoom; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_StrongRoom, type); }
};

class TEntStrongRoom : public TEntRoom {
public:
    static constexpr int32_t kGoldBarValue = 500;
    static constexpr int32_t kMaxBarsPerStack = 800;
    static constexpr int32_t kMaxSmallChange = 499;
    static constexpr uint32_t kGoldStackDescription = 13007;
    static constexpr uint32_t kPickupDescription = 13009;

    static TIDHashTable<TEntStrongRoom>& GetStrongRoomTable();

    TEntStrongRoom(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t entityID);
    ~TEntStrongRoom() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    void Process() override;
    void Destroy() override;
    void Demolish() override;
    void OnObjectPlaced(TEntity*) override { mRecount = true; }
    // Merged into the survivor: the gold stacks stand on its tiles now and
    // are counted there; the small change and pending money go with them.
    void OnAbsorbedInto(TEntRoom* survivor) override;
    // The object leaves the lists at once (a destroyed shelf or stack must
    // not be chosen before the recount).
    void OnObjectRemoved(TEntity* object) override;
    // The room's tiles were built: areas again, a recount, and the event of a
    // strong room dug out of rock.
    void OnTilesBuilt();

    // --- Money ---
    void DepositMoney(int32_t account, int32_t amount);
    void WithdrawMoney(int32_t account, int32_t amount);
    int32_t GetFreeCapacity() const;
    void UpdateContents();
    TEntObject* ChoosePickupObject(const TEntCharacter* character) const;

    int32_t GetGold() const { return mGold; }
    int32_t GetSmallChange() const { return mSmallChange; }
    int32_t GetMoneyPendingAsGold() const { return mMoneyPendingAsGold; }
    // Gold, pending money and small change together.
    int32_t GetMoney() const { return mGold + mMoneyPendingAsGold + mSmallChange; }
    TEntGoldStack* GetCurrentStack() const;
    const std::vector<TGridTile*>& GetFreeTiles() const { return mFreeTiles; }
    const std::vector<TGridTile*>& GetPendingTiles() const { return mPendingTiles; }
    // The pickup objects still standing, in the order they were found.
    std::vector<TEntObject*> GetPickupObjects() const;
    // The tile a minion hands money over at for the pickup object (the
    // nearest free tile when it is solid), or null.
    static TGridTile* PickupTile(TEntObject* pickup);

protected:
    // The stacks standing on the room's tiles, in tile order.
    std::vector<TEntGoldStack*> CollectStacks() const;
    TEntGoldStack* FewestBarsStack() const;
    // Sum of distances from a tile to the centres of the areas around the room.
    float DistanceToNeighbours(const TGridTile* tile) const;
    TGridTile* ChooseNewStackTile() const;
    TEntGoldStack* PlaceStack(TGridTile* tile);
    void RemovePathsToPickups();
    void AddPickupObject(TEntObject* pickup);
    void UpdateCash();
    void BookOnAccount(int32_t account, int32_t amount);
    // Gives the money to the player's strong rooms before the room goes.
    void HandMoneyToPlayer();

    bool mRecount = true;
    int32_t mGold = 0;
    int32_t mMoneyPendingAsGold = 0;
    int32_t mSmallChange = 0;
    // Kept by ID: a stack or shelf destroyed while it stands in another room
    // (after a split or a merge) reads as gone here.
    TEntityByID<TEntGoldStack> mCurrentStack;
    std::vector<TEntityByID<TEntObject>> mPickupObjects;
    // The room's tile count at the last recount: a split or a merge changes
    // it, and the contents are counted again.
    size_t mCountedTiles = 0;
    std::vector<TGridTile*> mFreeTiles;
    std::vector<TGridTile*> mPendingTiles;
    float mPendingTimer = 3.0f;
};

// A strong room that can take the amount (in table order; with a position,
// reachable from it and nearest it), or null; out receives its pickup tile.
TEntStrongRoom* FindStrongRoomForDeposit(int32_t amount, const TVector3* position, int accessLevel, TVector3* out);
// A strong room to fetch the amount from: the player's cash must cover it.
TEntStrongRoom* FindStrongRoomForWithdrawal(int32_t amount, const TVector3* position, int accessLevel, TVector3* out);
// Every active strong room counts its contents again (a level was read).
void RecountStrongRooms();
// Whether some strong room can still reach a depot with the areas excluded.
bool IsAnyStrongRoomLinkedToDepot(const std::vector<TGridArea*>& excluded);
