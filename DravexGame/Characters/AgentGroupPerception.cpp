// What an agent group sees: the tiles it has explored, the objects, items and
// characters it notices once a second and the purposes they serve, panic,
// the upkeep of its memory and the hostile characters it knows each frame.
#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/ClassCast.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/InstanceTables.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/LineOfSight.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds up what a group knows and turns it into targets. ScanEntities walks the instance tables
// and hands candidates to ConsiderObject and ConsiderCharacter, which test sight, write to the
// memory, ask ChoosePurpose whether the find matters and may panic the members. The explored tiles
// are a bit set, and exploring a tile also brings its room into the memory. UpdateCharacterMemory
// ages the sightings that UpdateTargets then reads, so it should run first for fresh targets;
// ChooseTarget and FindAttackerTarget pick from the resulting list. That list holds plain
// pointers, so a character dropped from the memory must leave it too.
constexpr int kOrthogonalDirections[4] = {0, 2, 4, 6};

bool IsTourist(const TEntAgentGroup& group) { return group.IsTouristType(); }

TEntRoom* RoomOf(TEntity* entity) {
    TGridTile* tile = WorldToTile(entity->GetPosition());
    return tile ? tile->mRoom : nullptr;
}

// A packed crate is rated by what it holds, the object its earmark names
// (itself when that is gone).
TEntity* RatedEntity(TEntity* entity) {
    auto* item = ClassCast<TEntItem>(entity);
    if (!item || item->GetItemType() != ItemPackedCrate) return entity;
    TEntity* packed = FindEntity(item->GetEarmarkedForEntityID());
    return packed ? packed : entity;
}

float GroundDistance(const TEntity* a, const TEntity* b) {
    float dx = b->GetPosition().x - a->GetPosition().x;
    float dy = b->GetPosition().y - a->GetPosition().y;
    return std::sqrt(dx * dx + dy * dy);
}

// The target's tile, the nearest free one when it stands on a solid tile.
TGridTile* TargetTile(const TEntCharacter* target) {
    const TVector3& position = target->GetPosition();
    TGridTile* tile = WorldToTile(position);
    // The result may still be null, and both target pickers pass over a character without a tile.
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(position, position, 2);
    return tile;
}

// The member can walk up to the tile, or has a long-range weapon that
// reaches the distance.
bool CanStrikeFrom(TEntAgent* member, const TGridTile* tile, float distance) {
    if (AgentCanReach(member, tile->mCentre)) return true;
    TEntWeapon* weapon = member->FindLongRangeWeapon();
    return weapon && weapon->GetRange() > distance;
}

// Where the members stand and how far each sees, taken once for a look
// round (nobody moves during it): no member can see what stands beyond
// every member's range, so the round passes over what the memory does not
// hold there.
class TLookouts {
public:
    explicit TLookouts(const std::vector<TEntAgent*>& members) {
        // Members are taken whether conscious or not, so this filter can let too much through but
        // does not hide anything a conscious member could see; the full sight check comes later.
        for (const TEntAgent* member : members)
            mLookouts.push_back({member->GetPosition().x, member->GetPosition().y, member->GetFOVRange()});
    }
    // The same test as a member's own sight check makes first.
    bool InRange(const TEntity* entity) const {
        const TVector3& target = entity->GetPosition();
        for (const TLookout& lookout : mLookouts) {
            float dx = target.x - lookout.mX;
            float dy = target.y - lookout.mY;
            // Squares are compared to spare the root, and the edge is outside: with range 10 and
            // an offset of 6 and 8, 100 > 100 fails.
            if (lookout.mRange * lookout.mRange > dx * dx + dy * dy) return true;
        }
        return false;
    }

private:
    struct TLookout {
        float mX, mY, mRange;
    };
    std::vector<TLookout> mLookouts;
};

} // namespace

bool AgentCanReach(TEntCharacter* character, const TVector3& point) { return character->CanReach(point); }

// --- Exploration bits ---

