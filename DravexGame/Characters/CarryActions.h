#pragma once
// Moving characters that cannot move on their own: carrying an unconscious
// one, walking close behind an incapacitated (but walking) one, and the
// owner's own getting up after a collapse.
#include "DravexGame/Characters/EntityActionTypes.h"

#include <vector>

// Picks the unconscious character up (when nobody holds it) and carries it
// to the destination, one walk at a time.
class TCEntityActionMoveUnconsciousCharacter : public TCEntityActionNamed<kActionMoveUnconsciousCharacter> {
public:
    explicit TCEntityActionMoveUnconsciousCharacter(const TVector3& destination = TVector3(0.0f, 0.0f, 0.0f),
                                                    TEntity* character = nullptr)
        : TCEntityActionNamed("MoveUnconsciousCharacter"), mDestination(destination), mCharacter(character) {}
    bool Update() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TVector3 mDestination;
    TActionEntityRef mCharacter;
};

// Movement flag 4 marks both characters while the escort runs, and the
// escorted one walks at the escorter's access level. The level it had is
// kept only in memory: an escort read from a save leaves the level alone.
class TCEntityActionEscortCharacter : public TCEntityActionNamed<kActionEscortCharacter> {
public:
    static constexpr uint32_t kEscortMoveFlag = 4;

    explicit TCEntityActionEscortCharacter(const TVector3& destination = TVector3(0.0f, 0.0f, 0.0f),
                                           TEntCharacter* character = nullptr);
    ~TCEntityActionEscortCharacter() override;
    // A kept level other than -2 to 2 is refused: given back at the stop, the
    // captive's record would be refused at the next load.
    TError Load(TAsciiInFilter& filter) override;
    void Start() override;
    bool Update() override;
    void Stop() override;

    TGridTile* GetLastTileEntered() const { return mLastTileEntered; }
    const std::vector<TVector3>& GetWaypoints() const { return mWaypoints; }
    int32_t GetSavedAccessLevel() const { return mSavedAccessLevel; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TEntCharacter* GetEscorted() const;

    // -1: none kept (an older record); kSecondEscort: another escort of the
    // same captive keeps its own level and gives it back.
    static constexpr int32_t kSecondEscort = -2;
    int32_t mSavedAccessLevel = -1;
    TVector3 mDestination;
    TActionEntityRef mEscortedCharacter;
    TGridTile* mLastTileEntered = nullptr;
    std::vector<TVector3> mWaypoints;
};

// Plays "collapse_to_stand" after a collapse and wakes the owner at its end.
class TCEntityActionRecoverCapacity : public TCEntityActionNamed<kActionRecoverCapacity> {
public:
    TCEntityActionRecoverCapacity() : TCEntityActionNamed("RecoverCapacity") {}
    bool RestartAfterLoad() override { return true; }
    void Start() override;
    bool Update() override;
};

// Tags under which a character is led or carried away as a captive.
bool IsCaptiveTag(int32_t tag);
