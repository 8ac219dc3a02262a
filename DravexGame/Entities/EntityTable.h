#pragma once
// The entity table: every live entity by ID (64 buckets, never grown), the
// source of entity IDs, the per-frame process list and the releases that
// wait for the end of the frame's processing.
//
// IDs are handed out from 2 upwards; 0 and 1 never. When the counter passes
// 0xFFFFFFFF that value is handed out once (if free), the counter restarts
// at 2, and from then on IDs still in use are skipped.
#include "DravexGame/Entities/IDHashTable.h"

#include <cstdint>

class TEntity;

extern TIDHashTable<TEntity> EntityHashTable;

uint32_t NewEntityID();
// When the ID is not below the next ID, the next ID becomes ID + 1.
void ReserveEntityID(uint32_t id);
// Next ID 2, not wrapped (a new level's game systems are made).
void ResetEntityIDCounter();
uint32_t GetNextEntityID();

// The entity with the ID, or null.
TEntity* FindEntity(uint32_t id);
// Resolves a saved reference in place: a cell holding 0 stays 0; otherwise
// it receives the entity with that ID, or null when there is none.
void FindEntityByID(uint32_t id, TEntity** cell);
// The first entity in table order made from the description ID, or null
// (null for 0).
TEntity* FindEntityByDescriptionID(uint32_t descriptionID);

void LinkProcessList(TEntity* entity);
void UnlinkProcessList(TEntity* entity);
TEntity* GetProcessListHead();

// Runs Process of every entity on the process list, then each tag icon's
// frame, then the releases asked for during the pass, in the order they
// were asked.
void ProcessEntities();
// True while ProcessEntities runs its loop.
bool IsProcessingEntities();
// Queues a release for the end of the pass (Release does this itself).
void DeferEntityRelease(TEntity* entity);

// Destroys and releases every entity, twice over (entities made during the
// first pass go in the second), then the releases still waiting for a pass.
void DestroyAllEntities();
// PostLoad of every entity in table order, then the load ID sets are
// emptied.
void PostLoadAllEntities();