bool TEntAgentGroup::IsTileExplored(int index) const {
    // Each word holds 32 tiles: index 70 is word 2, bit 6. Indexes outside the list, and all
    // indexes while the list is empty, count as unexplored.
    if (index < 0 || size_t(index / 32) >= mExploredTiles.size()) return false;
    return (mExploredTiles[size_t(index / 32)] >> (index % 32)) & 1u;
}

bool TEntAgentGroup::IsPositionExplored(const TVector3& position) const {
    TGridTile* tile = WorldToTile(position);
    return tile && IsTileExplored(GetWorldGrid().GetTileIndex(tile));
}

void TEntAgentGroup::RoomOfTileToMemory(TGridTile* tile) {
    // Does nothing for solid tiles, inactive rooms and rooms already known, so it can be called
    // freely for one tile after another.
    if (!mMemory || !tile || tile->IsSolid()) return;
    TEntRoom* room = tile->mRoom;
    if (room && room->IsActive() && !mMemory->KnowsRoom(room)) mMemory->GetRoomEntry(room);
}

void TEntAgentGroup::SetTileExplored(int index) {
    // An explored tile returns at once, so its room is offered to the memory just the first time.
    // A room built later over explored tiles therefore needs AddRoomToExplorerMemories or the full
    // refresh.
    if (index < 0 || size_t(index / 32) >= mExploredTiles.size() || IsTileExplored(index)) return;
    mExploredTiles[size_t(index / 32)] |= 1u << (index % 32);
    RoomOfTileToMemory(GetWorldGrid().GetTileByIndex(index));
}

void TEntAgentGroup::ExploreTile(int index) {
    // Unlike SetTileExplored, this offers the room to the memory even when the tile's bit is
    // already set.
    if (index < 0 || size_t(index / 32) >= mExploredTiles.size()) return;
    mExploredTiles[size_t(index / 32)] |= 1u << (index % 32);
    RoomOfTileToMemory(GetWorldGrid().GetTileByIndex(index));
}

void TEntAgentGroup::ExplorePosition(const TVector3& position) {
    if (TGridTile* tile = WorldToTile(position)) SetTileExplored(GetWorldGrid().GetTileIndex(tile));
}

void TEntAgentGroup::ExploreFromMember(TEntAgent* member, float angle) {
    if (!member->IsInGame()) return;
    TWorldLayout& grid = GetWorldGrid();
    const TVector3& position = member->GetPosition();
    ExplorePosition(position);
    TGridTile* own = WorldToTile(position);
    if (!own) return;
    TVector3 facing;
    member->GetOrientation().GetUnitYRotVector(facing);
    // Turns the facing by the given angle in radians, clockwise seen from above: facing (0, 1)
    // with a quarter turn gives c = 0 and s = -1, hence (1, 0).
    if (angle != 0.0f) {
        float c = std::cos(-angle);
        float s = std::sin(-angle);
        facing = TVector3(facing.x * c - facing.y * s, facing.x * s + facing.y * c, facing.z);
    }
    float range = member->GetFOVRange();
    float halfAngle = member->GetFOVAngle();
    int width = grid.GetWidth();
    int height = grid.GetHeight();
    // Tiles are 2 units wide, so halving a coordinate gives its column or row: x = 10 with range 8
    // spans columns 1 to 9. The clamp keeps each index inside the grid, which the loop relies on
    // when it uses the tile without a null check.
    int c0 = std::clamp(int(std::nearbyint((position.x - range) * 0.5f)), 0, width - 1);
    int c1 = std::clamp(int(std::nearbyint((position.x + range) * 0.5f)), 0, width - 1);
    int r0 = std::clamp(int(std::nearbyint((position.y - range) * 0.5f)), 0, height - 1);
    int r1 = std::clamp(int(std::nearbyint((position.y + range) * 0.5f)), 0, height - 1);
    int ownColumn = grid.GetTileIndex(own) % width;
    int ownRow = grid.GetTileIndex(own) / width;
    for (int column = c0; column <= c1; ++column)
        for (int row = r0; row <= r1; ++row) {
            int index = column + row * width;
            TGridTile* tile = grid.GetTileByIndex(index);
            if (IsTileExplored(index) || (tile->mFlags & (TileFlagInternalWalls | TileFlagExternalWalls))) continue;
            float dx = tile->mCentre.x - position.x;
            float dy = tile->mCentre.y - position.y;
            float squared = dx * dx + dy * dy;
            // The cheap distance and cone tests run before the costly sight walk. Tiles less than
            // 2 units away (squared below 4) skip that walk, but they must still lie within the
            // cone.
            if (squared >= range * range || !IsInViewCone2D(position, tile->mCentre, facing, halfAngle)) continue;
            // The walk explores what it crosses on the way.
            if (squared < 4.0f || HasLineOfSightBetweenTiles(ownColumn, ownRow, column, row, this))
                SetTileExplored(index);
        }
}

