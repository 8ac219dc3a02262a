// The players' objectives: status changes with their events, feedback and
// the end of the game, subtree removal, the list's block in the player's
// record, and the objective details table.
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enttest::TTextSink;
using enttest::TTextSource;
using Strings = std::vector<std::string>;

// Turns a readable name into the number that the list and the details table use as a key. The same
// name gives the same number on each call, so the tests can compare IDs without storing them.
uint32_t ID(const char* name) { return TResource::StrToID(name); }

class ObjectiveListTest : public enttest::TPlayerFixture {
protected:
    // The base set-up has to run before MakeLocalPlayer. mList is the player's own list, not a
    // copy, so a test that changes it changes what the player would save, and no test deletes it.
    void SetUp() override {
        TPlayerFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        mList = mPlayer->GetObjectives();
    }
    void TearDown() override {
        // This also runs after tests that never called ConfigureEnd, so it must accept that no
        // configuration was set.
        ReleaseGameConfig();
        TPlayerFixture::TearDown();
    }
    // Statuses by ID, in list order.
    std::vector<std::pair<uint32_t, int32_t>> Statuses() const {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const TObjective& objective : mList->GetObjectives()) out.push_back({objective.mID, objective.mStatus});
        return out;
    }
    // The end objective "END" in a configuration whose requested state is
    // the current one unless pending.
    void ConfigureEnd(bool pending) {
        // The new configuration is handed to SetGameConfig and is not deleted here. A test may
        // call this twice, and the second configuration then takes the place of the first. With
        // pending the states are 1 and 4, which differ; without it both are 1, so no change is
        // under way.
        auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
        config->EndObjectives.push_back(ID("END"));
        config->State = 1;
        config->RequestedState = pending ? 4 : 1;
        SetGameConfig(config);
    }

    TPlayer* mPlayer = nullptr;
    TObjectiveList* mList = nullptr;
};

TEST_F(ObjectiveListTest, CompletingPostsTheGeneralEventThenOneForItsDepth) {
    // ROOT <- CHILD <- GRAND <- DEEP, and ORPHAN whose parent is not listed.
    mList->SetStatus(ID("ROOT"), 1, 0);
    // The third argument is the parent's ID, and 0 means no parent. It counts when the objective
    // is first listed.
    mList->SetStatus(ID("CHILD"), 1, ID("ROOT"));
    mList->SetStatus(ID("GRAND"), 1, ID("CHILD"));
    mList->SetStatus(ID("DEEP"), 1, ID("GRAND"));
    mList->SetStatus(ID("ORPHAN"), 1, ID("NOT_LISTED"));
    // Five additions give five events. TakeEvents also empties the queue, which is why each case
    // below sees just the two events of its own completion.
    EXPECT_EQ(TakeEvents(), Strings(5, "EVENT_OBJECTIVE_AVAILABLE"));

    struct TCase {
        const char* id;
        const char* depthEvent;
        bool feedback;
    };
    // The second event depends on whether a listed parent exists, not on how deep the objective
    // stands: CHILD is one link below ROOT and DEEP is three, yet both count as secondary.
    const TCase cases[] = {
        {"ROOT", "EVENT_PRIMARY_OBJECTIVE_COMPLETED", false},   {"CHILD", "EVENT_SECONDARY_OBJECTIVE_COMPLETED", true},
        {"GRAND", "EVENT_SECONDARY_OBJECTIVE_COMPLETED", true}, {"DEEP", "EVENT_SECONDARY_OBJECTIVE_COMPLETED", true},
        {"ORPHAN", "EVENT_PRIMARY_OBJECTIVE_COMPLETED", false}, // a missing parent ends the chain
    };
    for (const TCase& c : cases) {
        // Without the reset, GRAND would pass on the SubObjective value that CHILD left behind.
        ResetObjectiveFeedbackState();
        // The parent passed here is 0 although CHILD, GRAND and DEEP have one; the list has to go
        // by the parent it stored. Completed entries stay listed, so ROOT, completed first, still
        // makes CHILD a secondary objective.
        mList->SetStatus(ID(c.id), 2, 0);
        EXPECT_EQ(TakeEvents(), (Strings{"EVENT_OBJECTIVE_COMPLETED", c.depthEvent})) << c.id;
        EXPECT_EQ(GetObjectiveFeedbackState(),
                  c.feedback ? TObjectiveFeedback::SubObjective : TObjectiveFeedback::Objective)
            << c.id;
        EXPECT_EQ(mList->GetStatus(ID(c.id)), 2) << c.id;
    }
    EXPECT_EQ(mList->GetObjectives()[1].mParentID, ID("ROOT")) << "a status change keeps the parent";
}

