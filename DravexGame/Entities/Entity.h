#pragma once
// TEntity: the root of everything that lives in a level (rooms, objects,
// items, characters, spawn points, world-map regions and managers). It holds
// the entity ID, the description it was made from, position and orientation,
// the owning player, the model clump with its bounding box and ambient
// sounds, a lock set, a byte of state flags, a reference count, its links in
// the per-frame process list and its block of the level file.
//
// Entities are made only by the entity factory (EntityFactory.h); the
// constructor enters the entity in the entity table (EntityTable.h), which
// holds the creation reference. Destroy gives that reference up; a release
// while the frame's entity processing runs waits until the pass has ended.
//
// Level-file record: each class writes its block after its base class's and
// ends it with "---" (building blocks with "-----"); Load reads the blocks in
// the same order through the keyword reader, leaving the first line it does
// not know for the next class.
//
// Game thread only.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TAnimationSet;
class TEntityDescription;
class TEntityElementClump;
class TEntityFadeEffect;
class TEntityTypeCounts;
class TLightingBase;
class TPlayer;
class TRenderState;
class TStoredAnimation;
class TAnimationControl;
class TCEntityATNResource;
struct TEventID;

// The counted base: one reference after construction; the release that
// drops the count from 1 deletes the object.
class TEntityRefCount : public TBaseAllocator {
public:
    TEntityRefCount() = default;
    TEntityRefCount(const TEntityRefCount&) = delete;
    TEntityRefCount& operator=(const TEntityRefCount&) = delete;
    virtual ~TEntityRefCount() = default;
    virtual void Release();

    void AddRef() { ++mRefCount; }
    int32_t GetRefCount() const { return mRefCount; }

protected:
    int32_t mRefCount = 1;
};

class TEntity : public TEntityRefCount {
public:
    enum TFlags : uint8_t {
        FlagActive = 0x01,
        FlagCounted = 0x02,
        FlagInGame = 0x04,
        FlagDestroyed = 0x08,
        FlagLightingPinned = 0x10,
        FlagSubclass = 0x20,
    };

    static const TEventID& EventAddedToGame();
    static const TEventID& EventRemovedFromGame();

    TEntity(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
            uint32_t entityID);
    ~TEntity() override;

    // Virtual operations, in slot order.
    void Release() override;
    virtual bool ShouldSave();
    virtual TError Load(TAsciiInFilter& filter);
    virtual TError Save(TAsciiOutFilter& filter);
    virtual TError PostLoad();
    virtual void CopyFrom(const TEntity& other);
    virtual void SetPlayer(TPlayer* player);
    virtual void AddToGame(TPlayer* player);
    virtual void Process();
    virtual void Destroy();
    virtual void SetDescription(TEntityDescription* description);
    virtual void SetPosOrient(const TVector3& position, const TQuaternion& orientation);
    virtual void ReceiveEntity(TEntity* other);
    virtual TCEntityATNResource* CreateATNResource();
    virtual TAnimationControl* PlayAnimation(TStoredAnimation* animation, uint32_t flags);
    virtual TAnimationControl* PlayAnimation(uint32_t animationID, uint32_t flags);
    virtual void StopAnimation(uint32_t animationID);
    virtual void StopAllAnimations();
    virtual void ResetLighting();
    virtual void SetLighting(TLightingBase* lighting, bool force);
    // Replaces a lighting that has become invalid (its owner deleted it):
    // a game lighting hands over its fallback, keeping the pinned state;
    // any other is chosen afresh.
    void RefreshLighting();
    virtual void SaveRenderState();
    virtual void RestoreRenderState();
    virtual void SetRenderState(TRenderState* state);
    virtual void ApplyMaterialLighting();
    virtual void BoostOrder();
    virtual void SetPosition(const TVector3& position);
    virtual void UpdateTransform();
    virtual void SetClump(TEntityElementClump* clump);
    virtual void SetAnimationSet(TAnimationSet* set);
    virtual void AddToWorld();
    virtual void RemoveFromWorld();
    virtual void MarkAddedToGame();
    virtual void MarkRemovedFromGame();
    virtual void SetCounted(bool counted);
    virtual void ItemNotify(uint32_t value);
    // A fade of this entity that was asked to tell it has ended.
    virtual void OnFadeFinished(TEntityFadeEffect* fade);

