/*
 * Keeps the one world-domination manager and the world-wide figures it holds: the regions,
 * information level, modifiers, agency heat and cash on its way home. GetWorldDominationManager
 * makes the manager on first need, and AddToGame then publishes it in gManager before creating the
 * regions. From there Process drives the missions, heat, memory, returning henchmen and cash once
 * a frame. Save leaves several values out during an island transfer, and PostLoad rebuilds the
 * counts and resolves the event log's IDs after Load has read the record.
 */
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "Platform/Tracewell/Tracewell.h"

#include "DravexGame/System/RecordText.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/WorldMap/WorldMapParts.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cstdio>

namespace {

// The current manager, held without a reference. AddToGame and PostLoad set it, and Destroy and
// the destructor clear it if it still points at the manager that is going.
TEntWorldDominationManager* gManager = nullptr;

// The five numbers of a thresholds line, read one after another.
void ReadThresholds(std::array<int32_t, 5>& thresholds) {
    int at = 0;
    TKeywordString value = GetKeywordLine().ReadValue();
    for (int32_t& threshold : thresholds) {
        int number = 0;
        if (!value.ReadNextNumber(&number, &at, at)) {
            // A short line keeps the thresholds read so far and leaves the rest at their earlier
            // values.
            ReportKeywordError("five thresholds expected");
            return;
        }
        threshold = number;
    }
}

void ReadJusticePresenceModifier(TEntWorldDominationManagerDescription& description) {
    int at = 0, increment = 0, interval = 0;
    TKeywordString value = GetKeywordLine().ReadValue();
    // Both numbers go into locals first, so a faulty line changes neither field.
    if (!value.ReadNextNumber(&increment, &at, at) || !value.ReadNextNumber(&interval, &at, at)) {
        ReportKeywordError("an increment and an interval expected");
        return;
    }
    description.mJusticePresenceIncrement = increment;
    description.mJusticePresenceIncrementInterval = interval;
}

bool WritingIslandTransfer() { return GetIslandTransfer().IsTransferring(); }

} // namespace

// --- Description ---

TError TEntWorldDominationManagerDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntityDescription::ReadAscii(filter);
    for (;;) {
        // The equals sign in "ChanceOfJusticePresence=" tells it from the longer
        // "ChanceOfJusticePresenceModifier", which begins with the same letters. Case numbers
        // follow the order of this list, from 0.
        int key = MatchKeyword(&filter, 15, "---", "PlottingDecay", "PlottingInterval", "LootingInterval",
                               "ChanceOfJusticePresence=", "JusticePresenceCheckInterval", "HenchmanReturnDelay",
                               "AttritionFocusDuration", "ActFocusDuration", "CharacterFocusDuration", "HidingDuration",
                               "PlottingRatingThresholds", "LootingRatingThresholds", "ToughnessRatingThresholds",
                               "ChanceOfJusticePresenceModifier");
        if (key < 0) break;
        switch (key) {
        case 1: ReadKeywordInteger(mPlottingDecay); break;
        case 2: ReadKeywordFloat(mPlottingInterval); break;
        case 3: ReadKeywordFloat(mLootingInterval); break;
        case 4: ReadKeywordInteger(mChanceOfJusticePresence); break;
        case 5: ReadKeywordFloat(mJusticePresenceCheckInterval); break;
        case 6: ReadKeywordFloat(mHenchmanReturnDelay); break;
        case 7: ReadKeywordFloat(mAttritionFocusDuration); break;
        case 8: ReadKeywordFloat(mActFocusDuration); break;
        case 9: ReadKeywordFloat(mCharacterFocusDuration); break;
        case 10: ReadKeywordFloat(mHidingDuration); break;
        case 11:
        case 12:
        // The three threshold keywords stand next to each other in the list, so key - 11 gives the
        // rating kind 0, 1 or 2 that GetRating uses as its index.
        case 13: ReadThresholds(mRatingThresholds[size_t(key - 11)]); break;
        case 14: ReadJusticePresenceModifier(*this); break;
        default: break;
        }
    }
    if (mChanceOfJusticePresence <= 0) {
        // It divides the justice-presence chance of every region.
        ReportKeywordError("ChanceOfJusticePresence must be above 0; 100 used");
        mChanceOfJusticePresence = 100;
    }
    return result;
}

