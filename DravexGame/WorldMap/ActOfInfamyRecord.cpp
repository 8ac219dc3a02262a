// The act's block of the level file, its restoring after loading, the
// rewards in kind, and the console command that awards them.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A record names at most this many minions; more is a broken record.
constexpr size_t kMaxRecordMinions = 1024;

} // namespace

TError TEntActOfInfamy::Save(TAsciiOutFilter& filter) {
    TError result = TEntity::Save(filter);
    for (TEntCharacter* minion : mMinions) WriteEntityReference(filter, "Minion", minion);
    filter.SPrintf("RoundsRemaining=%d\nAttrition=%s\nTimeRemaining=%s\nTotalTime=%s\n", mRoundsRemaining,
                   ExactFloatText(mAttrition.GetTimeLeft()).text, ExactFloatText(mTimeRemaining).text,
                   ExactFloatText(mTotalTime).text);
    if (mLocked) filter.SPrintf("Locked\n");
    filter.SPrintf("State=%d\nCompleted=%d\n", mState, mCompleted);
    WriteDeathCounts(filter, "DeathList", mDeathList);
    return result;
}

TError TEntActOfInfamy::Load(TAsciiInFilter& filter) {
    TError result = TEntity::Load(filter);
    mLocked = false;
    for (;;) {
        int key = MatchKeyword(&filter, 10, "Minion", "RoundsRemaining", "Attrition", "TimeRemaining", "TotalTime",
                               "Locked", "State", "Completed", "InitialState", "DeathList");
        if (key < 0) break;
        switch (key) {
        case 0: {
            const uint32_t id = ReadEntityReferenceID(filter);
            if (!id) break;
            if (mLoadedMinionIDs.size() < kMaxRecordMinions)
                mLoadedMinionIDs.push_back(id);
            else
                ReportKeywordError("an act names more than %d minions", int(kMaxRecordMinions));
            break;
        }
        case 1: ReadKeywordInteger(mRoundsRemaining); break;
        case 2: {
            float timeLeft = mAttrition.GetTimeLeft();
            if (ReadKeywordFloat(timeLeft)) mAttrition.SetTimeLeft(timeLeft);
            break;
        }
        case 3: ReadKeywordFloat(mTimeRemaining); break;
        case 4: ReadKeywordFloat(mTotalTime); break;
        case 5: mLocked = true; break;
        case 6: {
            int32_t state = mState;
            if (!ReadKeywordInteger(state)) break;
            if (state >= Available && state <= WaitingForThresholds)
                mState = state;
            else
                ReportKeywordError("an act's State must be 0 to 5, not %d", int(state));
            break;
        }
        case 7: ReadKeywordInteger(mCompleted); break;
        case 8: {
            // Written by older saves; the act no longer keeps it.
            TRegionMinionStates unused;
            ReadRegionMinionStates(filter, unused);
            break;
        }
        case 9: ReadDeathCounts(filter, mDeathList); break;
        default: break;
        }
    }
    return result;
}

TError TEntActOfInfamy::PostLoad() {
    TError result = TEntity::PostLoad();
    ClearMinions();
    for (uint32_t id : mLoadedMinionIDs) {
        auto* minion = dynamic_cast<TEntCharacter*>(FindEntity(id));
        if (!minion) continue; // a minion lost with its record is left out
        minion->AddRef();
        mMinions.push_back(minion);
    }
    mLoadedMinionIDs.clear();
    mAttrition.SetInterval(LoadedAttritionInterval());
    if (mState == Running) JoinExclusions();
    return result;
}

// The record keeps the ticker's time left but not its interval. While an act
// runs, its time remaining is the ticker's time left plus one interval for
// each check after the next, which gives the interval back exactly; dividing
// the time remaining by the rounds would drop the part of the current
// interval already played, and each save and load would shorten the act.
float TEntActOfInfamy::LoadedAttritionInterval() const {
    const float timeLeft = mAttrition.GetTimeLeft();
    if (mRoundsRemaining > 1) {
        const float interval = (mTimeRemaining - timeLeft) / float(mRoundsRemaining - 1);
        if (interval > 0.0f) return interval;
    }
    if (mRoundsRemaining == 1 && timeLeft > 0.0f) return timeLeft;
    return mTimeRemaining / float(std::max(mRoundsRemaining, 1));
}

// --- Rewards in kind ---

namespace {

// Where rewards arrive: the depot point of the first spawn point that
// accepts characters, or nowhere.
bool FindRewardPlace(TVector3& place) {
    TEntSpawn* spawn = FindSpawnPointAccepting(nullptr, 1);
    if (!spawn) return false;
    place = spawn->GetLinkedDepotPoint();
    return true;
}

void RefundObject(TEntityDescription* description) {
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    if (!local) return;
    if (auto* block = dynamic_cast<TEntBuildingBlockDescription*>(description))
        local->AddMoney(1, block->GetPurchaseCost());
    local->AddToMessageLog(TGameEvent(EVENT_NO_PLACE_FOR_OBJECT, description, nullptr));
}

} // namespace

void AwardActualResource(TPlayer* player, TEntLawAgency* agency, uint32_t descriptionID, int32_t count) {
    TEntityDescription* description = FindEntityDescription(descriptionID);
    if (!description) return;
    TVector3 place;
    // Without a spawn point that takes characters nothing can arrive.
    if (!FindRewardPlace(place)) return;
    for (int32_t i = 0; i < count; ++i) {
        if (description->IsOfType(ET_Agent)) {
            if (agency) agency->CreateMissionTouristGroup(descriptionID, place);
        } else if (description->IsOfType(ET_Character) || description->IsOfType(ET_Item)) {
            TEntity* entity = CreateEntity(descriptionID, place, kIdentityOrientation, NewEntityID());
            if (entity) entity->AddToGame(player);
        } else if (description->IsOfType(ET_Object)) {
            if (!HasWorldGrid() || !PlaceNewObjectAt(descriptionID, place)) RefundObject(description);
        }
    }
}

// --- Console ---

namespace {

class TAwardObject : public TCCmd {
public:
    TAwardObject() : TCCmd("AwardObject", "Award an object. Syntax: AwardObject <num> <id>") {}
    void Execute(const TText& arguments) override {
        const char* text = arguments.GetData() ? arguments.GetData() : "";
        char* end = nullptr;
        long count = std::strtol(text, &end, 10);
        const char* rest = end;
        unsigned long id = end != text ? std::strtoul(rest, &end, 10) : 0;
        if (end == text || end == rest) {
            ConsolePrint("Error parsing params");
            return;
        }
        AwardActualResource(GetGameSession()->GetLocalPlayer(), FindLawAgency(0), uint32_t(id), int32_t(count));
    }
};

TAwardObject gAwardObject;

} // namespace

void UseActOfInfamyCommands() {}
