#include "DravexGame/AI/Minion/Orders/RunAwayOrder.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cmath>

TGridTile* PickFleeTile(TEntCharacter* character, const TVector3& threat, float distance) {
    TVector3 from = character->GetPosition();
    TVector3 away(from.x - threat.x, from.y - threat.y, 0.0f);
    float length = std::sqrt(away.x * away.x + away.y * away.y);
    // Straight at the threat's own spot: flee along +y.
    if (length < 1e-4f)
        away = TVector3(0.0f, 1.0f, 0.0f);
    else
        away = TVector3(away.x / length, away.y / length, 0.0f);
    TVector3 goal(from.x + away.x * distance, from.y + away.y * distance, from.z);
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* tile = grid.FindNearestFreeTile(goal, goal, 4);
    if (!tile || TVector3::GetDistSq2d(tile->mCentre, from) < 1.0f) return nullptr;
    if (!grid.ArePositionsConnected(from, tile->mCentre, character->GetAccessLevel())) return nullptr;
    return tile;
}

TRunAwayOrder::TRunAwayOrder(TEntCharacter* threat) : TTargetCharacterOrder(threat) {}

bool TRunAwayOrder::Process(TEntMinion* minion) {
    if (mAlreadyRunAway) return true;
    mAlreadyRunAway = true;
    TEntCharacter* threat = GetTargetCharacter();
    TVector3 from = threat ? threat->GetPosition() : minion->GetPosition();
    TGridTile* tile = PickFleeTile(minion, from, kFleeDistance);
    if (!tile) return true;
    minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    return false;
}

TError TRunAwayOrder::Load(TAsciiInFilter& filter) {
    TError result = TTargetCharacterOrder::Load(filter);
    LoadFlag(filter, "AlreadyRunAway", mAlreadyRunAway);
    return result;
}

TError TRunAwayOrder::Save(TAsciiOutFilter& out) {
    TError result = TTargetCharacterOrder::Save(out);
    SaveFlag(out, "AlreadyRunAway", mAlreadyRunAway);
    return result;
}
