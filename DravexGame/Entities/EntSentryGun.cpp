/*
 * Runs a gun that sights intruders, opens, turns and shoots, and reads its attack settings.
 * OnIntruderDetected picks the next step from the animation that is running, so a gun with an
 * opening animation needs one sighting to open and a later one to fire. Process does the rest
 * frame by frame: the closing delay, the turn back and letting go of the target. Both work on the
 * same heading, closing timer and counted target, which Save, Load and PostLoad carry over a saved
 * game, the target by its ID.
 */
#include "DravexGame/Entities/EntSentryGun.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/ObjectModelQueries.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/PowerSupply.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kRatingValue = 1;
constexpr int kRatingThreat = 2;

// The names are turned into IDs once, when Anims() is first called, and every gun then shares
// them.
struct TGunAnimations {
    uint32_t mOpen = TResource::StrToID("open");
    uint32_t mFire = TResource::StrToID("fire");
    uint32_t mTrack = TResource::StrToID("track");
    uint32_t mClose = TResource::StrToID("close");
};

const TGunAnimations& Anims() {
    static const TGunAnimations anims;
    return anims;
}

} // namespace

TSecurityCameraBeam* TEntSentryGunDescription::CreateAreaEffectVisual() const { return MakeSecurityViewCone(*this); }

TError TEntSentryGunDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeyword(&filter, 3, "---", "AttackScale", "AttackDamage");
        if (key < 0) break;
        if (key == 1) {
            int scale = TEntBuildingBlock::AttributeFromName(KeywordValue().GetData());
            // An unknown scale name fails the whole read, while damage that is not a number is
            // only reported and leaves mAttackDamage as it was.
            if (scale < 0) {
                // A shot must damage some scale: the description is refused.
                ReportKeywordError("unknown AttackScale \"%s\"", KeywordValue().GetData());
                return TError(kErrFail);
            }
            mAttackScale = scale;
        }
        if (key == 2) {
            float damage = 0.0f;
            if (std::sscanf(KeywordValue().GetData(), "%f", &damage) == 1)
                mAttackDamage = damage;
            else
                ReportKeywordError("AttackDamage needs a number");
        }
    }
    return result;
}

TEntSentryGun::~TEntSentryGun() {
    if (mTarget) mTarget->Release();
}

const TEntSentryGunDescription* TEntSentryGun::GetSentryGunDescription() const {
    return dynamic_cast<const TEntSentryGunDescription*>(GetDescription());
}

bool TEntSentryGun::HasOpenAnimation() const {
    TAnimationModel* model = AnimationModelOf(this);
    return model && model->FindAnimation(Anims().mOpen);
}

void TEntSentryGun::SetTarget(TEntCharacter* target) {
    // The new reference is taken before the old one is dropped: given the same character again,
    // the other order could free it in between.
    if (target) target->AddRef();
    if (mTarget) mTarget->Release();
    mTarget = target;
}

// Moves the heading by at most one kTurnStep per call and poses the track animation to match. With
// force the pose is set even when the heading is already right, which is needed after
// StopAllAnimations has ended the track.
bool TEntSentryGun::TurnTo(float heading, bool force) {
    if (heading == mCurrentHeading && !force) return true;
    if (!IsAnimationPlaying(Anims().mTrack) || !mTrackControl) {
        mTrackControl = PlayAnimation(Anims().mTrack, 0);
        if (mTrackControl) {
            mTrackDuration = GrannyGetControlLocalDuration(mTrackControl->mControl);
            // At speed zero the animation does not run by itself; its clock is set by hand below.
            GrannySetControlSpeed(mTrackControl->mControl, 0.0f);
        }
    }
    // The last bit of a turn snaps to the exact value, so the equality test above can succeed
    // later and the heading does not swing about its goal. From 1.5708 to 2.0, four calls step to
    // 1.9708; the fifth finds 0.0292 left, sets 2.0 and returns true.
    bool arrived = std::fabs(heading - mCurrentHeading) < kTurnStep;
    if (arrived)
        mCurrentHeading = heading;
    else
        mCurrentHeading += heading > mCurrentHeading ? kTurnStep : -kTurnStep;
    // With a track of 2 seconds, heading π sets the clock to 0, π/2 to 1 and 0 to 2.
    if (mTrackControl)
        GrannySetControlRawLocalClock(mTrackControl->mControl, (1.0f - mCurrentHeading / kPi) * mTrackDuration);
    return arrived;
}

void TEntSentryGun::TurnTowards(const TVector3& point) {
    TVector3 direction(point.x - GetPosition().x, point.y - GetPosition().y, 0.0f);
    float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A point straight above or below gives no direction to divide by, so the heading stays.
    if (length <= 0.0f) return;
    direction = TVector3(direction.x / length, direction.y / length, 0.0f);
    TVector3 facing;
    GetOrientation().GetUnitYRotVector(facing);
    TQuaternion turn;
    turn.MakeRotationBetweenUnitVectors(facing, direction);
    // The angle is taken from the gun's own facing, so a point straight ahead gives π/2. One more
    // than a quarter turn to either side is held at the nearer end of the track.
    float heading = kPi / 2.0f + turn.GetHeadingPitchRoll().x;
    if (heading <= 0.0f) heading = 0.0f;
    if (heading >= kPi) heading = kPi;
    TurnTo(heading, true);
}

