// The radio's voice queue and its broadcast box, the in-game movie window,
// the cut-scene state and the hint-video alerts of the HUD.
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/Dialogs/HintVideoAlerts.h"
#include "DravexGame/GUI/Dialogs/HintVideoDialog.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/GUI/Dialogs/MovieWindowDialog.h"
#include "DravexGame/GUI/Dialogs/RadioBroadcastDialog.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using enttest::TPlayerFixture;

TEST(RadioText, TheTablesFormatTakesTheTextForItsFirstStringOnly) {
    // Passed to printf with one string, "%d of %s and %s" would read arguments that aren't there.
    // Here the first %s takes the text, %% becomes a single percent sign, and a %d, a later %s or
    // a lone % at the end is copied as it stands.
    const std::pair<const char*, const char*> cases[] = {
        {"%s reports in", "Bob reports in"}, {"100%% by %s", "100% by Bob"}, {"%d of %s and %s", "%d of Bob and %s"},
        {"no conversion", "no conversion"},  {"ends in %", "ends in %"},
    };
    for (auto [format, expected] : cases) EXPECT_EQ(FormatWithText(format, "Bob"), expected) << format;
}

// The game controller opened with its in-game set, a level in play, the
// radio's texts and a sound library that records what plays.
class RadioAndHintVideoTest : public TPlayerFixture {
protected:
    // The texts, the sound and the open controller are in place before the level counts as in
    // play. The closing update runs one frame, so each test starts from a controller that has
    // already seen the level and the player.
    void SetUp() override {
        TPlayerFixture::SetUp();
        // The fixture never deletes the table itself; TearDown leaves that to ReleaseStringTable.
        mStrings = new TStringTable;
        mStrings->Insert(TResource::StrToID("GUI_RADIO_BROADCAST_SUCCESS"), "%s: done");
        mStrings->Insert(TResource::StrToID("GUI_RADIO_BROADCAST_FAILURE"), "%s: failed");
        SetStringTable(mStrings);
        SetGameAudioSound(&mSound);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        mPlayer = MakeLocalPlayer();
        SetLevelInPlay(true);
        mController.Update();
    }
    // The controller closes while it is still the registered one. The globals are then cleared
    // because they point at members of this fixture, which die right after the test.
    void TearDown() override {
        SetLevelInPlay(false);
        mController.Close();
        SetGameGuiController(nullptr);
        SetGameAudioSound(nullptr);
        ReleaseStringTable();
        TPlayerFixture::TearDown();
    }
    // Looks in the history of started voices, which EndVoice leaves alone, so it stays true after
    // a voice has ended.
    bool Played(uint32_t id) const {
        return std::find(mSound.mPlayed.begin(), mSound.mPlayed.end(), id) != mSound.mPlayed.end();
    }
    // Stands in for a voice running out by taking the current tag off the list of playing sounds.
    // The controller notices only at its next Update, so every call is followed by one. If the tag
    // is not in the list, nothing is erased.
    void EndVoice() {
        auto& playing = mSound.mPlaying;
        playing.erase(std::remove(playing.begin(), playing.end(), mController.GetRadioVoiceTag()), playing.end());
    }
    std::string Text() { return mController.GetRadioBroadcastDialog()->GetMessage().GetString().GetData(); }

    TStringTable* mStrings = nullptr;
    TRecordingSound mSound;
    TKeyboard mKeyboard;
    // Members are built in this order and destroyed in reverse, so the sound, the buffer and the
    // mouse outlive the controller that is given pointers to them.
    TKeyboardBuffer mBuffer{&mKeyboard};
    TMouse mMouse;
    TGameGuiController mController;
    TPlayer* mPlayer = nullptr;
};

