/*
 * Shows a minion's model on a pedestal on the table, plays a fall and ties the figure's life to a
 * fade effect. Setup picks the model and the clock, then AddToGame leads to AddToWorld, which
 * builds the pedestal, starts the animation and creates the fade. Process then steps the pedestal
 * each frame and lets go of the fade once it has finished. A loaded figure creates no fade of its
 * own but looks for the restored one. A shared list holds the figures from construction until
 * Destroy or the destructor.
 */
#include "DravexGame/Entities/RollingFigure.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/FigureBase.h"
#include "DravexGame/WorldMap/TableWorld.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr const char* kAnimationSet = "Mission_FigureBase.as";

// A function-local static is built on first use, so the list is ready whatever the order in which
// other globals are set up.
std::vector<TEntRollingFigure*>& Figures() {
    static std::vector<TEntRollingFigure*> figures;
    return figures;
}

// Erasing an absent figure does nothing, so the destructor can repeat this after Destroy.
void Unlist(TEntRollingFigure* figure) { std::erase(Figures(), figure); }

double RealTimeNow() { return GetRealTimeTimer().GetFrameTimeSeconds(); }

TAnimationSet* LoadAnimationSet() {
    TResource* resource = GetResourceManager().GetResource(kAnimationSet, 0);
    auto* set = dynamic_cast<TAnimationSet*>(resource);
    // A resource of another type is unusable here, so its reference is given back and the caller
    // gets null.
    if (!set && resource) resource->ReleaseRef();
    return set;
}

} // namespace

const std::vector<TEntRollingFigure*>& GetRollingFigures() { return Figures(); }

void FinishAllRollingFigureFades() {
    for (TEntRollingFigure* figure : Figures())
        if (TEntityFadeEffect* fade = figure->GetFade()) fade->SetFinished();
}

TEntRollingFigure::TEntRollingFigure(const TVector3& position, const TQuaternion& orientation,
                                     TEntityDescription* description, uint32_t entityID)
    : TEntity(position, orientation, description, entityID) {
    Figures().push_back(this);
}

TEntRollingFigure::~TEntRollingFigure() {
    Unlist(this);
    DropBase();
    TakeFade(nullptr);
}

void TEntRollingFigure::TakeFade(TEntityFadeEffect* fade) {
    // The new reference is taken before the old one is released, so passing the fade already held
    // cannot drop its last reference. Null just lets go.
    if (fade) fade->AddRef();
    if (mFade) mFade->Release();
    mFade = fade;
}

void TEntRollingFigure::DropBase() {
    // The pedestal goes before the animation set it uses. Both pointers end up null, so repeated
    // calls are harmless.
    delete mBase;
    mBase = nullptr;
    if (mAnimationSet) mAnimationSet->ReleaseRef();
    mAnimationSet = nullptr;
}

void TEntRollingFigure::Setup(TPlayer* player, uint32_t minionID) {
    mMinionID = minionID;
    TEntityDescription* minion = FindEntityDescription(minionID);
    TEntityElementClump* clump = minion ? minion->LoadModel(nullptr) : nullptr;
    // An unknown minion or a missing model gets an empty clump, because AddToWorld gives up
    // without one.
    SetClump(clump ? clump : new TEntityElementClump);
    // Must be set before AddToGame, since AddToWorld chooses the kind of fade by it.
    mInRealTime = GetGameTimer().IsGamePaused();
    AddToGame(player);
}

