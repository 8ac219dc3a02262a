// The research manager: the combination table from research.csv, research
// results, the elimination order, considerations, its record and its
// console commands; and the population table.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/AI/Minion/PopulationTable.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Resources/Resource.h"

#include "CharacterTestSupport.h"
#include "ConsoleTestSupport.h"
#include "PlayerTestSupport.h"

#include <algorithm>

using namespace enttest;

namespace {

// kSubject is given ConsiderPoints=2 and kOther ConsiderPoints=0 in SetUp, so the pair covers a
// subject that can be considered and one that cannot.
constexpr uint32_t kSubject = 700;
constexpr uint32_t kOther = 701;
// GetEliminationOrder writes furniture indexes as bytes, not description IDs. The bench therefore
// shows up there as 1, and the tests compare against these indexes.
constexpr uint32_t kMachine = 13045; // furniture index 0
constexpr uint32_t kBench = 13082;   // index 1
constexpr uint32_t kLab = 13128;     // index 2

// Works on the research manager that belongs to the local player, so results can be seen both in
// the manager and in the player's availability, message log and furniture. Tests feed it CSV lines
// through Read, place furniture with Own and finish research with Card.
class ResearchTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(kSubject, "Object", "ObjName=Gizmo\nConsiderPoints=2\n");
        AddDescription(kOther, "Object", "ConsiderPoints=0\n");
        for (uint32_t id : {kMachine, kBench, kLab, 900u, 901u}) AddDescription(id, "Object");
        mPlayer = MakeLocalPlayer();
        mResearch = mPlayer->GetResearch();
    }
    void Read(std::initializer_list<const char*> lines) {
        TLibVector<const char*> view(lines.begin(), lines.end());
        mResearch->ReadCombinations(view);
    }
    // The object joins the local player's side, which is what the availability checks look at.
    // Making it without AddToGame would not be enough.
    void Own(uint32_t descriptionID) { Make(descriptionID)->AddToGame(mPlayer); }
    // A card with the subject and the furniture in the given order.
    TEntResearchCard* Card(uint32_t subject, std::initializer_list<uint32_t> furniture) {
        // The card gets a fresh entity ID but borrows description 900, since the tests look only
        // at its subject and furniture.
        auto* card =
            new TEntResearchCard(TVector3(0.0f, 0.0f, 0.0f), TQuaternion(), FindEntityDescription(900), NewEntityID());
        card->SetResearchSubject(subject);
        for (uint32_t id : furniture) card->AddResearchFurniture(id);
        // Remembered because ResolveResearch may leave the card in posted events, so it cannot be
        // released at the end of the test body.
        mCards.push_back(card);
        return card;
    }
    void TearDown() override {
        // Posted events hold the cards: let them go first.
        mPlayer->GetMessageLog()->Clear();
        GetATNManager()->ClearEvents();
        // This gives back the reference each card has had since its creation, and it has to happen
        // before the base class takes down the rest.
        for (TEntResearchCard* card : mCards) card->Release();
        TPlayerFixture::TearDown();
    }
    // Writes whichever manager mResearch points to at the moment, as text. The round-trip test
    // relies on this to save a second manager with the same helper.
    std::string SaveRecord(int32_t version = kResearchRecordVersion) {
        return chartest::WriteText([&](TAsciiOutFilter& out) {
            TIOAdapter adapter(&out);
            mResearch->Stream(adapter, version);
        });
    }
    // The reader callback cannot return the error itself, so it passes it out through result. The
    // target is a parameter, which lets a test load into a fresh manager and leave the player's
    // alone.
    TError LoadRecord(TResearchManager& into, const std::string& text, int32_t version) {
        TError result(kErrOk);
        chartest::ReadText(text, [&](TAsciiInFilter& in) {
            TIOAdapter adapter(&in);
            result = into.Stream(adapter, version);
        });
        return result;
    }

    TPlayer* mPlayer = nullptr;
    TResearchManager* mResearch = nullptr;
    std::vector<TEntResearchCard*> mCards;
};