TEST_F(RadioAndHintVideoTest, QueuedVoicesPlayInTurnEachShowingItsBroadcastUntilItEnds) {
    AddDescription(150, "Minion");
    TEntity* agent = Make(150);
    const std::string name = agent->GetTextDescription().GetData();
    TRadioBroadcastDialog* box = mController.GetRadioBroadcastDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsHidden()) << "hidden until the first broadcast";

    // Queuing starts nothing by itself; the update does. The flag picks the text of the broadcast:
    // true gives the success format, false the failure one.
    mController.QueueVoice(11, agent, true);
    mController.QueueVoice(12, agent, false);
    mController.Update();
    EXPECT_TRUE(Played(11));
    EXPECT_FALSE(Played(12)) << "one voice at a time";
    EXPECT_EQ(Text(), name + ": done");
    EXPECT_TRUE(box->IsBroadcastShowing());
    EXPECT_EQ(box->GetSlideState(), SlidingDialog::SlideOpening);
    mController.Update();
    EXPECT_FALSE(Played(12)) << "the first still plays";

    // The frame the first voice ends the next one starts.
    EndVoice();
    // A single update both notices the end and starts the next voice, so no frame passes in
    // silence.
    mController.Update();
    EXPECT_TRUE(Played(12));
    EXPECT_EQ(Text(), name + ": failed");
    // A voice leaves the queue when it starts, not when it ends, so the queue is empty while 12
    // still plays.
    EXPECT_TRUE(mController.GetVoiceQueue().empty());

    EndVoice();
    mController.Update();
    // A tag of 0 means that no radio voice is on.
    EXPECT_EQ(mController.GetRadioVoiceTag(), 0u);
    EXPECT_FALSE(box->IsBroadcastShowing());
    EXPECT_EQ(box->GetSlideState(), SlidingDialog::SlideClosing) << "slides out, its text kept";
    EXPECT_EQ(Text(), name + ": failed");
}

TEST_F(RadioAndHintVideoTest, AClickedAwayBroadcastFadesItsVoiceOnceAndIsNotShownAgain) {
    AddDescription(150, "Minion");
    TEntity* agent = Make(150);
    TRadioBroadcastDialog* box = mController.GetRadioBroadcastDialog();
    ASSERT_NE(box, nullptr);

    // Left for the main menu and back during a broadcast: open at once.
    mController.QueueVoice(11, agent, true);
    mController.Update();
    // Hiding the box by hand plays the part of leaving for the menu. ShowInterface must bring it
    // back fully open, without sliding in a second time.
    box->SetHidden(true);
    mController.ShowInterface(true);
    EXPECT_FALSE(box->IsHidden());
    EXPECT_EQ(box->GetSlideState(), SlidingDialog::SlideOpen);

    TGuiMouseClickMessage click(box, TVector2(0.0f, 0.0f));
    EXPECT_FALSE(box->EventHandler(&click)) << "consumed";
    EXPECT_FALSE(box->IsBroadcastShowing());
    EXPECT_EQ(box->GetSlideState(), SlidingDialog::SlideClosing);
    // The tag is read before the updates because the second of them resets it to 0, and the
    // recorded fade has to be matched against it.
    const uint32_t tag = mController.GetRadioVoiceTag();
    mController.Update();
    ASSERT_EQ(mSound.mFades.size(), 1u);
    EXPECT_EQ(mSound.mFades[0].first, tag);
    EXPECT_FLOAT_EQ(mSound.mFades[0].second, 1.0f);
    // Another update must not fade the same voice again, so the count stays at one.
    mController.Update();
    EXPECT_EQ(mSound.mFades.size(), 1u);
    EXPECT_EQ(mController.GetRadioVoiceTag(), 0u) << "the faded voice ended";

    // The click has ended the broadcast for good, so Reshow, unlike the return from the menu
    // above, finds nothing to open.
    box->Reshow();
    EXPECT_NE(box->GetSlideState(), SlidingDialog::SlideOpen) << "a clicked-away broadcast stays away";
    box->ShowBroadcast(nullptr, true);
    EXPECT_EQ(Text(), agent->GetTextDescription().GetData() + std::string(": done")) << "no entity, no new text";
}

