// The game session and the players: the three lightweight players, the GUI
// feature bytes, the players' level-file record, availability, money, alert
// status and the money messages.
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/LightingManager.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/FileTestSupport.h"

using namespace enttest;

namespace {

// Checks a game session and its players through their public calls and through what they leave
// outside: record text, posted events, played sounds and debug reports. The session tests create,
// load and destroy players and switch GUI features. The record tests write a player to a text
// sink, feed text back through Load and compare the results. TakeEvents hands over the pending
// events and empties the list, so a bare call to it discards what the setup posted. The session,
// world grid, island transfer, GUI controller and glossary manager are reached through globals, so
// a test that points one of these at a local object or switches it over must put it back before it
// ends.
class GameSessionTest : public TPlayerFixture {};

TEST_F(GameSessionTest, CreatePlayersMakesTheThreeLightweightPlayersWithZeroNeutral) {
    TGameSession session;
    EXPECT_EQ(session.GetNeutralPlayer(), nullptr);
    session.CreatePlayers();
    ASSERT_EQ(session.GetPlayers().size(), 3u);
    EXPECT_EQ(session.GetPlayers()[0]->GetPlayerID(), 0);
    EXPECT_EQ(session.GetPlayers()[1]->GetPlayerID(), 1001);
    EXPECT_EQ(session.GetPlayers()[2]->GetPlayerID(), 1002);
    // The neutral player is not a fourth object but the first in the list, the one with ID 0.
    EXPECT_EQ(session.GetNeutralPlayer(), session.GetPlayers()[0]);
    for (TPlayer* player : session.GetPlayers()) {
        EXPECT_FALSE(player->IsFull());
        EXPECT_EQ(player->GetSecurityNetworks(), nullptr);
        EXPECT_EQ(player->GetRecruitmentInterval(), 0);
    }
    ASSERT_NE(session.GetLightingManager(), nullptr);
    EXPECT_TRUE(session.GetLightingManager()->IsInitialised());
    session.DestroyLightingManager();
    EXPECT_EQ(session.GetLightingManager(), nullptr);
    EXPECT_EQ(session.GetIndoorLighting(), nullptr);
    // The neutral pointer refers into the list, so it has to be cleared together with it or it
    // would dangle.
    session.DestroyPlayers();
    EXPECT_TRUE(session.GetPlayers().empty());
    EXPECT_EQ(session.GetNeutralPlayer(), nullptr);
}

TEST_F(GameSessionTest, ALoadedPlayerZeroIsReportedAndFindPlayerKeepsTheNeutralOne) {
    TGameSession session;
    session.CreatePlayers();
    // The capture has to exist before LoadPlayer runs, as the duplicate ID is reported during that
    // call.
    TDebugCapture capture;
    TTextSource source("PlayerName=Level zero\nCash=10\n-----\n");
    TPlayer* loaded = session.LoadPlayer(source.Filter(), 0);
    EXPECT_NE(capture.Text().find("a player with ID 0 exists already"), std::string::npos) << capture.Text();
    EXPECT_EQ(loaded->GetName(), "Level zero");
    // Two players now carry ID 0. The search gives the neutral one, and the loaded one is still
    // reachable through the pointer LoadPlayer returned.
    EXPECT_EQ(session.FindPlayer(0), session.GetNeutralPlayer());
    EXPECT_NE(session.FindPlayer(0), loaded);
    // MatchKeyword gives the index of the keyword found on the next line, so 0 means the dashes
    // are still unread after the player's lines.
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "---"), 0) << "the end line stays for the level reader";
    session.FinishLoadingPlayers();
    EXPECT_EQ(session.GetLocalPlayer(), loaded) << "the last player becomes the local player";
    EXPECT_EQ(session.FindPlayer(5), nullptr);
    session.DestroyPlayers();
}

