#pragma once
// Characters as far as move routes need them until the characters are
// built: an item that owns a move route and can be moved straight to a
// point; tests give it a body of their own. Included by the entity classes'
// stand-in (Entities/EntityClassesPending.h), which is what users include.
#include <cstdint>

class TRouteStep;

class TEntCharacter : public TEntItem {
public:
    TEntCharacter(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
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
    virtual void StopWaitAnimation(int) {}
    // The octant the character faces.
    virtual int GetFacingOctant() const { return 0; }

    int mAccessLevel = 0;
    int mLateness = 0;

protected:
    TRouteStep* mRoute;
    TVector3 mDirectTarget{0.0f, 0.0f, 0.0f};
    bool mMovingDirectly = false;
    uint32_t mMovementFlags = 0;
};

