/*
 * Launches a projectile, moves it frame by frame and applies its blast. LaunchProjectile finds the
 * launch point, creates the projectile facing the target and then calls SetTarget, which works out
 * speed and climb for arcing flight. Process moves it by those values and runs a fuse,
 * mExplodeTimer, where zero means unlit. The fuse or arrival at the target leads to BlowUp, which
 * deals the damage, may spread panic and destroys the projectile. Save and Load carry the flight
 * state, so a loaded projectile flies on without a new SetTarget.
 */
#include "DravexGame/Entities/EntProjectile.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kArrivalRadius = 1.0f;
constexpr float kContactFuse = 0.01f;
constexpr float kBounceSpeed = 3.0f;
constexpr float kLandedHeight = 1.645f;
constexpr float kPanicDistance = 15.0f;
constexpr uint32_t kPanicMovementFlag = 64;
// The landing figure's clump is marked as a figure that plays itself out.
constexpr uint32_t kLandingFigureClumpFlag = 0x02;

// Height is ignored, so the result is level: an offset of (3, 4) has length 5 and gives (0.6, 0.8,
// 0). Two points at the same place have no direction, and +y is returned to avoid dividing by
// zero.
TVector3 GroundDirection(const TVector3& from, const TVector3& to) {
    TVector3 d(to.x - from.x, to.y - from.y, 0.0f);
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    return length > 0.0f ? TVector3(d.x / length, d.y / length, 0.0f) : TVector3(0.0f, 1.0f, 0.0f);
}

// Where a launcher's clump has the named point in the world: a bone of the
// character skeleton for a name with "bip" in it, else a dummy; false when
// the clump has none. The clump's last world transform places it, which is
// also right for a weapon held in a hand. A bone's pose is the model's own,
// so it is placed by the clump as a carried item is.
bool FindClumpPoint(TEntityElementClump& clump, const char* name, TVector3& point) {
    if (std::strstr(name, "bip")) {
        TAnimationModel* model = clump.GetAnimationModel();
        const int32_t bone = FindCharacterBone(model, name);
        if (bone < 0) return false;
        clump.CalculateMatrices();
        TMatrix4 placed;
        placed.SetMul(model->GetWorldPoseTransform(bone), clump.GetWorldTrans());
        point = placed.GetTranslate();
        return true;
    }
    int32_t index = clump.GetDummyIndex(name);
    if (index < 0) return false;
    GetDummyWorldPos(clump, index, point);
    return true;
}

// The launch point named by CreateAt: a point of the launcher's clump, else
// of the weapon a character launcher holds, and so on; else the position of
// the launcher the search began with.
TVector3 FindLaunchPoint(TEntity* launcher, const char* createAt) {
    for (TEntity* searched = launcher; searched;) {
        TVector3 point;
        if (TEntityElementClump* clump = searched->GetClump(); clump && FindClumpPoint(*clump, createAt, point))
            return point;
        auto* character = dynamic_cast<TEntCharacter*>(searched);
        // The search goes from a character to its weapon; a null weapon, or a searched entity that
        // is not a character, ends the loop.
        searched = character ? character->GetCurrentWeapon() : nullptr;
    }
    return launcher->GetPosition();
}

} // namespace

