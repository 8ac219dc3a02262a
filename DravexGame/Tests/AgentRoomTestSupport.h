#pragma once
// A 12 x 12 floor with a catwalk room description, the session's players
// and the agent-group descriptions: the ground the agent-group and agent
// action tests stand their agents on. The session goes back to how the test
// found it.
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"

namespace agenttest {

constexpr uint32_t kCatwalkRoom = 1013;

class TAgentRoomFixture : public roomtest::TRoomFixture {
protected:
    // The session's players as a level leaves them.
    struct TSessionPlayers : enttest::TEntityFixture {
        using TEntityFixture::EnsurePlayers;
    };
    void SetUp() override {
        MakeGrid(12, 12);
        mMadePlayers = GetGameSession()->GetPlayers().empty();
        TSessionPlayers::EnsurePlayers();
        AddRoomDescription(kCatwalkRoom, "HangarCatwalk");
        AddGroupDescription(kAgentGroup, "Agent");
        AddGroupDescription(kTouristGroup, "Tourist");
    }
    void TearDown() override {
        DestroyAllEntitiesAndEvents();
        roomtest::TRoomFixture::TearDown();
        if (mMadePlayers)
            GetGameSession()->DestroyPlayers();
        else
            GetGameSession()->SetLocalPlayer(GetGameSession()->FindPlayer(1));
    }
    static TVector3 At(int column, int row) { return TVector3(2.0f * float(column), 2.0f * float(row), 0.0f); }
    bool mMadePlayers = false;
};

} // namespace agenttest