// Clearing the level puts them back: a level that switched saving off
// leaves it off for itself only.
TEST_F(GameSessionTest, GuiFeatureBytesFollowTheirBitsAndResetWithTheLevel) {
    // Uses the global session and not one of its own, because clearing the world grid below resets
    // the features of the global one.
    TGameSession& session = *GetGameSession();
    // 0x0F0C holds six bits: 0x0004, 0x0008 and 0x0100 to 0x0800. All are switched off, then 0x0C
    // brings two back, which leaves bytes 0 and 1 on and the other four off.
    session.SetGuiFeatures(0x0F0C, false);
    session.SetGuiFeatures(0x0C, true);
    const bool expected[6] = {true, true, false, false, false, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(session.GetGuiFeature(i), expected[i]) << i;
    // Bit 0x1000 belongs to none of the six bytes; it decides whether saving is allowed.
    session.SetGuiFeatures(0x1000, false);
    EXPECT_FALSE(session.IsSavingAllowed());
    GetWorldGrid().Clear();
    // The reset state is not all on: bytes 3 and 5 are off after it.
    const bool reset[6] = {true, true, true, false, true, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(session.GetGuiFeature(i), reset[i]) << i;
    EXPECT_FALSE(HudGlobals[0]);
    EXPECT_TRUE(HudGlobals[5]);
    EXPECT_TRUE(session.IsSavingAllowed());
}

TEST_F(GameSessionTest, GuiFeatureSwitchesReachTheControllerAndTheWorldMap) {
    TWorldGuiController controller;
    // The session finds the controller through this global, so it has to be set before the first
    // SetGuiFeatures.
    SetGameGuiController(&controller);
    AddDescription(1550, "LawAgency");
    auto* agency = dynamic_cast<TEntLawAgency*>(Make(1550));
    TGameSession session;
    // Each bit has its own target: 0x0001 the controller's input, 0x0002 the law agencies, 0x0010
    // mFeatureSwitch and 0x0080 mHudFeatureSwitch.
    session.SetGuiFeatures(0x0001 | 0x0010 | 0x0080 | 0x0002, false);
    EXPECT_FALSE(agency->IsEnabled());
    EXPECT_FALSE(controller.IsInputEnabled());
    EXPECT_FALSE(controller.mFeatureSwitch);
    // 0x0010 is left out here, so mFeatureSwitch stays off until the reset below turns it on.
    // 0x0040 is new and makes the island transfer available.
    session.SetGuiFeatures(0x0001 | 0x0002 | 0x0040 | 0x0080 | 0x1000, true);
    EXPECT_TRUE(controller.IsInputEnabled());
    EXPECT_TRUE(agency->IsEnabled());
    EXPECT_TRUE(GetIslandTransfer().IsAvailable());
    EXPECT_TRUE(controller.mHudFeatureSwitch);
    session.ResetGuiFeatures();
    EXPECT_TRUE(controller.mFeatureSwitch);
    EXPECT_TRUE(controller.mHudFeatureSwitch) << "0x0080 is not reset";
    EXPECT_TRUE(agency->IsEnabled()) << "0x0002 is not reset";
    // The controller lives on this test's stack, so the global must let go of it before the test
    // returns.
    SetGameGuiController(nullptr);
}

TEST_F(GameSessionTest, DifficultySettingsAreMadeOnce) {
    TGameSession session;
    // Compares addresses and not values: callers may keep the reference, since a second call gives
    // the same object.
    EXPECT_EQ(&session.GetDifficultySettings(), &session.GetDifficultySettings());
}

TEST_F(GameSessionTest, DestroyPlayersOnAnEmptySessionClearsThePointers) {
    TGameSession session;
    TPlayer* player = new TPlayer(3, true);
    // The player is made the local one without joining the session's list. DestroyPlayers
    // therefore only forgets the pointer, and the test still owns the player and deletes it.
    session.SetLocalPlayer(player);
    session.DestroyPlayers();
    EXPECT_EQ(session.GetLocalPlayer(), nullptr);
    delete player;
}

// --- The player's record ---

class PlayerRecordTest : public TPlayerFixture {
protected:
    // One description for each kind the record treats differently. The two minions each get a
    // DesiredMinionCount line, 600 is a character but no minion, and 700 is a kind that has no
    // availability at all.
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(100, "Minion");
        AddDescription(101, "Minion");
        AddDescription(200, "Scenery");
        AddDescription(210, "Object");
        AddDescription(300, "SetPiece");
        AddDescription(400, "Room");
        AddDescription(500, "Spawn");
        AddDescription(600, "Character");
        AddDescription(700, "AgentGroup");
    }
    std::string Save(TPlayer* player) {
        TTextSink sink;
        player->Save(sink.Filter());
        return sink.Text();
    }
};

TEST_F(PlayerRecordTest, AnIslandTransferSaveLeavesOutTheTransferLines) {
    TPlayer* player = MakeFullPlayer(4);
    player->SetName("Boss");
    player->SetPopulationLimit(12);
    // The second flag marks the entry as new, and it is this flag that the record writes after the
    // ID: 400 is saved as "400 0" and 200 as "200 1", though both are available.
    player->SetEntityAvailable(400, true, false, false);
    player->SetEntityAvailable(200, true, true, false);
    player->SetEntityAvailable(300, true, true, false);
    player->SetEntityAvailable(500, true, false, false);
    GetIslandTransfer().SetTransferring(true);
    std::string transfer = Save(player);
    // The whole text is compared, so the order of the lines counts too. Entries are grouped by map
    // and sorted by ID within it: 300 comes before 400 although 400 was set first. The population
    // limit of 12 is missing because a transfer does not carry it.
    EXPECT_EQ(transfer, "PlayerName=Boss\nCash=0\n"
                        "EntityAvailable=300 1\nEntityAvailable=400 0\n" // rooms: the set piece joins them
                        "EntityAvailable=200 1\n"                        // objects
                        "EntityAvailable=500 0\n"                        // other building blocks
                        "ResearchData=3\nm_researchCombinations=0\nSuggestedDescIDs=0\n"
                        "BlacklistedDescIDs=0\nPartialConsiderations=0\nm_categories=0\n"
                        "m_unlockedDescIDs=0\nEmpireStats2\n" // a transfer keeps no series
                        "m_stat[i]=0\nm_stat[i]=0\nm_stat[i]=0\nm_stat[i]=0\nm_stat[i]=0\nm_stat[i]=0\nm_stat[i]=0\n"
                        "Account(lo)=0\nAccount(hi)=0\nAccount(lo)=0\nAccount(hi)=0\nAccount(lo)=0\nAccount(hi)=0\n"
                        "EndEmpireStats=\n"
                        "MinionRecruitmentCost=0\nMinionRecruitmentRate=60\n"
                        "DesiredMinionCount=100,0\nDesiredMinionCount=101,0\n"
                        "SecondsSinceLastAutoSpawned=0\n");
    // The transfer object is shared by the whole program. Left switched on, it would shorten this
    // second save and those of later tests.
    GetIslandTransfer().SetTransferring(false);
    std::string full = Save(player);
    for (const char* line : {"Player=4\n", "DravexEntityID=0\n", "AlertStatus=0\n", "Objectives\n",
                             "MessageLogData=2\n", "PopulationLimit=12\n"})
        EXPECT_NE(full.find(line), std::string::npos) << line;
}

TEST_F(PlayerRecordTest, ARecordReadsBackAsItWasSaved) {
    TPlayer* player = MakeFullPlayer(4);
    player->SetName("Boss Two");
    player->SetDravexEntityID(77);
    player->SetEntityAvailable(210, true, false, false);
    player->SetKnownGlossary(9, true);
    player->SetWatchedVideo(8, true);
    player->AddAutoShowEntry(5);
    player->AddAutoShowEntry(3);
    player->SetRecruitment(2, 150, 30);
    player->SetDesiredMinionCount(FindEntityDescription(101), 4);
    player->SetPopulationLimit(20);
    player->GetEmpireStats()->AddToAccount(1, 700);
    // A negative amount has to survive being written as two halves, Account(lo) and Account(hi).
    player->GetEmpireStats()->AddToAccount(2, -40);
    player->GetEmpireStats()->AddToStat(3, 2);
    std::string saved = Save(player);
    // Load takes over after the record's first line, so that line is cut off. NextSection is added
    // to show where reading stops.
    TTextSource source(saved.substr(saved.find('\n') + 1) + "NextSection\n");
    TPlayer* copy = MakeFullPlayer(4);
    EXPECT_TRUE(bool(copy->Load(source.Filter())));
    // Saving the copy compares every line of the record at once, so a field that is written but
    // not read back shows up here.
    EXPECT_EQ(Save(copy), saved);
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "NextSection"), 0);
    EXPECT_NE(copy->GetResearch(), nullptr);
    // The figures themselves came back, not only their text.
    EXPECT_EQ(copy->GetEmpireStats()->GetAccount(1), 700);
    EXPECT_EQ(copy->GetEmpireStats()->GetAccount(2), -40);
    EXPECT_EQ(copy->GetEmpireStats()->GetStat(3), 2);
}

