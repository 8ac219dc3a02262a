#include "DravexGame/Entities/WorldLayoutPending.h"

#include "Middleware/TarnGraphics/ElementClump.h"

namespace WorldLayoutPending {

namespace {
bool g_loading = false;
int32_t g_skin = 0;
// Stands for the level's scene until the world layout owns one.
const char g_scene = 0;
const void* SceneWorld() { return &g_scene; }
} // namespace

bool IsLoading() { return g_loading; }
void SetLoading(bool loading) { g_loading = loading; }
int32_t GetSkin() { return g_skin; }
void SetSkin(int32_t skin) { g_skin = skin; }

void AddToScene(TElementClump* clump) {
    if (clump) clump->SetWorld(SceneWorld());
}

void RemoveFromScene(TElementClump* clump) {
    if (clump) clump->SetWorld(nullptr);
}

bool CanSeeEntity(const TVector3&, const TEntity* entity) { return entity != nullptr; }
bool HasLineOfSight(const TVector3&, const TVector3&) { return true; }

} // namespace WorldLayoutPending
