// The glossary table: reading the rows, the indices, unlocking by link,
// opening pages and videos and the player's record kept in step.
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/UIState.h"
#include "PlayerTestSupport.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

using namespace enttest;

namespace {

uint32_t Id(const char* name) { return TResource::StrToID(name); }

class GlossaryManagerTest : public TPlayerFixture {
protected:
    // This fixture neither publishes the manager nor creates a dialog: the tests read the
    // manager's own open page and video, and compare its flags with this player's record.
    void SetUp() override {
        TPlayerFixture::SetUp();
        mPlayer = MakeLocalPlayer();
    }
    TGlossaryManager& Read(std::initializer_list<const char*> lines) {
        mGlossary.ReadLines(TLibVector<const char*>(lines));
        return mGlossary;
    }
    TPlayer* mPlayer = nullptr;
    TGlossaryManager mGlossary;
};

TEST_F(GlossaryManagerTest, RowsMakePagesInSortedCategoriesAndSkipCommentsAndGaps) {
    // Of the eight lines three make entries: the comment, the empty line, a page without a
    // category, a row without a title and an unclosed quote are skipped. The quotes around "Vest,
    // heavy" keep its comma inside one column.
    Read({"# link,category,title,page", "", "EVENT_X,Weapons,Pistol,pistol.txt", ",weapons,Rifle,rifle.txt",
          ",Armour,\"Vest, heavy\",vest.txt", "EVENT_Y,,No category,none.txt", "EVENT_Z,Weapons,,untitled.txt",
          "EVENT_Q,Weapons,\"Broken,broken.txt"});
    const auto& categories = mGlossary.GetCategories();
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_STREQ(categories[0].mName, "Armour");
    EXPECT_STREQ(categories[1].mName, "Weapons") << "named by its first occurrence";
    EXPECT_EQ(categories[1].mEntries.size(), 2u) << "weapons and Weapons are one category";
    // Entries keep the order of reading, so Vest is index 2 here while its category is sorted to
    // index 0.
    ASSERT_EQ(mGlossary.GetEntries().size(), 3u);
    EXPECT_STREQ(mGlossary.GetEntries()[2].mTitle, "Vest, heavy");

    TGlossaryEntry* pistol = mGlossary.FindEntry(Id("pistol.txt"));
    ASSERT_NE(pistol, nullptr);
    EXPECT_STREQ(pistol->mTitle, "Pistol");
    EXPECT_FALSE(pistol->mKnown);
    EXPECT_EQ(pistol->mCategory, &categories[1]);
    EXPECT_EQ(mGlossary.FindEntryIDByLink(Id("EVENT_X")), Id("pistol.txt"));
    EXPECT_EQ(mGlossary.FindEntryIDByLink(Id("EVENT_Y")), 0u);
    EXPECT_EQ(mGlossary.FindEntryIDByLink(Id("EVENT_Q")), 0u) << "an unterminated quote skips the line";

    mGlossary.OpenEntry(Id("EVENT_X"));
    EXPECT_EQ(mGlossary.GetOpenPage(), Id("pistol.txt"));
    EXPECT_TRUE(mGlossary.IsOpen());
    mGlossary.Close();
    EXPECT_FALSE(mGlossary.IsOpen());
    mGlossary.OpenEntry(Id("EVENT_NOTHING"));
    EXPECT_FALSE(mGlossary.IsOpen()) << "a link naming nothing opens nothing";
}

TEST_F(GlossaryManagerTest, VideosAreListedApartAndLinkOnlyFromLaterPages) {
    // Row order matters: Early names the video before its row is read and gets no link, Late names
    // it afterwards. The spellings Intro.MD and intro.md must lead to the same ID.
    Read({"EVENT_EARLY,Intro,Early,early.txt,Intro.MD", "EVENT_VID,,Introduction,Intro.MD",
          "EVENT_LATE,Intro,Late,late.txt,intro.md", "EVENT_LATE2,Intro,Late,late.txt"});
    ASSERT_EQ(mGlossary.GetHintVideos().mEntries.size(), 1u);
    EXPECT_STREQ(mGlossary.GetHintVideos().mName, "<Hint videos>");
    EXPECT_EQ(mGlossary.FindEntry(Id("Intro.MD")), nullptr) << "a video is no page";
    ASSERT_NE(mGlossary.FindVideoEntry(Id("Intro.MD")), nullptr);
    EXPECT_EQ(mGlossary.FindVideoEntry(Id("late.txt")), mGlossary.FindVideoEntry(Id("intro.md")));
    EXPECT_EQ(mGlossary.FindVideoEntry(Id("early.txt")), nullptr) << "the video came after the page";
    EXPECT_EQ(mGlossary.GetCategories()[0].mEntries.size(), 2u) << "the same page twice is one entry";
    EXPECT_EQ(mGlossary.FindEntryIDByLink(Id("EVENT_LATE2")), Id("late.txt")) << "its link is still added";

    // The first opening of a page with an unwatched video plays the video.
    mGlossary.OpenEntry(Id("EVENT_LATE"));
    EXPECT_EQ(mGlossary.GetOpenVideo(), Id("intro.md"));
    EXPECT_EQ(mGlossary.GetOpenPage(), 0u);
    EXPECT_TRUE(mPlayer->IsVideoWatched(Id("intro.md")));
    EXPECT_TRUE(mPlayer->IsGlossaryKnown(Id("intro.md")));
    // The first opening marked the video as watched, so this one shows the page and resets the
    // open video to 0.
    mGlossary.OpenEntry(Id("EVENT_LATE"));
    EXPECT_EQ(mGlossary.GetOpenPage(), Id("late.txt"));
    EXPECT_EQ(mGlossary.GetOpenVideo(), 0u);
    mGlossary.OpenEntry(Id("EVENT_VID"));
    EXPECT_EQ(mGlossary.GetOpenVideo(), Id("intro.md")) << "a video alone always plays";
}

TEST_F(GlossaryManagerTest, UnlockingFollowsLinksAndKeepsThePlayerRecordInStep) {
    Read({"EVENT_X,Weapons,Pistol,pistol.txt", "EVENT_X2,Weapons,Pistol,pistol.txt", "EVENT_V,,Video,v.md",
          "EVENT_B,Weapons,Both,both.txt,v.md"});
    EXPECT_EQ(mGlossary.GetLinkMap().size(), 4u) << "both links of one entry are kept";
    // GetEntryState answers 0 for an unknown page, 2 for a known one and 1 where there is no page
    // to judge. UnlockEntry answers 0 when something became known, 2 when all of it was known
    // already and 1 for a link not in the table; passing true gives 0 even for a known entry.
    EXPECT_EQ(mGlossary.GetEntryState(Id("EVENT_X")), 0);
    EXPECT_EQ(mGlossary.GetEntryState(Id("EVENT_V")), 1) << "videos are not considered";
    EXPECT_EQ(mGlossary.UnlockEntry(Id("EVENT_X2"), false), 0);
    EXPECT_TRUE(mPlayer->IsGlossaryKnown(Id("pistol.txt")));
    EXPECT_TRUE(mGlossary.GetCategories()[0].mKnown);
    // EVENT_X itself was not unlocked: both links lead to pistol.txt, and the state belongs to the
    // page.
    EXPECT_EQ(mGlossary.GetEntryState(Id("EVENT_X")), 2);
    EXPECT_EQ(mGlossary.UnlockEntry(Id("EVENT_X"), false), 2);
    EXPECT_EQ(mGlossary.UnlockEntry(Id("EVENT_X"), true), 0);
    EXPECT_EQ(mGlossary.UnlockEntry(Id("EVENT_NONE"), false), 1);
    // A page and its video: one newly known makes the answer 0.
    EXPECT_EQ(mGlossary.UnlockEntry(Id("EVENT_V"), false), 0);
    // v.md is known from the line above, but both.txt is new, which is enough for 0; at the second
    // call neither is new.
    EXPECT_EQ(mGlossary.UnlockEntry(Id("EVENT_B"), false), 0);
    EXPECT_EQ(mGlossary.UnlockEntry(Id("EVENT_B"), false), 2);

    TGlossaryEntry* both = mGlossary.FindEntry(Id("both.txt"));
    both->SetVisited(false);
    EXPECT_FALSE(mPlayer->IsVideoWatched(Id("both.txt")));
    both->SetVisited(true);
    EXPECT_TRUE(mPlayer->IsVideoWatched(Id("both.txt")));
}

TEST_F(GlossaryManagerTest, FlagsStartFromTheRecordAndTheCommandUnlocksEverything) {
    // The record is filled before Read, because entries take their flags from it while the table
    // is read. v.md is only marked watched, and reading makes it known too, in the entry and in
    // the record.
    mPlayer->SetWatchedVideo(Id("v.md"), true);
    mPlayer->SetKnownGlossary(Id("b.txt"), true);
    Read({",Alpha,A,a.txt", ",Beta,B,b.txt", ",,V,v.md"});
    EXPECT_TRUE(mGlossary.FindVideoEntry(Id("v.md"))->mKnown) << "a watched entry is known";
    EXPECT_TRUE(mPlayer->IsGlossaryKnown(Id("v.md")));
    EXPECT_TRUE(mGlossary.FindEntry(Id("b.txt"))->mKnown);
    EXPECT_FALSE(mGlossary.GetCategories()[0].mKnown);
    EXPECT_TRUE(mGlossary.GetCategories()[1].mKnown);

    // The command finds the manager through the global pointer, which this fixture otherwise does
    // not set; it is cleared again because the manager dies with the test.
    SetGlossaryManager(&mGlossary);
    const_cast<TCCmd*>(TCCmd::Get("UnlockGlossary"))->Execute(TCCmd::TText(""));
    SetGlossaryManager(nullptr);
    EXPECT_TRUE(mGlossary.FindEntry(Id("a.txt"))->mKnown);
    EXPECT_TRUE(mPlayer->IsGlossaryKnown(Id("a.txt")));
    EXPECT_FALSE(mGlossary.FindEntry(Id("a.txt"))->mVisited) << "visited flags are not touched";
}

} // namespace
