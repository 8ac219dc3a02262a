#include "DravexGame/GUI/TagIcon.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "TarnBase/General/ID.h"
#include "TarnBase/Maths/Matrix4.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTilt = 2.1816615f;    // the marker leans towards the camera
constexpr float kBobRate = 2.3561945f; // radians a second
constexpr float kBobHeight = 0.25f;
constexpr float kFollow = 0.15f; // of the way to the entity, a frame
constexpr float kTurn = 0.3f;    // of the way to the camera's heading
constexpr float kChainPull = 0.85f;
constexpr float kFlashSeconds = 2.0f;
const char* const kModelFile = "Indicator_Tag_A.COL";
const char* const kLinkFile = "Indicator_Tag_ChainLink_A.COL";

const TColourAlpha kIdle(0.15f, 0.15f, 0.15f, 1.0f);
const TColourAlpha kWorked(0.25f, 0.25f, 0.25f, 1.0f);
const TColourAlpha kFlash(1.0f, 1.0f, 1.0f, 1.0f);

void SetPlace(TElementClump* clump, const TVector3& position) {
    TMatrix4 transform = TMatrix4::StaticI;
    transform.SetTranslate(position);
    clump->SetWorldTrans(transform);
}

float WrapAngle(float angle) {
    angle = std::fmod(angle + kPi, 2.0f * kPi);
    if (angle < 0.0f) angle += 2.0f * kPi;
    return angle - kPi;
}

// One channel a step towards its target, never past it.
float Approach(float value, float target, float step) {
    if (value < target) return std::min(target, value + std::fabs(step));
    return std::max(target, value - std::fabs(step));
}

} // namespace

uint32_t TTagIcon::GetModelTexture() {
    static const uint32_t id = TID("Indicator_Tag_CharacterKill_01.tga");
    return id;
}

TTagIcon::TTagIcon(TEntity* entity, uint32_t textureID) : mEntity(entity), mTextureID(textureID) { Build(); }

TTagIcon::TTagIcon(TEntity* entity, const std::vector<uint32_t>& textures, float rate, bool pingPong)
    : mEntity(entity), mTextureID(textures.empty() ? 0 : textures.front()), mTextures(textures), mRate(rate),
      mPingPong(pingPong) {
    Build();
}

void TTagIcon::Build() {
    mLight = new TLightControl(1);
    mLight->SetAmbient(kWorked);
    mModel = new TElementClump;
    mModel->AddCollection(kModelFile);
    mModel->SetLighting(mLight);
    if (mTextureID != GetModelTexture()) mModel->SwapTextureByID(GetModelTexture(), mTextureID);
    if (TEntity* entity = mEntity.Get()) mSmoothed = entity->GetPosition();
    mAngle = GetGameCamera().GetGoalHeading();
    Place();
    GetWorldGrid().AddToScene(mModel);
    BuildChain();
    TEntTagManager::AddTag(this, mModel);
}

TTagIcon::~TTagIcon() {
    TEntTagManager::RemoveTag(this);
    Stop();
    for (TElementClump* link : mChain) delete link;
    delete mModel;
    if (mLight) mLight->Release();
}

void TTagIcon::Release() {
    if (--mRefCount <= 0) delete this;
}

void TTagIcon::SetTexture(uint32_t textureID) {
    if (textureID == mTextureID) return;
    if (mModel) mModel->SwapTextureByID(mTextureID, textureID);
    mTextureID = textureID;
}

// The entity may go as soon as its icon is stopped: the icon forgets it so
// that whoever still holds the icon reads no stale entity.
void TTagIcon::Stop() {
    mStopped = true;
    mEntity.Clear();
    if (GetWorldGrid().IsInScene(mModel)) GetWorldGrid().RemoveFromScene(mModel);
    ShowChain(false);
}

void TTagIcon::Update(float dt) {
    mElapsed += dt;
    AdvanceAnimation();
    if (mStopped) return;
    // It ends with its entity.
    TEntity* entity = mEntity.Get();
    if (!entity) {
        Stop();
        return;
    }
    if (entity->GetClump() && !GetWorldGrid().IsInScene(mModel)) GetWorldGrid().AddToScene(mModel);
    Turn();
    const TVector3& target = entity->GetPosition();
    mSmoothed.x += kFollow * (target.x - mSmoothed.x);
    mSmoothed.y += kFollow * (target.y - mSmoothed.y);
    mSmoothed.z -= kFollow * mSmoothed.z;
    Place();
    MoveChain();
    UpdateColour(dt);
}

// The animated icon's picture of the elapsed time: up to the last and,
// with ping-pong, back down again.
void TTagIcon::AdvanceAnimation() {
    if (mTextures.empty()) return;
    const int64_t count = int64_t(mTextures.size());
    int64_t frame = int64_t(std::floor(mElapsed * mRate));
    if (frame < 0) frame = 0;
    if (!mPingPong) {
        frame %= count;
    } else {
        frame %= 2 * count - 1;
        if (frame >= count) frame = 2 * (count - 1) - frame;
    }
    SetTexture(mTextures[size_t(frame)]);
}