// Two videos, each the hint of a page; the strip's icon opens the newest
// one still waiting.
TEST_F(RadioAndHintVideoTest, TheAlertIconCountsTheUnwatchedVideosAndOpensTheNewest) {
    TGlossaryManager* glossary = mController.GetGlossary();
    THintVideoAlertContainer* strip = mController.GetHintVideoAlerts();
    ASSERT_NE(glossary, nullptr);
    ASSERT_NE(strip, nullptr);
    // A line with two empty leading fields declares a video by title and file. A page line names
    // the same file last and so ties its event to that video, which is how an alert for EV_HINT_A
    // finds Video A.
    glossary->ReadLines(TLibVector<const char*>{",,Video A,VideoA.md", "EV_HINT_A,Tips,Page A,a.xml,VideoA.md",
                                                ",,Video B,VideoB.md", "EV_HINT_B,Tips,Page B,b.xml,VideoB.md"});
    EXPECT_EQ(strip->GetIcon(), nullptr) << "nothing waits";
    // This is a reference into the player's own message log, so the checks below see each change
    // to the waiting list without fetching it again.
    TLibVector<uint32_t>& pending = mPlayer->GetMessageLog()->m_pendingHintVids;

    AddHintVideoAlert(TResource::StrToID("EV_NO_VIDEO"));
    EXPECT_TRUE(pending.empty()) << "no hint video to wait for";
    EXPECT_EQ(strip->GetIcon(), nullptr);

    // The repeat of A neither adds an entry nor moves A to the end: the count stays 2 and B is
    // still the newest.
    AddHintVideoAlert(TResource::StrToID("EV_HINT_A"));
    AddHintVideoAlert(TResource::StrToID("EV_HINT_B"));
    AddHintVideoAlert(TResource::StrToID("EV_HINT_A"));
    EXPECT_EQ(pending.size(), 2u) << "a repeated message waits once";
    ASSERT_NE(strip->GetIcon(), nullptr);
    EXPECT_EQ(strip->GetIcon()->GetVideoID(), TResource::StrToID("EV_HINT_B"));
    EXPECT_STREQ(strip->GetIcon()->GetNumber().GetString().GetData(), "2");
    EXPECT_FLOAT_EQ(strip->GetIcon()->GetPulse(), 1.0f);
    TControl::TText tip;
    strip->GetIcon()->GetToolTip(tip);
    EXPECT_STREQ(tip.GetData(), "Video B") << "its tooltip names the video";

    // The newer one watched through the glossary: the older one is next.
    glossary->FindVideoEntry(glossary->FindEntryIDByLink(TResource::StrToID("EV_HINT_B")))->SetVisited(true);
    strip->Refresh();
    ASSERT_NE(strip->GetIcon(), nullptr);
    EXPECT_EQ(strip->GetIcon()->GetVideoID(), TResource::StrToID("EV_HINT_A"));
    EXPECT_STREQ(strip->GetIcon()->GetNumber().GetString().GetData(), "1");

    glossary->FindVideoEntry(glossary->FindEntryIDByLink(TResource::StrToID("EV_HINT_A")))->SetVisited(true);
    strip->Refresh();
    EXPECT_EQ(strip->GetIcon(), nullptr);
    // Refresh takes watched videos out of the player's log as well, rather than just hiding the
    // icon.
    EXPECT_TRUE(pending.empty());
}

