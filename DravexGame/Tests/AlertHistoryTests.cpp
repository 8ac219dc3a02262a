// The alert history: the events that wait, the "now available" records and
// the saved form with its versions.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/NewAlertPopup.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/DialogUIState.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameTimer.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/System/StringTable.h"
#include "PlayerTestSupport.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TestSupport/DebugCapture.h"

using namespace enttest;

namespace {

// Checks the alert history at three depths: the lists it keeps, its text form read back at
// versions 0 to 2, and the pop-up that plays its queued announcements. The fixture installs a
// string table in which only the attack event has a text, which decides what AddPendingEvent
// accepts. The stream tests cut and reassemble the text that Write returns, so they depend on the
// order in which the lists are written. The pop-up tests hang local objects on global pointers,
// then drive updates by hand, and take the pointers back before those locals go out of scope.
class AlertHistoryTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        TStringTable* strings = new TStringTable;
        strings->Insert(EVENT_ATTACK.mID, "Under attack");
        SetStringTable(strings);
    }
    void TearDown() override {
        ReleaseStringTable();
        TPlayerFixture::TearDown();
    }
    // Stream both reads and writes; the filter under the adapter decides which. Here it is a sink,
    // so the history is written at the current version and returned as text.
    std::string Write(TAlertHistory& history) {
        TTextSink sink;
        TIOAdapter adapter(&sink.Filter());
        history.Stream(adapter, TAlertHistory::kStreamVersion);
        return sink.Text();
    }
};

TEST_F(AlertHistoryTest, OnlyEventsWithATextWaitAndNewAlertsTakeTheirTypeFromTheDescription) {
    AddDescription(150, "Henchman");
    AddDescription(151, "Minion");
    AddDescription(152, "Room");
    AddDescription(153, "Object");
    AddDescription(154, "BuildingBlock");
    TAlertHistory history;
    history.AddPendingEvent(TGameEvent(EVENT_ATTACK));
    history.AddPendingEvent(TGameEvent(EVENT_ALERT_RED));
    EXPECT_EQ(history.m_pending.size(), 1u) << "the red alert has no text";

    // Type 6 has the stored type chosen from the description: 150 is a Henchman and gives
    // NewAlertHenchman, while the unknown 99999 falls back to NewAlertFeature. Type 0 with the
    // same 150 stays NewAlertResearched, so a type given outright is not replaced.
    const struct {
        uint32_t type, description, expected;
    } cases[] = {{6, 150, NewAlertHenchman},  {6, 151, NewAlertMinion},  {6, 152, NewAlertRoom},
                 {6, 153, NewAlertObject},    {6, 154, NewAlertFeature}, {6, 99999, NewAlertFeature},
                 {0, 150, NewAlertResearched}};
    for (const auto& c : cases) {
        history.AddNewAlert(c.type, c.description);
        EXPECT_EQ(history.m_newAlerts.back().Type, c.expected) << c.description;
        EXPECT_EQ(history.m_newAlerts.back().DescID, c.description);
    }
}

TEST_F(AlertHistoryTest, TheRecordRoundTripsAndOlderVersionsReadLess) {
    AddDescription(10, "BuildingBlock");
    TEntity* a = Make(10);
    TAlertHistory history;
    history.AppendHistoryEntry({TGameEvent(EVENT_ATTACK, TVector3(1.0f, 2.0f, 3.0f)), true});
    history.AppendHistoryEntry({TGameEvent(EVENT_ATTACK, a, nullptr), false});
    // AppendPendingEvent does not ask for a text as AddPendingEvent does: the red alert has none
    // here, yet the count of one pending event is expected after loading.
    history.AppendPendingEvent(TGameEvent(EVENT_ALERT_RED));
    // These two values must match the block of text that is cut out further down.
    history.m_pendingHintVids = {7, 8};
    history.AddNewAlert(NewAlertRoom, 12);
    const std::string text = Write(history);

    TAlertHistory copy;
    {
        TTextSource source(text);
        TIOAdapter adapter(&source.Filter());
        ASSERT_TRUE(bool(copy.Stream(adapter, 2)));
    }
    ASSERT_EQ(copy.m_history.size(), 2u);
    EXPECT_TRUE(copy.m_history.front().mVisited);
    EXPECT_EQ(copy.m_history.back().mEvent.GetContextEntity(0), nullptr) << "IDs until the entities exist";
    copy.RestoreEntityReferences();
    EXPECT_EQ(copy.m_history.back().mEvent.GetContextEntity(0), a);
    // Written again after the entity is restored, the copy must give the same text, which catches
    // a field that is lost or changed on reading.
    EXPECT_EQ(Write(copy), text);

    // The same lists as they stood before the hint videos, and before the
    // new alerts.
    const std::string hints = "m_pendingHintVids=2\nValue=7\nValue=8\n";
    const size_t at = text.find(hints);
    ASSERT_NE(at, std::string::npos) << text;
    // The lists are written as history, pending events, hint videos, new alerts. Version 1 is
    // therefore the text with the hint block taken out of the middle, and version 0 the text that
    // ends where that block starts.
    const std::string version1 = text.substr(0, at) + text.substr(at + hints.size());
    const std::string version0 = text.substr(0, at);
    TAlertHistory one, zero;
    {
        TTextSource source(version1);
        TIOAdapter adapter(&source.Filter());
        ASSERT_TRUE(bool(one.Stream(adapter, 1)));
    }
    EXPECT_TRUE(one.m_pendingHintVids.empty());
    EXPECT_EQ(one.m_newAlerts.size(), 1u);
    {
        // The added line claims five new alerts with no records behind it. A version 0 read has to
        // stop before it and leave the list empty.
        TTextSource source(version0 + "m_newAlerts=5\n");
        TIOAdapter adapter(&source.Filter());
        ASSERT_TRUE(bool(zero.Stream(adapter, 0)));
    }
    EXPECT_EQ(zero.m_history.size(), 2u);
    EXPECT_EQ(zero.m_pending.size(), 1u);
    EXPECT_TRUE(zero.m_newAlerts.empty());
}

