/*
 * Reads spawn point descriptions, ties each spawn point to its transport, and searches the points
 * for one that suits a character. The constructor enters the point in the instance table and makes
 * the transport; Process then drives it while the point is active, and questions about room,
 * passengers and position are passed on to it. Destroy drops the transport early, so methods that
 * use it test for null. Save and Load keep the same order of base, transport and own fields, and
 * PostLoad resolves the transport's references afterwards. The searches filter the table through
 * Collect, then pick at random, by distance or the first match.
 */
#include "DravexGame/Characters/Spawn.h"

#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityPool.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <string>

TCVar<bool> DF_ShowSpawn("DF_ShowSpawn", "Enables drawing of debug information for spawn points.", false);

namespace {

// A key's place in this array is its case number in ReadAscii: "VehicleCapacity" is at index 7 and
// is read by case 7. Inserting or moving a key therefore means renumbering the cases, including
// the run from 17 to 22 that indexes the ids array.
const char* const kKeys[] = {"---",
                             "VehicleDescriptionID",
                             "DisembarkPositionOffset",
                             "MoveAfterDisembarkPositionOffset",
                             "MinApproachVectorAngle",
                             "MaxApproachVectorAngle",
                             "SoundFadeTime",
                             "VehicleCapacity",
                             "PassengerAnimationNamePrefix",
                             "DisembarkAnimationNamePrefix",
                             "DisembarkDelay",
                             "VehicleLeaveDelay",
                             "AcceptsArrivals",
                             "AcceptsEscapees",
                             "SpawnType",
                             "PEVVelocity",
                             "PEVStartOffset",
                             "PEVLandingAni",
                             "PEVTakeoffAni",
                             "PEVIdleAni",
                             "PEVCrashLandingAni",
                             "PEVLandingSound",
                             "PEVTakeoffSound",
                             "VehicleApproachPositionOffset",
                             "PlayerUseOnly"};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

// The spawn points for which the test holds, in instance-table order.
template <class F>
std::vector<TEntSpawn*> Collect(F test) {
    std::vector<TEntSpawn*> found;
    // Inactive points are dropped here, before the test runs, so no search has to check for them
    // itself.
    TEntSpawn::GetInstances().ForEach([&](TEntSpawn* spawn) {
        if (spawn->IsActive() && test(spawn)) found.push_back(spawn);
    });
    return found;
}

// An empty list gives null without asking for a random index, so a search that finds nothing makes
// no draw.
TEntSpawn* PickRandom(const std::vector<TEntSpawn*>& candidates) {
    return candidates.empty() ? nullptr : candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
}

} // namespace

// --- Description ---

TError TEntSpawnDescription::ReadAscii(TAsciiInFilter& filter) {
    // The base class reads its keys first, and its result is the one returned; nothing read in the
    // loop below changes it.
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    // The first vehicle line of a read clears both containers, so reading a description again
    // replaces its vehicles instead of adding to them. Later lines of the same read add up, and a
    // read with no vehicle line keeps what was there.
    bool vehiclesStarted = false;
    TVector3* const vectors[] = {&mDisembarkPositionOffset, &mMoveAfterDisembarkPositionOffset, &mPEVVelocity,
                                 &mPEVStartOffset};
    uint32_t* const ids[] = {&mPEVLandingAni,      &mPEVTakeoffAni,   &mPEVIdleAni,
                             &mPEVCrashLandingAni, &mPEVLandingSound, &mPEVTakeoffSound};
    for (;;) {
        int key = MatchKeywordArray(kKeys, &filter, kKeyCount);
        if (key < 0) break;
        switch (key) {
        case 1: {
            if (!vehiclesStarted) {
                mVehicleDescriptionIDs.clear();
                mVehicleDescriptionMap.clear();
            }
            vehiclesStarted = true;
            char* end = nullptr;
            const char* text = RecordValueText();
            // The value is an ID with an optional map key after it. "12 3" stores vehicle 12 under
            // key 3; for "12" the second conversion consumes nothing, keyEnd equals end, and 12
            // goes to the plain list. A repeated key keeps its last vehicle. Since end points into
            // RecordValueText's shared buffer, that function must not be called again between the
            // two conversions.
            unsigned long id = std::strtoul(text, &end, 10);
            char* keyEnd = nullptr;
            long mapKey = std::strtol(end, &keyEnd, 10);
            if (keyEnd == end)
                mVehicleDescriptionIDs.push_back(uint32_t(id));
            else
                mVehicleDescriptionMap[int32_t(mapKey)] = uint32_t(id);
            break;
        }
        case 2: ReadKeywordVector(vectors[0]); break;
        case 3: ReadKeywordVector(vectors[1]); break;
        case 4: ReadKeywordFloat(mMinApproachVectorAngle); break;
        case 5: ReadKeywordFloat(mMaxApproachVectorAngle); break;
        case 6: ReadKeywordFloat(mSoundFadeTime); break;
        case 7: ReadKeywordInteger(mVehicleCapacity); break;
        case 8: mPassengerAnimationNamePrefix = std::string(KeywordValue().GetData()).c_str(); break;
        case 9: mDisembarkAnimationNamePrefix = std::string(KeywordValue().GetData()).c_str(); break;
        case 10: ReadKeywordFloat(mDisembarkDelay); break;
        case 11: ReadKeywordFloat(mVehicleLeaveDelay); break;
        // Only the exact text "true" turns the flag on; another value, such as "True" or "1",
        // turns it off even though the default is true.
        case 12: mAcceptsArrivals = std::string(KeywordValue().GetData()) == "true"; break;
        case 13: mAcceptsEscapees = std::string(KeywordValue().GetData()) == "true"; break;
        case 14: ReadKeywordInteger(mSpawnType); break;
        case 15: ReadKeywordVector(vectors[2]); break;
        case 16: ReadKeywordVector(vectors[3]); break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        // Keys 17 to 22 share this line because ids lists the fields in the order of kKeys: key
        // 19, "PEVIdleAni", gives ids[2], which is mPEVIdleAni. The text is turned into a resource
        // ID here, so the name itself is not kept.
        case 22: *ids[key - 17] = TResource::StrToID(std::string(KeywordValue().GetData()).c_str()); break;
        default: break; // "---", VehicleApproachPositionOffset, PlayerUseOnly
        }
    }
    return result;
}