TEST_F(ObjectiveListTest, ACompletedObjectiveMadeAvailableAgainIsAvailableAndFlagsNewObjectives) {
    // An objective can be listed as completed without ever having been available.
    mList->SetStatus(ID("A"), 2, 0);
    EXPECT_FALSE(mList->HasNewObjectives()) << "completing sets no flag";
    TakeEvents();
    // "A" is already listed with parent 0, so this call changes its status and leaves the parent
    // alone.
    mList->SetStatus(ID("A"), 1, ID("IGNORED_PARENT"));
    EXPECT_EQ(TakeEvents(), Strings{"EVENT_OBJECTIVE_AVAILABLE"});
    EXPECT_EQ(Statuses(), (std::vector<std::pair<uint32_t, int32_t>>{{ID("A"), 1}}));
    EXPECT_EQ(mList->GetObjectives()[0].mParentID, 0u);
    EXPECT_TRUE(mList->HasNewObjectives());
    // This goes through the local player rather than mList, so it also shows that the two are the
    // same list. An ID that is not listed gives 0, the same value that SetStatus takes as a
    // request to remove.
    EXPECT_EQ(GetLocalObjectiveStatus(ID("A")), 1);
    EXPECT_EQ(GetLocalObjectiveStatus(ID("NONE")), 0);

    mList->ClearNewObjectives();
    EXPECT_FALSE(mList->HasNewObjectives());
    // Making "B" available raises the flag again, so Clear has to drop both the entries and the
    // flag for the checks below to hold.
    mList->SetStatus(ID("B"), 1, 0);
    mList->Clear();
    EXPECT_TRUE(mList->GetObjectives().empty());
    EXPECT_FALSE(mList->HasNewObjectives());
}

TEST_F(ObjectiveListTest, RemovingAnObjectiveTakesItsWholeSubtreeInAnyOrder) {
    // Children stand before their parents; OTHER and its child stay.
    mList->SetStatus(ID("GRAND"), 1, ID("CHILD"));
    mList->SetStatus(ID("OTHER"), 1, 0);
    // CHILD is completed while the others are available, since removal must not depend on status.
    mList->SetStatus(ID("CHILD"), 2, ID("ROOT"));
    mList->SetStatus(ID("OTHER_CHILD"), 1, ID("OTHER"));
    mList->SetStatus(ID("ROOT"), 1, 0);
    mList->SetStatus(ID("SIBLING"), 1, ID("ROOT"));
    // A loop in the parent links ends too.
    mList->SetStatus(ID("LOOP_A"), 1, ID("LOOP_B"));
    mList->SetStatus(ID("LOOP_B"), 1, ID("LOOP_A"));
    // The flag and the queue are emptied so that the checks at the end see what the removals do,
    // not what the additions above did.
    mList->ClearNewObjectives();
    TakeEvents();

    // Status 0 removes. ROOT takes CHILD, SIBLING and, through CHILD, GRAND. GRAND stands first in
    // the list, before its parent is known to go, so a single forward pass would miss it.
    mList->SetStatus(ID("ROOT"), 0, 0);
    // Removing an ID that is not listed must not add an entry for it.
    mList->SetStatus(ID("NOT_THERE"), 0, 0);
    // Each of the two names the other as its parent, so both go, and the search must stop instead
    // of following the links round for ever.
    mList->SetStatus(ID("LOOP_A"), 0, 0);
    EXPECT_EQ(Statuses(), (std::vector<std::pair<uint32_t, int32_t>>{{ID("OTHER"), 1}, {ID("OTHER_CHILD"), 1}}));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(mList->HasNewObjectives());
}

// The game in play below the ending.
class TEndingTestPlayState : public TUIState {
public:
    bool AllowsSaving() const override { return true; }
};

