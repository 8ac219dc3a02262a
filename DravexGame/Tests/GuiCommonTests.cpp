// The dialog bases of the in-game GUI: sliding dialogs and the dialog UI
// state, transitions, control animations and number displays.
#include "DravexGame/GUI/Common/ControlAnims.h"
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "DravexGame/GUI/Common/DialogTransitions.h"
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/DialogUIState.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/Button.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/Settings/IconSettings.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both timers on a frozen clock, moved by hand.
class TGuiClock {
public:
    // The counter is frozen before the timers are reset, so that no real time can slip in between
    // SetTime and Update. Both timers are shared by the whole program, so a pause left over from
    // earlier is lifted here and each test starts running, at time zero.
    TGuiClock() {
        Win32FreezePerformanceCounter();
        for (TGameTimer* timer : {&GetGameTimer(), &GetRealTimeTimer()}) {
            timer->GameUnpause();
            timer->PlayerUnpause();
            timer->SetTime(TTime::Zero);
            timer->ResetFrame();
            timer->Update();
        }
    }
    // Tests pause these shared timers and leave it at that; the clock lifts both kinds of pause
    // when it goes out of scope, before real time runs again.
    ~TGuiClock() {
        for (TGameTimer* timer : {&GetGameTimer(), &GetRealTimeTimer()}) {
            timer->GameUnpause();
            timer->PlayerUnpause();
        }
        Win32ThawPerformanceCounter();
    }
    // The frozen counter is moved by seconds times 1e9, so a step of 0.1 adds 100,000,000 counts.
    // Moving it is not enough by itself: code under test reads the timers' frame time, which
    // changes in Update, and both timers need it because slides run on one and the game on the
    // other.
    void Step(double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetGameTimer().Update();
        GetRealTimeTimer().Update();
    }
};

// --- Sliding dialogs ---

struct TDirectionCase {
    // The anchor as a fraction of the parent, then the offset in pixels expected once the dialog
    // has slid out completely.
    float X, Y, DX, DY;
};

TEST(SlidingDialog, LeavesByTheEdgeNearestItsAnchor) {
    // The dialog moves by its own full size along one axis. At (0.25, 0.1) the top is 0.1 away and
    // the left edge 0.25, so it leaves upwards by its height of 100. The exact centre is a tie
    // between all edges and goes down.
    const TDirectionCase cases[] = {
        {0.1f, 0.5f, -200.0f, 0.0f}, {0.9f, 0.5f, 200.0f, 0.0f},   {0.5f, 0.2f, 0.0f, -100.0f},
        {0.5f, 0.5f, 0.0f, 100.0f},  {0.25f, 0.1f, 0.0f, -100.0f}, {0.75f, 0.9f, 0.0f, 100.0f},
    };
    for (const TDirectionCase& c : cases) {
        SlidingDialog dialog;
        dialog.SetSize(TVector2(200.0f, 100.0f));
        dialog.SetOriginInParent(TVector2(c.X, c.Y), false);
        // The setter takes how far out the dialog is, from 0 for in place to 1 for gone; the
        // getter returns the resulting offset in pixels.
        dialog.SetSlideOffset(1.0f);
        EXPECT_FLOAT_EQ(dialog.GetSlideOffset().x, c.DX) << c.X << "," << c.Y;
        EXPECT_FLOAT_EQ(dialog.GetSlideOffset().y, c.DY) << c.X << "," << c.Y;
    }
}

