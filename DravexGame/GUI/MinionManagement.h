#pragma once
// What the minion-management table does to the player, apart from its 3D
// scene: the recruitment steps of its slider, the target buttons of its toy
// boxes, and finding the slider's step from the player's recruitment.
#include "TarnBase/General/CommandQueue.h"

#include <cstdint>

class TEntityDescription;
class TNumberDisplay;
class TPlayer;

struct TRecruitmentStep {
    int32_t mSeconds;
    int32_t mCost;
};
constexpr int kRecruitmentSteps = 5;
extern const TRecruitmentStep kRecruitmentStepTable[kRecruitmentSteps];
constexpr int32_t kMaxMinionTarget = 99;

// The step whose seconds are the player's recruitment interval. When none
// is, the player's recruitment is reset to enabled, free, 60 seconds, and
// step 0 is the answer.
int FindRecruitmentStep(TPlayer& player);

// The slider's command: the player recruits at the step's rate and cost.
class TRecruitmentStepCommand : public TCommand {
public:
    explicit TRecruitmentStepCommand(TPlayer& player) : mPlayer(player) {}
    void SetStep(int step) { mStep = step; }
    int GetStep() const { return mStep; }
    void Execute() override;

private:
    TPlayer& mPlayer;
    int mStep = 0;
};

// A toy box's add or subtract button: the type's target moves by the step
// within 0..99, the display (when given) shows it, and a sound plays.
class TMinionCountCommand : public TCommand {
public:
    TMinionCountCommand(TPlayer& player, const TEntityDescription* minion, int32_t step, TNumberDisplay* display)
        : mPlayer(player), mMinion(minion), mStep(step), mDisplay(display) {}
    void Execute() override;

private:
    TPlayer& mPlayer;
    const TEntityDescription* mMinion;
    int32_t mStep;
    TNumberDisplay* mDisplay;
};
