#include "DravexGame/Entities/WorldLayoutPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/LiveEntities.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Platform/Tracewell/Tracewell.h"

#include <set>
#include <string>

namespace WorldLayoutPending {

namespace {
TCamera* g_sceneCamera = nullptr;

// The first clump of each kind of entity (its description's object name)
// and model that enters the scene is logged: the run's log shows what
// it put before the renderer. A clump's user pointer counts only when it is
// a live entity.
void LogFirstOfItsKind(const TElementClump* clump) {
    static std::set<std::string> logged;
    const void* owner = clump->GetUserPointer();
    const TEntity* entity = IsLiveEntity(owner) ? static_cast<const TEntity*>(owner) : nullptr;
    if (!entity || !entity->GetDescription()) return;
    std::string model = !clump->GetGeometry().empty()      ? clump->GetGeometry().front().mName
                        : !clump->GetCollections().empty() ? clump->GetCollections().front()
                                                           : std::string("no model");
    std::string kind = entity->GetDescription()->GetObjectName().GetData();
    if (!logged.insert(kind + " " + model).second) return;
    TracewellDebugPrintf("Scene: %s %u shown (%s)\n", kind.c_str(), entity->GetEntityID(), model.c_str());
}
} // namespace

// Stands for the level's scene until the world layout owns one; it holds the
// clumps for the cursor's ray tests, and draws them when the game renders it.
T3DWorld& GetSceneWorld() {
    static T3DWorld world;
    static const bool drawn = (world.SetDrawsClumps(true), true);
    (void)drawn;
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
    LogFirstOfItsKind(clump);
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
