/*
 * Carries damageable things through their life in the world, from construction through each frame
 * to destruction. Starting values and limits come from the description, while scales, ratings and
 * heat are live copies that play can change. Damage ends in AdjustAttribute, and Process burns
 * health away and destroys a block that has none left, unless it is a character. The instance
 * tables, the burning table and the grid buckets each have to be left before a block is freed.
 * Loading takes two steps: Load reads the record, and PostLoad starts fire, animations and special
 * effects from it.
 */
#include "DravexGame/Entities/BuildingBlock.h"

#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/ClassCast.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/PlayingAnimations.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The order follows TAttribute, since the enum value is the index. Save writes these names and
// Load looks them up, so a renamed attribute would no longer be found in older records.
const char* const kAttributeNames[TEntBuildingBlock::kAttributeCount] = {"Health", "Loyalty", "Smarts", "Attention",
                                                                         "Endurance"};

// One description shared by the blocks that have none of the right class. It is handed out as a
// plain pointer, so a write through it would change the values for all of them.
TEntBuildingBlockDescription& DefaultDescription() {
    static TEntBuildingBlockDescription description;
    return description;
}

} // namespace

// --- TEntBaseEntity ---

TIDHashTable<TEntBaseEntity>& TEntBaseEntity::GetInstances() {
    // Built on the first call, so the table exists before the first constructor inserts into it,
    // whatever order other statics are set up in.
    static TIDHashTable<TEntBaseEntity> instances(1, kEntityTableLog2Size, kEntityTableLog2Size, false);
    return instances;
}

TEntBaseEntity::TEntBaseEntity(const TVector3& position, const TQuaternion& orientation,
                               TEntityDescription* description, uint32_t entityID)
    : TEntity(position, orientation, description, entityID) {
    GetInstances().Insert(this);
}

TEntBaseEntity::~TEntBaseEntity() { GetInstances().Remove(this); }

// Skinned geometry would take the game's skinning shader here; the headless
// renderer draws with none.
void TEntBaseEntity::AddToGame(TPlayer* player) { TEntity::AddToGame(player); }

void TEntBaseEntity::AddToWorld() {
    // A clump that already stands in the scene is not added twice, and the lighting is worked out
    // only when it really goes in.
    if (!mClump || mClump->IsInWorld()) return;
    GetWorldGrid().AddToScene(mClump);
    UpdateLighting();
}

// --- TEntBuildingBlock ---

const TEventID& TEntBuildingBlock::EventSetOnFire() { return EVENT_SETONFIRE; }

TIDHashTable<TEntBuildingBlock>& TEntBuildingBlock::GetInstances() {
    static TIDHashTable<TEntBuildingBlock> instances(1, kEntityTableLog2Size, kEntityTableLog2Size, false);
    return instances;
}

// Membership goes with the BlockBurning flag: SetBurning changes both together, and the destructor
// removes a block that is freed while still on fire.
TIDHashTable<TEntBuildingBlock>& TEntBuildingBlock::GetBurningEntities() {
    static TIDHashTable<TEntBuildingBlock> burning(1, kEntityTableLog2Size, kEntityTableLog2Size, false);
    return burning;
}

// An index out of range gives an empty string and not null, so the result can be used as text
// without a test.
const char* TEntBuildingBlock::AttributeName(int index) {
    return index >= 0 && index < kAttributeCount ? kAttributeNames[index] : "";
}

// Gives -1 for null or an unknown name, which Load takes as a sign to skip the line. Case counts:
// "health" does not match "Health".
int TEntBuildingBlock::AttributeFromName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < kAttributeCount; ++i)
        if (std::strcmp(kAttributeNames[i], name) == 0) return i;
    return -1;
}

