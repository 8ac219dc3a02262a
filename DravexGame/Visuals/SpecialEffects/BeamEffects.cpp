/*
 * Draws gun sights and laser beams as textured sprites placed by the pose of an entity's model.
 * The head shot and the laser are special effects that hold a reference on their entity and return
 * false from Update when they are over. The head shot and the shrink ray issue fresh quads through
 * shared batches, so they set up the batch's template sprite before drawing. The laser owns three
 * lasting sprites and one layer object that renders them, and its Update moves and recolours them.
 * TSFXLaser merely starts a laser effect, while TSFXShrinkRay draws and times its own ray.
 */
#include "DravexGame/Visuals/SpecialEffects/BeamEffects.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D2.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Maths/MathsConstants.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>

#define BEAM_EFFECTS_HEADER "Visuals/SpecialEffects/BeamEffects"

// The two special effects take an entity in their constructors and use the abstract form; the two
// effect interface classes can be made without arguments and use the plain one.
IMPLEMENT_ABSTRACT_CLASS_ID(THeadShotEffect)
IMPLEMENT_CLASS_DERIVATION_1(THeadShotEffect, TSpecialEffect, BEAM_EFFECTS_HEADER)
IMPLEMENT_ABSTRACT_CLASS_ID(TLaserEffect)
IMPLEMENT_CLASS_DERIVATION_1(TLaserEffect, TSpecialEffect, BEAM_EFFECTS_HEADER)
IMPLEMENT_CLASS_ID(TSFXLaser)
IMPLEMENT_CLASS_DERIVATION_1(TSFXLaser, TEffectInterface, BEAM_EFFECTS_HEADER)
IMPLEMENT_CLASS_ID(TSFXShrinkRay)
IMPLEMENT_CLASS_DERIVATION_1(TSFXShrinkRay, TEffectInterface, BEAM_EFFECTS_HEADER)