TEST_F(PlayerRecordTest, ACutStatisticsOrMessageLogBlockFailsTheRecord) {
    // The statistics stop after one account line. The first message log promises 99999999 entries
    // and has none; the second promises three and breaks off inside the first. Each must fail the
    // load and not pass as a shorter block.
    for (const char* text : {"EmpireStats2\nAccount=1\n", "MessageLogData=2\nm_history=99999999\n",
                             "MessageLogData=2\nm_history=3\nEventID=5\n"}) {
        TDebugCapture capture;
        TTextSource source(text);
        EXPECT_FALSE(bool(MakeFullPlayer(4)->Load(source.Filter()))) << text;
    }
}

TEST_F(PlayerRecordTest, AnOlderStatisticsBlockIsSkippedThroughItsAccountLines) {
    TPlayer* player = MakeFullPlayer(4);
    // The older block starts with EmpireStats without the 2 and has no end line. Load passes over
    // unknown lines up to the account lines and then over those, and Cash=12 shows that it stopped
    // at the right place.
    TTextSource source("EmpireStats\nSomething=1\nOther\nAccount0=5\nAccount1=6\nCash=12\n");
    player->Load(source.Filter());
    EXPECT_EQ(player->GetCash(), 12);
}

TEST_F(PlayerRecordTest, AStatisticsRecordOfAnotherSeriesSizeIsReportedAndSkipped) {
    TPlayer* writer = MakeFullPlayer(4);
    writer->GetEmpireStats()->AddToAccount(0, 55);
    std::string saved = Save(writer);
    size_t block = saved.find("EmpireStats2\n");
    ASSERT_NE(block, std::string::npos);
    // Cuts out the statistics block alone. The 16 is the length of "EndEmpireStats=" with its line
    // break, so the end line, which the reader needs to find the way out of a refused block, is
    // included.
    std::string stats = saved.substr(block, saved.find("EndEmpireStats=\n") + 16 - block);
    size_t count = stats.find("m_nSamples=41");
    ASSERT_NE(count, std::string::npos);
    // Only the first series is changed, from 41 samples to 40. One wrong size is enough to refuse
    // the whole record.
    stats.replace(count, 13, "m_nSamples=40");
    TPlayer* player = MakeFullPlayer(5);
    TDebugCapture capture;
    TTextSource source(stats + "Cash=12\n");
    EXPECT_TRUE(bool(player->Load(source.Filter())));
    EXPECT_EQ(player->GetCash(), 12) << "the lines after the record are read";
    // The block carries the 55 the writer booked on account 0, so a zero here means that nothing
    // of the refused block was taken over.
    EXPECT_EQ(player->GetEmpireStats()->GetAccount(0), 0) << "the fresh record is kept";
    EXPECT_EQ(player->GetEmpireStats()->GetSeries(0, 0).GetCapacity(), 41);
    EXPECT_NE(capture.Text().find("series size is not 41"), std::string::npos) << capture.Text();
}

