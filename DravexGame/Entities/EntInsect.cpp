/*
 * Moves a swarm of insects through its modes: it rises, searches for a victim, attacks or patrols,
 * and finally sinks and destroys itself. Process advances the picture sequences and calls Decide
 * only when the queued frames have been shown, so a change of swarm state plays out before the
 * next decision. Decide picks the mode, MoveTowards changes the position, and UpdateSprites makes
 * three sprites follow it. The swarm holds counted references to its trap and its target, which
 * are saved as IDs and found again in PostLoad.
 */
#include "DravexGame/Entities/EntInsect.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/TrapBehaviour.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/SequenceAnimator.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnBase/Resources/TypedResource.h"

#include <cmath>
#include <cstdio>

namespace {

// Pictures in one sequence: a first picture of 32 gives frames 32 to 47, played from 47 to 32 when
// run backwards.
constexpr int32_t kSequenceLength = 16;

// The first picture of each swarm state's loop and of its transition from
// the plain swarm.
const char* const kLoopNames[kSwarmStateCount] = {"swarm0001", "exclamation0001", "question0001",
                                                  "skull0001", "ha_ha0001",       "die0001"};
// Indexed by swarm state like the loop names, so both lists must keep the order of the states. The
// plain swarm's entry only fills its place, since GoToState plays no transition for that state.
const char* const kTransitionNames[kSwarmStateCount] = {
    "swarm0001", "swarm-exclamation0001", "swarm-question0001", "swarm-skull0001", "swarm-ha_ha0001", "swarm-die0001"};

// Looked up once for the program, at the first insect's add-to-game.
struct TSwarmPictures {
    bool mLookedUp = false;
    int32_t mLoop[kSwarmStateCount];
    int32_t mTransition[kSwarmStateCount];
};

TSwarmPictures& SwarmPictures() {
    static TSwarmPictures pictures;
    return pictures;
}

// Queues a sequence by its first picture; a picture the set lacks queues nothing.
void QueueSequence(TSequenceAnimator* animator, int32_t first, bool backwards) {
    if (!animator || first < 0) return;
    int32_t last = first + kSequenceLength - 1;
    if (backwards)
        animator->AddFrames(last, first);
    else
        animator->AddFrames(first, last);
}

// The purely visual jitter's own generator, seeded from the tick count.
TMTRand& VisualRandom() {
    // Kept apart from GetGameRandom, so the number of sprites drawn does not shift the rolls that
    // decide stings and patrols.
    static TMTRand random = [] {
        TMTRand r;
        r.SetRandomSeed();
        return r;
    }();
    return random;
}

// The position in this list is the case number in ReadAscii. A keyword added at the end needs only
// a new case; one inserted earlier renumbers those after it.
const char* const kInsectKeys[] = {"---",          "PatrolRange", "VisionRange",         "NormalSpeed", "AttackSpeed",
                                   "AttackDamage", "AttackScale", "DelayBetweenAttacks", "MaxAttacks",  "PatrolTime"};
constexpr int kInsectKeyCount = int(sizeof(kInsectKeys) / sizeof(kInsectKeys[0]));

} // namespace

// --- Description ---

TError TEntInsectDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBaseEntityDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeywordArray(kInsectKeys, &filter, kInsectKeyCount);
        if (key < 0) return TError(kErrOk);
        switch (key) {
        case 1: ReadKeywordFloat(mPatrolRange); break;
        case 2: ReadKeywordFloat(mVisionRange); break;
        case 3: ReadKeywordFloat(mNormalSpeed); break;
        case 4: ReadKeywordFloat(mAttackSpeed); break;
        case 5: ReadKeywordFloat(mAttackDamage); break;
        // The file names the attribute to damage; it is stored as an index, which Sting and the
        // choice of preferred victim use.
        case 6: mAttackScale = TEntBuildingBlock::AttributeFromName(KeywordValue().GetData()); break;
        case 7: ReadKeywordFloat(mDelayBetweenAttacks); break;
        case 8: ReadKeywordInteger(mMaxAttacks); break;
        case 9: ReadKeywordFloat(mPatrolTime); break;
        default: break; // "---"
        }
    }
}

// --- The victim search ---