void TEntAgentGroup::ExploreEntity(TEntity* entity) {
    if (!entity->IsKindOf(ET_Object)) {
        ExplorePosition(entity->GetPosition());
        return;
    }
    TWorldLayout& grid = GetWorldGrid();
    // Seeing any part of an object reveals all tiles it covers; one that covers none falls back to
    // the tile under its position.
    std::vector<TGridTile*> tiles = CoveredTiles(entity);
    if (tiles.empty())
        if (TGridTile* under = WorldToTile(entity->GetPosition())) tiles.push_back(under);
    for (TGridTile* tile : tiles) SetTileExplored(grid.GetTileIndex(tile));
    if (!entity->IsKindOf(ET_Door)) return;
    // Through the door: the first tile of each linked area beyond it.
    for (TGridTile* tile : tiles) {
        if (!tile->mArea) continue;
        // Each door tile opens at most one tile per linked area, since the break ends the search
        // at the first direction that leads into it. The room beyond is recorded even if that tile
        // was already explored.
        for (TGridArea* linked : tile->mArea->mNeighbours)
            for (int direction : kOrthogonalDirections) {
                TGridTile* beyond = grid.GetNeighbourTile(tile, direction);
                if (!beyond || beyond->mArea != linked) continue;
                TEntRoom* room = beyond->mRoom;
                if (mMemory && room && room->IsActive() && !mMemory->KnowsRoom(room)) mMemory->GetRoomEntry(room);
                int index = grid.GetTileIndex(beyond);
                if (!IsTileExplored(index)) ExploreTile(index);
                break;
            }
    }
}

bool TEntAgentGroup::IsRoomExplored(TEntRoom* room) {
    TWorldLayout& grid = GetWorldGrid();
    TEntAgent* leader = GetLeader();
    // A reachable tile must be explored and have no unexplored open neighbour, even one in another
    // room. An unexplored tile the leader cannot reach is forgiven only outdoors or under a
    // finished object. Without a leader nothing counts as reachable, so the neighbour test drops
    // out; a room without tiles counts as explored.
    for (TGridTile* tile : room->GetTiles()) {
        bool reachable = leader && AgentCanReach(leader, tile->mCentre);
        if (IsTileExplored(grid.GetTileIndex(tile))) {
            if (!reachable) continue;
            for (int direction : kOrthogonalDirections) {
                TGridTile* next = grid.GetNeighbourTile(tile, direction);
                if (next && !next->IsSolid() && !IsTileExplored(grid.GetTileIndex(next))) return false;
            }
        } else if (reachable || (!room->IsOutdoorTileSet() && !(tile->mFlags & TileFlagFinishedObject))) {
            return false;
        }
    }
    return true;
}

void TEntAgentGroup::RefreshAllRoomMemories() {
    GetInstances().ForEach([](TEntAgentGroup* group) {
        if (!group->mMemory) return;
        TWorldLayout& grid = GetWorldGrid();
        // This only adds rooms and walks the whole grid for each group, so it suits a one-time
        // refresh better than a frequent call.
        for (int index = 0; index < grid.GetNumTiles(); ++index)
            if (group->IsTileExplored(index)) group->RoomOfTileToMemory(grid.GetTileByIndex(index));
    });
}