// Seven lines go in and two rows come out. The header and "abc" have no numeric subject, one line
// is a comment, one has subject 0 and "702,1,2" has too few columns. Furniture is sorted from high
// to low, so 13045,13128 is stored as 13128, 13045, 0 with the empty place last. The event name
// ends at the first space.
TEST_F(ResearchTest, TheCsvKeepsCountedLinesWithDefaultsAndSortedFurniture) {
    Read({"Subject,F1,F2,F3,Cat,Group,Unlock,Event", "# comment,,,,,", "0,1,2,3,4,5", "abc,1,2,3,4,5",
          "700,13045,13128,,3,,900", "701,13082,,,1,2,901,EVENT_X more words", "702,1,2"});
    const auto& rows = mResearch->GetCombinations();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mSubject, kSubject);
    EXPECT_EQ(rows[0].mFurniture[0], kLab);
    EXPECT_EQ(rows[0].mFurniture[1], kMachine);
    EXPECT_EQ(rows[0].mFurniture[2], 0u);
    EXPECT_EQ(rows[0].mGroup, -1) << "an empty group";
    EXPECT_EQ(rows[0].mEvent.mID, 0u) << "no event column";
    EXPECT_EQ(rows[0].mUnlock, 900u);
    EXPECT_EQ(rows[1].mGroup, 2);
    EXPECT_EQ(rows[1].mEvent.mID, TResource::StrToID("EVENT_X"));
}

// The card lists the furniture as 13045, 13128 while the row stores it the other way round, and it
// must still match. Success unlocks 900 and removes the first two rows, which share group 2. The
// third row stays because it has no group, the fourth because its group 2 belongs to kOther.
TEST_F(ResearchTest, ASuccessMatchesFurnitureInAnyOrderAndConsumesItsGroup) {
    Read({"700,13045,13128,,3,2,900", "700,13082,,,1,2,901", "700,13082,13045,,2,,0", "701,13045,,,1,2,901"});
    mResearch->SuggestSubject(kSubject, false);
    // An open consideration is needed here so that the later check for an empty list proves that
    // success clears it.
    mResearch->BeginConsideration(kSubject);
    mResearch->ResolveResearch(Card(kSubject, {kMachine, kLab}));
    EXPECT_TRUE(mPlayer->IsEntityAvailable(900));
    EXPECT_EQ(mResearch->GetUnlockedDescIDs(), TLibVector<uint32_t>{900});
    EXPECT_TRUE(mResearch->GetPartialConsiderations().empty());
    const auto& rows = mResearch->GetCombinations();
    ASSERT_EQ(rows.size(), 2u) << "both group-2 rows of the subject go, the other subject's stays";
    EXPECT_EQ(rows[0].mGroup, -1);
    EXPECT_EQ(rows[1].mSubject, kOther);
    ASSERT_NE(mPlayer->GetMessageLog(), nullptr);
    EXPECT_EQ(mPlayer->GetMessageLog()->m_newAlerts.size(), 1u);
}

// The bench does not match the row's machine, so nothing is unlocked and the row stays for another
// try. The subject comes back as a suggestion together with its category slots: the single row
// fills the first with 3 and the next holds the empty marker.
TEST_F(ResearchTest, AFailureSuggestsTheSubjectAgain) {
    Read({"700,13045,,,3,,900"});
    mResearch->ResolveResearch(Card(kSubject, {kBench}));
    EXPECT_EQ(mResearch->GetSuggestions(), TLibVector<uint32_t>{kSubject});
    EXPECT_EQ(mResearch->GetCombinations().size(), 1u);
    ASSERT_NE(mResearch->GetCategorySlots(kSubject), nullptr);
    EXPECT_EQ(mResearch->GetCategorySlots(kSubject)[0].mCategory, 3);
    EXPECT_EQ(mResearch->GetCategorySlots(kSubject)[1].mCategory, kEmptyResearchCategory);
}

TEST_F(ResearchTest, ACategoryEntryGoesOnceEverySlotIsUnlocked) {
    Read({"700,13045,,,3,,900", "700,13082,,,1,,901"});
    mResearch->SuggestSubject(kSubject, true);
    // Taking the notice also clears it, so the second call has to report false even though the
    // subject is still suggested.
    EXPECT_TRUE(mResearch->TakeSuggestionNotice());
    EXPECT_FALSE(mResearch->TakeSuggestionNotice());
    EXPECT_EQ(mResearch->GetCategorySlots(kSubject)[0].mCategory, 1) << "slots sorted by category";
    // The machine row has category 3, which sorts behind the bench row's 1, so its unlock 900
    // lands in slot 1. The entry stays because slot 0 is still locked, and it goes when the bench
    // unlocks 901.
    mResearch->ResolveResearch(Card(kSubject, {kMachine}));
    ASSERT_NE(mResearch->GetCategorySlots(kSubject), nullptr);
    EXPECT_EQ(mResearch->GetCategorySlots(kSubject)[1].mUnlocked, 900u);
    mResearch->ResolveResearch(Card(kSubject, {kBench}));
    EXPECT_EQ(mResearch->GetCategorySlots(kSubject), nullptr);
}

