// What an arrival transport leaves on the ground: the quad a released
// arrival walks to, and the groups of the agents that leave by it.
#include "DravexGame/AI/Agent/ArrivalTransportKinds.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Tests/AgentRoomTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace agenttest;

// Checks what a vehicle arrival does with agents at a spawn: one released on the ground must hold
// a quad and have its walk queued, and one removed from the island must be destroyed along with
// the comrade it carries. The fixture builds the room and the spawn from description text, and
// each test puts its own transport on that spawn.
constexpr uint32_t kGroundSpawn = 14520;

// Opens the removal of a boarding character to the test.
class TOpenArrival : public TVehicleArrival {
public:
    using TArrivalTransport::RemoveCharacterFromIsland;
    using TVehicleArrival::TVehicleArrival;
};

class ArrivalGroundTest : public TAgentRoomFixture {
protected:
    void SetUp() override {
        TAgentRoomFixture::SetUp();
        AddAgentDescription(kAgent, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        // The file name starts with the number in kGroundSpawn, the ID CreateEntity is given
        // below, so this text has to be added first.
        worldtest::AddDescriptionText("ObjType=Spawn\nObjName=Jetty\n---\n---\nSpawnType=0\n", "14520_Jetty.desc");
        MakeRoom(1, 6, 1, 6, kCatwalkRoom);
        mSpawn = dynamic_cast<TEntSpawn*>(CreateEntity(kGroundSpawn, At(8, 8), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(mSpawn, nullptr);
        mSpawn->AddToGame(nullptr);
    }
    TEntSpawn* mSpawn = nullptr;
};

TEST_F(ArrivalGroundTest, AReleasedArrivalWalksToAQuadItHolds) {
    TOpenArrival transport(mSpawn);
    TEntAgent* arrival = MakeAgent(At(3, 3));
    // The qualified call runs TArrivalTransport's own version, not an override of the derived
    // class.
    transport.TArrivalTransport::ReleaseArrival(arrival);
    EXPECT_TRUE(arrival->HasQuadReservation());
    EXPECT_NE(arrival->FindActionOfType(kActionMoveTo), nullptr);
    EXPECT_NE(arrival->FindActionOfType(kActionChangeMetaStatus), nullptr);
}

TEST_F(ArrivalGroundTest, ALeavingAgentAndTheComradeItCarriesAreOutOfTheirGroupBeforeTheyGo) {
    TOpenArrival transport(mSpawn);
    TEntAgentGroup* group = MakeGroup();
    // The test's own references on the group and both agents keep them readable after the removal
    // destroys the agents. They are given back at the end.
    group->AddRef();
    TEntAgent* carrier = MakeAgent(At(3, 3));
    TEntAgent* carried = MakeAgent(At(3, 3));
    carrier->AddRef();
    carried->AddRef();
    group->AddMember(carrier);
    group->AddMember(carried);
    carrier->AddInventoryItem(carried, 0, 0);
    // Only the carrier boards. The carried agent is never handed to the transport, so its
    // destruction has to come through its carrier.
    transport.AddWaitingCharacter(carrier);
    transport.RemoveCharacterFromIsland(carrier);
    EXPECT_TRUE(group->GetMembers().empty()) << "no destroyed member is left in the group";
    EXPECT_TRUE(carried->IsDestroyed());
    EXPECT_TRUE(carrier->IsDestroyed());
    carried->Release();
    carrier->Release();
    group->Release();
}

} // namespace
