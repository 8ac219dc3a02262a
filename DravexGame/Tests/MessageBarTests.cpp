// The message bar: pending events shown one at a time for their stickiness
// time, the summary, trimming the history, the history view's scrolling and
// clicks on messages.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/MessageBar.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/StringTable.h"
#include "PlayerTestSupport.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiController.h"

extern TCVar<int> Message_HistorySize;
extern TCVar<int> Message_HistoryViewSize;

using namespace enttest;

namespace {

// Keeps the user messages that reach it.
class TRecordingController : public TGuiController {
public:
    bool EventHandler(TGuiMessage* message) override {
        if (auto* user = dynamic_cast<TGuiUserMessage*>(message)) {
            mUserMessages.push_back({user->GetUserMessageID(), user->GetUserData()});
            return false;
        }
        return TGuiController::EventHandler(message);
    }
    void SetUnderMouse(TControl* control) { mUnderMouse = control; }
    std::vector<std::pair<uint32_t, void*>> mUserMessages;
};

class MessageBarTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mStrings = new TStringTable;
        SetStringTable(mStrings);
        mPlayer = MakeLocalPlayer();
        mHistory = GetLocalAlertHistory();
        ASSERT_NE(mHistory, nullptr);
        mClock = std::make_unique<TRunningGameClock>();
    }
    void TearDown() override {
        DropBar();
        mClock.reset();
        ReleaseStringTable();
        TPlayerFixture::TearDown();
    }
    void DropBar() {
        if (mBar) mController.RemoveControl(mBar.get());
        mBar.reset();
    }
    void MakeBar() {
        DropBar();
        mBar = std::make_unique<TMessageBar>();
        mBar->Initialize(&mController, &mController, "MessageLog", true);
        mBar->SetSize(TVector2(300.0f, 22.0f));
        mBar->PopulateFromLog();
    }
    TEventID Event(const char* name, const char* text) {
        mStrings->Insert(TResource::StrToID(name), text);
        return TEventID(name);
    }
    // A frame of the given game time (the real-time clock, which the bar's
    // scrolling runs on, keeps step).
    void Frame(double seconds) {
        mClock->Step(seconds);
        GetRealTimeTimer().Update();
        mBar->Update();
    }
    void FillHistory(int count) {
        TEventID event = Event("EVENT_OLD", "Old news");
        for (int i = 0; i < count; ++i) mHistory->AppendHistoryEntry({TGameEvent(event), false});
    }

    TStringTable* mStrings = nullptr;
    TPlayer* mPlayer = nullptr;
    TAlertHistory* mHistory = nullptr;
    std::unique_ptr<TRunningGameClock> mClock;
    TRecordingController mController;
    std::unique_ptr<TMessageBar> mBar;
};

TEST_F(MessageBarTest, EventsOfOneFrameShowInTurnForTheirStickinessTimes) {
    mHistory->AddPendingEvent(TGameEvent(Event("EVENT_ONE", "One")));
    mHistory->AddPendingEvent(TGameEvent(Event("EVENT_TWO", "\x01Header\nTwo short\nTwo long")));
    mHistory->AddPendingEvent(TGameEvent(Event("EVENT_THREE", "Three")));
    MakeBar();

    // (seconds of the frame, messages shown after it)
    const std::pair<double, size_t> frames[] = {
        {0.1, 1}, {1.3, 1}, {0.3, 2}, {2.8, 2}, {0.3, 3},
    };
    for (const auto& [seconds, shown] : frames) {
        Frame(seconds);
        EXPECT_EQ(mHistory->m_history.size(), shown) << "after a frame of " << seconds;
        EXPECT_EQ(mBar->GetState(), TMessageBar::StateLive);
    }
    EXPECT_TRUE(mHistory->m_pending.empty()) << "the bar drains the pending list";
    EXPECT_EQ(mBar->GetNumRows(), 3);
    EXPECT_EQ(std::string(mBar->GetMessageRow(1)->GetText().GetString().GetData()), "Two long");
    EXPECT_EQ(std::string(mBar->GetSummaryRow().GetText().GetString().GetData()), "Three");
    const uint32_t normal = TResource::StrToID("alerts-general-message_normal");
    const uint32_t priority = TResource::StrToID("alerts-general-message_priority");
    EXPECT_EQ(mSounds.mPlayed, (std::vector<uint32_t>{normal, priority, normal}));

    // Nothing waits: the newest message shrinks to its summary, which then
    // clears.
    Frame(1.6);
    EXPECT_EQ(mBar->GetState(), TMessageBar::StateSummary);
    EXPECT_TRUE(mBar->GetSummaryParent().IsVisible() || !mBar->IsVisible());
    EXPECT_FALSE(mBar->GetSummaryParent().IsHidden());
    Frame(3.1);
    EXPECT_EQ(mBar->GetState(), TMessageBar::StateSummary);
    EXPECT_TRUE(mBar->GetSummaryParent().IsHidden());
}