// A map with entries does not fall back on the list. With 12 under key 3 and 7 in the list, key 3
// gives 12, key 4 gives 0 and key -1 gives 7. Callers have to expect 0.
uint32_t TEntSpawnDescription::GetVehicleDescriptionID(int32_t key) const {
    if (key == -1 || mVehicleDescriptionMap.empty())
        return mVehicleDescriptionIDs.empty() ? 0 : mVehicleDescriptionIDs.back();
    auto found = mVehicleDescriptionMap.find(key);
    return found == mVehicleDescriptionMap.end() ? 0 : found->second;
}

// --- Spawn point ---

TIDHashTable<TEntSpawn>& TEntSpawn::GetInstances() {
    // Built on first use, so the table exists before the first spawn point inserts itself,
    // whatever the order in which static objects are constructed.
    static TIDHashTable<TEntSpawn> table(4, kEntityTableLog2Size, kEntityTableLog2Size);
    return table;
}

TEntSpawn::TEntSpawn(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                     uint32_t id)
    : TEntBuildingBlock(position, orientation, description, id) {
    GetInstances().Insert(this);
    // The transport runs every frame.
    LinkProcessList(this);
    // The transport is chosen once, here. A spawn point without a spawn description gets the
    // transport for type 0, and a later change of description would not replace it.
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    mTransport = CreateArrivalTransport(spawn ? spawn->mSpawnType : 0, this);
}

TEntSpawn::~TEntSpawn() {
    GetInstances().Remove(this);
    // After Destroy the pointer is null and this does nothing. A point deleted without Destroy
    // frees its transport here, but without the Abandon call that lets its characters go.
    delete mTransport;
}

void TEntSpawn::Destroy() {
    // Whoever the transport holds out of the game is let go first: nobody is
    // stranded at a spawn point that has gone. A level torn down has no game
    // left to let them into.
    if (mTransport && !IsGameTearingDown()) mTransport->Abandon();
    delete mTransport;
    // Cleared so that the destructor does not delete it a second time, and so that calls arriving
    // between Destroy and deletion take their no-transport path.
    mTransport = nullptr;
    TEntBuildingBlock::Destroy();
}

const TEntSpawnDescription* TEntSpawn::GetSpawnDescription() const {
    // Null when there is no description or it is of another type, which is why callers test the
    // result.
    return dynamic_cast<const TEntSpawnDescription*>(GetDescription());
}

int32_t TEntSpawn::GetSpawnType() const {
    const TEntSpawnDescription* description = GetSpawnDescription();
    return description ? description->mSpawnType : 0;
}

// A booking alone makes the point busy, even while its transport is idle, so each AddBooking needs
// its CancelBooking or the searches that skip busy points will keep passing this one over.
bool TEntSpawn::IsBusy() const { return (mTransport && mTransport->IsBusy()) || mBookings > 0; }

int32_t TEntSpawn::GetVehicleStatus() const { return mTransport ? mTransport->GetStatus() : 0; }

// An idle pooled spawn point is saved once the pool has moved it from the
// origin it was made at: else a loaded game's pool makes it again at the
// origin under a new ID, and holds other points than the saved game's.
bool TEntSpawn::ShouldSave() { return !mIsDynamic || IsBusy() || !(GetPosition() == TVector3(0.0f, 0.0f, 0.0f)); }