uint32_t TEntBuildingBlock::GetScaleLowID(int index) {
    // The IDs are worked out on the first call and kept. Their order must follow TAttribute, as in
    // the name table; 0 is the answer for an index out of range.
    static const uint32_t ids[kAttributeCount] = {
        TResource::StrToID("ScaleLow_Health"), TResource::StrToID("ScaleLow_Loyalty"),
        TResource::StrToID("ScaleLow_Smarts"), TResource::StrToID("ScaleLow_Attention"),
        TResource::StrToID("ScaleLow_Endurance")};
    return index >= 0 && index < kAttributeCount ? ids[index] : 0;
}

TEntBuildingBlock::TEntBuildingBlock(const TVector3& position, const TQuaternion& orientation,
                                     TEntityDescription* description, uint32_t entityID)
    : TEntBaseEntity(position, orientation, description, entityID), mBlockFlags(0), mAreaEffect(nullptr) {
    TEntBuildingBlockDescription* block = GetBlockDescription();
    mHeatGenerated = block->mHeatGenerated;
    // ScaledMaximum reads the game session, so a session must exist before a block is constructed.
    // The virtual GetAttributeMax would not reach a derived class's override from here.
    for (int i = 0; i < kAttributeCount; ++i) mScales[i] = ScaledMaximum(i);
    if (mScales[AttributeHealth] == 0.0f) mScales[AttributeHealth] = 100.0f;
    mLevels[0] = block->mEvidenceRating;
    mLevels[1] = block->mValueRating;
    mLevels[2] = block->mThreatRating;
    GetInstances().Insert(this);
}

TEntBuildingBlock::~TEntBuildingBlock() {
    // An entity freed without leaving must not stay behind in a cell.
    LeaveGridBuckets();
    GetInstances().Remove(this);
    GetBurningEntities().Remove(this);
    ReleaseSpecialEffects();
    if (mAreaEffect) mAreaEffect->Release();
}

void TEntBuildingBlock::JoinGridBuckets() {
    if (mInGridBuckets || IsDestroyed() || !HasWorldGrid()) return;
    GetWorldGrid().AddEntityToBuckets(this);
    // The position is kept apart from mPosition because LeaveGridBuckets needs the cells that were
    // joined, even if the block has since been moved by other means.
    mGridBucketPosition = mPosition;
    mInGridBuckets = true;
}

void TEntBuildingBlock::LeaveGridBuckets() {
    if (!mInGridBuckets) return;
    // Without a world grid there are no cells to clear, but the flag still drops, so the block can
    // join a later grid.
    if (HasWorldGrid()) GetWorldGrid().RemoveEntityFromBucketsAt(this, mGridBucketPosition);
    mInGridBuckets = false;
}

void TEntBuildingBlock::SetPosition(const TVector3& position) {
    // Read before leaving, which clears the flag. A block outside the buckets is just moved and
    // does not become a member; a destroyed one leaves and stays out, as JoinGridBuckets refuses
    // it.
    bool member = mInGridBuckets;
    if (member) LeaveGridBuckets();
    TEntBaseEntity::SetPosition(position);
    if (member) JoinGridBuckets();
}

void TEntBuildingBlock::MarkRemovedFromGame() {
    TEntBaseEntity::MarkRemovedFromGame();
    LeaveGridBuckets();
}

// Never returns null: a missing description or one of another class is answered with the shared
// default. Callers here rely on that and use the result untested.
TEntBuildingBlockDescription* TEntBuildingBlock::GetBlockDescription() const {
    TEntBuildingBlockDescription* block = ClassCast<TEntBuildingBlockDescription>(mDescription);
    return block ? block : &DefaultDescription();
}

// The index is not checked here; GetAttributeMax does that for outside callers. The scale is
// applied on every call, so a change of difficulty shows at once: a maximum of 100 with a minion
// scale of 0.8 gives 80. The agent test comes first and wins if both kinds match.
float TEntBuildingBlock::ScaledMaximum(int index) const {
    float maximum = GetBlockDescription()->mAttributeMax[index];
    const TDifficultySettings& difficulty = GetGameSession()->GetDifficultySettings();
    if (IsKindOf(ET_Agent)) return maximum * difficulty.GetAgentStatsScale();
    if (IsKindOf(ET_Minion)) return maximum * difficulty.GetMinionStatsScale();
    return maximum;
}