void TEntRollingFigure::AddToWorld() {
    if (GetWorldGrid().IsLoading() || !mClump || mClump->IsInWorld()) return;
    UpdateLighting();
    DropBase();
    mBase = new TFigureBase(this, kMinionPedestalModel);
    mAnimationSet = LoadAnimationSet();
    TAnimationModel* pedestal = mBase->GetClump()->GetAnimationModel();
    if (pedestal) pedestal->SetAnimationSet(mAnimationSet);
    AddToTableWorld(mClump);

    static const uint32_t kLeft = TResource::StrToID("deathbaseanimleft");
    static const uint32_t kRight = TResource::StrToID("deathbaseanimright");
    // Bit 15 of the random number picks the side: 0x8000 gives right, 0x7FFF gives left.
    const uint32_t wanted = (GetGameRandom().iRand32() & 0x8000u) ? kRight : kLeft;
    const TStoredAnimation* death = mAnimationSet ? mAnimationSet->FindAnimation(wanted) : nullptr;
    float duration = kDefaultFallSeconds;
    if (death) {
        duration = death->GetDuration();
        // Scales the random number so that 2^31 is half a turn; 2^30, for example, gives pi/2.
        const float angle = float(double(GetGameRandom().iRand32()) * std::numbers::pi / 2147483648.0);
        mOrientation = mOrientation * TQuaternion(TVector3(0.0f, 0.0f, 1.0f), angle);
        if (pedestal) pedestal->PlayAnimation(RealTimeNow(), death, 0);
    }
    // Without the level's effect manager nothing fades: the figure would be
    // destroyed at once, inside its own set-up; it goes at its next frame
    // instead.
    if (!mLoaded && GetSpecialEffectsGlobals()) {
        // The times passed are the animation's length and one second more; without a death
        // animation they are 2 and 3 seconds.
        TEntityFadeEffect* fade =
            mInRealTime ? CreateRealTimeEntityFadeEffect(this, duration, duration + 1.0f, false, true, false)
                        : CreateEntityFadeEffect(this, duration, duration + 1.0f, false, true);
        TakeFade(fade);
    }
    // Needed after the random turn and the new pedestal, so that both show in the placement.
    UpdateTransform();
    UpdateLighting();
    LinkProcessList(this);
}

void TEntRollingFigure::RemoveFromWorld() {
    if (mClump) TakeFromTableWorld(mClump);
    DropBase();
}

void TEntRollingFigure::UpdateTransform() {
    if (mBase)
        mBase->Place();
    else
        TEntity::UpdateTransform();
}

void TEntRollingFigure::SetRenderState(TRenderState* state) {
    TEntity::SetRenderState(state);
    if (mBase && mBase->GetClump()) mBase->GetClump()->SetRenderState(state);
}

void TEntRollingFigure::Process() {
    // A finished fade is let go, so that the manager's release ends it (and
    // the figure with it).
    if (mFade && mFade->IsFinished()) {
        TakeFade(nullptr);
        // Keeps a loaded figure from searching for a fade again in later frames.
        mFadeEnded = true;
        return;
    }
    // A loaded figure finds the fade that the level brought back.
    if (!mFade && mLoaded && !mFadeEnded) {
        // The search repeats each frame until an unfinished fade turns up.
        TEntityFadeEffect* fade = FindEntityFadeEffect(this);
        if (fade && !fade->IsFinished()) TakeFade(fade);
    }
    if (!mFade && !mLoaded && IsActive() && !GetSpecialEffectsGlobals()) {
        Destroy();
        return;
    }
    if (!IsActive() || !mBase) return;
    // Uses the same clock that PlayAnimation was started with, or the animation's progress would
    // be wrong.
    if (TAnimationModel* pedestal = mBase->GetClump()->GetAnimationModel()) pedestal->Process(RealTimeNow());
    UpdateTransform();
}

void TEntRollingFigure::Destroy() {
    if (!IsDestroyed()) {
        Unlist(this);
        UnlinkProcessList(this);
    }
    // The fade holds the figure: the figure lets go of the fade first.
    TakeFade(nullptr);
    TEntity::Destroy();
}

TError TEntRollingFigure::Save(TAsciiOutFilter& filter) {
    TError result = TEntity::Save(filter);
    filter.SPrintf("MinionID=%u\n", mMinionID);
    if (mInRealTime) filter.SPrintf("InRealTime\n");
    return result;
}

TError TEntRollingFigure::Load(TAsciiInFilter& filter) {
    TError result = TEntity::Load(filter);
    // Makes AddToWorld skip creating a second fade beside the restored one.
    mLoaded = true;
    for (;;) {
        const int key = MatchKeyword(&filter, 2, "MinionID", "InRealTime");
        // The record has no closing line, so the first unmatched keyword ends it.
        if (key < 0) break;
        if (key == 1) {
            mInRealTime = true;
            continue;
        }
        int32_t id = 0;
        // An unreadable number leaves the minion ID and model as they were, and reading goes on.
        if (!ReadKeywordInteger(id)) continue;
        mMinionID = uint32_t(id);
        TEntityDescription* minion = FindEntityDescription(mMinionID);
        if (TEntityElementClump* clump = minion ? minion->LoadModel(nullptr) : nullptr) {
            SetClump(clump);
            clump->SetUserPointer(this);
        }
    }
    return result;
}
