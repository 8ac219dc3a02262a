/*
 * Carries a running game from one level to the next. Minion orders first bring loot to a depot and
 * minions off the island; a capture then turns the result into records and two memory buffers, and
 * a restore rebuilds them once the next level is loaded. Begin creates the orders, Process retires
 * delivered ones frame by frame, and Depart or the console command leads to TransferNow, which
 * sets mPending; Restore returns at once without that flag and clears it when done. mTransferring
 * is up while records are written or read back, and switches the entity reference functions to a
 * form that does not rely on the old level's entity IDs.
 */
#include "DravexGame/WorldMap/IslandTransfer.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectToDepotOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/Console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Seconds between the evacuation's calls to let minions go for the move
// orders nobody works on.
constexpr float kEvacuationInterval = 5.0f;

// The static lives inside the function so that it is constructed on first use, whatever the order
// of global initialisation. Handing out the pointer itself lets ResetIslandTransfer empty it.
std::unique_ptr<TIslandTransfer>& Instance() {
    static std::unique_ptr<TIslandTransfer> instance;
    return instance;
}

// The last component of a path, "\" and "/" both separating; "." and ".."
// name no file and give "".
TString FileNamePart(const char* path) {
    // A null path becomes an empty text, because building a std::string from null is undefined.
    std::string text = path ? path : "";
    // With "maps/isle.txt " the cut after the last separator leaves "isle.txt " and the trimming
    // gives "isle.txt". A path that ends in a separator, such as "maps/", leaves nothing.
    size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos) text.erase(0, slash + 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) text.pop_back();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    if (text == "." || text == "..") text.clear();
    return TString(text.c_str());
}

// Null both without a session and without a local player, so a single null test covers the two
// cases.
TPlayer* LocalPlayer() { return GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr; }

// Accepts a null entity and one without a description, both giving false, so callers can pass a
// lookup's result unchecked.
bool IsType(const TEntity* entity, int32_t type) {
    return entity && entity->GetDescription() && IsKindOfType(entity->GetDescription()->GetEntityType(), type);
}

// Writes with the entity's Save into the buffer, from its start.
void WriteRecordInto(TManagedFileBuf& buffer, const std::function<void(TAsciiOutFilter&)>& write) {
    buffer.Open(4, 0);
    TAsciiOutFilter out;
    // The filter writes through to the buffer, so it is flushed and closed while the buffer is
    // still open; the buffer is closed last.
    out.Open(&buffer);
    write(out);
    out.Flush();
    out.CloseLayer();
    buffer.Close();
}

void ReadRecordFrom(TManagedFileBuf& buffer, const std::function<void(TAsciiInFilter&)>& read) {
    // An empty buffer means nothing was captured, for instance because there was no local player.
    // The callback is then not called, and the new level keeps what it has.
    if (buffer.Length() == 0) return;
    buffer.Open(2, 0);
    buffer.Seek(0, TFileObj::SeekStart);
    TAsciiInFilter in;
    in.Open(&buffer);
    // The keyword reader's current line is shared state (GetKeywordText takes no filter). It is
    // reset before reading so that a line left by the level file is not taken for this record's
    // first, and again afterwards so that this record's last line does not reach the next reader.
    ResetKeywordLine();
    read(in);
    in.CloseLayer();
    buffer.Close();
    ResetKeywordLine();
}

// This list decides both what SaveWorld writes and what LoadWorld destroys beforehand. A type
// added here is thus saved, removed from the new level and recreated.
bool IsWorldMapType(const TEntity* entity) {
    for (int32_t type : {ET_LawAgency, ET_WorldRegion, ET_WorldHelicopter, ET_WorldAttrition, ET_ActOfInfamy})
        if (IsType(entity, type)) return true;
    return false;
}

// Null and descriptions that are not of objects give 0, so no capability test succeeds for them;
// IsTransferable is therefore false for an unknown description ID.
uint32_t CapabilitiesOf(const TEntityDescription* description) {
    auto* object = dynamic_cast<const TEntObjectDescription*>(description);
    return object ? object->mCapabilities : 0u;
}

// Objects of a description flagged as transfer loot go along to the new island.
bool IsTransferable(const TEntityDescription* description) {
    return (CapabilitiesOf(description) & TEntObjectDescription::IsTransferLoot) != 0;
}

// Collects the entities into a vector first, because the callers destroy, save or load them, which
// must not happen while the hash table is being walked.
std::vector<TEntity*> WorldMapEntities() {
    std::vector<TEntity*> found;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsActive() && IsWorldMapType(entity)) found.push_back(entity);
    });
    return found;
}

} // namespace

