#pragma once
// The game's animation event types, registered with the renderer's callback
// factory: objects coming out of or going into a crate, weapon contact,
// projectile launch, visual effects and the three sounds that choose by the
// ground under the character. The crate effect grows (or shrinks) a copy of
// the object for half a second and keeps it for 1.8 seconds in all.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "Middleware/TarnGraphics/AnimCallback.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"

#include <string>

class TElementClump;
class TEntity;
class TEntCharacter;
class TLightingBase;

// The entity whose animation model this is (a character's), or null.
TEntCharacter* FindAnimationModelOwner(const TAnimationModel* model);

class TNamedAnimCallback : public TAnimationCB_I {
public:
    explicit TNamedAnimCallback(const char* typeName) : mTypeName(typeName) { RebuildID(); }
    const char* GetTypeName() const override { return mTypeName; }
    THash GetUniqueID() const override { return mID; }

protected:
    // The type name, then the parameters' bytes.
    virtual void AddParameters(THash&) const {}
    void RebuildID();

    const char* mTypeName;
    THash mID{0u};
};

class TOpenCrateCallback : public TNamedAnimCallback {
public:
    TOpenCrateCallback() : TNamedAnimCallback("Open Crate") { mID = THash(mTypeName); }
    bool LoadSubAscii(TAsciiInFilter&, unsigned) override { return true; }
    bool SaveSubAscii(TAsciiOutFilter&) override { return true; }
    void CloneInternal(const TAnimationCB_I&) override {}
    void TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) override;
};

class TPackCrateCallback : public TNamedAnimCallback {
public:
    TPackCrateCallback() : TNamedAnimCallback("Pack Crate") { mID = THash(mTypeName); }
    bool LoadSubAscii(TAsciiInFilter&, unsigned) override { return true; }
    bool SaveSubAscii(TAsciiOutFilter&) override { return true; }
    void CloneInternal(const TAnimationCB_I&) override {}
    void TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) override;
};

class TContactPointCallback : public TNamedAnimCallback {
public:
    TContactPointCallback() : TNamedAnimCallback("Contact Point") {}
    bool LoadSubAscii(TAsciiInFilter& filter, unsigned flags) override;
    bool SaveSubAscii(TAsciiOutFilter& filter) override;
    void CloneInternal(const TAnimationCB_I& other) override;
    void TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) override;
    // "a , b" gives "a" and "b"; without a comma between two names, both
    // are empty.
    void ParseLine(const char* line);
    const std::string& GetMuzzleDummy() const { return mMuzzleDummy; }
    const std::string& GetShellDummy() const { return mShellDummy; }

private:
    void AddParameters(THash& hash) const override;
    std::string mMuzzleDummy, mShellDummy;
};

class TCreateItemPointCallback : public TNamedAnimCallback {
public:
    TCreateItemPointCallback() : TNamedAnimCallback("Create Item Point") {}
    bool LoadSubAscii(TAsciiInFilter& filter, unsigned flags) override;
    bool SaveSubAscii(TAsciiOutFilter& filter) override;
    void CloneInternal(const TAnimationCB_I& other) override;
    void TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) override;

private:
    void AddParameters(THash& hash) const override { hash.AddCrc(&mDescriptionID, 4); }
    uint32_t mDescriptionID = 0;
};

class TEffectCallback : public TNamedAnimCallback {
public:
    TEffectCallback() : TNamedAnimCallback("Effect") {}
    bool LoadSubAscii(TAsciiInFilter& filter, unsigned flags) override;
    bool SaveSubAscii(TAsciiOutFilter& filter) override;
    void CloneInternal(const TAnimationCB_I& other) override;
    // Starts the effect of the text at the character, or at the dummy that
    // "sAttach" names on the character's model or on an item it carries;
    // nothing when no holder has that dummy.
    void TimeReached(const TStoredAnimation*, int, TAnimationModel* model) override;

private:
    void AddParameters(THash& hash) const override { hash.AddCrc(mText.data(), int(mText.size())); }
    std::string mText;
};

// "Indoor Sound" plays on tiles without the outdoor flag, "Outdoor Sound"
// on tiles with it; nothing outside the grid.
class TGroundSoundCallback : public TAnimSoundCallback {
public:
    TGroundSoundCallback(const char* typeName, bool outdoor)
        : TAnimSoundCallback(0, 1.0f, 1.0f), mTypeName(typeName), mOutdoor(outdoor) {}
    void TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) override;
    const char* GetTypeName() const override { return mTypeName; }

private:
    const char* mTypeName;
    bool mOutdoor;
};

class TFootstepSoundCallback : public TAnimSoundCallback {
public:
    TFootstepSoundCallback() : TAnimSoundCallback(0, 1.0f, 1.0f) {}
    bool LoadSubAscii(TAsciiInFilter& filter, unsigned flags) override;
    bool SaveSubAscii(TAsciiOutFilter& filter) override;
    void CloneInternal(const TAnimationCB_I& other) override;
    void TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) override;
    const char* GetTypeName() const override { return "Footstep Sound"; }
    void SetFoot(int32_t foot) { mFoot = foot; }

private:
    int32_t mFoot = 0;
};

// The footstep sound of a character's body type and foot on the tile at the
// position: the occupant's description first, then the tile's own, then
// the room's; 0 for none.
uint32_t FindFootstepSound(const TVector3& position, int bodyType, int foot);

// A copy of an object's model flying between two places while it grows or
// shrinks, in the 3D world while the effect runs: half a second of flight,
// then it stays until 1.8 seconds have passed. A task of the level's effect
// manager, which runs and ends it.
class TCrateEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TCrateEffect)

public:
    // Takes the copy over (none: the effect ends at its first update); the
    // copy starts placed with the matrix scaled by the start scale, lit as at
    // the light's place, in the 3D world. The turn is the object's own
    // matrix, whose translation is dropped.
    TCrateEffect(TElementClump* copy, const TMatrix4& placed, TLightingBase* lighting, const TVector3& start,
                 const TVector3& target, const TMatrix4& turn, float startScale, float endScale);
    bool Update(float seconds) override;
    TElementClump* GetCopy() const { return mCopy; }

protected:
    // The copy leaves the 3D world and goes.
    ~TCrateEffect() override;

private:
    void RemoveCopy();

    TElementClump* mCopy; // owned
    TVector3 mStart, mTarget;
    float mElapsed = 0.0f;
    TMatrix4 mTurn;
    float mStartScale, mEndScale;
};

void RegisterCrateAnimCallbacks();
void RegisterAnimCallbacks();