// Counts how many thresholds the value has reached, which needs them in rising order. With 10, 20,
// 30, 40, 50 a value of 25 gives 2, or 5 - 2 = 3 for toughness, where a higher value means a lower
// rating. An unknown kind gives 0.
int32_t TEntWorldDominationManagerDescription::GetRating(int32_t kind, int32_t value) const {
    if (kind < 0 || kind > 2) return 0;
    const std::array<int32_t, 5>& thresholds = mRatingThresholds[size_t(kind)];
    int32_t i = 0;
    while (i < 5 && value >= thresholds[size_t(i)]) ++i;
    return kind == RatingToughness ? 5 - i : i;
}

// --- The singleton ---

TEntWorldDominationManager* FindWorldDominationManager() { return gManager; }

// Gives the current manager and creates it if need be, so a call can add entities to the level.
// Code that must not cause this uses FindWorldDominationManager. The result can be null.
TEntWorldDominationManager* GetWorldDominationManager() {
    if (gManager) return gManager;
    // A level without the world map's descriptions has no manager; no entity
    // ID is spent on trying.
    if (!FindEntityDescription(TEntWorldDominationManager::kDescriptionID)) return nullptr;
    TEntity* entity = CreateEntityAtOrigin(TEntWorldDominationManager::kDescriptionID, NewEntityID());
    auto* manager = dynamic_cast<TEntWorldDominationManager*>(entity);
    if (!manager) {
        // A description of another type under the manager's ID.
        if (entity) entity->Destroy();
        return nullptr;
    }
    // AddToGame sets gManager, which is why the function can return that at the end.
    manager->AddToGame(GetGameSession()->GetLocalPlayer());
    // An interface built before the manager came about (a level that starts
    // without one) builds its table now, as a loaded game's interface does
    // at once: the table's entities then exist from the same moment in a
    // game and in its save loaded.
    if (!GetWorldGrid().IsLoading()) PopulateWorldMapTable();
    return gManager;
}

// A henchman on his way back is still an active entity though his region has lost him, so the
// manager's list is asked as well.
bool IsLostMinion(const TEntity* minion) {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    return !minion->IsActive() || (manager && manager->IsReturningHenchman(minion));
}

float GetWorldDominationLootingInterval() {
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    return manager ? manager->GetLootingInterval() : 0.0f;
}

// Adds up the cash of the regions where stealing goes on and applies world modifier 4 to the total
// as a percentage: 200 with a modifier of 25 gives 200 * 125 / 100 = 250. Scaling the sum instead
// of each region rounds just once.
int32_t GetWorldDominationIncome() {
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    if (!manager) return 0;
    int32_t total = 0;
    for (uint32_t i = 0; i < uint32_t(TEntWorldDominationManager::kRegionCount); ++i) {
        TEntWorldRegion* region = manager->GetRegionByIndex(i);
        if (region && region->GetActivity() == TEntWorldRegion::Stealing) total += region->GetCash(false);
    }
    return total * (manager->GetWorldModifier(4) + 100) / 100;
}

// --- Life ---

TEntWorldDominationManager::~TEntWorldDominationManager() {
    if (gManager == this) gManager = nullptr;
    ReleaseRegions();
    ReleaseMissionLists();
}

const TEntWorldDominationManagerDescription* TEntWorldDominationManager::GetManagerDescription() const {
    return dynamic_cast<const TEntWorldDominationManagerDescription*>(GetDescription());
}

void TEntWorldDominationManager::AddToGame(TPlayer* player) {
    TEntity::AddToGame(player);
    // Set before the regions are made, so a call to GetWorldDominationManager during their
    // creation finds this manager and does not start a second one.
    gManager = this;
    if (!GetWorldGrid().IsLoading()) CreateRegions();
    LinkProcessList(this);
}

void TEntWorldDominationManager::CreateRegions() {
    for (int32_t i = 0; i < kRegionCount; ++i) {
        // Regions without a description in this level are passed over before an entity ID is spent
        // on them; their places in mRegions can stay null, and loops over the regions check for
        // that.
        if (!FindEntityDescription(kFirstRegionID + uint32_t(i))) continue;
        TEntity* region = CreateEntityAtOrigin(kFirstRegionID + uint32_t(i), NewEntityID());
        if (!region) continue;
        region->AddToGame(GetGameSession()->GetLocalPlayer());
        if (!dynamic_cast<TEntWorldRegion*>(region)) region->Destroy();
    }
}

// Gives back the reference RegisterRegion took on each region. The slots are cleared, so the
// destructor can call this again after Destroy without releasing twice.
void TEntWorldDominationManager::ReleaseRegions() {
    for (TEntWorldRegion*& region : mRegions) {
        if (region) region->Release();
        region = nullptr;
    }
}

