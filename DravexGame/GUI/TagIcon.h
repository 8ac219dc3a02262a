#pragma once
// The tag marker that floats above a tagged entity: a model from
// "Indicator_Tag_A.COL" lit by its own light control, turning with the
// camera, bobbing 3.5 above a smoothed position of its entity and joined to
// it by a chain of links. Above an entity that carries a minion order it
// flashes white when a worker joins and is lighter grey while any work.
// The tag manager keeps the list of live icons and owns their models for
// the pick; each icon is updated through it once a frame.
//
// The icon keeps its entity by ID and counts no reference on it (a counted
// one would keep alive the rooms that release their icon only when
// deleted): an entity that goes before its owner stops the icon reads as
// none, and the icon stops at its next update.
#include "DravexGame/Entities/EntityByID.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TElementClump;
class TEntity;
class TLightControl;
class TMinionOrder;

class TTagIcon : public TBaseAllocator {
public:
    static constexpr float kHeight = 3.5f;
    // The picture the model is made with, swapped for the icon's own.
    static uint32_t GetModelTexture();

    // Starts shown, with one reference held by the creator.
    TTagIcon(TEntity* entity, uint32_t textureID);
    // The animated icon: it steps through the textures at the rate (a
    // second), back and forth with pingPong; it starts on the first.
    TTagIcon(TEntity* entity, const std::vector<uint32_t>& textures, float rate, bool pingPong);
    TTagIcon(const TTagIcon&) = delete;
    TTagIcon& operator=(const TTagIcon&) = delete;

    void AddRef() { ++mRefCount; }
    void Release();
    // Swaps the model's picture when it differs.
    void SetTexture(uint32_t textureID);
    // Takes the icon and its chain off the display for good and forgets the
    // entity (GetEntity is null from then on).
    void Stop();

    // One frame of dt seconds.
    void Update(float dt);
    // Placed as a new icon is: no time elapsed (its bob and picture at their
    // start), at its entity, facing the camera's heading. A loaded game's
    // icons are new.
    void RestartAsNew();

    uint32_t GetTexture() const { return mTextureID; }
    bool IsAnimated() const { return !mTextures.empty(); }
    float GetElapsed() const { return mElapsed; }
    TEntity* GetEntity() const { return mEntity.Get(); }
    bool IsShown() const { return !mStopped; }

    TElementClump* GetModel() const { return mModel; }
    TLightControl* GetLight() const { return mLight; }
    const TVector3& GetSmoothedPosition() const { return mSmoothed; }
    float GetAngle() const { return mAngle; }
    float GetFlashTimer() const { return mFlashTimer; }
    const std::vector<TElementClump*>& GetChain() const { return mChain; }

    // The minion order carried by the tagged entity (a build order's, a
    // room's demolition, an item's store or refund order), or null.
    TMinionOrder* GetCarriedOrder() const;

private:
    ~TTagIcon();
    void Build();
    void AdvanceAnimation();
    void Turn();
    void Place();
    TVector3 ChainStart() const;
    void BuildChain();
    void MoveChain();
    void ShowChain(bool shown);
    void UpdateColour(float dt);

    TEntityByID<TEntity> mEntity;
    TElementClump* mModel = nullptr;
    TLightControl* mLight = nullptr;
    uint32_t mTextureID;
    TVector3 mSmoothed{0.0f, 0.0f, 0.0f};
    float mAngle = 0.0f;
    float mElapsed = 0.0f;
    float mFlashTimer = 0.0f;
    int32_t mLastWorkers = 0;
    std::vector<TElementClump*> mChain;
    bool mChainShown = false;

    std::vector<uint32_t> mTextures; // an animated icon's pictures, in order
    float mRate = 0.0f;
    bool mPingPong = false;
    int mRefCount = 1;
    bool mStopped = false;
};