TIslandTransfer& GetIslandTransfer() {
    std::unique_ptr<TIslandTransfer>& instance = Instance();
    if (!instance) instance = std::make_unique<TIslandTransfer>();
    return *instance;
}

// Destroys the current object, whose destructor cancels and releases the orders it holds; the next
// GetIslandTransfer makes a new one. References obtained earlier are dangling after this call.
void ResetIslandTransfer() { Instance().reset(); }

TIslandTransfer::~TIslandTransfer() { DropOrders(); }

void TIslandTransfer::SetTargetLevel(const char* path) { mDestination = FileNamePart(path); }

// --- Evacuation ---

void TIslandTransfer::HoldEvacuation(TEvacuateIslandOrder* order) {
    // The new order is referenced before the old one is released, so passing the order already
    // held cannot drop its last reference. Null just lets go of the current one.
    if (order) order->AddRef();
    if (mEvacuation) mEvacuation->Release();
    mEvacuation = order;
}

// Takes one reference per entry in mMoveOrders, which DropOrders or Process gives back. Duplicates
// are not looked for here; Load checks before it calls.
void TIslandTransfer::HoldMoveOrder(TMoveObjectToDepotOrder* order) {
    if (!order) return;
    order->AddRef();
    mMoveOrders.push_back(order);
}

// Compares pointers without following them. The null test comes first because mEvacuation may
// itself be null and would otherwise match a null order.
bool TIslandTransfer::Holds(const TMinionOrder* order) const {
    return order &&
           (order == mEvacuation || std::find(mMoveOrders.begin(), mMoveOrders.end(), order) != mMoveOrders.end());
}

// Called when the level is cleared, after its minions left their orders.
void TIslandTransfer::DropOrders() {
    // Each held reference keeps its order readable until Release, so IsDeleted can still be asked
    // of an order that was cancelled elsewhere, and Cancel is not called on it a second time.
    for (TMoveObjectToDepotOrder* order : mMoveOrders) {
        if (!order->IsDeleted()) order->Cancel();
        order->Release();
    }
    mMoveOrders.clear();
    if (mEvacuation && !mEvacuation->IsDeleted()) mEvacuation->Cancel();
    HoldEvacuation(nullptr);
}

// Calling this again starts over: the orders of an earlier evacuation are dropped before new ones
// are made, so no object ends up with two held orders.
void TIslandTransfer::Begin() {
    mAvailable = false;
    DropOrders();
    auto* evacuation = new TEvacuateIslandOrder;
    TEntSpawn* spawn = FindSpawnPointAccepting(nullptr, 100);
    evacuation->SetSpawnPoint(spawn);
    HoldEvacuation(evacuation);
    TEntity* depot = spawn ? spawn->GetLinkedDepotEntity() : nullptr;
    std::vector<TEntObject*> objects;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (object->IsActive() && object->IsCounted() && IsTransferable(object->GetDescription()) &&
            !IsObjectInBlueprintState(object))
            objects.push_back(object);
    });
    // The orders are made after the walk over the object table has ended, so that neither
    // releasing a move partner nor creating an order can disturb it.
    for (TEntObject* object : objects) {
        object->ReleaseMovePartner();
        HoldMoveOrder(new TMoveObjectToDepotOrder(object, depot));
    }
    // Objects already packed into crates go in their crates.
    std::vector<std::pair<TEntItem*, TEntity*>> crates;
    // Characters are found in the item table too and are ruled out before the item type is asked.
    // The crate's earmark ID names the object packed inside, and that object's description, not
    // the crate's, decides whether it goes along; a crate whose object is no longer found is
    // passed over.
    TEntItem::GetItemTable().ForEach([&](TEntItem* item) {
        if (!item->IsActive() || dynamic_cast<TEntCharacter*>(item) || item->GetItemType() != ItemPackedCrate) return;
        TEntity* packed = FindEntity(item->GetEarmarkedForEntityID());
        if (packed && IsTransferable(packed->GetDescription())) crates.emplace_back(item, packed);
    });
    for (auto& [crate, packed] : crates) HoldMoveOrder(new TMoveObjectToDepotOrder(crate, packed, depot));
    mEvacuationTimer = kEvacuationInterval;
    TracewellDebugPrintf("Island transfer: evacuation by spawn point %u to depot %u, %d objects to carry\n",
                         spawn ? spawn->GetEntityID() : 0u, depot ? depot->GetEntityID() : 0u, int(mMoveOrders.size()));
}