// Without a transport the answer is no, so a destroyed point drops out of the searches by itself.
bool TEntSpawn::AcceptsArrival(TEntCharacter* character, int32_t count) const {
    return mTransport && mTransport->CanAcceptArrival(character, count);
}

bool TEntSpawn::AcceptsEscapee(TEntCharacter* character, int32_t count) const {
    return mTransport && mTransport->HasRoomFor(character, count);
}

void TEntSpawn::AddPassenger(TEntCharacter* character) {
    if (mTransport) mTransport->AddPassenger(character);
}

void TEntSpawn::AddWaitingCharacter(TEntCharacter* character) {
    if (mTransport) mTransport->AddWaitingCharacter(character);
}

void TEntSpawn::RemoveWaitingCharacter(TEntCharacter* character) {
    if (mTransport) mTransport->RemoveWaitingCharacter(character);
}

TVector3 TEntSpawn::GetSpawnPosition() const { return mTransport ? mTransport->GetSpawnPosition() : GetPosition(); }

void TEntSpawn::Process() {
    TEntBuildingBlock::Process();
    // The transport has no update of its own in this class: while the point is inactive, its
    // vehicle and timers get no step from here.
    if (mTransport && IsActive()) mTransport->Update(GetGameTimer().GetFrameStepSeconds());
}

TError TEntSpawn::Save(TAsciiOutFilter& out) {
    TError result = TEntBuildingBlock::Save(out);
    if (mTransport) mTransport->Save(out);
    out.SPrintf("Bookings=%d\nIsDynamic=%s\n", mBookings, mIsDynamic ? "true" : "false");
    // The pool takes the first free point of its list: a loaded game holds
    // the saved game's order only when the load knows each one's place.
    const int32_t poolIndex = GetEntityPool().IndexOf(this);
    // A point outside the pool writes no line, so after loading its index stays at -1, the value
    // that means it has no place.
    if (poolIndex >= 0) out.SPrintf("PoolIndex=%d\n", int(poolIndex));
    return result;
}

TError TEntSpawn::Load(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlock::Load(filter);
    // The constructor has already made the transport from the description, so the record is read
    // into an existing object. It must be read before the loop below, because Save writes its
    // lines ahead of "Bookings".
    if (mTransport) mTransport->Load(filter);
    for (;;) {
        // The three keys may come in any order, and a missing one leaves its member unchanged: a
        // record without "PoolIndex" keeps -1. The loop ends at the first line that matches none
        // of them.
        int key = MatchKeyword(&filter, 3, "Bookings", "IsDynamic", "PoolIndex");
        if (key < 0) break;
        if (key == 0) ReadKeywordInteger(mBookings);
        if (key == 1) mIsDynamic = ReadRecordBool();
        if (key == 2) ReadKeywordInteger(mLoadedPoolIndex);
    }
    return result;
}

TError TEntSpawn::PostLoad() {
    if (mTransport) mTransport->ResolveReferences();
    return TEntBuildingBlock::PostLoad();
}

// --- Searches ---

TEntSpawn* FindRandomSpawnPoint(TEntCharacter* character, int32_t count, int32_t spawnType, bool needsDepot,
                                bool skipBusy) {
    // Pooled dynamic points are left out, and a spawnType of -1 accepts each type. The depot is
    // only demanded when needsDepot is set.
    return PickRandom(Collect([&](TEntSpawn* spawn) {
        return !(skipBusy && spawn->IsBusy()) && spawn->AcceptsArrival(character, count) && !spawn->IsDynamic() &&
               (spawnType == -1 || spawn->GetSpawnType() == spawnType) && (!needsDepot || spawn->HasLinkedDepot());
    }));
}

TEntSpawn* FindSpawnPointForCharacter(TEntCharacter* character, int32_t count, int32_t spawnType, bool needsDepot,
                                      bool allowBusy) {
    TEntSpawn* found = nullptr;
    // The wishes are relaxed step by step. For type 2 with allowBusy, the tries are: a free point
    // of type 2, a busy one of type 2, a free one of whatever type, then one of whatever type,
    // busy or not. Without allowBusy only the tries for free points are made, and type -1 goes
    // straight to the third.
    if (spawnType != -1) {
        found = FindRandomSpawnPoint(character, count, spawnType, needsDepot, true);
        if (!found && allowBusy) found = FindRandomSpawnPoint(character, count, spawnType, needsDepot, false);
    }
    if (!found) found = FindRandomSpawnPoint(character, count, -1, needsDepot, true);
    // This last try also gives up the depot, so with allowBusy the result may have no linked depot
    // even when needsDepot was set.
    if (!found && allowBusy) found = FindRandomSpawnPoint(character, count, -1, false, false);
    return found;
}