TEST_F(MessageBarTest, TheMouseOverTheBarKeepsTheMessageUp) {
    mHistory->AddPendingEvent(TGameEvent(Event("EVENT_ONE", "One")));
    MakeBar();
    Frame(0.1);
    mController.SetUnderMouse(mBar->GetMessageRow(0));
    Frame(2.0);
    EXPECT_EQ(mBar->GetState(), TMessageBar::StateLive);
    mController.SetUnderMouse(nullptr);
    Frame(0.1);
    EXPECT_EQ(mBar->GetState(), TMessageBar::StateSummary);
}

TEST_F(MessageBarTest, TheOldestRowGoesOnlyOnceOutOfView) {
    FillHistory(40);
    mHistory->AddPendingEvent(TGameEvent(Event("EVENT_NEW", "New")));
    MakeBar();
    TAlertHistoryEntry* oldest = &mHistory->m_history.front();
    Frame(0.1);
    EXPECT_EQ(mBar->GetNumRows(), 41);
    Frame(0.1);
    EXPECT_EQ(mBar->GetNumRows(), 40) << "one row a frame";
    ASSERT_EQ(mHistory->m_history.size(), 40u);
    EXPECT_NE(&mHistory->m_history.front(), oldest);
    Frame(0.1);
    EXPECT_EQ(mBar->GetNumRows(), 40);

    // A history shorter than its view shows its oldest row: nothing goes.
    const int size = Message_HistorySize;
    Message_HistorySize = 5;
    DropBar();
    mHistory->Clear();
    FillHistory(8);
    MakeBar();
    mBar->ShowHistory(true);
    Frame(0.1);
    EXPECT_EQ(mBar->GetNumRows(), 8);
    Message_HistorySize = size;
}

TEST_F(MessageBarTest, TheHistoryScrollsBackToItsLimit) {
    const struct {
        int rows;
        bool buttons;
        int limit;
    } cases[] = {{10, false, 0}, {25, true, 15}, {45, true, 30}};
    for (const auto& c : cases) {
        DropBar();
        mHistory->Clear();
        FillHistory(c.rows);
        MakeBar();
        mBar->ShowHistory(true);
        EXPECT_EQ(mBar->GetState(), TMessageBar::StateHistory);
        EXPECT_EQ(!mBar->GetScrollUp().IsHidden(), c.buttons) << c.rows << " rows";
        mController.ClaimMouseButtonFocus(0, &mBar->GetScrollUp());
        // A held button steps a row each time the view has caught up.
        for (int i = 0; i < 400; ++i) Frame(0.1);
        EXPECT_EQ(mBar->GetHistoryOffset(), c.limit) << c.rows << " rows";
        mController.RelinquishMouseButtonFocus(0, &mBar->GetScrollUp());
        mController.ClaimMouseButtonFocus(0, &mBar->GetScrollDown());
        while (mBar->GetAnimation()) Frame(0.1);
        Frame(0.1);
        EXPECT_EQ(mBar->GetHistoryOffset(), std::max(0, c.limit - 1));
        mController.RelinquishMouseButtonFocus(0, &mBar->GetScrollDown());
    }
}

