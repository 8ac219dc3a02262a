#pragma once
// T2DWorld: a flat world of 2D objects seen through a camera. GUI
// controllers are 2D worlds; the world renders its objects before the
// controls are drawn.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <vector>

class TBaseSpriteFactory;
class TCamera;

// An object of a 2D world.
class T2DClump : public TBaseAllocator {
public:
    virtual ~T2DClump() = default;
    virtual void Render();
};

class T2DWorld {
public:
    // The world being rendered now (sprites look up their factory in it).
    static T2DWorld* pCurrent2DWorld;

    T2DWorld() = default;
    T2DWorld(const T2DWorld&) = default;
    T2DWorld& operator=(const T2DWorld&) = default;
    virtual ~T2DWorld();

    // Renders every object in the order added.
    virtual void Render();

    // An object already in the world is not added twice.
    void AddObject(T2DClump* object);
    void RemoveObject(T2DClump* object);
    // Objects render in ascending z order (0 when never set), those of one
    // order in the order added.
    void SetZOrder(T2DClump* object, float order);
    const std::vector<T2DClump*>& GetObjects() const { return mObjects; }

    TCamera* GetCamera() const { return mCamera; }
    void SetCamera(TCamera* camera) { mCamera = camera; }

    // The first sprite factory of that type among the world's objects, or null.
    TBaseSpriteFactory* GetSpriteFactory(uint32_t factoryType) const;

    // Depth and rhw given to the screen-space sprites placed in this world.
    float GetSpriteDepth() const { return mSpriteDepth; }
    void SetSpriteDepth(float depth) { mSpriteDepth = depth; }
    float GetSpriteW() const { return mSpriteW; }
    void SetSpriteW(float w) { mSpriteW = w; }

private:
    std::vector<T2DClump*> mObjects;
    std::vector<float> mZOrders; // one an object
    TCamera* mCamera = nullptr;
    float mSpriteDepth = 0.0f;
    float mSpriteW = 1.0f;
};