void TEntAgentGroup::AddRoomToExplorerMemories(TEntRoom* room) {
    if (!room || !room->IsActive()) return;
    TWorldLayout& grid = GetWorldGrid();
    GetInstances().ForEach([room, &grid](TEntAgentGroup* group) {
        if (!group->mMemory || group->mMemory->KnowsRoom(room)) return;
        // One explored open tile is enough, and the return ends the work for this group alone. The
        // check of mRoom skips tiles that are listed by this room but now point to another.
        for (TGridTile* tile : room->GetTiles())
            if (tile->mRoom == room && !tile->IsSolid() && group->IsTileExplored(grid.GetTileIndex(tile))) {
                group->mMemory->GetRoomEntry(room);
                return;
            }
    });
}

// --- Noticing ---

float TEntAgentGroup::WeightedRatingOf(TEntity* entity, float evidence, float value, float threat) const {
    // Anything that is not a building block rates 0, whatever the weights.
    auto* block = ClassCast<TEntBuildingBlock>(entity);
    const float weights[3] = {evidence, value, threat};
    return block ? block->WeightedRating(weights) : 0.0f;
}

void TEntAgentGroup::ScanEntities() {
    if (!mMemory) return;
    // The loop runs over a copy, because removing an entry changes the list the memory holds.
    for (const AgentSensorMemoryEntry& entry : std::vector<AgentSensorMemoryEntry>(mMemory->GetSensorEntries()))
        if (!entry.mSensor->IsActive()) mMemory->RemoveSensorEntry(entry.mSensor);
    const TLookouts lookouts(mMembers);
    // Known objects pass even when out of range, so that ConsiderObject can still drop those that
    // have gone.
    auto mayMatter = [&](TEntity* entity) { return lookouts.InRange(entity) || mMemory->KnowsObject(entity); };
    // Sight from cover has no range limit, so a single member in cover lets every character
    // through to the full check.
    auto mayMatterCharacter = [&](TEntCharacter* character) {
        return lookouts.InRange(character) || HasMemberInCover() || mMemory->FindCharacterEntry(character);
    };
    for (TEntity* object : GetInstancesOfType(ET_Object))
        if (mayMatter(object) && !IsObjectInBlueprintState(object) && !object->IsKindOf(ET_Sensor) &&
            !object->IsKindOf(ET_Trap))
            ConsiderObject(object);
    for (TEntity* item : GetInstancesOfType(ET_Item)) {
        if (auto* agent = ClassCast<TEntAgent>(item)) {
            if (!agent->IsActive() || agent->GetGroup() == this) continue;
            TEntAgentGroup* other = agent->GetGroup();
            TEntity* otherAgency = other ? other->mAgency : nullptr;
            auto* agency = ClassCast<TEntLawAgency>(mAgency);
            // A group with an agency considers agents whose group has none, and agents without a
            // group; once its agency has gone mad, also those of other agencies. A group without
            // an agency considers only another player's agents, and only if they have a group that
            // is not marked player friendly.
            bool consider = mAgency
                                ? (!otherAgency || (agency && agency->IsGoneMad() && otherAgency != mAgency))
                                : agent->GetPlayer() != GetPlayer() && other &&
                                      !(other->GetGroupDescription() && other->GetGroupDescription()->mPlayerFriendly);
            if (consider && mayMatterCharacter(agent)) ConsiderCharacter(agent, false);
        } else if (auto* character = ClassCast<TEntCharacter>(item)) {
            if (!character->IsActive() || character->GetPlayer() == GetPlayer()) continue;
            const TEntAgentGroupDescription* description = GetGroupDescription();
            TGameSession* session = GetGameSession();
            // Player-friendly groups leave the local player's other characters alone; those of
            // further players are still considered.
            if (description && description->mPlayerFriendly && session &&
                character->GetPlayer() == session->GetLocalPlayer())
                continue;
            if (mayMatterCharacter(character)) ConsiderCharacter(character, false);
        } else if (!item->IsKindOf(ET_Weapon) && !item->IsKindOf(ET_Projectile)) {
            auto* loose = static_cast<TEntItem*>(item);
            int32_t type = loose->GetItemType();
            if (!loose->IsCarried() && type != 1 && type != 2 && type != 4 && mayMatter(item)) ConsiderObject(item);
        }
    }
}

