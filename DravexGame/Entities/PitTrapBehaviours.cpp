/*
 * Drives pit traps that swallow characters in the attack and give them back one by one in the
 * wind-down. Attack puts each victim in mEaten as well as in the trap's mGrabbed; the Update of
 * each kind of pit takes them out of mEaten again, last one first, thrown up by a flame or spat
 * out by a creature. ReleaseSettled then lets go of those with nothing left to do, and the phase
 * timer stands still in the wind-down until mGrabbed is empty. Lists are saved as IDs, which Load
 * collects and PostLoad turns into characters.
 */
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// Heading 0 points along +y and a quarter turn along +x.
TVector3 HeadingVector(float heading) { return TVector3(std::sin(heading), std::cos(heading), 0.0f); }

bool IsFreeAt(const TVector3& point) {
    TGridTile* tile = WorldToTile(point);
    return tile && !tile->IsSolid();
}

// A character that is not in the list is no error; TPitPunisherBehaviour::Release counts on that.
void Remove(std::vector<TEntCharacter*>& list, TEntCharacter* character) {
    list.erase(std::remove(list.begin(), list.end(), character), list.end());
}

// Reads "<key>=<id>" lines after the base keys.
void LoadIDs(TAsciiInFilter& filter, const char* key, std::vector<uint32_t>& ids) {
    while (MatchKeyword(&filter, 1, key) == 0) ids.push_back(KeywordValue().GetUnsignedInteger());
}

void ResolveIDs(std::vector<uint32_t>& ids, std::vector<TEntCharacter*>& list) {
    // IDs that lead to no character are dropped, and the rest keep their order, so the pit gives
    // its victims back in the same order after a load.
    for (uint32_t id : ids)
        if (auto* character = dynamic_cast<TEntCharacter*>(FindEntity(id))) list.push_back(character);
    ids.clear();
}

// Releases the grabbed characters that have nothing queued and are in none
// of the lists; true when that emptied Grabbed.
template <class ReleaseFn>
bool ReleaseSettled(const std::vector<TEntCharacter*>& grabbed,
                    std::initializer_list<const std::vector<TEntCharacter*>*> keep, ReleaseFn release) {
    bool any = false;
    // The callback takes characters out of the list passed in, so the loop runs over a copy. The
    // result says that someone was let go; the callers test for an empty mGrabbed themselves.
    for (TEntCharacter* character : std::vector<TEntCharacter*>(grabbed)) {
        if (character->HasActions()) continue;
        bool kept = false;
        for (const auto* list : keep) kept |= std::find(list->begin(), list->end(), character) != list->end();
        if (kept) continue;
        release(character);
        any = true;
    }
    return any;
}

} // namespace

// --- TPitTrapBehaviour ---

void TPitTrapBehaviour::PlayTrapAnimation(uint32_t animation, uint32_t flags) {
    mTrap->StopAllAnimations();
    mTrap->PlayAnimation(animation, flags);
}

bool TPitTrapBehaviour::IsOpeningOrClosing() const {
    return mTrap->IsAnimationPlaying(TrapAnimID("open")) || mTrap->IsAnimationPlaying(TrapAnimID("close"));
}

bool TPitTrapBehaviour::IsDangerous() {
    return (mTrap->GetTrapPhase() == TrapPhaseWindDown && !mEaten.empty()) || IsOpeningOrClosing();
}

int32_t TPitTrapBehaviour::GetCapturePriority() { return mTrap->GetTrapPhase() == TrapPhaseAttack ? 3 : 1; }

bool TPitTrapBehaviour::CanBeEntered() { return !IsOpeningOrClosing(); }

bool TPitTrapBehaviour::IsPhaseTimerRunning() {
    // While the wind-down still holds someone the timer waits; the Update of each kind of pit
    // empties mGrabbed and so sets it going again.
    return !(mTrap->GetTrapPhase() == TrapPhaseWindDown && !mGrabbed.empty());
}

void TPitTrapBehaviour::Attack() {
    bool caught = false;
    TTileList tiles;
    GetFootprintTiles(tiles);
    for (TGridTile* tile : tiles) {
        std::vector<TEntCharacter*> found;
        FindCharactersOnTile(tile, found);
        for (TEntCharacter* character : found) {
            // The limit is tested for each character, so a pit that fills up midway leaves the
            // rest alone, even those on the same tile.
            if (mEaten.size() >= kMaxEaten || !CanAttack(character)) continue;
            Grab(character, true);
            character->QueueAction(new TCEntityActionAnim(TrapAnimID("drop_into_pit"), 2), 0);
            // Queued behind the fall so that the fall is seen first. BringBackLastEaten and
            // Release later put the character back in the game and the world.
            character->QueueAction(new TCEntityActionChangeMetaStatus(false, false), 0);
            mEaten.push_back(character);
            caught = true;
        }
    }
    if (caught) PlayTrapAnimation(TrapAnimID("attack"), 0);
}