bool TEntBuildingBlock::GetDebugText(TString&) { return false; }

float TEntBuildingBlock::GetAttributeMax(int index) {
    return index >= 0 && index < kAttributeCount ? ScaledMaximum(index) : 0.0f;
}

// The caller's array needs kLevelCount weights, in the order evidence, value, threat. Levels 2, 1,
// 0 with weights 0.5, 1, 3 give 1 + 1 + 0 = 2.
float TEntBuildingBlock::WeightedRating(const float* weights) {
    float sum = 0.0f;
    for (int i = 0; i < kLevelCount; ++i) sum += mLevels[i] * weights[i];
    return sum;
}

// The tile under the entity, or the nearest free one to the character when
// that is solid; only a tile the character can reach.
TGridTile* TEntBuildingBlock::GetAccessTile(TEntCharacter* character) {
    if (!character || !HasWorldGrid()) return nullptr;
    TWorldLayout& grid = GetWorldGrid();
    // Tile indices are world coordinates halved and rounded, so x from 5 to just under 7 falls on
    // tile 3.
    TGridTile* tile = grid.GetTile(int(std::lround(mPosition.x * 0.5f)), int(std::lround(mPosition.y * 0.5f)));
    if (tile && tile->IsSolid()) tile = grid.FindNearestFreeTile(character->GetPosition(), mPosition, 2);
    // The reach test holds for the block's own tile as well as for a substitute, so null can mean
    // no tile or one the character cannot get to.
    return tile && character->CanReach(tile->mCentre) ? tile : nullptr;
}

bool TEntBuildingBlock::HasAnimModel() { return mClump && mClump->GetAnimationModel(); }

bool TEntBuildingBlock::CanBeSeen() { return true; }

float TEntBuildingBlock::GetHeatGenerated() { return mHeatGenerated; }

// An indestructible block ignores gains as well as losses. Otherwise the result stays between 0
// and the maximum: 30 with -50 gives 0, and 90 with +20 under a maximum of 100 gives 100. The test
// is written so that a value that is not a number also ends as 0.
void TEntBuildingBlock::AdjustAttribute(int index, float delta) {
    if (!GetBlockDescription()->mDestructible || index < 0 || index >= kAttributeCount) return;
    float value = mScales[index] + delta;
    mScales[index] = value >= 0.0f ? std::min(value, GetAttributeMax(index)) : 0.0f;
}

// The amount is taken away, so a negative one heals up to the maximum. The damage lands before the
// fire starts, so listeners to the fire event see the reduced scale.
void TEntBuildingBlock::ApplyDamage(float amount, int attribute, uint32_t, bool ignite) {
    AdjustAttribute(attribute, -amount);
    if (ignite && GetBlockDescription()->mDestructible) SetOnFire(true);
}

// Only switches the state: no event and no test of whether the block can burn, which is why Load
// uses it. The early return keeps a block from being inserted or removed twice.
void TEntBuildingBlock::SetBurning(bool burning) {
    if (burning == IsBurning()) return;
    if (burning) {
        mBlockFlags |= BlockBurning;
        GetBurningEntities().Insert(this);
    } else {
        mBlockFlags &= uint8_t(~BlockBurning);
        GetBurningEntities().Remove(this);
    }
}

// Putting out always works, but lighting needs an active, destructible block that is not yet
// burning, so one fire posts one event. The state is set before the event goes out, so a listener
// already finds the block in the burning table.
void TEntBuildingBlock::SetOnFire(bool on) {
    if (!on) {
        SetBurning(false);
        return;
    }
    if (IsBurning() || !GetBlockDescription()->mDestructible || !IsActive()) return;
    SetBurning(true);
    PostGameEvent(TGameEvent(EventSetOnFire(), this, nullptr));
}

