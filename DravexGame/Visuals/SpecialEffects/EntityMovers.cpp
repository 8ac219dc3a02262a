/*
 * Moves or scales an entity's model a little each frame: towards an attractor, along with another
 * model's dummy, or down in size. Attractors enter themselves in a shared list for as long as they
 * live, and the moving effect searches it by name and distance. The timed effects take the game
 * timer's frame step in Process and do their work in Step. Each of them computes its pose from a
 * stored start, not from the previous frame, so errors do not add up.
 */
#include "DravexGame/Visuals/SpecialEffects/EntityMovers.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

IMPLEMENT_CLASS_ID(TSFXAttractor)
IMPLEMENT_CLASS_DERIVATION_1(TSFXAttractor, TEffectInterface, "Visuals/SpecialEffects/EntityMovers")
IMPLEMENT_CLASS_ID(TSFXMoveToAttractor)
IMPLEMENT_CLASS_DERIVATION_1(TSFXMoveToAttractor, TEffectInterface, "Visuals/SpecialEffects/EntityMovers")
IMPLEMENT_CLASS_ID(TSFXAttachToDummy)
IMPLEMENT_CLASS_DERIVATION_1(TSFXAttachToDummy, TEffectInterface, "Visuals/SpecialEffects/EntityMovers")
IMPLEMENT_CLASS_ID(TSFXShrinkMe)
IMPLEMENT_CLASS_DERIVATION_1(TSFXShrinkMe, TEffectInterface, "Visuals/SpecialEffects/EntityMovers")

namespace {

// A set piece carries the last entity within this distance of its dummy.
constexpr float kSetPieceCarryRadius = 5.0f;
// The least scale a shrink reaches.
constexpr float kLeastShrink = 0.1f;

// The list holds bare pointers; the attractor's constructor and destructor keep it in step with
// the living objects. Being a local static, it is built on first use.
std::vector<TSFXAttractor*>& Attractors() {
    static std::vector<TSFXAttractor*> attractors;
    return attractors;
}

float FrameStep() { return GetGameTimer().GetFrameStepSeconds(); }

TElementClump* ModelOf(const TEntity* entity) { return entity ? entity->GetClump() : nullptr; }

} // namespace

// ---- Attractors ----

const std::vector<TSFXAttractor*>& GetAttractorList() { return Attractors(); }

// Returns null when no attractor fits. The pointer is not counted, so a caller that keeps it must
// add a reference.
TSFXAttractor* FindNearestAttractor(const TVector3& position, uint32_t nameID) {
    const uint32_t any = TResource::StrToID("Any");
    TSFXAttractor* nearest = nullptr;
    float best = 0.0f;
    for (TSFXAttractor* attractor : Attractors()) {
        // The wildcard works for the searched name only: an attractor called "Any" is not found by
        // a search for another name.
        if (nameID != 0 && nameID != any && nameID != attractor->m_uNameID) continue;
        const float distance = TVector3::GetDistSq(position, attractor->m_vPosition);
        // Squared distances order the same way as real ones and spare the root. On a tie the
        // attractor registered earlier stays.
        if (!nearest || distance < best) {
            nearest = attractor;
            best = distance;
        }
    }
    return nearest;
}

TSFXAttractor::TSFXAttractor() : m_uNameID(TResource::StrToID("Any")) { Attractors().push_back(this); }

TSFXAttractor::~TSFXAttractor() { std::erase(Attractors(), this); }

void TSFXAttractor::RegisterParameters() {
    TEffectInterface::RegisterParameters();
    RegisterParameter("sName", m_sName);
    RegisterParameter("fKillDist", m_fKillDist);
    RegisterParameter("fDuration", m_fDuration);
}

void TSFXAttractor::ParametersUpdated() {
    TEffectInterface::ParametersUpdated();
    // An empty name replaces the constructor's "Any" with 0, which only a wildcard search accepts.
    m_uNameID = m_sName.IsEmpty() ? 0 : TResource::StrToID(m_sName.GetData());
}

void TSFXAttractor::Process() { Step(FrameStep()); }

void TSFXAttractor::Step(float dt) {
    TEffectInterface::Process();
    // A duration of zero or less at this point means no time limit, so the test must come before
    // the subtraction.
    if (IsFinished() || m_fDuration <= 0.0f) return;
    m_fDuration -= dt;
    if (m_fDuration <= 0.0f) SetFinished();
}

// ---- Moving to an attractor ----

TSFXMoveToAttractor::~TSFXMoveToAttractor() {
    if (m_pAttractor) m_pAttractor->Release();
}