TEST(SlidingDialog, OpensClosesAndReversesOnTheRealTimeTimer) {
    TGuiClock clock;
    SlidingDialog dialog;
    dialog.SetSize(TVector2(200.0f, 100.0f));
    dialog.SetOriginInParent(TVector2(0.5f, 0.5f), false);
    dialog.SetHidden(true);
    dialog.Slide(true); // closed already: nothing
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideClosed);

    // The game paused does not stop a slide.
    GetGameTimer().GamePause();
    // Opening has to unhide the dialog at once, before any Update, or the slide would run unseen.
    dialog.Slide(false);
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideOpening);
    EXPECT_FALSE(dialog.IsHidden());
    clock.Step(0.1);
    dialog.Update();
    // A third of the 300 ms has passed, so two thirds of the 100 pixel height are still to go:
    // 66.67.
    EXPECT_NEAR(dialog.GetSlideOffset().y, 100.0f * 2.0f / 3.0f, 0.01f);

    // Reversed 100 ms in: the closing ends 100 ms later from where it was.
    dialog.Slide(true);
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideClosing);
    // Closing takes only as long as the opening had run. A fresh 300 ms here would make a dialog
    // that is barely open crawl away.
    EXPECT_EQ((dialog.GetSlideEnd() - GetRealTimeTimer().GetFrameTime()).GetInt64MilliSeconds(), 100);
    TVector2 point(10.0f, 10.0f);
    EXPECT_EQ(dialog.GetPointOver(point), nullptr); // closing lets clicks through
    clock.Step(0.05);
    dialog.Update();
    // Half of the 100 ms closing covers half of the remaining third, so the offset is 66.67 +
    // 16.67 = 83.33 pixels.
    EXPECT_NEAR(dialog.GetSlideOffset().y, 100.0f * (2.0f / 3.0f + 1.0f / 6.0f), 0.5f);
    // With the 50 ms before, this makes 101 ms, one past the end of the closing.
    clock.Step(0.051);
    dialog.Update();
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideClosed);
    EXPECT_TRUE(dialog.IsHidden());

    // A full opening takes 300 ms of real time.
    dialog.Slide(false);
    // Exactly at its end time the slide still counts as opening; it takes the next millisecond to
    // turn it into open.
    clock.Step(0.3);
    dialog.Update();
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideOpening);
    clock.Step(0.001);
    dialog.Update();
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideOpen);
    EXPECT_FLOAT_EQ(dialog.GetSlideOffset().y, 0.0f);
    dialog.Slide(false); // open already: nothing
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideOpen);
}

// --- The dialog UI state ---

TEST(DialogUIState, PausesTheGameAndSetsTheViewModes) {
    TGuiClock clock;
    TGameGuiController controller;
    SetGameGuiController(&controller);
    std::vector<std::string> calls;
    // The hooks are lambdas without captures, so they reach this test's list through a static
    // pointer. It is set anew on each run because the list itself is a local.
    static std::vector<std::string>* log = nullptr;
    log = &calls;
    TDialogUIStateHooks hooks;
    hooks.HideNewAlertPopup = [] { log->push_back("hide alert"); };
    hooks.ShowNewAlertPopup = [] { log->push_back("show alert"); };
    hooks.SetHenchmanPaneSuppressed = [](bool on) { log->push_back(on ? "suppress pane" : "restore pane"); };
    SetDialogUIStateHooks(hooks);

    SlidingDialog dialog;
    dialog.SetHidden(true);
    TDialogUIState state(true);
    state.SetDialog(&dialog);
    state.Enter(TUIState::EnterPushed);
    EXPECT_TRUE(GetGameTimer().IsGamePaused());
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideOpening);
    // The world view has to stay while the dialog is still sliding in, since the world is visible
    // behind it until then.
    state.Update();
    EXPECT_EQ(controller.GetViewMode(), TGameGuiController::ViewWorld); // not fully open yet
    // Just over the 300 ms of a slide, which runs although the game is paused. The dialog is
    // updated before the state, so that the state finds it fully open in the same frame.
    clock.Step(0.31);
    dialog.Update();
    state.Update();
    EXPECT_EQ(controller.GetViewMode(), TGameGuiController::ViewNone);

    state.Exit(TUIState::ExitPopped);
    EXPECT_FALSE(GetGameTimer().IsGamePaused());
    EXPECT_EQ(controller.GetViewMode(), TGameGuiController::ViewWorld);
    EXPECT_EQ(dialog.GetSlideState(), SlidingDialog::SlideClosing);
    // The first two calls come from Enter and the last two from Exit, each pair treating the pane
    // before the alert.
    EXPECT_EQ(calls, (std::vector<std::string>{"suppress pane", "hide alert", "restore pane", "show alert"}));

    // The hooks and the controller are registered globally but point at locals of this test, so
    // both are cleared before those go away.
    SetDialogUIStateHooks(TDialogUIStateHooks());
    SetGameGuiController(nullptr);
}