void TIslandTransfer::Process(float seconds) {
    int32_t waiting = 0;
    for (auto it = mMoveOrders.begin(); it != mMoveOrders.end();) {
        TMoveObjectToDepotOrder* order = *it;
        if (order->IsDelivered()) {
            // The order may have lost its object; it is then retired all the same, but leaves no
            // record.
            if (TEntity* object = order->GetObject())
                AddTransferRecords(object->GetDescription()->GetDescriptionID(), 1);
            // The pointer is fetched before LeaveOrder, which takes the minion off the very list
            // it is read from. The minion leaves before Cancel and Release, so the order is let go
            // without him, and he joins the evacuation only if that order is still alive.
            TEntMinion* minion = order->GetAssignedMinions().front();
            minion->LeaveOrder();
            TMinionOrderManager* manager = GetMinionOrderManager();
            if (manager && mEvacuation && !mEvacuation->IsDeleted()) manager->AssignMinion(minion, mEvacuation);
            order->Cancel();
            order->Release();
            // erase returns the following element, so the continue skips the increment at the
            // loop's end; otherwise one order would be passed over.
            it = mMoveOrders.erase(it);
            continue;
        }
        // Counts live orders that have a priority but no minion. With three orders left, one
        // staffed, one at kPriorityNone and one merely unstaffed, waiting is 1.
        if (!order->IsDeleted() && order->GetAssignedCount() == 0 && order->GetPriority() != kPriorityNone) ++waiting;
        ++it;
    }
    // The timer keeps falling while nothing waits, so an order that becomes unstaffed after a
    // quiet spell is served in that same frame. It must go below 0: from 5.0 with frames of 0.5
    // seconds it stands at exactly 0 after ten frames, and minions are let go in the eleventh. It
    // then restarts at the full interval without carrying the overshoot over.
    mEvacuationTimer -= seconds;
    if (waiting > 0 && mEvacuationTimer < 0.0f && mEvacuation) {
        mEvacuation->ReleaseMinions(waiting);
        mEvacuationTimer = kEvacuationInterval;
    }
}

TEntity* TIslandTransfer::GetTransferDepot() const {
    TEntSpawn* spawn = mEvacuation ? mEvacuation->GetSpawnPoint() : nullptr;
    return spawn ? spawn->GetLinkedDepotEntity() : nullptr;
}

// --- Records ---

void TIslandTransfer::AddTransferRecords(uint32_t descriptionID, int32_t count) {
    // Priority loot is restored first (records are restored last first).
    const bool atEnd =
        (CapabilitiesOf(FindEntityDescription(descriptionID)) & TEntObjectDescription::IsPriorityTransferLoot) != 0;
    // Stops quietly at kMaxRecords. Ordinary loot goes to the front and priority loot to the back:
    // from [A, P], adding ordinary B and then priority Q gives [B, A, P, Q], which Restore takes
    // as Q, P, A, B. Ordinary loot therefore comes back in the order it was added, priority loot
    // in reverse.
    for (int32_t i = 0; i < count && mRecords.size() < kMaxRecords; ++i) {
        auto record = std::make_unique<TRecord>();
        record->mDescriptionID = descriptionID;
        if (atEnd)
            mRecords.push_back(std::move(record));
        else
            mRecords.insert(mRecords.begin(), std::move(record));
    }
}

void TIslandTransfer::RecordEntity(TEntity* entity) {
    auto* character = dynamic_cast<TEntCharacter*>(entity);
    // Entities that are not characters, and gold stacks, are passed over without a record; loot
    // objects are recorded through AddTransferRecords instead.
    if (!character || IsType(entity, ET_GoldStack)) return;
    auto record = std::make_unique<TRecord>();
    record->mDescriptionID = entity->GetDescription()->GetDescriptionID();
    record->mName = character->GetName();
    if (IsType(entity, ET_Henchman)) {
        // Written as a transfer writes it (the console records before the
        // capture): the henchman part only, which Restore reads back.
        const bool transferring = mTransferring;
        mTransferring = true;
        record->mData = std::make_unique<TManagedFileBuf>();
        WriteRecordInto(*record->mData, [&](TAsciiOutFilter& out) { entity->Save(out); });
        // Put back rather than cleared, because TransferNow calls this with the flag already up
        // and still needs it for the player's and the world's records.
        mTransferring = transferring;
    }
    mRecords.push_back(std::move(record));
}

