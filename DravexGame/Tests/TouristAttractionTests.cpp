// Tourist attractions: what is offered to whom, the standing places in the
// lift, guests let out and sent down, and what a destroyed attraction gives
// back.
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/TouristAttraction.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/GameClock.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

using namespace ordertest;

constexpr uint32_t kHotel = 14620;

class TouristAttractionTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        worldtest::AddDescriptionText("ObjType=TouristAttraction\nObjName=Hotel\n---\n---\n---\n---\n"
                                      "Facility\nType=Sleep\nAttractTime=Morning\nReleaseTime=Night\n"
                                      "DurationInMinutes=0\nRange=20\n"
                                      "Facility\nType=Swim\nAttractTime=Evening\nRange=20\n",
                                      "14620_Hotel.desc");
        mHotel = dynamic_cast<TEntTouristAttraction*>(
            CreateEntity(kHotel, Tile(6, 6)->mCentre, kIdentityOrientation, NewEntityID()));
        mHotel->AddToGame(Player());
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, 10 * 3600)); // morning
    }
    void TearDown() override {
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, 10 * 3600)); // morning
        TOrderWorldFixture::TearDown();
    }
    std::vector<int32_t> Offered(TEntCharacter* character) {
        std::vector<int32_t> types;
        mHotel->GetAvailableFacilities(types, character);
        return types;
    }
    TEntTouristAttraction* mHotel = nullptr;
};

TEST_F(TouristAttractionTest, FacilitiesAreOfferedInTimeInRangeAndBelowTenVisitors) {
    auto* description = mHotel->GetAttractionDescription();
    ASSERT_EQ(description->mFacilities.size(), 2u);
    EXPECT_EQ(description->mFacilities[1].mType, FacilityNone);
    EXPECT_FALSE(description->mFacilities[1].mHasDuration);
    TEntMinion* tourist = Minion(5, 5);
    EXPECT_EQ(Offered(tourist), std::vector<int32_t>{FacilitySleep});
    GetGameClock().SetDate(MakeGameClockDate(2004, 120, 20 * 3600)); // evening
    EXPECT_EQ(Offered(tourist), std::vector<int32_t>{FacilityNone});
    GetGameClock().SetDate(MakeGameClockDate(2004, 120, 10 * 3600)); // morning
    std::vector<TEntMinion*> others;
    for (int i = 0; i < 9; ++i) mHotel->AddBooking(Minion(1 + i, 1), FacilitySleep);
    EXPECT_EQ(Offered(tourist).size(), 1u) << "nine visitors leave room for one more";
    mHotel->CheckIn(Minion(10, 1), FacilitySleep);
    EXPECT_TRUE(Offered(tourist).empty()) << "bookings and guests together reach ten";
    EXPECT_TRUE(mHotel->IsInUse()) << "guests keep it in use";
}

TEST_F(TouristAttractionTest, StandingDummiesHaveALeadingZeroBelowTen) {
    EXPECT_STREQ(TEntTouristAttraction::StandingDummyName(1).GetData(), "pos_dummy_01");
    EXPECT_STREQ(TEntTouristAttraction::StandingDummyName(9).GetData(), "pos_dummy_09");
    EXPECT_STREQ(TEntTouristAttraction::StandingDummyName(10).GetData(), "pos_dummy_10");
}

TEST_F(TouristAttractionTest, DueGuestsComeDownAndLeaveOneSecondApartWhileTheLiftHolds) {
    std::vector<TEntMinion*> guests = {Minion(2, 2), Minion(2, 3), Minion(2, 4)};
    for (TEntMinion* guest : guests) {
        guest->GetActionQueue().Clear(2);
        mHotel->CheckIn(guest, FacilitySleep);
        guest->GetActionQueue().Clear(2);
    }
    for (int frame = 0; frame < 10 && !mHotel->GetGuests().empty() + mHotel->GetPassengers().size(); ++frame)
        mHotel->Process();
    EXPECT_TRUE(mHotel->GetGuests().empty());
    EXPECT_TRUE(mHotel->GetPassengers().empty());
    EXPECT_EQ(mHotel->GetAttractionState(), 0);
    EXPECT_EQ(mHotel->GetLiftFloor(), 0);
    EXPECT_EQ(mHotel->GetLiftDoors(), 0);
    EXPECT_FLOAT_EQ(mHotel->GetLiftTransitionTimer(), 5.0f);
    // The last passenger leaves first.
    for (int k = 0; k < 3; ++k) {
        const auto& actions = guests[size_t(2 - k)]->GetActionQueue().GetActions();
        ASSERT_EQ(actions.size(), 4u) << k;
        auto* wait = dynamic_cast<TCEntityActionWait*>(actions.front());
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(wait->GetDuration().GetInt64MicroSeconds(), int64_t(k) * 1000000);
    }
}

