// The glossary screen: its browsing history, the contents list, the video
// buttons, the "Glossary" mode, the event hot spots and the message links
// that open it.
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/Dialogs/GlossaryDialog.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/ListEntry.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <string>
#include <vector>

using namespace enttest;

namespace {

uint32_t Id(const char* name) { return TResource::StrToID(name); }

class GlossaryDialogTest : public TPlayerFixture {
protected:
    // The manager is a member of the fixture, so the global pointer set here is valid only until
    // TearDown clears it. The local player is made first, so the player's record exists before a
    // test reads a table.
    void SetUp() override {
        TPlayerFixture::SetUp();
        MakeLocalPlayer();
        SetGlossaryManager(&mGlossary);
    }
    void TearDown() override {
        SetGlossaryManager(nullptr);
        TPlayerFixture::TearDown();
    }
    // Creates the dialog on first use and then hands back the same one. Some tests call it just
    // for that side effect, so that a page opened through the manager has a dialog to show it.
    TGlossaryDialog& Dialog() {
        if (!mGlossary.GetDialog()) mGlossary.CreateDialog(nullptr);
        return *mGlossary.GetDialog();
    }
    // Rows are comma-separated: event link, category, title, page and optionally a video. Only
    // pointers are passed, so the strings must live at least until ReadLines returns.
    void Read(const std::vector<const char*>& lines) {
        mGlossary.ReadLines(TLibVector<const char*>(lines.begin(), lines.end()));
    }
    void Link(const char* target) {
        TString text(target);
        TGuiHyperlinkMessage link(nullptr, &text);
        Dialog().EventHandler(&link);
    }
    void Click(TControl& button) {
        TGuiButtonClickMessage click(&button);
        Dialog().EventHandler(&click);
    }
    // The contents rows' texts, rebuilt.
    std::vector<std::string> Contents() {
        Dialog().RebuildContents();
        std::vector<std::string> rows;
        TListBox& list = Dialog().GetList();
        for (int i = 0; i < list.GetNumRows(); ++i)
            rows.push_back(static_cast<TListEntry*>(list.GetRow(i))->GetString(0).GetData());
        return rows;
    }
    // Searches the rows as they stand and does not rebuild them, so tests call Contents() between
    // clicks to bring in new rows. A failed ASSERT leaves only this helper, and the test goes on.
    void ClickRow(const std::string& text) {
        TListBox& list = Dialog().GetList();
        int row = list.GetRowNumber(TString(text.c_str()));
        ASSERT_GE(row, 0) << text;
        TGuiListRowMessage message(&list, &list, row, 0, true, false);
        Dialog().EventHandler(&message);
    }
    TGlossaryManager mGlossary;
};

TEST_F(GlossaryDialogTest, TheHistoryKeepsTheTenNewestPagesAndSkipsThePageShown) {
    std::vector<std::string> lines;
    for (int i = 0; i < 11; ++i)
        lines.push_back(",Pages,Page " + std::to_string(i) + ",p" + std::to_string(i) + ".xml");
    // The pointers are taken in a second pass, once lines has stopped growing: a push_back that
    // reallocates would move the strings and leave earlier c_str() pointers dangling.
    std::vector<const char*> view;
    for (const std::string& line : lines) view.push_back(line.c_str());
    Read(view);
    Dialog().NavigateTo(Id("p0.xml"), true);
    EXPECT_FALSE(Dialog().GetHistBack().IsEnabled());
    Link("p0.xml");
    EXPECT_EQ(Dialog().GetHistoryLength(), 1) << "the page shown adds no step";
    // p0 is already there, so ten more pages make eleven steps; the limit of ten pushes p0 out and
    // p1 becomes index 0.
    for (int i = 1; i < 11; ++i) Link(("p" + std::to_string(i) + ".xml").c_str());
    ASSERT_EQ(Dialog().GetHistoryLength(), 10);
    EXPECT_EQ(Dialog().GetHistoryID(0), Id("p1.xml")) << "the oldest page dropped";
    EXPECT_FALSE(Dialog().GetHistForward().IsEnabled());

    for (int i = 0; i < 9; ++i) Click(Dialog().GetHistBack());
    EXPECT_EQ(Dialog().GetHistoryStep(), 0);
    EXPECT_EQ(Dialog().GetSelectedEntry()->mID, Id("p1.xml"));
    EXPECT_FALSE(Dialog().GetHistBack().IsEnabled()) << "back stops at the oldest kept page";
    EXPECT_TRUE(Dialog().GetHistForward().IsEnabled());
    Click(Dialog().GetHistForward());
    EXPECT_EQ(Dialog().GetSelectedEntry()->mID, Id("p2.xml"));
    EXPECT_TRUE(Dialog().GetSelectedEntry()->mVisited);

    // Following a link from the middle drops the pages ahead of it.
    Link("p7.xml");
    // The position was index 1 (p2), so p1 and p2 stay, p3 to p10 go and p7 becomes index 2: three
    // pages with nothing ahead.
    EXPECT_EQ(Dialog().GetHistoryLength(), 3);
    EXPECT_FALSE(Dialog().GetHistForward().IsEnabled());
    Dialog().NavigateTo(Id("p5.xml"), true);
    EXPECT_EQ(Dialog().GetHistoryLength(), 1) << "opening from outside resets";
}

TEST_F(GlossaryDialogTest, TheContentsListKnownEntriesUnderTheExpandedCategory) {
    // Helmet and Hidden have no link and are never unlocked: one proves that an unknown entry is
    // left out of a known category, the other that a category without known entries is left out
    // altogether.
    Read({"EVENT_A,Armour,Vest,vest.xml", ",Armour,Helmet,helmet.xml", "EVENT_W,Weapons,Pistol,pistol.xml",
          ",Secrets,Hidden,hidden.xml"});
    mGlossary.UnlockEntry(Id("EVENT_A"), false);
    mGlossary.UnlockEntry(Id("EVENT_W"), false);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"Armour", "Weapons"})) << "unknown categories are left out";

    ClickRow("Armour");
    EXPECT_EQ(Contents(), (std::vector<std::string>{"Armour", "- Vest", "Weapons"})) << "unknown entries are left out";
    ClickRow("Weapons");
    EXPECT_EQ(Contents(), (std::vector<std::string>{"Armour", "Weapons", "- Pistol"})) << "one category expanded";
    ClickRow("Weapons");
    EXPECT_EQ(Contents(), (std::vector<std::string>{"Armour", "Weapons"})) << "a second click collapses";

    ClickRow("Armour");
    Contents();
    ClickRow("- Vest");
    EXPECT_EQ(Dialog().GetSelectedEntry(), mGlossary.FindEntry(Id("vest.xml")));
    EXPECT_EQ(Dialog().GetHistoryLength(), 1);
    Contents();
    TListBox& list = Dialog().GetList();
    EXPECT_EQ(list.GetRowNumber(TString("- Vest")), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(static_cast<TListEntry*>(list.GetRow(1))->GetUserData()),
              TGlossaryDialog::EntryRow(0));

    TGuiKeyMessage down(nullptr, nullptr, KEY_DOWN);
    // Row 1 is "- Vest" and row 2 is "Weapons", so the key moves the selection one row down; the
    // false result means the dialog has consumed the key.
    list.SelectRow(1);
    EXPECT_FALSE(Dialog().EventHandler(&down));
    EXPECT_EQ(list.GetSelectedRow(), 2);
}