void TEntWorldDominationManager::Destroy() {
    // True for the current manager until its first Destroy, so the releases and the unlinking are
    // not repeated by a second call.
    if (gManager == this) {
        gManager = nullptr;
        ReleaseRegions();
        ReleaseMissionOrder();
        UnlinkProcessList(this);
    }
    TEntity::Destroy();
}

TEntWorldRegion* TEntWorldDominationManager::GetRegion(uint32_t descriptionID) const {
    // An ID below the first region's wraps round to a very large unsigned number, so the single
    // upper bound in GetRegionByIndex rejects it too.
    return GetRegionByIndex(descriptionID - kFirstRegionID);
}

TEntWorldRegion* TEntWorldDominationManager::GetRegionByIndex(uint32_t index) const {
    return index < uint32_t(kRegionCount) ? mRegions[index] : nullptr;
}

void TEntWorldDominationManager::RegisterRegion(TEntWorldRegion* region) {
    if (!region || !region->GetDescription()) return;
    uint32_t index = region->GetDescription()->GetDescriptionID() - kFirstRegionID;
    // A region already in its slot returns here, which keeps it from being counted a second time.
    // A different region under the same index takes the slot over, and the old one is released.
    if (index >= uint32_t(kRegionCount) || mRegions[index] == region) return;
    region->AddRef();
    if (mRegions[index]) mRegions[index]->Release();
    mRegions[index] = region;
}

// --- Information level ---

void TEntWorldDominationManager::AdjustInfoLevel(int32_t delta) {
    mActualInfoLevel += delta;
    if (delta > 0 && mActualInfoLevel >= mCurrentInfoLevel) {
        mCurrentInfoLevel = mActualInfoLevel;
        mMemoryTimeLeft = -1.0f;
    } else if (delta <= 0 && mMemoryTimeLeft < 0.0f) {
        // Starts the countdown only when none is running, so further losses do not lengthen the
        // memory.
        mMemoryTimeLeft = float(mMemoryLength);
    }
}

void TEntWorldDominationManager::AdjustMemoryLength(int32_t delta) {
    mMemoryLength += delta;
    mMemoryTimeLeft += float(delta);
    if (mMemoryTimeLeft < 0.0f) mCurrentInfoLevel = mActualInfoLevel;
}

// The current level drops to the actual one in the frame where the time passes below zero; after
// that the first line returns at once.
void TEntWorldDominationManager::CountDownMemory(float seconds) {
    if (mMemoryTimeLeft < 0.0f) return;
    mMemoryTimeLeft -= seconds;
    if (mMemoryTimeLeft < 0.0f) mCurrentInfoLevel = mActualInfoLevel;
}

// --- World modifiers ---

void TEntWorldDominationManager::AddWorldModifier(int32_t index, int32_t delta) {
    if (index >= 0 && index < kWorldModifierCount) mWorldModifiers[size_t(index)] += delta;
}

int32_t TEntWorldDominationManager::GetWorldModifier(int32_t index) const {
    // An index out of range reads as 0, which the percentage formulas take as no change.
    return index >= 0 && index < kWorldModifierCount ? mWorldModifiers[size_t(index)] : 0;
}

float TEntWorldDominationManager::GetLootingInterval() const {
    const TEntWorldDominationManagerDescription* description = GetManagerDescription();
    float interval = description ? description->mLootingInterval : 0.0f;
    // Modifier 1 is a percentage on top of 100: an interval of 60 seconds with a modifier of -50
    // becomes 50 * 60 * 0.01 = 30 seconds.
    return float(GetWorldModifier(1) + 100) * interval * 0.01f;
}

// --- Per frame ---

void TEntWorldDominationManager::Process() {
    float seconds = GetGameTimer().GetFrameStepSeconds();
    LaunchGathered();
    OrderUnfilledRequests();
    // However many changes set the flag, the heat is worked out once here. The flag is cleared
    // first, so a change marked during the update is kept for the next frame.
    if (mHeatDirty) {
        mHeatDirty = false;
        UpdateAgencyHeat(false);
    }
    KeepMissionSpawnPoint();
    Depart();
    BringBackWaiting();
    CountDownMemory(seconds);
    ReturnHenchmen(seconds);
    DeliverCash(seconds);
}