TEST_F(ObjectiveListTest, CompletingAnEndObjectiveStartsTheEndOfTheGameUnlessAStateChangeIsPending) {
    TWorldGuiController controller;
    // The global now points at an object on this function's stack, so it is set back to null
    // before the test returns.
    SetGameGuiController(&controller);
    TEndingTestPlayState play;
    controller.PushUIState(&play, -1);
    TExitScreenUIState& ending = GetExitScreenUIState();
    // The requested state 4 differs from the current state 1, so completing END changes its status
    // but opens no exit screen.
    ConfigureEnd(true);
    mList->SetStatus(ID("END"), 2, 0);
    EXPECT_EQ(controller.GetUIState(-1), &play) << "the application is changing state already";

    ConfigureEnd(false);
    mList->SetStatus(ID("NOT_END"), 2, 0);
    EXPECT_EQ(controller.GetUIState(-1), &play);
    // END already has status 2 from the pending case, so setting the same status again must still
    // start the ending. A shortcut for unchanged statuses would break this.
    mList->SetStatus(ID("END"), 2, 0);
    // In GetUIState, -1 is the top of the stack and 0 the bottom. Before the ending both are the
    // play state; now they differ.
    ASSERT_EQ(controller.GetUIState(-1), &ending) << "the timed exit screen, on top";
    EXPECT_EQ(controller.GetUIState(0), &play) << "the stack below is kept";
    EXPECT_FLOAT_EQ(ending.GetRemaining(), 10.0f);

    // Its time run out, leaving it ends the game back to the front end.
    GetGameConfig()->RequestedState = 0;
    // Both fields are put to other values first, so the 1 and the true checked below can come only
    // from leaving the exit screen.
    GetGameConfig()->StatePending = false;
    controller.PopUIState();
    EXPECT_EQ(GetGameConfig()->RequestedState, 1);
    EXPECT_TRUE(GetGameConfig()->StatePending);
    // The exit screen is one shared object that outlives this test, so its mode is put back. The
    // stack is then emptied while the play state and the controller still exist.
    ending.SetMode(TExitScreenUIState::ModeNothing);
    controller.PopToUIState(nullptr);
    SetGameGuiController(nullptr);
}

// --- The block in the player's record ---

TEST_F(ObjectiveListTest, TheBlockReadsBackIntoAListOfAnyLength) {
    mList->SetStatus(ID("A"), 1, 0);
    mList->SetStatus(ID("B"), 2, ID("A"));
    mList->SetStatus(ID("C"), 1, ID("B"));
    TTextSink sink;
    TIOAdapter writer(&sink.Filter());
    ASSERT_TRUE(bool(mList->Stream(writer)));
    std::string text = sink.Text();
    // A search with rfind from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this block: the count first, then ID, parent and status for each entry.
    EXPECT_EQ(text.rfind("m_objectives=3\nm_id=" + std::to_string(ID("A")) + "\nm_parentID=0\nm_status=1\n", 0), 0u)
        << text;

    TObjectiveList longer;
    // Five entries against the three in the text: reading must replace the list, not add to it or
    // leave the last two behind. All five are completed, which raises no flag, so the flag checked
    // at the end must have come from the text.
    for (const char* name : {"V", "W", "X", "Y", "Z"}) longer.SetStatus(ID(name), 2, ID("A"));
    TTextSource source(text);
    TIOAdapter reader(&source.Filter());
    ASSERT_TRUE(bool(longer.Stream(reader)));
    ASSERT_EQ(longer.GetObjectives().size(), 3u);
    EXPECT_EQ(longer.GetObjectives()[2].mID, ID("C"));
    EXPECT_EQ(longer.GetObjectives()[2].mParentID, ID("B"));
    EXPECT_EQ(longer.GetStatus(ID("B")), 2);
    EXPECT_TRUE(longer.HasNewObjectives());
}

TEST_F(ObjectiveListTest, ABrokenBlockFailsThePlayersLoadWithItsLine) {
    // The first count fits an unsigned 32-bit number but would be -294967296 as a signed one. The
    // second block promises two entries and holds one, and the third has no number at all.
    const char* const blocks[] = {
        "Objectives\nm_objectives=4000000000\n",                          // no list is that long
        "Objectives\nm_objectives=2\nm_id=5\nm_parentID=0\nm_status=1\n", // the file ends early
        "Objectives\nm_objectives=many\n",
    };
    for (const char* block : blocks) {
        TDebugCapture capture;
        TTextSource source(block);
        TPlayer* player = MakeFullPlayer(4);
        EXPECT_FALSE(bool(player->Load(source.Filter()))) << block;
        // A failed load may leave entries it had already read, but never a list sized by the bad
        // count. Two is the largest count that any of these blocks could honestly reach.
        EXPECT_LE(player->GetObjectives()->GetObjectives().size(), 2u);
    }
    // A fresh capture holds the messages of this load alone. The count must be printed unsigned,
    // and it stands on the second line, after the "Objectives" line.
    TDebugCapture capture;
    TTextSource source("Objectives\nm_objectives=4000000000\n");
    MakeFullPlayer(5)->Load(source.Filter());
    EXPECT_TRUE(capture.Has("objective count 4000000000 is out of range")) << capture.Text();
    EXPECT_TRUE(capture.Has("at line 2:")) << capture.Text();
}