// The character must not be null. The damage is dealt at once and does not wait for the turn,
// which has made only one step by then.
void TEntSentryGun::Fire(TEntCharacter* character) {
    StopAllAnimations();
    PlayAnimation(Anims().mFire, 2);
    // Both ratings stay raised until Process closes the gun and resets them.
    if (GetRating(kRatingThreat) != kFiringRating) {
        SetRating(kRatingThreat, kFiringRating);
        SetRating(kRatingValue, kFiringRating);
    }
    SetTarget(character);
    TurnTowards(character->GetPosition());
    const TEntSentryGunDescription* d = GetSentryGunDescription();
    float damage = d ? d->mAttackDamage : 5.0f;
    int32_t scale = d ? d->mAttackScale : 0;
    // The gun is the source: every class's own rules for such a hit apply.
    character->TakeDamageFrom(damage, scale, this, false);
}

void TEntSentryGun::OnIntruderDetected(TEntCharacter* character) {
    if (!character->IsConscious() || IsBasePowerCut() || character->GetCharacterTag() == kTagWeaken) return;
    // A shot must play out before the next one, so the length of the fire animation limits the
    // rate of fire.
    if (!IsAnimationFinished(Anims().mFire)) return;
    // The first sighting of a closed gun only starts the opening; sightings before that ends, or
    // while the gun closes, do nothing. A model without an opening animation fires on the first
    // sighting.
    if (HasOpenAnimation()) {
        if (IsAnimationPlaying(Anims().mOpen)) {
            if (!IsAnimationFinished(Anims().mOpen)) return;
        } else if (IsAnimationPlaying(Anims().mClose)) {
            return;
        } else if (!IsAnimationPlaying(Anims().mFire)) {
            StopAllAnimations();
            PlayAnimation(Anims().mOpen, 2);
            mCloseTimer = kCloseDelay;
            return;
        }
    }
    Fire(character);
}

void TEntSentryGun::Process() {
    TEntObject::Process();
    if (!IsActive()) return;
    if (!IsBlueprint()) ScanAndSweep();
    const TGunAnimations& anims = Anims();
    // True from the frame the animation has played out until it is stopped; the closing timer runs
    // only while this or openEnded holds.
    bool fireEnded = IsAnimationPlaying(anims.mFire) && IsAnimationFinished(anims.mFire);
    bool openEnded = IsAnimationPlaying(anims.mOpen) && IsAnimationFinished(anims.mOpen);
    if (fireEnded || openEnded) {
        mCloseTimer -= GetGameTimer().GetFrameStepSeconds();
        // TurnTo is reached only once the delay is over, and then makes one step a frame until the
        // gun faces straight ahead. Closing waits for that.
        if (mCloseTimer <= 0.0f && TurnTo(kPi / 2.0f, false)) {
            mCloseTimer = kCloseDelay;
            // Ending the fire and open animations also keeps this branch from being taken again on
            // the next frame.
            StopAllAnimations();
            TAnimationModel* model = AnimationModelOf(this);
            if (model && model->FindAnimation(anims.mClose)) PlayAnimation(anims.mClose, 0);
            ResetRating(kRatingThreat);
            ResetRating(kRatingValue);
        }
    }
    // The control is forgotten once its animation has stopped, before the code below can use it.
    if (mTrackControl && !IsAnimationPlaying(anims.mTrack)) mTrackControl = nullptr;
    if (mTarget) {
        if (IsAnimationFinished(anims.mFire) || !mTarget->IsActive() || IsBasePowerCut())
            SetTarget(nullptr);
        else if (mTrackControl)
            TurnTowards(mTarget->GetPosition());
    } else {
        // With no target the gun turns back on its own, so it may face ahead before the closing
        // delay is over.
        TurnTo(kPi / 2.0f, false);
    }
}

TError TEntSentryGun::Save(TAsciiOutFilter& filter) {
    TError result = TEntSecurityObject::Save(filter);
    if (mTarget) mTarget->WriteIDKey(filter, "Target");
    filter.SPrintf("CurrentHeading=%s\nTimeUntilClose=%s\n", ExactFloatText(mCurrentHeading).text,
                   ExactFloatText(mCloseTimer).text);
    return result;
}

TError TEntSentryGun::Load(TAsciiInFilter& filter) {
    TError result = TEntSecurityObject::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 4, "---", "Target", "CurrentHeading", "TimeUntilClose");
        if (key < 0) break;
        // Only the ID is kept here; PostLoad looks the character up.
        if (key == 1) mTargetID = KeywordValue().GetUnsignedInteger();
        if (key == 2) ReadKeywordFloat(mCurrentHeading);
        if (key == 3) ReadKeywordFloat(mCloseTimer);
    }
    return result;
}

TError TEntSentryGun::PostLoad() {
    if (mTargetID) {
        // Only a character can be a target; any other entity under the ID is
        // dropped.
        SetTarget(dynamic_cast<TEntCharacter*>(FindEntity(mTargetID)));
        // Zero stands for no target, so a second PostLoad would not look it up again.
        mTargetID = 0;
    }
    return TEntObject::PostLoad();
}
