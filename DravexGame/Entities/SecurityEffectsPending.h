#pragma once
// The least of the visual effects that weapons and projectiles call until
// the effects are built: the explosion effect. While recording is on
// (SetEffectRequestRecording) it keeps what it was asked, so that tests can
// see it.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class TEntity;

// An explosion configured from parameter text, placed, given its damage and
// started.
class TSFXExplosion : public TBaseAllocator {
public:
    void LoadParameters(const char* text) { mParameters = text ? text : ""; }
    void SetPosition(const TVector3& position) { mPosition = position; }
    void SetDamage(int32_t attribute, float amount) {
        mAttribute = attribute;
        mDamage = amount;
    }
    void Start();

    std::string mParameters;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    int32_t mAttribute = 0;
    float mDamage = 0.0f;
};
// The explosions started so far (the effects themselves are not run here).
std::vector<TSFXExplosion>& GetStartedExplosions();
