#pragma once
// TSpecialEffect: the base of every transient visual effect (a fade, a flash,
// an indicator, a blip). An effect is a dynamic task of the level's effect
// manager: constructing one registers it there, with its one reference owned
// by the manager. Each game frame the manager calls Update with the clamped
// effect frame time; the first false answer finishes the effect, and the
// manager drops it on its next pass. Anybody else who keeps a pointer takes a
// reference of its own, ends the effect with SetFinished and only releases it.
#include "TarnBase/General/Runtime/DynamicTask.h"

class TSpecialEffect : public TDynamicTask {
    DECLARE_CLASS_ID(TSpecialEffect)

public:
    // On the current effect manager, which must exist.
    TSpecialEffect();

    // Update (EffectFrameTime); a false answer finishes the effect.
    void Process() override;
    // One frame of the effect; false once it has ended.
    virtual bool Update(float dt) = 0;

protected:
    ~TSpecialEffect() override = default;
};
