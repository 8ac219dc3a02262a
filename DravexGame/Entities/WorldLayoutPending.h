#pragma once
// The least of the world layout that the entity model calls until the grid
// is built: its loading flag, the layout skin, the level's 3D scene that base
// entities put their clumps into and the camera it is seen through, and the
// sight tests.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class T3DWorld;
class TCamera;
class TElementClump;
class TEntity;

namespace WorldLayoutPending {

// Set from the start of a level load until every entity is restored.
bool IsLoading();
void SetLoading(bool loading);

// The layout skin: 0 "Jungle", 1 "Desert".
int32_t GetSkin();
void SetSkin(int32_t skin);

// The level's 3D scene.
T3DWorld& GetSceneWorld();
void AddToScene(TElementClump* clump);
void RemoveFromScene(TElementClump* clump);
bool IsInScene(const TElementClump* clump);
// The scene's free-standing 3D objects (ground fans and the like).
T3DWorld& GetSceneObjects();
// The camera the scene is seen through: the game camera, or the one set
// in its place (not owned; null puts the game camera back).
TCamera* GetSceneCamera();
void SetSceneCamera(TCamera* camera);

} // namespace WorldLayoutPending