// Meant for leavers, so it asks for room for escapees where FindRandomSpawnPoint asks about
// arrivals. The point must also stand on a tile of the grid that is not solid; a position without
// a tile is refused.
TEntSpawn* FindRandomOpenSpawnPoint(TEntCharacter* character, int32_t count, bool needsDepot, bool skipBusy) {
    return PickRandom(Collect([&](TEntSpawn* spawn) {
        TGridTile* tile = WorldToTile(spawn->GetPosition());
        return !spawn->IsDynamic() && !(skipBusy && spawn->IsBusy()) && spawn->AcceptsEscapee(character, count) &&
               (!needsDepot || spawn->HasLinkedDepot()) && tile && !tile->IsSolid();
    }));
}

// Unlike the random searches, this one also considers dynamic and busy points. It returns null
// when no accepting point is connected to the position at the given access level.
TEntSpawn* FindNearestReachableSpawnPoint(TEntCharacter* character, const TVector3& position, int32_t count,
                                          bool needsDepot, int32_t accessLevel) {
    TEntSpawn* best = nullptr;
    float bestDistance = FLT_MAX;
    for (TEntSpawn* spawn : Collect([&](TEntSpawn* s) {
             return s->AcceptsEscapee(character, count) && (!needsDepot || s->HasLinkedDepot());
         })) {
        // Distance and connection are measured to the transport's gathering position, not to the
        // spawn point's own. Height is left out of the distance.
        TVector3 point = spawn->GetSpawnPosition();
        float dx = point.x - position.x;
        float dy = point.y - position.y;
        float squared = dx * dx + dy * dy;
        // The distance is compared first, so the grid is only asked about points that could win.
        // With squared distances 9, 25 and 4, the second is skipped unasked and the third replaces
        // the first if it is connected. On a tie the later connected point wins.
        if (squared > bestDistance || !GetWorldGrid().ArePositionsConnected(point, position, accessLevel)) continue;
        best = spawn;
        bestDistance = squared;
    }
    return best;
}

// Takes the first match in instance-table order, so the same table and state give the same point,
// with no random draw. Busy and dynamic points count too, but a linked depot is required.
TEntSpawn* FindSpawnPointAccepting(TEntCharacter* character, int32_t count) {
    std::vector<TEntSpawn*> found =
        Collect([&](TEntSpawn* s) { return s->HasLinkedDepot() && s->AcceptsEscapee(character, count); });
    return found.empty() ? nullptr : found.front();
}

// --- Console ---

namespace {

void PrintList(const char* title, const char* underline, const std::vector<TEntCharacter*>& list) {
    // An empty list prints nothing, not even its title.
    if (list.empty()) return;
    TCCmd::Output(title);
    TCCmd::Output(underline);
    for (TEntCharacter* character : list) {
        TString line;
        line.SPrintf("%u: %s", character->GetEntityID(), character->GetName().GetData());
        TCCmd::Output(line);
    }
}

void ShowSpawns(const TCCmd::TText&) {
    TCCmd::Output("--------------Spawns Active--------------");
    TEntSpawn::GetInstances().ForEach([](TEntSpawn* spawn) {
        TString line;
        line.SPrintf("%s %d %s", spawn->IsDynamic() ? "DYNAMIC" : "STATIC", int(spawn->GetEntityID()),
                     spawn->GetTextDescription().GetData());
        TCCmd::Output(line);
    });
    TCCmd::Output("------------------------------------------------");
}

void ShowSpawnInfo(const TCCmd::TText& arguments) {
    char* end = nullptr;
    unsigned long id = std::strtoul(arguments.GetData(), &end, 10);
    // When the argument holds no number, strtoul leaves end at the start of the text, and the
    // command stops without looking up ID 0.
    if (end == arguments.GetData()) return;
    TEntSpawn* spawn = TEntSpawn::GetInstances().Find(uint32_t(id));
    if (!spawn) return;
    TArrivalTransport* transport = spawn ? spawn->GetTransport() : nullptr;
    if (!transport) return;
    PrintList("Arrivals", "________", transport->GetPassengers());
    PrintList("Escapees", "________", transport->GetWaitingCharacters());
    PrintList("Disembarkers", "____________", transport->GetDisembarkers());
}

TGameCommand ShowSpawnsCommand("ShowSpawns", "Lists the active spawn points in the game. Syntax: ShowSpawns",
                               ShowSpawns);
TGameCommand ShowSpawnInfoCommand("ShowSpawnInfo",
                                  "Show's all the info about characters we're waiting for. Syntax: ShowSpawnInfo <id> ",
                                  ShowSpawnInfo);

} // namespace
