/*
 * Two henchman orders that change how things are rated and shown, then put them back. The powder
 * order marks building blocks near the henchman: Process plays the animation and adds a record for
 * each one, GetPriority drives Tick for the pulse and countdown, and the destructor undoes the
 * records. Marked objects and their circling models share one light control, so it must exist
 * before the first record is filled and outlast the last. The facade order works on the henchman
 * itself, with the change and its undoing split between OnMinionAssigned, Process and
 * OnMinionUnassigned.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/IllusionAbilities.h"

#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"
#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Lighting/DiriVoviZadezade.h"
#include "DravexGame/Visuals/SpecialEffects/FlyingModel.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/LightSources.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

const uint32_t kPowder = TResource::StrToID("Hallucinogenic_Powder");
const uint32_t kNormalityInto = TResource::StrToID("normality_into");
const uint32_t kNormalityOutOf = TResource::StrToID("normality_outof");
const uint32_t kNormalityIdle = TResource::StrToID("normality_idle");

// The two ends of the pulse that PulseColour mixes; the light also starts out in the first.
constexpr THallucinationColour kColourA{0.0f, 0.7f, 0.7f, 0.5f};
constexpr THallucinationColour kColourB{0.6f, 0.3f, 0.3f, 0.5f};
// Doubles as the facade's mark that its idle animation has already been set up.
constexpr uint32_t kMoveIdleOverride = 0x100;
constexpr int32_t kHoldLastFrame = 2;

// Threat, value and evidence, in the order the powder changes them.
constexpr int kRatings[3] = {2, 1, 0};

// Resets rather than divides by the factor, so the result does not depend on how often the ratings
// were scaled.
void ResetRatings(TEntBuildingBlock* object) {
    for (int rating : kRatings) object->ResetRating(rating);
}

} // namespace

// --- Hallucinogenic Powder ---

int THallucinogenicPowderAbility::FigureCount(float modelRadius) {
    // Circumference over spacing, rounded down: a radius of 1 gives 6.28 / 1.5 = 4.19, so 4
    // figures. A radius of 0 still gets one, which also keeps AddFigures from dividing by zero.
    return std::max(1, int(modelRadius * 3.1415927f * 2.0f / kFigureSpacing));
}

// The absolute sine swings from 0 to 1 and back over each pi of phase. Phase 0 gives the first
// colour, pi/2 the second, and pi/6 the halfway mix of 0.3, 0.5, 0.5. Tick adds half a unit of
// phase per second, so one full swing takes about 6.3 seconds.
THallucinationColour THallucinogenicPowderAbility::PulseColour(float phase) {
    float b = std::fabs(std::sin(phase));
    return {(1.0f - b) * kColourA.r + b * kColourB.r, (1.0f - b) * kColourA.g + b * kColourB.g,
            (1.0f - b) * kColourA.b + b * kColourB.b, (1.0f - b) * kColourA.a + b * kColourB.a};
}

// Ends the effect however the order goes away. Objects and models let go of the light control
// first, then the control gives up its light, and the light is destroyed last, so nothing is left
// pointing at something already gone.
THallucinogenicPowderAbility::~THallucinogenicPowderAbility() {
    while (!mRecords.empty()) {
        TRecord record = mRecords.back();
        mRecords.pop_back();
        // The object's lighting is chosen afresh: its own again.
        record.mObject->ResetLighting();
        ResetRatings(record.mObject);
        for (auto figure = record.mFigureModels.rbegin(); figure != record.mFigureModels.rend(); ++figure) {
            // The model is detached because it may outlive this order's reference, while the light
            // control is deleted below.
            if ((*figure)->GetModel()) (*figure)->GetModel()->SetLighting(nullptr);
            (*figure)->SetFinished();
            (*figure)->Release();
        }
        // Gives back the reference taken in AddRecord, so it has to follow the last use of the
        // object.
        record.mObject->Release();
    }
    if (mLightControl) {
        mLightControl->RemoveAllLights();
        mLightControl->Delete();
    }
    if (mLight) DestroyLight(mLight);
}

// A cyan light from above whose colour pulses with the powder.
void THallucinogenicPowderAbility::EnsureLight() {
    // Built on first need and then kept, so AddRecord and Tick can both call this freely.
    if (mLightControl) return;
    const TColour cyan(kColourA.r, kColourA.g, kColourA.b);
    mLight = new TInfiniteLight(TVector3(0.0f, 0.0f, -1.0f), cyan, cyan);
    mLightControl = new TDiriVoviZadezade;
    mLightControl->AddLight(mLight);
    mLightControl->SetDiffuse(TColourAlpha(cyan.r, cyan.g, cyan.b, 1.0f));
}

// One figure per 1.5 units of the circle round the object, bobbing as many
// times a turn, for the time the powder has left.
void THallucinogenicPowderAbility::AddFigures(TRecord& record) {
    TEntityDescription* model = FindEntityDescription(kFigureDescription);
    // Without the effects globals the record stays valid but has no models; the ratings and
    // lighting still change.
    if (!GetSpecialEffectsGlobals()) return;
    TEntityDescription* description = record.mObject->GetDescription();
    const float radius = description ? description->GetModelRadius() : 0.0f;
    TVector3 centre = record.mObject->GetPosition();
    centre.z += 1.5f;
    const int n = record.mFigures;
    for (int i = 0; i < n; ++i) {
        // Spreads the starts evenly round the circle: with 4 figures they are 0, a quarter, a half
        // and three quarters of a turn.
        const float start = 2.0f * 3.1415927f * float(i) / float(n);
        auto* figure = new TOrbitingModel(centre, radius, 1.0f, float(n));
        // Uses the time left, not the full duration, so figures rebuilt after a load end together
        // with the powder.
        figure->mLife = mTimeUntilExpiry;
        figure->mOrbitAngle = start;
        figure->mOrbitSpeed = 0.75f;
        // The model's own angle starts equal to its orbit angle and turns at the same speed, so
        // the two stay in step.
        figure->mAngle = start;
        figure->mSpinSpeed = 0.75f;
        figure->SetModel(model ? model->LoadModel(nullptr) : nullptr, &GetWorldGrid().GetScene(), mLightControl);
        // This reference belongs to the record and is released in the destructor.
        figure->AddRef();
        record.mFigureModels.push_back(figure);
    }
}

// Expects ratings that are not yet scaled, since the factor multiplies whatever is there: 50
// becomes 5, and a second pass would make it 0.5. The light must be ensured before the figures,
// which are handed the control when their model is set.
void THallucinogenicPowderAbility::AddRecord(TEntBuildingBlock* object) {
    object->AddRef();
    TEntityDescription* description = object->GetDescription();
    mRecords.push_back({object, FigureCount(description ? description->GetModelRadius() : 0.0f), {}});
    for (int rating : kRatings) object->ScaleRating(rating, kRatingFactor);
    EnsureLight();
    AddFigures(mRecords.back());
    object->SetLighting(mLightControl, true);
}

void THallucinogenicPowderAbility::Tick(float seconds) {
    mPhase += seconds * 0.5f;
    mColour = PulseColour(mPhase);
    EnsureLight();
    const TColourAlpha pulse(mColour.r, mColour.g, mColour.b, 1.0f);
    SetLightDiffuse(mLight, pulse);
    SetLightSpecular(mLight, pulse);
    mLightControl->SetDiffuse(pulse);
    // The time is tested before it is reduced, so the order cancels on the tick after it runs out:
    // with 0.02 left, a step of 0.05 leaves -0.03 and the next tick cancels.
    if (mTimeUntilExpiry > 0.0f)
        mTimeUntilExpiry -= seconds;
    else
        Cancel();
}

// Asking for the priority is also what moves the powder on by one frame step. A second call in the
// same frame would make it pulse and expire faster. A deleted order no longer ticks.
int32_t THallucinogenicPowderAbility::GetPriority() {
    if (!IsDeleted()) Tick(GetGameTimer().GetFrameStepSeconds());
    return INT32_MAX;
}

// Runs over several calls: the first settles the henchman and queues the animation, a later one
// finds it playing and applies the powder, and the next returns true to end the henchman's part.
// The effect itself lives on through Tick.
bool THallucinogenicPowderAbility::Process(TEntMinion* minion) {
    if (mEffectStarted) return true;
    if (minion->IsAnimationPlaying(kPowder)) {
        minion->StopAllAnimations();
        std::vector<TEntity*> found;
        GetWorldGrid().FindEntitiesInRadius(minion->GetPosition(), kRadius, ET_Object, found);
        // The reward depends on finding some entity of the object type, even one that is not a
        // building block and gets no record.
        if (!found.empty()) mRewardEP = GetAbilityReward(kAbility);
        for (TEntity* entity : found)
            if (auto* object = dynamic_cast<TEntBuildingBlock*>(entity)) AddRecord(object);
        // Set even when nothing was found, so the animation is not played again.
        mEffectStarted = true;
        return false;
    }
    SettleOnFreeQuad(minion);
    minion->QueueAction(new TCEntityActionAnim(kPowder, kHoldLastFrame, 0, -FLT_MAX), 0);
    return false;
}

TError THallucinogenicPowderAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 3, "TimeUntilExpiry", "HallucinatoryObject", "EffectStarted");
        if (key < 0) break;
        if (key == 0) ReadKeywordFloat(mTimeUntilExpiry);
        // Only the ID is kept here; PostLoad turns it into an object once entities can be looked
        // up.
        if (key == 1) mLoadedIDs.push_back(ReadRecordUnsigned());
        if (key == 2) mEffectStarted = KeywordValueIsTrue();
    }
    return result;
}

TError THallucinogenicPowderAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    out.SPrintf("EffectStarted=%s\nTimeUntilExpiry=%s\n", mEffectStarted ? "true" : "false",
                ExactFloatText(mTimeUntilExpiry).text);
    // Figures, light and pulse phase are not written: PostLoad rebuilds them from the objects, and
    // the pulse starts again from its first colour.
    for (const TRecord& record : mRecords) record.mObject->WriteIDKey(out, "HallucinatoryObject");
    return result;
}

// Relies on Load having read the remaining time, which sets the life of the new figures. IDs that
// no longer lead to a building block are skipped.
TError THallucinogenicPowderAbility::PostLoad() {
    TError result = TSpecialAbilityOrder::PostLoad();
    for (uint32_t id : mLoadedIDs) {
        auto* object = dynamic_cast<TEntBuildingBlock*>(FindEntity(id));
        if (!object) continue;
        // The saved ratings are already scaled: start again from the
        // description's so that a reload never compounds the powder.
        ResetRatings(object);
        AddRecord(object);
    }
    mLoadedIDs.clear();
    return result;
}

// --- Facade of Normality ---

TFacadeOfNormalityAbility::TFacadeOfNormalityAbility()
    : mFacadeEnd(GetGameTimer().GetFrameTime() + TTime::MakeSecondsFromFloat(kDurationSeconds)) {}

// Clears the target both ways: the henchman drops its own, and the other characters drop the
// henchman.
void TFacadeOfNormalityAbility::OnMinionAssigned(TEntMinion* minion) {
    minion->SetRating(kThreat, 0.0f);
    minion->SetTarget(nullptr);
    ForgetTargetInAllCharacters(minion);
    TSpecialAbilityOrder::OnMinionAssigned(minion);
    mRewardEP = GetAbilityReward(kAbility);
    PlayAbilityAnim(minion, kNormalityInto);
}

bool TFacadeOfNormalityAbility::Process(TEntMinion* minion) {
    // The flag makes this setup run once per assignment, although Process is called again and
    // again until the end time.
    if ((minion->GetMovementFlags() & kMoveIdleOverride) == 0) {
        minion->SetMovementFlags(kMoveIdleOverride);
        if (TCharacterAnimation* animation = minion->GetAnimation())
            animation->GetIdle().SetOverride(minion->FindAnimation(kNormalityIdle));
        SettleOnFreeQuad(minion);
    }
    return GetGameTimer().GetFrameTime() >= mFacadeEnd;
}

// The closing animation and idle reset need an active henchman, but the rating and flag are
// restored in either case, or they would outlast the facade.
void TFacadeOfNormalityAbility::OnMinionUnassigned(TEntMinion* minion) {
    if (minion->IsActive()) {
        if (TCharacterAnimation* animation = minion->GetAnimation()) animation->GetIdle().ResetOverride();
        PlayAbilityAnim(minion, kNormalityOutOf, 1);
    }
    minion->ResetRating(kThreat);
    minion->ClearMovementFlags(kMoveIdleOverride);
    TSpecialAbilityOrder::OnMinionUnassigned(minion);
}

TError TFacadeOfNormalityAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    while (MatchKeyword(&filter, 1, "FacadeEnd") == 0) mFacadeEnd = ReadExactGameTimeAge();
    return result;
}

// The end is written as an age, matching the reader in Load.
TError TFacadeOfNormalityAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    WriteExactGameTimeAge(&out, "FacadeEnd", mFacadeEnd);
    return result;
}

// Each creator returns a new order per call, as both classes hold the state of a single use.
void RegisterIllusionAbilities() {
    RegisterHenchmanAbilityCreator(THallucinogenicPowderAbility::kAbility, [](TEntHenchman*) -> TSpecialAbilityOrder* {
        return new THallucinogenicPowderAbility;
    });
    RegisterHenchmanAbilityCreator(TFacadeOfNormalityAbility::kAbility, [](TEntHenchman*) -> TSpecialAbilityOrder* {
        return new TFacadeOfNormalityAbility;
    });
}