// Creates the entity at the origin under a new ID but does not add it to the game; both callers do
// that themselves. It returns null when the entity cannot be created.
TEntity* TIslandTransfer::MakeCharacter(uint32_t descriptionID, const TString& name) {
    TEntity* entity = CreateEntity(descriptionID, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    if (!entity) return nullptr;
    // An empty name leaves the character with the name it was created with.
    if (auto* character = dynamic_cast<TEntCharacter*>(entity); character && !name.IsEmpty())
        character->SetName(name.GetData());
    return entity;
}

TEntity* TIslandTransfer::GetTransferredEntity(uint32_t oldID, uint32_t descriptionID, const char* name) {
    // Maps an ID from the old level to the entity made for it here. If two world-map records both
    // name old ID 57, the first makes the minion and the second gets the same one, not a twin.
    auto found = mEntityMap.find(oldID);
    if (found != mEntityMap.end()) return found->second;
    TEntity* entity = MakeCharacter(descriptionID, TString(name ? name : ""));
    if (!entity) return nullptr;
    entity->AddToGame(LocalPlayer());
    // Away on the world map: in the game, but not in the world.
    entity->MarkRemovedFromGame();
    entity->RemoveFromWorld();
    mEntityMap[oldID] = entity;
    return entity;
}

// --- Capture and restore ---

void TIslandTransfer::TransferNow() {
    mPending = mTransferring = true;
    if (mEvacuation) RecordEvacuees();
    TPlayer* player = LocalPlayer();
    if (player) {
        // Comes after RecordEvacuees and goes to the back of the list, so the avatar is the first
        // record that Restore takes.
        if (TEntity* avatar = FindEntity(player->GetDravexEntityID())) RecordEntity(avatar);
        // The camera's user views hold this island's places and entities.
        GetGameCamera().ClearUserViews();
        WriteRecordInto(mPlayerData, [&](TAsciiOutFilter& out) { player->Save(out); });
    }
    WriteRecordInto(mWorldData, [](TAsciiOutFilter& out) { SaveWorld(out); });
    // Nothing is loaded here. The request is left in the configuration, with the current
    // difficulty so that it carries over, and is made only once both buffers are filled.
    if (TGameConfig* config = GetGameConfig()) {
        config->StartLevel = mDestination;
        config->RequestedState = 1;
        config->StatePending = true;
        config->PendingDifficulty = GetGameSession()->GetDifficultySettings().GetLevel();
    }
    // Lowered although the move is still pending: until Restore raises it again, the new level's
    // own records are read with plain entity IDs. mPending stays up so that Load ignores that
    // level's block and Restore goes to work.
    mTransferring = false;
}

// The departure is counted even when nothing is captured. The mPending test keeps a second arrival
// at the depot from recording everything again.
void TIslandTransfer::Depart() {
    ++mDepartures;
    if (!mEvacuation || mPending) return;
    TracewellDebugPrintf("Island transfer: the avatar departs for %s\n",
                         mDestination.GetData() ? mDestination.GetData() : "");
    TransferNow();
}

void TIslandTransfer::RecordEvacuees() {
    std::vector<TEntMinion*> gone;
    // A minion on the evacuation order who is still in the game has not got away yet, so he gets
    // no record and stays behind.
    for (TEntMinion* minion : mEvacuation->GetAssignedMinions())
        if (!minion->IsInGame()) gone.push_back(minion);
    for (TEntMinion* minion : gone) RecordEntity(minion);
    std::vector<TEntDepot*> depots;
    TEntDepot::GetDepotTable().ForEach([&](TEntDepot* depot) {
        if (depot->IsActive()) depots.push_back(depot);
    });
    // The count per description becomes that many separate records: three objects of description
    // 12 give three records of 12. Descriptions not flagged as transfer loot are left out.
    for (TEntDepot* depot : depots) {
        std::map<uint32_t, int32_t> counts;
        depot->CountEntitiesByDescription(counts);
        for (const auto& [descriptionID, count] : counts)
            if (IsTransferable(FindEntityDescription(descriptionID))) AddTransferRecords(descriptionID, count);
    }
    TPlayer* player = LocalPlayer();
    // Playthings are taken wherever they are, with no order or depot involved.
    std::vector<TEntity*> playthings;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsActive() && entity->GetPlayer() == player && IsType(entity, ET_Plaything))
            playthings.push_back(entity);
    });
    for (TEntity* plaything : playthings) RecordEntity(plaything);
}

