/*
 * Groups security desks, cameras and tannoys into a player's nine numbered networks.
 * TSecurityNetworks owns the networks and passes each call to the one at the given index; a
 * TSecurityNetwork holds a reference to each piece it lists. Network 0 exists from the start,
 * while others come with their desk, or with any piece during loading, and go when the desk is
 * removed. A sighting reaches the tannoys only through a manned desk.
 */
#include "DravexGame/World/SecurityNetworks.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntSecurityTannoy.h"

#include <algorithm>

namespace {

const char* const kNetworkNames[TSecurityNetworks::kNetworkCount] = {"X", "1", "2", "3", "4", "5", "6", "7", "8"};
const uint8_t kNetworkColours[TSecurityNetworks::kNetworkCount][3] = {
    {163, 163, 163}, {202, 0, 0},   {124, 180, 0}, {0, 94, 202},  {230, 186, 8},
    {0, 160, 184},   {200, 0, 184}, {222, 127, 0}, {0, 200, 148},
};

bool IsValidIndex(int32_t index) { return index >= 0 && index < TSecurityNetworks::kNetworkCount; }

// False for an empty list, so a complete network needs at least one built camera and one built
// tannoy.
bool AnyBuilt(const TLibVector<TEntity*>& entities) {
    return std::any_of(entities.begin(), entities.end(),
                       [](TEntity* entity) { return !IsObjectInBlueprintState(entity); });
}

} // namespace

// --- One network ---

TSecurityNetwork::~TSecurityNetwork() {
    while (!mTannoys.empty()) RemoveComponent(mTannoys.back());
    while (!mCameras.empty()) RemoveComponent(mCameras.back());
    // Each removal above shortens its list by at least the last entry, which is what ends the
    // loops; the desk's reference goes last.
    if (mDesk) RemoveComponent(mDesk);
}

void TSecurityNetwork::AddComponent(TEntity* entity) {
    if (!entity) return;
    if (entity->IsKindOf(ET_SecurityDesk)) {
        if (mDesk) mDesk->Release();
        mDesk = entity;
        entity->AddRef();
    } else if (entity->IsKindOf(ET_SecurityCamera)) {
        mCameras.push_back(entity);
        entity->AddRef();
    } else if (entity->IsKindOf(ET_SecurityTannoy)) {
        mTannoys.push_back(entity);
        entity->AddRef();
    }
    // Runs after every addition. A piece still in a blueprint state does not count, so completion
    // has to be checked again once it is built.
    CheckComplete();
}

void TSecurityNetwork::RemoveComponent(TEntity* entity) {
    if (!entity) return;
    if (entity == mDesk) {
        // The pointer is cleared before the release, so the network no longer refers to the desk
        // if that was the last reference.
        mDesk = nullptr;
        entity->Release();
        return;
    }
    for (TLibVector<TEntity*>* list : {&mCameras, &mTannoys}) {
        auto end = std::remove(list->begin(), list->end(), entity);
        if (end == list->end()) continue;
        list->erase(end, list->end());
        entity->Release();
        return;
    }
}

// Nothing records that the event was posted: each check of a complete network posts it again.
void TSecurityNetwork::CheckComplete() {
    if (!mDesk || IsObjectInBlueprintState(mDesk) || !AnyBuilt(mCameras) || !AnyBuilt(mTannoys)) return;
    PostGameEvent(TGameEvent(EVENT_COMPLETED_SECURITY_NETWORK));
}

// The desk is 0, cameras follow from 1 and tannoys after them: with 2 cameras the first tannoy is
// 3. An entity that is not in the network also gives 0, so 0 alone does not prove it is the desk.
int32_t TSecurityNetwork::IndexOf(TEntity* entity) const {
    if (!entity || entity == mDesk) return 0;
    for (size_t i = 0; i < mCameras.size(); ++i)
        if (mCameras[i] == entity) return int32_t(i) + 1;
    for (size_t i = 0; i < mTannoys.size(); ++i)
        if (mTannoys[i] == entity) return int32_t(mCameras.size() + i) + 1;
    return 0;
}

TEntity* TSecurityNetwork::GetComponent(int32_t n) const {
    int32_t count = (mDesk ? 1 : 0) + int32_t(mCameras.size() + mTannoys.size());
    if (count == 0) return nullptr;
    // Wraps n in both directions, so callers can step past either end. With a desk, 2 cameras and
    // 3 tannoys the count is 6: -1 becomes 5, less 1 for the desk is 4, and 4 - 2 gives the last
    // tannoy.
    n %= count;
    if (n < 0) n += count;
    if (mDesk) {
        if (n == 0) return mDesk;
        --n;
    }
    if (n < int32_t(mCameras.size())) return mCameras[size_t(n)];
    return mTannoys[size_t(n) - mCameras.size()];
}

// --- A player's networks ---

TSecurityNetworks::TSecurityNetworks() { mNetworks[0] = new TSecurityNetwork; }

TSecurityNetworks::~TSecurityNetworks() {
    for (TSecurityNetwork*& network : mNetworks) {
        delete network;
        network = nullptr;
    }
}