    // --- Non-virtual operations ---
    const TString& GetTextDescription() const;
    void WriteIDKey(TAsciiOutFilter& filter, const char* key) const;
    void WriteDescriptionIDKey(TAsciiOutFilter& filter, const char* key) const;
    void SetAmbientSounds(bool on);
    bool IsWithinRadius2D(const TVector3& point, float radius) const;
    bool AddLock(uint32_t id);
    bool HasLock(uint32_t id);
    void RemoveLock(uint32_t id);
    TString GetDebugName() const;
    bool WasLoadedDestroyed() const;

    // Model operations (EntityModel.cpp).
    void CreateClump();
    void UpdateLighting();
    bool IsAnimationFinished(uint32_t animationID) const;
    bool AreAllAnimationsFinished() const;
    bool IsAnimationPlaying(uint32_t animationID) const;

    // The type counters of the entity's player (it must have one).
    static TEntityTypeCounts& GetTypeCounts(TEntity* entity);

    // --- Members ---
    uint32_t GetHashID() const { return mEntityID; }
    uint32_t GetEntityID() const { return mEntityID; }
    uint8_t GetFlags() const { return mFlags; }
    bool IsActive() const { return (mFlags & FlagActive) != 0; }
    bool IsCounted() const { return (mFlags & FlagCounted) != 0; }
    bool IsInGame() const { return (mFlags & FlagInGame) != 0; }
    bool IsDestroyed() const { return (mFlags & FlagDestroyed) != 0; }
    bool IsLightingPinned() const { return (mFlags & FlagLightingPinned) != 0; }
    TPlayer* GetPlayer() const { return mPlayer; }
    TEntityDescription* GetDescription() const { return mDescription; }
    // The type of the entity's description (0 without one).
    int32_t GetEntityType() const;
    // EntityTypeMatrix at the row of the entity's type.
    bool IsKindOf(int32_t type) const;
    const TVector3& GetPosition() const { return mPosition; }
    const TQuaternion& GetOrientation() const { return mOrientation; }
    TEntityElementClump* GetClump() const { return mClump; }
    const TVector3* GetBoundingBox() const { return mBoundingBox; }
    const TLibVector<uint32_t>& GetAmbientSoundTags() const { return mAmbientSoundTags; }
    // Null until a lock query or change makes it.
    const TLibVector<uint32_t>* GetLockSet() const { return mLockSet; }
    TEntity* GetPrevInProcessList() const { return mPrev; }
    TEntity* GetNextInProcessList() const { return mNext; }

    // The ATN entity groups the entity is a member of (one count for each
    // membership; a script-held entity must not be deleted by a minion).
    int32_t mATNGroupCount = 0;

protected:
    friend void LinkProcessList(TEntity* entity);
    friend void UnlinkProcessList(TEntity* entity);
    friend void PostLoadAllEntities();

    // The counting walk: adds delta to the counters of the entity's type and
    // each type above it, and to its description's count, in its player's
    // record and each parent record.
    void AdjustCounts(int32_t delta);
    TLibVector<uint32_t>& LockSet();
    bool InProcessList() const;
    // Clears the load ID sets of Load (after the level's last PostLoad).
    static void ClearLoadSets();

    uint8_t mFlags;
    TPlayer* mPlayer;
    TEntityDescription* mDescription;
    TVector3* mBoundingBox; // two corners: minimum, maximum
    TEntityElementClump* mClump;
    TLibVector<uint32_t> mAmbientSoundTags;
    TVector3 mPosition;
    TQuaternion mOrientation;
    uint32_t mEntityID;
    TEntity* mPrev;
    TEntity* mNext;
    TLibVector<uint32_t>* mLockSet;
};

// Identity orientation (w 1).
constexpr TQuaternion kIdentityOrientation(1.0f, 0.0f, 0.0f, 0.0f);
