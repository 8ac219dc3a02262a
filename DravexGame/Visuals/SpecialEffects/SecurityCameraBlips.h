#pragma once
// The rings a security camera puts on the ground under the people it
// notices. TSecurityCameraBlips, one effect task per level (made with the
// level's effect resources), draws every blip into EffectSpriteBatch and
// ages it; a blip is a plain record of the module list, holding its entity
// until it has faded (1 s).
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"

#include <cstdint>
#include <vector>

class TEntity;
class TRenderState;

// Blip kinds: 0 grows from 0.5 to 1.5 (an intruder seen), 1 shrinks from 1.5
// to 0.5 (a minion called).
constexpr int32_t kBlipIntruder = 0;
constexpr int32_t kBlipMinionCalled = 1;

struct TSecurityCameraBlip {
    TEntity* m_pEntity; // one reference
    int32_t m_iKind;
    float m_fAge;
};

class TSecurityCameraBlips : public TSpecialEffect {
public:
    // On the current effect manager; resolves the kinds' textures and the
    // blip render state.
    TSecurityCameraBlips();
    // Ages every blip, drops the faded ones and draws the rest; always true.
    bool Update(float dt) override;

    // A blip's size and alpha byte at an age (kind 0 or 1).
    static float GetSize(int32_t kind, float age);
    static float GetLife(int32_t kind, float age);
    TRenderState* GetRenderState() const { return m_pRenderState; }

protected:
    // Releases the entities of the remaining blips, last first.
    ~TSecurityCameraBlips() override;

private:
    TRenderState* m_pRenderState;
    uint32_t m_Textures[2];
};

// Takes a reference to the entity and adds a blip of that kind at age 0.
void AddSecurityCameraBlip(TEntity* entity, int32_t kind);
const std::vector<TSecurityCameraBlip>& GetSecurityCameraBlips();
// Releases every blip's entity, last first, and empties the list.
void ClearSecurityCameraBlips();