// The entrance over a solid tile (under the attraction itself): the way in
// and out is the free tile nearest to it, so guests are still let out there.
TEST_F(TouristAttractionTest, AnEntranceOverASolidTileLetsGuestsOutOnTheFreeTileBesideIt) {
    Tile(6, 6)->mFlags |= TileFlagSolid;
    TGridTile* entry = mHotel->GetEntryTile();
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->IsSolid());
    int column = 0, row = 0;
    entry->GetCoords(column, row);
    EXPECT_TRUE(std::abs(column - 6) <= 1 && std::abs(row - 6) <= 1) << column << "," << row;

    TEntMinion* guest = Minion(2, 2);
    guest->GetActionQueue().Clear(2);
    mHotel->CheckIn(guest, FacilitySleep);
    guest->GetActionQueue().Clear(2);
    for (int frame = 0; frame < 10 && !mHotel->GetGuests().empty() + mHotel->GetPassengers().size(); ++frame)
        mHotel->Process();
    EXPECT_TRUE(mHotel->GetGuests().empty());
    EXPECT_TRUE(mHotel->GetPassengers().empty()) << "let out";
    const auto& actions = guest->GetActionQueue().GetActions();
    ASSERT_EQ(actions.size(), 4u);
    auto* out = dynamic_cast<TCEntityActionMoveNoChecks*>(*std::next(actions.begin(), 2));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(WorldToTile(out->GetTarget()), entry);
}

TEST_F(TouristAttractionTest, AGuestComesOutInEveningWearFromTheEveningOnAndRestedAfterSleep) {
    std::map<std::string, std::string> models = {{"tourist.gr2", "Radius=1\nMesh=day\nAnimation=idle,2\n"},
                                                 {"tourist_evening.gr2", "Radius=1\nMesh=evening\nAnimation=idle,2\n"}};
    animtest::UseModelTable(models);
    const std::string scales =
        "Filename=tourist.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n";
    agenttest::AddAgentDescription(3150, scales, "EveningWear=tourist_evening.gr2\n");
    agenttest::AddAgentDescription(3151, scales);
    auto meshOf = [](TEntCharacter* character) {
        TEntityElementClump* clump = character->GetClump();
        return clump && clump->GetNumMeshHeaders() ? clump->GetMeshHeader(0)->mName : std::string();
    };
    struct Case {
        uint32_t description;
        int hour;
        const char* mesh;
        bool eveningFlag;
    } cases[] = {{3150, 20, "evening", true},
                 {3150, 23, "evening", true},
                 {3150, 10, "day", false},
                 {3150, 14, "day", false},
                 {3151, 20, "day", false}};
    for (const Case& c : cases) {
        TEntAgent* tourist = agenttest::MakeAgent(Tile(3, 3)->mCentre, c.description);
        tourist->SetScale(0, 10.0f);
        if (c.hour < 18) tourist->SetAgentFlags(kAgentEveningWear);
        ASSERT_EQ(meshOf(tourist), "day");
        mHotel->CheckIn(tourist, FacilitySleep);
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, c.hour * 3600));
        mHotel->CheckOut(mHotel->GetGuests().back());
        EXPECT_EQ(meshOf(tourist), c.mesh) << c.description << " at " << c.hour;
        EXPECT_EQ((tourist->GetAgentFlags() & kAgentEveningWear) != 0, c.eveningFlag) << c.hour;
        EXPECT_NE(tourist->GetAnimation(), nullptr) << "the new model animates";
        EXPECT_FLOAT_EQ(tourist->GetScale(0), tourist->GetMaxScale(0)) << "sleep restores";
        EXPECT_TRUE(tourist->GetClump()->IsInWorld()) << "it shows in the lift";
    }
    TElementClump::SetModelSource(nullptr);
}

