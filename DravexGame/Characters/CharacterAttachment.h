#pragma once
// Item attachments: an item a character carries visibly (a weapon in the
// hand, a tool on the back, a body bag, a carried character) moves and
// animates with its carrier. The attachment plays the carrier's animations
// on the item when the item has them and otherwise pins it to a bone.
#include "TarnBase/General/Error.h"
#include "TarnBase/Maths/Matrix4.h"

#include <cstdint>

class TAnimationSet;
class TAsciiOutFilter;
class TEntCharacter;
class TEntItem;
class TEntity;
class TStoredAnimation;

class TCharacterAttachment {
public:
    TCharacterAttachment(TEntCharacter* character, TEntItem* item, int32_t bone);
    virtual ~TCharacterAttachment();
    TCharacterAttachment(const TCharacterAttachment&) = delete;
    TCharacterAttachment& operator=(const TCharacterAttachment&) = delete;

    // Places the item; false when the attachment is to be removed.
    virtual bool Update(double time);
    virtual void PlayAnimation(double time, const TStoredAnimation* animation, uint32_t flags);
    virtual bool SyncCarryAnimation() { return false; }
    virtual TError Save(TAsciiOutFilter&) { return TError(kErrOk); }
    virtual TError ResolveReferences() { return TError(kErrOk); }

    TEntItem* GetItem() const { return mItem; }
    TEntCharacter* GetCharacter() const { return mCharacter; }
    bool IsFollowingBone() const { return mFollowingBone; }

protected:
    // The carry ("carry" in the hand, "attached" on the body) animation of
    // the item's motion set for the carrier's body type.
    bool PlayCarryAnimation();
    // The carrier model's world pose of the attachment bone, kept current as
    // the carrier animates (identity without a bone).
    const TMatrix4& GetBoneTransform() const;

    TEntCharacter* mCharacter;
    TEntItem* mItem;
    int32_t mBone;
    bool mFollowingBone = true;
};

class TItemAttachment : public TCharacterAttachment {
public:
    using TCharacterAttachment::TCharacterAttachment;
    bool Update(double time) override;
    bool SyncCarryAnimation() override { return PlayCarryAnimation(); }
};

class TCarriedCharacterAttachment : public TCharacterAttachment {
public:
    TCarriedCharacterAttachment(TEntCharacter* character, TEntItem* item, int32_t bone);
    ~TCarriedCharacterAttachment() override;
    bool Update(double time) override;
    void PlayAnimation(double time, const TStoredAnimation* animation, uint32_t flags) override;
    bool SyncCarryAnimation() override { return PlayCarryAnimation(); }
    TAnimationSet* GetCarriedBySet() const { return mCarriedBySet; }

private:
    TAnimationSet* mCarriedBySet;
};

class TAnimationAttachment : public TCharacterAttachment {
public:
    TAnimationAttachment(TEntCharacter* character, TEntItem* item, int32_t bone, uint32_t animationID);
    ~TAnimationAttachment() override;
    bool Update(double time) override;
    bool SyncCarryAnimation() override { return PlayCarryAnimation(); }
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override;
    uint32_t GetAnimationID() const { return mAnimationID; }

private:
    uint32_t mAnimationID;
    bool mSeenPlaying = false;
};

// The attachment for an item the carrier has just taken, or null when the
// item is not attached (not visibly carried, or the carrier is not a
// character). A non-zero animation ID makes an item that exists for that
// animation only.
TCharacterAttachment* CreateItemAttachment(TEntity* carrier, TEntItem* item, uint32_t animationID);