// The table is code page 1252: byte 0xE9 is an e with an acute accent.
TEST_F(GlossaryDialogTest, AnAccentedLetterOfTheTableShowsAsThatLetter) {
    Read({"EVENT_C,Caf\xE9s,Caf\xE9 noir,cafe.xml"});
    mGlossary.UnlockEntry(Id("EVENT_C"), false);
    EXPECT_EQ(Contents(), std::vector<std::string>{"Caf\u00e9s"});
    ClickRow("Caf\u00e9s");
    EXPECT_EQ(Contents(), (std::vector<std::string>{"Caf\u00e9s", "- Caf\u00e9 noir"}));
}

TEST_F(GlossaryDialogTest, ThePlayButtonShowsOnlyForAPageWithAVideo) {
    // The row without a category is the video itself. It stands first because a page links only to
    // a video read before it; Pistol names it in its fifth column and Rifle names none.
    Read({"EVENT_V,,Intro,Intro.md", "EVENT_P,Weapons,Pistol,pistol.xml,Intro.md", ",Weapons,Rifle,rifle.xml"});
    Dialog().NavigateTo(Id("rifle.xml"), true);
    Dialog().Update();
    EXPECT_TRUE(Dialog().GetPlayVideo().IsHidden());
    EXPECT_FALSE(Dialog().GetGoToVideos().IsEnabled()) << "no hint video known";

    Dialog().NavigateTo(Id("pistol.xml"), true);
    // The play button depends on the page shown, the button to the videos on a known hint video,
    // which this unlock supplies. Update() carries both conditions into the buttons.
    mGlossary.UnlockEntry(Id("EVENT_V"), false);
    Dialog().Update();
    EXPECT_FALSE(Dialog().GetPlayVideo().IsHidden());
    EXPECT_TRUE(Dialog().GetGoToVideos().IsEnabled());
    Click(Dialog().GetPlayVideo());
    EXPECT_EQ(mGlossary.GetOpenVideo(), Id("Intro.md")) << "the page's video starts";
}