// Nobody stays shut in a hotel that goes (a script's DestroyEntity): the
// booked tourist is back in the game where it stands; the guest checks out
// and it and the tourist riding the lift come out at the entrance, back in
// the game, by their own frames.
TEST_F(TouristAttractionTest, DestroyingLetsGuestsAndPassengersOutAtTheEntranceAndBookedTouristsBackIn) {
    enttest::TGameTimeStepper clock;
    auto frames = [&clock](int count) {
        for (int frame = 0; frame < count; ++frame) {
            clock.Step(1.0 / 30.0);
            ProcessEntities();
        }
    };
    TEntMinion* booked = Minion(2, 2);
    TEntMinion* guest = Minion(2, 3);
    TEntMinion* rider = Minion(2, 4);
    booked->MarkRemovedFromGame();
    mHotel->AddBooking(booked, FacilitySleep);
    mHotel->CheckIn(guest, FacilitySleep);
    frames(2);
    ASSERT_FALSE(guest->IsInGame());
    mHotel->AddBooking(rider, FacilitySleep);
    mHotel->AddPassenger(rider);
    ASSERT_FALSE(rider->IsInGame());
    TGridTile* entry = mHotel->GetEntryTile();
    ASSERT_NE(entry, nullptr);
    mHotel->Destroy();
    EXPECT_TRUE(booked->IsInGame());
    frames(2);
    for (TEntMinion* visitor : {guest, rider}) {
        EXPECT_TRUE(visitor->IsInGame()) << visitor->GetEntityID();
        EXPECT_EQ(WorldToTile(visitor->GetPosition()), entry) << visitor->GetEntityID();
    }
}

// A visitor destroyed while it stays (a script's DestroyEntity, its group
// gone) or while it is booked leaves the attraction's lists at once: the
// lift neither lets out a guest that is gone nor waits for a tourist that
// will never board.
TEST_F(TouristAttractionTest, AVisitorDestroyedMeanwhileLeavesTheListsAndTheLiftGoesOn) {
    enttest::TGameTimeStepper clock;
    auto frames = [&clock](int count) {
        for (int frame = 0; frame < count; ++frame) {
            clock.Step(1.0 / 30.0);
            ProcessEntities();
        }
    };
    // Guests: the hotel lets them out at night; one is destroyed first.
    std::vector<TEntMinion*> guests = {Minion(2, 2), Minion(2, 3), Minion(2, 4)};
    for (TEntMinion* guest : guests) mHotel->CheckIn(guest, FacilitySleep);
    frames(2);
    guests[1]->Destroy();
    GetGameClock().SetDate(MakeGameClockDate(2004, 120, 23 * 3600)); // night
    frames(10);
    EXPECT_TRUE(mHotel->GetGuests().empty());
    for (TEntCharacter* passenger : mHotel->GetPassengers()) EXPECT_NE(passenger, guests[1]);
    frames(200);
    EXPECT_EQ(mHotel->GetAttractionState(), 0);

    // Bookings: two tourists wait at the entrance, one is destroyed.
    GetGameClock().SetDate(MakeGameClockDate(2004, 120, 10 * 3600)); // morning
    TGridTile* entry = mHotel->GetEntryTile();
    ASSERT_NE(entry, nullptr);
    std::vector<TEntMinion*> booked;
    for (int i = 0; i < 2; ++i) {
        TEntMinion* tourist = Minion(2, 6 + i);
        tourist->SetPosition(entry->mCentre);
        tourist->GetActionQueue().Clear(2);
        mHotel->AddBooking(tourist, FacilitySleep);
        booked.push_back(tourist);
    }
    booked[0]->Destroy();
    // The stay lasts no time: the guest is let out as soon as it is in.
    bool wentUp = false;
    for (int frame = 0; frame < 200 && !wentUp; ++frame) {
        frames(1);
        for (const TAttractionBooking* guest : mHotel->GetGuests()) wentUp = wentUp || guest->mCharacter == booked[1];
    }
    EXPECT_TRUE(wentUp) << "the tourist left went up";
    EXPECT_TRUE(mHotel->GetBookings().empty());
}

