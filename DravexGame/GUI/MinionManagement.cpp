/*
 * Applies the recruitment speed and minion targets chosen in the interface to the player, keeping
 * steps and targets within their limits.
 */
#include "DravexGame/GUI/MinionManagement.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"

#include <algorithm>

const TRecruitmentStep kRecruitmentStepTable[kRecruitmentSteps] = {
    {60, 0}, {40, 500}, {20, 1000}, {10, 2000}, {1, 4000}};

// Matches on the interval alone. If no row fits, the player is changed to row 0, so this isn't a
// pure lookup.
int FindRecruitmentStep(TPlayer& player) {
    for (int step = 0; step < kRecruitmentSteps; ++step)
        if (kRecruitmentStepTable[step].mSeconds == player.GetRecruitmentInterval()) return step;
    player.SetRecruitment(1, kRecruitmentStepTable[0].mCost, kRecruitmentStepTable[0].mSeconds);
    return 0;
}

void TRecruitmentStepCommand::Execute() {
    // A step outside the table uses the nearest row: -1 acts as 0.
    const TRecruitmentStep& step = kRecruitmentStepTable[std::clamp(mStep, 0, kRecruitmentSteps - 1)];
    mPlayer.SetRecruitment(1, step.mCost, step.mSeconds);
}

void TMinionCountCommand::Execute() {
    // At target 0, a step of -1 stays at 0, yet the value is still set and the sound played.
    const int32_t target = std::clamp(mPlayer.GetDesiredMinionCount(mMinion) + mStep, 0, kMaxMinionTarget);
    if (mDisplay) mDisplay->SetValue(target);
    mPlayer.SetDesiredMinionCount(mMinion, target);
    TracewellDebugPrintf("Minion table: target of %u set to %d\n", unsigned(mMinion ? mMinion->GetDescriptionID() : 0),
                         int(target));
    SfxManager.Play(
        TResource::StrToID(mStep < 0 ? "Gui-MinionManagement-Decrement" : "Gui-MinionManagement-Increment"));
}
