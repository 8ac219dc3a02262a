// Once a second a group places its able members around the point its leader
// is heading for: a wedge behind the leader for groups of agents, a line
// abreast with one behind for all others. Only DesiredPosition is set; the
// agent actions walk the followers there.
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cfloat>

namespace {

struct TFormationSlot {
    int mReference;
    float mDX;
    float mDY;
};

constexpr TFormationSlot kAgentFormation[TEntAgentGroup::kMaxGroupSize] = {
    {0, 0, 0}, {0, -2, -2}, {0, 0, -2}, {0, 2, -2}, {1, -2, -2}, {1, 0, -2}, {2, 0, -2}};
constexpr TFormationSlot kOtherFormation[TEntAgentGroup::kMaxGroupSize] = {
    {0, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, -2}, {0, 2, -2}, {0, -2, -2}, {0, -4, 0}};

float DistanceSquared2D(const TVector3& a, const TVector3& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// An offset in the leader's frame (y along its facing) turned into the world.
TVector3 TurnOffset(const TEntAgent* leader, float dx, float dy) {
    TVector3 forward;
    leader->GetOrientation().GetUnitYRotVector(forward);
    // The right-hand side of the facing in the ground plane.
    TVector3 right(forward.y, -forward.x, 0.0f);
    return TVector3(right.x * dx + forward.x * dy, right.y * dx + forward.y * dy, 0.0f);
}

} // namespace

void TEntAgentGroup::UpdateFormation() {
    TEntAgent* leader = mLeader;
    if (!leader || leader->IsIncapacitated() || !leader->IsInGame()) return;
    mFormationAgents.clear();
    mFormationAgents.push_back(leader);
    for (TEntAgent* member : mMembers)
        if (member != leader && !member->IsIncapacitated() && member->IsInGame() && member->IsBehaviourEnabled())
            mFormationAgents.push_back(member);
    size_t count = mFormationAgents.size();
    if (count < 2 || count > size_t(kMaxGroupSize)) return;

    // Where the leader is heading: its direct move's target only while that
    // move runs, else its route's (a finished direct move leaves its last
    // target behind, and a loaded game has none).
    TVector3 target = leader->GetPosition();
    if (leader->HasPath() || leader->IsMovingDirectly()) {
        target = leader->GetMoveTarget();
        bool set = (leader->GetAgentFlags() & kAgentDesiredPositionValid) != 0;
        if (set && DistanceSquared2D(target, leader->GetDesiredPosition()) == 0.0f) return;
    }
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* centre = WorldToTile(target);
    if (!centre || centre->IsSolid()) return;
    leader->SetDesiredPosition(target);
    if (!centre->mRoom) return;

    const TFormationSlot* table = IsAgentType() ? kAgentFormation : kOtherFormation;
    std::vector<TGridTile*>& chosen = mFormationTiles;
    chosen.clear();
    chosen.push_back(centre);
    std::vector<TGridTile*> slotTiles(count, centre);
    auto fits = [&](TGridTile* tile) {
        return tile && !tile->IsSolid() && tile->HasFreeQuad() &&
               std::find(chosen.begin(), chosen.end(), tile) == chosen.end() && AgentCanReach(leader, tile->mCentre);
    };
    for (size_t slot = 1; slot < count; ++slot) {
        const TFormationSlot& entry = table[slot];
        const float candidates[3][2] = {{entry.mDX, entry.mDY}, {entry.mDX, 0.0f}, {0.0f, entry.mDY}};
        TGridTile* found = nullptr;
        for (size_t from = size_t(entry.mReference); from < slot && !found; ++from) {
            for (const auto& candidate : candidates) {
                TVector3 point = slotTiles[from]->mCentre + TurnOffset(leader, candidate[0], candidate[1]);
                TGridTile* tile = WorldToTile(point);
                if (!fits(tile)) continue;
                found = tile;
                break;
            }
        }
        slotTiles[slot] = found ? found : centre;
        if (found) chosen.push_back(found);
    }
    for (float halfWidth = 2.0f; halfWidth <= 10.0f && chosen.size() < count - 1; halfWidth += 2.0f) {
        // The tiles on the ring of this half-width around the centre.
        int ring = int(halfWidth * 0.5f);
        int width = grid.GetWidth();
        int column = grid.GetTileIndex(centre) % width;
        int row = grid.GetTileIndex(centre) / width;
        for (int c = column - ring; c <= column + ring && chosen.size() < count - 1; ++c)
            for (int r = row - ring; r <= row + ring && chosen.size() < count - 1; ++r) {
                if (std::max(std::abs(c - column), std::abs(r - row)) != ring) continue;
                TGridTile* tile = grid.GetTile(c, r);
                if (tile && tile->IsWalkable() && fits(tile)) chosen.push_back(tile);
            }
    }
    chosen.erase(chosen.begin());
    for (size_t index = 1; index < count; ++index) {
        TEntAgent* agent = mFormationAgents[index];
        if (chosen.empty()) {
            agent->SetDesiredPosition(target);
            continue;
        }
        auto nearest = chosen.begin();
        float best = FLT_MAX;
        for (auto it = chosen.begin(); it != chosen.end(); ++it) {
            float squared = DistanceSquared2D((*it)->mCentre, agent->GetPosition());
            if (squared < best) {
                best = squared;
                nearest = it;
            }
        }
        agent->SetDesiredPosition((*nearest)->mCentre);
        chosen.erase(nearest);
    }
}