TEST_F(PlayerRecordTest, BadValuesAreReportedAndIgnored) {
    TPlayer* player = MakeFullPlayer(4);
    TDebugCapture capture;
    // One fault to a line: an alert status above 2, a limit below -1, a desired count for a
    // character that is no minion, a desired count without its number, and an ID without a
    // description. Cash comes last to show that none of them ends the load.
    TTextSource source("AlertStatus=5\nPopulationLimit=-7\nDesiredMinionCount=600,3\nDesiredMinionCount=100\n"
                       "EntityAvailable=99999 1\nCash=12\n");
    player->Load(source.Filter());
    EXPECT_EQ(player->GetAlertStatus(), 0);
    EXPECT_EQ(player->GetPopulationLimit(), -1);
    EXPECT_EQ(player->GetDesiredMinionCountByIndex(0), 0);
    EXPECT_FALSE(player->IsEntityAvailable(99999));
    EXPECT_EQ(player->GetCash(), 12);
    EXPECT_NE(capture.Text().find("alert status 5 is none of 0, 1, 2"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("population limit -7 is below -1"), std::string::npos);
    EXPECT_NE(capture.Text().find("a description ID and a count were expected"), std::string::npos);
}

// --- Availability ---

TEST_F(PlayerRecordTest, AvailabilityPostsForNewObjectsAndRoomsOnlyOnce) {
    TPlayer* player = MakeLocalPlayer();
    // Throws away the events posted while the player was made, so that the list below holds only
    // those of the two calls.
    TakeEvents();
    EXPECT_TRUE(player->SetEntityAvailable(210, true, true, true));
    EXPECT_TRUE(player->SetEntityAvailable(400, true, true, false));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_NEW_OBJECTS", "EVENT_NEW_ROOMS"}));
    // Both calls posted an event, but only the one for 210 had its last flag set, and that flag is
    // what adds an entry to the message log's new alerts.
    ASSERT_EQ(player->GetMessageLog()->m_newAlerts.size(), 1u);
    EXPECT_EQ(player->GetMessageLog()->m_newAlerts.front().DescID, 210u);
    // The flag is cleared first so that the next call, which passes it as set, would be caught
    // overwriting it.
    player->SetNewFlag(210, false);
    EXPECT_TRUE(player->SetEntityAvailable(210, true, true, true));
    EXPECT_TRUE(TakeEvents().empty()) << "already available: nothing is posted";
    EXPECT_FALSE(player->IsNew(210)) << "and the stored flag stays";
    // The result tells whether the description belongs to an availability map, not whether
    // anything changed: the repeated call for 210 above returned true, while an agent group and an
    // unknown ID give false.
    EXPECT_FALSE(player->SetEntityAvailable(700, true, true, false)) << "an agent group is in no map";
    EXPECT_FALSE(player->SetEntityAvailable(12345, true, true, false));
    EXPECT_TRUE(player->SetEntityAvailable(210, false, true, false));
    EXPECT_FALSE(player->IsEntityAvailable(210));
    // Scenery is offered only when a tile pattern set links to it.
    auto* scenery = dynamic_cast<TEntSceneryDescription*>(FindEntityDescription(200));
    ASSERT_NE(scenery, nullptr);
    // The "for 200" in the pattern line is what links the set to scenery 200.
    TPatternSet* set = worldtest::ReadPatternSet("IsTileSetIndifferent\nOverlayPattern=1,1 for 200\n*\n", "Offer.pat");
    scenery->SetPatternSet(set);
    // 210 was made unavailable just before, so it would turn up as available if this call offered
    // it. Rooms and set pieces need no pattern set, and the spawn, 500, is not offered either.
    player->MakeAllAvailable();
    // The description lets go of the set before the test gives up its reference, so it never
    // points at a freed set.
    scenery->SetPatternSet(nullptr);
    set->ReleaseRef();
    EXPECT_FALSE(player->IsEntityAvailable(210)) << "an object no tile pattern set links to";
    EXPECT_TRUE(player->IsEntityAvailable(200));
    EXPECT_TRUE(player->IsEntityAvailable(300));
    EXPECT_TRUE(player->IsEntityAvailable(400));
    EXPECT_FALSE(player->IsEntityAvailable(500));
    player->MakeAllUnavailable();
    EXPECT_FALSE(player->IsEntityAvailable(400));
}

// --- Money ---

class PlayerMoneyTest : public TPlayerFixture {
protected:
    // Only the description of a strong room is added, not a room, so a player starts each test
    // with nowhere to keep money.
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(50, "StrongRoom");
        mPlayer = MakeLocalPlayer();
    }
    TPlayer* mPlayer = nullptr;
};