TEST_F(AlertHistoryTest, TheSavedPlayerKeepsItsHistoryAndADamagedCountFailsTheLoad) {
    TPlayer* player = MakeFullPlayer(4);
    player->GetMessageLog()->AppendPendingEvent(TGameEvent(EVENT_ATTACK));
    player->GetMessageLog()->AddNewAlert(NewAlertObject, 77);
    TTextSink sink;
    player->Save(sink.Filter());
    const std::string saved = sink.Text();
    EXPECT_NE(saved.find("MessageLogData=2\nm_history=0\nm_pending=1\n"), std::string::npos) << saved;

    TPlayer* copy = MakeFullPlayer(5);
    // Load is given the text after the first line that Save wrote, so that line is skipped here.
    TTextSource source(saved.substr(saved.find('\n') + 1));
    EXPECT_TRUE(bool(copy->Load(source.Filter())));
    EXPECT_EQ(copy->GetMessageLog()->m_pending.size(), 1u);
    EXPECT_EQ(copy->GetMessageLog()->m_newAlerts.front().DescID, 77u);

    // The capture has to exist before the damaged load, or the message about the count would not
    // be recorded.
    TDebugCapture capture;
    TPlayer* damaged = MakeFullPlayer(6);
    // 4000000000 still fits an unsigned 32-bit number, so it parses as a count, but only one event
    // line follows. The load must refuse it and leave the history empty.
    TTextSource bad("MessageLogData=2\nm_history=4000000000\nEventID=1\n");
    EXPECT_FALSE(bool(damaged->Load(bad.Filter())));
    EXPECT_TRUE(damaged->GetMessageLog()->m_history.empty());
    EXPECT_NE(capture.Text().find("m_history count 4000000000 is out of range"), std::string::npos) << capture.Text();
}

// --- The new-alert pop-up ---

// An announcement that comes while an object's menu is open shows in the
// menu's own frame.
TEST_F(AlertHistoryTest, AnAnnouncementShowsWhileAnObjectMenuIsOpen) {
    AddDescription(151, "Minion");
    AddDescription(153, "Object");
    TPlayer* player = MakeLocalPlayer();
    TGameGuiController controller;
    SetGameGuiController(&controller);
    controller.PushUIState(&GetDefaultUIState(), -1);
    TEntity* object = Make(153);
    object->AddToGame(player);
    TGuiUserMessage open(&controller, UserObjectContextMenu, object);
    HandleUIStateMessage(&open);
    ASSERT_EQ(controller.GetUIState(-1), &GetObjectContextMenuState());

    TNewAlertPopup popup;
    popup.Create(nullptr, nullptr);
    SetNewAlertPopup(&popup);
    // Queued only after the menu is open, so the menu's state, not the default one, has to bring
    // the panes in.
    player->GetMessageLog()->AddNewAlert(NewAlertFromDescription, 151);
    popup.Update();
    ASSERT_EQ(popup.GetCurrent(), FindEntityDescription(151));
    auto* title = static_cast<TNewAlertTitlePane*>(popup.GetPane(0));
    // Update only picks the announcement. The title must not be opening yet, or the next step
    // would prove nothing about the menu.
    ASSERT_NE(title->GetSlideState(), SlidingDialog::SlideOpening);
    controller.GetUIState(-1)->Update();
    EXPECT_EQ(title->GetSlideState(), SlidingDialog::SlideOpening) << "the menu's update brings it up";

    SetNewAlertPopup(nullptr);
    // The states are popped while the controller is still installed; it is a local, so its global
    // pointer is cleared last.
    controller.PopToUIState(nullptr);
    DestroyContextDialogs();
    SetGameGuiController(nullptr);
}

