/*
 * Puts clumps into the table scene's 3D world and takes them out again, updating the clump's own
 * world setting each time.
 */
#include "DravexGame/WorldMap/TableWorld.h"

#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"

void AddToTableWorld(TElementClump* clump) {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    T3DWorld* world = table ? table->Get3DWorld() : nullptr;
    if (!clump || !world) return;
    world->AddClump(clump);
    clump->SetWorld(world);
}

void TakeFromTableWorld(TElementClump* clump) {
    if (!clump) return;
    // The world comes from the clump itself, so removal needs no table scene.
    if (T3DWorld* world = clump->GetRayWorld()) world->RemoveClump(clump);
    clump->SetWorld(nullptr);
}