// The wind-down begins with the swallowed still in the pit: they stay held
// until the pit gives them back one by one, and the phase waits for that.
// Anyone else it holds goes now.
void TPitTrapBehaviour::EndAttack() {
    // Release takes characters out of mGrabbed, hence the copy; it is made in reverse, so the last
    // one grabbed goes first.
    for (TEntCharacter* character : std::vector<TEntCharacter*>(mGrabbed.rbegin(), mGrabbed.rend()))
        if (std::find(mEaten.begin(), mEaten.end(), character) == mEaten.end()) Release(character, true);
    while (!mAttacked.empty()) {
        mAttacked.back()->Release();
        mAttacked.pop_back();
    }
}

TEntCharacter* TPitTrapBehaviour::BringBackLastEaten() {
    // The caller must make sure that mEaten is not empty. With A, B and C swallowed in that order,
    // C comes out first. The character stays in mGrabbed until it has settled.
    TEntCharacter* character = mEaten.back();
    mEaten.pop_back();
    character->MarkAddedToGame();
    character->AddToWorld();
    return character;
}

// The base destructor's release would be the base one: the pit lets its
// victims go through its own before that.
TPitTrapBehaviour::~TPitTrapBehaviour() { ReleaseAllGrabbed(); }

void TPitTrapBehaviour::Release(TEntCharacter* character, bool removeFromGrabbed) {
    // The base release drops the trap's reference: held here until the pit
    // has let the character out.
    character->AddRef();
    TTrapBehaviour::Release(character, removeFromGrabbed);
    // A victim let go while still down in the pit has to be put back in the world here, as no
    // Update will bring it up any more. One that is not active just leaves the list.
    if (std::find(mEaten.begin(), mEaten.end(), character) != mEaten.end()) {
        Remove(mEaten, character);
        if (character->IsActive()) {
            character->MarkAddedToGame();
            character->AddToWorld();
        }
    }
    character->Release();
}

void TPitTrapBehaviour::Save(TAsciiOutFilter& filter) {
    TTrapBehaviour::Save(filter);
    for (TEntCharacter* character : mEaten) character->WriteIDKey(filter, "CharEaten");
}

void TPitTrapBehaviour::Load(TAsciiInFilter& filter) {
    TTrapBehaviour::Load(filter);
    LoadIDs(filter, "CharEaten", mLoadedEaten);
}

void TPitTrapBehaviour::PostLoad() {
    TTrapBehaviour::PostLoad();
    ResolveIDs(mLoadedEaten, mEaten);
}

// --- TFirePitBehaviour ---

TFirePitBehaviour::~TFirePitBehaviour() { EndEffectHandle(mFlame); }

bool TFirePitBehaviour::IsDangerous() {
    return TPitTrapBehaviour::IsDangerous() || (mTrap->GetTrapPhase() == TrapPhaseWindDown && !mGrabbed.empty());
}

void TFirePitBehaviour::Eject(TEntCharacter* character) {
    // Tries the four quarter turns from a random one onwards, so a start of 2 tests 2, 3, 0 and 1,
    // and takes the first with a free tile two units away. If none is free the random start
    // stands.
    int32_t start = PickGameRandomIndex(4);
    int32_t chosen = start;
    for (int32_t i = 0; i < 4; ++i) {
        int32_t r = (start + i) % 4;
        if (IsFreeAt(mTrap->GetPosition() + HeadingVector(float(r) * kPi * 0.5f) * 2.0f)) {
            chosen = r;
            break;
        }
    }
    character->SetHeading(float(chosen) * kPi * 0.5f);
    character->SetPosition(mTrap->GetPosition());
    if (character->IsActive())
        character->QueueAction(new TCEntityActionAnim(TrapAnimID("ejected_from_satans_chimney"), 0x20), 0);
    character->UpdateTransform();
    character->SetReflectionOn(true);
}