// The bar eases between its views: a new message's highlight pulses in, the
// history opens by at most half the remaining height a step, and a held
// scroll button waits for each step's view before the next.
TEST_F(MessageBarTest, ViewsEaseAndAHeldScrollButtonWaitsForEachStep) {
    FillHistory(25);
    mHistory->AddPendingEvent(TGameEvent(Event("EVENT_NEW", "New")));
    MakeBar();
    Frame(0.0);
    ASSERT_EQ(mBar->GetState(), TMessageBar::StateLive);
    EXPECT_NE(mBar->GetOverlay().GetAnimation(), nullptr) << "the highlight pulses";
    EXPECT_EQ(mBar->GetOverlay().GetBlendColour().GetAlpha(), 0);
    Frame(0.2);
    EXPECT_GT(mBar->GetOverlay().GetBlendColour().GetAlpha(), 0) << "rising within a quarter second";

    mBar->ShowSummary();
    while (mBar->GetAnimation()) Frame(0.1);
    const float summary = mBar->GetSize().y;
    mBar->ShowHistory(true);
    const float target = float(Message_HistoryViewSize) * TMessageBar::kRowHeight;
    float height = summary;
    for (int step = 0; step < 5; ++step) {
        Frame(0.1);
        const float now = mBar->GetSize().y;
        EXPECT_LE(now - height, (target - height) * 0.5f + 1.0f) << "step " << step;
        EXPECT_GT(now, height) << "step " << step;
        height = now;
    }

    while (mBar->GetAnimation()) Frame(0.1);
    mController.ClaimMouseButtonFocus(0, &mBar->GetScrollUp());
    for (int frame = 0; frame < 10; ++frame) Frame(0.02);
    EXPECT_GT(mBar->GetHistoryOffset(), 0);
    EXPECT_LT(mBar->GetHistoryOffset(), 10) << "fewer rows than frames";
    mController.RelinquishMouseButtonFocus(0, &mBar->GetScrollUp());
}

// The history opens through the bar's own size: its rectangle grows with
// each step, so once open every row in view can be pointed at, the newest
// and the oldest alike. The bar stands in the head-up display along the
// bottom of the screen, sized as its layout sizes it.
TEST_F(MessageBarTest, EveryRowOfTheOpenHistoryCanBePointedAt) {
    FillHistory(10);
    mController.Open();
    mController.Update(); // the controller takes the screen's size
    TControl hud;
    hud.Initialize(&mController, &mController, "MainInterfaceBarDialog", true);
    hud.SetControlTrans(TVector2(200.0f, 680.0f), true);
    mBar = std::make_unique<TMessageBar>();
    mBar->Initialize(&hud, &mController, "MessageLog", true);
    mBar->SetSize(TVector2(300.0f, 22.0f));
    mBar->PopulateFromLog();
    mBar->UpdateControlTrans(true);
    mBar->ShowHistory(true);
    while (mBar->GetAnimation()) Frame(0.1);
    ASSERT_EQ(mBar->GetNumRows(), 10);
    // The bar's rectangle is the whole history: ten rows above the baseline,
    // the newest at the bottom, the oldest at the top.
    const TRectangle& bar = mBar->GetWorldClipRegion()->mRect;
    const float scale = mBar->GetWorldTrans()->m[5];
    EXPECT_FLOAT_EQ(bar.YMax - bar.YMin, mBar->GetSize().y * scale);
    const float row = (bar.YMax - bar.YMin) / 10.0f;
    for (float y : {bar.YMax - row * 0.5f, bar.YMin + row * 0.5f}) {
        TVector2 centre((bar.XMin + bar.XMax) * 0.5f, y);
        TControl* hit = mBar->GetPointOver(centre);
        EXPECT_TRUE(hit && mBar->GetRowsContainer().Contains(hit)) << "a row at " << y;
    }
    hud.RemoveControl(mBar.get());
    mBar.reset();
    mController.RemoveControl(&hud);
    mController.Close();
}

