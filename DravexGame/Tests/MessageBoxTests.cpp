// The generic yes/no box (layout, growth, buttons, modal focus and its
// registration) and the tutorial pop-ups (placement and drift).
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Stands in for a real command: running it appends its name to the fixture's log, so a test can
// tell which command ran, in what order and how often. It keeps bare pointers, so the log must
// outlive the command and the name must be a string that stays alive, such as a literal.
class TLoggingCommand : public TCommand {
public:
    TLoggingCommand(std::vector<std::string>* log, const char* name) : mLog(log), mName(name) {}
    void Execute() override { mLog->push_back(mName); }

private:
    std::vector<std::string>* mLog;
    const char* mName;
};

class MessageBoxTest : public testing::Test {
protected:
    // The screen size is a static that other tests share, so the old value is saved before it is
    // replaced. At 1024 x 768 the centre is (512, 384), which the direction cases below rely on.
    void SetUp() override {
        mScreen = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        SetGameGuiController(&mController);
    }
    // The order matters: dialogs are closed and swept while the controller is still registered,
    // and only then is it unregistered and the screen size put back. Pop-ups created with a bare
    // new are cleaned up here too, which is why the tests hold no owning pointers to them.
    void TearDown() override {
        CloseAllTutorialPopUps();
        DeleteTransientDialogs();
        Sweep();
        SetGameGuiController(nullptr);
        TScreen::m_vScreenSize = mScreen;
        TFont::UnregisterAll();
        // Null in the tests that never asked for a font.
        if (mFont) mFont->ReleaseRef();
    }
    // Deletes what was flagged for deletion, as the controller's update does.
    void Sweep() { mController.TGuiController::Update(); }
    // Sends the click straight to the box's event handler, with no mouse involved. The handler
    // returns false for a message it has consumed.
    static void Click(TGenericYesNoBox* box, TButton& button) {
        TGuiButtonClickMessage click(&button);
        EXPECT_FALSE(box->EventHandler(&click)) << "a button click is consumed";
    }
    // Height 10, leading 2; letters 5 wide and space 3 (with tracking 1).
    TFont* Font() {
        // Call this once per test: each call overwrites mFont, while the teardown releases a
        // single reference. Only a to z and the space are given glyphs, so test messages should
        // keep to those.
        mFont = new TFont;
        mFont->SetMetrics(10, 2, 1);
        for (char16_t c = u'a'; c <= u'z'; ++c) mFont->SetLetter(c, 5, TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
        mFont->SetLetter(u' ', 3, TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
        return mFont;
    }
    // A control of that size whose top-left corner is at 'at' on the screen,
    // placed in a parent as the game's controls are: its own rectangle
    // starts at (0, 0).
    TControl& PlacedControl(const TVector2& at, const TVector2& size) {
        mHost.Initialize(&mController, &mController, "Host", false);
        mHost.SetSize(TVector2(400.0f, 300.0f));
        // The host is moved back by the button's own offset, so the two add up to 'at'. For (80,
        // 374) the host goes to (40, 344), and the button at (40, 30) inside it lands on (80,
        // 374).
        mHost.SetControlTrans(TVector2(at.x - 40.0f, at.y - 30.0f), true);
        mButton.Initialize(&mHost, &mController, "Button", true);
        mButton.SetControlTrans(TVector2(40.0f, 30.0f), true);
        mButton.SetSize(size);
        // Its whole rectangle, not cut by the bare test dialog's.
        mButton.SetClipped(false);
        mHost.UpdateControlTrans(true);
        return mButton;
    }

    // Declared before the button and the host, so it is destroyed after the controls that were
    // initialised with it.
    TGameGuiController mController;
    TVector2 mScreen;
    TFont* mFont = nullptr;
    std::vector<std::string> mLog;
    TLoggingCommand mYes{&mLog, "yes"};
    TLoggingCommand mNo{&mLog, "no"};
    TControlGroup mButton;
    TDialog mHost;
};

// With no layout named, by an empty string or by null, the choice depends on whether a yes command
// is given. The boxes stay open from case to case, so the counts after the loop cover them all.
TEST_F(MessageBoxTest, TheLayoutFollowsTheYesCommandUnlessOneIsNamed) {
    struct TCase {
        const char* mLayout;
        bool mYes;
        const char* mExpected;
    };
    const TCase cases[] = {
        {"", false, "genericmessagebox.csb"},
        {nullptr, false, "genericmessagebox.csb"},
        {"", true, "gamemessagebox.csb"},
        {"TutorialBox.csb", false, "TutorialBox.csb"},
    };
    for (const TCase& c : cases) {
        TGenericYesNoBox* box =
            CreateGenericYesNoBox("text", c.mYes ? &mYes : nullptr, nullptr, nullptr, false, 0, c.mLayout);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetLayout(), TControl::TText(c.mExpected)) << c.mExpected;
        EXPECT_EQ(box->GetControlName(), TControl::TText("GenericYesNoBox"));
        EXPECT_FALSE(box->IsHidden());
        EXPECT_EQ(box->GetParent(), &mController);
    }
    EXPECT_EQ(GetGenericYesNoBoxCount(), 4);
    EXPECT_EQ(GetTransientDialogs().size(), 4u);
    // Takes effect at once: the count drops to zero without a sweep in between.
    DeleteTransientDialogs();
    EXPECT_EQ(GetGenericYesNoBoxCount(), 0) << "torn down with the in-game interface";

    // Without a registered controller there is nothing to parent the box to, and creation returns
    // null.
    SetGameGuiController(nullptr);
    EXPECT_EQ(CreateGenericYesNoBox("text", nullptr, nullptr, nullptr, true, 0, ""), nullptr);
}

// The message control is 30 wide and 20 high. Two four-letter words need at least 20 + 3 + 20 =
// 43, so each word takes a line of its own. Three lines of 10 with two leadings of 2 make 34,
// which is 14 more than 20: the box goes from 100 to 114 and its middle from 40 to 54. One line
// needs only 10, and the box does not shrink for it.
TEST_F(MessageBoxTest, ALongMessageGrowsTheBoxByExactlyItsExtraHeight) {
    struct TCase {
        const char* mText;
        float mBoxHeight, mMiddleHeight;
    };
    const TCase cases[] = {
        {"aaaa", 100.0f, 40.0f},           // one line fits the layout's 20
        {"aaaa bbbb cccc", 114.0f, 54.0f}, // three lines: 34
    };
    for (const TCase& c : cases) {
        // Built directly instead of through CreateGenericYesNoBox, so that the sizes are the ones
        // set here and not a layout's.
        TGenericYesNoBox box(nullptr, nullptr, nullptr);
        box.Initialize(&mController, &mController, "GenericYesNoBox", false);
        box.SetSize(TVector2(200.0f, 100.0f));
        box.GetBackgroundMiddle().SetSize(TVector2(200.0f, 40.0f));
        // The first pass makes the font and the second reuses it, so only one has to be released.
        box.GetMessage().Create("", mFont ? mFont : Font(), HJ_Left, TColour(1, 1, 1), TVector2(30.0f, 20.0f));
        box.FitMessage(c.mText);
        EXPECT_FLOAT_EQ(box.GetSize().y, c.mBoxHeight) << c.mText;
        EXPECT_FLOAT_EQ(box.GetBackgroundMiddle().GetClipRegion()->GetSize().y, c.mMiddleHeight) << c.mText;
        EXPECT_FLOAT_EQ(box.GetSize().x, 200.0f);
    }
}

TEST_F(MessageBoxTest, EachButtonClosesTheBoxThenRunsItsCommand) {
    // The fifth argument asks for modal focus; the later boxes pass false. The null before it is
    // the cancel command.
    TGenericYesNoBox* box = CreateGenericYesNoBox("q", &mYes, &mNo, nullptr, true, 0, "");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(mController.GetModalFocus(), box);
    Click(box, box->GetNoButton());
    EXPECT_EQ(mLog, std::vector<std::string>{"no"});
    // A click only flags the box, so the pointer may still be read here. After the sweep it is
    // dangling and must be assigned a new box before it is used again.
    EXPECT_TRUE(box->IsMarkedForDeletion());
    EXPECT_EQ(mController.GetModalFocus(), nullptr) << "closing gives the modal focus back";
    EXPECT_EQ(GetTransientDialogs().size(), 1u) << "kept until deleted, so a torn-down GUI takes it along";
    Sweep();
    EXPECT_EQ(GetGenericYesNoBoxCount(), 0);
    EXPECT_TRUE(GetTransientDialogs().empty());

    // A button without a command only closes the box.
    box = CreateGenericYesNoBox("q", &mYes, &mNo, nullptr, false, 0, "");
    Click(box, box->GetCancelButton());
    EXPECT_TRUE(box->IsMarkedForDeletion());
    // Still just the "no" from the first box: cancelling added nothing.
    EXPECT_EQ(mLog.size(), 1u);
    Sweep();

    box = CreateGenericYesNoBox("q", &mYes, &mNo, nullptr, false, 0, "");
    Click(box, box->GetYesButton());
    EXPECT_EQ(mLog.back(), "yes");
}

// Expected directions are unit vectors along one axis, with y growing downwards, so (0, -1) is up.
// For (900, 700) the way to the centre is (-388, -316), yet only the x part is kept, giving (-1,
// 0).
TEST_F(MessageBoxTest, APopUpSitsOnTheSideOfItsControlAwayFromTheCentre) {
    struct TCase {
        TVector2 mCentre, mDirection;
    };
    const TCase cases[] = {
        {{100.0f, 384.0f}, {1.0f, 0.0f}},  // left: towards the centre along x
        {{562.0f, 384.0f}, {1.0f, 0.0f}},  // within 100 of the centre: away from it
        {{512.0f, 300.0f}, {0.0f, -1.0f}}, //   likewise
        {{512.0f, 600.0f}, {0.0f, -1.0f}}, // low in the middle: up
        {{900.0f, 700.0f}, {-1.0f, 0.0f}}, // low and far right: left
        // No direction at all: the exact centre, and the middle column above
        // the centre; both point up rather than dividing by zero.
        {{512.0f, 384.0f}, {0.0f, -1.0f}},
        {{512.0f, 200.0f}, {0.0f, -1.0f}},
    };
    for (const TCase& c : cases) {
        const TVector2 v = TutorialPopUpDirection(c.mCentre);
        EXPECT_FLOAT_EQ(v.x, c.mDirection.x) << c.mCentre.x << "," << c.mCentre.y;
        EXPECT_FLOAT_EQ(v.y, c.mDirection.y) << c.mCentre.x << "," << c.mCentre.y;
    }

    // A 40 x 20 control at (80, 374): centre (100, 384), radius 120.
    TControl& control = PlacedControl(TVector2(80.0f, 374.0f), TVector2(40.0f, 20.0f));
    // The constructor enters the pop-up in the list that GetTutorialPopUps returns, so the
    // teardown can close it.
    auto* popUp = new TTutorialPopUpDialog(&control, 0);
    EXPECT_FLOAT_EQ(popUp->GetRadius(), 120.0f);
    const TVector2 size = popUp->GetSize();
    // Home is the top-left corner that would centre the pop-up on its control. The position is
    // home moved by the radius along the direction, here (1, 0), so x gains 120 and y stays.
    EXPECT_FLOAT_EQ(popUp->GetHome().x, 100.0f - size.x / 2.0f);
    EXPECT_FLOAT_EQ(popUp->GetPosition().x, popUp->GetHome().x + 120.0f);
    EXPECT_FLOAT_EQ(popUp->GetPosition().y, popUp->GetHome().y);

    // Its pointer: four lines of the pop-up's colour, ending at the control.
    TGraphicsLog::Get().Clear();
    popUp->Render(nullptr);
    EXPECT_EQ(TGraphicsLog::Get().Count("THWLine::DrawLineScaled"), 4);
    EXPECT_EQ(TGraphicsLog::Get().Count("THWLine::FlushAllLines"), 1);
    // Arguments 3 and 4 of a logged line are the x and y of its end point.
    const TGraphicsCall* line = TGraphicsLog::Get().Last("THWLine::DrawLineScaled");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->mColour, 0xFF8080FFu);
    EXPECT_FLOAT_EQ(line->mArgs[3], 100.0f) << "it ends at the control's centre";
    // The log is shared by the whole process, so it is left empty for the next test.
    TGraphicsLog::Get().Clear();
}

