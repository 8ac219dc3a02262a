#pragma once
// The least of the characters, doors, depots, objects and players that
// rooms, paths and move routes call until those are built. A character here
// is an entity that owns a move route and can be moved straight to a point;
// tests give it a body of their own.
#include "DravexGame/World/EntityModelPending.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TGridTile;
class TRouteStep;

class TEntCharacter : public TEntity {
public:
    TEntCharacter(const TVector3& position, TEntityDescription* description, uint32_t id);
    ~TEntCharacter() override;

    TRouteStep& GetMoveRoute() { return *mRoute; }
    // Stops, forgets the route and starts a new go-to.
    void MoveTo(const TVector3& target, float stayDuration);
    // Cancels any direct move and clears the route.
    virtual void StopMoving();
    // Runs the route once; a failed route resets the character to idle.
    void ProcessRoute();
    virtual void ResetToIdle() {}

    virtual int GetAccessLevel() const { return mAccessLevel; }
    virtual int GetMoveMode() const { return 0; }
    virtual void MoveDirectlyTo(const TVector3& position) { mDirectTarget = position, mMovingDirectly = true; }
    virtual void CancelDirectMove() { mMovingDirectly = false; }
    bool IsMovingDirectly() const { return mMovingDirectly; }
    const TVector3& GetDirectTarget() const { return mDirectTarget; }
    virtual void SetRunSpeedBias(int lateness) { mLateness = lateness; }
    void SetMovementFlags(uint32_t flags) { mMovementFlags |= flags; }
    void ClearMovementFlags(uint32_t flags) { mMovementFlags &= ~flags; }
    uint32_t GetMovementFlags() const { return mMovementFlags; }
    virtual bool HasQuadReservation() const { return false; }
    virtual TVector3 GetQuadReservationPosition() const { return GetPosition(); }
    // A playing animation's handle, or -1 when none starts.
    virtual int PlayWaitAnimation(float) { return -1; }
    virtual void StopAnimation(int) {}
    // The octant the character faces.
    virtual int GetFacingOctant() const { return 0; }
    bool IsWithinRadius2D(const TVector3& point, float radius) const;

    int mAccessLevel = 0;
    int mLateness = 0;

protected:
    TRouteStep* mRoute;
    TVector3 mDirectTarget{0.0f, 0.0f, 0.0f};
    bool mMovingDirectly = false;
    uint32_t mMovementFlags = 0;
};

// Every character, in creation order.
const std::vector<TEntCharacter*>& GetAllCharacters();

// A depot's drop-off point; depots register while they exist.
struct TDepotPoint {
    TEntity* mDepot;
    TVector3 mApproach;
    bool mActive;
};
std::vector<TDepotPoint>& GetDepotPoints();

// The access level a door gives its own tiles (0 until set).
int GetDoorEffectiveAccessLevel(TEntity* door);
void SetDoorEffectiveAccessLevel(TEntity* door, int level);
// Whether the pattern that placed a piece still fits where it stands (true
// for a piece no pattern placed).
bool PatternStillFits(TEntity* entity);
// Whether the description of a piece is one the player may not build.
bool IsNotPlayerBuildable(TEntity* entity);
// Whether a building block may be seen (agents may hide).
bool EntityCanBeSeen(TEntity* entity);
// Whether the player may destroy a piece standing in a room.
bool CanPlayerDestroy(TEntity* entity);

// Construction sites: hands an entity to a site to clear; hands other to
// every active site that lists entity for removal.
void HandEntityToSite(TEntity* site, TEntity* entity);
void HandToSitesRemoving(TEntity* entity, TEntity* other);
// Whether an object blocks paths and its blocked tiles start with tile.
bool ObjectBlocksPathsFrom(TEntity* object, const TGridTile* tile);
// A construction site's own test of a floor plan.
bool ConstructionSiteAcceptsFloorPlan(const std::vector<TGridTile*>& tiles);
// Tells every active object that the grid changed under it.
void NotifyObjectsGridChanged();

// Players' money: the amount paid and the sum each player holds.
void AddPlayerMoney(TPlayer* player, int kind, int32_t amount);
int64_t GetPlayerMoney(const TPlayer* player);
void ResetPlayerMoney();
