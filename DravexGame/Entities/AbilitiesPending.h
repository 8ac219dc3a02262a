#pragma once
// The least of the area effects that building blocks and their descriptions
// hold until the ability system is built: the definition a description
// reads, and the effect task an entity holds, saves and ends.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;

class TAreaEffectDefinition : public TBaseAllocator {
public:
    TAreaEffectDefinition(int32_t a, int32_t b, float range) : mA(a), mB(b), mRange(range) {}
    // Reads the lines that follow until one it does not know (none, here).
    TError ReadAscii(TAsciiInFilter& filter);

    int32_t mA;
    int32_t mB;
    float mRange;
};

// A counted dynamic task: the entity holds one reference.
class TAreaEffect : public TBaseAllocator {
public:
    TAreaEffect(TAreaEffectDefinition* definition, TEntity* source) : mDefinition(definition), mSource(source) {}
    void AddRef() { ++mRefCount; }
    void Release() {
        if (--mRefCount == 0) delete this;
    }
    void SetFinished() { mFinished = true; }
    bool IsFinished() const { return mFinished; }
    void ReadAscii(TAsciiInFilter& filter);
    void Save(TAsciiOutFilter& filter);

private:
    TAreaEffectDefinition* mDefinition;
    TEntity* mSource;
    int32_t mRefCount = 1;
    bool mFinished = false;
};
