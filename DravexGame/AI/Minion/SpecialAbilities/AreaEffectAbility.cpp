/*
 * Lets a henchman release an effect that works on the area around one spot for a limited time.
 * Process first queues a walk and an animation, then, on finding that animation playing, replaces
 * it with the area effect, and on the next call reports the henchman's part as done. With no
 * minion assigned any more, the order lives on while GetPriority runs down its lifetime. It holds
 * a counted reference to the henchman and owns the definition that its area effect is made from.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/AreaEffectAbility.h"

#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

const uint32_t kParfumAnimation = TResource::StrToID("Poisonous_Parfum");
constexpr float kRadius = 4.0f;
constexpr float kFrequency = 1.0f;
constexpr TAreaScaleEffect kEnduranceLoss = {4, -6.0f, false};
constexpr float kBurstRingFraction = 0.75f;
constexpr float kBurstStep = 0.3f * std::numbers::pi_v<float>;

// One puff of the burst; the effect interface holds it.
void StartPuff(const TVector3& position) {
    if (TGameSFXInterface* effect = CreateSFXByType(SFX_POISONOUSPARFUM)) {
        effect->m_vPosition = position;
        effect->Start();
    }
}

void ShowBurst(const TVector3& centre) {
    const float ring = kBurstRingFraction * kRadius;
    // The step is 54 degrees, so the ring gets seven puffs, at 0, 54 and so on to 324, with a last
    // gap of 36; the centre makes eight. The small margin keeps a step that divides the circle
    // evenly from rounding into a second puff at the start.
    for (float angle = 0.0f; angle < 2.0f * std::numbers::pi_v<float> - 1e-4f; angle += kBurstStep) {
        StartPuff(TVector3(centre.x + ring * std::cos(angle), centre.y + ring * std::sin(angle), centre.z));
    }
    StartPuff(centre);
}

} // namespace

TAreaEffectAbility::TAreaEffectAbility(int32_t ability) : mAbility(ability) {}

TAreaEffectAbility::~TAreaEffectAbility() {
    // The effect was made with mDefinition, so it is finished and released before the definition
    // is deleted.
    if (mAreaEffect) {
        mAreaEffect->SetFinished();
        mAreaEffect->Release();
    }
    delete mDefinition;
    if (mHenchman) mHenchman->Release();
}

// Does nothing once a definition exists, so the burst is shown at most once for an order. An
// ability other than kPoisonPourHomme gets no definition, and callers must test for that.
void TAreaEffectAbility::BuildDefinition() {
    if (mDefinition || mAbility != kPoisonPourHomme) return;
    mDefinition = new TAreaEffectDefinition(false, kRadius, kFrequency);
    mDefinition->AddScaleEffect(kEnduranceLoss);
    if (mHenchman) ShowBurst(mHenchman->GetPosition());
}

void TAreaEffectAbility::StartEffect() {
    BuildDefinition();
    if (!mDefinition) return;
    mAreaEffect = new TAreaEffect(mDefinition, nullptr);
    mAreaEffect->AddRef();
    if (mHenchman) mAreaEffect->SetSourcePosition(mHenchman->GetPosition());
}

bool TAreaEffectAbility::Process(TEntMinion* minion) {
    if (mAreaEffect) return true;
    // The effect starts while the animation is still playing, not at its end, and cuts it short.
    if (minion->IsAnimationPlaying(kParfumAnimation)) {
        minion->StopAllAnimations();
        StartEffect();
        mRewardEP = GetAbilityReward(mAbility);
        mTimeUntilExpiry = kLifetime;
        return false;
    }
    TGridTile* tile = HasWorldGrid() ? WorldToTile(minion->GetPosition()) : nullptr;
    TVector3 centre;
    // A tile with no quad to reserve skips only the walk; the animation is queued either way, and
    // after the walk when there is one.
    if (tile && !tile->IsSolid() && tile->HasFreeQuad() && minion->ReserveQuadInTile(tile, centre))
        minion->QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
    minion->QueueAction(new TCEntityActionAnim(kParfumAnimation, 2, 0, -FLT_MAX), 0);
    return false;
}

// Also keeps the time: with no minion assigned, each call takes off one frame step, so the
// lifetime is right only if this runs once a frame. The order is cancelled when the time is used
// up, when the henchman is unset or inactive, or when no effect was started. While a minion is
// assigned, nothing is counted.
int32_t TAreaEffectAbility::GetPriority() {
    if (!IsDeleted() && mAssignedMinions.empty()) {
        if (mHenchman && mAreaEffect && mTimeUntilExpiry > 0.0f && mHenchman->IsActive())
            mTimeUntilExpiry -= GetGameTimer().GetFrameStepSeconds();
        else
            Cancel();
    }
    return kPrioritySpecialAbility;
}

void TAreaEffectAbility::OnMinionAssigned(TEntMinion* minion) {
    TSpecialAbilityOrder::OnMinionAssigned(minion);
    // Assigning the same minion again must not add a reference, as the destructor gives back only
    // one.
    if (mHenchman == minion) return;
    if (minion) minion->AddRef();
    if (mHenchman) mHenchman->Release();
    mHenchman = minion;
}

TError TAreaEffectAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    // Must stay ahead of the "AreaEffect" block, because Load picks the definition by the ability
    // it has read so far.
    out.SPrintf("SpecialAbility=%d\n", mAbility);
    out << "TimeUntilExpiry=" << mTimeUntilExpiry << "\n";
    if (mAreaEffect) {
        out << "AreaEffect\n";
        mAreaEffect->Save(out);
    }
    if (mHenchman) mHenchman->WriteIDKey(out, "Henchman");
    return result;
}

TError TAreaEffectAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 4, "SpecialAbility", "TimeUntilExpiry", "AreaEffect", "Henchman");
        if (key < 0) break;
        switch (key) {
        case 0: ReadKeywordInteger(mAbility); break;
        case 1: ReadKeywordFloat(mTimeUntilExpiry); break;
        case 2:
            // The henchman is not known yet: the burst is not shown again.
            BuildDefinition();
            if (!mDefinition) {
                ReportKeywordError("ability %d has no area effect", int(mAbility));
                break;
            }
            if (mAreaEffect) {
                // One effect to an ability: the one read before ends, as it
                // would run on after the order and its definition went.
                ReportKeywordError("a second \"AreaEffect\" block; it takes the place of the first");
                mAreaEffect->SetFinished();
                mAreaEffect->Release();
            }
            mAreaEffect = new TAreaEffect(mDefinition, nullptr);
            mAreaEffect->AddRef();
            mAreaEffect->Load(filter);
            break;
        default: mLoadedHenchmanID = ReadRecordUnsigned(); break;
        }
    }
    return result;
}

TError TAreaEffectAbility::PostLoad() {
    TError result = TSpecialAbilityOrder::PostLoad();
    if (mLoadedHenchmanID) {
        // An ID that finds no minion leaves mHenchman as it was. The new reference is taken before
        // the old one is released, so the count cannot touch zero when both are the same henchman.
        if (auto* henchman = dynamic_cast<TEntMinion*>(FindEntity(mLoadedHenchmanID))) {
            henchman->AddRef();
            if (mHenchman) mHenchman->Release();
            mHenchman = henchman;
        }
        mLoadedHenchmanID = 0;
    }
    // The effect stays where it was released; the henchman, who has walked
    // on since, stands in only for a record that lost the place.
    if (mAreaEffect && mHenchman && !mAreaEffect->HasLoadedSourcePosition())
        mAreaEffect->SetSourcePosition(mHenchman->GetPosition());
    return result;
}

void RegisterAreaEffectAbility() {
    RegisterHenchmanAbilityCreator(TAreaEffectAbility::kPoisonPourHomme, [](TEntHenchman*) -> TSpecialAbilityOrder* {
        return new TAreaEffectAbility(TAreaEffectAbility::kPoisonPourHomme);
    });
}