void TSFXMoveToAttractor::RegisterParameters() {
    RegisterParameter("sAttractorName", m_sAttractorName);
    RegisterParameter("fDuration", m_fDuration);
}

void TSFXMoveToAttractor::Process() { Step(FrameStep()); }

void TSFXMoveToAttractor::Step(float dt) {
    TEffectInterface::Process();
    if (IsFinished() || !m_pEntity) return;
    if (!m_pAttractor) {
        // The start pose is taken again each step until an attractor is found, then stays fixed as
        // the base of the whole movement.
        m_vPosition = m_pEntity->GetPosition();
        m_qStart = m_pEntity->GetOrientation();
        const uint32_t nameID = m_sAttractorName.IsEmpty() ? 0 : TResource::StrToID(m_sAttractorName.GetData());
        m_pAttractor = FindNearestAttractor(m_vPosition, nameID);
        if (m_pAttractor) {
            // The attractor may finish before the movement does; the reference keeps its position
            // readable until the destructor releases it.
            m_pAttractor->AddRef();
        } else {
            // Nothing to go to: the time runs out in place.
            m_fDuration = std::max(0.0f, m_fDuration - dt);
            // The total was shortened as well, so an attractor that turns up later must be reached
            // in the time that remains.
            m_fTimeLeft = std::max(0.0f, std::min(m_fDuration, m_fTimeLeft - dt));
        }
    }
    if (m_pAttractor) {
        m_fTimeLeft = std::clamp(m_fTimeLeft - dt, 0.0f, m_fDuration);
        // With a duration of 2 seconds and 0.5 left, done is 0.75 and the model stands three
        // quarters of the way along. A zero duration arrives at once instead of dividing by zero.
        const float done = m_fDuration > 0.0f ? (m_fDuration - m_fTimeLeft) / m_fDuration : 1.0f;
        TVector3 way, point;
        // The attractor's position is read anew each step, so the path bends after one that moves.
        way.SetSub(m_pAttractor->m_vPosition, m_vPosition);
        point.SetAddMul(m_vPosition, way, done);
        // An attractor without an entity has no way of its own to face.
        const TQuaternion target = m_pAttractor->m_pEntity ? m_pAttractor->m_pEntity->GetOrientation() : m_qStart;
        const TQuaternion turn = TQuaternion::Slerp(done, m_qStart, target);
        TMatrix4 transform;
        turn.ToRotationMatrix(&transform);
        // Elements 12 to 14 hold the translation. The matrix is built from rotation and point
        // alone, so a scale the model had is not carried over.
        transform.m[12] = point.x;
        transform.m[13] = point.y;
        transform.m[14] = point.z;
        if (TElementClump* model = ModelOf(m_pEntity)) model->SetWorldTrans(transform);
    }
    if (m_fTimeLeft <= 0.0f) SetFinished();
}

// ---- Carrying on a dummy ----

void TSFXAttachToDummy::SetCarried(TEntity* carried) {
    // Adding before releasing matters when the same entity is set again: the other order could
    // drop its last reference.
    if (carried) carried->AddRef();
    if (m_pCarried) m_pCarried->Release();
    m_pCarried = carried;
}

void TSFXAttachToDummy::Start() {
    TElementClump* model = ModelOf(m_pEntity);
    // An index that is already set wins over the name.
    if (m_iAttachDummy == -1 && model && !m_sAttachDummy.IsEmpty())
        m_iAttachDummy = model->GetDummyIndex(m_sAttachDummy.GetData());
    // An entity given through SetCarried beforehand is kept; the search below is only for when
    // there is none.
    if (m_pCarried || !m_pEntity) return;
    if (m_pEntity->IsKindOf(ET_Object)) {
        auto* object = dynamic_cast<TEntObject*>(m_pEntity);
        for (int32_t i = 0; object && i < object->GetSlotCount(); ++i) {
            TInteractionSlot* slot = object->GetInteractionSlot(i);
            if (slot && slot->GetCharacter()) {
                SetCarried(slot->GetCharacter());
                return;
            }
        }
    } else if (m_pEntity->IsKindOf(ET_SetPiece)) {
        TVector3 dummy = m_pEntity->GetPosition();
        // Without a valid dummy the search is centred on the set piece's own position.
        if (model && m_iAttachDummy >= 0 && m_iAttachDummy < model->GetNumDummies())
            model->GetDummyPos(m_iAttachDummy, dummy);
        TEntity* last = nullptr;
        EntityHashTable.ForEach([&](TEntity* entity) {
            // Each hit overwrites the one before, so the table's order decides, not nearness. With
            // no hit nothing is carried, and the first Process finishes the effect.
            if (entity != m_pEntity && entity->IsWithinRadius2D(dummy, kSetPieceCarryRadius)) last = entity;
        });
        SetCarried(last);
    }
}