float TEntBuildingBlock::GetHealth() { return mScales[AttributeHealth]; }

void TEntBuildingBlock::CollectRelatedEntities(TLibVector<TEntity*>&) {}

float TEntBuildingBlock::GetAttributeFraction(int index) {
    float maximum = GetAttributeMax(index);
    // Guards the division for attributes the description leaves at zero. A scale of 30 out of 120
    // gives 0.25, and one above its maximum is held at 1.
    if (maximum == 0.0f) return 0.0f;
    return std::clamp(GetScale(index) / maximum, 0.0f, 1.0f);
}

// Works from the description's rating and not from the current level, so repeated calls do not
// pile up: a rating of 4 with a factor of 0.5 is 2 however often it is applied. The index must be
// below kLevelCount.
void TEntBuildingBlock::ScaleRating(int index, float factor) {
    const TEntBuildingBlockDescription* block = GetBlockDescription();
    const float ratings[kLevelCount] = {block->mEvidenceRating, block->mValueRating, block->mThreatRating};
    mLevels[index] = ratings[index] * factor;
}

void TEntBuildingBlock::ResetRating(int index) { ScaleRating(index, 1.0f); }

void TEntBuildingBlock::ResetHeatGenerated() { mHeatGenerated = GetBlockDescription()->mHeatGenerated; }

float TEntBuildingBlock::GetFOVAngle() const { return GetBlockDescription()->mFOVAngle; }

float TEntBuildingBlock::GetFOVRange() const { return GetBlockDescription()->mFOVRange; }

// A flat test in x and y that ignores height and obstacles. With a range of 10, an offset of (6,
// 8) has a squared distance of 100 and is already out, as the limit itself does not count.
bool TEntBuildingBlock::SeesFrom(float dx, float dy) const {
    float range = GetFOVRange();
    float distanceSq = dx * dx + dy * dy;
    if (!(range * range > distanceSq)) return false;
    TVector3 facing;
    mOrientation.GetUnitYRotVector(facing);
    float dot = dx * facing.x + dy * facing.y;
    // Anything behind the block is refused, however wide the angle. Zero distance has no direction
    // and must be caught before the division below.
    if (dot < 0.0f || distanceSq == 0.0f) return false;
    // The angle is in radians and counts from the facing to either side, so the whole cone is
    // twice as wide. Facing (1, 0) with an offset of (3, 4) gives 3 / 5 = 0.6: outside a quarter
    // of pi, whose cosine is about 0.71, but inside a third of pi, whose cosine is 0.5.
    return std::cos(GetFOVAngle()) < dot / std::sqrt(distanceSq);
}

bool TEntBuildingBlock::CanSee(const TEntity* entity) const {
    if (!entity) return false;
    const TVector3& target = entity->GetPosition();
    // The range and angle test is plain arithmetic and goes first, so the grid is asked about
    // obstacles only for targets within the cone.
    if (!SeesFrom(target.x - mPosition.x, target.y - mPosition.y)) return false;
    return GetWorldGrid().CanSeeEntity(mPosition, const_cast<TEntity*>(entity));
}

bool TEntBuildingBlock::CanSeePoint(const TVector3& point) const {
    if (!SeesFrom(point.x - mPosition.x, point.y - mPosition.y)) return false;
    return GetWorldGrid().HasLineOfSight(mPosition, point);
}

void TEntBuildingBlock::AddSpecialEffect(uint32_t id) {
    AttachSpecialEffect(id, GetBlockDescription()->GetSpecialEffectParameters(id).GetData());
}

// Gives null for missing or empty text and when no effect could be made, so callers must allow for
// a null handle. The entity and position are set before Start, so the effect begins in its place.
TGameSFXInterface* TEntBuildingBlock::StartEffect(const char* parameters) {
    TGameSFXInterface* effect = parameters && *parameters ? CreateSFXFromString(parameters) : nullptr;
    if (!effect) return nullptr;
    effect->AddRef(); // the block's own; the effect manager holds the other
    effect->SetEntity(this);
    effect->m_vPosition = mPosition;
    effect->Start();
    return effect;
}

