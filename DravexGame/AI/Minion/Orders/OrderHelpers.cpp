#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/RouteServicesPending.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

TGridTile* FindStandingTile(const TEntMinion* minion) {
    const TVector3& position = minion->GetPosition();
    TGridTile* tile = WorldToTile(position);
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(position, position, 2);
    return tile;
}

bool IsMinionOfType(const TEntMinion* minion, std::initializer_list<int32_t> typeIndexes) {
    if (minion->IsKindOf(ET_Henchman)) return false;
    const TEntMinionDescription* description = minion->GetMinionDescription();
    int32_t index = description ? description->GetMinionTypeIndex() : -1;
    return std::find(typeIndexes.begin(), typeIndexes.end(), index) != typeIndexes.end();
}

bool IsBuildAreaClear(TEntScenery* piece) {
    bool clear = true;
    for (TEntCharacter* character : GetAllCharacters()) {
        if (!character->IsActive()) continue;
        TGridTile* under = WorldToTile(character->GetPosition());
        const std::vector<TGridTile*>& tiles = piece->GetCoveredTiles();
        if (std::find(tiles.begin(), tiles.end(), under) == tiles.end()) continue;
        clear = false;
        if (!character->HasActions()) character->StepOffBlockedTile();
    }
    return clear;
}

bool IsFootprintRestricted(TEntScenery* piece) {
    constexpr uint32_t kRestricted = TileFlagPlannedSite | TileFlagInternalWalls | TileFlagExternalWalls;
    for (TGridTile* tile : piece->GetCoveredTiles())
        if (tile->mFlags & kRestricted) return true;
    return false;
}

bool TBuildAreaWait::GiveUp(TEntMinion* minion) {
    TTime now = GetGameTimer().GetFrameTime();
    if (!mWaiting) {
        mWaiting = true;
        mStarted = now;
    }
    if (now - mStarted <= TTime::MakeSecondsFromInt(11)) return false;
    TGridTile* walk = GetWorldGrid().FindRandomWalkTile(minion->GetPosition(), 8);
    if (walk) minion->QueueAction(new TCEntityActionMoveTo(walk->mCentre, 0.0f), 0);
    return true;
}

void TBuildAreaWait::Save(TAsciiOutFilter& out, bool alwaysWriteTime) const {
    out.SPrintf("WaitingForBuildAreaToClear=%s\n", mWaiting ? "true" : "false");
    if (mWaiting || alwaysWriteTime)
        out.SPrintf("TimeWaitStarted=%d\n", (mStarted - GetGameTimer().GetFrameTime()).GetIntMilliSeconds());
}

void TBuildAreaWait::Read(int key) {
    if (key == 0) mWaiting = ReadRecordBool();
    if (key == 1) mStarted = GetGameTimer().GetFrameTime() + TTime(int64_t(ReadRecordMilliseconds()) * 1000);
}