void TSFXAttachToDummy::Process() {
    TElementClump* carrier = ModelOf(m_pEntity);
    // Checked every frame, since either model can go away while the effect runs.
    if (!m_pCarried || !carrier || !ModelOf(m_pCarried) || m_iAttachDummy < 0 ||
        m_iAttachDummy >= carrier->GetNumDummies()) {
        SetFinished();
        return;
    }
    // The dummy's transform is the model's own: placed by the model's world
    // transform, it is where the carried entity goes.
    TMatrix4 local, dummy;
    carrier->MakeDummyTransform(m_iAttachDummy, local);
    dummy.SetMul(local, carrier->GetWorldTrans());
    TQuaternion orientation;
    orientation.FromRotationMatrix(dummy);
    m_pCarried->SetPosOrient(dummy.GetTranslate(), orientation);
    m_pCarried->UpdateTransform();
    // What a carried character holds goes with it.
    if (auto* character = dynamic_cast<TEntCharacter*>(m_pCarried); character && m_pCarried->IsKindOf(ET_Character))
        character->UpdateItemAttachments();
}

TSFXAttachToDummy::~TSFXAttachToDummy() {
    if (m_pCarried && m_pCarried->IsActive() && m_pCarried->GetClump() && m_pCarried->IsKindOf(ET_Character)) {
        // Upright where it stands: only the turn about the vertical stays.
        TQuaternion upright = m_pCarried->GetOrientation();
        // Clearing x and y leaves a quaternion that is too short, so it is scaled back to unit
        // length. For example w 0.48, x 0.6, y 0, z 0.64 has length 0.8 left and becomes w 0.6, z
        // 0.8.
        upright.x = 0.0f;
        upright.y = 0.0f;
        const float length = std::sqrt(upright.w * upright.w + upright.z * upright.z);
        upright = length > 0.0f ? upright * (1.0f / length) : TQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
        m_pCarried->SetPosOrient(m_pCarried->GetClump()->GetWorldTrans().GetTranslate(), upright);
        m_pCarried->UpdateTransform();
    }
    // Comes last, because it may release the final reference to the entity used above.
    SetCarried(nullptr);
}

// ---- Shrinking ----

void TSFXShrinkMe::RegisterParameters() {
    TEffectInterface::RegisterParameters();
    RegisterParameter("fDuration", m_fDuration);
}

void TSFXShrinkMe::Start() {
    // The emitter of its prototype, when it has one, sparkles meanwhile.
    if (FindEffectParameters(m_uEffectType)) TEffectInterface::Start();
    TElementClump* model = ModelOf(m_pEntity);
    // The inherited Start may already have finished the effect, so that is tested along with the
    // missing model.
    if (IsFinished() || !model) {
        SetFinished();
        return;
    }
    m_fTimeLeft = m_fDuration;
    // Every step scales this copy; scaling the current transform instead would multiply the shrink
    // frame after frame.
    m_StartTransform = model->GetWorldTrans();
}

void TSFXShrinkMe::Process() { Step(FrameStep()); }

void TSFXShrinkMe::Step(float dt) {
    TEffectInterface::Process();
    TElementClump* model = ModelOf(m_pEntity);
    if (IsFinished() || !m_pEntity || !m_pEntity->IsActive() || !model) {
        SetFinished();
        return;
    }
    m_fTimeLeft = std::clamp(m_fTimeLeft - dt, 0.0f, m_fDuration);
    // With a duration of 2 seconds the scale is 0.5 when 1 second is left, and stays at 0.1 for
    // the last 0.2 seconds. A zero duration goes straight to 0.1.
    const float scale = std::clamp(m_fDuration > 0.0f ? m_fTimeLeft / m_fDuration : 0.0f, kLeastShrink, 1.0f);
    TMatrix4 transform = m_StartTransform;
    transform.PreScale(TVector3(scale, scale, scale));
    // The position comes from the entity as it is now, so a model that shrinks while its entity
    // moves stays with it.
    const TVector3& position = m_pEntity->GetPosition();
    transform.m[12] = position.x;
    transform.m[13] = position.y;
    transform.m[14] = position.z;
    model->SetWorldTrans(transform);
    if (m_fTimeLeft <= 0.0f) SetFinished();
}
