#pragma once
// Security networks: up to nine per full player. A network links one
// security desk with cameras and tannoys; when a camera of a network spots
// an intruder the desk has its tannoys announce it. Each security object
// carries the number of its network (its security ID); the player's
// TSecurityNetworks keeps the networks: which desk, cameras and tannoys each
// holds, which one the GUI has selected, and how the GUI cycles through
// networks and through the components of one.
//
// Network numbers 0..8 are labelled "X", "1" .. "8"; network 0 exists from
// the start. A network holds a counted reference on every component.
//
// Game thread only.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TEntityDescription;

class TSecurityNetwork : public TBaseAllocator {
public:
    TSecurityNetwork() = default;
    ~TSecurityNetwork();
    TSecurityNetwork(const TSecurityNetwork&) = delete;
    TSecurityNetwork& operator=(const TSecurityNetwork&) = delete;

    // A desk becomes the desk, a camera or tannoy joins its list; anything
    // else is not kept. Then the completeness check.
    void AddComponent(TEntity* entity);
    void RemoveComponent(TEntity* entity);
    // Posts the completion event while the network has a desk, a camera and
    // a tannoy that are not blueprints.
    void CheckComplete();
    // 0 the desk, then the cameras from 1, then the tannoys; 0 when absent.
    int32_t IndexOf(TEntity* entity) const;
    // The n-th component (desk, cameras, tannoys), n wrapped into the count;
    // null for an empty network.
    TEntity* GetComponent(int32_t n) const;

    TEntity* GetDesk() const { return mDesk; }
    const TLibVector<TEntity*>& GetCameras() const { return mCameras; }
    const TLibVector<TEntity*>& GetTannoys() const { return mTannoys; }

private:
    TEntity* mDesk = nullptr;
    TLibVector<TEntity*> mCameras;
    TLibVector<TEntity*> mTannoys;
};

class TSecurityNetworks : public TBaseAllocator {
public:
    static constexpr int32_t kNetworkCount = 9;

    TSecurityNetworks();
    ~TSecurityNetworks();
    TSecurityNetworks(const TSecurityNetworks&) = delete;
    TSecurityNetworks& operator=(const TSecurityNetworks&) = delete;

    void AddToNetwork(int32_t index, TEntity* entity);
    void RemoveFromNetwork(int32_t index, TEntity* entity);
    // Every camera and tannoy of the network changes its security ID.
    void MoveAllComponents(int32_t index, int32_t newIndex);
    // The lowest free network number, or -1.
    int32_t FindFreeNetwork() const;
    bool HasNetwork(int32_t index) const;
    // Steps from a number until one with a network (or back at from).
    int32_t NextNetwork(int32_t from, int32_t step) const;
    void CheckComplete(int32_t index);
    int32_t IndexOf(int32_t index, TEntity* entity) const;
    TEntity* GetComponent(int32_t index, int32_t n) const;
    // A camera of the network spotted a target: its tannoys are told.
    void TriggerNetwork(int32_t index, TEntity* target);

    int32_t GetSelectedNetwork() const { return mSelected; }
    void SetSelectedNetwork(int32_t index) { mSelected = index; }
    TSecurityNetwork* GetNetwork(int32_t index) const { return HasNetwork(index) ? mNetworks[index] : nullptr; }

    // "X" for 0, the digit for 1 to 8; "" outside.
    static const char* GetNetworkName(int32_t index);
    // The network's marker colour, red, green and blue from 0 to 1.
    static TVector3 GetNetworkColour(int32_t index);

private:
    int32_t mSelected = 0;
    TSecurityNetwork* mNetworks[kNetworkCount] = {};
};

bool IsSecurityDeskType(const TEntityDescription* description);
bool IsSecurityCameraOrTannoyType(const TEntityDescription* description);