TEntCharacter* FindNearestCharacter(TEntity* entity, float radius, int32_t preferredTag,
                                    const TCharacterFilter& filter) {
    std::vector<TEntCharacter*> found;
    FindCharactersInRadius(entity->GetPosition(), radius, found);
    TEntCharacter* best = nullptr;
    float bestScore = 0.0f;
    for (TEntCharacter* character : found) {
        if (!filter(entity, character)) continue;
        float score = TVector3::GetDistSq2d(entity->GetPosition(), character->GetPosition());
        // Taking off the squared radius puts preferred victims ahead of the rest. With radius 8, a
        // preferred character at distance 7 scores 49 - 64 = -15 and beats another at distance 1,
        // which scores 1.
        if (character->GetCharacterTag() == preferredTag) score -= radius * radius;
        // The strict comparison keeps the first character found on a tie. With nobody accepted by
        // the filter the result is null.
        if (!best || score < bestScore) {
            best = character;
            bestScore = score;
        }
    }
    return best;
}

// --- TEntInsect ---

TEntInsect::TEntInsect(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                       uint32_t entityID)
    : TEntBaseEntity(position, orientation, description, entityID), mHome(position) {
    // Without a description the timer and the attack count keep their defaults, and Decide does
    // nothing.
    if (const TEntInsectDescription* d = GetInsectDescription()) {
        mPatrolTimer = d->mPatrolTime;
        mAttacksLeft = d->mMaxAttacks;
    }
}

TEntInsect::~TEntInsect() {
    // Gives back what is still held when the insect is deleted without Destroy. After Destroy
    // these pointers are null, so nothing is released twice.
    SetTarget(nullptr);
    SetOriginTrap(nullptr);
    for (TTwoStageSprite*& sprite : mSprites) {
        delete sprite;
        sprite = nullptr;
    }
    delete mAnimator;
    if (mImageSet) mImageSet->ReleaseRef();
}

TEntInsectDescription* TEntInsect::GetInsectDescription() const {
    return dynamic_cast<TEntInsectDescription*>(GetDescription());
}

void TEntInsect::SetOriginTrap(TEntTrap* trap) {
    // The new trap is referenced before the old one is released, so setting the same trap again
    // cannot drop its last reference in between. SetTarget follows the same order.
    if (trap) trap->AddRef();
    if (mOriginTrap) mOriginTrap->Release();
    mOriginTrap = trap;
}

void TEntInsect::SetTarget(TEntCharacter* target) {
    if (target) target->AddRef();
    if (mTarget) mTarget->Release();
    mTarget = target;
}

void TEntInsect::AddToGame(TPlayer* player) {
    TEntBaseEntity::AddToGame(player);
    if (!mImageSet) {
        mImageSet = GetResourceAs<TImageSet>("Bees.is");
    }
    const TEntInsectDescription* d = GetInsectDescription();
    int32_t scale = d ? d->mAttackScale : 0;
    // The attribute the swarm damages selects the character tag it goes for first: attribute 0
    // gives tag 1, 4 gives tag 2 and the others tag 3.
    mPreferredTag = scale == 0 ? 1 : scale == 4 ? 2 : 3;
    TSwarmPictures& pictures = SwarmPictures();
    // The labels are marked as looked up only once an image set was there to ask, so a later
    // insect can still fill the table.
    if (!pictures.mLookedUp && mImageSet) {
        for (int32_t s = 0; s < int32_t(kSwarmStateCount); ++s) {
            pictures.mLoop[s] = mImageSet->GetLabelID(kLoopNames[s]);
            pictures.mTransition[s] = mImageSet->GetLabelID(kTransitionNames[s]);
        }
        pictures.mLookedUp = true;
    }
    // Sprites and animator are made once, even if the insect is added to the game again. The
    // animator drives the first sprite, and UpdateSprites copies its picture to the other two.
    if (!mSprites[0]) {
        for (TTwoStageSprite*& sprite : mSprites) {
            sprite = new TTwoStageSprite;
            sprite->SetPosition(mPosition);
            sprite->SetHalfSize(0.5f, 0.5f);
            sprite->AddToWorld(EffectSpriteLayer);
        }
        mAnimator = new TSequenceAnimator(mImageSet, mSprites[0]);
        QueueSequence(mAnimator, pictures.mLookedUp ? pictures.mLoop[SwarmPlain] : 0, false);
    }
    mBuzz = GetGameAudioSound().Play("Objects", "Traps", "Bees", mPosition, 1.0f, 0.0f);
}