void TEntAgentGroup::ConsiderObject(TEntity* entity) {
    if (!RoomOf(entity)) return;
    if (!entity->IsActive() || !entity->IsInGame()) {
        if (mMemory->KnowsObject(entity)) mMemory->RemoveObject(entity);
        return;
    }
    if (mMemory->KnowsObject(entity)) {
        // Other groups are done with an object once they know it. Tourists go on to the panic step
        // at every look until the object is marked investigated.
        if (!IsTourist(*this) || mMemory->IsObjectInvestigated(entity)) return;
    } else {
        bool seen = false;
        for (TEntAgent* member : mMembers)
            if (member->IsConscious() && member->IsInGame() && member->CanSee(entity)) seen = true;
        if (!seen) return;
        ExploreEntity(entity);
        AgentObjectEntry* entry = mMemory->AddObject(entity);
        float rating = 0.0f;
        float threshold = 0.0f;
        // An object that serves no purpose is marked investigated at once; otherwise it would keep
        // UpdateRoomSearch from ever calling its room searched. The same happens to everything
        // seen while the group has no leader, as ChoosePurpose then returns -1.
        if (ChoosePurpose(RatedEntity(entity), &rating, &threshold) == -1) {
            if (entry) entry->mInvestigated = true;
            return;
        }
        UpdateMissionTime();
    }
    PanicMembers(entity, false);
}

void TEntAgentGroup::ConsiderCharacter(TEntCharacter* character, bool noticed) {
    if (!mMemory) return;
    AgentCharacterMemoryEntry* entry = mMemory->FindCharacterEntry(character);
    // The target goes before the memory entry, so the target list does not outlive what the memory
    // holds.
    if (!character->IsActive()) {
        RemoveTarget(character);
        if (entry) mMemory->RemoveCharacterEntry(character);
        return;
    }
    if (entry) {
        // An ordinary scan leaves a known character's entry alone, since UpdateCharacterMemory
        // keeps its sighting. Only an explicit notice renews it here, without a sight test.
        if (noticed) {
            entry->mInSight = true;
            entry->mTimeSinceSighting = 0.0f;
        }
        return;
    }
    if (!noticed && !GetMemberThatCanSee(character)) return;
    auto* agent = dynamic_cast<TEntAgent*>(character);
    // Tourists store no characters, and nobody stores a tourist agent. Such a sighting has no
    // entry to stop it at the next scan, so its purpose is weighed, and panic possibly raised,
    // again each time.
    if (!IsTourist(*this) && !(agent && agent->IsTourist())) mMemory->AddCharacterEntry(character);
    float rating = 0.0f;
    float threshold = 0.0f;
    if (ChoosePurpose(character, &rating, &threshold) != -1) PanicMembers(character, false);
}

bool TEntAgentGroup::HasMemberInCover() const {
    for (const TEntAgent* member : mMembers)
        if (member->IsInCover() && member->GetCoverTile()) return true;
    return false;
}

TEntAgent* TEntAgentGroup::GetMemberThatCanSee(TEntCharacter* character) {
    for (TEntAgent* member : mMembers) {
        if (!member->IsConscious() || !member->IsInGame()) continue;
        TGridTile* cover = member->GetCoverTile();
        // The line is drawn from the centre of the cover tile instead of the member's own
        // position; CanSee is the fallback. The first member that qualifies is returned, in list
        // order.
        bool inCover =
            member->IsInCover() && cover && GetWorldGrid().HasLineOfSight(character->GetPosition(), cover->mCentre);
        if (inCover || member->CanSee(character)) return member;
    }
    return nullptr;
}