// Brings the collected cash home as a briefcase at the depot point of a spawn point. Each early
// return leaves mCashToReturn untouched, and the delivery is tried again when the ticker next
// comes due.
void TEntWorldDominationManager::DeliverCash(float seconds) {
    if (mCashTicker.Tick(seconds) < 1 || mCashToReturn <= 0) return;
    // The money waits, growing no further, until the base has a spawn
    // point that takes characters in and a depot linked to it.
    TEntSpawn* spawn = FindSpawnPointAccepting(nullptr, 100);
    if (!spawn) return;
    const TVector3 position = spawn->GetLinkedDepotPoint();
    uint32_t briefcaseID = GetDefaultItemDescription(0);
    auto* briefcase =
        dynamic_cast<TEntBriefcase*>(CreateEntity(briefcaseID, position, kIdentityOrientation, NewEntityID()));
    if (!briefcase) return;
    briefcase->AddToGame(GetPlayer());
    // World modifier 4 is applied at delivery, not when the cash is collected: 500 with a modifier
    // of 20 puts 120 * 500 / 100 = 600 in the briefcase.
    briefcase->SetMoney((GetWorldModifier(4) + 100) * mCashToReturn / 100, 1);
    TracewellDebugPrintf("World map: $%d comes home in briefcase %u\n",
                         (GetWorldModifier(4) + 100) * mCashToReturn / 100, briefcase->GetEntityID());
    // Cleared last, after the money is in the briefcase, so that a failed creation loses none of
    // it.
    mCashToReturn = 0;
}

// Sums the heat of the regions under each law agency and hands the agency its total. With print
// set, the regions' workings are shown as well.
void TEntWorldDominationManager::UpdateAgencyHeat(bool print) {
    char line[256];
    for (int32_t agencyIndex = 0; agencyIndex < kAgencyCount; ++agencyIndex) {
        TEntLawAgency* agency = FindLawAgency(agencyIndex);
        if (!agency) continue;
        const char* name = agency->GetTextDescription().GetData();
        if (!name) name = "";
        if (print) {
            ConsolePrint(name);
            ConsolePrint("-----");
        }
        int32_t sum = 0;
        for (TEntWorldRegion* region : mRegions) {
            const TEntWorldRegionDescription* description = region ? region->GetRegionDescription() : nullptr;
            // The mRegion of a region's description is compared with the agency index here, so it
            // names the agency the region belongs to, not the region's own index.
            if (!description || description->mRegion != agencyIndex) continue;
            if (print) region->CalculateHeat(true);
            sum += region->GetHeat();
        }
        if (print && sum > 0) {
            std::snprintf(line, sizeof(line), "Total %s Heat: %i", name, sum);
            ConsolePrint(line);
            ConsolePrint("");
        }
        // Outside the print condition, and also done for a sum of 0, so an agency whose regions
        // have cooled down loses its old heat.
        agency->SetWorldHeat(sum);
    }
}

// Enabling also makes one entity description available to the local player; disabling does not
// take that back.
void TEntWorldDominationManager::SetEnabled(bool enabled) {
    mEnabled = enabled;
    if (!enabled) return;
    if (TPlayer* player = GetGameSession()->GetLocalPlayer())
        player->SetEntityAvailable(kEnabledEntityDescription, true, true, true);
}

// Picks one of the agency's first four regions by chance and places the piece there. A pick of 2
// passes over two matching regions and uses the third; if the agency has too few regions for the
// pick, the result is null.
TEntity* TEntWorldDominationManager::CreateAttritionInAgencyRegion(int32_t agency, uint32_t descriptionID) {
    int32_t skip = PickGameRandomIndex(4);
    for (TEntWorldRegion* region : mRegions) {
        const TEntWorldRegionDescription* description = region ? region->GetRegionDescription() : nullptr;
        if (!description || description->mRegion != agency) continue;
        if (skip-- == 0) return region->CreateAttritionPiece(descriptionID, 2);
    }
    return nullptr;
}

// --- Record ---