TEST_F(PlayerMoneyTest, DepositsFillTheFirstStrongRoomBeforeTheNext) {
    mPlayer->AddMoney(1, 500);
    EXPECT_EQ(mPlayer->GetCash(), 0) << "no strong room: the money is lost";
    // Without tiles a room holds only small change.
    TEntStrongRoom* first = MakeStrongRoom(50, mPlayer, 0, 20);
    TEntStrongRoom* second = MakeStrongRoom(50, mPlayer, 1, 0);
    // The first room already holds 20 and is full at 499, so it takes 479 of the 700 and the
    // remaining 221 go to the second. Cash is the sum over the rooms, 499 + 221 = 720.
    mPlayer->AddMoney(1, 700);
    EXPECT_EQ(first->GetMoney(), 499);
    EXPECT_EQ(second->GetMoney(), 221);
    EXPECT_EQ(mPlayer->GetCash(), 720);
    // The account shows 700 and not 1200: the 500 that found no room were not booked, and neither
    // were the 20 the room was made with.
    EXPECT_EQ(mPlayer->GetEmpireStats()->GetAccount(1), 700);
    // Withdrawals empty the rooms in the same order: 499 come from the first and 101 from the
    // second, which leaves 221 - 101 = 120.
    mPlayer->RemoveMoney(0, 600);
    EXPECT_EQ(first->GetMoney(), 0);
    EXPECT_EQ(second->GetMoney(), 120);
    mPlayer->RemoveMoney(0, 1000);
    EXPECT_EQ(mPlayer->GetCash(), 0) << "a withdrawal takes what there is";
}

