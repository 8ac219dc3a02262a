#include "DravexGame/Entities/EntityTable.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTeardown.h"
#include "DravexGame/Entities/PlayingAnimations.h"
#include "DravexGame/WorldMap/TagManager.h"

// Indexed: an island's tiles are each an entity, and a search of a chain
// for every lookup grew with the table.
TIDHashTable<TEntity> EntityHashTable(1, kEntityTableLog2Size, kEntityTableLog2Size, false, true);

namespace {

struct TEntityIDCounter {
    uint32_t next = 2;
    bool wrapped = false;
};

TEntityIDCounter g_ids;
TEntity* g_processHead = nullptr;
// The next entity of the running pass (null outside one).
TEntity* g_processNext = nullptr;
bool g_processing = false;
bool g_destroyingAll = false;
TLibVector<TEntity*> g_deferredReleases;

// A snapshot of the table (a copy: its chains reversed) with one reference
// on each entity.
TLibVector<TEntity*> TakeAllEntities() {
    TLibVector<TEntity*> all;
    TIDHashTable<TEntity> copy(EntityHashTable);
    copy.ForEach([&](TEntity* entity) { all.push_back(entity); });
    for (TEntity* entity : all) entity->AddRef();
    return all;
}

} // namespace

uint32_t NewEntityID() {
    for (;;) {
        uint32_t candidate = g_ids.next++;
        if (candidate == 0xFFFFFFFFu) {
            g_ids.wrapped = true;
            g_ids.next = 2;
        }
        if (!g_ids.wrapped || !EntityHashTable.Find(candidate)) return candidate;
    }
}

void ReserveEntityID(uint32_t id) {
    if (id < g_ids.next) return;
    if (id == 0xFFFFFFFFu) {
        // The counter has passed the top: it goes on at 2 and skips live IDs,
        // as after NewEntityID hands the top ID out (0 and 1 stay unused).
        g_ids.next = 2;
        g_ids.wrapped = true;
        return;
    }
    g_ids.next = id + 1;
}

void ResetEntityIDCounter() { g_ids = TEntityIDCounter(); }

uint32_t GetNextEntityID() { return g_ids.next; }

TEntity* FindEntity(uint32_t id) { return EntityHashTable.Find(id); }

void FindEntityByID(uint32_t id, TEntity** cell) {
    if (cell) *cell = id ? EntityHashTable.Find(id) : nullptr;
}

TEntity* FindEntityByDescriptionID(uint32_t descriptionID) {
    if (!descriptionID) return nullptr;
    return EntityHashTable.FindFirst([descriptionID](TEntity* entity) {
        return entity->GetDescription() && entity->GetDescription()->GetDescriptionID() == descriptionID;
    });
}

TEntity* GetProcessListHead() { return g_processHead; }

void LinkProcessList(TEntity* entity) {
    if (!entity || entity->InProcessList()) return;
    entity->mNext = g_processHead;
    if (g_processHead) g_processHead->mPrev = entity;
    g_processHead = entity;
}

void UnlinkProcessList(TEntity* entity) {
    if (!entity || !entity->InProcessList()) return;
    // The pass's cursor moves past an entity that leaves the list, so that
    // an entity unlinking the one after it loses no one behind that one.
    if (g_processNext == entity) g_processNext = entity->mNext;
    if (entity->mPrev) entity->mPrev->mNext = entity->mNext;
    if (entity->mNext) entity->mNext->mPrev = entity->mPrev;
    if (g_processHead == entity) g_processHead = entity->mNext;
    entity->mPrev = entity->mNext = nullptr;
}

bool IsProcessingEntities() { return g_processing; }

void DeferEntityRelease(TEntity* entity) { g_deferredReleases.push_back(entity); }

void ProcessEntities() {
    g_processing = true;
    for (TEntity* entity = g_processHead; entity; entity = g_processNext) {
        g_processNext = entity->GetNextInProcessList();
        entity->Process();
    }
    g_processNext = nullptr;
    g_processing = false;
    // The tag icons follow where their entities stand at the pass's end,
    // whatever place in the list each entity and the tag manager took.
    TEntTagManager::UpdateTags();
    // A release here may queue no more: the flag is down.
    TLibVector<TEntity*> releases;
    releases.swap(g_deferredReleases);
    for (TEntity* entity : releases) entity->Release();
}

// The level's entities leave the table with it: one that something still
// holds lives on destroyed until let go, but is no longer found, processed
// or saved with the next level (its player, for one, is gone with this one).
void DestroyAllEntities() {
    bool outer = !g_destroyingAll;
    g_destroyingAll = true;
    for (int pass = 0; pass < 2; ++pass) {
        TLibVector<TEntity*> all = TakeAllEntities();
        for (TEntity* entity : all) entity->Destroy();
        for (TEntity* entity : all) {
            EntityHashTable.Remove(entity);
            UnlinkProcessList(entity);
        }
        for (TEntity* entity : all) entity->Release();
    }
    // What waited for the end of an entity pass goes with the level.
    if (!g_processing) {
        TLibVector<TEntity*> releases;
        releases.swap(g_deferredReleases);
        for (TEntity* entity : releases) entity->Release();
    }
    if (outer) g_destroyingAll = false;
}

bool IsDestroyingAllEntities() { return g_destroyingAll; }

// A PostLoad may destroy its entity (or, through it, another): each is held
// until the pass is over, so none is deleted while the walk still needs it.
void PostLoadAllEntities() {
    TLibVector<TEntity*> all;
    EntityHashTable.ForEach([&](TEntity* entity) { all.push_back(entity); });
    for (TEntity* entity : all) entity->AddRef();
    for (TEntity* entity : all) entity->PostLoad();
    for (TEntity* entity : all) entity->Release();
    TEntity::ClearLoadSets();
    // Records of entities that took none up (gone, or never animated) would
    // otherwise wait into the next load.
    ClearPendingPlayingAnimations();
}
