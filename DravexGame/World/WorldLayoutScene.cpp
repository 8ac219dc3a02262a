#include "DravexGame/World/WorldLayout.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/LiveEntities.h"
#include "DravexGame/GUI/GameCamera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Platform/Tracewell/Tracewell.h"

#include <set>
#include <string>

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

namespace {
// How far beyond the view a caster's silhouette may reach into it.
constexpr float kShadowReach = 16.0f;

// The level's scene is seen through the scene camera of the moment: it
// draws what that camera's view volume holds.
class TLevelScene : public T3DWorld {
public:
    TLevelScene() {
        SetDrawsClumps(true);
        SetShadowReach(kShadowReach);
    }
    void Render() override {
        SetCamera(g_sceneCamera ? g_sceneCamera : &GetGameCamera());
        T3DWorld::Render();
    }
};
} // namespace

// The scene lives as long as the program: clumps leave it as their entities
// go, so a level's end leaves it empty. It draws its clumps when the game
// renders it.
T3DWorld& TWorldLayout::GetScene() {
    static TLevelScene world;
    return world;
}

void TWorldLayout::AddToScene(TElementClump* clump) {
    if (!clump) return;
    clump->SetWorld(&GetScene());
    GetScene().AddClump(clump);
    LogFirstOfItsKind(clump);
}

void TWorldLayout::RemoveFromScene(TElementClump* clump) {
    if (!clump) return;
    clump->SetWorld(nullptr);
    GetScene().RemoveClump(clump);
}

bool TWorldLayout::IsInScene(const TElementClump* clump) { return clump && clump->GetWorld() == &GetScene(); }

// The free-standing objects are drawn with the scene, before its clumps.
T3DWorld& TWorldLayout::GetSceneObjects() { return GetScene(); }

// The game camera, unless another was put in its place.
TCamera* TWorldLayout::GetSceneCamera() { return g_sceneCamera ? g_sceneCamera : &GetGameCamera(); }
void TWorldLayout::SetSceneCamera(TCamera* camera) { g_sceneCamera = camera; }
