#pragma once
// What the agent actions share: a target reference that survives saving
// (the entity's ID in the record, checked for its type when resolved), the
// walk to a reserved quad of a tile, and the small geometry and random
// helpers of the exploring and fighting actions.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntAgent;
class TEntity;
class TGridTile;

// A target entity, counted while set: a target destroyed outright stays
// readable until the action lets it go.
class TAgentActionTarget {
public:
    explicit TAgentActionTarget(int32_t entityType) : mEntityType(entityType) {}
    ~TAgentActionTarget() { Clear(); }
    TAgentActionTarget(const TAgentActionTarget&) = delete;
    TAgentActionTarget& operator=(const TAgentActionTarget&) = delete;

    void Set(TEntity* entity);
    void Clear();
    TEntity* Get() const { return mEntity; }
    template <class T>
    T* As() const {
        return static_cast<T*>(mEntity);
    }
    explicit operator bool() const { return mEntity != nullptr; }
    // The entity is set and still active.
    bool IsActive() const;
    // "Key=ID" when set.
    void Save(TAsciiOutFilter& out, const char* key) const;
    // A record holding only this key.
    TError SaveKey(TAsciiOutFilter& out, const char* key) const {
        Save(out, key);
        return kErrOk;
    }
    // The ID of the keyword line, resolved later.
    void LoadID();
    // A record holding only this key: its lines while they come.
    TError LoadKey(TAsciiInFilter& filter, const char* key);
    // The loaded ID as an entity of the type; an ID of another kind of
    // entity fails (reported), a missing one leaves no target.
    TError Resolve(const char* key);

private:
    int32_t mEntityType;
    TEntity* mEntity = nullptr;
    uint32_t mLoadedID = 0;
};

// x and y of the two points only.
float GroundDistanceSquared(const TVector3& a, const TVector3& b);
// Reserves a free quad of the tile for the agent and queues the walk to it;
// false (nothing queued) without a tile or a free quad.
bool QueueMoveToFreeQuad(TEntAgent* agent, TGridTile* tile, TVector3* reserved = nullptr);
// Whether the tile has an open straight neighbour the group has not explored.
bool HasUnexploredOpenNeighbour(TEntAgent* agent, TGridTile* tile);
// A random element by the game's generator; null for an empty list.
template <class T>
T* PickRandom(const std::vector<T*>& list) {
    return list.empty() ? nullptr : list[size_t(PickGameRandomIndex(int(list.size())))];
}
// "Key=x, y, z" as the actions write positions.
void WriteActionPosition(TAsciiOutFilter& out, const char* key, const TVector3& value);
// The three components of the keyword line's value, separated by "," with
// or without spaces; missing ones stay as they were.
void ReadActionPosition(TVector3& value);
// Reads lines of the one position key while they come.
TError LoadActionPositionKey(TAsciiInFilter& filter, const char* key, TVector3& value);