// A guest's stay goes on through a save and a load whatever the game timer
// reads in the run that loads the level: a new run starts it from 0, a long
// one is far past the saving run's time. The guest has the time left of its
// thirty-second ride, no more and no less.
TEST_F(TouristAttractionTest, AGuestServesTheRestOfItsRideAfterALoadInAnyRun) {
    worldtest::AddDescriptionText("ObjType=TouristAttraction\nObjName=Ride\n---\n---\n---\n---\n"
                                  "Facility\nType=ChangeClothes\nAttractTime=Morning\nDurationInMinutes=30\n"
                                  "Range=20\n",
                                  "14621_Ride.desc");
    enttest::TGameTimeStepper clock;
    auto setTimer = [](double seconds) {
        GetGameTimer().SetTime(TTime::MakeSecondsFromFloat(seconds));
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
    };
    levelsave::TLevelFiles files;
    for (double loadedAt : {0.0, 20000.0}) {
        setTimer(10000.0); // the saving run has gone on for a while
        auto* ride = dynamic_cast<TEntTouristAttraction*>(
            CreateEntity(14621, Tile(3, 8)->mCentre, kIdentityOrientation, NewEntityID()));
        ride->AddToGame(Player());
        ride->CheckIn(Minion(2, 8), FacilityChangeClothes);
        clock.Step(10.0);
        ride->Process();
        ASSERT_EQ(ride->GetGuests().size(), 1u);
        const uint32_t rideID = ride->GetEntityID();
        ASSERT_EQ(worldtest::SaveLayout("Saves/Ride"), 0) << files.Debug();

        setTimer(loadedAt);
        ASSERT_EQ(worldtest::LoadLayout("Saves/Ride"), 0) << files.Debug();
        mLocalPlayer = GetGameSession()->GetLocalPlayer(); // the load made the players anew
        ride = dynamic_cast<TEntTouristAttraction*>(FindEntity(rideID));
        ASSERT_NE(ride, nullptr);
        ASSERT_EQ(ride->GetGuests().size(), 1u) << loadedAt;
        int out = -1;
        for (int second = 1; second <= 40 && out < 0; ++second) {
            clock.Step(1.0);
            ride->Process();
            if (ride->GetGuests().empty()) out = second;
        }
        EXPECT_GE(out, 20) << loadedAt << ": the twenty seconds left are served";
        EXPECT_LE(out, 22) << loadedAt;
    }
}

TEST_F(TouristAttractionTest, RecordRoundTripsAndLiftValuesOutOfRangeAreRefused) {
    TEntMinion* guest = Minion(2, 3);
    mHotel->CheckIn(guest, FacilitySleep);
    enttest::TTextSink sink;
    mHotel->Save(sink.Filter());
    std::string text = sink.Text();
    ASSERT_NE(text.find("Guest\n"), std::string::npos) << text;
    for (auto [from, to] :
         {std::pair{"LiftFloor=0", "LiftFloor=3"}, std::pair{"AttractionState=0", "AttractionState=-1"},
          std::pair{"LiftDoors=1", "LiftDoors=2"}}) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, std::strlen(from), to);
    }
    auto* copy = dynamic_cast<TEntTouristAttraction*>(
        CreateEntity(kHotel, Tile(6, 6)->mCentre, kIdentityOrientation, NewEntityID()));
    enttest::TTextSource source(text);
    copy->Load(source.Filter());
    copy->PostLoad();
    EXPECT_EQ(copy->GetLiftFloor(), 0);
    EXPECT_EQ(copy->GetLiftDoors(), 1);
    EXPECT_EQ(copy->GetAttractionState(), 0);
    ASSERT_EQ(copy->GetGuests().size(), 1u);
    EXPECT_EQ(copy->GetGuests().front()->mCharacter, guest);
    EXPECT_EQ(copy->GetGuests().front()->mFacilityType, FacilitySleep);
    copy->Destroy();
}

} // namespace
