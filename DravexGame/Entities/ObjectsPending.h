#pragma once
// The least of the systems that objects, items and fans call until those
// systems are built: the grid's sight ray and the minion orders objects and
// items make (counted here so that tests and the debug log see what was
// asked).
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TMinionOrder;

// A sight ray through the world grid from a point along a unit direction
// for a distance; true with the hit position when it meets a wall. The
// least form never hits.
bool CastSightRayPending(const TVector3& from, const TVector3& direction, float distance, TVector3* hit);

// A minion order an object or item asks for, by kind: a token (never null)
// that Cancel forgets. Kinds with an order class get a real order while an
// order manager runs (the token then holds it and carries its ID); the
// others are only counted.
enum TPendingOrderKind {
    PendingBuildObject,
    PendingMoveObject,
    PendingDeleteObject,
    PendingObjectMaintenance,
    PendingObjectInteraction,
    PendingTraining,
    PendingBuildLargeScenery,
    PendingOrderKindCount
};
struct TPendingOrder {
    TPendingOrderKind mKind;
    TEntity* mTarget;
    int32_t mSlot;
    uint32_t mOrderID;
    TMinionOrder* mOrder; // counted, null for a counted-only token
};
TPendingOrder* CreatePendingOrder(TPendingOrderKind kind, TEntity* target, int32_t slot = -1);
// Holds an order the caller made itself (null: a counted-only token).
TPendingOrder* AdoptPendingOrder(TPendingOrderKind kind, TEntity* target, TMinionOrder* order);
void CancelPendingOrder(TPendingOrder* order);
// The live order of an ID, or null.
TPendingOrder* FindPendingOrder(uint32_t orderID);
// Orders asked for of a kind since the start (cancelled ones included).
int32_t CountPendingOrdersCreated(TPendingOrderKind kind);

// The world-domination manager's modifiers (0..4) and the control-console
// and memory-bank totals that in-service objects change.
struct TWorldDominationPending {
    int32_t mModifiers[5] = {};
    int32_t mControlConsoleTotal = 0;
    int32_t mMemoryBankTotal = 0;
};
TWorldDominationPending& GetWorldDominationPending();
