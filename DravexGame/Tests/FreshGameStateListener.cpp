// Every test of this binary starts from the game's state at start-up,
// whatever ran before it in the process: ctest runs the binary in shards, and
// a developer runs it shuffled or one test alone, so no test may lean on what
// another left behind in the game's process-wide state.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/GameClock.h"

#include <gtest/gtest.h>

namespace {

class TFreshGameStateListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        // The generator as its first use builds it.
        GetGameRandom() = TMTRand();
        // The session outlives a test: the events its entities announced
        // wait in the scripts' queue and the players' message logs, where the
        // next test would count them as its own.
        GetATNManager()->ClearEvents();
        for (TPlayer* player : GetGameSession()->GetPlayers())
            if (player->GetMessageLog()) player->GetMessageLog()->Clear();
        // The minion orders' round robin starts at its first group.
        SetMinionOrderGroupCounter(0);
        // New entities take a fresh game's IDs. Should a test have left an
        // entity behind, its ID stays taken: the counter goes on from it.
        if (EntityHashTable.GetCount() == 0) ResetEntityIDCounter();
        // The game timer starts again from 0 and runs at its own rate,
        // unpaused and unlimited, as built: what a test times from its start
        // must not see the game time that earlier tests ran up.
        TGameTimer& timer = GetGameTimer();
        if (timer.IsGamePaused()) timer.GameUnpause();
        if (timer.IsPlayerPaused()) timer.PlayerUnpause();
        timer.SetRate(1.0f);
        timer.SetLargestStep(TTime::Max);
        timer.SetTime(TTime::Zero);
        timer.ResetFrame();
        // The one clock at a known morning of the sample island's year, at
        // its own speed, not fast-forwarding.
        GetGameClock() = TGameClock();
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, 10 * 3600));
    }
};

[[maybe_unused]] const bool gListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TFreshGameStateListener);
    return true;
}();

} // namespace