// A video opened from the glossary plays on the hint-video screen with the
// game paused; leaving the screen stops it.
TEST_F(RadioAndHintVideoTest, AnUnwatchedVideoPlaysOnItsScreenUntilTheScreenIsLeft) {
    TGlossaryManager* glossary = mController.GetGlossary();
    ASSERT_NE(glossary, nullptr);
    HintVideoDialog* screen = glossary->GetVideoDialog();
    ASSERT_NE(screen, nullptr);
    // Video B has no page here, yet it must still appear in the list of the screen.
    glossary->ReadLines(
        TLibVector<const char*>{",,Video A,VideoA.md", "EV_HINT_A,Tips,Page A,a.xml,VideoA.md", ",,Video B,VideoB.md"});
    glossary->UnlockAll();
    // A state is put underneath first, so that leaving the video screen later has one to return
    // to.
    mController.PushUIState(&GetDefaultUIState(), -1);

    // The entry is opened by its page's event, and since its video is unwatched, the screen with
    // the movie comes up. Opening it also marks the video as visited.
    glossary->OpenEntry(TResource::StrToID("EV_HINT_A"));
    EXPECT_EQ(mController.GetUIState(-1), &GetHintVideoUIState());
    EXPECT_TRUE(GetGameTimer().IsGamePaused());
    ASSERT_NE(screen->GetMovieWindow(), nullptr);
    EXPECT_FALSE(screen->GetMovieWindow()->ClosesItself()) << "the screen's window stays at the end";
    EXPECT_EQ(screen->GetCurrentVideo(), TResource::StrToID("VideoA.md"));
    EXPECT_TRUE(glossary->FindVideoEntry(TResource::StrToID("VideoA.md"))->mVisited);
    EXPECT_EQ(screen->GetVideoList().GetNumRows(), 2) << "every known video";

    // Scrolling up at the first row does nothing.
    TGuiButtonClickMessage up(&screen->GetButton("m_ScrollUp"));
    screen->EventHandler(&up);
    EXPECT_EQ(screen->GetScrollRow(), 0);

    // Stop removes the movie window but not the choice of video, which is why Play can open a
    // window again without a new selection.
    TGuiButtonClickMessage stop(&screen->GetButton("m_Stop"));
    EXPECT_FALSE(screen->EventHandler(&stop));
    EXPECT_EQ(screen->GetMovieWindow(), nullptr);
    TGuiButtonClickMessage play(&screen->GetButton("m_Play"));
    screen->EventHandler(&play);
    EXPECT_NE(screen->GetMovieWindow(), nullptr) << "the current video again";

    // Play has just opened a window, so this pop leaves the screen in mid-movie: the window must
    // go and the pause must be lifted.
    mController.PopUIState();
    EXPECT_EQ(screen->GetMovieWindow(), nullptr);
    EXPECT_FALSE(GetGameTimer().IsGamePaused());
}

// The icon's click opens the newest video and so empties the strip, and a
// row of the video list plays its video and so rebuilds the list: each
// control whose click runs outlives it, marked or rebuilt at the next
// update of the controller.
TEST_F(RadioAndHintVideoTest, TheAlertIconAndAVideoRowOutliveTheirOwnClicks) {
    TGlossaryManager* glossary = mController.GetGlossary();
    THintVideoAlertContainer* strip = mController.GetHintVideoAlerts();
    ASSERT_NE(glossary, nullptr);
    ASSERT_NE(strip, nullptr);
    glossary->ReadLines(TLibVector<const char*>{",,Video A,VideoA.md", "EV_HINT_A,Tips,Page A,a.xml,VideoA.md",
                                                ",,Video B,VideoB.md", "EV_HINT_B,Tips,Page B,b.xml,VideoB.md"});
    mController.PushUIState(&GetDefaultUIState(), -1);
    AddHintVideoAlert(TResource::StrToID("EV_HINT_A"));
    TVideoAlertIcon* icon = strip->GetIcon();
    ASSERT_NE(icon, nullptr);
    // The message names the picture inside the alert as the clicked control, while the alert
    // around it handles the click.
    TGuiButtonClickMessage click(&icon->GetIcon());
    EXPECT_FALSE(icon->EventHandler(&click)) << "consumed";
    // Deleting the icon here would destroy the object whose EventHandler is still running. It is
    // only marked, so GetIcon already returns null while the control remains a child of the strip
    // until the next update.
    EXPECT_TRUE(icon->IsMarkedForDeletion()) << "still there at the end of its click";
    EXPECT_EQ(strip->GetIcon(), nullptr);
    EXPECT_EQ(mController.GetUIState(-1), &GetHintVideoUIState());
    mController.Update();
    EXPECT_TRUE(strip->GetChildren()->empty()) << "the strip's update deleted it";

    HintVideoDialog* screen = glossary->GetVideoDialog();
    ASSERT_NE(screen, nullptr);
    // The list shows known videos only, so B has to be made known before the refresh can give it a
    // second row.
    glossary->FindVideoEntry(glossary->FindEntryIDByLink(TResource::StrToID("EV_HINT_B")))->MakeKnown();
    screen->RefreshList();
    TListBox& list = screen->GetVideoList();
    ASSERT_EQ(list.GetNumRows(), 2);
    TControl* row = list.GetRow(1);
    // The message carries a pointer to the row itself. Rebuilding the list inside the handler
    // would leave that pointer dangling, so the rebuild waits for the update.
    TGuiListRowMessage chosen(row, &list, 1, 0, true, false);
    EXPECT_FALSE(screen->EventHandler(&chosen));
    EXPECT_EQ(list.GetRow(1), row) << "the clicked row stays until the update";
    EXPECT_EQ(screen->GetCurrentVideo(), TResource::StrToID("VideoB.md"));
    mController.Update();
    EXPECT_EQ(list.GetNumRows(), 2) << "rebuilt, the current video marked";
    mController.PopToUIState(nullptr);
}

