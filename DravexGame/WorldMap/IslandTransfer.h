#pragma once
// Moving the whole operation to another island. TIslandTransfer keeps what
// goes along (one record per character or object), the player's and the
// world map's records captured into memory, and the evacuation's orders.
// TransferNow captures and asks for the destination level; Restore, at the
// end of every level load, rebuilds the captured state on the new island.
// While the state is written or read back, the world map's entity
// references take their transfer form (the Write/Read/Resolve functions at
// the end).
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;
class TEntSpawn;
class TEvacuateIslandOrder;
class TMinionOrder;
class TMoveObjectToDepotOrder;

class TIslandTransfer {
public:
    // What goes to the new island: an object or character description, the
    // character's name (empty for objects) and a henchman's own record.
    struct TRecord {
        uint32_t mDescriptionID = 0;
        TString mName;
        std::unique_ptr<TManagedFileBuf> mData; // henchmen only
    };
    // The most records a level file's block may list.
    static constexpr size_t kMaxRecords = 4096;

    TIslandTransfer() = default;
    TIslandTransfer(const TIslandTransfer&) = delete;
    TIslandTransfer& operator=(const TIslandTransfer&) = delete;
    virtual ~TIslandTransfer();

    // The destination is the file-name part of the path: the level is looked
    // for in the layout directory only.
    void SetTargetLevel(const char* path);
    const TString& GetDestinationIslandName() const { return mDestination; }
    void SetAvailable(bool available) { mAvailable = available; }
    bool IsAvailable() const { return mAvailable; }
    bool IsTransferring() const { return mTransferring; }
    // Set around writing or reading records in the transfer form.
    void SetTransferring(bool transferring) { mTransferring = transferring; }
    bool IsPending() const { return mPending; }

    // Starts the evacuation: an evacuation order through the first spawn
    // point that takes a hundred escapees, and a move order to its depot for
    // every transferable object of a player (and every packed crate holding
    // one). The transfer keeps a reference on each order it holds.
    void Begin();
    // Each frame while a level is in play: finished move orders become
    // records and hand their minion to the evacuation; move orders that
    // could be worked but have no minion ask the evacuation, every five
    // seconds, to let that many minions go.
    void Process(float seconds);
    TEvacuateIslandOrder* GetEvacuationOrder() const { return mEvacuation; }
    const std::vector<TMoveObjectToDepotOrder*>& GetMoveOrders() const { return mMoveOrders; }
    // True when the order is the evacuation or one of the move orders held.
    bool Holds(const TMinionOrder* order) const;
    void TransferNow();
    void Restore();
    void Reset();
    void ClearRecordsIfNotPending();
    // The depot linked to the evacuation's spawn point, or null.
    TEntity* GetTransferDepot() const;
    // The confirmed avatar stands at the transfer depot's service point. He
    // leaves last: an evacuation under way is captured now (once).
    void Depart();
    int32_t GetDepartures() const { return mDepartures; }

    void AddTransferRecords(uint32_t descriptionID, int32_t count);
    void RecordEntity(TEntity* entity);
    TEntity* GetTransferredEntity(uint32_t oldID, uint32_t descriptionID, const char* name);
    const std::vector<std::unique_ptr<TRecord>>& GetRecords() const { return mRecords; }

    // The level file's block after "IslandTransferData". While a capture is
    // pending the block is read and ignored.
    void Save(TAsciiOutFilter& out) const;
    void Load(TAsciiInFilter& in);

    // The captured records, for tests.
    TManagedFileBuf& GetPlayerData() { return mPlayerData; }
    TManagedFileBuf& GetWorldData() { return mWorldData; }

private:
    void RestoreRecord(TRecord& record);
    // Capture's second step: the evacuated minions, what stands in the
    // depots and the local player's playthings become records.
    void RecordEvacuees();
    void HoldEvacuation(TEvacuateIslandOrder* order);
    void HoldMoveOrder(TMoveObjectToDepotOrder* order);
    // Cancels and lets go of the held orders.
    void DropOrders();
    TEntity* MakeCharacter(uint32_t descriptionID, const TString& name);
    void ClearRecords() { mRecords.clear(); }

    std::vector<std::unique_ptr<TRecord>> mRecords;
    TManagedFileBuf mPlayerData;
    TManagedFileBuf mWorldData;
    std::map<uint32_t, TEntity*> mEntityMap;
    bool mPending = false;
    bool mAvailable = false;
    bool mTransferring = false;
    TString mDestination;
    TEvacuateIslandOrder* mEvacuation = nullptr;       // counted
    std::vector<TMoveObjectToDepotOrder*> mMoveOrders; // counted
    float mEvacuationTimer = 0.0f;
    int32_t mDepartures = 0;
};

TIslandTransfer& GetIslandTransfer();
// A fresh state, for tests and a new game.
void ResetIslandTransfer();

// The world map's whole state through a transfer: the manager's record,
// then each law agency, region, helicopter, attrition piece and act after
// its "EntityDescriptionID=" line. LoadWorld replaces those entities.
void SaveWorld(TAsciiOutFilter& out);
void LoadWorld(TAsciiInFilter& in);

// --- Entity references of the world map's records ---

// A reference as read: the saved number, then the entity it resolves to.
struct TEntityReference {
    uint32_t mID = 0;
    TEntity* mEntity = nullptr;
};

// "key=ID" normally. While transferring: "key=descriptionID" for anything
// but a minion; "key=ID,descriptionID,name" for a minion, a henchman's own
// record following the line.
void WriteEntityReference(TAsciiOutFilter& out, const char* key, TEntity* entity);
// The keyword line's value. While transferring the entity comes back at
// once (a henchman reads his record from the lines that follow).
TEntityReference ReadEntityReference(TAsciiInFilter& in);
// The entity ID a reference stands for: the number read, or, while
// transferring, the ID of the entity it was read into (0 for none). A value
// that is not a number is reported with the line.
uint32_t ReadEntityReferenceID(TAsciiInFilter& in);
// Resolves a reference read by a record that names regions and acts: by ID
// normally, by description ID (the new level's first such entity) while
// transferring.
void ResolveEntityReference(TEntityReference& reference);