// --- Transitions ---

TEST(DialogTransitions, FadeRunsItsDurationAndFinishesOneFrameLater) {
    SetDialogTransitionsShuttingDown(false); // a torn-down task framework of an earlier test
    TGuiClock clock;
    TControl control;
    TDynamicTaskManager manager;
    auto* fade = new TFadeTransition(manager);
    fade->mDuration = 0.333f;
    fade->mFadeFrom = TPackColour(0xFFFFFFFFu);
    fade->mFadeTo = TPackColour(0x00FFFFFFu);
    fade->SetControl(&control);
    // The starting colour is applied as soon as the control is set, without waiting for the first
    // frame.
    EXPECT_EQ(control.GetBlendColour().GetWord(), 0xFFFFFFFFu);
    // This reference keeps the fade readable after the manager is done with it; the Release below
    // gives it back.
    fade->AddRef();
    int frames = 0;
    // The limit of 100 frames keeps a fade that never completes from hanging the test.
    while (fade->GetProgress() < 1.0f && frames < 100) {
        clock.Step(1.0 / 60.0);
        manager.Process();
        ++frames;
    }
    // At 60 frames a second, 19 frames make 0.317 s and 20 make 0.3333 s, the first to pass 0.333
    // s.
    EXPECT_EQ(frames, 20);
    // Full progress and being finished are separate steps: the control gets its end colour in one
    // frame, and the task is marked finished in the next.
    EXPECT_FALSE(fade->IsFinished());
    EXPECT_TRUE(IsDialogTransitionRunning(manager));
    clock.Step(1.0 / 60.0);
    manager.Process();
    EXPECT_TRUE(fade->IsFinished());
    EXPECT_EQ(control.GetBlendColour().GetWord() >> 24, 0u);
    fade->Release();
    manager.Process();
    EXPECT_FALSE(IsDialogTransitionRunning(manager));
}

TEST(DialogTransitions, LongFramesAreCappedAndColoursBlendPerByte) {
    SetDialogTransitionsShuttingDown(false); // a torn-down task framework of an earlier test
    TGuiClock clock;
    TControl control;
    TDynamicTaskManager manager;
    auto* fade = new TFadeTransition(manager);
    fade->mDuration = 1.0f;
    fade->mFadeFrom = TPackColour(0xFF000000u);
    fade->mFadeTo = TPackColour(0x00000000u);
    fade->SetControl(&control);
    // A frame of 0.2 s counts as only 0.05 s, so a hitch cannot skip most of a transition.
    clock.Step(0.2);
    manager.Process();
    EXPECT_FLOAT_EQ(fade->GetElapsed(), 0.05f);
    // Nine steps of 0.05 s, each just at the cap, join the capped first one to make 0.5 s of the
    // one second.
    for (int i = 0; i < 9; ++i) {
        clock.Step(0.05);
        manager.Process();
    }
    EXPECT_NEAR(fade->GetProgress(), 0.5f, 1e-5f);
    // Half of 255 is 127.5, and the alpha byte is cut down to 127.
    EXPECT_EQ(control.GetBlendColour().GetWord() >> 24, 127u);
}