void TEntBuildingBlock::AttachSpecialEffect(uint32_t id, const char* parameters) {
    TString own(parameters ? parameters : "");
    // Text equal to the description's is dropped from the record, so after a load the effect
    // follows whatever the description says then.
    if (own.Compare(GetBlockDescription()->GetSpecialEffectParameters(id).GetData(), true) == 0) own = TString();
    // The record is added even when the handle is null, so the effect is still saved and PostLoad
    // can try again to start it.
    mSpecialEffects.push_back({id, StartEffect(parameters), own});
}

// Takes away only the first record with the ID, so an effect attached twice needs two calls. The
// entity link is cut before the release because the effect manager may still hold the effect and
// must not reach this block through it.
void TEntBuildingBlock::RemoveSpecialEffect(uint32_t id) {
    auto found = std::find_if(mSpecialEffects.begin(), mSpecialEffects.end(),
                              [id](const TSpecialEffectRecord& record) { return record.mID == id; });
    if (found == mSpecialEffects.end()) return;
    if (found->mHandle) {
        found->mHandle->MarkEffectHandleDone();
        found->mHandle->SetFinished();
        found->mHandle->SetEntity(nullptr);
        found->mHandle->Release();
    }
    mSpecialEffects.erase(found);
}

bool TEntBuildingBlock::HasSpecialEffect(uint32_t id) const {
    // A record outlives its effect: one that has run out stays in the list and is saved, but does
    // not count as present here.
    for (const TSpecialEffectRecord& record : mSpecialEffects)
        if (record.mID == id && record.mHandle && !record.mHandle->IsFinished()) return true;
    return false;
}

void TEntBuildingBlock::ReleaseSpecialEffects() {
    for (TSpecialEffectRecord& record : mSpecialEffects)
        if (TGameSFXInterface* effect = record.mHandle) {
            // Ended, and no longer holding this block.
            effect->MarkEffectHandleDone();
            effect->SetFinished();
            effect->SetEntity(nullptr);
            effect->Release();
        }
    // Destroy and the destructor both come through here; the emptied list makes the second call do
    // nothing, so no handle is released twice.
    mSpecialEffects.clear();
}

// Process uses mClump and its model without a null test on the strength of this flag, so a change
// of clump or animation set has to be followed by this call.
void TEntBuildingBlock::UpdateAnimModelFlag() {
    TAnimationModel* model = mClump ? mClump->GetAnimationModel() : nullptr;
    if (model && model->IsSetUpForPlaying())
        mBlockFlags |= BlockHasAnimModel;
    else
        mBlockFlags &= uint8_t(~BlockHasAnimModel);
}

void TEntBuildingBlock::AddToGame(TPlayer* player) {
    TEntBaseEntity::AddToGame(player);
    // Scales can stand above their maximum, as Load takes them as read. They are only cut down,
    // never raised: 80 under a maximum of 60 becomes 60, while 40 stays 40.
    for (int i = 0; i < kAttributeCount; ++i) mScales[i] = std::min(mScales[i], GetAttributeMax(i));
    UpdateAnimModelFlag();
}

void TEntBuildingBlock::SetClump(TEntityElementClump* clump) {
    TEntBaseEntity::SetClump(clump);
    UpdateAnimModelFlag();
}

void TEntBuildingBlock::SetAnimationSet(TAnimationSet* set) {
    TEntBaseEntity::SetAnimationSet(set);
    UpdateAnimModelFlag();
}