void TEntInsect::GoToState(uint32_t state) {
    // Only the plain state ignores a repeated request. Repeating another state would play its
    // transition out and in again, so callers compare mSwarmState first.
    if (state == SwarmPlain && mSwarmState == SwarmPlain) return;
    const TSwarmPictures& pictures = SwarmPictures();
    if (pictures.mLookedUp) {
        // Going from question to laugh queues the question transition backwards, the laugh
        // transition forwards and then the laugh loop. Leaving out the first step would make the
        // pictures jump.
        if (mSwarmState != SwarmPlain) QueueSequence(mAnimator, pictures.mTransition[mSwarmState], true);
        if (state != SwarmPlain) QueueSequence(mAnimator, pictures.mTransition[state], false);
        QueueSequence(mAnimator, pictures.mLoop[state], false);
    }
    // The state changes at once, although its pictures are only queued and may still have to play.
    mSwarmState = state;
}

bool TEntInsect::CanTarget(TEntCharacter* character) {
    if (character->IsIncapacitated()) return false;
    // The trap's behaviour can rule a character out only while the trap is active. After that the
    // swarm judges by sight and incapacity alone.
    if (mOriginTrap && mOriginTrap->IsActive() && mOriginTrap->GetBehaviour() &&
        !mOriginTrap->GetBehaviour()->CanAttack(character))
        return false;
    return GetWorldGrid().CanSeeEntity(mPosition, character);
}

bool TEntInsect::MoveTowards(const TVector3& point, float speed) {
    float step = GetGameTimer().GetFrameStepSeconds() * speed;
    TVector3 d = point - mPosition;
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Arriving sets the exact point instead of stepping past it, which lets the rise and sink
    // modes end at exact heights.
    bool arrived = length < step;
    TVector3 next = arrived ? point : mPosition + d * (step / length);
    // Tiles are 2 units wide and centred on even coordinates: x = 4.6 gives 2.3 and column 2, x =
    // 5.2 gives 2.6 and column 3. A step that would leave the grid is not taken, though the return
    // value still tells whether the point was within reach.
    int column = int(std::lround(next.x * 0.5f)), row = int(std::lround(next.y * 0.5f));
    TWorldLayout& grid = GetWorldGrid();
    if (column >= 0 && row >= 0 && column < grid.GetWidth() && row < grid.GetHeight()) SetPosition(next);
    return arrived;
}

void TEntInsect::Process() {
    TEntBaseEntity::Process();
    if (!IsActive()) return;
    float step = GetGameTimer().GetFrameStepSeconds();
    if (mBuzz) GetGameAudioSound().UpdatePos(mBuzz, mPosition);
    if (mAnimator) mAnimator->Advance(step);
    if (mPatrolTimer > 0.0f) mPatrolTimer -= step;
    // The Sink step may destroy the swarm.
    AddRef();
    bool draw = true;
    // Decisions wait until the queued frames have been shown, so the swarm stays in place while it
    // plays a transition. Without an animator it decides on each call.
    if (!mAnimator || mAnimator->AllFramesShown()) draw = Decide(step);
    if (draw && IsActive()) UpdateSprites();
    Release();
}

void TEntInsect::Sting(TEntCharacter* target) {
    const TEntInsectDescription* d = GetInsectDescription();
    // The description is used without a test because Decide, the caller, has already returned when
    // there is none.
    target->TakeDamage(d->mAttackDamage, d->mAttackScale, nullptr, false);
    mInsectMode = InsectWait;
    mWaitTimer = d->mDelayBetweenAttacks;
    --mAttacksLeft;
    // A victim whose attacked attribute or attribute 0 is used up is let go. The swarm laughs,
    // waits out the delay set above and then searches again.
    if (target->GetScale(d->mAttackScale) <= 0.0f || target->GetScale(0) <= 0.0f) {
        SetTarget(nullptr);
        if (mSwarmState != SwarmLaugh) GoToState(SwarmLaugh);
        return;
    }
    // Gives a whole number from 0 to 99: low bits of 32768 make 32768 * 100 / 65536 = 50. With
    // attribute 1 at 40 the victim panics on rolls 41 to 99; at 99 or more it does not panic at
    // all.
    int32_t roll = int32_t(((GetGameRandom().iRand32() & 0xFFFF) * 100u) >> 16);
    if (target->GetScale(1) >= float(roll)) return;
    // Panic: run from the swarm.
    target->DisableBehaviour();
    target->PutAwayHeldItems(false, false, 23);
    target->QueueAction(new TCEntityActionAnim(TrapAnimID("Attacked_By_Bees"), 0), 0);
    target->QueueMoveWithFlag(mPosition, kMoveChasedByInsects, 10.0f);
    target->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
}