void TSecurityNetworks::AddToNetwork(int32_t index, TEntity* entity) {
    if (!IsValidIndex(index) || !entity) return;
    bool desk = entity->IsKindOf(ET_SecurityDesk);
    // In play only a desk opens a network; a camera or tannoy sent to an index without one is not
    // added. While loading, any piece opens it, so the pieces may arrive before their desk.
    if (!mNetworks[index] && (desk || GetWorldGrid().IsLoading())) mNetworks[index] = new TSecurityNetwork;
    if (desk) mSelected = index;
    if (mNetworks[index]) mNetworks[index]->AddComponent(entity);
}

void TSecurityNetworks::RemoveFromNetwork(int32_t index, TEntity* entity) {
    if (!HasNetwork(index) || !entity) return;
    TSecurityNetwork* network = mNetworks[index];
    bool desk = entity->IsKindOf(ET_SecurityDesk);
    // The other pieces must leave while the network still exists, since deleting it would just
    // release them without giving them a new network number.
    if (desk) MoveAllComponents(index, 0);
    network->RemoveComponent(entity);
    if (!desk) return;
    delete network;
    mNetworks[index] = nullptr;
    // Done after the entry is cleared, so the search cannot count the deleted network. With 3
    // selected and only 0 and 5 left, it passes 4 and selects 5.
    if (index == mSelected) mSelected = NextNetwork(index, 1);
}

// The desk is not moved. Both lists are gathered into a copy first, so the loop does not depend on
// them staying unchanged while the objects get their new number.
void TSecurityNetworks::MoveAllComponents(int32_t index, int32_t newIndex) {
    if (!HasNetwork(index)) return;
    TLibVector<TEntity*> moving = mNetworks[index]->GetCameras();
    const TLibVector<TEntity*>& tannoys = mNetworks[index]->GetTannoys();
    moving.insert(moving.end(), tannoys.begin(), tannoys.end());
    for (TEntity* entity : moving)
        if (auto* object = dynamic_cast<TEntObject*>(entity)) object->SetSecurityID(newIndex);
}

// The lowest free index, or -1 when all nine are taken. While network 0 stands, the answer is at
// least 1.
int32_t TSecurityNetworks::FindFreeNetwork() const {
    for (int32_t i = 0; i < kNetworkCount; ++i)
        if (!mNetworks[i]) return i;
    return -1;
}

bool TSecurityNetworks::HasNetwork(int32_t index) const { return IsValidIndex(index) && mNetworks[index]; }

int32_t TSecurityNetworks::NextNetwork(int32_t from, int32_t step) const {
    int32_t n = from;
    do {
        n += step;
        // Below 0 the search goes on at the last index, above 8 it wraps: 0 with step -1 gives 8,
        // 8 with step 1 gives 0.
        n = n < 0 ? kNetworkCount - 1 : n % kNetworkCount;
    } while (n != from && !HasNetwork(n) && step != 0);
    return n;
}

void TSecurityNetworks::CheckComplete(int32_t index) {
    if (HasNetwork(index)) mNetworks[index]->CheckComplete();
}

int32_t TSecurityNetworks::IndexOf(int32_t index, TEntity* entity) const {
    return HasNetwork(index) ? mNetworks[index]->IndexOf(entity) : 0;
}

TEntity* TSecurityNetworks::GetComponent(int32_t index, int32_t n) const {
    return HasNetwork(index) ? mNetworks[index]->GetComponent(n) : nullptr;
}

void TSecurityNetworks::TriggerNetwork(int32_t index, TEntity* target) {
    // Network 0 raises no alarm, whatever is in it.
    if (index == 0 || !HasNetwork(index)) return;
    TEntity* desk = mNetworks[index]->GetDesk();
    // Only a built desk that a minion mans passes the sighting on.
    auto* manned = dynamic_cast<TEntObject*>(desk);
    if (!manned || manned->GetStatus() != 0 || !manned->IsInUse()) return;
    // Raising an alarm may change the network: walk a copy.
    std::vector<TEntity*> tannoys(mNetworks[index]->GetTannoys().begin(), mNetworks[index]->GetTannoys().end());
    // Null when the target is not a character; the tannoys are still called.
    auto* intruder = dynamic_cast<TEntCharacter*>(target);
    for (TEntity* entity : tannoys)
        if (auto* tannoy = dynamic_cast<TEntSecurityTannoy*>(entity)) tannoy->RaiseAlarm(intruder);
}

const char* TSecurityNetworks::GetNetworkName(int32_t index) { return IsValidIndex(index) ? kNetworkNames[index] : ""; }

// Scales the bytes to the range 0 to 1: network 1 with 202, 0, 0 gives about 0.79, 0, 0. An
// invalid index gives black.
TVector3 TSecurityNetworks::GetNetworkColour(int32_t index) {
    if (!IsValidIndex(index)) return TVector3(0.0f, 0.0f, 0.0f);
    const uint8_t* colour = kNetworkColours[index];
    return TVector3(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f);
}

// Asks the description, not an entity, so it also works before a piece is placed.
bool IsSecurityDeskType(const TEntityDescription* description) {
    return description && IsKindOfType(description->GetEntityType(), ET_SecurityDesk);
}

bool IsSecurityCameraOrTannoyType(const TEntityDescription* description) {
    return description && (IsKindOfType(description->GetEntityType(), ET_SecurityCamera) ||
                           IsKindOfType(description->GetEntityType(), ET_SecurityTannoy));
}