void TTagIcon::RestartAsNew() {
    mElapsed = 0.0f;
    AdvanceAnimation();
    if (mStopped) return;
    if (TEntity* entity = mEntity.Get()) mSmoothed = entity->GetPosition();
    mAngle = GetGameCamera().GetGoalHeading();
    Place();
}

void TTagIcon::Turn() { mAngle += kTurn * WrapAngle(GetGameCamera().GetGoalHeading() - mAngle); }

void TTagIcon::Place() {
    TMatrix4 transform, turn;
    transform.MakeRotateX(kTilt);
    turn.MakeRotateZ(mAngle + kPi * 0.5f);
    transform.Mul(turn);
    transform.SetTranslate(
        TVector3(mSmoothed.x, mSmoothed.y, mSmoothed.z + kHeight + kBobHeight * std::sin(kBobRate * mElapsed)));
    mModel->SetWorldTrans(transform);
}

// The entity's dummy point 1 when its model has one, else its position.
TVector3 TTagIcon::ChainStart() const {
    const TEntity* entity = mEntity.Get();
    if (!entity) return mSmoothed;
    const TElementClump* clump = entity->GetClump();
    if (entity->IsKindOf(ET_Character) && clump && clump->GetNumDummies() > 1) {
        TVector3 point(0.0f, 0.0f, 0.0f);
        clump->GetDummyPos(1, point);
        return point;
    }
    return entity->GetPosition();
}

// Eight links a unit of the distance between its ends, 3 to 40, evenly
// spaced; the two end links never show.
void TTagIcon::BuildChain() {
    const TVector3 from = ChainStart(), to = mModel->GetWorldTrans().GetTranslate();
    const TVector3 span = to - from;
    const int count = std::clamp(int(8.0f * span.GetLen()), 3, 40);
    mChain.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto* link = new TElementClump;
        link->AddCollection(kLinkFile);
        link->SetLighting(mLight);
        SetPlace(link, from + span * (float(i) / float(count - 1)));
        mChain.push_back(link);
    }
    ShowChain(true);
}

// The ends are pinned; each middle link moves by 0.85 of the sum of its
// offsets to its neighbours, the link before it having moved already.
void TTagIcon::MoveChain() {
    if (mChain.size() < 2) return;
    SetPlace(mChain.front(), ChainStart());
    SetPlace(mChain.back(), mModel->GetWorldTrans().GetTranslate());
    for (size_t i = 1; i + 1 < mChain.size(); ++i) {
        const TVector3 at = mChain[i]->GetWorldTrans().GetTranslate();
        const TVector3 pull =
            (mChain[i - 1]->GetWorldTrans().GetTranslate() - at) + (mChain[i + 1]->GetWorldTrans().GetTranslate() - at);
        SetPlace(mChain[i], at + pull * kChainPull);
    }
    ShowChain(GetWorldGrid().IsInScene(mModel));
}

void TTagIcon::ShowChain(bool shown) {
    if (shown == mChainShown) return;
    mChainShown = shown;
    for (size_t i = 1; i + 1 < mChain.size(); ++i) {
        if (shown)
            GetWorldGrid().AddToScene(mChain[i]);
        else
            GetWorldGrid().RemoveFromScene(mChain[i]);
    }
}

// A worker joining the carried order flashes the marker white for 2 s; it
// then eases to light grey while anyone works on the order, dark grey when
// nobody does.
void TTagIcon::UpdateColour(float dt) {
    TMinionOrder* order = GetCarriedOrder();
    if (!order) return;
    const int32_t workers = order->GetAssignedCount();
    if (workers > mLastWorkers)
        mFlashTimer = kFlashSeconds;
    else
        mFlashTimer -= std::min(dt, 1.0f);
    mLastWorkers = workers;
    const TColourAlpha& target = mFlashTimer > 0.0f ? kFlash : workers > 0 ? kWorked : kIdle;
    TColourAlpha colour = mLight->GetAmbient();
    const float step = 0.2f * std::min(dt, 1.0f) * (target.r - colour.r);
    colour.r = Approach(colour.r, target.r, step);
    colour.g = Approach(colour.g, target.g, step);
    colour.b = Approach(colour.b, target.b, step);
    mLight->SetAmbient(colour);
}

TMinionOrder* TTagIcon::GetCarriedOrder() const {
    TEntity* entity = mEntity.Get();
    if (auto* site = dynamic_cast<TEntBuildOrder*>(entity)) return site->GetBuildRoomOrder();
    if (auto* room = dynamic_cast<TEntRoom*>(entity)) {
        TMinionOrderManager* manager = GetMinionOrderManager();
        return manager && room->GetDeletionOrderID() ? manager->FindOrder(int32_t(room->GetDeletionOrderID()))
                                                     : nullptr;
    }
    if (auto* item = dynamic_cast<TEntItem*>(entity))
        return item->GetStoreOrder() ? item->GetStoreOrder() : item->GetRefundOrder();
    return nullptr;
}