void TFirePitBehaviour::Update() {
    TTrapBehaviour::Update();
    float step = GetGameTimer().GetFrameStepSeconds();
    bool attacking = mTrap->GetTrapPhase() == TrapPhaseAttack;
    if (!mEaten.empty() && !attacking) {
        mFlameTimer -= step;
        if (!mTrap->IsAnimationPlaying(TrapAnimID("open"))) PlayTrapAnimation(TrapAnimID("open"), 2);
        if (!mFlame) {
            mFlame = CreateSFXByType(SFX_SATANSCHIMNEY);
            if (mFlame) {
                mFlame->AddRef();
                // The flame leaps from the pit's flame dummy, in the world.
                TVector3 flame = mTrap->GetPosition();
                FindDummyWorldPosition(*mTrap, "Pos_Dummy_PitFlame", flame);
                mFlame->m_vPosition = flame;
                mFlame->m_vDirection = TVector3(0.0f, 0.0f, 1.0f);
                mFlame->Start();
            }
            mFlameFade = 1.0f;
        }
        if (mFlameTimer <= 0.0f) {
            mFlameTimer = 3.0f;
            Eject(BringBackLastEaten());
        }
    }
    if (!attacking && !mGrabbed.empty()) {
        const TEntTrapDescription* d = GetDescription();
        bool released = ReleaseSettled(mGrabbed, {&mEaten}, [&](TEntCharacter* character) {
            character->TakeDamage(mTrap->GetVictimDamage(character), d->mAttackType, nullptr, false);
            // Taken off the list by hand, as Release is told to leave it alone; the damage comes
            // first, while the trap still holds its reference.
            Remove(mGrabbed, character);
            Release(character, false);
        });
        if (released && mGrabbed.empty()) {
            EndAttack();
            // A value below 1 is what starts the fade further down, and exactly 1 means that none
            // is running.
            mFlameFade = 0.99f;
        }
    }
    // The fade runs on the game's time even where there is no flame to show
    // it (no effects, or a loaded pit whose flame was not made again): the
    // pit closes at its end all the same.
    if (mFlameFade < 1.0f) {
        // The fade loses 1 per second, so from 0.99 it lasts about a second.
        mFlameFade = std::clamp(mFlameFade - step, 0.0f, 1.0f);
        if (mFlame) mFlame->SetEmitterIntensity(mFlameFade);
        if (mFlameFade <= 0.0f) {
            if (mFlame) EndEffectHandle(mFlame);
            mFlameFade = 1.0f;
            if (mTrap->IsAnimationPlaying(TrapAnimID("open"))) PlayTrapAnimation(TrapAnimID("close"), 0);
        }
    }
}

void TFirePitBehaviour::Save(TAsciiOutFilter& filter) {
    TPitTrapBehaviour::Save(filter);
    filter.SPrintf("FlameTimer=%s\nFlameFade=%s\n", ExactFloatText(mFlameTimer).text, ExactFloatText(mFlameFade).text);
}

void TFirePitBehaviour::Load(TAsciiInFilter& filter) {
    TPitTrapBehaviour::Load(filter);
    for (;;) {
        const int key = MatchKeyword(&filter, 2, "FlameTimer", "FlameFade");
        if (key < 0) break;
        ReadKeywordFloat(key == 0 ? mFlameTimer : mFlameFade);
    }
    // Brings a number outside the range to the nearer end: 3.5 becomes 1, which is no fade, and -2
    // becomes 0, which Update takes as a fade at its end.
    mFlameFade = std::clamp(mFlameFade, 0.0f, 1.0f);
}

// --- TPitPunisherBehaviour ---

float TPitPunisherBehaviour::ChooseSpitDirection() {
    std::vector<int32_t> candidates;
    for (int32_t k = 0; k < 4; ++k)
        if (IsFreeAt(mTrap->GetPosition() + HeadingVector(float(k) * kPi * 0.5f) * 2.0f)) candidates.push_back(k);
    // With every side blocked, the top two bits of a 16-bit random value pick one of the four, so
    // 0xC000 gives 3.
    int32_t k = candidates.empty() ? int32_t((GetGameRandom().iRand32() & 0xFFFF) >> 14)
                                   : candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
    return float(k) * kPi * 0.5f;
}

// --- The creature ---

TPitPunisherBehaviour::~TPitPunisherBehaviour() {
    if (!mPunisher) return;
    // The creature is owned outright, not counted, so it must leave the scene before it is
    // deleted, or the scene would keep a dead pointer.
    if (mPunisher->IsInWorld()) GetWorldGrid().RemoveFromScene(mPunisher);
    delete mPunisher;
}

