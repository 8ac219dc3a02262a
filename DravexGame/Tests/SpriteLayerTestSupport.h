#pragma once
// A level's sprite layer for the length of a test: a world of the test's own
// stands in the global (EffectSpriteLayer, ScreenSpriteLayer, which are null
// outside a level) and the global gets its earlier value back afterwards.
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "Middleware/TarnGraphics/World2D.h"

namespace effecttest {

class TScopedSpriteLayer {
public:
    explicit TScopedSpriteLayer(T2DWorld*& global) : mGlobal(global), mEarlier(global) { mGlobal = &mLayer; }
    ~TScopedSpriteLayer() { mGlobal = mEarlier; }
    TScopedSpriteLayer(const TScopedSpriteLayer&) = delete;
    TScopedSpriteLayer& operator=(const TScopedSpriteLayer&) = delete;

    T2DWorld& Get() { return mLayer; }

private:
    T2DWorld*& mGlobal;
    T2DWorld* mEarlier;
    T2DWorld mLayer;
};

} // namespace effecttest