TError TEntProjectileDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntItemDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeyword(&filter, 16, "---", "WeaponArcs", "Range", "Damage", "RadiusDamage", "SpeedRange",
                               "ExplodeDelay", "MinRange", "CreateAt", "ExplosionEffect", "ExplodeOnContact",
                               "AttackType", "LandAnimation", "FlyingAnimation", "PanicEveryone", "BlownUp");
        if (key < 0) break;
        switch (key) {
        case 1: mWeaponArcs = true; break;
        case 2: ReadKeywordFloat(mRange); break;
        case 3: ReadKeywordFloat(mDamage); break;
        case 4: ReadKeywordFloat(mRadiusDamage); break;
        case 5: {
            float low = 0.0f, high = 0.0f;
            // Both numbers go into locals first, so a value with just one number leaves the two
            // speeds as they were.
            if (std::sscanf(KeywordValue().GetData(), "%f %f", &low, &high) == 2) {
                mMinSpeed = low;
                mMaxSpeed = high;
            } else {
                ReportKeywordError("SpeedRange needs two numbers");
            }
            break;
        }
        case 6: ReadKeywordFloat(mExplodeDelay); break;
        case 7: ReadKeywordFloat(mMinRange); break;
        case 8: mCreateAt = KeywordValue().GetData(); break;
        case 9: mExplosionEffect = KeywordValue().GetData(); break;
        case 10: mExplodeOnContact = true; break;
        case 11: mAttackType = TEntBuildingBlock::AttributeFromName(KeywordValue().GetData()); break;
        case 12: mLandAnimation = TResource::StrToID(KeywordValue().GetData()); break;
        case 13: mFlyingAnimation = TResource::StrToID(KeywordValue().GetData()); break;
        case 14: mPanicEveryone = KeywordValueIsTrue(); break;
        default: break;
        }
    }
    return result;
}

TIDHashTable<TEntProjectile>& TEntProjectile::GetProjectileTable() {
    // Built at the first call, so it exists before the first projectile is inserted. It holds a
    // projectile from its constructor to its destructor.
    static TIDHashTable<TEntProjectile> table(4, 6, 6);
    return table;
}

TEntProjectile::TEntProjectile(const TVector3& position, const TQuaternion& orientation,
                               TEntityDescription* description, uint32_t id)
    : TEntItem(position, orientation, description, id) {
    if (const TEntProjectileDescription* d = GetProjectileDescription()) mSpeed = d->mMaxSpeed;
    GetProjectileTable().Insert(this);
}

TEntProjectile::~TEntProjectile() { GetProjectileTable().Remove(this); }

const TEntProjectileDescription* TEntProjectile::GetProjectileDescription() const {
    return dynamic_cast<const TEntProjectileDescription*>(GetDescription());
}

// Needs the final orientation, since the pull-back below runs along the heading. A straight flyer
// aims at its own height and keeps the speed it has.
void TEntProjectile::SetTarget(const TVector3& target) {
    const TVector3& position = GetPosition();
    mTargetPos = TVector3(target.x, target.y, position.z);
    mDistanceToTarget = TVector3::GetDist2d(position, mTargetPos);
    const TEntProjectileDescription* d = GetProjectileDescription();
    if (!d || !d->mWeaponArcs) return;
    mTargetPos.z = 0.0f;
    if (d->mLandAnimation) {
        TVector3 heading;
        GetOrientation().GetUnitYRotVector(heading);
        // The projectile is to come down kLandPullBack short of the target. If that point has no
        // tile or a solid one, the centre of the nearest free tile takes its place; when none is
        // found, the pulled-back point stays.
        mTargetPos.x -= heading.x * kLandPullBack;
        mTargetPos.y -= heading.y * kLandPullBack;
        TGridTile* tile = WorldToTile(mTargetPos);
        if (!tile || tile->IsSolid()) {
            TGridTile* free = GetWorldGrid().FindNearestFreeTile(mTargetPos, mTargetPos, int(kLandPullBack));
            if (free && !free->IsSolid()) mTargetPos = TVector3(free->mCentre.x, free->mCentre.y, 0.0f);
        }
        mDistanceToTarget -= kLandPullBack;
    }
    // A description without a range flies at its top speed; one without speed
    // never takes off, so it is given no climb either.
    mSpeed =
        d->mRange > 0.0f ? d->mMinSpeed + (d->mMaxSpeed - d->mMinSpeed) * mDistanceToTarget / d->mRange : d->mMaxSpeed;
    // Flight time less the fuse delay is the time in the air, and half of that times gravity
    // brings the projectile back to launch height at its end. With speeds 5 to 15 and range 20, a
    // distance of 10 gives speed 10 and 1 s of flight; a delay of 0.5 s leaves 0.5 s, so the climb
    // is 0.25 times kGravity.
    mVerticalVel = mSpeed > 0.0f ? ((mDistanceToTarget - mSpeed * d->mExplodeDelay) / mSpeed) * 0.5f * kGravity : 0.0f;
}

