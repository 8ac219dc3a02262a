#pragma once
// The game configuration's request for the next level, which an island
// transfer's capture makes: kept when a test begins and put back when it
// ends, so that no later test is asked for the destination.
#include "DravexGame/System/GameConfig.h"

namespace leveltest {

class TKeptLevelRequest {
public:
    void Keep() {
        TGameConfig* config = GetGameConfig();
        if (!config) return;
        mStartLevel = config->StartLevel;
        mRequestedState = config->RequestedState;
        mStatePending = config->StatePending;
        mPendingDifficulty = config->PendingDifficulty;
    }
    void PutBack() const {
        TGameConfig* config = GetGameConfig();
        if (!config) return;
        config->StartLevel = mStartLevel;
        config->RequestedState = mRequestedState;
        config->StatePending = mStatePending;
        config->PendingDifficulty = mPendingDifficulty;
    }

private:
    TString mStartLevel;
    int mRequestedState = 0;
    bool mStatePending = false;
    int mPendingDifficulty = 0;
};

} // namespace leveltest