void TEntBuildingBlock::Process() {
    if (mBlockFlags & BlockHasAnimModel) mClump->GetAnimationModel()->Process(GetGameTimer().GetFrameTimeSeconds());
    if (IsActive()) {
        // The frame step in seconds is the damage, so fire costs one point of health a second: a
        // block with 30 left lasts about 30 seconds.
        if (IsBurning()) ApplyDamage(GetGameTimer().GetFrameStepSeconds(), AttributeHealth, 0, false);
        // The entity may go with its Destroy: nothing of it is touched after.
        if (mScales[AttributeHealth] <= 0.0f && !IsKindOf(ET_Character)) return Destroy();
    }
    DrawDebugText();
}

void TEntBuildingBlock::DrawDebugText() {
    // One text shared by every entity, emptied for each.
    static TString text;
    text = "";
    if (!GetDebugText(text)) return;
    if (TWorldGuiController* controller = GetGameGuiController())
        controller->DrawWorldText(mPosition, text.GetData(), nullptr);
}

// Lets go of all that works on the block before the base class ends it. The area effect is
// finished before its release, as another holder could keep it running, and the pointer is cleared
// so the destructor does not release it again. Clearing the model flag stops Process from
// animating a block that is gone.
void TEntBuildingBlock::Destroy() {
    if (mAreaEffect) {
        mAreaEffect->SetFinished();
        mAreaEffect->Release();
        mAreaEffect = nullptr;
    }
    SetOnFire(false);
    ReleaseSpecialEffects();
    mBlockFlags &= uint8_t(~BlockHasAnimModel);
    TEntBaseEntity::Destroy();
}

void TEntBuildingBlock::UpdateTransform() { TEntBaseEntity::UpdateTransform(); }

void TEntBuildingBlock::SaveRenderState() {
    if (auto* clump = dynamic_cast<TEntityRenderClump*>(GetClump())) clump->SaveRenderStates();
}

void TEntBuildingBlock::RestoreRenderState() {
    auto* clump = dynamic_cast<TEntityRenderClump*>(GetClump());
    if (clump && clump->HasSavedRenderStates())
        clump->RestoreRenderStates();
    else
        TEntBaseEntity::RestoreRenderState();
}

TError TEntBuildingBlock::Save(TAsciiOutFilter& filter) {
    TError result = TEntBaseEntity::Save(filter);
    {
        // The braces end this writer before the area effect writes to the filter directly; a new
        // writer is made afterwards, so the two never overlap.
        TRecordText text(filter);
        for (int i = 0; i < kAttributeCount; ++i) text << "Scale=" << kAttributeNames[i] << ',' << mScales[i] << '\n';
        if (IsBurning()) text << "IsOnFire=true\n";
    }
    if (mAreaEffect) {
        filter << "AreaEffect\n";
        mAreaEffect->Save(filter);
    }
    {
        TRecordText text(filter);
        const TEntBuildingBlockDescription* block = GetBlockDescription();
        // Ratings and heat are written only when they differ from the description. A record
        // without them leaves the constructor's values, so new tuning reaches blocks that play
        // never changed. One changed rating writes all three.
        if (mLevels[0] != block->mEvidenceRating || mLevels[1] != block->mValueRating ||
            mLevels[2] != block->mThreatRating)
            text << "Levels=" << mLevels[0] << ',' << mLevels[1] << ',' << mLevels[2] << '\n';
        for (const TSpecialEffectRecord& record : mSpecialEffects) {
            text << "SpecialEffect=" << record.mID << '\n';
            // The parameters must follow their effect's own line, because Load gives them to the
            // last effect it has read.
            if (!record.mParameters.IsEmpty())
                text << "SpecialEffectParameters=" << record.mParameters.GetData() << '\n';
        }
        if (mHeatGenerated != block->mHeatGenerated) text << "HeatGenerated=" << mHeatGenerated << '\n';
    }
    SavePlayingAnimations(this, filter);
    filter << "-----\n";
    return result;
}

