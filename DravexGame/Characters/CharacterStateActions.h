#pragma once
// Actions that change something about their owner at their place in its
// queue, so that the change happens in order with the walking and animating
// around it. All but the promotion finish in the frame they start.
#include "DravexGame/Characters/EntityActionTypes.h"

// A promotion figure fades (out, or in when fadeIn) while it plays
// "promotion"; a figure fading out leaves the 3D world when stopped early.
class TCEntityActionPromotion : public TCEntityActionNamed<kActionPromotion> {
public:
    explicit TCEntityActionPromotion(bool fadeIn = false) : TCEntityActionNamed("PromotionAction"), mFadeIn(fadeIn) {}
    bool RestartAfterLoad() override { return true; }
    // The fade is saved with the level's effects and carries on from there:
    // a loaded promotion only plays its animation again, so that each figure
    // fades once.
    void ResumeAfterLoad() override;
    void Start() override;
    bool Update() override;
    void Stop() override;
    TTime GetStartTime() const { return mStartTime; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TTime mStartTime{0};
    bool mFadeIn;
};

// In or out of the game (its added/removed notice) and the 3D world.
class TCEntityActionChangeMetaStatus : public TCEntityActionNamed<kActionChangeMetaStatus> {
public:
    explicit TCEntityActionChangeMetaStatus(bool addToGame = false, bool addToWorld = false)
        : TCEntityActionNamed("ChangeMetaStatus"), mAddToGame(addToGame), mAddToWorld(addToWorld) {}
    void Start() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    bool mAddToGame, mAddToWorld;
};

// Two steps on a minion: the first takes the old hat off (when it changes)
// and queues the second, which puts the new one on. Hat 0 is the default.
class TCEntityActionChangeHats : public TCEntityActionNamed<kActionChangeHats> {
public:
    explicit TCEntityActionChangeHats(uint32_t hatDescriptionID = 0, bool playedFirstAnim = false)
        : TCEntityActionNamed("Change Hats"), mHatDescID(hatDescriptionID), mPlayedFirstAnim(playedFirstAnim) {}
    bool Update() override;
    void Stop() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    uint32_t mHatDescID;
    bool mPlayedFirstAnim;
};

// Access levels: 0 basic, 1 minion, 2 avatar.
class TCEntityActionSetAccessLevel : public TCEntityActionNamed<kActionSetAccessLevel> {
public:
    explicit TCEntityActionSetAccessLevel(int32_t level = 0)
        : TCEntityActionNamed("SetAccessLevel"), mAccessLevel(level) {}
    TError Load(TAsciiInFilter& filter) override;
    void Start() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Int("AccessLevel", mAccessLevel); }
    int32_t mAccessLevel;
};

class TCEntityActionTeleportToPosition : public TCEntityActionNamed<kActionTeleportToPosition> {
public:
    TCEntityActionTeleportToPosition() : TCEntityActionNamed("TeleportToPosition") {}
    TCEntityActionTeleportToPosition(const TVector3& position, bool updateOrientation, const TQuaternion& orientation)
        : TCEntityActionNamed("TeleportToPosition"), mPosition(position), mOrientation(orientation),
          mUpdateOrientation(updateOrientation) {}
    void Start() override;
    const TQuaternion& GetOrientation() const { return mOrientation; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TQuaternion mOrientation{0.0f, 0.0f, 0.0f, 0.0f};
    bool mUpdateOrientation = false;
};

// Raises or lowers the owner's behaviour-disable count. The flag is kept in
// the record as 1 or 0.
class TCEntityActionEnableBehaviour : public TCEntityActionNamed<kActionEnableBehaviour> {
public:
    explicit TCEntityActionEnableBehaviour(bool enable = true)
        : TCEntityActionNamed("EnableBehaviour"), mEnableFlag(enable) {}
    void Start() override;
    bool GetEnableFlag() const { return mEnableFlag; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    bool mEnableFlag;
};

// Plays an animation looping, with an item in the hand while it plays. The
// item's description is not saved: a reloaded action plays without it.
class TCEntityActionStartAnimLooping : public TCEntityActionOfType<kActionStartAnimLooping> {
public:
    explicit TCEntityActionStartAnimLooping(uint32_t animID = 0, uint32_t attachmentDescriptionID = 0)
        : mAni(animID), mAttachmentDescID(attachmentDescriptionID) {}
    void Start() override;
    TString GetDebugString() const override;
    uint32_t GetAttachmentDescriptionID() const { return mAttachmentDescID; }

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.UInt("Ani", mAni); }
    uint32_t mAni;
    uint32_t mAttachmentDescID;
};