TEST_F(ObjectiveListTest, ABareObjectivesLineOfAnOlderRecordLeavesTheNextKeyToTheRecord) {
    // The key after "Objectives" is ResearchData, not the count. The list finds this out only by
    // reading the line, so the line must still be there for the record's own reader. The
    // suggestion 77 and the cash 12 show that nothing after it was lost or shifted.
    TTextSource source("Objectives\nResearchData=3\nm_researchCombinations=0\nSuggestedDescIDs=1\nValue=77\n"
                       "BlacklistedDescIDs=0\nPartialConsiderations=0\nm_categories=0\nm_unlockedDescIDs=0\nCash=12\n");
    TPlayer* player = MakeFullPlayer(4);
    ASSERT_TRUE(bool(player->Load(source.Filter())));
    EXPECT_TRUE(player->GetObjectives()->GetObjectives().empty());
    EXPECT_EQ(player->GetResearch()->GetSuggestions(), TLibVector<uint32_t>{77});
    EXPECT_EQ(player->GetCash(), 12);
}

TEST_F(ObjectiveListTest, APlayerWithObjectivesResavesByteForByte) {
    // "A" is completed and "B" available, so the record holds both statuses and a raised flag.
    mList->SetStatus(ID("A"), 2, 0);
    mList->SetStatus(ID("B"), 1, ID("A"));
    mPlayer->SetName("Boss");
    TTextSink sink;
    mPlayer->Save(sink.Filter());
    std::string saved = sink.Text();
    ASSERT_NE(saved.find("Objectives\nm_objectives=2\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("m_status=1\nm_bNewObjectives=true\nResearchData=3\n"), std::string::npos) << saved;

    // The first line is cut off because Load starts after the record's heading. The added line
    // shows where Load stops.
    TTextSource source(saved.substr(saved.find('\n') + 1) + "NextSection\n");
    TPlayer* copy = MakeFullPlayer(7);
    ASSERT_TRUE(bool(copy->Load(source.Filter())));
    TTextSink again;
    copy->Save(again.Filter());
    EXPECT_EQ(again.Text(), saved);
    // A result of 0 means that the keyword was found: Load left the line after its own record
    // unread.
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "NextSection"), 0);
}

// --- Objective details ---

class ObjectiveDetailsTest : public mgrtest::TManagerFixture {
protected:
    // The factory must be registered before a bank with a string table is added. The details table
    // outlives a test, so it is cleared on both sides.
    void SetUp() override {
        TManagerFixture::SetUp();
        mManager.RegisterFactory(TStringTable::mFactory);
        ClearObjectiveDetails();
    }
    void TearDown() override {
        ClearObjectiveDetails();
        // The string table is released while its factory and the manager still exist, so the steps
        // run in the reverse order of the set-up.
        ReleaseStringTable();
        mManager.UnregisterFactory(TStringTable::mFactory);
        TManagerFixture::TearDown();
    }
    void MountFiles(const std::string& details, const std::string& strings) {
        // The rules decide what each file is loaded as: .ini files become notes and Strings.txt
        // becomes the string table. The files are written before the bank is added, and the string
        // table is loaded after it.
        mFiles.WriteFile("rules.rre", "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TNote\"\n"
                                      "PATHRULE \"./<Strings.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n");
        if (!details.empty()) mFiles.WriteFile("ObjectiveDetails.ini", details);
        mFiles.WriteFile("Strings.txt", strings);
        // A failed ASSERT in a helper leaves only the helper, so the test that called it would run
        // on and report further failures.
        ASSERT_NE(
            mManager.AddBank(0, TName(mFiles.Path().c_str()), TName((mFiles / "rules.rre").c_str()), true, TName()),
            nullptr);
        LoadStringTable();
    }
    TScratchDir mFiles;
};