TEST(DialogTransitions, DroppedWipeEndsInPlaceAndZeroDurationEndsNextFrame) {
    SetDialogTransitionsShuttingDown(false); // a torn-down task framework of an earlier test
    TGuiClock clock;
    TControl control;
    TDynamicTaskManager manager;
    auto* wipe = new TWipeTransition(manager);
    wipe->mStart = TVector2(0.0f, 0.0f);
    wipe->mEnd = TVector2(100.0f, 40.0f);
    // With no duration there is nothing to divide the elapsed time by; the wipe must still reach
    // its end position on the next pass.
    wipe->mDuration = 0.0f;
    wipe->SetControl(&control);
    clock.Step(1.0 / 60.0);
    manager.Process();
    EXPECT_FLOAT_EQ(wipe->GetProgress(), 1.0f);
    EXPECT_FLOAT_EQ(control.GetControlTrans().x, 100.0f);

    auto* dropped = new TWipeTransition(manager);
    dropped->mEnd = TVector2(30.0f, 20.0f);
    dropped->SetControl(&control);
    // The second wipe has not had a single frame. Tearing it down must still put the control at
    // its end, (30, 20), rather than leave it where the first wipe did.
    DestroyDialogTransitions(manager);
    EXPECT_FLOAT_EQ(control.GetControlTrans().x, 30.0f);
    EXPECT_FLOAT_EQ(control.GetControlTrans().y, 20.0f);
    EXPECT_FALSE(IsDialogTransitionRunning(manager));
}

TEST(DialogTransitions, AreMadeByClassName) {
    SetDialogTransitionsShuttingDown(false); // a torn-down task framework of an earlier test
    auto* fade =
        static_cast<TDialogTransition*>(TClassIDFactory::CreateClassAs("TFadeTransition", TDialogTransition::CLASS_ID));
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->IsDerivedFrom(TDynamicTask::CLASS_ID));
    EXPECT_TRUE(fade->IsDerivedFrom(TParameters::CLASS_ID));
    EXPECT_EQ(std::string(fade->GetClassDerivation().GetData()).find("[ TParameters | "), 0u);
    // The base class cannot be made by name, so the factory returns null for it even though the
    // class asked for matches.
    EXPECT_EQ(TClassIDFactory::CreateClassAs("TDialogTransition", TDialogTransition::CLASS_ID), nullptr);
    // This fade never got a control, so it is ended by hand before the shared manager's pass
    // instead of being run.
    fade->SetFinished();
    GetDialogTransitionManager().Process();
}

// --- Control animations ---

TEST(ControlAnims, FlashShowsBothLooksInTurnAndEndsOnTheSecond) {
    TGuiClock clock;
    TSimpleButton button;
    // One flash lasts a second, half of it for each look, which is two frames of 0.25 s.
    TButtonFlashAnim flash(1.0f, 2, TSimpleButton::Highlighted, TSimpleButton::Disabled);
    std::vector<int> shown;
    int finished = 0;
    for (int frame = 0; frame < 9 && !finished; ++frame) {
        clock.Step(0.25);
        finished = flash.Update(&button);
        shown.push_back(button.GetVisibleState());
    }
    EXPECT_EQ(finished, 1);
    // Here 2 is the first look and 3 the second. The animation reports its end in the seventh
    // frame, as soon as the second look of the last flash appears, so that look is recorded once
    // instead of twice.
    EXPECT_EQ(shown, (std::vector<int>{2, 2, 3, 3, 2, 2, 3}));
}

TEST(ControlAnims, ApproachMovesAtMostHalfAndAtLeastOnePixel) {
    TGuiClock clock;
    TControl control;
    control.SetControlTrans(TVector2(0.0f, 0.0f), true);
    TPositionAnim far(TVector2(100.0f, 0.5f), 1000.0f);
    clock.Step(0.1);
    // The speed is high enough to cover the whole 100 pixels in this step, but one update may
    // cover only half of what is left, hence 50.
    EXPECT_EQ(far.Update(&control), 0);
    EXPECT_FLOAT_EQ(control.GetControlTrans().x, 50.0f);
    TPositionAnim slow(TVector2(100.0f, 0.0f), 0.0001f);
    // The clock has not moved, so this works on the same frame's time. The speed gives far less
    // than a pixel, and the minimum of one takes x from 50 to 51.
    EXPECT_EQ(slow.Update(&control), 0);
    EXPECT_FLOAT_EQ(control.GetControlTrans().x, 51.0f);
    // With the real-time timer paused, even the one-pixel minimum must not apply.
    GetRealTimeTimer().GamePause();
    EXPECT_EQ(slow.Update(&control), 0);
    EXPECT_FLOAT_EQ(control.GetControlTrans().x, 51.0f);
}

