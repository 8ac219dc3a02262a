/*
 * Moves and draws a shoal whose centre circles an anchor while each fish chases its own fixed
 * offset from that centre. The constructor scatters the fish and runs a few steps; after that each
 * Process call moves the centre first, then steers and draws every fish.
 */
#include "DravexGame/Visuals/Wildlife/ShoalOfFish.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "Middleware/TarnGraphics/Texture.h"

#include <cmath>

IMPLEMENT_ABSTRACT_CLASS_ID(TShoalOfFish)
IMPLEMENT_CLASS_DERIVATION_1(TShoalOfFish, TGameTask, "Visuals/Wildlife/ShoalOfFish")

namespace {

constexpr float kPi = 3.14159265f;

// A zero vector comes back unchanged, so a fish exactly on its goal gets no direction and stays
// there.
TVector3 Normalised(TVector3 v) {
    float length = v.GetLen();
    if (length > 0.0f) v.Div(length);
    return v;
}

} // namespace

std::vector<TVector3>& GetFishShoalPositions() {
    static std::vector<TVector3> positions;
    return positions;
}

TShoalOfFish::TShoalOfFish(int32_t count, int32_t dummy, uint32_t texture, const TVector3& anchor, float shoalRadius,
                           float circleRadius)
    : m_vSwimCentre(anchor), m_iNumFish(count), m_iDummyIndex(dummy), m_uTexture(texture), m_vAnchor(anchor),
      m_fShoalRadius(shoalRadius), m_fCircleRadius(circleRadius), m_fHeading(EffectsUniform(-kPi, kPi)) {
    // A negative count makes an empty shoal.
    m_pFish.resize(size_t(count > 0 ? count : 0));
    for (TFish& fish : m_pFish) {
        fish.mWigglePhase = EffectsUniform(-kPi, kPi);
        fish.mTargetOffset = EffectsUnitVector() * EffectsUniform(0.0f, m_fShoalRadius);
        // Every goal lies at least 12 below the water line.
        if (m_vSwimCentre.z + fish.mTargetOffset.z > -12.0f)
            fish.mTargetOffset.z = -12.0f - EffectsUniform(0.0f, m_fShoalRadius) - m_vSwimCentre.z;
        fish.mPosition = m_vSwimCentre + fish.mTargetOffset;
        fish.mDirection = EffectsUnitVector();
        fish.mSize = TVector2(EffectsUniform(0.7f, 1.0f), EffectsUniform(0.4f, 0.6f));
    }
    // Gets the fish under way before the first regular frame; these calls also draw if the batch
    // exists.
    for (int i = 0; i < 5; ++i) Process();
}

void TShoalOfFish::Process() {
    const float dt = GetGameTimer().GetFrameStepSeconds();
    // A quarter radian per second makes a full circle in about 25 s.
    m_fHeading += dt * 0.25f;
    // Worked out from the anchor each time, so no error builds up; the depth never changes.
    m_vSwimCentre.x = m_vAnchor.x + std::sin(m_fHeading) * m_fCircleRadius;
    m_vSwimCentre.y = m_vAnchor.y + std::cos(m_fHeading) * m_fCircleRadius;
    TEffectSpriteBatch* batch = FishSpriteBatch;
    if (batch) {
        batch->GetTemplateSprite().GetTextureStage().SetBankEntry(TTexBank::GetTex(m_uTexture));
        batch->GetTemplateSprite().SetRenderState(EffectAlpha1BitRenderState);
    }
    for (TFish& fish : m_pFish) {
        const TVector3 d = m_vSwimCentre + fish.mTargetOffset - fish.mPosition;
        const float dist = d.GetLen();
        TVector3 direction = Normalised(d);
        // Covers 40 to 50 percent of the remaining distance per call: 0.8 to 1 for a distance of
        // 2.
        const float step = (0.5f - 0.1f * EffectsUniform(0.0f, 1.0f)) * dist;
        // The phase follows the distance swum, so a fish near its goal hardly wiggles.
        fish.mWigglePhase += 5.0f * step;
        // Swings the heading by at most pi / 7, about 26 degrees, to either side of the goal.
        const float turn = std::sin(fish.mWigglePhase) * kPi / 7.0f;
        const float c = std::cos(turn), s = std::sin(turn);
        direction = TVector3(direction.x * c - direction.y * s, direction.x * s + direction.y * c, direction.z);
        fish.mDirection = direction;
        fish.mPosition = fish.mPosition + direction * step;
        if (batch)
            batch->DrawSprite(fish.mPosition, fish.mDirection, TVector3(0.0f, 0.0f, 1.0f), fish.mSize,
                              TPackColour(0xFFFFFFFFu));
    }
}
