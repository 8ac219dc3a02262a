#pragma once
// The least of the visual effects and lighting that the entity model calls
// until they are built: a description's model record (animation set and
// texture swaps) and special effects made from parameter text, which the
// effect registry does not know yet (so none is made).
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <utility>

class TAnimationSet;
class TEntity;

class TEntityModelInfo : public TBaseAllocator {
public:
    TAnimationSet* mAnimationSet = nullptr;
    TLibVector<std::pair<uint32_t, uint32_t>> mTextureSwaps; // (from, to)
};

// A handle shared between an effect and the entity that started it.
class TSpecialEffectHandle : public TBaseAllocator {
public:
    void AddRef() { ++mRefCount; }
    void Release() {
        if (--mRefCount == 0) delete this;
    }
    bool IsFinished() const { return mFinished; }
    void MarkDone() { mFinished = true; }

private:
    int32_t mRefCount = 1;
    bool mFinished = false;
};

// Until the effect interface is built: an effect started from parameter text.
class TPendingSFXEffect : public TBaseAllocator {
public:
    virtual ~TPendingSFXEffect() = default;
    virtual void SetOwner(TEntity* owner) = 0;
    virtual void SetPosition(const TVector3& position) = 0;
    virtual void Start() = 0;
    virtual TSpecialEffectHandle* GetHandle() = 0;
};

// An effect of the class named before ":"; null for a class that is not a
// registered effect type (every class, here, unless a test scripts a maker).
TPendingSFXEffect* CreateSFXFromString(const char* parameters);
// Tests script the effects made from text; null goes back to none.
void SetSpecialEffectMaker(TPendingSFXEffect* (*maker)(const char* parameters));
// Marks the handle done before its effect is ended.
void MarkEffectHandleDone(TSpecialEffectHandle* handle);

// The wind of the visual-effects globals (still air until the weather sets it).
TVector3& GetEffectsWind();
