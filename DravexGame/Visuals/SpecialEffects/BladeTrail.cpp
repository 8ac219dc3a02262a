/*
 * Draws a ribbon behind two marker points of an entity's model from a ring of recorded positions.
 * The constructor loads the parameter text, works out whether each marker is a dummy or a bone,
 * and sizes the ring. Process then calls Update once a frame, which records the current pair,
 * draws the segments and lastly moves to the next entry. mCurrent therefore marks the newest pair
 * while DrawRibbon runs, and that order must be kept.
 */
#include "DravexGame/Visuals/SpecialEffects/BladeTrail.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <strings.h>

IMPLEMENT_ABSTRACT_CLASS_ID(TBladeTrail)
IMPLEMENT_CLASS_DERIVATION_1(TBladeTrail, TGameTask, "Visuals/SpecialEffects/BladeTrail")

namespace {

// Red is in the top byte and alpha in the lowest: 0xFF00007F is full red with alpha 127. ToRGBA is
// the inverse.
TPackColour FromRGBA(uint32_t rgba) {
    return TPackColour(int(rgba >> 24), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF), int(rgba & 0xFF));
}

uint32_t ToRGBA(TPackColour colour) {
    return uint32_t(colour.GetRed()) << 24 | uint32_t(colour.GetGreen()) << 16 | uint32_t(colour.GetBlue()) << 8 |
           uint32_t(colour.GetAlpha());
}

} // namespace

void TBladeTrailParameters::RegisterParameters() {
    RegisterParameter("sDummyName[0]", sDummyName[0]);
    RegisterParameter("sDummyName[1]", sDummyName[1]);
    RegisterParameter("m_leadColour", m_leadColour);
    RegisterParameter("m_trailColour", m_trailColour);
    RegisterParameter("m_nQuads", m_nQuads);
}

TBladeTrail::TBladeTrail(TEntity* entity, const char* parameters) : mEntity(entity), mParameters(parameters) {
    if (mEntity) mEntity->AddRef();
    // The marker names come from this text, so it has to be loaded before they are looked up
    // below.
    mValues.LoadStringA(mParameters);
    // The marker points: a "pos_dummy" name is a dummy of the model, any
    // other a bone of the character skeleton.
    TElementClump* clump = mEntity ? mEntity->GetClump() : nullptr;
    for (int i = 0; i < 2; ++i) {
        const char* name = mValues.sDummyName[i].GetData();
        // Nine characters are compared without regard to case, so "Pos_Dummy_Laser" counts as a
        // dummy. For a bone the index found here just tells PointPosition that the name is known.
        mBones[i] = strncasecmp(name, "pos_dummy", 9) != 0;
        mPoints[i] = mBones[i] ? FindCharacterBoneIndex(name) : clump ? clump->GetDummyIndex(name) : -1;
    }
    Allocate();
}

TBladeTrail::~TBladeTrail() {
    if (mEntity) mEntity->Release();
}

void TBladeTrail::Allocate() {
    // Entries 0 to m_nQuads are recorded in turn; the extra last one repeats entry 0, so segment j
    // can always run from j to j + 1 without wrapping. Four quads need 6 entries. Zero or fewer
    // quads give an empty ring, and nothing is recorded or drawn.
    mRing.assign(size_t(mValues.m_nQuads > 0 ? mValues.m_nQuads + 2 : 0), TEntry{});
    mCurrent = 0;
    mWarmUp = 2;
}

void TBladeTrail::SetQuads(int32_t quads) {
    mValues.m_nQuads = quads;
    Allocate();
}

// The ring stores positions without colours, so new colours show with the next draw and the ribbon
// need not restart.
void TBladeTrail::SetColours(uint32_t lead, uint32_t trail) {
    mValues.m_leadColour = FromRGBA(lead);
    mValues.m_trailColour = FromRGBA(trail);
}

uint32_t TBladeTrail::GetLeadColour() const { return ToRGBA(mValues.m_leadColour); }
uint32_t TBladeTrail::GetTrailColour() const { return ToRGBA(mValues.m_trailColour); }