namespace {

// The order fixes the index in mRects: Update draws 0 once the sight has locked, and 1 and 2 while
// the halves close in.
constexpr const char* kSightLabels[] = {"Effect_Duv_SuperHeadShot_A_01", "Effect_Duv_SuperHeadShot_B_01",
                                        "Effect_Duv_SuperHeadShot_C_01"};
constexpr const char* kLaserDummy = "Pos_Dummy_Laser";
constexpr float kHeadShotSeconds = 2.0f;

// A zero vector comes back unchanged instead of dividing by zero; ViewFactor then gets a dot
// product of 0 and returns its lower limit.
TVector3 Normalised(TVector3 v) {
    const float length = v.GetLen();
    if (length > 0.0f) v.Mul(1.0f / length);
    return v;
}

TVector3 Cross(const TVector3& a, const TVector3& b) {
    return TVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const TVector3& a, const TVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The second axis of a beam along a direction.
TVector3 Across(const TVector3& direction) { return TVector3(direction.y, direction.z, direction.x); }

TVector3 Along(const TVector3& from, const TVector3& direction, float distance) {
    TVector3 point;
    point.SetAddMul(from, direction, distance);
    return point;
}

// How squarely the camera looks into the direction from the point, limited
// to [0.2, 1].
float ViewFactor(const TVector3& point, const TVector3& normal) {
    // The dot product of two unit vectors is the cosine of the angle between them: 1 looking
    // straight into the beam, 0.5 at 60 degrees. A camera behind the beam gives a negative value,
    // raised to 0.2 so that a glare keeps some size.
    TVector3 toCamera;
    toCamera.SetSub(GetGameCameraPosition(), point);
    return std::clamp(Dot(normal, Normalised(toCamera)), 0.2f, 1.0f);
}

uint32_t TextureID(const char* name) { return TResource::StrToID(name); }

// The colour sits both in the four vertices and in the sprite's own colour pair, so both are set
// together.
void SetColour(TEffectSprite* sprite, uint32_t colour) {
    for (int i = 0; i < 4; ++i) sprite->GetVertices()[i].mDiffuse = colour;
    sprite->SetColours(colour, colour);
}

// The three sprites of a laser as one object of the sprite layer.
class TLaserLayerObject : public T2DClump {
public:
    // The sprites are borrowed: TLaserEffect deletes this object and the sprites separately. They
    // are drawn in array order, the glare last.
    TLaserLayerObject(TEffectSprite* a, TEffectSprite* b, TEffectSprite* glare) : mSprites{a, b, glare} {}
    void Render() override {
        for (TEffectSprite* sprite : mSprites) sprite->Render();
    }

private:
    TEffectSprite* mSprites[3];
};

} // namespace

// ---- The head shot ----

THeadShotEffect::THeadShotEffect(TEntCharacter* target)
    : m_pTarget(target), m_pImageSet(GetResourceAs<TImageSet>("SpecialAbilities.is")) {
    // Held until the destructor, since Update reads the target's model each frame.
    m_pTarget->AddRef();
    for (int i = 0; i < 3; ++i) {
        const int label = m_pImageSet ? m_pImageSet->GetLabelID(kSightLabels[i]) : TImageSet::NotFound;
        // A missing picture or image set leaves the rectangle at its default, so the effect still
        // runs its time.
        if (label == TImageSet::NotFound) continue;
        const TRectangle uv = m_pImageSet->GetUVRect(label);
        mRects[i] = TSpriteUVRect{uv.XMin, uv.XMax, uv.YMin, uv.YMax};
    }
}

THeadShotEffect::~THeadShotEffect() {
    if (m_pImageSet) m_pImageSet->ReleaseRef();
    m_pTarget->Release();
}

bool THeadShotEffect::Update(float dt) {
    TEntityElementClump* model = m_pTarget->GetClump();
    if (!m_pTarget->IsActive() || !model || !model->IsInWorld()) return false;
    m_fTime += dt;
    // The first second drives the closing: a runs from 0 to 1 and the size from 4 down to 0.75.
    // After half a second a is 0.5 and the size 2 + 0.375 = 2.375.
    const float a = std::clamp(m_fTime, 0.0f, 1.0f);
    const float size = (1.0f - a) * 4.0f + a * 0.75f;

    TVector3 head = m_pTarget->GetPosition();
    // The pose gives the bone in model space and the clump's transform takes it into the world.
    // Without that bone the character's own position serves as the head.
    TAnimationModel* animation = model->GetAnimationModel();
    const int32_t bone = model->GetBoneIndex("Bip01 HeadNub");
    if (animation && bone >= 0 && bone < animation->GetNumBones())
        head.SetMul(animation->GetWorldPoseTransform(bone).GetTranslate(), model->GetWorldTrans());
    TVector3 toCamera;
    toCamera.SetSub(GetGameCameraPosition(), head);
    // One unit towards the camera puts the sight in front of the head instead of inside it.
    head = Along(head, Normalised(toCamera), 1.0f);

    if (m_fTime > 1.0f) m_bLocked = true;
    // Time has already been counted, so without a batch the effect still ends after two seconds.
    if (!EffectSpriteBatch) return m_fTime < kHeadShotSeconds;

    TEffectSpriteBatch& batch = *EffectSpriteBatch;
    TBaseSprite& sprite = batch.GetTemplateSprite();
    // The template sprite belongs to the shared batch and keeps what was last set on it, so each
    // setting the quads depend on is given again here.
    sprite.SetRenderState(Sprite2DRenderStateP);
    sprite.SetRotation(0.0f);
    sprite.SetSize(TVector2(1.0f, 1.0f));
    sprite.SetScreenPosition(TVector2(0.5f, 0.5f));
    sprite.SetColours(0xFFFFFFFFu, 0u);
    batch.SetSecondColour(TPackColour(0u));
    // The texture is set once, from the first label, and all three rectangles are used with it, so
    // the three pictures must share one texture.
    const int label = m_pImageSet ? m_pImageSet->GetLabelID(kSightLabels[0]) : TImageSet::NotFound;
    sprite.GetTextureStage().SetTexture(label != TImageSet::NotFound ? m_pImageSet->GetTexture(label) : nullptr);

    const TVector2 quad(size, size);
    const TPackColour white(0xFFFFFFFFu);
    if (m_bLocked) {
        batch.SetUVRect(mRects[0]);
        batch.DrawSprite(head, quad, white);
    } else {
        // Both halves are drawn at each side of the head, the second one turning as it closes. At
        // a = 0.5 the pairs stand 1 unit left and right with a quarter turn to go; at a = 1 offset
        // and rotation are both zero, so the pairs meet where the locked sight takes over.
        TVector3 offset = GetGameCameraRight();
        offset.Mul((1.0f - a) * 2.0f);
        for (const float side : {1.0f, -1.0f}) {
            const TVector3 at = Along(head, offset, side);
            sprite.SetRotation(0.0f);
            batch.SetUVRect(mRects[1]);
            batch.DrawSprite(at, quad, white);
            sprite.SetRotation((1.0f - a) * float(M_PI));
            batch.SetUVRect(mRects[2]);
            batch.DrawSprite(at, quad, white);
        }
    }
    return m_fTime < kHeadShotSeconds;
}

// ---- The laser ----

uint32_t GetLaserLockID() {
    static const uint32_t id = TResource::StrToID("ActivateLaserEffect");
    return id;
}

TEffectBillboardSprite* CreateLaserBeamSprite(const TVector3& position, const TVector3& direction, float length,
                                              float width) {
    // The sprite is placed by its centre, hence half the length along the direction. Billboarding
    // is off so that the right and up axes set below decide how it lies: its width runs along the
    // beam.
    auto* beam = new TEffectBillboardSprite;
    beam->SetBillboard(false);
    beam->SetRenderState(GetEffectMaterial("AnimatingLaserSmoke"));
    SetSpriteStageTextureByID(beam, 0, TextureID("Effect_Laser_Red_A_01.tga"));
    beam->SetPosition(Along(position, direction, 0.5f * length));
    beam->SetRightUp(direction, Across(direction));
    beam->SetSize(TVector2(length, width));
    return beam;
}

TLaserEffect::TLaserEffect(TEntity* object) : m_pObject(object) {
    m_pObject->AddRef();
    // Must come before the sprites are made, as they are placed from the position and normal it
    // reads.
    ReadDummy();
    m_pBeamA = CreateLaserBeamSprite(m_vPosition, m_vNormal, m_fLength, kBeamWidth);
    m_pBeamB = CreateLaserBeamSprite(m_vPosition, m_vNormal, m_fLength, kBeamWidth);
    m_pGlare = new TEffectBillboardSprite;
    m_pGlare->SetRenderState(GlareRenderState);
    SetSpriteStageTextureByID(m_pGlare, 0, TextureID("Effect_Laser_Glare_A_01.tga"));
    m_pGlare->SetPosition(m_vPosition);
    m_pGlare->SetSize(TVector2(0.0f, 0.0f));
    mLayerObject = new TLaserLayerObject(m_pBeamA, m_pBeamB, m_pGlare);
}

TLaserEffect::~TLaserEffect() {
    // Takes the layer object out of the layer before it and its sprites are deleted; otherwise the
    // layer would go on rendering freed memory.
    Show(false);
    delete mLayerObject;
    delete m_pBeamA;
    delete m_pBeamB;
    delete m_pGlare;
    m_pObject->Release();
}

void TLaserEffect::ReadDummy() {
    // Falls back to the object's position when the model or its dummy is missing. The normal then
    // keeps its last value, at first (0, 0, 1).
    m_vPosition = m_pObject->GetPosition();
    TEntityElementClump* model = m_pObject->GetClump();
    const int32_t dummy = model ? model->GetDummyIndex(kLaserDummy) : -1;
    if (dummy < 0) return;
    model->GetDummyPos(dummy, m_vPosition);
    model->GetDummyNormal(dummy, m_vNormal);
}

void TLaserEffect::Show(bool show) {
    // Keeps the layer object from being added twice or removed when it is not there, as Update
    // calls this each frame.
    if (show == mShowing) return;
    mShowing = show;
    if (!EffectSpriteLayer) return;
    if (show)
        EffectSpriteLayer->AddObject(mLayerObject);
    else
        EffectSpriteLayer->RemoveObject(mLayerObject);
}

bool TLaserEffect::Update(float) {
    Show(m_pObject->HasLock(GetLaserLockID()));
    ReadDummy();
    const TVector3& p = m_vPosition;
    const TVector3& n = m_vNormal;
    m_pGlare->SetPosition(p);
    const TVector3 centre = Along(p, n, 0.5f * m_fLength);
    m_pBeamA->SetPosition(centre);
    m_pBeamA->SetRightUp(n, Across(n));
    m_pBeamB->SetPosition(centre);
    // The second beam's up axis is perpendicular to the first's, so the two strips cross and the
    // laser does not vanish when one is seen edge-on. For n = (0, 0, 1) the up axes are (0, 1, 0)
    // and (1, 0, 0).
    m_pBeamB->SetRightUp(n, Cross(Across(n), n));
    for (TEffectBillboardSprite* beam : {m_pBeamA, m_pBeamB}) beam->SetSize(TVector2(m_fLength, kBeamWidth));

    const float seconds = GetGameTimer().GetFrameTimeSeconds();
    // Two pulses a second. The sine is shifted and scaled to 0 to 0.25, so the red channel swings
    // between 0 and 64.
    const float pulse = (std::sin(seconds * 4.0f * float(M_PI)) + 1.0f) * 0.125f;
    const uint32_t red = uint32_t(std::lround(pulse * 255.0f));
    SetColour(m_pBeamA, 0xFF000000u | (red << 16));
    SetColour(m_pBeamB, 0xFF000000u | (red << 16));

    // Looking into the beam makes the glare larger and more opaque: f = 0.2 gives size 1.2 and
    // alpha about 102, f = 1 gives size 2 and alpha 255, the cap being reached from f = 0.8.
    const float f = ViewFactor(p, n);
    m_pGlare->SetSize(TVector2(f + 1.0f, f + 1.0f));
    const uint32_t alpha = uint32_t(std::min(f + 0.2f, 1.0f) * 255.0f);
    SetColour(m_pGlare, (alpha << 24) | 0xFF0000u);

    // An entity that is not a TEntObject yields null, so its laser effect ends with its first
    // update.
    auto* object = m_pObject->IsKindOf(ET_Object) ? dynamic_cast<TEntObject*>(m_pObject) : nullptr;
    return object && object->IsInUse();
}

// ---- The effect interface's beams ----

void TSFXLaser::Start() {
    // The pointer is not kept, which is why Process can finish this interface at once without
    // touching the laser.
    if (m_pEntity && GetSpecialEffectsGlobals()) new TLaserEffect(m_pEntity);
}

void TSFXLaser::Process() { SetFinished(); }

void TSFXShrinkRay::RegisterParameters() {
    TEffectInterface::RegisterParameters();
    RegisterParameter("BeamLength", m_fBeamLength);
    // The duration is loaded straight into the countdown that Step reduces, so it must be set
    // before the first step.
    RegisterParameter("EffectDuration", m_fTimeLeft);
}

TSpriteFactory3D2* GetEffectSpriteFactory3D2() {
    return EffectSpriteLayer
               ? dynamic_cast<TSpriteFactory3D2*>(EffectSpriteLayer->GetSpriteFactory(TSpriteFactory3D2::kFactoryType))
               : nullptr;
}

void TSFXShrinkRay::Process() { Step(EffectFrameTime); }

void TSFXShrinkRay::Step(float dt) {
    TEntityElementClump* model = m_pEntity ? m_pEntity->GetClump() : nullptr;
    TSpriteFactory3D2* factory = GetEffectSpriteFactory3D2();
    if (model && factory) {
        TVector3 source, normal;
        model->GetDummyPos(m_iAttachDummy, source);
        model->GetDummyNormal(m_iAttachDummy, normal);
        const TVector3 centre = Along(source, normal, 0.5f * m_fBeamLength);

        // Time slowed to a sixteenth. The sine completes a cycle each time h grows by 0.5, which
        // is every 8 seconds, and the green channel swings between 0 and 64.
        const float h = GetGameTimer().GetFrameTimeSeconds() * 0.0625f;
        const float pulse = (std::sin(4.0f * float(M_PI) * h) + 1.0f) * 0.125f;
        const uint32_t ray = 0xFF000000u | (uint32_t(std::lround(pulse * 255.0f)) << 8);
        const float f = ViewFactor(centre, normal);

        factory->ResetTemplate();
        factory->GetTemplateSprite().SetRenderState(GetEffectMaterial("AnimatingLaserSmoke"));
        factory->SetStageTexture(0, TextureID("Effect_Laser_Green_A_01.tga"));
        factory->SetStageTexture(1, TextureID("Effect_Laser_Smoke_A_01.tga"));
        // The smoke window sways along the beam by up to half a texture while its thin strip moves
        // steadily across, one texture height in 16 seconds. Its width equals the beam length, so
        // a length of 3 spans three texture widths.
        const float u = 0.5f * std::sin(h);
        factory->SetStageUV(1, TSpriteUVRect{u, u + m_fBeamLength, h, h + 0.0125f});
        factory->GetTemplateSprite().SetColours(0xFFFFFFFFu, ray);
        factory->IssueAxialSprite(centre, normal, TVector3(1.0f, 0.0f, 0.0f), TVector2(m_fBeamLength, 0.05f));

        // Clears the ray's smoke stage and colours from the shared template before the glare is
        // set up.
        factory->ResetTemplate();
        factory->GetTemplateSprite().SetRenderState(GlareRenderState);
        factory->SetStageTexture(0, TextureID("Effect_Laser_Glare_A_01.tga"));
        const uint32_t alpha = uint32_t(std::min(f + 0.2f, 1.0f) * 255.0f);
        factory->GetTemplateSprite().SetColours((alpha << 24) | 0x00FF00u, 0u);
        factory->IssueSprite(source, TVector2(f + 0.5f, f + 0.5f));
    }
    // Counted even when nothing could be drawn, so a ray without a model or sprite layer still
    // ends.
    m_fTimeLeft -= dt;
    if (m_fTimeLeft < 0.0f) SetFinished();
}