TEST_F(MessageBoxTest, APopUpIsPlacedAgainstItsControlsScreenRectangle) {
    // On a 2048 x 1536 screen the reference frame is scaled: the control's
    // corner (1600, 1200) is (800, 600) there.
    struct TCase {
        TVector2 mScreen, mCorner;
    };
    const TCase cases[] = {{{1024.0f, 768.0f}, {800.0f, 600.0f}}, {{2048.0f, 1536.0f}, {1600.0f, 1200.0f}}};
    for (const TCase& c : cases) {
        TScreen::m_vScreenSize = c.mScreen;
        // The corner is in screen pixels but the size is in reference units: 1600 / 2 + 100 / 2 =
        // 850 and 1200 / 2 + 40 / 2 = 620, the same centre as on the small screen.
        TControl& button = PlacedControl(c.mCorner, TVector2(100.0f, 40.0f));
        auto* popUp = new TTutorialPopUpDialog(&button, 0);
        const TVector2 size = popUp->GetSize();
        const TVector2 centre(popUp->GetHome().x + size.x / 2.0f, popUp->GetHome().y + size.y / 2.0f);
        EXPECT_FLOAT_EQ(centre.x, 850.0f) << c.mScreen.x;
        EXPECT_FLOAT_EQ(centre.y, 620.0f) << c.mScreen.x;

        TGraphicsLog::Get().Clear();
        popUp->Render(nullptr);
        const TGraphicsCall* line = TGraphicsLog::Get().Last("THWLine::DrawLineScaled");
        ASSERT_NE(line, nullptr);
        // Lines are drawn in real pixels, so the reference point is scaled back: on the large
        // screen 850 becomes 1700 and 620 becomes 1240.
        EXPECT_FLOAT_EQ(line->mArgs[3], 850.0f * c.mScreen.x / 1024.0f) << "the pointer ends at the control";
        EXPECT_FLOAT_EQ(line->mArgs[4], 620.0f * c.mScreen.y / 768.0f);
        TGraphicsLog::Get().Clear();
        // The next pass places the same button and host again, so the pop-up bound to the button
        // is closed first and the button is taken out of its host.
        CloseAllTutorialPopUps();
        mHost.RemoveControl(&mButton);
    }
}