// --- Number displays ---

class TRecordingDisplay : public TNumberDisplay {
public:
    // Every position starts as a question mark, so one the display never writes shows up in the
    // compared text.
    explicit TRecordingDisplay(int count) : mShown(count, "?") { mDigitCount = count; }
    void SetDigit(int position, int glyph) override { mShown[position] = std::to_string(glyph); }
    void SetSign(int position, bool negative) override { mShown[position] = negative ? "-" : "+"; }
    // Unhiding writes nothing back, so a hidden position stays blank here until its digit or sign
    // is set again.
    void SetDigitHidden(int position, bool hidden) override {
        if (hidden) mShown[position] = " ";
    }
    // Highest position first.
    std::string Text() const {
        std::string text;
        for (auto it = mShown.rbegin(); it != mShown.rend(); ++it) text += *it;
        return text;
    }
    std::vector<std::string> mShown;
};

TEST(NumberDisplay, LaysOutValuesOverItsPositions) {
    // Position 0 is the lowest digit. A value too long loses its high digits, so 123456 on four
    // positions shows 3456. A sign takes the highest position, leaving two for digits: -7 on three
    // gives a minus, a gap and 7, or 07 with leading zeros. Zero still shows one digit.
    struct TCase {
        int Count;
        bool Signed, Zeros;
        int64_t Value;
        const char* Shown;
    } const cases[] = {
        {4, false, false, 123456, "3456"}, {3, true, false, -7, "- 7"},  {3, true, true, -7, "-07"},
        {3, true, false, 7, "+ 7"},        {4, false, false, 0, "   0"}, {4, false, true, 42, "0042"},
    };
    for (const TCase& c : cases) {
        TRecordingDisplay display(c.Count);
        display.mSigned = c.Signed;
        display.mLeadingZeros = c.Zeros;
        display.SetValue(c.Value);
        EXPECT_EQ(display.Text(), c.Shown) << c.Value;
    }
    TRecordingDisplay blank(3);
    blank.mSigned = true;
    blank.SetValue(-5);
    blank.SetBlank(true);
    EXPECT_EQ(blank.Text(), "   ");
    // The value survives being blanked: the display has to lay out -5 again, sign included,
    // without another SetValue.
    blank.SetBlank(false);
    EXPECT_EQ(blank.Text(), "- 5");
}

class TTestDigitModel : public TDigitModel {
public:
    TElementClump* GetDigitClump() override { return &mClump; }
    void SetDigitVisible(bool visible) override { mVisible = visible; }
    TElementClump mClump;
    bool mVisible = true;
};

TEST(NumberDisplay, ModelsSwapTexturesOnlyWhenTheGlyphChanges) {
    TTestDigitModel models[3];
    TLibVector<TDigitModel*> list;
    // The display works on pointers to these models, which are declared before it and so outlive
    // it.
    for (TTestDigitModel& model : models) list.push_back(&model);
    TModelNumberDisplay display;
    display.mSigned = true;
    display.SetModels(list, "Numbers_D");
    EXPECT_EQ(display.GetTextureID(7), TResource::StrToID("Numbers_D_7.tga"));
    EXPECT_EQ(display.GetTextureID(TModelNumberDisplay::GlyphMinus), TResource::StrToID("Numbers_D_minus.tga"));
    display.SetValue(-7);
    // Of the three models, the highest carries the sign, the lowest the 7, and the unused middle
    // one is hidden.
    EXPECT_EQ(display.GetCurrentTexture(2), display.GetTextureID(TModelNumberDisplay::GlyphMinus));
    EXPECT_EQ(display.GetCurrentTexture(0), display.GetTextureID(7));
    EXPECT_FALSE(models[1].mVisible);
    const int changes = display.GetStemChanges();
    // Setting the stem already in use must not count as a change.
    display.SetTextureStem("Numbers_D");
    EXPECT_EQ(display.GetStemChanges(), changes);
    display.SetTextureStem("Numbers_F");
    EXPECT_EQ(display.GetCurrentTexture(0), TResource::StrToID("Numbers_D_7.tga")); // swapped on the next change
    // The new glyphs are what bring in the new stem: 7 becomes 8 at position 0, and the minus at
    // position 2 becomes a plus.
    display.SetValue(8);
    EXPECT_EQ(display.GetCurrentTexture(0), TResource::StrToID("Numbers_F_8.tga"));
    EXPECT_EQ(display.GetCurrentTexture(2), TResource::StrToID("Numbers_F_plus.tga"));
}