// --- The movie window ---

// The windows' movies run among the special-effects tasks.
class MovieWindowTest : public testing::Test {
protected:
    void SetUp() override { CreateSpecialEffectsGlobals(nullptr); }
    // The dialogs go first, because their movies run among the tasks that the second call
    // destroys.
    void TearDown() override {
        DeleteTransientDialogs();
        DestroySpecialEffectsGlobals();
    }
    static void RunMovieToItsEnd() {
        // The loop runs one step more than the movie has frames, so the movie is past its end and
        // not just on its last frame.
        for (int frame = 0; frame <= TBinkDecoder::GetMovieLength(); ++frame) GetSpecialEffectsGlobals()->Process();
    }
    TGameGuiController mController;
};

TEST_F(MovieWindowTest, AWindowThatStaysSwallowsClicksAndKeepsItsLastFrame) {
    TMovieWindowDialog* window = OpenMovieWindow(&mController, "Hint.bik", false, "MovieWindow");
    ASSERT_NE(window, nullptr);
    // An open window is listed among the transient dialogs, and TearDown relies on that list to
    // delete whatever a test leaves open.
    EXPECT_EQ(GetTransientDialogs(), std::vector<TControl*>{window}) << "registered with the controller";
    TGuiMouseClickMessage click(window, TVector2(0.0f, 0.0f));
    EXPECT_FALSE(window->EventHandler(&click)) << "consumed";
    EXPECT_FALSE(window->IsMarkedForDeletion());
    EXPECT_TRUE(IsMovieWindowPlaying());

    RunMovieToItsEnd();
    // A window reacts to the end of its movie in its own Update, so the call is needed before its
    // state says anything. This one was opened with false and must not mark itself.
    window->Update();
    EXPECT_FALSE(IsMovieWindowPlaying());
    EXPECT_FALSE(window->IsMarkedForDeletion()) << "the last frame stays";
    EXPECT_FALSE(window->GetDecoder()->GetRepeat()) << "it plays once";

    // The window is taken out of the controller before it is deleted, so the controller keeps no
    // pointer to it. Its destruction also removes it from the transient list, which leaves
    // TearDown nothing to delete twice.
    mController.RemoveControl(window);
    delete window;
    EXPECT_TRUE(GetTransientDialogs().empty()) << "unregistered when it goes";
}