TEST_F(MessageBarTest, AClickOnAMessageWithAContextFollowsItAndMarksItRead) {
    TEventID event = Event("EVENT_THERE", "Over there");
    mHistory->AppendHistoryEntry({TGameEvent(event), false});
    mHistory->AppendHistoryEntry({TGameEvent(event, TVector3(2.0f, 0.0f, 4.0f)), false});
    MakeBar();
    mBar->ShowLive();

    TGuiListRowMessage noContext(mBar->GetMessageRow(0), mBar.get(), -1, 0, true, false);
    EXPECT_FALSE(mBar->EventHandler(&noContext));
    EXPECT_TRUE(mController.mUserMessages.empty());
    EXPECT_FALSE(mHistory->m_history.front().mVisited);
    EXPECT_EQ(mBar->GetState(), TMessageBar::StateLive);

    TGuiListRowMessage placed(mBar->GetMessageRow(1), mBar.get(), -1, 0, true, false);
    EXPECT_FALSE(mBar->EventHandler(&placed));
    ASSERT_EQ(mController.mUserMessages.size(), 1u);
    EXPECT_EQ(mController.mUserMessages[0].first, uint32_t(UserFollowLink));
    EXPECT_EQ(mController.mUserMessages[0].second, &mHistory->m_history.back().mEvent);
    EXPECT_TRUE(mHistory->m_history.back().mVisited);
    EXPECT_EQ(mBar->GetState(), TMessageBar::StateSummary);
}

// As the game holds it, the bar sits in the interface bar's dialog: the
// history claims the modal focus for that dialog, and closing it (to the
// summary, or live for the next message) gives that same focus back.
TEST_F(MessageBarTest, InItsDialogTheHistoryGivesBackTheModalFocusItClaimed) {
    FillHistory(3);
    TControl dialog, pane;
    dialog.Initialize(&mController, &mController, "MainInterfaceBarDialog", true);
    pane.Initialize(&dialog, &mController, "Panes", true);
    mBar = std::make_unique<TMessageBar>();
    mBar->Initialize(&pane, &mController, "MessageLog", true);
    mBar->SetSize(TVector2(300.0f, 22.0f));
    mBar->PopulateFromLog();
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "summary");
        mBar->ShowHistory(true);
        EXPECT_EQ(mController.GetModalFocus(), &dialog);
        if (live)
            mBar->ShowLive();
        else
            mBar->ShowSummary();
        EXPECT_EQ(mController.GetModalFocus(), nullptr);
        EXPECT_TRUE(mController.GetModalStack().empty());
    }
    pane.RemoveControl(mBar.get());
    mBar.reset();
    dialog.RemoveControl(&pane);
    mController.RemoveControl(&dialog);
}

// A message arriving while a box stands over the open history does not
// lift the history above the box: once the box is answered and the history
// closed, nothing keeps the modal focus, and a world click lands.
TEST_F(MessageBarTest, AMessageUnderABoxOverTheHistoryLeavesNoModalFocusBehind) {
    FillHistory(3);
    TControl dialog, pane, box;
    dialog.Initialize(&mController, &mController, "MainInterfaceBarDialog", true);
    pane.Initialize(&dialog, &mController, "Panes", true);
    box.Initialize(&mController, &mController, "MessageBox", true);
    mBar = std::make_unique<TMessageBar>();
    mBar->Initialize(&pane, &mController, "MessageLog", true);
    mBar->SetSize(TVector2(300.0f, 22.0f));
    mBar->PopulateFromLog();
    mBar->ShowHistory(true);
    ASSERT_EQ(mController.GetModalFocus(), &dialog);
    mController.ClaimModalFocus(&box);
    mHistory->AddPendingEvent(TGameEvent(Event("EVENT_NEWS", "News")));
    Frame(0.1);
    ASSERT_EQ(mBar->GetState(), TMessageBar::StateHistory);
    EXPECT_EQ(mController.GetModalFocus(), &box) << "the box stays on top";
    mController.ReleaseModalFocus(&box);
    EXPECT_EQ(mController.GetModalFocus(), &dialog);
    mBar->ShowSummary();
    EXPECT_EQ(mController.GetModalFocus(), nullptr);
    EXPECT_TRUE(mController.GetModalStack().empty());
    pane.RemoveControl(mBar.get());
    mBar.reset();
    dialog.RemoveControl(&pane);
    mController.RemoveControl(&dialog);
    mController.RemoveControl(&box);
}

} // namespace