void TIslandTransfer::Restore() {
    if (!mPending) return;
    mTransferring = true;
    int32_t leftover = 0;
    if (TPlayer* player = LocalPlayer()) {
        // The level's own cash is removed before the captured record is read, so that it does not
        // mix with the sum carried over.
        player->MakeAllUnavailable();
        player->UpdateCash();
        player->RemoveMoney(0, player->GetCash());
        ReadRecordFrom(mPlayerData, [&](TAsciiInFilter& in) { player->Load(in); });
        int32_t cash = player->GetCash();
        // The loaded cash is put into the strong rooms, and the statistics are corrected by the
        // same sum so that the move does not count as income. The recount then shows what found
        // room: with 50000 carried and space for 30000, GetCash gives 30000 and leftover is 20000.
        player->AddMoney(0, cash);
        if (TEmpireStats* stats = player->GetEmpireStats()) stats->AddToAccount(0, -cash);
        player->UpdateCash();
        leftover = cash - player->GetCash();
        TracewellDebugPrintf("Island transfer: $%d carried over, $%d in the strong rooms, $%d to come home\n",
                             int(cash), int(player->GetCash()), int(leftover));
    }
    while (!mRecords.empty()) {
        std::unique_ptr<TRecord> record = std::move(mRecords.back());
        mRecords.pop_back();
        RestoreRecord(*record);
    }
    ReadRecordFrom(mWorldData, [](TAsciiInFilter& in) { LoadWorld(in); });
    // Done after LoadWorld, because reading the manager's own record could overwrite a sum added
    // earlier.
    if (TEntWorldDominationManager* manager = GetWorldDominationManager(); manager && leftover > 0)
        manager->AddCashToReturn(leftover);
    // The map's keys are IDs of the level just left and mean nothing to a later transfer.
    // mTransferring stays up until here because reading and resolving the world's references
    // depends on it.
    mEntityMap.clear();
    mDestination = "";
    mTransferring = false;
    mPending = false;
}

void TIslandTransfer::RestoreRecord(TRecord& record) {
    TEntityDescription* description = FindEntityDescription(record.mDescriptionID);
    // A description this game does not know is skipped, and the remaining records are still
    // restored.
    if (!description) return;
    const TVector3 origin(0.0f, 0.0f, 0.0f);
    // Objects are placed anew from their description alone, around the depot nearest the origin
    // or, without a depot, around the origin itself.
    if (!IsKindOfType(description->GetEntityType(), ET_Character)) {
        TEntDepot* depot = FindNearestDepot(origin);
        PlaceNewObjectInBase(record.mDescriptionID, depot ? depot->GetPosition() : origin);
        return;
    }
    auto* character = dynamic_cast<TEntCharacter*>(MakeCharacter(record.mDescriptionID, record.mName));
    if (!character) return;
    TEntSpawn* spawn = FindRandomSpawnPoint(character, 1, -1, true, false);
    // No spawn point takes the character in: it walks out of the spawn
    // point that takes anyone, or else stands at the nearest depot, rather
    // than staying in limbo.
    if (!spawn) spawn = FindSpawnPointAccepting(character, 1);
    if (!spawn) {
        TEntDepot* depot = FindNearestDepot(origin);
        // Without a depot either, the character stays at the origin, where MakeCharacter put it.
        if (depot) character->SetPosition(depot->GetPosition());
    }
    TPlayer* player = LocalPlayer();
    character->AddToGame(player);
    if (record.mData) ReadRecordFrom(*record.mData, [&](TAsciiInFilter& in) { character->Load(in); });
    if (player && IsType(character, ET_Dravex)) {
        // The new level may bring an avatar of its own. It is destroyed before the player's avatar
        // ID changes, as it could not be found through that ID afterwards; the comparison spares
        // the new avatar if the ID already names him.
        if (TEntity* old = FindEntity(player->GetDravexEntityID()); old && old != character) old->Destroy();
        player->SetDravexEntityID(character->GetEntityID());
    }
    // Handed over last, when the character is in the game and his record has been read.
    if (spawn) spawn->AddPassenger(character);
}

// Leaves mRecords, both buffers and mPending alone, so a capture survives this call. Clearing the
// destination does no harm to a pending move, since TransferNow has already copied it to the
// configuration.
void TIslandTransfer::Reset() {
    mDestination = "";
    DropOrders();
    mAvailable = false;
}

void TIslandTransfer::ClearRecordsIfNotPending() {
    if (!mPending) ClearRecords();
}

// --- Level file block ---

