// Security networks: completeness, components and their order, selection
// when a desk goes, cycling through networks and triggering the tannoys.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntSecurityTannoy.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "PlayerTestSupport.h"

using namespace enttest;

namespace {

// Checks the player's TSecurityNetworks directly: how objects enter and leave a network, which
// events that posts, and how a trigger travels from a network to its tannoys. Objects usually join
// through SetSecurityID, which passes them on to the networks, and the tests then ask mNetworks
// for positions, selection and numbers. Events are read through TakeEvents, which also empties the
// queue. Since queued events and log entries hold references, tests call it before they compare
// reference counts.
class SecurityNetworkTest : public TPlayerFixture {
protected:
    // The network's events: the objects' own validity events are left out.
    // The message log lets the events (and the objects they hold) go too.
    std::vector<std::string> TakeEvents() {
        // The logs are cleared before the queue is taken. The local player is handled separately
        // below, and mPlayer is still null until SetUp has made it.
        for (TPlayer* player : GetGameSession()->GetPlayers())
            if (player->GetMessageLog()) player->GetMessageLog()->Clear();
        if (mPlayer && mPlayer->GetMessageLog()) mPlayer->GetMessageLog()->Clear();
        std::vector<std::string> names;
        // The base version empties the whole queue, so the events filtered out here are gone too.
        // A name is dropped if it starts with the prefix, not if it merely contains it.
        for (const std::string& name : TPlayerFixture::TakeEvents())
            if (name.find("EVENT_OBJECT_BECOMING_") != 0) names.push_back(name);
        return names;
    }
    void SetUp() override {
        TPlayerFixture::SetUp();
        // The desk needs an interaction slot, because the trigger test mans it through slot 0.
        AddDescription(37, "SecurityDesk",
                       "---\n---\n---\nNumInteractionSlots=1\nInteractionReason=Working\nHotspotName=A\n");
        AddDescription(30, "SecurityCamera");
        AddDescription(60, "SecurityTannoy");
        AddDescription(90, "Object");
        mPlayer = MakeLocalPlayer();
        mNetworks = mPlayer->GetSecurityNetworks();
        // Drops what making the player has posted, so that each test starts with an empty queue.
        TakeEvents();
    }
    // A component of the player's, linked to the network.
    TEntity* Linked(uint32_t descriptionID, int32_t network) {
        auto* object = dynamic_cast<TEntObject*>(Make(descriptionID));
        EXPECT_NE(object, nullptr);
        object->AddToGame(mPlayer);
        object->SetSecurityID(network);
        return object;
    }
    TPlayer* mPlayer = nullptr;
    TSecurityNetworks* mNetworks = nullptr;
};

TEST_F(SecurityNetworkTest, ANetworkIsCompleteWithBuiltDeskCameraAndTannoy) {
    Linked(37, 2);
    Linked(30, 2);
    // This tannoy is not made with Linked, because it must already be a blueprint when it enters
    // the network.
    TEntity* tannoy = Make(60);
    tannoy->AddToGame(mPlayer);
    ASSERT_NE(dynamic_cast<TEntScenery*>(tannoy), nullptr);
    dynamic_cast<TEntScenery*>(tannoy)->SetStatus(8); // a blueprint waiting for construction
    mNetworks->AddToNetwork(2, tannoy);
    EXPECT_TRUE(TakeEvents().empty()) << "the only tannoy is a blueprint";
    dynamic_cast<TEntScenery*>(tannoy)->SetStatus(0);
    // The tannoy was added straight to the network without SetSecurityID, so the check is called
    // by hand after it is built.
    mNetworks->CheckComplete(2);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_COMPLETED_SECURITY_NETWORK"}));
    Linked(30, 2);
    EXPECT_EQ(TakeEvents().size(), 1u) << "a second camera posts again";
    EXPECT_EQ(mNetworks->GetSelectedNetwork(), 2);
}

TEST_F(SecurityNetworkTest, ComponentsAreCountedDeskFirstThenCamerasThenTannoys) {
    TEntity* desk = Linked(37, 1);
    TEntity* first = Linked(30, 1);
    TEntity* second = Linked(30, 1);
    // With three components, positions wrap at both ends: -1 becomes 2, the second camera, and 3
    // becomes 0, the desk.
    EXPECT_EQ(mNetworks->GetComponent(1, -1), second);
    EXPECT_EQ(mNetworks->GetComponent(1, 3), desk);
    EXPECT_EQ(mNetworks->GetComponent(1, 1), first);
    TEntity* tannoy = Linked(60, 1);
    EXPECT_EQ(mNetworks->IndexOf(1, tannoy), 3);
    EXPECT_EQ(mNetworks->IndexOf(1, second), 2);
    // An object outside the network also gives 0, the desk's position, so 0 alone does not prove
    // membership.
    EXPECT_EQ(mNetworks->IndexOf(1, Make(90)), 0);
    EXPECT_EQ(mNetworks->GetComponent(5, 0), nullptr) << "a free network number";
    EXPECT_EQ(mNetworks->GetComponent(0, 0), nullptr) << "network 0 is empty";
    TakeEvents(); // queued events hold their objects
    // One reference belongs to the maker and one to the network.
    EXPECT_EQ(desk->GetRefCount(), 2) << "the network holds a reference";
}

TEST_F(SecurityNetworkTest, RemovingTheSelectedDeskMovesItsComponentsAndTheSelection) {
    TEntity* desk5 = Linked(37, 5);
    TEntity* desk3 = Linked(37, 3);
    TEntity* camera = Linked(30, 3);
    // The desk linked last decides the selection, so it is 3 and not 5.
    EXPECT_EQ(mNetworks->GetSelectedNetwork(), 3);
    mNetworks->RemoveFromNetwork(3, desk3);
    EXPECT_FALSE(mNetworks->HasNetwork(3));
    EXPECT_EQ(mNetworks->GetSelectedNetwork(), 5);
    EXPECT_EQ(static_cast<TEntObject*>(camera)->GetSecurityID(), 0);
    // Position 0 stays reserved for a desk even in network 0, which has none, so its first camera
    // is at 1.
    EXPECT_EQ(mNetworks->IndexOf(0, camera), 1) << "the camera is in network 0 now";
    TakeEvents(); // queued events hold their objects
    EXPECT_EQ(desk3->GetRefCount(), 1);
    EXPECT_NE(desk5, nullptr);
}

TEST_F(SecurityNetworkTest, OutsideLoadingCamerasJoinOnlyExistingNetworks) {
    TEntity* camera = Linked(30, 4);
    EXPECT_FALSE(mNetworks->HasNetwork(4));
    TakeEvents(); // queued events hold their objects
    // The one reference left is the maker's, which shows that no network took the camera.
    EXPECT_EQ(camera->GetRefCount(), 1);
    GetWorldGrid().SetLoading(true);
    // While the world is loading, a camera without a desk is enough to create its network.
    Linked(30, 6);
    EXPECT_TRUE(mNetworks->HasNetwork(6));
}

TEST_F(SecurityNetworkTest, NumbersCycleWrapAndRunOut) {
    EXPECT_EQ(mNetworks->NextNetwork(0, 1), 0) << "only network 0";
    Linked(37, 8);
    // With networks 0 and 8 in being, stepping skips the free numbers between them and wraps in
    // both directions.
    EXPECT_EQ(mNetworks->NextNetwork(8, 1), 0);
    EXPECT_EQ(mNetworks->NextNetwork(0, -1), 8);
    EXPECT_EQ(mNetworks->FindFreeNetwork(), 1);
    // Networks 1 to 7 join the existing 8, which uses up the numbers; -1 then means that none is
    // free.
    for (int32_t i = 1; i < 8; ++i) Linked(37, i);
    EXPECT_EQ(mNetworks->FindFreeNetwork(), -1);
    EXPECT_STREQ(TSecurityNetworks::GetNetworkName(0), "X");
    EXPECT_STREQ(TSecurityNetworks::GetNetworkName(7), "7");
    EXPECT_FLOAT_EQ(TSecurityNetworks::GetNetworkColour(3).z, 202.0f / 255.0f);
}

// A tannoy that keeps the intruders it was told to raise the alarm about.
class TRecordingTannoy : public TEntSecurityTannoy {
public:
    using TEntSecurityTannoy::TEntSecurityTannoy;
    // Records the call and creates no order, so the test sees who was reported without starting a
    // real alarm.
    TMinionOrder* RaiseAlarm(TEntCharacter* intruder) override {
        mAlarms.push_back(intruder);
        return nullptr;
    }
    std::vector<TEntCharacter*> mAlarms;
};

TEST_F(SecurityNetworkTest, ATriggerReachesTheTannoysThroughAWorkingDesk) {
    AddDescription(91, "Minion");
    // Builds the tannoy directly and not through Make, so that the recording class is the one that
    // joins the network.
    auto tannoyOf = [this](int32_t network) {
        auto* tannoy = new TRecordingTannoy(TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, FindEntityDescription(60),
                                            NewEntityID());
        tannoy->AddToGame(mPlayer);
        tannoy->SetSecurityID(network);
        return tannoy;
    };
    TEntity* desk = Linked(37, 2);
    TRecordingTannoy* tannoy = tannoyOf(2);
    auto* intruder = dynamic_cast<TEntCharacter*>(Make(91));
    ASSERT_NE(intruder, nullptr);
    mNetworks->TriggerNetwork(2, intruder);
    EXPECT_TRUE(tannoy->mAlarms.empty()) << "nobody mans the desk";
    auto* manned = dynamic_cast<TEntObject*>(desk);
    ASSERT_NE(manned, nullptr);
    ASSERT_GT(manned->GetSlotCount(), 0);
    // For the desk to pass a trigger on it must be built and in use. RecountSlots follows the
    // change to the slot, so that IsInUse takes the new occupant into account. Who mans the desk
    // does not matter here, so the intruder does it.
    manned->SetStatus(0);
    manned->GetInteractionSlot(0)->StartInteraction(intruder, manned);
    manned->RecountSlots();
    ASSERT_TRUE(manned->IsInUse());
    mNetworks->TriggerNetwork(2, intruder);
    EXPECT_EQ(tannoy->mAlarms, std::vector<TEntCharacter*>{intruder});
    // The slot stays occupied, so the status is the one thing that stops this trigger.
    manned->SetStatus(8);
    mNetworks->TriggerNetwork(2, intruder);
    EXPECT_EQ(tannoy->mAlarms.size(), 1u) << "a desk that is not built passes nothing on";
    manned->GetInteractionSlot(0)->EndInteraction();
    manned->RecountSlots();
    // Network 0 has no desk to relay a trigger, so its tannoy stays silent.
    TRecordingTannoy* tannoy0 = tannoyOf(0);
    mNetworks->TriggerNetwork(0, intruder);
    EXPECT_TRUE(tannoy0->mAlarms.empty());
    EXPECT_TRUE(IsSecurityDeskType(FindEntityDescription(37)));
    EXPECT_TRUE(IsSecurityCameraOrTannoyType(FindEntityDescription(60)));
    EXPECT_FALSE(IsSecurityCameraOrTannoyType(FindEntityDescription(37)));
}

} // namespace

// A component linked while it waits to be built completes its network when
// it is built: the build itself refreshes the network.
TEST_F(SecurityNetworkTest, BuildingTheLastLinkedTannoyCompletesTheNetwork) {
    Linked(37, 3);
    Linked(30, 3);
    auto* tannoy = dynamic_cast<TEntObject*>(Make(60));
    ASSERT_NE(tannoy, nullptr);
    tannoy->AddToGame(mPlayer);
    // The status is set before the network number, so the tannoy joins as a blueprint and
    // completes nothing yet. As SetSecurityID gives it its network, SetStatus(0) can refresh that
    // network without a call to CheckComplete.
    tannoy->SetStatus(8);
    tannoy->SetSecurityID(3);
    EXPECT_TRUE(TakeEvents().empty()) << "the only tannoy is a blueprint";
    tannoy->SetStatus(0);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_COMPLETED_SECURITY_NETWORK"}));
}