int32_t TEntAgentGroup::ChoosePurpose(TEntity* entity, float* rating, float* threshold) {
    // Without a leader there are no weights, and the rating and threshold are left untouched.
    if (!mLeader) return -1;
    float e = mLeader->GetModifier(0);
    float v = mLeader->GetModifier(1);
    float t = mLeader->GetModifier(2);
    uint32_t descriptionID = entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
    // A listed item wins before any rating, whatever purposes the group has; the -1 in both
    // results shows that nothing was weighed.
    if (FindInterestingItem(descriptionID)) {
        *rating = *threshold = -1.0f;
        return kPurposeRetrieve;
    }
    bool isObject = entity->IsKindOf(ET_Object);
    auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
    const TEntBuildingBlockDescription* description = block ? block->GetBlockDescription() : nullptr;
    // The tests run in a fixed order and the first success wins. With a value rating of 30, a
    // retrieve threshold of 20 and a sabotage threshold of 10, an object that can be stolen gives
    // retrieve; one that can only be destroyed gives sabotage. Either purpose of a pair opens both
    // of its tests.
    bool retrieveOrInvestigate = HasPurpose(kPurposeRetrieve) || HasPurpose(kPurposeInvestigate);
    bool sabotageOrAssault = HasPurpose(kPurposeSabotage) || HasPurpose(kPurposeAssault);
    *rating = WeightedRatingOf(entity, 0.0f, v, 0.0f);
    *threshold = mThresholds[kPurposeRetrieve];
    auto* objectDescription = dynamic_cast<const TEntObjectDescription*>(description);
    bool canSteal = !isObject || (objectDescription && objectDescription->mCanSteal);
    // Ratings equal to the threshold pass, so with the initial thresholds of 0 even a rating of 0
    // qualifies.
    if (canSteal && retrieveOrInvestigate && *rating >= *threshold) return kPurposeRetrieve;
    *threshold = mThresholds[kPurposeSabotage];
    if (isObject && description && description->mDestructible && sabotageOrAssault && *rating >= *threshold)
        return kPurposeSabotage;
    *rating = WeightedRatingOf(entity, e, 0.0f, 0.0f);
    *threshold = mThresholds[kPurposeInvestigate];
    if (IsTourist(*this) ? *rating >= *threshold : retrieveOrInvestigate && *rating >= *threshold)
        return kPurposeInvestigate;
    *rating = WeightedRatingOf(entity, 0.0f, 0.0f, t);
    *threshold = mThresholds[kPurposeAssault];
    // Tourists need no purpose bit here: for them a high enough threat still gives a result other
    // than -1, which is what lets the callers panic them. On -1 the two results hold the threat
    // rating and its threshold.
    if (!IsTourist(*this) && !sabotageOrAssault) return -1;
    return *rating >= *threshold ? kPurposeAssault : -1;
}

bool TEntAgentGroup::LeaderMeetsThreshold(TEntity* entity, int32_t purpose) {
    if (!mLeader) return false;
    // Only the weight that belongs to the purpose is set, so the other two ratings add nothing.
    // Unlike ChoosePurpose this does not ask whether the group has the purpose.
    float weights[3] = {0.0f, 0.0f, 0.0f};
    if (purpose == kPurposeInvestigate) weights[0] = mLeader->GetModifier(0);
    if (purpose == kPurposeAssault) weights[2] = mLeader->GetModifier(2);
    if (purpose == kPurposeRetrieve || purpose == kPurposeSabotage) weights[1] = mLeader->GetModifier(1);
    return WeightedRatingOf(entity, weights[0], weights[1], weights[2]) >= GetThreshold(purpose);
}

void TEntAgentGroup::PanicMembers(TEntity* source, bool breakOverride) {
    const TEntAgentGroupDescription* description = GetGroupDescription();
    bool sourceIsCharacter = source && source->IsKindOf(ET_Character);
    if (description && description->mCanBePanicked)
        for (TEntAgent* member : mMembers) {
            if (!member->IsConscious()) continue;
            // An object frightens just the members that see it themselves; a character, or no
            // source at all, reaches each conscious member.
            if (source && !sourceIsCharacter && !member->CanSee(source)) continue;
            member->RaiseInteractionTermReq(2);
            member->SetMovementFlags(kMovePanicked);
            member->SetAgentFlags(kAgentPanicked);
            if (!source || sourceIsCharacter)
                member->SetPanic(kPanicHurt, 0);
            else
                member->SetPanic(kPanicByEntity,
                                 source->GetDescription() ? source->GetDescription()->GetDescriptionID() : 0);
        }
    // This stands outside the panic check, so it reaches all members, unconscious ones and those
    // of groups that cannot panic included.
    for (TEntAgent* member : mMembers) member->AdjustAttribute(kScaleLoyalty, 100.0f);
    if (breakOverride)
        for (TEntAgent* member : mMembers)
            if (member->IsOverrideForced() && member->IsOverrideBreakable()) member->CancelOverrideBehaviour();
}

