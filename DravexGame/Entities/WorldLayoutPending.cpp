#include "DravexGame/Entities/WorldLayoutPending.h"

#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"

namespace WorldLayoutPending {

namespace {
// Stands for the level's scene until the world layout owns one.
const char g_scene = 0;
const void* SceneWorld() { return &g_scene; }
TCamera* g_sceneCamera = nullptr;
} // namespace

// The loading flag and the skin are the world layout's.
bool IsLoading() { return GetWorldGrid().IsLoading(); }
void SetLoading(bool loading) { GetWorldGrid().SetLoading(loading); }
int32_t GetSkin() { return GetWorldGrid().GetLayoutSkin(); }
void SetSkin(int32_t skin) { GetWorldGrid().SetLayoutSkin(skin); }

void AddToScene(TElementClump* clump) {
    if (clump) clump->SetWorld(SceneWorld());
}

void RemoveFromScene(TElementClump* clump) {
    if (clump) clump->SetWorld(nullptr);
}

bool IsInScene(const TElementClump* clump) { return clump && clump->GetWorld() == SceneWorld(); }

T3DWorld& GetSceneObjects() {
    static T3DWorld objects;
    return objects;
}

// The game camera, unless another was put in its place.
TCamera* GetSceneCamera() { return g_sceneCamera ? g_sceneCamera : &GetGameCamera(); }
void SetSceneCamera(TCamera* camera) { g_sceneCamera = camera; }

} // namespace WorldLayoutPending
