#pragma once
// TSprite: a sprite that is an object of a 2D world, such as the mouse
// cursor. It is drawn while it is in a world; taking it out hides it.
#include "Middleware/TarnGraphics/Sprite.h"
#include "Middleware/TarnGraphics/World2D.h"

class TSprite : public T2DClump, public TBaseSprite {
public:
    TSprite() = default;
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;
    ~TSprite() override { RemoveFromWorld(); }

    // Leaves the world it was in first; nothing for a null world.
    void AddToWorld(T2DWorld* world);
    // Nothing when it is in no world.
    void RemoveFromWorld();
    T2DWorld* GetWorld() const { return mWorld; }
    bool IsInWorld() const { return mWorld != nullptr; }

private:
    T2DWorld* mWorld = nullptr;
};