TEST_F(PlayerMoneyTest, OutOfCashMessagesWaitTheirInterval) {
    TRunningGameClock clock;
    TakeEvents();
    mPlayer->NotifyOutOfCash(nullptr);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_OUT_OF_MONEY"}));
    clock.Step(19.0);
    mPlayer->NotifyOutOfCash(nullptr);
    EXPECT_TRUE(TakeEvents().empty());
    // The clock is now 20.5 past the first message and only 1.5 past the refused try. The message
    // comes, so a refused try does not start the wait again.
    clock.Step(1.5);
    mPlayer->NotifyOutOfCash(nullptr);
    EXPECT_EQ(TakeEvents().size(), 1u);
    // A new player has no wait running, so the silence comes from its not being the local one.
    MakeFullPlayer(8)->NotifyOutOfCash(nullptr);
    EXPECT_TRUE(TakeEvents().empty()) << "only the local player is told";
}

// --- Alerts ---

TEST_F(PlayerRecordTest, AmberTwiceOnTheLocalPlayerPlaysOnceThenFadesOut) {
    TPlayer* player = MakeLocalPlayer();
    TEntity* character = Make(600);
    character->AddToGame(player);
    TakeEvents();
    const uint32_t amber = TResource::StrToID("alerts-general-amber");
    player->SetAlertStatus(1);
    EXPECT_EQ(mSounds.mPlayed, (std::vector<uint32_t>{amber}));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_ALERT_AMBER"}));
    const uint32_t playing = player->GetAlertSound();
    EXPECT_TRUE(mSounds.IsStillPlaying(playing));
    // Setting amber again while its sound plays works as a switch: the sound is faded out, its
    // handle goes back to 0, and neither a new sound nor an event follows.
    player->SetAlertStatus(1);
    EXPECT_EQ(mSounds.mPlayed.size(), 1u);
    EXPECT_EQ(mSounds.mFades, (std::vector<std::pair<uint32_t, float>>{{playing, 1.0f}}));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(player->GetAlertSound(), 0u);
    // The handle is 0 now while the status is still amber, so the same call starts the sound
    // again.
    player->SetAlertStatus(1);
    EXPECT_EQ(mSounds.mPlayed, (std::vector<uint32_t>{amber, amber})) << "no sound playing and not green: restarted";
    MakeFullPlayer(9)->SetAlertStatus(2);
    EXPECT_EQ(mSounds.mPlayed.size(), 2u) << "other players make no sound";
}

TEST_F(PlayerMoneyTest, UndeliverableCashWaitsForABusyDelivery) {
    TRunningGameClock clock;
    AddDescription(13009, "Object");
    auto* delivery = dynamic_cast<TEntScenery*>(Make(13009));
    ASSERT_NE(delivery, nullptr);
    // Status 7 stands for a delivery under way and 0 for one that is free again. The message is
    // held back in the first case.
    delivery->SetStatus(7);
    TakeEvents();
    mPlayer->NotifyUndeliverableCash(delivery);
    EXPECT_TRUE(TakeEvents().empty()) << "a delivery is under way";
    delivery->SetStatus(0);
    // Drops whatever the status change may have posted, so that the next check sees only the
    // notification.
    TakeEvents();
    // The try made during the delivery posted nothing but still started the interval, unlike the
    // out of cash message, whose refused tries do not count.
    mPlayer->NotifyUndeliverableCash(delivery);
    EXPECT_TRUE(TakeEvents().empty()) << "the interval runs from the last try";
    clock.Step(31.0);
    mPlayer->NotifyUndeliverableCash(delivery);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_MONEY_UNDELIVERABLE"}));
}

// --- Per frame and the cursor ---

