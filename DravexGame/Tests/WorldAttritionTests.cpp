// World attrition: the roll against the risk modifier with its shared pool
// of rerolls, lost minions and henchmen sent home, attrition pieces that
// attach their modifiers, roll at their interval, post their losses and
// expire, and the piece's record.
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "TarnBase/General/Console.h"

#include <algorithm>

namespace {

using namespace worldmaptest;

class WorldAttritionTest : public TWorldMapFixture {
protected:
    static constexpr uint32_t kPiece = 60600;

    void SetUp() override {
        TWorldMapFixture::SetUp();
        // Equal minimum and maximum durations fix the running time at 100. The three modifiers
        // differ in value, so a mix-up between them would show.
        AddDescription(kPiece, "WorldAttrition",
                       "MinDuration=100\nMaxDuration=100\nAttritionInterval=10\nAttritionRiskModifier=0\n"
                       "JusticeModifier=5\nAOITimeModifier=-7\nAOIRiskModifier=9\n");
    }
    void TearDown() override {
        // The flag is global and one test turns it on, so it is cleared here for the tests that
        // follow.
        DF_WorldMapShowAttritionWorking = false;
        TWorldMapFixture::TearDown();
    }
    std::string ManagerText() const override { return TWorldMapFixture::ManagerText() + "HenchmanReturnDelay=60\n"; }

    // The roll the next game random number gives, 0 to 99.
    static int32_t NextRoll(TMTRand& random) { return int32_t(((random.iRand32() & 0xFFFF) * 100) >> 16); }

    TEntWorldAttrition* Piece(TEntWorldRegion* region) {
        return dynamic_cast<TEntWorldAttrition*>(region->CreateAttritionPiece(kPiece, 1));
    }
};

TEST_F(WorldAttritionTest, AMinionSurvivesARollOfAtLeastChanceTimes100OverRiskPlus100) {
    // A minion is lost when its roll is below chance x 100 / (risk + 100). For 30 and 50 that is
    // 3000 / 150 = 20: a roll of 19 loses it, 20 saves it. A risk of -100 would divide by zero, so
    // there the outcome depends only on whether there is any chance at all.
    struct {
        int32_t chance, risk, needs;
    } cases[] = {
        {30, 50, 20},    // m 150
        {60, -50, 120},  // m 50: every roll fails
        {10, -100, 100}, // m 0: any chance fails every roll
        {0, -100, 0},    // m 0 and no chance: every roll survives
    };
    uint32_t id = 60610;
    for (const auto& c : cases) {
        AddMinion(id, "ChanceOfPerishing=" + std::to_string(c.chance) + "\nPerishModifier=0\n");
        for (int i = 0; i < 8; ++i) {
            TEntWorldRegion* region = Region(0);
            TEntCharacter* minion = Arrive(region, id);
            // The copy is taken after the minion has arrived and just before the roll, so numbers
            // drawn while setting up cannot shift the prediction. With a PerishModifier of 0 there
            // are no rerolls, and one number decides.
            TMTRand next = GetGameRandom();
            int32_t roll = NextRoll(next);
            std::map<uint32_t, int32_t> deaths;
            bool lost = Manager()->RollAttrition({minion}, c.risk, region, deaths);
            EXPECT_EQ(lost, roll < c.needs) << c.chance << " " << c.risk << " rolled " << roll;
            // Reading a missing id inserts a zero, so a survivor compares equal to 0.
            EXPECT_EQ(deaths[id], lost ? 1 : 0);
            // The manager's roll leaves the lost minion in the region, so it is cleared before the
            // next round. The region's own RollAttrition, used below, leaves none behind.
            region->RemoveLostMinions();
        }
        ++id;
    }
}

TEST_F(WorldAttritionTest, RerollsAreOnePoolForEveryMinionOfTheRoll) {
    // Only this minion brings rerolls, two of them, and a chance of 100 at risk 0 fails every
    // roll. The second brings none and still gets one from the pool.
    AddMinion(60620, "ChanceOfPerishing=100\nPerishModifier=2\n");
    AddMinion(60621, "ChanceOfPerishing=100\nPerishModifier=0\n");
    TEntWorldRegion* region = Region(2);
    TEntCharacter* first = Arrive(region, 60620);
    TEntCharacter* second = Arrive(region, 60621);
    first->AddRef(); // to look at them once they are lost
    second->AddRef();
    DF_WorldMapShowAttritionWorking = true;
    consoletest::TConsoleTyping console;
    GetConsole()->ClearMessages();
    TMTRand expected = GetGameRandom();
    std::map<uint32_t, int32_t> deaths;
    EXPECT_TRUE(region->RollAttrition(0, deaths));
    // Two minions with two rolls each use four numbers. If the copy's fifth number equals the
    // game's next one, exactly four were drawn.
    for (int i = 0; i < 4; ++i) expected.iRand32();
    EXPECT_EQ(GetGameRandom().iRand32(), expected.iRand32()) << "each minion rolled twice from the pool of 2";
    std::vector<std::string> lines;
    for (const auto& message : GetConsole()->GetMessages()) lines.push_back(message.Text.GetData());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Rerolling (1 rerolls remain.)"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Rerolling (0 rerolls remain.)"), lines.end());
    EXPECT_EQ(deaths, (std::map<uint32_t, int32_t>{{60620, 1}, {60621, 1}}));
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_TRUE(second->IsDestroyed());
    first->Release();
    second->Release();
    EXPECT_TRUE(region->GetMinions().empty());
    EXPECT_EQ(Manager()->GetAwayCount(60620), -1) << "a lost minion is no longer away";
    EXPECT_EQ(GetWorldAttritionLosses(), 2);
}