bool TEntInsect::Decide(float step) {
    const TEntInsectDescription* d = GetInsectDescription();
    if (!d) return true;
    // A swarm whose patrol time is over stays as long as it has a target, but one with no attacks
    // left goes at once. The two leaving modes are excluded so that sinking is not set back to
    // leaving on each call.
    if (((mPatrolTimer <= 0.0f && !mTarget) || mAttacksLeft <= 0) && mInsectMode != InsectLeave &&
        mInsectMode != InsectSink)
        mInsectMode = InsectLeave;
    auto canSee = [](TEntity* self, TEntCharacter* c) { return static_cast<TEntInsect*>(self)->CanTarget(c); };
    switch (mInsectMode) {
    case InsectRise: {
        // The size grows with the height: at z = 0.5 it is 0.25, and it reaches 1 at z = 2, the
        // height at which the swarm patrols.
        mSpriteSize = mPosition.z / 2.0f;
        if (MoveTowards(TVector3(mPosition.x, mPosition.y, 2.0f), 1.0f)) {
            mSpriteSize = 1.0f;
            mInsectMode = InsectSearch;
        }
        break;
    }
    case InsectWait:
        mWaitTimer -= step;
        if (mWaitTimer > 0.0f) break;
        // The delay between stings also ends here: with a target still held the swarm returns to
        // the attack, otherwise it shows the question pictures and searches.
        if (mTarget) {
            GoToState(SwarmPlain);
            mInsectMode = InsectAttack;
        } else {
            if (mSwarmState != SwarmQuestion) GoToState(SwarmQuestion);
            mInsectMode = InsectSearch;
        }
        break;
    case InsectSearch: {
        TEntCharacter* found = FindNearestCharacter(this, d->mVisionRange, mPreferredTag, canSee);
        if (!found) {
            mInsectMode = InsectPatrol;
            break;
        }
        SetTarget(found);
        mInsectMode = InsectAttack;
        // Both calls queue their pictures, so the swarm shows the exclamation in full and goes
        // back to plain before it starts to move. mSwarmState is already plain after the second
        // call.
        if (mSwarmState != SwarmExclamation) GoToState(SwarmExclamation);
        GoToState(SwarmPlain);
        break;
    }
    case InsectPatrol: {
        std::vector<TGridTile*> tiles;
        GetWorldGrid().FindReachableTilesInRadius(mPosition, d->mPatrolRange, tiles, 0x7FFFFFFF);
        // Search is set first as the result for the case that no tile is reachable or none is in
        // line of sight.
        mInsectMode = InsectSearch;
        if (tiles.empty()) break;
        // Picks a random start and tries the tiles from there, going round the end of the list.
        // With 10 tiles and low bits of 32768 the start is 5, so the order is 5 to 9, then 0 to 4.
        size_t start = size_t(((GetGameRandom().iRand32() & 0xFFFF) * uint64_t(tiles.size())) >> 16);
        for (size_t i = 0; i < tiles.size(); ++i) {
            TGridTile* tile = tiles[(start + i) % tiles.size()];
            if (!GetWorldGrid().HasLineOfSight(mPosition, tile->mCentre)) continue;
            mDest = TVector3(tile->mCentre.x, tile->mCentre.y, 2.0f);
            GoToState(SwarmPlain);
            mInsectMode = InsectFly;
            break;
        }
        break;
    }
    case InsectFly:
        // The distance ignores height. Arrival leads to the wait mode, so a swarm without a target
        // shows its question pictures before it searches again.
        if (IsWithinRadius2D(mDest, 0.01f))
            mInsectMode = InsectWait;
        else
            MoveTowards(mDest, d->mNormalSpeed);
        break;
    case InsectAttack: {
        TEntCharacter* found = FindNearestCharacter(this, d->mVisionRange, mPreferredTag, canSee);
        // The victim is chosen afresh on each call, so the swarm can switch to a better one. If
        // nobody qualifies the target is cleared, and the swarm waits a second before searching.
        if (found != mTarget) SetTarget(found);
        if (!mTarget) {
            mInsectMode = InsectWait;
            mWaitTimer = 1.0f;
            return false;
        }
        bool canSting = !mTarget->IsIncapacitated() &&
                        (!mOriginTrap || !mOriginTrap->IsActive() || !mOriginTrap->GetBehaviour() ||
                         mOriginTrap->GetBehaviour()->CanAttack(mTarget)) &&
                        GetWorldGrid().CanSeeEntity(mPosition, mTarget);
        if (canSting) {
            // The swarm comes down from its patrol height of 2 to 1.5 over the victim.
            mDest = TVector3(mTarget->GetPosition().x, mTarget->GetPosition().y, 1.5f);
            // A target on the move is met a little ahead.
            if (mTarget->IsMovingDirectly()) {
                // Heading 0 points along +y and a quarter turn along +x, so sine goes with x and
                // cosine with y. The aim is 0.1 units ahead.
                float heading = mTarget->GetHeading();
                mDest = mDest + TVector3(std::sin(heading), std::cos(heading), 0.0f) * 0.1f;
            }
        }
        if (!IsWithinRadius2D(mDest, 0.1f)) {
            MoveTowards(mDest, d->mAttackSpeed);
        } else if (!canSting) {
            SetTarget(nullptr);
            mInsectMode = InsectWait;
            mWaitTimer = 1.0f;
        } else {
            Sting(mTarget);
        }
        break;
    }
    case InsectLeave:
        // The first call may queue a transition back to plain. The swarm then stays in this mode
        // until those frames have been shown, and later calls change nothing.
        GoToState(SwarmPlain);
        if (!mAnimator || mAnimator->AllFramesShown()) {
            mDest = TVector3(mPosition.x, mPosition.y, 0.0f);
            mInsectMode = InsectSink;
        }
        break;
    case InsectSink:
        MoveTowards(mDest, 0.5f);
        mSpriteSize = mPosition.z / 2.0f;
        // MoveTowards sets the height to exactly 0 on arrival, so this test is met. Destroy runs
        // inside Process, which holds a reference until its own work is finished.
        if (mPosition.z <= 0.0f) Destroy();
        break;
    default: break;
    }
    return true;
}