void TPitPunisherBehaviour::OnAddedToGame() {
    if (mPunisher) return;
    TEntityDescription* description = FindEntityDescription(kPunisherDescriptionID);
    mPunisher = description ? description->LoadModel(nullptr) : nullptr;
    // A creature without a model file still keeps the cycle going unseen.
    if (!mPunisher) mPunisher = new TEntityElementClump;
}

bool TPitPunisherBehaviour::IsPunisherOut() const { return mPunisher && mPunisher->IsInWorld(); }

// The creature's animation model when it knows the animation; without one
// the creature counts as playing what it was last told to, at once done.
TAnimationModel* TPitPunisherBehaviour::CreatureModelFor(uint32_t animation) const {
    TAnimationModel* model = mPunisher ? mPunisher->GetAnimationModel() : nullptr;
    return model && model->FindAnimation(animation) ? model : nullptr;
}

void TPitPunisherBehaviour::PlayCreature(const char* name) {
    const uint32_t animation = TrapAnimID(name);
    mCreatureAnimation = animation;
    if (TAnimationModel* model = CreatureModelFor(animation)) {
        model->StopAll();
        model->PlayAnimation(GetGameTimer().GetFrameTimeSeconds(), animation, 2);
    }
}

bool TPitPunisherBehaviour::IsCreaturePlaying(const char* name) const {
    const uint32_t animation = TrapAnimID(name);
    TAnimationModel* model = CreatureModelFor(animation);
    return model ? model->GetPlayingAnimation(animation) != nullptr : mCreatureAnimation == animation;
}

bool TPitPunisherBehaviour::HasCreatureFinished(const char* name) const {
    const uint32_t animation = TrapAnimID(name);
    TAnimationModel* model = CreatureModelFor(animation);
    TAnimationControl* playing = model ? model->GetPlayingAnimation(animation) : nullptr;
    // An animation that is not playing counts as finished, so a caller that needs to know whether
    // it is on at all asks IsCreaturePlaying as well.
    if (!playing) return true;
    const granny_control* control = playing->mControl;
    return GrannyGetControlLocalDuration(control) <= GrannyGetControlRawLocalClock(control);
}

float TPitPunisherBehaviour::CreatureDuration(const char* name) const {
    const uint32_t animation = TrapAnimID(name);
    TAnimationModel* model = CreatureModelFor(animation);
    const TStoredAnimation* stored = model ? model->FindAnimation(animation) : nullptr;
    return stored ? stored->GetDuration() : 0.0f;
}

void TPitPunisherBehaviour::PlaceCreature(float angle) {
    if (!mPunisher) return;
    TMatrix4 transform;
    TQuaternion(TVector3(0.0f, 0.0f, 1.0f), angle).ToRotationMatrix(&transform);
    // The rotation fills the matrix first and the position is set on top; the other way round the
    // position could be lost.
    transform.SetTranslate(mTrap->GetPosition());
    mPunisher->SetWorldTrans(transform);
}

void TPitPunisherBehaviour::ShowCreature() {
    if (!mPunisher || mPunisher->IsInWorld()) return;
    if (TEntityElementClump* trapModel = mTrap->GetClump()) {
        // Taking over the trap model's transform, render state and lighting makes the creature
        // match the pit it rises from.
        mPunisher->SetWorldTrans(trapModel->GetWorldTrans());
        mPunisher->SetRenderState(trapModel->GetRenderState());
        mPunisher->SetLighting(trapModel->GetLighting());
    } else {
        PlaceCreature(0.0f);
    }
    GetWorldGrid().AddToScene(mPunisher);
}

// The creature's mouth, a point of its model, in the world.
TVector3 TPitPunisherBehaviour::GetMouthPosition() const {
    if (!mPunisher) return mTrap->GetPosition();
    const float* m = mPunisher->GetWorldTrans().m;
    const float x = -0.058f, y = 1.656f;
    // Turns the point (x, y, 0) by the creature's matrix and adds its translation. For an unturned
    // creature at (10, 20, 0) the mouth is at (9.942, 21.656, 0).
    return TVector3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], x * m[2] + y * m[6] + m[14]);
}

