#pragma once
// Shared set-up for the session, player, recruitment, filter, security and
// power tests: the entity fixture plus the stand-ins of the systems the
// players call, back to their start after each test, and a recording
// sound library.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/AI/Minion/PopulationTable.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/World/WorldLayout.h"
#include "EntityTestSupport.h"
#include "GameAudioTestSupport.h"

#include <string>
#include <vector>

namespace enttest {

// The game timer running (neither pause, no step limit), stepped by hand.
class TRunningGameClock : public TGameTimeStepper {
public:
    TRunningGameClock() {
        mLargestStep = GetGameTimer().GetLargestStep();
        GetGameTimer().SetLargestStep(TTime::Max);
        if (GetGameTimer().IsGamePaused()) GetGameTimer().GameUnpause();
        if (GetGameTimer().IsPlayerPaused()) GetGameTimer().PlayerUnpause();
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
    }
    ~TRunningGameClock() { GetGameTimer().SetLargestStep(mLargestStep); }

private:
    TTime mLargestStep;
};

class TPlayerFixture : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // Ten minions below any notoriety, at most a hundred.
        GetPopulationLimits().mEntries = {{0, 10}};
        GetPopulationLimits().mMaxPopulation = 100;
        SetGameAudioSound(&mSounds);
        mSessionLocal = GetGameSession()->GetLocalPlayer();
    }
    void TearDown() override {
        GetGameSession()->SetLocalPlayer(mSessionLocal);
        TEntityFixture::TearDown();
        for (TPlayer* player : mOwnPlayers) delete player;
        SetGameAudioSound(nullptr);
        SetGameGuiController(nullptr);
        GuiFeatureInputOption = false;
        ResetIslandTransfer();
        ResetPopulationLimits();
        GetWorldGrid().SetLoading(false);
    }

    // A full player that the test owns (outside the session).
    TPlayer* MakeFullPlayer(int32_t id) {
        mOwnPlayers.push_back(new TPlayer(id, true));
        return mOwnPlayers.back();
    }
    // A full player of the test's own that is the local player until the
    // test ends.
    TPlayer* MakeLocalPlayer(int32_t id = 7) {
        TPlayer* player = MakeFullPlayer(id);
        GetGameSession()->SetLocalPlayer(player);
        return player;
    }

    // The names of the events queued for the scripts, in order; emptied.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> names;
        for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
            names.push_back(event.GetEvent().mName ? event.GetEvent().mName : "?");
        GetATNManager()->ClearEvents();
        return names;
    }

    TRecordingSound mSounds;
    TPlayer* mSessionLocal = nullptr;
    std::vector<TPlayer*> mOwnPlayers;
};

} // namespace enttest
