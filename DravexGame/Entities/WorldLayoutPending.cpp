#include "DravexGame/Entities/WorldLayoutPending.h"

#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"

namespace WorldLayoutPending {

namespace {
TCamera* g_sceneCamera = nullptr;
} // namespace

// Stands for the level's scene until the world layout owns one; it holds the
// clumps for the cursor's ray tests.
T3DWorld& GetSceneWorld() {
    static T3DWorld world;
    return world;
}

// The loading flag and the skin are the world layout's.
bool IsLoading() { return GetWorldGrid().IsLoading(); }
void SetLoading(bool loading) { GetWorldGrid().SetLoading(loading); }
int32_t GetSkin() { return GetWorldGrid().GetLayoutSkin(); }
void SetSkin(int32_t skin) { GetWorldGrid().SetLayoutSkin(skin); }

void AddToScene(TElementClump* clump) {
    if (!clump) return;
    clump->SetWorld(&GetSceneWorld());
    GetSceneWorld().AddClump(clump);
}

void RemoveFromScene(TElementClump* clump) {
    if (!clump) return;
    clump->SetWorld(nullptr);
    GetSceneWorld().RemoveClump(clump);
}

bool IsInScene(const TElementClump* clump) { return clump && clump->GetWorld() == &GetSceneWorld(); }

T3DWorld& GetSceneObjects() {
    static T3DWorld objects;
    return objects;
}

// The game camera, unless another was put in its place.
TCamera* GetSceneCamera() { return g_sceneCamera ? g_sceneCamera : &GetGameCamera(); }
void SetSceneCamera(TCamera* camera) { g_sceneCamera = camera; }

} // namespace WorldLayoutPending