TEST_F(WorldAttritionTest, ALostHenchmanComesHomeAfterTheShortenedDelay) {
    AddDescription(60630, "Henchman", "ChanceOfPerishing=100\nPerishModifier=0\n");
    TEntWorldRegion* region = Region(1);
    TEntCharacter* henchman = Arrive(region, 60630);
    // The 90 shortens the delay of 60 from ManagerText to a tenth, 6, but no less than a quarter
    // is kept, so 15 remain. It is added before the roll that sends the henchman home.
    Manager()->AddWorldModifier(2, 90);
    std::map<uint32_t, int32_t> deaths;
    EXPECT_TRUE(region->RollAttrition(0, deaths));
    EXPECT_FALSE(henchman->IsDestroyed()) << "never killed";
    EXPECT_TRUE(region->GetMinions().empty());
    ASSERT_EQ(Manager()->GetReturningHenchmen().size(), 1u);
    EXPECT_FLOAT_EQ(Manager()->GetReturningHenchmen()[0].mDelay, 15.0f) << "60 x max(0.25, 0.10)";
    EXPECT_EQ(Manager()->GetCommittedCount(60630), -1);
}

TEST_F(WorldAttritionTest, APieceAttachesRollsAtItsIntervalPostsItsLossesAndExpires) {
    AddMinion(60640, "ChanceOfPerishing=100\nPerishModifier=0\n");
    TEntWorldRegion* region = Region(4);
    Arrive(region, 60640);
    Arrive(region, 60640);
    TEntWorldAttrition* piece = Piece(region);
    ASSERT_NE(piece, nullptr);
    piece->AddRef(); // to look at it once it has gone
    EXPECT_EQ(piece->GetRegion(), region);
    EXPECT_FLOAT_EQ(piece->GetTimeToRun(), 100.0f);
    EXPECT_EQ(region->GetJusticeModifier(), 5);
    EXPECT_EQ(region->GetActRiskModifier(), 9);

    Frame(piece, 9.0);
    EXPECT_EQ(region->GetMinions().size(), 2u) << "before the interval";
    // The clock goes from 9 to 34 in one frame and passes the ticks at 10, 20 and 30. All of them
    // have to run, and the two that find nobody must not post an event.
    Frame(piece, 25.0);
    EXPECT_TRUE(region->GetMinions().empty()) << "the first tick took both; the next two rolled nobody";
    const TWorldEventLog& log = Manager()->GetEventLog();
    ASSERT_EQ(log.GetRecords().size(), 1u);
    const TWorldEvent& record = *log.GetRecords()[0];
    EXPECT_EQ(record.GetEventType(), 1);
    EXPECT_EQ(record.GetSubject(), piece);
    EXPECT_EQ(record.GetRegion(), region);
    EXPECT_EQ(record.GetDeathList(), (std::map<uint32_t, int32_t>{{60640, 2}}));
    // The event keeps the count from before the losses, 2, beside the death list.
    EXPECT_EQ(record.GetInitialState().at(60640).mPresent, 2);

    // A region in hiding is never rolled.
    Arrive(region, 60640);
    region->SetActivity(TEntWorldRegion::Hiding);
    Frame(piece, 10.0);
    EXPECT_EQ(region->GetMinions().size(), 1u);

    std::string text = enttest::SavedRecord(piece);
    // The frames so far add up to 9 + 25 + 10 = 44, so 56 of the 100 remain.
    EXPECT_NE(text.find("Region=" + std::to_string(region->GetEntityID()) + "\nTimeToRun=56.000000\n"),
              std::string::npos)
        << text;
    // The copy is made bare and gets its region and remaining time from the record. Saving it
    // again must give the same text.
    auto* copy = dynamic_cast<TEntWorldAttrition*>(Make(kPiece));
    enttest::TTextSource source(text);
    copy->Load(source.Filter());
    copy->PostLoad();
    EXPECT_EQ(enttest::SavedRecord(copy), text);
    EXPECT_EQ(region->GetJusticeModifier(), 10) << "a loaded piece adds its modifiers again";
    copy->Destroy();
    EXPECT_EQ(region->GetJusticeModifier(), 5);

    // Passes the remaining 56 by one, so the piece expires in this frame and takes its modifiers
    // off the region.
    Frame(piece, 57.0);
    EXPECT_TRUE(piece->IsDestroyed()) << "its time ran out";
    EXPECT_EQ(region->GetJusticeModifier(), 0);
    EXPECT_EQ(region->GetActTimeModifier(), 0);
    piece->Release();
}

} // namespace