void TIslandTransfer::Save(TAsciiOutFilter& out) const {
    out.SPrintf("DestinationIslandName=%s\n", mDestination.GetData() ? mDestination.GetData() : "");
    // Written in list order, which Load rebuilds by appending, so the order of restoring survives
    // a save. The name must follow its ID line, because Load gives it to the record added last.
    for (const std::unique_ptr<TRecord>& record : mRecords) {
        out.SPrintf("TransferringEntityDescriptionID=%u\n", record->mDescriptionID);
        if (!record->mName.IsEmpty()) out.SPrintf("TransferringEntityName=%s\n", record->mName.GetData());
        out.SPrintf("-----\n");
    }
    out.SPrintf("Available=%s\n", mAvailable ? "true" : "false");
    // Just the IDs are written here. Load looks them up in the order manager, which must therefore
    // have its orders back before this block is read.
    if (mEvacuation) out.SPrintf("EvacuateOrderID=%d\n", mEvacuation->GetOrderID());
    for (TMoveObjectToDepotOrder* order : mMoveOrders) out.SPrintf("MoveObjectOrderID=%d\n", order->GetOrderID());
    // To the float's last bit: a loaded evacuation lets minions go for the
    // waiting move orders in the frame the saved one would.
    if (mEvacuation) out.SPrintf("EvacuationTimeLeft=%.9g\n", double(mEvacuationTimer));
}

namespace {

// Takes everything after the first "=", so a name that contains one is kept whole:
// "TransferringEntityName=A=B" gives "A=B". Line ends are cut off because the value is compared
// with "true" and used as a name. A line without "=" gives "".
TString KeywordValue() {
    const char* text = GetKeywordText();
    const char* equals = text ? std::strchr(text, '=') : nullptr;
    std::string value = equals ? equals + 1 : "";
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    return TString(value.c_str());
}

// Null means the line is to be skipped: the value is no number, there is no order manager, or the
// manager does not know the ID. The last case is reported here.
TMinionOrder* KeywordOrder() {
    int32_t id = 0;
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!ReadKeywordInteger(id) || !manager) return nullptr;
    TMinionOrder* order = manager->FindOrder(id);
    if (!order) ReportKeywordError("no minion order %d; line ignored", int(id));
    return order;
}

} // namespace

void TIslandTransfer::Load(TAsciiInFilter& in) {
    // A capture waits for this level: its own block must not overwrite it.
    const bool ignore = mPending;
    // Records and move orders are not cleared: the block's entries are added to those already
    // held.
    if (!ignore) {
        mAvailable = false;
        // An older save without the time left lets minions go at the first
        // frame that has a move order waiting.
        mEvacuationTimer = 0.0f;
    }
    for (;;) {
        // The result is the keyword's position in this list, and the case labels below rely on it:
        // 4 is "EvacuateOrderID", 6 the dashes between records. A new keyword therefore goes at
        // the end, with the count raised. A negative result ends the block.
        int key =
            MatchKeyword(&in, 8, "TransferringEntityDescriptionID", "TransferringEntityName", "DestinationIslandName",
                         "Available", "EvacuateOrderID", "MoveObjectOrderID", "---", "EvacuationTimeLeft");
        if (key < 0) break;
        // An ignored block is still read line by line, so that the level file's reader ends up
        // behind it.
        if (ignore || key == 6) continue;
        switch (key) {
        case 0: {
            int32_t id = 0;
            if (!ReadKeywordInteger(id)) break;
            if (mRecords.size() >= kMaxRecords) {
                ReportKeywordError("more than %d transferring entities; line ignored", int(kMaxRecords));
                break;
            }
            mRecords.push_back(std::make_unique<TRecord>());
            mRecords.back()->mDescriptionID = uint32_t(id);
            break;
        }
        case 1:
            // Belongs to the record added last; a name line ahead of the first record is dropped.
            if (!mRecords.empty()) mRecords.back()->mName = KeywordValue();
            break;
        case 2: {
            TString value = KeywordValue();
            mDestination = FileNamePart(value.GetData());
            if (mDestination != value) ReportKeywordError("the destination is a file name; directories dropped");
            break;
        }
        case 3: mAvailable = KeywordValue() == "true"; break;
        case 4:
            // The ID may name an order of another kind, so the type is checked before a reference
            // is taken.
            if (TMinionOrder* order = KeywordOrder()) {
                if (auto* evacuation = dynamic_cast<TEvacuateIslandOrder*>(order))
                    HoldEvacuation(evacuation);
                else
                    ReportKeywordError("order %d is not an evacuation; line ignored", int(order->GetOrderID()));
            }
            break;
        case 5:
            if (TMinionOrder* order = KeywordOrder()) {
                // A move order listed twice would hold two entries, be counted twice as waiting,
                // and be recorded and cancelled twice on delivery.
                auto* move = dynamic_cast<TMoveObjectToDepotOrder*>(order);
                if (!move)
                    ReportKeywordError("order %d is not a move to a depot; line ignored", int(order->GetOrderID()));
                else if (std::find(mMoveOrders.begin(), mMoveOrders.end(), move) != mMoveOrders.end())
                    ReportKeywordError("order %d is listed twice; line ignored", int(order->GetOrderID()));
                else if (mMoveOrders.size() < kMaxRecords)
                    HoldMoveOrder(move);
            }
            break;
        case 7: {
            float left = 0.0f;
            if (!ReadKeywordFloat(left)) break;
            // Written as a negated comparison so that NaN, for which each comparison is false, is
            // refused along with values such as 7.5. The timer then keeps the 0 set above.
            // Negative values are accepted and let minions go at the next frame with an order
            // waiting.
            if (!(left <= kEvacuationInterval))
                ReportKeywordError("EvacuationTimeLeft %g is longer than the interval; line ignored", double(left));
            else
                mEvacuationTimer = left;
            break;
        }
        default: break;
        }
    }
}

