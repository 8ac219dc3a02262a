#pragma once
// The movement, turning and waiting actions: the building blocks of most
// longer sequences, which queue MoveTo, MoveNoChecks and TurnToFace steps in
// front of themselves to walk a character to a hotspot, step onto it
// exactly and face the right way.
#include "DravexGame/Characters/EntityActionTypes.h"

class TEntCharacter;

// A move to a point with its stay duration ("Position", "StayDuration"),
// started again after a load and stopped by stopping the character.
template <int32_t Type>
class TCEntityActionMoveToPoint : public TCEntityActionOfType<Type> {
public:
    TCEntityActionMoveToPoint() = default;
    TCEntityActionMoveToPoint(const TVector3& target, float stayDuration)
        : mPosition(target), mStayDuration(stayDuration) {}
    bool RestartAfterLoad() override { return true; }
    void Stop() override;
    const TVector3& GetTarget() const { return mPosition; }
    float GetStayDuration() const { return mStayDuration; }

protected:
    void VisitFields(TActionFieldVisitor& v) override {
        v.Vector("Position", mPosition);
        v.Float("StayDuration", mStayDuration);
    }
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    float mStayDuration = 0.0f;
};

// A walk along a grid path, with a step off when the character stands inside
// something solid.
class TCEntityActionMoveTo : public TCEntityActionMoveToPoint<kActionMoveTo> {
public:
    using TCEntityActionMoveToPoint::TCEntityActionMoveToPoint;
    void Start() override;
    bool Update() override;
    TString GetDebugString() const override;
};

// A straight move to a point, without a path search.
class TCEntityActionMoveNoChecks : public TCEntityActionMoveToPoint<kActionMoveNoChecks> {
public:
    using TCEntityActionMoveToPoint::TCEntityActionMoveToPoint;
    void Start() override;
    void PreUpdate() override;
    bool Update() override;
    TString GetDebugString() const override;
};

// A straight move that blends the character's height from where it started
// to the target's height.
class TCEntityActionMoveToScriptedWaypoint : public TCEntityActionMoveToPoint<kActionMoveToScriptedWaypoint> {
public:
    TCEntityActionMoveToScriptedWaypoint() = default;
    explicit TCEntityActionMoveToScriptedWaypoint(const TVector3& target) : TCEntityActionMoveToPoint(target, 0.0f) {}
    void Start() override;
    void PreUpdate() override;
    bool Update() override;
    // Interrupted, the character is put on the target at once.
    void Stop() override;
    TString GetDebugString() const override;
    // The move under way when the game was saved goes on from its saved
    // start, so that its height blend and its record stay as they were; a
    // move that was still waiting in the queue starts where its owner is.
    void ResumeAfterLoad() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TVector3 mStartPos{0.0f, 0.0f, 0.0f};
};

class TCEntityActionTurnToFace : public TCEntityActionOfType<kActionTurnToFace> {
public:
    TCEntityActionTurnToFace() = default;
    explicit TCEntityActionTurnToFace(const TVector3& point) : mPosition(point) {}
    bool RestartAfterLoad() override { return true; }
    void Start() override;
    bool Update() override;
    void Stop() override;
    TString GetDebugString() const override;
    const TVector3& GetTarget() const { return mPosition; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
};

class TCEntityActionWait : public TCEntityActionOfType<kActionWait> {
public:
    TCEntityActionWait() = default;
    explicit TCEntityActionWait(TTime duration) : mDuration(duration) {}
    // A wait that has not started yet saves the age 0, so that a save of a
    // queue re-saves to the same text however long ago the level was loaded.
    TError Save(TAsciiOutFilter& out) override;
    TError Load(TAsciiInFilter& filter) override;
    // The head of a loaded queue was running when it was saved, even when
    // it was saved in the frame it started (its age 0 reads as not started):
    // it resumes with the start time it read.
    bool RestartAfterLoad() override { return true; }
    void ResumeAfterLoad() override { mStarted = true; }
    void Start() override;
    bool Update() override;
    TString GetDebugString() const override;
    TTime GetDuration() const { return mDuration; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TTime mDuration{0};
    TTime mStartTime{0};
    bool mStarted = false;
};

// Sets (value true) or clears movement flag bits.
class TCEntityActionSetMoveFlag : public TCEntityActionNamed<kActionSetMoveFlag> {
public:
    TCEntityActionSetMoveFlag() : TCEntityActionNamed("SetMoveFlag") {}
    TCEntityActionSetMoveFlag(int32_t flags, bool value) : TCEntityActionSetMoveFlag() {
        mMoveFlag = flags;
        mMoveValue = value;
    }
    void Start() override;
    int32_t GetMoveFlag() const { return mMoveFlag; }
    bool GetMoveValue() const { return mMoveValue; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    int32_t mMoveFlag = -1;
    bool mMoveValue = true;
};

// Whether the character does not yet face the point: the test TurnToFace
// finishes on. The difference of the two headings is taken within one half
// turn either way, so a heading just past +pi faces a point at just below
// -pi.
bool NeedsToTurnToFace(const TEntCharacter* character, const TVector3& point);
