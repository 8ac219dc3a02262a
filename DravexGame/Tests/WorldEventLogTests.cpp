// The world event log's records: posted to the manager, written after its
// "EventQueue" line with time stamps relative to the game time, read back
// up to the next block, and resolved after loading, dropping records whose
// entities are gone.
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/WorldMap/WorldEventLog.h"
#include "TestSupport/DebugCapture.h"

namespace {

using namespace worldmaptest;

class WorldEventLogTest : public TWorldMapFixture {
protected:
    // Makes a second manager beside the one under test and feeds it the saved text with an
    // unrelated line behind it. Load has to stop at that line and leave it as the current keyword,
    // which MatchKeyword confirms with index 0. Records find their entities in PostLoad, so it
    // runs before the copy is handed back. The caller destroys the copy.
    TEntWorldDominationManager* Loaded(const std::string& text) {
        auto* copy = dynamic_cast<TEntWorldDominationManager*>(Make(kManager));
        enttest::TTextSource source(text + "NextBlock\n");
        copy->Load(source.Filter());
        EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "NextBlock"), 0) << "the next block's line is left";
        copy->PostLoad();
        return copy;
    }
};

TEST_F(WorldEventLogTest, RecordsRoundTripWithTimesRelativeToTheGameTime) {
    // A game time of 500 puts both events in the past: the stamp 470 is saved as 470 - 500 = -30.
    mClock.Step(500.0);
    TEntWorldDominationManager* manager = Manager();
    TEntity* piece = Make(kAttritionPiece);
    TEntity* act = Make(kAttritionPiece);
    TRegionMinionStates initial{{60700, TRegionMinionState{2, 1, 0}}};
    auto attrition = std::make_unique<TWorldAttritionEvent>(470.0f, piece, Region(2), initial);
    attrition->SetDeathList({{60700, 1}});
    manager->PostWorldEvent(std::move(attrition));
    manager->PostWorldEvent(std::make_unique<TWorldActOutcomeEvent>(480.0f, act, true, Region(3), initial));
    EXPECT_FLOAT_EQ(manager->GetEventLog().GetPreviousTime(), 469.0f) << "a second before the first";
    EXPECT_EQ(piece->GetRefCount(), 2) << "the record holds its piece";

    std::string text = enttest::SavedRecord(manager);
    const std::string regionID = std::to_string(Region(2)->GetEntityID());
    EXPECT_NE(text.find("EventQueue\nEventType=1\nTimeStamp=-30.000000\nRegion=" + regionID +
                        "\nDeathList\nDeaths=60700,1\nInitialState\nRegionMinionState=60700,2,1,0\nAttrition=" +
                        std::to_string(piece->GetEntityID()) + "\nEventType=2\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("AOI=" + std::to_string(act->GetEntityID()) + "\nSuccess\n---\n"), std::string::npos);

    TEntWorldRegion* region = Region(2);
    TEntWorldDominationManager* copy = Loaded(text);
    const auto& records = copy->GetEventLog().GetRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FLOAT_EQ(records[0]->GetTimeStamp(), 470.0f);
    EXPECT_EQ(records[0]->GetRegion(), region);
    EXPECT_EQ(records[0]->GetSubject(), piece);
    EXPECT_EQ(records[0]->GetDeathList(), (TDeathCounts{{60700, 1}}));
    EXPECT_EQ(records[1]->GetSubject(), act);
    EXPECT_TRUE(dynamic_cast<TWorldActOutcomeEvent&>(*records[1]).GetSuccess());
    // Make's reference, the first manager's record and the copy's record add up to 3, so loading
    // takes a reference of its own.
    EXPECT_EQ(piece->GetRefCount(), 3);
    // The clock has not moved since the first save, so the offsets come out the same and the two
    // texts can be compared whole.
    EXPECT_EQ(enttest::SavedRecord(copy), text);

    // Written later, the same record lies further back.
    mClock.Step(20.0);
    EXPECT_NE(enttest::SavedRecord(manager).find("TimeStamp=-50.000000"), std::string::npos);

    // The transfer flag sits in a shared object, so it goes back to false right after the check;
    // left on, it would keep the event block out of later saves.
    GetIslandTransfer().SetTransferring(true);
    EXPECT_EQ(enttest::SavedRecord(manager).find("EventQueue"), std::string::npos) << "not in a transfer";
    GetIslandTransfer().SetTransferring(false);
    copy->Destroy();
}

TEST_F(WorldEventLogTest, RecordsOfGoneEntitiesOrUnknownTypesAreDroppedAfterLoading) {
    TEntWorldDominationManager* manager = Manager();
    TEntity* piece = Make(kAttritionPiece);
    manager->PostWorldEvent(std::make_unique<TWorldAttritionEvent>(0.0f, piece, Region(0), TRegionMinionStates()));
    manager->PostWorldEvent(std::make_unique<TWorldAttritionEvent>(0.0f, piece, Region(1), TRegionMinionStates()));
    // The saved text is altered below, not the objects. The first replacement swaps ten characters
    // for fourteen, which puts 9999 in front of the id's digits: an id of 12 would read 999912.
    std::string text = enttest::SavedRecord(manager);
    // The first record's piece is gone; the second is of a type not known.
    text.replace(text.find("Attrition="), 10, "Attrition=9999");
    // Searching from the end hits the second record, so the first keeps its valid type and fails
    // on its missing entity instead.
    text.replace(text.rfind("EventType=1"), 11, "EventType=7");
    TDebugCapture capture;
    TEntWorldDominationManager* copy = Loaded(text);
    EXPECT_TRUE(capture.Has("EventType 7 is not 1 or 2")) << capture.Text();
    EXPECT_TRUE(copy->GetEventLog().IsEmpty());
    // Make's reference and the first manager's two records give 3; a record dropped by the copy
    // must not leave a reference behind.
    EXPECT_EQ(piece->GetRefCount(), 3) << "the copy holds none";
    copy->Destroy();
}

} // namespace