// --- The world map through a transfer ---

void SaveWorld(TAsciiOutFilter& out) {
    // Without a manager the entities are not written either, as LoadWorld reads the manager's
    // record first.
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    if (!manager) return;
    manager->Save(out);
    for (TEntity* entity : WorldMapEntities()) {
        out.SPrintf("EntityDescriptionID=%u\n", entity->GetDescription()->GetDescriptionID());
        entity->Save(out);
    }
}

void LoadWorld(TAsciiInFilter& in) {
    // A level without a manager gets one first: the regions a new manager
    // makes go with the level's other world-map entities, so that only the
    // captured ones are left.
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    for (TEntity* entity : WorldMapEntities()) entity->Destroy();
    if (!manager) return;
    manager->Load(in);
    for (;;) {
        int key = MatchKeyword(&in, 2, "---", "EntityDescriptionID");
        if (key < 0) break;
        if (key == 0) continue;
        int32_t id = 0;
        if (!ReadKeywordInteger(id)) break;
        TEntity* entity = CreateEntity(uint32_t(id), TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
        // Reading ends here because the lines that follow belong to the entity that could not be
        // made, and nothing could read past them.
        if (!entity) {
            ReportKeywordError("no entity description %d in the world map's record", int(id));
            break;
        }
        entity->AddToGame(LocalPlayer());
        entity->Load(in);
    }
    // A second pass once all entities exist: a record may refer to an entity that is created
    // further down, which could not be found while reading.
    manager->PostLoad();
    for (TEntity* entity : WorldMapEntities()) entity->PostLoad();
}

// --- Entity references ---

void WriteEntityReference(TAsciiOutFilter& out, const char* key, TEntity* entity) {
    const uint32_t id = entity ? entity->GetEntityID() : 0;
    // No entity is written as "key=0" in both forms, so a reader needs no special case for it.
    if (!GetIslandTransfer().IsTransferring() || !entity) {
        out.SPrintf("%s=%u\n", key, id);
        return;
    }
    const uint32_t descriptionID = entity->GetDescription()->GetDescriptionID();
    // The old ID will not exist on the new island, but the description will, and
    // ResolveEntityReference finds the entity by it.
    if (!IsType(entity, ET_Minion)) {
        entity->WriteDescriptionIDKey(out, key);
        return;
    }
    auto* character = dynamic_cast<TEntCharacter*>(entity);
    out.SPrintf("%s=%u,%u,%s\n", key, id, descriptionID, character ? character->GetName().GetData() : "");
    // The record follows the reference line directly, and ReadEntityReference must read it back at
    // that point or its lines would be taken for the caller's.
    if (IsType(entity, ET_Henchman)) entity->Save(out);
}

TEntityReference ReadEntityReference(TAsciiInFilter& in) {
    TEntityReference reference;
    TString value = KeywordValue();
    const char* text = value.GetData() ? value.GetData() : "";
    char* end = nullptr;
    // For "57,12,Rex" the first number stops at the comma with 57, the second gives 12, and the
    // rest is the name, which may itself contain commas. Without a comma just mID is filled in;
    // during a transfer that is a description ID, left for ResolveEntityReference.
    unsigned long first = std::strtoul(text, &end, 10);
    reference.mID = uint32_t(first);
    if (!GetIslandTransfer().IsTransferring() || *end != ',') return reference;
    unsigned long descriptionID = std::strtoul(end + 1, &end, 10);
    const char* name = *end ? end + 1 : "";
    reference.mEntity = GetIslandTransfer().GetTransferredEntity(uint32_t(first), uint32_t(descriptionID), name);
    // Loaded even when the entity was already in the map, because WriteEntityReference puts the
    // record after each reference to a henchman and its lines have to be consumed.
    if (IsType(reference.mEntity, ET_Henchman)) reference.mEntity->Load(in);
    return reference;
}

uint32_t ReadEntityReferenceID(TAsciiInFilter& in) {
    if (!GetIslandTransfer().IsTransferring()) {
        int32_t id = 0;
        return ReadKeywordInteger(id) ? uint32_t(id) : 0u;
    }
    TEntityReference reference = ReadEntityReference(in);
    // For a minion this is the ID he was given on this island, not the old one from the line.
    return reference.mEntity ? reference.mEntity->GetEntityID() : reference.mID;
}

namespace {

// The old island's world-map entities may linger destroyed until let go:
// only a live one of the description is the new island's.
TEntity* FindLiveEntityOfDescription(uint32_t descriptionID) {
    // 0 stands for no reference and is answered without a search.
    if (!descriptionID) return nullptr;
    return EntityHashTable.FindFirst([descriptionID](TEntity* entity) {
        return entity->IsActive() && entity->GetDescription() &&
               entity->GetDescription()->GetDescriptionID() == descriptionID;
    });
}

} // namespace

// Overwrites mEntity in both cases. During a transfer mID is taken as a description ID, so a
// minion's reference does not belong here: his mID is the old entity ID, and his entity is already
// set by ReadEntityReference.
void ResolveEntityReference(TEntityReference& reference) {
    if (GetIslandTransfer().IsTransferring())
        reference.mEntity = FindLiveEntityOfDescription(reference.mID);
    else
        reference.mEntity = reference.mID ? FindEntity(reference.mID) : nullptr;
}

// --- Console commands ---

namespace {

class TTransferIslandCommand : public TCCmd {
public:
    TTransferIslandCommand()
        : TCCmd("TransferIsland",
                "Transfers all your characters and loot to another island. Syntax: TransferIsland <layout name>") {}
    void Execute(const TText& arguments) override {
        TIslandTransfer& transfer = GetIslandTransfer();
        // A second capture before the first is carried out would record the
        // characters again and send the move elsewhere.
        if (transfer.IsPending()) {
            const char* destination = transfer.GetDestinationIslandName().GetData();
            std::string line =
                std::string("TransferIsland: a move to ") + (destination ? destination : "") + " is already pending";
            ConsolePrint(line.c_str());
            return;
        }
        ConsolePrint("---Transferring to another island---");
        // No file name left (none given, or only a directory): no level to go to.
        const TString destination = FileNamePart(arguments.GetData());
        if (destination.IsEmpty()) {
            ConsolePrint("TransferIsland: give a layout name");
            return;
        }
        // The capture ends this island: a level that cannot be loaded would
        // leave the player with neither.
        if (!LayoutFileExists(destination.GetData())) {
            std::string line = std::string("TransferIsland: the layout ") + destination.GetData() + " was not found";
            ConsolePrint(line.c_str());
            return;
        }
        // The refusals above have all returned by now, so a rejected command leaves the
        // destination and the records as they were.
        transfer.SetTargetLevel(destination.GetData());
        TPlayer* player = LocalPlayer();
        // The capture records the avatar itself: a second record would bring
        // a second avatar ashore, and the last one restored destroys the first.
        const uint32_t avatarID = player ? player->GetDravexEntityID() : 0u;
        std::vector<TEntity*> characters;
        EntityHashTable.ForEach([&](TEntity* entity) {
            if (entity->IsActive() && entity->GetPlayer() == player && dynamic_cast<TEntCharacter*>(entity) &&
                (avatarID == 0 || entity->GetEntityID() != avatarID))
                characters.push_back(entity);
        });
        // Recorded before TransferNow, which adds the avatar and the captured buffers and then
        // asks for the level.
        for (TEntity* character : characters) transfer.RecordEntity(character);
        transfer.TransferNow();
    }
};

class TTransferIslandAvailableCommand : public TCCmd {
public:
    TTransferIslandAvailableCommand()
        : TCCmd("TransferIslandAvailable",
                "Toggle whether island transfer is available.Syntax: TransferIslandAvailable") {}
    void Execute(const TText&) override {
        TIslandTransfer& transfer = GetIslandTransfer();
        // Flips the flag and nothing else; no evacuation starts or stops.
        transfer.SetAvailable(!transfer.IsAvailable());
    }
};

// Nothing refers to these objects by name. Their constructors pass the command names and help
// texts to TCCmd during static initialisation, and the transfer object is not touched until a
// command is executed.
TTransferIslandCommand gTransferIslandCommand;
TTransferIslandAvailableCommand gTransferIslandAvailableCommand;

} // namespace