TEST_F(GlossaryDialogTest, OpeningAPagePushesThePausingModeAndCloseLeavesIt) {
    Read({"EVENT_X,Weapons,Pistol,pistol.xml"});
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    controller.PushUIState(&GetDefaultUIState(), -1);
    Dialog();
    mGlossary.OpenEntry(Id("EVENT_X"));
    EXPECT_EQ(controller.GetUIState(-1), &GetGlossaryUIState());
    EXPECT_TRUE(GetGameTimer().IsGamePaused());
    EXPECT_FALSE(Dialog().IsHidden());
    EXPECT_TRUE(mGlossary.IsOpen());
    EXPECT_TRUE(mGlossary.FindEntry(Id("pistol.xml"))->mVisited);
    EXPECT_TRUE(GetGlossaryUIState().ProcessKeys(&controller));

    // Escape undoes both effects of opening: the glossary mode gives way to the default mode
    // pushed before it, and the game timer runs again.
    TGuiKeyMessage escape(nullptr, nullptr, KEY_ESCAPE);
    EXPECT_FALSE(Dialog().EventHandler(&escape));
    EXPECT_EQ(controller.GetUIState(-1), &GetDefaultUIState());
    EXPECT_FALSE(GetGameTimer().IsGamePaused());
    controller.PopToUIState(nullptr);
    SetGameGuiController(nullptr);
}

TEST_F(GlossaryDialogTest, AnEventButtonTakesClicksOverItsWholeRectangleAndOpensItsEntry) {
    Read({"EVENT_X,Weapons,Pistol,pistol.xml"});
    TEventGlossaryButton button;
    button.Initialize(nullptr, nullptr, "Hotspot", false);
    // With an identity transform the points below are relative to the button itself: (20, 10) lies
    // exactly on its far corner and counts as inside, while x = 21 is one past the width.
    button.SetSize(TVector2(20.0f, 10.0f));
    button.SetWorldTrans(TMatrix4::StaticI);
    button.PerformClip();
    TVector2 corner(20.0f, 10.0f), outside(21.0f, 5.0f);
    // The icon is what gets reported as hit, even though it is hidden itself; the button's own
    // hidden flag, set at the end, is what turns clicks off.
    EXPECT_EQ(button.GetPointOver(corner), &button.Icon()) << "edges count; no picture is tested";
    EXPECT_EQ(button.GetPointOver(outside), nullptr);
    EXPECT_TRUE(button.Icon().IsHidden());

    TGuiButtonClickMessage click(&button);
    EXPECT_FALSE(button.EventHandler(&click)) << "<No event>: consumed, nothing opens";
    EXPECT_EQ(mGlossary.GetOpenPage(), 0u);

    button.SetEvent(TEventID("EVENT_X"));
    EXPECT_FALSE(button.EventHandler(&click));
    EXPECT_TRUE(mGlossary.FindEntry(Id("pistol.xml"))->mKnown);
    EXPECT_EQ(mGlossary.GetOpenPage(), Id("pistol.xml"));

    button.SetHidden(true);
    EXPECT_EQ(button.GetPointOver(corner), nullptr) << "hidden: no clicks";
}

TEST_F(GlossaryDialogTest, AMessageLinkFollowsItsEventsContext) {
    Read({"EVENT_X,Weapons,Pistol,pistol.xml"});
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    controller.PushUIState(&GetDefaultUIState(), -1);
    Dialog();
    // The message carries the event's address, and the cast only satisfies its non-const
    // parameter. The handler runs inside the call, so the temporary events passed below live long
    // enough.
    auto follow = [&](const TGameEvent& event) {
        TGuiUserMessage message(&controller, UserFollowLink, const_cast<TGameEvent*>(&event));
        EXPECT_FALSE(HandleUIStateMessage(&message));
    };
    TGameEvent glossary(TEventID("EVENT_X"));
    ASSERT_EQ(glossary.GetContextType(), TGameEvent::ContextGlossary);
    follow(glossary);
    EXPECT_EQ(controller.GetUIState(-1), &GetGlossaryUIState());

    controller.GetCamera().SetView(TVector3(0.0f, 0.0f, 20.0f), TVector3(0.0f, 10.0f, 0.0f),
                                   TVector3(0.0f, 0.0f, 1.0f));
    follow(TGameEvent(TEventID("EVENT_HERE"), TVector3(12.0f, 8.0f, 0.0f)));
    EXPECT_EQ(controller.GetUIState(-1), &GetDefaultUIState()) << "a place goes back to the default mode";
    EXPECT_EQ(controller.GetCamera().GetMode(), TGameCamera::ModeFly);

    AddDescription(152, "Minion");
    TEntity* minion = Make(152);
    minion->AddToGame(GetGameSession()->GetLocalPlayer());
    follow(TGameEvent(TEventID("EVENT_SEEN"), minion, nullptr));
    EXPECT_EQ(controller.GetUIState(-1), &GetEntityStatsState());
    EXPECT_EQ(GetEntityStatsState().GetEntity(), minion);
    controller.PopToUIState(nullptr);
    SetGameGuiController(nullptr);
}

} // namespace