// --- Control groups and scroll regions ---

TEST(ScrollRegion, ScrollsWithinTheLimitsOfItsContent) {
    TScrollRegion region;
    region.SetSize(TVector2(100.0f, 50.0f));
    auto* tall = new TControlGroup;
    tall->SetSize(TVector2(80.0f, 200.0f));
    region.AddControl(tall);
    region.RecomputeLimits();
    // Positions are measured at the lower edge of the view. They run from the region's height, 50,
    // to the content's height, 200, and the content is shifted by 50 minus the position.
    EXPECT_FLOAT_EQ(region.GetTop(), 50.0f);
    EXPECT_FLOAT_EQ(region.GetBottom(), 200.0f);
    EXPECT_FALSE(region.IsAtEnd());

    TGuiWheelScrollMessage down(&region, false, 1);
    // The handler returns false although it acts on the wheel. One notch down moves the target by
    // 16 pixels, from 50 to 66; the shown position follows separately.
    EXPECT_FALSE(region.EventHandler(&down));
    EXPECT_FLOAT_EQ(region.GetTarget().y, 66.0f);
    // A negative amount scrolls towards the end. It is held at 200, which shifts the content by 50
    // - 200 = -150.
    region.ScrollBy(0.0f, -10000.0f);
    region.SnapToTarget();
    EXPECT_TRUE(region.IsAtEnd());
    EXPECT_FLOAT_EQ(tall->GetControlTrans().y, -150.0f);
    region.ScrollBy(0.0f, 10000.0f);
    region.SnapToTarget();
    EXPECT_FLOAT_EQ(region.GetPosition().y, 50.0f);
    EXPECT_FLOAT_EQ(tall->GetControlTrans().y, 0.0f);

    TScrollRegion shortRegion;
    shortRegion.SetSize(TVector2(100.0f, 500.0f));
    shortRegion.AddControl(new TControlGroup);
    shortRegion.RecomputeLimits();
    // Content shorter than the region leaves no room to scroll: the lower limit is raised to the
    // upper one, and the region counts as being at its end from the start.
    EXPECT_FLOAT_EQ(shortRegion.GetTop(), shortRegion.GetBottom());
    EXPECT_TRUE(shortRegion.IsAtEnd());
}

// A group takes the size its record gives, and its children their records.
TEST(ControlGroup, TakesItsSizeAndItsChildrensRecordsFromItsLayout) {
    TCSStatic record;
    record.SetupDefaults(eCSUnknown);
    record.SetControlName("Group");
    record.mSizeGiven = true;
    record.mSize = TVector2(300.0f, 40.0f);
    TCSSimpleIcon child;
    child.SetupDefaults(eCSUnknown);
    // Records find their controls by name, so this must match the name the inner control is
    // initialized with below.
    child.SetControlName("Child");
    child.mPosition = TVector3(12.0f, 4.0f, 0.0f);
    record.AddChild(&child);
    TControlGroup group;
    group.Initialize(nullptr, nullptr, "Group", false);
    TControl inner;
    inner.Initialize(&group, nullptr, "Child", true);
    group.ApplySettings(&record);
    EXPECT_EQ(group.GetSize(), TVector2(300.0f, 40.0f));
    EXPECT_FLOAT_EQ(inner.GetControlTrans().x, 12.0f);
    // Both children are locals, so they are detached before they go out of scope; their parents
    // must not be left holding them.
    group.RemoveControl(&inner);
    record.RemoveChild(&child);
}