TEST_F(MovieWindowTest, AWindowThatClosesItselfGoesAtAClickOrAtTheEndOfItsMovie) {
    TMovieWindowDialog* clicked = OpenMovieWindow(&mController, "Hint.bik", true, "A");
    TGuiMouseClickMessage click(clicked, TVector2(0.0f, 0.0f));
    // The click only marks the window. Neither window is deleted in this test; both are left to
    // TearDown.
    EXPECT_FALSE(clicked->EventHandler(&click));
    EXPECT_TRUE(clicked->IsMarkedForDeletion()) << "at once, mid-movie";

    TMovieWindowDialog* watched = OpenMovieWindow(&mController, "Hint.bik", true, "B");
    // An update in mid-movie changes nothing, which shows that the later mark comes from the
    // movie's end and not from updating.
    watched->Update();
    EXPECT_FALSE(watched->IsMarkedForDeletion());
    RunMovieToItsEnd();
    watched->Update();
    EXPECT_TRUE(watched->IsMarkedForDeletion());
}

TEST(MovieDescriptionNames, ADescriptionThatCannotBeReadKeepsItsValuesAndAMovieNameIsPlayedAsItIs) {
    TMDFile description;
    description.MovieFilename = "Before.bik";
    description.Soundtrack = "Tune";
    // A failed load is not without effect: the movie name survives, but the soundtrack is already
    // gone by the time the file turns out to be missing.
    EXPECT_FALSE(bool(LoadMovieDescription(description, "Missing.md")));
    EXPECT_STREQ(description.MovieFilename.GetData(), "Before.bik");
    EXPECT_TRUE(description.Soundtrack.IsEmpty()) << "a load empties the soundtracks first";

    description.Soundtrack = "Tune";
    // A name ending in .bik is taken as the movie itself, so the load succeeds with that name and
    // with no soundtrack, not even the one set just before.
    EXPECT_TRUE(bool(LoadMovieDescription(description, "Intro.bik")));
    EXPECT_STREQ(description.MovieFilename.GetData(), "Intro.bik");
    EXPECT_TRUE(description.Soundtrack.IsEmpty());
}

// --- The cut-scene state ---

class CutSceneStateTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        SetGameGuiController(&mController);
    }
    void TearDown() override {
        mController.Close();
        SetGameGuiController(nullptr);
        // The state is a global shared by all tests, and the test below turns this switch off, so
        // it is turned back on here for whatever runs next.
        GetCutSceneUIState().SetSkipOnMouseMove(true);
        TPlayerFixture::TearDown();
    }
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
    TMouse mMouse;
    TGameGuiController mController;
};

TEST_F(CutSceneStateTest, TheDialogLivesWithTheControllerAndAKeyEndsTheScene) {
    TCutSceneUIState& state = GetCutSceneUIState();
    // Opening the controller is enough to create the dialog; it waits hidden before any scene has
    // been asked for.
    TMovieDialog* dialog = state.GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(static_cast<const char*>(dialog->GetControlName()), "CutSceneDialog");
    EXPECT_TRUE(dialog->IsHidden());

    // Remembered so that the end of the scene can be checked as a return to exactly this state,
    // whatever it is.
    TUIState* below = mController.GetUIState(-1);
    // This call only names the movie. The dialog shows once the state is pushed.
    state.PlayCutScene("Intro.bik");
    // With mouse movement ruled out as a reason to skip, the key is what ends the scene.
    state.SetSkipOnMouseMove(false);
    mController.PushUIState(&state, -1);
    EXPECT_STREQ(dialog->GetDescription().MovieFilename.GetData(), "Intro.bik");
    EXPECT_FALSE(dialog->IsHidden()) << "shown while it plays";
    EXPECT_FALSE(state.AllowsSaving());

    TGuiKeyMessage key(nullptr, &mBuffer, KEY_SPACE);
    // The state takes itself off the controller while handling the key; the test pops nothing.
    state.HandleMessage(&key);
    EXPECT_EQ(mController.GetUIState(-1), below) << "a key ends it";
    // The dialog may fade out instead of vanishing at once, so either condition counts as gone.
    EXPECT_TRUE(dialog->IsHidden() || dialog->IsFadingOut()) << "and its dialog goes";
}

} // namespace