void TPitPunisherBehaviour::Update() {
    TTrapBehaviour::Update();
    float step = GetGameTimer().GetFrameStepSeconds();
    bool attacking = mTrap->GetTrapPhase() == TrapPhaseAttack;
    if (!mEaten.empty() && !attacking) {
        if (!IsPunisherOut()) {
            // The creature waits below until the last one swallowed has finished falling.
            if (!mEaten.back()->HasActions()) {
                ShowCreature();
                PlayTrapAnimation(TrapAnimID("open"), 2);
                PlayCreature("appear");
                // Half a second of rest follows the rise before the creature begins to turn.
                mSpitTimer = CreatureDuration("appear") + 0.5f;
                // Gives the angle of a quaternion that turns about the z axis alone: z and w of
                // 0.7071 each make a quarter turn.
                mCurrentAngle = 2.0f * std::atan2(mTrap->GetOrientation().z, mTrap->GetOrientation().w);
                mTargetAngle = ChooseSpitDirection();
            }
        } else {
            // 5 less the timer is the time since the spit began. The test before the step and the
            // one after it together catch the single frame in which 1.4 seconds are passed: with a
            // step of 0.1, going from 1.35 to 1.45 lets the victim go.
            bool early = (5.0f - mSpitTimer) < 1.4f;
            mSpitTimer -= step;
            if (mSpitTimer <= 0.0f) {
                // Turns by one radian per second at most, so a quarter turn takes about 1.6
                // seconds. The timer stays below zero meanwhile, which keeps the turn going on the
                // next frames.
                float turn = step * 1.0f;
                if (std::fabs(mTargetAngle - mCurrentAngle) > turn) {
                    mCurrentAngle += mTargetAngle > mCurrentAngle ? turn : -turn;
                } else {
                    mCurrentAngle = mTargetAngle;
                    PlayCreature("spit");
                    // Chosen now, though the creature turns to it only when the 5 seconds set
                    // below have passed.
                    mTargetAngle = ChooseSpitDirection();
                    mSpitTimer = 5.0f;
                }
                PlaceCreature(mCurrentAngle);
            }
            // The countdown after the rise can pass the same mark, so the spit must be the
            // animation playing.
            if (early && (5.0f - mSpitTimer) >= 1.4f && IsCreaturePlaying("spit")) {
                TEntCharacter* character = BringBackLastEaten();
                character->SetHeading(mCurrentAngle);
                character->SetPosition(GetMouthPosition());
                if (character->IsActive()) character->QueueAction(new TCEntityActionAnim(GetMovementAnimation(), 4), 0);
                character->UpdateTransform();
                character->SetReflectionOn(true);
                // Being in mFlung keeps the character from being released while it is pushed
                // through the air below.
                mFlung.push_back(character);
                if (mEaten.empty()) {
                    PlayCreature("disappear");
                    PlayTrapAnimation(TrapAnimID("close"), 0);
                }
            }
        }
    }
    if (IsPunisherOut()) {
        if (TAnimationModel* model = mPunisher->GetAnimationModel())
            model->Process(GetGameTimer().GetFrameTimeSeconds());
        // It sinks back once it has disappeared.
        if (mEaten.empty() && (!IsCreaturePlaying("disappear") || HasCreatureFinished("disappear"))) {
            GetWorldGrid().RemoveFromScene(mPunisher);
            mCreatureAnimation = 0;
        }
    }
    // 18 units per second, but half a unit per frame at most: a step of 0.02 gives 0.36, while one
    // of 0.05 would give 0.9 and is cut to 0.5.
    float push = std::min(step * 18.0f, 0.5f);
    for (TEntCharacter* character : std::vector<TEntCharacter*>(mFlung)) {
        TVector3 facing = HeadingVector(character->GetHeading());
        if (PushCharacter(character, facing, push, GetMovementAnimation())) continue;
        if (character->IsAnimationPlaying(GetMovementAnimation())) character->StopAllAnimations();
        // The landing is skipped for a character that is not conscious, was blown into a wall or
        // still has an animation queued.
        if (character->IsConscious() && !character->IsAnimationPlaying(TrapAnimID("blown_into_wall")) &&
            !character->FindActionOfType(kActionAnim))
            character->QueueAction(new TCEntityActionAnim(TrapAnimID("landing_from_punisher"), 0x40), 0);
        Remove(mFlung, character);
    }
    if (!attacking && !mGrabbed.empty()) {
        bool released = ReleaseSettled(mGrabbed, {&mEaten, &mFlung}, [&](TEntCharacter* character) {
            Remove(mGrabbed, character);
            Release(character, false);
        });
        if (released && mGrabbed.empty()) EndAttack();
    }
}

