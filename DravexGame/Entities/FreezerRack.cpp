#include "DravexGame/Entities/FreezerRack.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int32_t TEntFreezerRack::ms_NumRacksWithSpace = 0;

namespace {

const uint32_t kDeliveryAnimation = TResource::StrToID("put_onto_freezer_rack");
constexpr float kSlideSpeed = 2.0f;
constexpr float kArrivedSq = 0.005f;
constexpr float kReadyToLeaveSq = 0.05f;
constexpr int kDropSearchRadius = 100;

bool IsBodyBag(const TEntItem* item) { return item && item->GetItemType() == ItemBodyBag; }

uint32_t HookDummyID(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Pos_Dummy_BodybagHook_%.2d", number);
    return TResource::StrToID(name);
}

float DistanceSq(const TVector3& a, const TVector3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

TIDHashTable<TEntFreezerRack>& TEntFreezerRack::GetRackTable() {
    static TIDHashTable<TEntFreezerRack> table(1, 6, 6, false);
    return table;
}

TEntFreezerRack::TEntFreezerRack(const TVector3& position, const TQuaternion& orientation,
                                 TEntityDescription* description, uint32_t entityID)
    : TEntObject(position, orientation, description, entityID) {
    GetRackTable().Insert(this);
}

TEntFreezerRack::~TEntFreezerRack() {
    GetRackTable().Remove(this);
    for (THook& hook : mHooks)
        if (hook.mBag) hook.mBag->Release();
    for (TRetrieveFromRackOrder* order : mRetrieveOrders) order->Release();
}

// --- Hooks ---

bool TEntFreezerRack::HasFreeHook() const {
    for (const THook& hook : mHooks)
        if (hook.mState == HookFree) return true;
    return false;
}

int TEntFreezerRack::StoredCount() const {
    int count = 0;
    for (const THook& hook : mHooks) count += hook.mBag != nullptr;
    return count;
}

bool TEntFreezerRack::IsEmpty() const { return StoredCount() == 0; }

bool TEntFreezerRack::IsFull() const { return !IsInService() || StoredCount() == kHookCount; }

bool TEntFreezerRack::HasUnreservedBodyBag() const {
    return IsInService() && int(mRetrieveOrders.size()) < StoredCount();
}

TVector3 TEntFreezerRack::HookPosition(int number) const {
    THotspot* hotspot = GetDescription() ? GetDescription()->FindHotspot(HookDummyID(number)) : nullptr;
    return hotspot ? EntityLocalToWorld(*hotspot, *this) : GetPosition();
}

TQuaternion TEntFreezerRack::EntryRotation() const {
    THotspot* hotspot = GetDescription() ? GetDescription()->FindHotspot(HookDummyID(1)) : nullptr;
    return hotspot ? EntityLocalRotationToWorld(*hotspot, *this) : GetOrientation();
}

void TEntFreezerRack::SetBag(int hook, TEntItem* bag) {
    if (bag) bag->AddRef();
    if (mHooks[hook].mBag) mHooks[hook].mBag->Release();
    mHooks[hook].mBag = bag;
}

void TEntFreezerRack::FreeHook(int hook) {
    if (!IsInService() || !HasFreeHook()) ++ms_NumRacksWithSpace;
    SetBag(hook, nullptr);
    mHooks[hook].mState = HookFree;
}

// --- Item delivery ---

bool TEntFreezerRack::CanAcceptItem(int32_t itemType, bool) {
    return itemType == ItemBodyBag && FindItemSlot(ItemBodyBag) >= 0 && IsInService() && HasFreeHook();
}

uint32_t TEntFreezerRack::GetItemDeliveryAnimation() { return kDeliveryAnimation; }

void TEntFreezerRack::ReserveItemPlace(TEntItem* item) {
    if (item && !CanAcceptItem(item->GetItemType(), false)) return;
    for (THook& hook : mHooks)
        if (hook.mState == HookFree) {
            hook.mState = HookTaken;
            break;
        }
    if (!(IsInService() && HasFreeHook())) --ms_NumRacksWithSpace;
}

void TEntFreezerRack::ReleaseItemPlace(TEntItem* item) {
    if (item && item->GetItemType() != ItemBodyBag) return;
    for (int i = 0; i < kHookCount; ++i)
        if (mHooks[i].mState == HookTaken && !mHooks[i].mBag) {
            FreeHook(i);
            return;
        }
}

void TEntFreezerRack::ReceiveItem(TEntItem* item) {
    if (!IsBodyBag(item)) {
        TEntObject::ReceiveItem(item);
        return;
    }
    for (int i = 0; i < kHookCount; ++i) {
        if (mHooks[i].mState != HookTaken || mHooks[i].mBag) continue;
        SetBag(i, item);
        item->StopAllAnimations();
        item->SetPosOrient(mEntryPoint, EntryRotation());
        item->MarkRemovedFromGame();
        return;
    }
}

// --- Retrieval ---

TEntItem* TEntFreezerRack::TakeBodyBagForRetrieval() {
    for (int i = kHookCount - 1; i >= 0; --i) {
        THook& hook = mHooks[i];
        if (!hook.mBag || hook.mState != HookReserved) continue;
        if (DistanceSq(hook.mBag->GetPosition(), mEntryPoint) > kReadyToLeaveSq) return nullptr;
        TEntItem* bag = hook.mBag;
        bag->AddRef();
        FreeHook(i);
        // The caller takes over the reference the rack held.
        return bag;
    }
    for (int i = kHookCount - 1; i >= 0; --i)
        if (mHooks[i].mBag && mHooks[i].mState == HookTaken) {
            mHooks[i].mState = HookReserved;
            break;
        }
    return nullptr;
}

void TEntFreezerRack::AddRetrieveOrder(TEntObject* destination) {
    mRetrieveOrders.push_back(new TRetrieveFromRackOrder(this, destination));
    mRetrieveOrders.back()->AddRef();
}

void TEntFreezerRack::AddRetrieveOrder(TGridTile* destination) {
    mRetrieveOrders.push_back(new TRetrieveFromRackOrder(this, destination));
    mRetrieveOrders.back()->AddRef();
}

// --- Placement ---

void TEntFreezerRack::SetPosition(const TVector3& position) {
    TEntObject::SetPosition(position);
    mEntryPoint = HookPosition(1);
    SetOrientation(GetOrientation());
}

void TEntFreezerRack::SetOrientation(const TQuaternion& orientation) {
    mOrientation = orientation;
    UpdateTransform();
    TQuaternion rotation = EntryRotation();
    for (THook& hook : mHooks)
        if (hook.mBag) hook.mBag->SetPosOrient(hook.mBag->GetPosition(), rotation);
}

void TEntFreezerRack::SetStatus(int32_t status) {
    bool wasInService = IsInService();
    TEntObject::SetStatus(status);
    if (wasInService != IsInService()) ms_NumRacksWithSpace += IsInService() ? 1 : -1;
    if (GetWorldGrid().IsLoading()) return;
    for (THook& hook : mHooks) {
        if (!hook.mBag) continue;
        if (IsBlueprint())
            hook.mBag->RemoveFromWorld();
        else
            hook.mBag->AddToWorld();
    }
}

float TEntFreezerRack::WeightedRating(const float* weights) {
    float rating = TEntObject::WeightedRating(weights);
    for (THook& hook : mHooks)
        if (hook.mBag) rating += hook.mBag->WeightedRating(weights);
    return rating;
}

// --- Per frame ---

void TEntFreezerRack::MoveBags(float step) {
    int n = std::min(StoredCount(), kHookCount - 1);
    int number = n + 1;
    for (THook& hook : mHooks) {
        if (!hook.mBag || !hook.mBag->IsActive()) continue;
        TVector3 target = hook.mState == HookTaken ? HookPosition(number) : mEntryPoint;
        --number;
        TVector3 position = hook.mBag->GetPosition();
        float distanceSq = DistanceSq(position, target);
        if (distanceSq <= kArrivedSq) continue;
        float distance = std::sqrt(distanceSq);
        float move = std::min(kSlideSpeed * step, distance) / distance;
        position.x += (target.x - position.x) * move;
        position.y += (target.y - position.y) * move;
        position.z += (target.z - position.z) * move;
        hook.mBag->SetPosition(position);
        hook.mBag->UpdateTransform();
    }
}

void TEntFreezerRack::Process() {
    TEntObject::Process();
    MoveBags(GetGameTimer().GetFrameStepSeconds());
    for (int i = 0; i < kHookCount; ++i)
        if (mHooks[i].mBag && !mHooks[i].mBag->IsActive()) FreeHook(i);
    for (auto it = mRetrieveOrders.begin(); it != mRetrieveOrders.end();) {
        if ((*it)->IsFinished()) {
            // Ended for the order manager too, not only let go here.
            (*it)->Cancel();
            (*it)->Release();
            it = mRetrieveOrders.erase(it);
        } else {
            ++it;
        }
    }
}

void TEntFreezerRack::DropBagsIntoWorld() {
    TWorldLayout& grid = GetWorldGrid();
    for (THook& hook : mHooks) {
        TEntItem* bag = hook.mBag;
        if (!bag) continue;
        TVector3 position = bag->GetPosition();
        TGridTile* tile = grid.FindNearestFreeTile(position, position, kDropSearchRadius);
        if (!tile) tile = WorldToTile(position);
        if (tile) position = tile->mCentre;
        TQuaternion turn(TVector3(0.0f, 0.0f, 1.0f), GameRandomFraction() * 6.2831853f);
        bag->SetPosOrient(position, turn);
        bag->UpdateTransform();
        bag->MarkAddedToGame();
    }
}

void TEntFreezerRack::Destroy() {
    if (IsDestroyed()) return;
    // Held until its hooks and orders are let go: the object's Destroy may
    // drop the last reference.
    AddRef();
    TEntObject::Destroy();
    if (!IsGameTearingDown()) DropBagsIntoWorld();
    for (THook& hook : mHooks) {
        SetBag(int(&hook - mHooks), nullptr);
        hook.mState = HookFree;
    }
    std::vector<TRetrieveFromRackOrder*> orders;
    orders.swap(mRetrieveOrders);
    for (TRetrieveFromRackOrder* order : orders) {
        order->Cancel();
        order->Release();
    }
    Release();
}

// --- Record ---

TError TEntFreezerRack::Save(TAsciiOutFilter& out) {
    TError result = TEntObject::Save(out);
    for (int i = 0; i < kHookCount; ++i) {
        if (!mHooks[i].mBag) continue;
        out.SPrintf("Slot=%d\n", i);
        mHooks[i].mBag->WriteIDKey(out, "StoredBodyBag");
        if (mHooks[i].mState == HookReserved) out.SPrintf("ReservedForRetrival\n");
    }
    for (TRetrieveFromRackOrder* order : mRetrieveOrders) out.SPrintf("RetrieveOrderID=%d\n", order->GetOrderID());
    return result;
}

TError TEntFreezerRack::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    int slot = 0;
    for (;;) {
        int key = MatchKeyword(&filter, 4, "Slot", "StoredBodyBag", "ReservedForRetrival", "RetrieveOrderID");
        if (key < 0) break;
        if (key == 0) {
            ReadKeywordInteger(slot);
            if (slot < 0 || slot >= kHookCount) {
                ReportKeywordError("a freezer rack slot from 0 to %d was expected", kHookCount - 1);
                return TError(kErrFail);
            }
        }
        if (key == 1) {
            mHooks[slot].mLoadedID = KeywordValue().GetUnsignedInteger();
            mHooks[slot].mState = HookTaken;
        }
        if (key == 2) mHooks[slot].mState = HookReserved;
        if (key == 3) {
            int32_t id = 0;
            ReadKeywordInteger(id);
            TMinionOrderManager* manager = GetMinionOrderManager();
            TMinionOrder* order = manager ? manager->FindOrder(id) : nullptr;
            auto* retrieve = dynamic_cast<TRetrieveFromRackOrder*>(order);
            if (order && !retrieve) ReportKeywordError("order %d is no retrieve-from-rack order", int(id));
            if (retrieve) {
                retrieve->AddRef();
                mRetrieveOrders.push_back(retrieve);
            }
        }
    }
    if (IsInService() && HasFreeHook()) ++ms_NumRacksWithSpace;
    return result;
}

TError TEntFreezerRack::PostLoad() {
    TError result = TEntObject::PostLoad();
    for (THook& hook : mHooks) {
        if (!hook.mLoadedID) continue;
        auto* bag = dynamic_cast<TEntItem*>(FindEntity(hook.mLoadedID));
        hook.mLoadedID = 0;
        if (IsBodyBag(bag)) {
            SetBag(int(&hook - mHooks), bag);
        } else {
            // A missing bag, or an entity that is none, frees its hook.
            hook.mState = HookFree;
        }
    }
    if (IsActive()) SetPosition(GetPosition());
    return result;
}
