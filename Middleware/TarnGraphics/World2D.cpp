#include "Middleware/TarnGraphics/World2D.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/SpriteFactoryBase.h"

#include <algorithm>

T2DWorld* T2DWorld::pCurrent2DWorld = nullptr;

void T2DClump::Render() { TGraphicsLog::Get().Record("T2DClump::Render", {}, 0, this); }

T2DWorld::~T2DWorld() {
    if (pCurrent2DWorld == this) pCurrent2DWorld = nullptr;
}

void T2DWorld::Render() {
    TGraphicsLog::Get().Record("T2DWorld::Render", {}, 0, this);
    // Stays current after the objects: what renders over the world (the
    // controls of a GUI controller) belongs to it too.
    pCurrent2DWorld = this;
    // Copied: an object may take itself out while it renders.
    std::vector<T2DClump*> objects = mObjects;
    for (T2DClump* object : objects) object->Render();
}

void T2DWorld::AddObject(T2DClump* object) {
    if (object && std::find(mObjects.begin(), mObjects.end(), object) == mObjects.end()) mObjects.push_back(object);
}

void T2DWorld::RemoveObject(T2DClump* object) {
    mObjects.erase(std::remove(mObjects.begin(), mObjects.end(), object), mObjects.end());
}

TBaseSpriteFactory* T2DWorld::GetSpriteFactory(uint32_t factoryType) const {
    for (T2DClump* object : mObjects)
        if (auto* factory = dynamic_cast<TBaseSpriteFactory*>(object);
            factory && factory->GetFactoryType() == factoryType)
            return factory;
    return nullptr;
}
