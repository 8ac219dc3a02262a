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
    if (!object || std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end()) return;
    mObjects.push_back(object);
    mZOrders.push_back(0.0f);
    SetZOrder(object, 0.0f);
}

void T2DWorld::RemoveObject(T2DClump* object) {
    auto at = std::find(mObjects.begin(), mObjects.end(), object);
    if (at == mObjects.end()) return;
    mZOrders.erase(mZOrders.begin() + (at - mObjects.begin()));
    mObjects.erase(at);
}

void T2DWorld::SetZOrder(T2DClump* object, float order) {
    auto at = std::find(mObjects.begin(), mObjects.end(), object);
    if (at == mObjects.end()) return;
    size_t index = size_t(at - mObjects.begin());
    mObjects.erase(at);
    mZOrders.erase(mZOrders.begin() + long(index));
    // After every object of a lower or equal order.
    index = size_t(std::upper_bound(mZOrders.begin(), mZOrders.end(), order) - mZOrders.begin());
    mObjects.insert(mObjects.begin() + long(index), object);
    mZOrders.insert(mZOrders.begin() + long(index), order);
}

TBaseSpriteFactory* T2DWorld::GetSpriteFactory(uint32_t factoryType) const {
    for (T2DClump* object : mObjects)
        if (auto* factory = dynamic_cast<TBaseSpriteFactory*>(object);
            factory && factory->GetFactoryType() == factoryType)
            return factory;
    return nullptr;
}