TError TEntBuildingBlock::Load(TAsciiInFilter& filter) {
    TError result = TEntBaseEntity::Load(filter);
    for (;;) {
        // "SpecialEffectParameters" before the keyword it begins with.
        int key =
            MatchKeyword(&filter, 11, "---", "Attribute", "Scale", "IsOnFire", "AreaEffect", "ReservedForMission",
                         "Levels", "HeatGenerated", "SpecialEffectParameters", "SpecialEffect", "PlayingAnimationData");
        if (key < 0) break;
        const TKeywordString& line = GetKeywordLine();
        // The cases are places in the keyword list, counted from 0 with "---" first, so Scale is 2
        // and SpecialEffect is 9. A keyword put in the middle shifts every later case, and the
        // count passed must change with the list.
        switch (key) {
        case 2: {
            TString value = line.ReadValue();
            int comma = value.FindSubstring(",");
            // For "Health,75" the comma is at 6, the name is the six characters before it and the
            // number is read from 7. A line with no comma or an unknown name is passed over
            // without an error.
            int index = comma >= 0 ? AttributeFromName(value.Left(comma).GetData()) : -1;
            if (index < 0) break;
            // Read into a copy, so a failed read leaves the scale as it was.
            float scale = mScales[index];
            if (value.ReadNextNumber(&scale, nullptr, comma + 1))
                mScales[index] = scale;
            else
                ReportKeywordError("a scale value was expected");
            break;
        }
        // Sets the state without an event or a test; PostLoad lights the fire properly later.
        case 3: SetBurning(line.ReadValue().Compare("true", false) == 0); break;
        case 4:
            if (mAreaEffect) {
                // One effect to a block: the one read before ends, as it
                // would read this block every frame after the block went.
                ReportKeywordError("a second \"AreaEffect\" block; it takes the place of the first");
                mAreaEffect->SetFinished();
                mAreaEffect->Release();
            }
            mAreaEffect = new TAreaEffect(GetBlockDescription()->mAreaEffect, this);
            mAreaEffect->AddRef();
            mAreaEffect->Load(filter);
            break;
        case 6: {
            // Carries the reading place from one number to the next. If one is missing, the levels
            // already read stay and the rest keep their former values.
            int next = 0;
            for (float& level : mLevels)
                if (!line.ReadNextNumber(&level, &next, next)) {
                    ReportKeywordError("three levels were expected");
                    break;
                }
            break;
        }
        case 7: mHeatGenerated = line.ReadValue().GetFloat(); break;
        case 8:
            if (!mSpecialEffects.empty())
                mSpecialEffects.back().mParameters = TString(line.ReadValue().GetData());
            else
                ReportKeywordError("effect parameters without an effect");
            break;
        case 9: {
            uint32_t id = 0;
            // Only recorded here with a null handle. PostLoad starts it, by which time a parameter
            // line that follows has been read too.
            if (line.ReadNextNumber(&id, nullptr, 0))
                mSpecialEffects.push_back({id, nullptr, TString()});
            else
                ReportKeywordError("an effect ID was expected");
            break;
        }
        case 10: LoadPlayingAnimation(this, filter); break;
        default: // "---", "Attribute", "ReservedForMission"
            break;
        }
    }
    return result;
}

TError TEntBuildingBlock::PostLoad() {
    TError result = TEntBaseEntity::PostLoad();
    if (IsBurning()) {
        // SetOnFire ignores a block that already burns, so the fire is put out first. Lighting it
        // again posts the event and repeats the tests: a block that is inactive or indestructible
        // stays out.
        SetOnFire(false);
        SetOnFire(true);
    }
    UpdateTransform();
    RestorePlayingAnimations(this);
    for (TSpecialEffectRecord& record : mSpecialEffects) {
        // Leaves effects that already run alone, so only records without a handle are started and
        // no live handle is overwritten.
        if (record.mHandle) continue;
        TString parameters = record.mParameters.IsEmpty()
                                 ? GetBlockDescription()->GetSpecialEffectParameters(record.mID)
                                 : record.mParameters;
        record.mHandle = StartEffect(parameters.GetData());
    }
    return result;
}