TEST_F(PlayerRecordTest, TheFrameRestoresTheGlossaryAndShowsAutoShowEntries) {
    TPlayer* player = MakeLocalPlayer();
    const uint32_t page = TResource::StrToID("pistol.txt");
    const uint32_t video = TResource::StrToID("intro.md");
    // The record names glossary pages, videos and events by the IDs of their names, so the text is
    // put together from the same StrToID values that the glossary looks up.
    TTextSource source("KnownGlossary=" + std::to_string(page) + "\nWatchedVideo=" + std::to_string(video) +
                       "\nAutoShowEntry=" + std::to_string(video) +
                       "\nAutoShowEntry=" + std::to_string(TResource::StrToID("EVENT_PISTOL")) + "\n");
    player->Load(source.Filter());
    // With no glossary manager there is nothing to restore into. The loaded entries have to be
    // kept for a later frame and not dropped.
    player->Process();
    EXPECT_TRUE(player->IsGlossaryKnown(page)) << "without a glossary manager the entries stay";
    TGlossaryManager glossary;
    glossary.ReadLines({"EVENT_PISTOL,Weapons,Pistol,pistol.txt", "EVENT_INTRO,,Intro,intro.md"});
    // Cleared by hand so that the flag can only come back through the restoring in Process.
    glossary.FindEntry(page)->mKnown = false;
    SetGlossaryManager(&glossary);
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    player->Process();
    EXPECT_TRUE(glossary.FindEntry(page)->mKnown) << "the saved entry IDs are restored as they are";
    EXPECT_TRUE(player->IsGlossaryKnown(page));
    EXPECT_TRUE(player->IsGlossaryKnown(video)) << "a watched video is known";
    EXPECT_EQ(player->GetAutoShowEntries().size(), 2u) << "entries wait for play's default state";
    // Auto-show entries are held back until the default state is on top, so that no page opens
    // over another screen.
    controller.PushUIState(&GetDefaultUIState(), -1);
    player->Process();
    EXPECT_EQ(glossary.GetOpenVideo(), 0u) << "the first is a watched video";
    // The watched video was passed over in the frame before. This one takes the second entry, the
    // event EVENT_PISTOL, and opens the page that stands on the same glossary line.
    player->Process();
    EXPECT_EQ(glossary.GetOpenPage(), page);
    EXPECT_TRUE(player->GetAutoShowEntries().empty());
    EXPECT_GT(player->GetEmpireStats()->GetTimeUntilNextSample(0).GetValue(), 0) << "the frame sampled the statistics";
    // The glossary and the controller are locals of this test, so both globals are cleared before
    // they go out of scope.
    SetGlossaryManager(nullptr);
    SetGameGuiController(nullptr);
}

TEST_F(PlayerRecordTest, AvatarBonusesFollowItsAbility) {
    TPlayer* player = MakeFullPlayer(4);
    EXPECT_EQ(player->GetShortStayAgentsFactor(), 1.0f);
    // The modifier is a percentage: 25 gives a reduction of 1 - 0.25 = 0.75 and an increase of 1 +
    // 0.25 = 1.25. An avatar has one ability, and the factors of the others stay at 1.
    AddDescription(601, "Dravex", "BonusAbilityType=LoyalWorkers\nBonusAbilityModifier=25\n");
    AddDescription(602, "Dravex", "BonusAbilityType=ShortStayAgents\nBonusAbilityModifier=25\n");
    TEntity* avatar = Make(601);
    player->SetDravexEntityID(avatar->GetEntityID());
    EXPECT_EQ(player->GetLoyalWorkersReduction(), 0.75f);
    EXPECT_EQ(player->GetLoyalWorkersIncrease(), 1.25f);
    EXPECT_EQ(player->GetShortStayAgentsFactor(), 1.0f);
    TEntity* other = Make(602);
    player->SetDravexEntityID(other->GetEntityID());
    EXPECT_EQ(player->GetShortStayAgentsFactor(), 0.75f);
    // The player's avatar ID is not set again here. Destroying the avatar is enough to end its
    // bonus.
    other->Destroy();
    EXPECT_EQ(player->GetShortStayAgentsFactor(), 1.0f);
    player->SetDravexEntityID(Make(600)->GetEntityID());
    EXPECT_EQ(player->GetLoyalWorkersIncrease(), 1.0f) << "a character that is no avatar gives no bonus";
}

TEST_F(PlayerRecordTest, APlayerOwnsItsSceneryAndNoOtherKind) {
    TPlayer* player = MakeFullPlayer(4);
    TEntity* plain = Make(210);
    plain->AddToGame(player);
    // An Object is a kind of scenery, and AddToGame with the player is what makes the player its
    // owner.
    EXPECT_TRUE(player->OwnsEntity(plain));
    EXPECT_FALSE(player->OwnsEntity(Make(700)));
}

} // namespace