// With nothing owned the search gives 0, and with both pieces of the row standing it gives 2.
// HasAvailableCombination follows that change without the table being read again.
TEST_F(ResearchTest, AvailabilityFollowsTheLocalPlayersFurniture) {
    Read({"700,13045,13082,,3,,900"});
    EXPECT_EQ(mResearch->FindAvailableCombination(kSubject), 0);
    EXPECT_FALSE(mResearch->HasAvailableCombination(kSubject));
    Own(kMachine);
    Own(kBench);
    EXPECT_EQ(mResearch->FindAvailableCombination(kSubject), 2);
    EXPECT_TRUE(mResearch->HasAvailableCombination(kSubject));
    // The machine and bench are still owned here, so the changed answer comes from the table
    // alone.
    Read({"700,13045,13082,,3,,900", "700,,,,1,,901"});
    EXPECT_FALSE(mResearch->HasAvailableCombination(kSubject)) << "the furniture-less row sorts first";
}

TEST_F(ResearchTest, TheEliminationOrderIsTheHashedPermutation) {
    // Two objects of each type join the game, yet each index may appear just once in the result.
    // No combinations have been read, so no type is needed and all three are up for elimination.
    for (uint32_t id : {kMachine, kBench, kLab}) {
        Own(id);
        TEntity* object = Make(id);
        object->AddToGame(mPlayer);
        mResearch->UpdateResearchFurniture(object);
    }
    uint8_t out[7];
    mResearch->GetEliminationOrder(out, kSubject);
    // FNV-1 over 3 x 700 = 2100 = 0x834, modulo 3! picks the permutation.
    uint32_t product = 3 * kSubject, h = 0x811c9dc5u;
    // The bytes go in from the lowest up: 0x34, 0x08, 0, 0. Each step multiplies first and then
    // applies the XOR, and depends on unsigned 32-bit wraparound. Changing the order or the width
    // gives another permutation.
    for (int i = 0; i < 4; ++i) h = (h * 16777619u) ^ ((product >> (8 * i)) & 0xFF);
    uint8_t expected[3] = {0, 1, 2};
    const uint32_t fact[3] = {2, 1, 1};
    // The remainder is split into digits worth 2, 1 and 1, and each digit says how far ahead to
    // swap. With r = 3, the first digit is 1 and gives {1, 0, 2}, leaving r = 1. The second digit
    // is 1 and gives {1, 2, 0}, and the last is 0.
    uint32_t r = h % 6;
    for (int i = 0; i < 3; ++i) {
        uint32_t j = r / fact[i];
        std::swap(expected[i], expected[i + j]);
        r -= j * fact[i];
    }
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(expected, expected + 3));
    // Places past the last eliminated type are filled with 0xFF, which marks the end of the list
    // for a reader of the fixed seven bytes.
    for (int i = 3; i < 7; ++i) EXPECT_EQ(out[i], 0xFF);
    Read({"700,13082,,,3,,900"});
    mResearch->GetEliminationOrder(out, kSubject);
    EXPECT_EQ(std::count(out, out + 7, 0xFF), 5) << "the needed bench is not eliminated";
    EXPECT_EQ(std::count(out, out + 7, 1), 0);
}