TEST_F(MessageBoxTest, TwoPopUpsOnOneSpotDriftApartAndCloseTogether) {
    TControl& control = PlacedControl(TVector2(80.0f, 374.0f), TVector2(40.0f, 20.0f));
    auto* first = new TTutorialPopUpDialog(&control, 0);
    auto* second = new TTutorialPopUpDialog(&control, 0);
    // Equal sizes make the two overlap completely at the start.
    first->SetSize(TVector2(100.0f, 50.0f));
    second->SetSize(TVector2(100.0f, 50.0f));
    ASSERT_EQ(first->GetPosition(), second->GetPosition());
    // Two pop-ups on exactly the same point have no direction between them; one unit along x
    // supplies it.
    second->SetControlTrans(TVector2(second->GetPosition().x + 1.0f, second->GetPosition().y), true);
    for (int frame = 0; frame < 30; ++frame) {
        first->Update();
        second->Update();
    }
    // The gaps on both axes are added, so the test does not depend on which way they are pushed.
    // The gap starts at 1 and has to exceed 20 after 30 updates.
    const float apart = std::fabs(second->GetPosition().x - first->GetPosition().x);
    const float apartY = std::fabs(second->GetPosition().y - first->GetPosition().y);
    EXPECT_GT(apart + apartY, 20.0f) << "they pushed each other";

    SetTutorialPopUpsHidden(true);
    EXPECT_TRUE(first->IsHidden());
    EXPECT_TRUE(second->IsHidden());
    // Hidden pop-ups stay in the list; only closing takes them out.
    ASSERT_EQ(GetTutorialPopUps().size(), 2u);
    CloseAllTutorialPopUps();
    EXPECT_TRUE(GetTutorialPopUps().empty());
}

} // namespace