void TPitPunisherBehaviour::Release(TEntCharacter* character, bool removeFromGrabbed) {
    TPitTrapBehaviour::Release(character, removeFromGrabbed);
    // Otherwise the loop in Update would go on pushing a character the trap no longer holds.
    Remove(mFlung, character);
}

namespace {

// The creature's animations by the names its record writes; "none" while it
// is down in the pit.
constexpr const char* kCreatureAnimations[] = {"none", "appear", "spit", "disappear"};

// A count-down or an angle of the creature's record, refused (and the line
// named) unless it lies within the bound the creature's cycle keeps.
void ReadBoundedFloat(const char* key, float bound, float& value) {
    float read = 0.0f;
    if (!ReadKeywordFloat(read)) return;
    // The number sits in a local until it has passed, so a refused one leaves the old value in
    // place. NaN fails this comparison and is refused too.
    if (std::fabs(read) <= bound) {
        value = read;
        return;
    }
    ReportKeywordError("%s=%g is out of its range (at most %g either way); a new trap's value is kept", key,
                       double(read), double(bound));
}

} // namespace

void TPitPunisherBehaviour::Save(TAsciiOutFilter& filter) {
    TPitTrapBehaviour::Save(filter);
    for (TEntCharacter* character : mFlung) character->WriteIDKey(filter, "CharBeingFlung");
    const char* animation = kCreatureAnimations[0];
    // A creature down in the pit is saved as "none", whatever it played last.
    if (IsPunisherOut())
        for (const char* name : kCreatureAnimations)
            if (mCreatureAnimation == TrapAnimID(name)) animation = name;
    filter.SPrintf("SpitTimer=%s\nTargetAngle=%s\nCurrentAngle=%s\nCreatureAnimation=%s\n",
                   ExactFloatText(mSpitTimer).text, ExactFloatText(mTargetAngle).text,
                   ExactFloatText(mCurrentAngle).text, animation);
}

void TPitPunisherBehaviour::Load(TAsciiInFilter& filter) {
    TPitTrapBehaviour::Load(filter);
    LoadIDs(filter, "CharBeingFlung", mLoadedFlung);
    for (;;) {
        const int key = MatchKeyword(&filter, 4, "SpitTimer", "TargetAngle", "CurrentAngle", "CreatureAnimation");
        if (key < 0) break;
        if (key == 0) ReadBoundedFloat("SpitTimer", kMaxSavedSpitTimer, mSpitTimer);
        if (key == 1) ReadBoundedFloat("TargetAngle", kMaxSavedAngle, mTargetAngle);
        if (key == 2) ReadBoundedFloat("CurrentAngle", kMaxSavedAngle, mCurrentAngle);
        if (key == 3) ReadCreatureAnimation();
    }
}

void TPitPunisherBehaviour::ReadCreatureAnimation() {
    TKeywordString value = KeywordValue();
    for (int32_t i = 0; i < int32_t(std::size(kCreatureAnimations)); ++i)
        if (_stricmp(value.GetData(), kCreatureAnimations[i]) == 0) {
            // The index into the table is kept for PostLoad, where -1 stands for a record without
            // this key.
            mLoadedCreature = i;
            return;
        }
    ReportKeywordError("CreatureAnimation \"%.40s\" is none of none, appear, spit and disappear; the creature is "
                       "brought up as in a record without it",
                       value.GetData());
}

// The creature comes back as it was saved: down in the pit, or out, turned
// to its angle and playing what it played. A record without it brings the
// creature up with "appear" in the wind-down, facing north.
void TPitPunisherBehaviour::PostLoad() {
    TPitTrapBehaviour::PostLoad();
    ResolveIDs(mLoadedFlung, mFlung);
    const int32_t loaded = mLoadedCreature;
    mLoadedCreature = -1;
    if (!mPunisher) return;
    if (loaded < 0) {
        if (mTrap->GetTrapPhase() != TrapPhaseWindDown) return;
        mCurrentAngle = 0.0f;
        PlaceCreature(0.0f);
        if (!mPunisher->IsInWorld()) GetWorldGrid().AddToScene(mPunisher);
        PlayCreature("appear");
        return;
    }
    // Index 0 is "none": the creature stays down, and Update brings it up if there are still
    // victims to give back.
    if (loaded == 0) return;
    ShowCreature();
    // Must follow ShowCreature, which gives the creature the trap's transform and would undo the
    // saved angle.
    PlaceCreature(mCurrentAngle);
    PlayCreature(kCreatureAnimations[loaded]);
}