TError TEntWorldDominationManager::Save(TAsciiOutFilter& filter) {
    TError result = TEntity::Save(filter);
    SaveMissions(filter);
    // During an island transfer the memory, information levels, world modifiers, cash ticker and
    // event queue are left out, while missions, cash and henchmen are still written.
    if (!WritingIslandTransfer()) {
        filter.SPrintf("MemoryTimeLeft=%s\nCurrentInfoLevel=%d\nActualInfoLevel=%d\nMemoryLength=%d\n",
                       ExactFloatText(mMemoryTimeLeft).text, mCurrentInfoLevel, mActualInfoLevel, mMemoryLength);
        for (int32_t i = 0; i < kWorldModifierCount; ++i)
            filter.SPrintf("WorldModifier=%d,%d\n", i, mWorldModifiers[size_t(i)]);
    }
    filter.SPrintf("CashToReturn=%d\n", mCashToReturn);
    // To the float's last bit: a loaded game delivers the cash in the frame
    // the saved one would.
    if (!WritingIslandTransfer()) filter.SPrintf("CashTickerTimeLeft=%.9g\n", double(mCashTicker.GetTimeLeft()));
    // Written only for a disabled manager. Load can clear mEnabled but has no keyword that sets
    // it, so a record without this line leaves the flag as it was.
    if (!mEnabled) filter.SPrintf("Disabled\n");
    SaveHenchmen(filter);
    if (!mEventLog.IsEmpty() && !WritingIslandTransfer()) {
        filter.SPrintf("EventQueue\n");
        mEventLog.WriteAscii(filter);
    }
    // Load stops at this line, so whatever a later change adds to the record has to be written
    // before it.
    filter.SPrintf("---\n");
    return result;
}

namespace {

void ReadWorldModifier(std::array<int32_t, TEntWorldDominationManager::kWorldModifierCount>& modifiers) {
    int at = 0, index = 0, value = 0;
    TKeywordString text = GetKeywordLine().ReadValue();
    if (!text.ReadNextNumber(&index, &at, at) || !text.ReadNextNumber(&value, &at, at)) {
        ReportKeywordError("WorldModifier needs an index and a value");
        return;
    }
    if (index < 0 || index >= TEntWorldDominationManager::kWorldModifierCount) {
        ReportKeywordError("WorldModifier index %d is not 0 to 4; line ignored", index);
        return;
    }
    // Replaces the stored value, unlike AddWorldModifier, so reading a record does not add to what
    // is already there.
    modifiers[size_t(index)] = value;
}

} // namespace

TError TEntWorldDominationManager::Load(TAsciiInFilter& filter) {
    TError result = TEntity::Load(filter);
    for (;;) {
        // Case numbers are places in this list, and LoadMissionKey is given the same numbers, so
        // reordering the keywords means changing both.
        int key = MatchKeyword(&filter, 22, "---", "RequestedID", "RequestedForRegion", "FilledByMinion",
                               "FinishRequest", "MissionOrder", "WaitingForSpawn", "WaitingToBeReturned",
                               "ReturnRequest", "MemoryTimeLeft", "CurrentInfoLevel", "ActualInfoLevel", "MemoryLength",
                               "PlottingBonus", "ReturningHenchman", "ReturningDelay", "CashToReturn",
                               "LootingModifier", "Disabled", "WorldModifier", "EventQueue", "CashTickerTimeLeft");
        if (key < 0) break;
        if (key == 0) break;
        switch (key) {
        case 9: ReadKeywordFloat(mMemoryTimeLeft); break;
        case 10: ReadKeywordInteger(mCurrentInfoLevel); break;
        case 11: ReadKeywordInteger(mActualInfoLevel); break;
        case 12: ReadKeywordInteger(mMemoryLength); break;
        case 16: ReadKeywordInteger(mCashToReturn); break;
        case 18: mEnabled = false; break;
        case 19: ReadWorldModifier(mWorldModifiers); break;
        case 20: mEventLog.ReadAscii(filter); break;
        // An older record has none: the first delivery comes a second after the load.
        case 21: {
            float left = mCashTicker.GetTimeLeft();
            if (!ReadKeywordFloat(left)) break;
            // A time left longer than the interval cannot come from a running ticker, so such a
            // line is reported and the ticker keeps the time it had.
            if (left > mCashTicker.GetInterval())
                ReportKeywordError("CashTickerTimeLeft %g is longer than the delivery interval; line ignored",
                                   double(left));
            else
                mCashTicker.SetTimeLeft(left);
            break;
        }
        // Minion references: during an island transfer each brings its
        // minion (and a henchman's record) to the new island.
        case 3: mRequestRead.mLoadedMinionID = ReadEntityReferenceID(filter); break;
        case 7: mLoadedWaitingIDs.push_back(ReadEntityReferenceID(filter)); break;
        case 14: mHenchmanReadID = ReadEntityReferenceID(filter); break;
        default: LoadMissionKey(key); break;
        }
    }
    return result;
}

// Finishes what Load could only note down as IDs. The manager is made current before the counts
// are rebuilt and the event log resolves its references, so code reached from either can find it.
TError TEntWorldDominationManager::PostLoad() {
    TError result = TEntity::PostLoad();
    gManager = this;
    RebuildCounts();
    mEventLog.ResolveIDs();
    return result;
}