void TEntInsect::UpdateSprites() {
    if (!mSprites[0]) return;
    TMTRand& random = VisualRandom();
    // The sprites shake one and a half times as far during an attack.
    float jitter = mInsectMode == InsectAttack ? 0.0375f : 0.025f;
    for (int i = 0; i < 3; ++i) {
        TTwoStageSprite* sprite = mSprites[i];
        TVector3 d = mPosition - sprite->GetPosition();
        // One angle is spread evenly round the circle. The other is the arc cosine of an even
        // value from -1 to 1, which keeps the directions even over the sphere and not crowded at
        // the poles.
        float a = float(double(random.iRand32()) * 6.283185307179586 / 4294967296.0);
        float b = std::acos(float(double(random.iRand32()) / 2147483648.0 - 1.0));
        TVector3 u(std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), std::cos(b));
        // The first sprite moves all the way to the swarm, the third about 98.7 percent of the
        // way, so the copies trail slightly. The random offset is added on top.
        sprite->SetPosition(sprite->GetPosition() + u * jitter + d * (1.0f - float(i) * 0.00666667f));
        sprite->SetHalfSize(mSpriteSize * 0.5f, mSpriteSize * 0.5f);
        // The animator draws the first sprite; the others copy its picture.
        if (i > 0 && mAnimator) ShowPicture(sprite, mAnimator->GetCurrentFrame());
    }
}

void TEntInsect::ShowPicture(TTwoStageSprite* sprite, int32_t picture) const {
    // A picture outside the set shows texture ID 0 with the whole image rectangle, and the stage's
    // texture is left as it was.
    bool found = mImageSet && picture >= 0 && picture < mImageSet->GetNumImages();
    const TRectangle whole(0.0f, 1.0f, 0.0f, 1.0f);
    sprite->SetStageImage(0, found ? mImageSet->GetImageRecord(picture).mTextureID : 0u,
                          found ? mImageSet->GetUVRect(picture) : whole);
    if (found) sprite->GetTextureStage().SetTexture(mImageSet->GetTexture(picture));
}