// A point with no place on the model stays at the model's origin.
TVector3 TBladeTrail::PointPosition(int32_t point) const {
    TElementClump* clump = mEntity ? mEntity->GetClump() : nullptr;
    TVector3 at = clump ? clump->GetWorldTrans().GetTranslate() : TVector3(0.0f, 0.0f, 0.0f);
    if (!clump || mPoints[point] < 0) return at;
    if (!mBones[point]) {
        GetDummyWorldPos(*clump, mPoints[point], at);
        return at;
    }
    // The bone is looked up on the model at hand, whose skeleton has its own
    // order; its pose is the model's own: the clump places it.
    TAnimationModel* model = clump->GetAnimationModel();
    const int32_t bone = FindCharacterBone(model, mValues.sDummyName[point].GetData());
    if (bone < 0) return at;
    TMatrix4 placed;
    placed.SetMul(model->GetWorldPoseTransform(bone), clump->GetWorldTrans());
    return placed.GetTranslate();
}

void TBladeTrail::Record(int32_t entry) {
    if (entry < 0 || size_t(entry) >= mRing.size()) return;
    mRing[size_t(entry)] = {PointPosition(0), PointPosition(1)};
    // Keeps the closing copy equal to entry 0, for the segment that crosses the end of the ring.
    if (entry == 0) mRing.back() = mRing[0];
}

// The segments from the oldest to the newest, each a quad of the older
// pair in its colour and the newer pair in the next: the lead colour at the
// oldest end, the trail colour at the blade.
void TBladeTrail::DrawRibbon(TSpriteFactory3D& batch) const {
    batch.GetTemplateSprite().SetRenderState(Sprite3DRenderStateP);
    batch.SetSpriteStageTexture(0, nullptr);
    const int32_t n = mValues.m_nQuads;
    int32_t k = 0;
    auto segment = [&](int32_t j) {
        TPackColour older, newer;
        older.SetInterpolate(mValues.m_leadColour, mValues.m_trailColour, float(k) / float(n));
        newer.SetInterpolate(mValues.m_leadColour, mValues.m_trailColour, float(k + 1) / float(n));
        const TEntry& from = mRing[size_t(j)];
        const TEntry& to = mRing[size_t(j + 1)];
        TWorldSpriteVertex corners[4];
        corners[0].mPosition = from.mA;
        corners[1].mPosition = from.mB;
        corners[2].mPosition = to.mA;
        corners[3].mPosition = to.mB;
        corners[0].mDiffuse = corners[1].mDiffuse = older;
        corners[2].mDiffuse = corners[3].mDiffuse = newer;
        batch.IssueQuad(corners);
        ++k;
    };
    // Starts just after the newest entry, at the oldest, and leaves out segment mCurrent, which
    // would join newest to oldest. With 4 quads and mCurrent 2 the segments are 3, 4, 0 and 1,
    // ending at entry 2; k counts them from 0 to 3, so the colour blend runs from 0 to 1.
    for (int32_t j = mCurrent + 1; j <= n; ++j) segment(j);
    for (int32_t j = 0; j < mCurrent; ++j) segment(j);
}

void TBladeTrail::Process() {
    if (!Update()) SetFinished();
}

bool TBladeTrail::Update() {
    if (!mEntity || !mEntity->IsActive()) return false;
    // The first frame after an allocation just counts down. The second fills the whole ring with
    // the present marker positions, so the ribbon grows from the blade and not from the zeroed
    // entries, then goes on to draw.
    if (mWarmUp > 0) {
        const bool first = mWarmUp == 2;
        --mWarmUp;
        if (first) return true;
        if (mWarmUp == 0 && !mRing.empty()) {
            Record(0);
            for (int32_t i = 1; i <= mValues.m_nQuads; ++i) mRing[size_t(i)] = mRing[0];
        }
    }
    const int32_t n = mValues.m_nQuads;
    if (n > 0) Record(mCurrent);
    TElementClump* clump = mEntity->GetClump();
    if (n > 0 && clump && clump->IsInWorld() && EffectSpriteBatch) DrawRibbon(*EffectSpriteBatch);
    // While the game is paused the frame step is zero and the same entry is rewritten, so the
    // ribbon keeps its shape instead of shrinking onto a still blade.
    if (GetGameTimer().GetFrameStepSeconds() != 0.0f) mCurrent = mCurrent >= n ? 0 : mCurrent + 1;
    return true;
}