// --- Memory upkeep ---

void TEntAgentGroup::UpdateCharacterMemory() {
    if (!mMemory) return;
    for (const auto& entry : mMemory->GetCharacterEntries()) {
        TEntCharacter* character = entry->mCharacter;
        // Destroyed characters are left to ForgetDestroyedCharacters and ConsiderCharacter, which
        // take them off the target list as well.
        if (!character->IsActive()) continue;
        auto* agent = dynamic_cast<TEntAgent*>(character);
        if (agent && agent->GetPlayer() == GetPlayer() && agent->IsFriendlyToAgents()) {
            entry->mInSight = false;
            continue;
        }
        if (GetMemberThatCanSee(character)) {
            entry->mInSight = true;
            entry->mTimeSinceSighting = 0.0f;
            entry->mLastPosition = character->GetPosition();
        } else if (entry->mInSight) {
            // A lost character is still tracked for nine updates: the timer runs 1 to 9 and the
            // last position keeps following it. At 10 it falls out of sight, and the position from
            // the ninth update stays as the last known one.
            entry->mTimeSinceSighting += 1.0f;
            if (entry->mTimeSinceSighting < 10.0f)
                entry->mLastPosition = character->GetPosition();
            else
                entry->mInSight = false;
        }
    }
    // The callback clears the target list for each character let go, so no target is left without
    // its memory entry.
    mMemory->DropLostCharacters([this](TEntCharacter* character) { RemoveTarget(character); });
}

// The members read the target list until its next update: a character the
// memory lets go of leaves the list first, while the memory still holds it.
void TEntAgentGroup::ForgetDestroyedCharacters() {
    if (mMemory) mMemory->DropDestroyedCharacters([this](TEntCharacter* character) { RemoveTarget(character); });
}

void TEntAgentGroup::UpdateRoomSearch() {
    if (!mMemory) return;
    for (const auto& room : mMemory->GetRoomEntries()) {
        // A room without objects counts as fully investigated and then depends on exploration
        // alone. IsRoomExplored stands last in the test below because it checks reach tile by
        // tile.
        bool allInvestigated = std::all_of(room->mObjectEntries.begin(), room->mObjectEntries.end(),
                                           [](const auto& e) { return e->mInvestigated; });
        if (!mMemory->HasSearchedRoom(room->mRoom) && allInvestigated && IsRoomExplored(room->mRoom))
            mMemory->MarkRoomSearched(room->mRoom);
        // Door timers drop by a whole unit per call and may end below zero: 1.5 becomes 0.5, then
        // -0.5, and then stays.
        for (const auto& entry : room->mObjectEntries)
            if (entry->mObject && entry->mObject->IsKindOf(ET_Door) && entry->mWaitTimer > 0.0f)
                entry->mWaitTimer -= 1.0f;
    }
}

// --- Targets ---

