/*
 * Keeps mWorld in step with the world's object list, so the sprite is registered with at most one
 * world.
 */
#include "Middleware/TarnGraphics/WorldSprite.h"

void TSprite::AddToWorld(T2DWorld* world) {
    if (!world || world == mWorld) return;
    RemoveFromWorld();
    world->AddObject(this);
    mWorld = world;
}

void TSprite::RemoveFromWorld() {
    if (!mWorld) return;
    mWorld->RemoveObject(this);
    mWorld = nullptr;
}