void TEntProjectile::AddToGame(TPlayer* player) {
    TEntItem::AddToGame(player);
    const TEntProjectileDescription* d = GetProjectileDescription();
    if (d && d->mFlyingAnimation) PlayAnimation(d->mFlyingAnimation, 4);
}

void TEntProjectile::Process() {
    if (!IsActive()) return;
    const TEntProjectileDescription* d = GetProjectileDescription();
    if (!d) return;
    float dt = GetGameTimer().GetFrameStepSeconds();
    TVector3 heading;
    GetOrientation().GetUnitYRotVector(heading);
    TVector3 next = GetPosition();
    next.x += heading.x * mSpeed * dt;
    next.y += heading.y * mSpeed * dt;
    next.z += heading.z * mSpeed * dt;
    if (d->mWeaponArcs) {
        next.z += mVerticalVel * dt;
        mVerticalVel -= kGravity * dt;
    }
    TGridTile* tile = WorldToTile(next);
    // Where there is no tile the projectile goes without BlowUp, so there is no effect, damage or
    // panic.
    if (!tile) {
        Destroy();
        return;
    }
    float ground = d->mLandAnimation ? kLandedHeight : tile->mCentre.z;
    if (next.z <= ground && mVerticalVel < 0.0f) {
        next.z = ground;
        // Stored now because BlowUp reads GetPosition, not next; a blast later in this call then
        // happens on the ground.
        SetPosition(next);
        mVerticalVel = d->mLandAnimation ? 0.0f : kBounceSpeed;
        if (mExplodeTimer == 0.0f) mExplodeTimer = d->mExplodeDelay;
    }
    // A bounce has just set the vertical speed to 3, so it is no ground contact here, while a
    // solid tile is contact at any height. A projectile with a land animation has stopped at 0 and
    // does count.
    if (d->mExplodeOnContact && (tile->IsSolid() || (next.z <= ground && mVerticalVel <= 0.0f)))
        mExplodeTimer = kContactFuse;
    if (mSpeed <= 0.0f && mExplodeTimer <= 0.0f) mExplodeTimer = d->mExplodeDelay;
    bool explode = false;
    // A burning fuse also slows the flight: speed 10 at a step of 0.05 s drops to 9.5.
    if (mExplodeTimer > 0.0f) {
        mSpeed -= mSpeed * dt;
        mExplodeTimer -= dt;
        explode = mExplodeTimer <= 0.0f;
    }
    // Straight flyers also blow up within 1 unit of the target, height ignored; arcing ones wait
    // for the fuse. The return is needed because BlowUp has destroyed the projectile.
    if (explode || (!d->mWeaponArcs && TVector3::GetDistSq2d(next, mTargetPos) <= kArrivalRadius * kArrivalRadius)) {
        BlowUp();
        return;
    }
    SetPosition(next);
    TEntItem::Process();
}