void TEntAgentGroup::UpdateTargets() {
    // Without a leader to weigh them the targets are not kept up to date:
    // the list is emptied rather than left to hold characters that may go.
    if (!mLeader || !mLeader->IsActive() || !mMemory) {
        mTargets.clear();
        return;
    }
    float threat = mLeader->GetModifier(2);
    // A leader without any interest in threat would give each character a force of 0, and halving,
    // doubling and scoring would have no effect; 0.1 keeps the ranking.
    if (threat == 0.0f) threat = 0.1f;
    mTargets.clear();
    for (const auto& entry : mMemory->GetCharacterEntries()) {
        TEntCharacter* character = entry->mCharacter;
        if (!character->IsInGame() || !entry->mInSight || !character->IsConscious() || character->IsCaptured())
            continue;
        auto* victim = dynamic_cast<TEntAgent*>(character->GetTarget());
        bool attacking = victim && victim->GetGroup() == this && character->IsInAttackPhase();
        float force = WeightedRatingOf(character, 0.0f, 0.0f, threat);
        bool interesting =
            character->GetDescription() && FindInterestingItem(character->GetDescription()->GetDescriptionID());
        // An interesting character gets a force of at least 5, so a low threat rating does not
        // leave it last in every choice.
        if (force < 5.0f && interesting) force = 5.0f;
        // Attacking this group, an angry group or being interesting each get a character in below
        // the assault threshold.
        if (!attacking && mGroupState != kGroupAngry && !interesting && force < mThresholds[kPurposeAssault]) continue;
        mTargets.push_back({character, force});
        // A listed target only lifts a relaxed group to alert; an angry group stays angry.
        if (mGroupState == kGroupRelaxed) mGroupState = kGroupAlert;
    }
    for (TEntAgent* member : mMembers) {
        int count = 0;
        for (TTarget& target : mTargets) {
            // Each member already on a target halves its force, so 40 with two members on it falls
            // to 10 and the others tend to spread out.
            if (target.mCharacter == member->GetTarget()) {
                target.mForce *= 0.5f;
                break;
            }
            if (target.mCharacter->GetTarget() == member && target.mCharacter->IsInAttackPhase()) {
                ++count;
                if (target.mCharacter->IsCurrentWeaponLongRange() == 1) target.mForce *= 2.0f;
            }
        }
        member->SetAttackingForce(float(count));
    }
}

void TEntAgentGroup::RemoveTarget(TEntCharacter* character) {
    std::erase_if(mTargets, [character](const TTarget& t) { return t.mCharacter == character; });
}

TEntCharacter* TEntAgentGroup::ChooseTarget(TEntAgent* member, float* score) {
    TEntCharacter* best = nullptr;
    float bestScore = -1.0f;
    for (const TTarget& target : mTargets) {
        TEntCharacter* character = target.mCharacter;
        if (character == member) continue;
        float distance = GroundDistance(member, character);
        bool closeIn = character->GetTarget() == member && character->IsCurrentWeaponLongRange() != 1;
        // Nearer and stronger targets score higher: force 10 at distance 20 gives 80 * 0.01 * 10 =
        // 8. An attacker of this member without a long-range weapon gets 999.9 instead, which puts
        // it ahead of ordinary scores.
        float value = closeIn ? 999.9f : (100.0f - distance) * 0.01f * target.mForce;
        TGridTile* tile = TargetTile(character);
        // The score is tested before sight and reach, so those costlier checks run only for a
        // character that would beat the best so far. If none passes, the result is null with a
        // score of -1.
        if (!tile || value <= bestScore) continue;
        if (!GetWorldGrid().CanSeeEntity(member->GetPosition(), character)) continue;
        if (!CanStrikeFrom(member, tile, distance)) continue;
        best = character;
        bestScore = value;
    }
    *score = bestScore;
    return best;
}

TEntCharacter* TEntAgentGroup::FindAttackerTarget(TEntAgent* member, float* force) {
    TEntCharacter* best = nullptr;
    float bestForce = 0.0f;
    for (const TTarget& target : mTargets) {
        TEntCharacter* character = target.mCharacter;
        // Only a force above the best so far goes on, so the earlier entry wins a tie and distance
        // plays no part.
        if (target.mForce <= bestForce || character == member) continue;
        TGridTile* tile = TargetTile(character);
        if (!tile) continue;
        // The character may be attacking any member of this group, not just the one asking, so
        // members come to each other's aid.
        auto* victim = dynamic_cast<TEntAgent*>(character->GetTarget());
        if (!victim || victim->GetGroup() != this || !character->IsInAttackPhase()) continue;
        // Sight is tested from the attacker towards the member, the reverse of ChooseTarget.
        if (!GetWorldGrid().CanSeeEntity(character->GetPosition(), member)) continue;
        if (!CanStrikeFrom(member, tile, GroundDistance(member, character))) continue;
        best = character;
        bestForce = target.mForce;
    }
    *force = bestForce;
    return best;
}