// The facilities follow the player's objects as they join and leave the
// game: a type the subject needs is never offered for elimination, however
// many objects of it stand, and a data bank or machine placed beside another
// and removed again leaves the other known.
TEST_F(ResearchTest, TwoObjectsOfANeededTypeAndASecondFacilityRemoved) {
    for (uint32_t id : {13073u, 13123u}) AddDescription(id, "Object", "---\n---\n---\n---\nResearchTimeRequired=10\n");
    AddDescription(902, "Object", "---\n---\n---\n---\nIsResearchDataBank\n");
    AddDescription(903, "Object", "---\n---\n---\n---\nIsResearchMachine\n");
    // UpdateResearchFurniture is not called in this test, so the manager has to learn of these
    // objects from AddToGame alone. Type 13123 has index 4, the one value expected below.
    for (uint32_t id : {13073u, 13073u, 13123u}) Own(id);
    Read({"700,13073,,,3,,900"});
    uint8_t out[7];
    mResearch->GetEliminationOrder(out, kSubject);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 2), (std::vector<uint8_t>{4, 0xFF})) << "only the type not needed";

    for (uint32_t id : {902u, 903u}) {
        TEntity* first = Make(id);
        first->AddToGame(mPlayer);
        TEntity* second = Make(id);
        second->AddToGame(mPlayer);
        // Reads the manager again on each call, so the same expression serves before and after the
        // removal.
        auto known = [&] { return id == 902 ? mResearch->GetDataBank() : mResearch->GetResearchMachine(); };
        ASSERT_EQ(known(), second);
        // The second object is the one the manager reports, so destroying it forces a return to
        // the first. Destroying the first instead would not test that.
        second->Destroy();
        EXPECT_EQ(known(), first) << id;
    }
    // The first data bank and the first machine are both still standing after the loop.
    EXPECT_TRUE(mResearch->HasResearchFacilities()) << "the research screen opens";
}

// For two points, the first consideration is not the last one, and two running at once leave no
// room for a third. Ending one with true counts it as completed, which makes the other the last.
// Ending that with false drops it without counting, so one completed remains. Blacklisting then
// discards this progress.
TEST_F(ResearchTest, ConsiderationsCountUntilThePointsAreReached) {
    EXPECT_FALSE(mResearch->CanConsider(kOther)) << "ConsiderPoints 0";
    EXPECT_TRUE(mResearch->CanConsider(kSubject));
    mResearch->BeginConsideration(kSubject);
    EXPECT_FALSE(mResearch->IsLastConsideration(kSubject));
    mResearch->BeginConsideration(kSubject);
    EXPECT_FALSE(mResearch->CanConsider(kSubject)) << "two in progress fill the two points";
    mResearch->EndConsideration(kSubject, true);
    EXPECT_TRUE(mResearch->IsLastConsideration(kSubject));
    mResearch->EndConsideration(kSubject, false);
    EXPECT_EQ(mResearch->GetPartialConsiderations().at(kSubject).nCompleted, 1);
    mResearch->Blacklist(kSubject);
    EXPECT_FALSE(mResearch->CanConsider(kSubject));
    EXPECT_TRUE(mResearch->GetPartialConsiderations().empty());
}

TEST_F(ResearchTest, TheRecordRoundTripsAndAVersionTwoRecordRebuildsCategories) {
    Read({"700,13045,13128,,3,2,900,EVENT_X", "701,13082,,,1,,901"});
    mResearch->SuggestSubject(kSubject, false);
    mResearch->Blacklist(kOther);
    // Gives the partial considerations an entry, so that this list is also written and compared.
    mResearch->BeginConsideration(702);
    std::string saved = SaveRecord();
    EXPECT_NE(saved.find("m_researchCombinations=2\n"), std::string::npos);
    EXPECT_NE(saved.find("SubjectID=700\n"), std::string::npos);
    EXPECT_NE(saved.find("ObjectID=13128\n"), std::string::npos);
    TResearchManager copy;
    ASSERT_EQ(LoadRecord(copy, saved, 3).GetCode(), kErrOk);
    EXPECT_EQ(copy.GetCombinations()[0].mEvent.mID, TResource::StrToID("EVENT_X"));
    // SaveRecord writes through mResearch, so the pointer is lent to the copy and put back at
    // once. The copy is a local object, and leaving the pointer on it would make the version 2
    // save below write the wrong manager.
    TResearchManager* original = mResearch;
    mResearch = &copy;
    EXPECT_EQ(SaveRecord(), saved);
    mResearch = original;

    // Written and read as version 2. The load must still leave kSubject with slots, the first
    // holding 3 from the category of its combination row.
    std::string old = SaveRecord(2);
    TResearchManager legacy;
    ASSERT_EQ(LoadRecord(legacy, old, 2).GetCode(), kErrOk);
    ASSERT_NE(legacy.GetCategorySlots(kSubject), nullptr);
    EXPECT_EQ(legacy.GetCategorySlots(kSubject)[0].mCategory, 3);
}

