/*
 * Shows short-lived sprites that rise above the table while they fade in and out again. Two
 * functions check whether a sprite is due, choose its picture and timing, and wrap it in an
 * indicator. The indicator puts the sprite into the table's 2D world, moves it by real frame time
 * until its time is up, and deletes it in the destructor.
 */
#include "DravexGame/WorldMap/WorldMapIndicators.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

IMPLEMENT_ABSTRACT_CLASS_ID(TWorldMapIndicator)
IMPLEMENT_CLASS_DERIVATION_1(TWorldMapIndicator, TSpecialEffect, "WorldMap/WorldMapIndicators")

namespace {

constexpr float kOutcomeSeconds = 2.0f;
constexpr float kOutcomeStartHeight = 4.1f;
constexpr float kOutcomeEndHeight = 5.0f;
constexpr float kActivitySeconds = 6.0f;
constexpr float kActivityStartHeight = 5.0f;
constexpr float kActivityEndHeight = 10.0f;
constexpr float kPlottingDelay = 3.0f;
constexpr float kSpriteHeight = 4.1f;

// The caller gets ownership and passes it on to the indicator, which deletes the sprite.
TIndicatorSprite* NewSprite(const char* texture, const TVector3& position, const TVector2& size) {
    auto* sprite = new TIndicatorSprite;
    sprite->mTextureID = TResource::StrToID(texture);
    sprite->mPosition = position;
    sprite->mSize = size;
    return sprite;
}

} // namespace

bool IsWorldMapOverviewOnTop() { return GetWorldMapUIState().IsTopState(); }

TWorldMapIndicator::TWorldMapIndicator(TIndicatorSprite* sprite, float delay, float duration, float startHeight,
                                       float endHeight, bool onlyOnWorldMap)
    : mSprite(sprite), mTimeLeft(duration), mDelay(delay), mDuration(duration), mStartHeight(startHeight),
      mEndHeight(endHeight), mOnlyOnWorldMap(onlyOnWorldMap) {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    // Without a table the indicator joins no world, yet it still runs its time and owns the
    // sprite.
    mWorld = table ? table->Get2DWorld() : nullptr;
    if (mWorld) mWorld->AddObject(mSprite);
}

TWorldMapIndicator::~TWorldMapIndicator() {
    // The table may have gone first (the level's tear-down), taking its 2D
    // world with it.
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (mWorld && table && table->Get2DWorld() == mWorld) mWorld->RemoveObject(mSprite);
    delete mSprite;
}

void TWorldMapIndicator::Process() {
    if (!Update(EffectRealFrameTime)) SetFinished();
}

bool TWorldMapIndicator::Update(float dt) {
    // Tested before the delay, so leaving the overview also ends an indicator that is still
    // waiting.
    if (mOnlyOnWorldMap && !IsWorldMapOverviewOnTop()) return false;
    if (mDelay > 0.0f) {
        mDelay -= dt;
        // The delay does not eat into the duration: the frame that uses up its last part returns
        // here too.
        return true;
    }
    mTimeLeft -= dt;
    // For an outcome with 0.5 of 2 seconds left, f is 0.75, the height 4.1 + 0.9 * 0.75 = 4.775
    // and the alpha about 180. The last frame can take the time below 0; without the clamp the
    // sine would turn negative and not fit the unsigned alpha. The duration must be above 0.
    const float f = std::clamp(1.0f - mTimeLeft / mDuration, 0.0f, 1.0f);
    mSprite->mPosition.z = mStartHeight + (mEndHeight - mStartHeight) * f;
    mSprite->mAlpha = uint8_t(int32_t(std::sin(f * std::numbers::pi_v<float>) * 255.0f));
    return mTimeLeft >= 0.0f;
}

TWorldMapIndicator* CreateActOutcomeIndicator(const TEntActOfInfamy* act, bool success) {
    if (!act || !GetSpecialEffectsGlobals()) return nullptr;
    const TVector3& at = act->GetPosition();
    TIndicatorSprite* sprite = NewSprite("Indicator_ActOfInfamy_Outcome_A_01.tga",
                                         TVector3(at.x, at.y, kOutcomeStartHeight), TVector2(3.0f, 0.75f));
    // Both results share one texture as strips a quarter high: success uses 0.25 to 0.5, failure 0
    // to 0.25.
    sprite->mUVTopLeft = TVector2(0.0f, success ? 0.25f : 0.0f);
    sprite->mUVBottomRight = TVector2(1.0f, success ? 0.5f : 0.25f);
    return new TWorldMapIndicator(sprite, 0.0f, kOutcomeSeconds, kOutcomeStartHeight, kOutcomeEndHeight, false);
}

TWorldMapIndicator* ShowRegionActivityIndicator(TEntWorldRegion* region) {
    // Null is a normal result here: the region needs minions and the overview must be on top, or
    // nothing is made.
    if (!region || !GetSpecialEffectsGlobals() || !IsWorldMapOverviewOnTop() || region->GetMinions().empty())
        return nullptr;
    const int32_t activity = region->GetActivity();
    if (activity != TEntWorldRegion::Plotting && activity != TEntWorldRegion::Stealing) return nullptr;
    const bool plotting = activity == TEntWorldRegion::Plotting;
    TVector3 at = region->GetPosition();
    // The model's own place is preferred; the entity's position serves when there is no clump.
    if (const TEntityElementClump* clump = region->GetClump()) at = clump->GetWorldTrans().GetTranslate();
    TIndicatorSprite* sprite =
        NewSprite(plotting ? "Indicator_WorldMap_Plotting_A_01.tga" : "Indicator_WorldMap_Stealing_A_01.tga",
                  TVector3(at.x, at.y, kSpriteHeight), TVector2(2.5f, 2.5f));
    // A plotting sprite waits 3 seconds and then runs its 6, so it ends about 9 seconds after it
    // was made; a stealing one starts at once.
    return new TWorldMapIndicator(sprite, plotting ? kPlottingDelay : 0.0f, kActivitySeconds, kActivityStartHeight,
                                  kActivityEndHeight, true);
}