TEST_F(AlertHistoryTest, AnnouncementsShowInTurnForTheirTimeOnceInAndWaitBehindADialog) {
    AddDescription(151, "Minion");
    AddDescription(152, "Room");
    TPlayer* player = MakeLocalPlayer();
    TAlertHistory& history = *player->GetMessageLog();
    history.AddNewAlert(NewAlertFromDescription, 151);
    history.AddNewAlert(NewAlertRoom, 9999); // no such description: dropped
    history.AddNewAlert(NewAlertFromDescription, 152);
    TNewAlertPopup popup;
    popup.Create(nullptr, nullptr);
    SetNewAlertPopup(&popup);
    // The dialog mode reaches the pop-up through these hooks, so they must be set before the mode
    // is entered.
    TDialogUIStateHooks hooks;
    hooks.HideNewAlertPopup = [] { GetNewAlertPopup()->Hide(); };
    hooks.ShowNewAlertPopup = ShowNewAlertPopupIfActive;
    SetDialogUIStateHooks(hooks);
    auto* title = static_cast<TNewAlertTitlePane*>(popup.GetPane(0));
    auto* buttons = static_cast<TNewAlertButtonsPane*>(popup.GetPane(2));

    TGameTimeStepper time;
    bool normalView = true; // the default mode's update brings the pop-up up
    // One frame: the clock moves first, then the timers read it, then the pop-up uses the new
    // time. The panes come last, so a slide started in this frame is already under way. The
    // counter takes a billion ticks to the second.
    auto frame = [&](double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetRealTimeTimer().Update();
        GetGameTimer().Update();
        popup.Update();
        if (normalView) ShowNewAlertPopupIfActive();
        for (int i = 0; i < TNewAlertPopup::kPanes; ++i) popup.GetPane(i)->Update();
    };
    frame(0.0);
    ASSERT_EQ(popup.GetCurrent(), FindEntityDescription(151));
    EXPECT_EQ(title->GetButton().GetDescription(), FindEntityDescription(151));
    EXPECT_FALSE(title->GetButton().GetTangible());
    // The description ID is padded to five digits in the glossary name, 151 becoming 00151.
    EXPECT_EQ(buttons->GetGlossaryID(), TResource::StrToID("EVENT_GLOSSARY_ENTITY_00151"));
    EXPECT_TRUE(buttons->GetGlossary().IsHidden()) << "no glossary entry";
    frame(0.4);
    EXPECT_EQ(title->GetSlideState(), SlidingDialog::SlideOpen);
    EXPECT_FLOAT_EQ(popup.GetTimer(), 3.0f) << "the time starts once the panes are in";

    // A dialog mode slides the panes out; the time waits.
    TDialogUIState mode(false);
    mode.Enter(TUIState::EnterPushed);
    // Stands for the default mode no longer being updated while the dialog is on top; otherwise
    // frame would bring the panes straight back.
    normalView = false;
    frame(1.0);
    frame(1.0);
    // Two seconds have passed. Had the time run on, 3.0 would be down to 1.0.
    EXPECT_GE(popup.GetTimer(), 2.0f);
    // Until it ends, the announcement heads the player's new alerts: a save
    // now keeps it.
    ASSERT_EQ(history.m_newAlerts.size(), 3u);
    EXPECT_EQ(history.m_newAlerts.front().DescID, 151u);
    mode.Exit(TUIState::ExitPopped);
    normalView = true;
    frame(0.4);
    frame(2.0);
    EXPECT_EQ(popup.GetCurrent(), FindEntityDescription(151));
    // The timer holds at most 3.0 when the panes return, and 2.0 and 1.5 together exceed that, so
    // the announcement must be over.
    frame(1.5);
    EXPECT_EQ(popup.GetCurrent(), nullptr) << "shown for three seconds of game time";
    ASSERT_FALSE(history.m_newAlerts.empty());
    EXPECT_EQ(history.m_newAlerts.front().DescID, 9999u) << "ended, it is taken off";

    frame(0.4);
    EXPECT_TRUE(title->IsHidden());
    // One update deals with one alert: the first empty frame drops 9999, the second takes up 152.
    frame(0.0);
    EXPECT_EQ(popup.GetCurrent(), nullptr) << "a missing description is dropped";
    frame(0.0);
    ASSERT_EQ(popup.GetCurrent(), FindEntityDescription(152));
    TGuiButtonClickMessage close(&buttons->GetClose());
    buttons->EventHandler(&close);
    EXPECT_EQ(popup.GetCurrent(), nullptr) << "close ends it at once";
    EXPECT_TRUE(history.m_newAlerts.empty());
    // The hide hook looks up the global pop-up when called, so the hooks go before that pointer is
    // cleared.
    SetDialogUIStateHooks(TDialogUIStateHooks());
    SetNewAlertPopup(nullptr);
}

} // namespace