// Counts how often it is drawn, and with what blend colour.
class TDrawCounter : public TControl {
public:
    // The colour is read before the base class draws, so it is the one the enclosing groups handed
    // down.
    void Render(const TLightingBase* lighting) override {
        ++mDrawn;
        mColour = TControl::CurrentBlendColour.GetWord();
        TControl::Render(lighting);
    }
    int mDrawn = 0;
    uint32_t mColour = 0;
};

// A group draws each child once a frame, groups nested three deep too (an
// objective row's picture sits so), and the child takes the groups' blend
// colour once: a translucent group's shading is not laid on again.
TEST(ControlGroup, DrawsEachChildOnceThroughNestedGroupsWithTheirBlendColour) {
    TControlGroup outer;
    outer.Initialize(nullptr, nullptr, "Outer", false);
    auto* middle = new TControlGroup;
    middle->Initialize(&outer, nullptr, "Middle", true);
    auto* inner = new TControlGroup;
    inner->Initialize(middle, nullptr, "Inner", true);
    auto* picture = new TDrawCounter;
    picture->Initialize(inner, nullptr, "Picture", true);
    outer.ShowControl(true);
    inner->SetBlendColour(TPackColour(0x40FFFFFFu));
    // The current blend colour is shared by all controls, so it is set to opaque white for this
    // drawing and put back afterwards.
    const TPackColour saved = TControl::CurrentBlendColour;
    TControl::CurrentBlendColour = TPackColour(0xFFFFFFFFu);
    outer.Render(nullptr);
    TControl::CurrentBlendColour = saved;
    EXPECT_EQ(picture->mDrawn, 1);
    // Laid on twice, 0x40 would come out as about 0x10 (64 * 64 / 255 = 16).
    EXPECT_EQ(picture->mColour >> 24, 0x40u) << "a quarter shading stays a quarter";
}

// The wheel reaches a region the mouse is over through the controller: the
// region asks for the scroll focus when the mouse enters it.
TEST(ScrollRegion, TheWheelOverItMovesItsTargetThroughTheController) {
    TMouse mouse;
    TGuiController controller;
    controller.Initialize(nullptr, &mouse, nullptr);
    auto* region = new TScrollRegion;
    region->Initialize(&controller, &controller, "Credits", true);
    region->SetSize(TVector2(100.0f, 50.0f));
    auto* tall = new TControlGroup;
    tall->Initialize(region, &controller, "Text", true);
    tall->SetSize(TVector2(80.0f, 200.0f));
    region->RecomputeLimits();
    controller.Open();
    controller.UpdateControlTrans(true);
    const float start = region->GetTarget().y;
    // One frame of mouse handling. The position is set after StartFrame has taken in the polled
    // mouse, so that it holds for both processing passes; (40, 20) lies inside the 100 by 50
    // region.
    auto frame = [&] {
        mouse.Poll();
        TMouseState& state = controller.GetMouseState();
        state.StartFrame(&mouse);
        state.SetPosition(TVector2(40.0f, 20.0f));
        controller.PreProcessGuiMouse();
        controller.PostProcessGuiMouse();
        state.EndFrame();
    };
    // The first frame only brings the mouse in. The wheel has to turn in a later one, once the
    // region holds the scroll focus.
    frame();
    EXPECT_EQ(controller.GetScrollFocus(), region) << "entering it asked for the wheel";
    // On Windows a wheel notch is 120 units, negative when turned towards the user, which scrolls
    // down.
    mouse.ScriptMove(0, 0, -120);
    frame();
    EXPECT_FLOAT_EQ(region->GetTarget().y, start + 16.0f) << "one notch";
    // The region is taken out of the controller before it is deleted, so that Close does not meet
    // a dead control.
    controller.RemoveControl(region);
    delete region;
    controller.Close();
}

} // namespace
