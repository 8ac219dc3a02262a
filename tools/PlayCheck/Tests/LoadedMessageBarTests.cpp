// The continuation check's saved branch takes the message bar its load
// builds: a load builds the in-game interface afresh, whose build posts the
// welcome, and the loading screen's frames run with the game clock stopped.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/MessageBar.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnBase/Resources/Resource.h"
#include "tools/PlayCheck/PlayRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using enttest::TPlayerFixture;
using enttest::TRunningGameClock;
using enttest::TTextSink;
using enttest::TTextSource;

class LoadedMessageBarTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mStrings = new TStringTable;
        SetStringTable(mStrings);
        Event("EVENT_BEGINGAME", "Welcome");
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        mClock = std::make_unique<TRunningGameClock>();
    }
    void TearDown() override {
        if (GetGameTimer().IsGamePaused()) GetGameTimer().GameUnpause();
        mClock.reset();
        mController.Close();
        SetGameGuiController(nullptr);
        ReleaseStringTable();
        TPlayerFixture::TearDown();
    }
    TEventID Event(const char* name, const char* text) {
        mStrings->Insert(TResource::StrToID(name), text);
        return TEventID(name);
    }
    TMessageBar& Bar() { return mController.GetMainInterfaceBar()->GetMessageBar(); }
    // The interface a game or a load builds, the bar as wide as its layout
    // makes it.
    void BuildInterface() {
        mController.CreateInGameInterface();
        Bar().SetSize(TVector2(300.0f, Bar().GetSize().y));
    }
    // A frame of the bar; the real-time clock, which its scroll runs on,
    // keeps step with the game's.
    void Frame(double seconds) {
        mClock->Step(seconds);
        GetRealTimeTimer().Update();
        Bar().Update();
    }
    // What a click or a later frame meets: the rows, the view, the state
    // and its timer, the messages waiting and those the scripts are told of.
    std::string Seen() {
        TMessageBar& bar = Bar();
        std::ostringstream out;
        out << "state " << bar.GetState() << ", timer " << bar.GetTimer() << ", height " << bar.GetSize().y << ", top "
            << bar.GetControlTrans().y << ", scrolled " << bar.GetScrollPosition()->y
            << (bar.GetRowsContainer().IsHidden() ? ", rows hidden" : ", rows shown")
            << (bar.GetSummaryParent().IsHidden() ? ", summary hidden" : ", summary shown") << " \""
            << bar.GetSummaryRow().GetText().GetString().GetData() << "\", animated " << (bar.GetAnimation() != nullptr)
            << "\nrows:";
        for (int row = 0; row < bar.GetNumRows(); ++row)
            out << ' ' << bar.GetMessageRow(row)->GetText().GetString().GetData();
        TAlertHistory* history = GetLocalAlertHistory();
        out << "\nhistory " << history->m_history.size() << ", waiting " << history->m_pending.size()
            << "\nscripts told:";
        for (const std::string& event : TakeEvents()) out << ' ' << event;
        return out.str();
    }

    TStringTable* mStrings = nullptr;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
    TMouse mMouse;
    TGameGuiController mController;
    std::unique_ptr<TRunningGameClock> mClock;
};

// A game played to the branch point and saved; the saved branch takes the
// bar its load builds, which the load itself then builds in the same
// process: the local player read back from the save, the interface built
// again and the loading screen's frames played with the game clock stopped.
TEST_F(LoadedMessageBarTest, TheSavedBranchMeetsTheBarItsLoadBuilds) {
    struct Case {
        const char* what;
        int oldMessages;                 // in the history before the game
        std::vector<const char*> posted; // as the game begins
        double played;                   // seconds of play before the branch point
    };
    const Case cases[] = {
        {"the last message long since cleared from its summary", 0, {"EVENT_ONE"}, 10.0},
        {"a message sticking and two waiting", 0, {"EVENT_ONE", "EVENT_TWO"}, 0.5},
        {"a full history, which the welcome trims", 40, {"EVENT_ONE"}, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayer* player = MakeLocalPlayer();
        TEventID old = Event("EVENT_OLD", "Old");
        for (int i = 0; i < c.oldMessages; ++i) player->GetMessageLog()->AppendHistoryEntry({TGameEvent(old), true});
        BuildInterface();
        for (const char* name : c.posted) PostGameEvent(TGameEvent(Event(name, name + 6)));
        for (double played = 0.0; played < c.played; played += 0.25) Frame(0.25);
        TakeEvents();
        TTextSink saved;
        ASSERT_TRUE(bool(player->Save(saved.Filter())));

        playcheck::BuildMessageBarAsLoaded();
        const std::string branchA = Seen();

        mController.CloseInterface(true);
        TPlayer* loaded = MakeLocalPlayer(player->GetPlayerID());
        TTextSource source(saved.Text().substr(saved.Text().find('\n') + 1));
        ASSERT_TRUE(bool(loaded->Load(source.Filter())));
        GetGameTimer().GamePause();
        BuildInterface();
        for (int frame = 0; frame < 30; ++frame) Frame(0.25);
        const std::string branchB = Seen();
        GetGameTimer().GameUnpause();
        mController.CloseInterface(true);

        EXPECT_EQ(branchA, branchB);
        EXPECT_NE(branchB.find("scripts told: EVENT_BEGINGAME"), std::string::npos) << branchB;
    }
}

} // namespace
