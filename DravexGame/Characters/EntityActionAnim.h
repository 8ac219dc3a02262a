#pragma once
// The Anim action (type 3): plays one animation on its owner and, when it
// ends, can carry the character over into the pose the animation left it in
// (the root bone's final ground position and heading). It can also create an
// object for the character to hold while it animates.
#include "DravexGame/Characters/EntityActionTypes.h"

#include <cfloat>

class TAnimationCacheNode;
class TEntItem;
class TStoredAnimation;

class TCEntityActionAnim : public TCEntityActionOfType<kActionAnim> {
public:
    // Flag bits. The transform bits and 0x100 are read from the union of the
    // action's own flags and the stored animation's; the others from the
    // action's own only.
    enum : int32_t {
        kHoldLastFrame = 0x02,
        kMoveToFloor = 0x20,
        kTurnToFinalHeading = 0x40,
        kMoveToHeight = 0x80,
        kEntityFromText = 0x100,
        kFlagClumpWhilePlaying = 0x800,
    };
    static constexpr int32_t kTransformBits = kMoveToFloor | kTurnToFinalHeading | kMoveToHeight;
    // The render flag of the owner's clump while a 0x800 animation plays.
    static constexpr uint32_t kClumpAnimatingFlag = 0x02;

    TCEntityActionAnim() = default;
    TCEntityActionAnim(uint32_t animID, int32_t flags, uint32_t entityID = 0, float setHeight = -FLT_MAX,
                       bool alwaysFinishedTransform = false)
        : mAnimID(animID), mFlags(flags), mEntityID(entityID), mSetHeight(setHeight),
          mAlwaysFinishedTransform(alwaysFinishedTransform) {}
    ~TCEntityActionAnim() override;

    void SetOwner(TEntCharacter* owner) override;
    void Start() override;
    bool Update() override;
    void Stop() override;
    TString GetDebugString() const override;

    uint32_t GetAnimID() const { return mAnimID; }
    int32_t GetFlags() const { return mFlags; }
    uint32_t GetEntityID() const { return mEntityID; }
    bool HasCreatedAttachment() const { return mCreatedAttachment; }
    float GetHeight() const { return mSetHeight; }
    bool GetAlwaysFinishedTransform() const { return mAlwaysFinishedTransform; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;

private:
    // Applies the end pose; true when the action is done.
    bool Finish();
    // The action's flags joined with the stored animation's.
    int32_t UnionFlags(const TStoredAnimation* animation) const;
    void SetClumpFlag(bool set);
    void CreateAttachment();

    uint32_t mAnimID = 0;
    int32_t mFlags = 0;
    uint32_t mEntityID = 0;
    bool mCreatedAttachment = false;
    float mSetHeight = -FLT_MAX;
    bool mAlwaysFinishedTransform = false;
    // The animation retained while the action exists.
    TAnimationCacheNode* mRetained = nullptr;
    uint32_t mRetainedIdentifier = 0;
};

// A new item of the description in the owner's hand, attached while the
// animation plays; null (and nothing left behind) when it is not an item.
TEntItem* CreateItemForAnimation(TEntCharacter* owner, uint32_t descriptionID, uint32_t animationID);