TEST_F(ObjectiveDetailsTest, LinesGiveNameLinkFileAndOptionalFlag) {
    // The lines cover upper case in the flag, an empty line, leading spaces, a tab as separator, a
    // carriage return before the line end, and a name without a link.
    MountFiles("Zulu zulu.xml OPTIONAL\n"
               "\n"
               "  Alpha\talpha.xml optionalish extra words\r\n"
               "Lonely\n"
               "Mike mike.xml\n",
               "Mike_SAVEFILE\n<BEGIN>\nMike's save\n<END>\nZulu\n<BEGIN>\nno save text\n<END>\n");
    struct TCase {
        const char* name;
        const char* link;
        const char* linkOrMissing;
        bool optional;
    };
    // The two link lookups differ only when there is no link: one falls back to a default file,
    // the other says that it is missing. A listed name without a link and an unlisted name give
    // the same answers.
    const TCase cases[] = {
        {"Zulu", "zulu.xml", "zulu.xml", true},
        {"Alpha", "alpha.xml", "alpha.xml", false}, // the third word must be "optional" itself
        {"Lonely", "link_mode.xml", "<MISSING>", false},
        {"Mike", "mike.xml", "mike.xml", false},
        {"Unlisted", "link_mode.xml", "<MISSING>", false},
    };
    for (const TCase& c : cases) {
        EXPECT_STREQ(GetObjectiveLinkFile(ID(c.name)).GetData(), c.link) << c.name;
        EXPECT_STREQ(GetObjectiveLinkOrMissing(ID(c.name)).GetData(), c.linkOrMissing) << c.name;
        EXPECT_EQ(IsObjectiveOptional(ID(c.name)), c.optional) << c.name;
    }
    // The text is looked up in the string table by the objective's ID, whatever its parent or
    // status. Lonely is in the details table but has no string, so it gets the placeholder.
    EXPECT_STREQ((TObjective{ID("Zulu"), 0, 1}.GetText().GetData()), "no save text");
    EXPECT_STREQ((TObjective{ID("Lonely"), 0, 1}.GetText().GetData()), "<No string defined>");
    TString save;
    ASSERT_TRUE(GetObjectiveSaveFile(ID("Mike"), save));
    EXPECT_STREQ(save.GetData(), "Mike's save");
    EXPECT_FALSE(GetObjectiveSaveFile(ID("Zulu"), save)) << "no text under its save key";
    // This name has a string, but no line of the details table starts with it, so it is refused.
    EXPECT_FALSE(GetObjectiveSaveFile(ID("Mike_SAVEFILE"), save)) << "not an objective of the table";
}

TEST_F(ObjectiveDetailsTest, AMissingFileFindsNothingAndTheNextLookupTriesAgain) {
    EXPECT_STREQ(GetObjectiveLinkFile(ID("Mike")).GetData(), "link_mode.xml");
    EXPECT_STREQ(GetObjectiveLinkOrMissing(ID("Mike")).GetData(), "<MISSING>");
    EXPECT_FALSE(IsObjectiveOptional(ID("Mike")));
    TString save;
    EXPECT_FALSE(GetObjectiveSaveFile(ID("Mike"), save));
    // The lookups above failed with no bank mounted, and nothing clears the details table in
    // between. A failed read must therefore not be remembered as an empty table.
    MountFiles("Mike mike.xml optional\n", "");
    EXPECT_TRUE(IsObjectiveOptional(ID("Mike")));
}

// The save name an objective offers becomes the load and save dialog's
// suggestion when the objective becomes available.
class ObjectiveSaveNameTest : public ObjectiveDetailsTest {
protected:
    void TearDown() override {
        // The suggested name and the queued events are global and would otherwise reach the next
        // test.
        CancelPendingSave();
        GetATNManager()->ClearEvents();
        ObjectiveDetailsTest::TearDown();
    }
};

TEST_F(ObjectiveSaveNameTest, AnObjectiveMadeAvailableSuggestsItsSaveName) {
    MountFiles("Mike mike.xml\nOscar\n", "Mike_SAVEFILE\n<BEGIN>\nmike_save\n<END>\n");
    // This list belongs to no player, so the suggestion comes from SetStatus itself.
    TObjectiveList list;
    // Oscar has no text under a save key, so making it available leaves the suggestion empty.
    list.SetStatus(ID("Oscar"), 1, 0);
    EXPECT_EQ(GetPendingSaveName(), TString(""));
    list.SetStatus(ID("Mike"), 2, 0);
    EXPECT_EQ(GetPendingSaveName(), TString("")) << "only making it available suggests the name";
    list.SetStatus(ID("Mike"), 1, 0);
    EXPECT_EQ(GetPendingSaveName(), TString("mike_save"));
}

} // namespace