void TEntProjectile::BlowUp() {
    const TEntProjectileDescription* d = GetProjectileDescription();
    if (!d) return;
    if (!d->mExplosionEffect.empty()) {
        auto* explosion = new TSFXExplosion;
        explosion->LoadStringA(TString(d->mExplosionEffect.c_str()));
        explosion->m_vPosition = GetPosition();
        explosion->SetDamage(uint32_t(d->mAttackType), d->mDamage);
        explosion->Start();
    } else {
        std::vector<TEntity*> hit;
        GetWorldGrid().FindEntitiesInBucketAt(mTargetPos, ET_BuildingBlock, hit);
        for (TEntity* entity : hit) {
            bool character = entity->IsKindOf(ET_Character);
            if (!character && !entity->IsKindOf(ET_Object)) continue;
            static_cast<TEntBuildingBlock*>(entity)->ApplyDamage(d->mDamage, 0, 0, false);
            // Direct damage stops at the first character: in a list of object, character, object
            // the first two are hit and the third is spared.
            if (character) break;
        }
    }
    if (d->mLandAnimation && FindEntityDescription(kLandingFigureID)) {
        TEntity* figure = CreateEntity(kLandingFigureID, GetPosition(), GetOrientation(), NewEntityID());
        if (figure) {
            figure->AddToGame(GetPlayer());
            if (figure->GetClump()) figure->GetClump()->SetClumpFlags(kLandingFigureClumpFlag);
            if (auto* actor = dynamic_cast<TEntCharacter*>(figure)) {
                actor->DisableBehaviour();
                actor->SetShadowOn(false);
                actor->SetReflectionOn(false);
                // Queue order counts: the animation comes first, then the action that destroys the
                // figure, so none is left behind.
                actor->QueueAction(new TCEntityActionAnim(d->mLandAnimation, 0), 0);
                actor->QueueAction(new TCEntityActionDestroyEntity(actor), 0);
            }
        }
    }
    if (d->mPanicEveryone) {
        const TVector3& here = GetPosition();
        for (TEntCharacter* character : GetAllCharacters()) {
            // mRange doubles as the panic radius, and its edge is outside: at range 20 a character
            // 20 away gives 400 >= 400 and is skipped. The line-of-sight test runs only for
            // characters the other tests let through.
            if (character->IsKindOf(ET_Henchman) || character->IsKindOf(ET_Animal) || !character->IsConscious() ||
                !character->IsInGame() ||
                TVector3::GetDistSq2d(character->GetPosition(), here) >= d->mRange * d->mRange ||
                !GetWorldGrid().CanSeeEntity(here, character))
                continue;
            character->QueueMoveWithFlag(here, kPanicMovementFlag, kPanicDistance);
        }
    }
    // Comes last, because the steps above still read this projectile's position and orientation.
    Destroy();
}

TError TEntProjectile::Save(TAsciiOutFilter& filter) {
    TError result = TEntItem::Save(filter);
    // The temporaries live until the end of this statement, so their text can be used throughout
    // the call. The closing "---" is what Load stops at.
    filter.SPrintf("Speed=%s\nVerticalVel=%s\nExplodeTimer=%s\nTargetPos=%s %s %s\n---\n", ExactFloatText(mSpeed).text,
                   ExactFloatText(mVerticalVel).text, ExactFloatText(mExplodeTimer).text,
                   ExactFloatText(mTargetPos.x).text, ExactFloatText(mTargetPos.y).text,
                   ExactFloatText(mTargetPos.z).text);
    return result;
}

TError TEntProjectile::Load(TAsciiInFilter& filter) {
    TError result = TEntItem::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 6, "Speed", "VerticalVel", "ExplodeTimer", "TargetPos", "BlownUp", "---");
        // "---" ends the projectile's part, so what follows is left for the next reader. Keys may
        // come in any order, and a missing one leaves its field alone.
        if (key < 0 || key == 5) break;
        switch (key) {
        case 0: ReadKeywordFloat(mSpeed); break;
        case 1: ReadKeywordFloat(mVerticalVel); break;
        case 2: ReadKeywordFloat(mExplodeTimer); break;
        case 3: ReadKeywordVector(&mTargetPos); break;
        default: break;
        }
    }
    return result;
}

TEntProjectile* LaunchProjectile(TEntity* launcher, uint32_t descriptionID, const TVector3& target) {
    auto* d = dynamic_cast<TEntProjectileDescription*>(FindEntityDescription(descriptionID));
    // A null launcher, or an ID whose description is missing or not a projectile's, launches
    // nothing.
    if (!launcher || !d) return nullptr;
    TVector3 from = FindLaunchPoint(launcher, d->mCreateAt.c_str());
    TQuaternion orientation;
    // Aimed from the launch point, not from the launcher's own position, so a point off to one
    // side still faces the target.
    orientation.MakeUnitYRotation(GroundDirection(from, target));
    auto* projectile = dynamic_cast<TEntProjectile*>(CreateEntity(descriptionID, from, orientation, NewEntityID()));
    if (!projectile) return nullptr;
    projectile->AddToGame(launcher->GetPlayer());
    projectile->SetTarget(target);
    return projectile;
}