void TEntInsect::Destroy() {
    // A second call must not release the references again.
    if (IsDestroyed()) return;
    // Held until the end: the entity's Destroy gives up the creation reference.
    AddRef();
    SetTarget(nullptr);
    SetOriginTrap(nullptr);
    for (TTwoStageSprite*& sprite : mSprites) {
        delete sprite;
        // UpdateSprites takes a null first sprite as the sign that there is nothing to draw, which
        // matters when Destroy is called from Decide.
        sprite = nullptr;
    }
    if (mBuzz) GetGameAudioSound().Stop(mBuzz);
    mBuzz = 0;
    TEntBaseEntity::Destroy();
    delete mAnimator;
    mAnimator = nullptr;
    if (mImageSet) mImageSet->ReleaseRef();
    mImageSet = nullptr;
    Release();
}

// --- Record ---

TError TEntInsect::Save(TAsciiOutFilter& filter) {
    TError result = TEntBaseEntity::Save(filter);
    filter << "InsectMode=" << mInsectMode << "\n";
    filter << "SwarmState=" << mSwarmState << "\n";
    filter << "Home=" << mHome.x << ", " << mHome.y << ", " << mHome.z << "\n";
    filter << "Dest=" << mDest.x << ", " << mDest.y << ", " << mDest.z << "\n";
    filter << "PatrolTimer=" << mPatrolTimer << "\n";
    filter << "WaitTimer=" << mWaitTimer << "\n";
    filter << "AttacksLeft=" << mAttacksLeft << "\n";
    // The two references are written only when held; an absent key leaves the ID at its earlier
    // value for PostLoad.
    if (mOriginTrap) mOriginTrap->WriteIDKey(filter, "OriginTrap");
    if (mTarget) mTarget->WriteIDKey(filter, "Target");
    filter << "---\n";
    return result;
}

TError TEntInsect::Load(TAsciiInFilter& filter) {
    TError result = TEntBaseEntity::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 10, "---", "InsectMode", "SwarmState", "Home", "Dest", "PatrolTimer",
                               "WaitTimer", "AttacksLeft", "OriginTrap", "Target");
        if (key < 0) break;
        switch (key) {
        case 1:
        case 2: {
            int32_t value = 0;
            ReadKeywordInteger(value);
            // Both values are checked because mSwarmState indexes the picture tables. The count
            // itself is already out of range, and a bad value is reported and replaced by 0.
            uint32_t limit = key == 1 ? uint32_t(kInsectModeCount) : uint32_t(kSwarmStateCount);
            if (value < 0 || uint32_t(value) >= limit) {
                ReportKeywordError("%s %d is out of range (0 to %u); 0 is used", key == 1 ? "InsectMode" : "SwarmState",
                                   value, limit - 1);
                value = 0;
            }
            (key == 1 ? mInsectMode : mSwarmState) = uint32_t(value);
            break;
        }
        case 3: ReadKeywordVector(&mHome); break;
        case 4: ReadKeywordVector(&mDest); break;
        case 5: ReadKeywordFloat(mPatrolTimer); break;
        case 6: ReadKeywordFloat(mWaitTimer); break;
        case 7: ReadKeywordInteger(mAttacksLeft); break;
        // Only the IDs are kept here. The pointers and their counted references are set in
        // PostLoad, which looks the entities up.
        case 8: mLoadedOriginTrap = KeywordValue().GetUnsignedInteger(); break;
        case 9: mLoadedTarget = KeywordValue().GetUnsignedInteger(); break;
        default: break;
        }
    }
    return result;
}

TError TEntInsect::PostLoad() {
    TError result = TEntBaseEntity::PostLoad();
    for (TTwoStageSprite* sprite : mSprites)
        if (sprite) sprite->SetPosition(mPosition);
    // An ID that names no entity, or one of another type, gives null: the swarm then has no trap
    // to restrict it, or no target to chase.
    SetOriginTrap(dynamic_cast<TEntTrap*>(FindEntity(mLoadedOriginTrap)));
    SetTarget(dynamic_cast<TEntCharacter*>(FindEntity(mLoadedTarget)));
    mLoadedOriginTrap = mLoadedTarget = 0;
    if (mSwarmState != SwarmPlain && mAnimator && SwarmPictures().mLookedUp) {
        // Whatever the animator had queued is dropped, and the saved state's loop starts directly,
        // without its transition.
        mAnimator->Reset();
        QueueSequence(mAnimator, SwarmPictures().mLoop[mSwarmState], false);
    }
    return result;
}