TEST_F(ResearchTest, ARecordWithImpossibleCountsFailsTheLoad) {
    TResearchManager copy;
    // The count promises far more rows than the text holds, and the load must report an error.
    EXPECT_NE(LoadRecord(copy, "m_researchCombinations=99999999\n", 3).GetCode(), kErrOk);
    // The three zero counts carry the reader past the earlier lists, so that the negative count is
    // what fails.
    EXPECT_NE(LoadRecord(copy,
                         "m_researchCombinations=0\nSuggestedDescIDs=0\nBlacklistedDescIDs=0\n"
                         "PartialConsiderations=-1\n",
                         3)
                  .GetCode(),
              kErrOk);
}

TEST_F(ResearchTest, TheConsoleTogglesSuggestionsAndRejectsBadArguments) {
    consoletest::TConsoleTyping console;
    // The first row needs the machine owned below, while the second names no furniture at all.
    // That gives one subject the command can toggle and one it refuses.
    Read({"700,13045,,,3,,900", "701,,,,1,,901"});
    Own(kMachine);
    EXPECT_EQ(console.TypeOne("Research_ToggleSuggested abc"), "Doesn't look like a number to me.");
    // 12345 parses as a number but has no description, which separates this answer from the one
    // before.
    EXPECT_EQ(console.TypeOne("Research_ToggleSuggested 12345"), "Not a description ID.");
    std::string suggested = console.TypeOne("Research_ToggleSuggested 700");
    EXPECT_EQ(suggested.rfind("Suggested ", 0), 0u) << suggested;
    EXPECT_NE(suggested.find("Gizmo"), std::string::npos);
    // Suggesting from the console raises the same notice as SuggestSubject with true.
    EXPECT_TRUE(mResearch->TakeSuggestionNotice());
    // The same command typed again takes the suggestion back.
    std::string removed = console.TypeOne("Research_ToggleSuggested 700");
    EXPECT_NE(removed.find(" from suggestion list."), std::string::npos) << removed;
    EXPECT_TRUE(mResearch->GetSuggestions().empty());
    EXPECT_NE(console.TypeOne("Research_ToggleSuggested 701").find("doesn't need suggesting."), std::string::npos);
    mResearch->Blacklist(kOther);
    EXPECT_EQ(console.TypeOne("Research_ResetBlacklist"), "Done.");
    EXPECT_TRUE(mResearch->GetBlacklist().empty());
    std::vector<std::string> dump = console.Type("Research_DumpCombinations");
    // One line is printed for each combination. Unused furniture places appear as "_" and a row
    // with an empty group column prints "(no group)".
    ASSERT_EQ(dump.size(), 2u);
    EXPECT_NE(dump[0].find("Gizmo) * ("), std::string::npos) << dump[0];
    EXPECT_NE(dump[0].find(", _, _) (no group) -> "), std::string::npos);
}

// The entries are out of order and use a space, a comma and a tab as separators, and lookups must
// still work. A key takes the value of the highest threshold not above it: 49 passes 0 and 20 but
// not 50 and gives 15. A key below the lowest threshold gives 0.
TEST(PopulationTableTest, EntriesGiveTheValueOfTheLastThresholdReached) {
    TPopulationTable table;
    chartest::ReadText("MaxPopulation=30\nPopulationEntry=50 25\nPopulationEntry=0, 10\nPopulationEntry=20\t15\n",
                       [&](TAsciiInFilter& in) { table.ReadFrom(in); });
    EXPECT_EQ(table.mMaxPopulation, 30);
    const std::pair<int32_t, int32_t> cases[] = {{-1, 0}, {0, 10}, {19, 10}, {20, 15}, {49, 15}, {50, 25}, {999, 25}};
    for (const auto& [key, value] : cases) EXPECT_EQ(table.GetValueFor(key), value) << key;
}

TEST(PopulationTableTest, ASecondLoadAddsNothing) {
    ResetPopulationLimits();
    LoadPopulationLimits();
    size_t entries = GetPopulationLimits().mEntries.size();
    // This extra entry is a marker. If the second load cleared or reread the table, the count
    // would no longer be one more than before.
    GetPopulationLimits().mEntries.push_back({1000, 1});
    LoadPopulationLimits();
    EXPECT_EQ(GetPopulationLimits().mEntries.size(), entries + 1);
    // The limits are shared by the whole program, so the marker must not stay behind for other
    // tests.
    ResetPopulationLimits();
}

} // namespace
