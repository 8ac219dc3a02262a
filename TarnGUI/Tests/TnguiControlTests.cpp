// The tngui control base, messages, mouse state, container, controller and
// control manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Gamepad.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnGUI/tngui/Controller.h"
#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/Settings.h"

namespace {

using namespace tngui;
using old::TGuiMessage;
using old::TMouseState;

// A control that records what reaches its handler and can veto focus moves
// and capture drags.
class TProbe : public TControl {
public:
    // The code is recorded first and the veto or drag is set before the base class sees the
    // message, so the base handler already works with the changed message and mouse state.
    bool EventHandler(TGuiMessage* message) override {
        codes.push_back(message->GetMessageID());
        // The veto travels in the message itself: whoever sent MayFocusMove can read it there
        // after the handlers return.
        if (message->GetMessageID() == TGuiMessage::MayFocusMove && block)
            static_cast<old::TGuiFocusMessage*>(message)->BlockFocusChange();
        if (message->GetMessageID() == TGuiMessage::MouseClick && drag) {
            auto* state = static_cast<old::TGuiMouseClickMessage*>(message)->MouseState();
            // Naming a drag control in the shared mouse state is what makes later frames call
            // OnMouseDrag and OnMouseEndDrag on this probe.
            state->mDragControl = this;
            state->mDragButton = 0;
        }
        return TControl::EventHandler(message);
    }
    // Each drag is packed as (button, x, y), so in the checks the vector's x is the button and its
    // y is the pointer's x.
    void OnMouseDrag(int button, const TVector2& p) override { drags.push_back(TVector3(float(button), p.x, p.y)); }
    void OnMouseEndDrag(int button) override { endDrags.push_back(button); }
    int Count(uint32_t code) const { return int(std::count(codes.begin(), codes.end(), code)); }

    std::vector<uint32_t> codes;
    std::vector<TVector3> drags;
    std::vector<int> endDrags;
    bool block = false;
    bool drag = false;
};

TEST(TnguiControl, SizeSnapsAndPivotPlacesTheWorldClip) {
    TControl c;
    c.SetSize(100.3f, 50, false);
    // 100.2998046875 is 100 + 307/1024, just below 100.3: sizes are brought to a grid of binary
    // fractions, which is why an exact comparison works.
    EXPECT_EQ(c.ClipRegion().Rect().XMax, 100.2998046875f);
    EXPECT_EQ(c.ClipRegion().Rect().YMax, 50.0f);

    TControl p;
    p.SetSize(100, 50, false);
    // A pivot of one half puts the position at the centre: 200 - 50 = 150 and 200 + 50 = 250
    // across, 100 - 25 = 75 and 100 + 25 = 125 down.
    p.SetPivotPoint(0.5f, 0.5f);
    p.SetPosition(200, 100);
    const TRectangle& w = p.WorldClipRegion().Rect();
    EXPECT_EQ(w.XMin, 150.0f);
    EXPECT_EQ(w.YMin, 75.0f);
    EXPECT_EQ(w.XMax, 250.0f);
    EXPECT_EQ(w.YMax, 125.0f);

    // This overload rounds down, not towards zero, so -3.2 becomes -4. The Position setting,
    // tested further on, keeps its fractions.
    c.SetPosition(10.7f, -3.2f);
    EXPECT_EQ(c.Position(), TVector3(10, -4, 0));
}

TEST(TnguiControl, ClippingToTheParentAnswersWhetherItCut) {
    TContainer parent;
    parent.SetSize(100, 100, false);
    TControl child;
    child.Initialise("c", &parent);
    // The clip column is given as XMin, XMax, YMin, YMax in world units, against a parent of 100
    // by 100. A child that lies fully apart counts as cut and ends with an all-zero rectangle.
    struct {
        float x, y, w, h;
        bool cut;
        TRectangle clip;
    } cases[] = {
        {10, 10, 20, 20, false, TRectangle(10, 30, 10, 30)},    // inside
        {90, 10, 20, 20, true, TRectangle(90, 100, 10, 30)},    // over the right edge
        {0, 0, 100, 100, false, TRectangle(0, 100, 0, 100)},    // the same rectangle
        {200, 10, 20, 20, true, TRectangle(0, 0, 0, 0)},        // apart
        {-10, -10, 120, 120, true, TRectangle(0, 100, 0, 100)}, // around it
    };
    for (auto& c : cases) {
        child.SetPosition(c.x, c.y);
        child.SetSize(c.w, c.h, true);
        EXPECT_EQ(child.PerformClip(), c.cut) << c.x;
        const TRectangle& r = child.WorldClipRegion().Rect();
        EXPECT_TRUE(r.XMin == c.clip.XMin && r.XMax == c.clip.XMax && r.YMin == c.clip.YMin && r.YMax == c.clip.YMax)
            << c.x << ": " << r.XMin << "," << r.YMin << "," << r.XMax << "," << r.YMax;
    }
    // Without the clip flag the world region is the control's own again. The last case left the
    // child at -10, so its left edge is back there.
    child.SetFlag(CF_Clipped, false);
    EXPECT_EQ(child.WorldClipRegion().Rect().XMin, -10.0f);
    child.Terminate();
}

TEST(TnguiControl, MouseCoordinatesInAControlsUnits) {
    TControl c;
    c.SetScale(2, 2);
    c.SetPosition(100, 50);
    TMouseState state;
    state.SetPosition(TVector2(120, 60));
    old::TGuiMouseClickMessage click(&c, &state);
    // The position is subtracted before the scale is divided out: (120 - 100) / 2 = 10 and (60 -
    // 50) / 2 = 5.
    EXPECT_EQ(click.GetMouseCoord(&c), TVector2(10, 5));
}

TEST(TnguiControl, SettingsKeys) {
    TControl c;
    TSettings s;
    // NoFocus has no value: the key alone sets the flag. Degrees are stored as radians, so 90
    // becomes half of pi, and a colour of three components comes out with full alpha.
    s.AddSettingsFromString("Position=10.7,-3.2,5\nRotationInDegrees=90\nNoFocus\nToolTip=tip\nName=Fred\n"
                            "BlendColour=1,0,0\n");
    c.ApplySettings(s);
    EXPECT_EQ(c.Position(), TVector3(10.7f, -3.2f, 5));
    EXPECT_EQ(c.Rotation(), 1.5707964f);
    EXPECT_TRUE(c.CheckFlag(CF_NoFocus));
    EXPECT_EQ(c.GetToolTip(), TText("tip"));
    EXPECT_EQ(c.Name(), TText("Fred"));
    EXPECT_EQ(c.BlendColour().GetWord(), 0xFFFF0000u);
}

TEST(TnguiControl, OriginInParentAndHitEdges) {
    TContainer parent;
    parent.Show(true);
    parent.SetSize(640, 480, false);
    TProbe child;
    child.Initialise("c", &parent);
    child.SetSize(10, 10, false);
    // An origin of (1, 0) measures the position from the parent's top right corner, so the left
    // edge is 640 - 20 = 620 and the right edge 630.
    child.SetOriginInParent(1, 0);
    child.SetPosition(-20, 10);
    EXPECT_EQ(child.WorldClipRegion().Rect().XMin, 620.0f);
    EXPECT_EQ(child.PointOver(TVector2(630, 20)), &child); // the max edges hit
    EXPECT_EQ(child.PointOver(TVector2(630.5f, 20)), nullptr);
    // A control that refuses focus is also passed over by the hit test, even with the point well
    // inside it.
    child.SetFlag(CF_NoFocus, true);
    EXPECT_EQ(child.PointOver(TVector2(625, 15)), nullptr);
    // Terminate takes the child out of its parent's list, as the count shows. Tests with controls
    // on the stack do this before the controls go out of scope.
    child.Terminate();
    EXPECT_EQ(parent.ChildCount(), 0u);
}

TEST(TnguiControl, VisibilityFollowsTheParentAndTheHiddenFlag) {
    TContainer parent;
    TControl child;
    child.Initialise("c", &parent);
    child.Show(true);
    EXPECT_FALSE(child.CheckFlag(CF_Visible)); // parent not visible
    parent.Show(true);
    EXPECT_TRUE(child.CheckFlag(CF_Visible));
    child.SetHidden(true);
    EXPECT_FALSE(child.CheckFlag(CF_Visible));
    // The hidden flag is cleared while the parent is off, so the child stays invisible until the
    // parent is shown. Both conditions have to hold, in whichever order they change.
    parent.Show(false);
    child.SetHidden(false);
    EXPECT_FALSE(child.CheckFlag(CF_Visible));
    parent.Show(true);
    EXPECT_TRUE(child.CheckFlag(CF_Visible));
    // With no parent to pass the message on to, the handler still answers true.
    TControl lone;
    TGuiMessage m(TGuiMessage::Action, &lone);
    EXPECT_TRUE(lone.EventHandler(&m));
    child.Terminate();
}

TEST(TnguiMessages, WheelUnitsTextKeysAndVia) {
    TMouse mouse;
    // A wheel notch is 120 on Windows, so -240 is two notches, and the negative sign reads as the
    // wheel-down button.
    mouse.ScriptMove(0, 0, -240);
    mouse.Poll();
    TMouseState state;
    state.StartFrame(&mouse);
    EXPECT_EQ(state.GetWheelUnits(), -2);
    EXPECT_TRUE(state.CheckButtonState(TMouseState::WheelDown));

    // Characters run from 32 to 255, both ends included. A virtual key is never a character, so 65
    // fails here although it lies in the range.
    struct {
        int key;
        bool vkey, isChar;
    } cases[] = {{31, false, false}, {32, false, true}, {255, false, true}, {256, false, false}, {65, true, false}};
    for (auto& c : cases) EXPECT_EQ(old::TGuiTextKeyMessage(nullptr, c.key, c.vkey).IsChar(), c.isChar) << c.key;

    TContainer root;
    TControl child, sibling;
    child.Initialise("a", &root);
    sibling.Initialise("b", &root);
    // A message is via its sender and the sender's ancestors, but not via a sibling that shares
    // the same parent.
    old::TGuiMouseEnterMessage enter(&child);
    EXPECT_TRUE(enter.IsVia(&child));
    EXPECT_TRUE(enter.IsVia(&root));
    EXPECT_FALSE(enter.IsVia(&sibling));
    child.Terminate();
    sibling.Terminate();
}

class TnguiMouseFrames : public testing::Test {
protected:
    void SetUp() override { GetGlobalTime().Pause(); }
    void TearDown() override { GetGlobalTime().Unpause(); }
    // Runs one mouse frame at the given time, with a full click in it if a button is named, and
    // returns the state bits. The clock must be set before StartFrame, since click timing depends
    // on it.
    uint32_t Frame(int ms, int button = -1) {
        if (button >= 0) {
            // Press and release are both scripted before a single Poll, so the whole click falls
            // within one frame.
            mouse.ScriptButton(button, true);
            mouse.ScriptButton(button, false);
        }
        GetGlobalTime().SetTime(TTime::MakeMilliSecondsFromInt(10000 + ms));
        mouse.Poll();
        state.StartFrame(&mouse);
        state.EndFrame();
        return state.GetState();
    }
    TMouse mouse;
    TMouseState state;
};

TEST_F(TnguiMouseFrames, DoubleAndDeferredClicks) {
    EXPECT_EQ(Frame(0, 0), 0x05u);
    EXPECT_EQ(Frame(300, 0), 0x0Du); // double click, however far apart
    // The second click was used up by the double click, so no deferred click follows it.
    EXPECT_EQ(Frame(1000), 0u);
    EXPECT_EQ(Frame(2000, 0), 0x05u);
    // A single click is reported again as deferred, but only after a wait: 300 ms is too early,
    // 400 ms is enough, and the bit is then 0x10.
    EXPECT_EQ(Frame(2300), 0u);
    EXPECT_EQ(Frame(2400), 0x10u);
    // Each button has five bits: 0x1400 is the plain click's 0x05 shifted left by ten, which is
    // the place of GUI button 2.
    EXPECT_EQ(Frame(3000, 3), 0x1400u); // mouse button 3 is GUI button 2
}

TEST(TnguiControlManager, FindsCreatorsWithoutRegardToCase) {
    TControlFactory_I* creator = ControlManager().Find("sTaTiC");
    ASSERT_NE(creator, nullptr);
    // The table is keyed by the ID of the name, and Find must lead to the very same factory
    // object.
    EXPECT_EQ(ControlManager().Factories()[TResource::StrToID("Static")], creator);
    for (const char* type : {"Border", "Button", "Container", "Control", "Dialog", "Icon", "RevealIcon", "ScrollBar",
                             "ScrollPane", "Static", "TextEdit"})
        EXPECT_NE(ControlManager().Find(type), nullptr) << type;

    TControlManager local;
    auto* first = new TControlCreator<TControl>::TFactory;
    auto* second = new TControlCreator<TControl>::TFactory;
    local.RegisterType("X", first);
    // Names that differ in case share one entry, so the later registration replaces the earlier
    // one.
    local.RegisterType("x", second);
    EXPECT_EQ(local.Find("X"), second);
}

TEST(TnguiContainer, AutoCreatedChildrenAreReplacedOnEveryApply) {
    TContainer root;
    root.Show(true);
    TSettings settings;
    auto* block = new TSettings;
    block->AddSettingsFromString("Type=Control\nName=Made\nAutoCreate\nSize=20,10\n");
    settings.AddChildSettings(block);
    // An unknown type is skipped without stopping the rest: no Ghost appears, and the root ends up
    // with one child.
    auto* missing = new TSettings;
    missing->AddSettingsFromString("Type=NoSuchType\nName=Ghost\nAutoCreate\n");
    settings.AddChildSettings(missing);
    root.ApplySettings(settings);
    ASSERT_EQ(root.ChildCount(), 1u);
    // The lookup by name ignores case too: the child was called Made.
    TControl* first = root.ChildControl("made");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->CheckFlag(CF_AutoCreated | CF_Visible));
    EXPECT_EQ(first->Size(), TVector2(20, 10));
    // A child added by hand survives the next apply. The old Made is removed and a new one
    // appended, so the keeper moves to index 0 and Made follows it. The pointer first must not be
    // used from then on.
    TProbe keeper;
    keeper.Initialise("Keeper", &root);
    root.ApplySettings(settings);
    ASSERT_EQ(root.ChildCount(), 2u);
    // ChildControl takes a name or an index. The ul suffix marks an index, since a plain 0 could
    // also convert to a pointer.
    EXPECT_EQ(root.ChildControl(0ul), &keeper);
    EXPECT_EQ(root.ChildControl(1ul)->Name(), TText("Made"));
    TControl flagged; // says it was auto-created, but no creator made it
    flagged.Initialise("Flagged", &root);
    flagged.SetFlag(CF_AutoCreated, true);
    root.Terminate();
    EXPECT_EQ(root.ChildCount(), 1u); // the auto-created ones went; the flagged one is only terminated
    EXPECT_EQ(root.ChildControl(0ul), &keeper);
    keeper.Terminate();
}

TEST(TnguiContainer, ColourVisibilityOrderAndHits) {
    TContainer root, inner;
    root.Show(true);
    root.SetSize(100, 100, false);
    inner.Initialise("inner", &root);
    inner.SetSize(100, 100, false);
    TProbe a, b, c;
    a.Initialise("a", &inner);
    b.Initialise("b", &inner);
    c.Initialise("c", &inner);
    for (TProbe* p : {&a, &b, &c}) p->SetSize(50, 50, false);
    // The colour passes down through inner to the probes, two levels below the control it was set
    // on.
    root.SetBlendColour(TPackColour(0xFF112233u));
    EXPECT_EQ(c.BlendColour().GetWord(), 0xFF112233u);
    // All three probes cover this point. The last in the child list is the front one and wins the
    // hit.
    EXPECT_EQ(inner.PointOver(TVector2(10, 10)), &c); // the front one
    // A transparent container still lets its children be hit but not its own area: (80, 80) lies
    // outside the 50 by 50 probes, so nothing is found there.
    inner.SetTransparent(true);
    EXPECT_EQ(inner.PointOver(TVector2(80, 80)), nullptr);
    inner.SetTransparent(false);
    EXPECT_EQ(inner.PointOver(TVector2(80, 80)), &inner);

    a.SendSelf(TGuiMessage::BringToFront);
    // The front is the end of the list and the back is its start, so the two messages move the
    // probe to index 2 and then to index 0.
    EXPECT_EQ(inner.ChildControl(2ul), &a);
    a.SendSelf(TGuiMessage::SendToBack);
    EXPECT_EQ(inner.ChildControl(0ul), &a);

    root.Show(false);
    EXPECT_FALSE(b.CheckFlag(CF_Visible));
    // Hiding b while the root is off must be remembered: showing the root again brings back a but
    // not b.
    b.SetHidden(true);
    root.Show(true);
    EXPECT_TRUE(a.CheckFlag(CF_Visible));
    EXPECT_FALSE(b.CheckFlag(CF_Visible));

    auto* doomed1 = new TControl;
    auto* doomed2 = new TControl;
    doomed1->Initialise("d1", &inner);
    TProbe middle;
    middle.Initialise("m", &inner);
    doomed2->Initialise("d2", &inner);
    // The two flagged children have a kept one between them, so the pass must go on correctly
    // after a removal. Six children become four, with middle at index 3. The flagged pair must not
    // be touched after Update.
    doomed1->SetFlag(CF_DeletePending, true);
    doomed2->SetFlag(CF_DeletePending, true);
    inner.Update();
    ASSERT_EQ(inner.ChildCount(), 4u);
    EXPECT_EQ(inner.ChildControl(3ul), &middle);
    for (TProbe* p : {&a, &b, &c, &middle}) p->Terminate();
    inner.Terminate();
}

// The screen at 800 x 600 while it lives, then back at the 1024 x 768 that
// the other tests of the process lay their controls out on.
struct TScreen800x600 {
    TScreen800x600() { TScreen::m_vScreenSize = TVector2(800, 600); }
    ~TScreen800x600() { TScreen::m_vScreenSize = TVector2(1024, 768); }
};

// A controller over the screen, with two probes side by side.
class TnguiControllerTest : public testing::Test {
protected:
    // The controller has to be in the array before it can be made current. The null arguments
    // stand for the keyboard buffer and the pointer sprite, which these tests do without.
    void SetUp() override {
        array.AddController(controller);
        array.Initialise(&mouse, nullptr, &pointer, &world, nullptr, true);
        array.SetCurrentGC(controller);
        left.Initialise("left", controller);
        left.SetSize(100, 100, false);
        right.Initialise("right", controller);
        right.SetSize(100, 100, false);
        right.SetPosition(200, 0);
    }
    // The probes are members of the fixture, so they leave the controller before the array is
    // terminated.
    void TearDown() override {
        left.Terminate();
        right.Terminate();
        array.Terminate();
    }
    // Runs one frame with the pointer at the given pixels. The pointer holds fractions of the
    // screen, hence the division by 800 and 600. With hold the release is not scripted, and the
    // button stays down for later frames.
    void Frame(float x, float y, int click = -1, bool hold = false) {
        if (click >= 0) mouse.ScriptButton(click, true);
        if (click >= 0 && !hold) mouse.ScriptButton(click, false);
        mouse.Poll();
        pointer.Set(TVector2(x / 800, y / 600));
        array.Update();
    }
    // The claim goes in through the control's own handler and reaches the controller from there,
    // as when a control claims focus for itself.
    void Claim(TControl* c, int type) {
        old::TGuiFocusMessage claim(TGuiMessage::ClaimFocus, c, old::TGuiFocusMessage::TFocusType(type));
        c->EventHandler(&claim);
    }

    // Declared first, so the screen size is set before the controller is built and is put back
    // after all other members are gone.
    TScreen800x600 screen;
    TMouse mouse;
    T2DPosition pointer;
    T2DWorld world;
    TController* controller = new TController;
    TControllerArray array;
    TProbe left, right;
};

TEST_F(TnguiControllerTest, AHolderThatBlocksKeepsTheFocus) {
    Claim(&left, 0);
    EXPECT_EQ(controller->GetFocus(0), &left);
    EXPECT_EQ(left.Count(TGuiMessage::FocusGained), 1);
    // The holder is asked before the focus moves. When it blocks, nothing changes and neither side
    // hears of a loss or a gain.
    left.block = true;
    Claim(&right, 0);
    EXPECT_EQ(controller->GetFocus(0), &left);
    EXPECT_EQ(left.Count(TGuiMessage::FocusLost), 0);
    EXPECT_EQ(right.Count(TGuiMessage::FocusGained), 0);
    left.block = false;
    Claim(&right, 0);
    EXPECT_EQ(controller->GetFocus(0), &right);
    EXPECT_EQ(left.Count(TGuiMessage::FocusLost), 1);
    // Each focus type has its own holder. Left now holds type 1 while right holds type 0, so
    // terminating left clears the first and leaves the second alone.
    Claim(&left, 1);
    left.Terminate();
    EXPECT_EQ(controller->GetFocus(1), nullptr);
    EXPECT_EQ(controller->GetFocus(0), &right);
    // Puts left back under the controller, so that TearDown finds it as SetUp left it.
    left.Initialise("left", controller);
}

TEST_F(TnguiControllerTest, EnterLeaveClicksModalAndDrag) {
    Frame(50, 50);
    EXPECT_EQ(left.Count(TGuiMessage::MouseEnter), 1);
    right.codes.clear();
    left.codes.clear();
    Frame(250, 50);
    // The whole list is compared, so one leave and one enter must be all that the move sends to
    // the probes.
    EXPECT_EQ(left.codes, std::vector<uint32_t>{TGuiMessage::MouseLeave});
    EXPECT_EQ(right.codes, std::vector<uint32_t>{TGuiMessage::MouseEnter});

    // While left is modal, a click over right does not reach it. Claiming with null gives the
    // modal focus up again.
    controller->ClaimModalFocus(&left);
    right.codes.clear();
    Frame(250, 50, 0);
    EXPECT_EQ(right.Count(TGuiMessage::MouseClick), 0);
    controller->ClaimModalFocus(nullptr);

    left.drag = true;
    // The press is held, and its own frame already gives the first drag. The move to 60 gives the
    // second.
    Frame(50, 50, 0, true);
    EXPECT_EQ(left.Count(TGuiMessage::MouseClick), 1);
    Frame(60, 50);
    EXPECT_EQ(left.drags.size(), 2u);
    EXPECT_EQ(left.drags.back().x, 0.0f);
    // The pointer went from pixels to a fraction and back, so the coordinate is compared with a
    // small tolerance.
    EXPECT_NEAR(left.drags.back().y, 60.0f, 1e-3);
    // The release frame ends the drag and reports no further movement, although the pointer has
    // gone on to 70.
    mouse.ScriptButton(0, false);
    Frame(70, 50);
    EXPECT_EQ(left.endDrags, std::vector<int>{0});
    EXPECT_EQ(left.drags.size(), 2u);
}

TEST_F(TnguiControllerTest, SafeSwitchTakesEffectAtTheNextFrame) {
    auto* other = new TController;
    array.AddController(other);
    // The switch is only noted here. The next array update carries it out, hiding the old
    // controller, showing the new one and giving it the size of the screen.
    array.SafeSwitch(other);
    EXPECT_EQ(array.GetCurrent(), controller);
    Frame(0, 0);
    EXPECT_EQ(array.GetCurrent(), other);
    EXPECT_TRUE(other->CheckFlag(CF_Visible));
    EXPECT_FALSE(controller->CheckFlag(CF_Visible));
    EXPECT_EQ(other->Size(), TVector2(800, 600));
}

// A controller that counts the tool tips it is asked to show.
class TTipController : public TController {
public:
    // Replaces the display with a count, so the tests can see how often the delay ran out.
    void ShowToolTip() override { ++shown; }
    void EnableTips() {
        SetToolTipsEnabled(true);
        SetToolTipDelayMillis(1000);
    }
    int shown = 0;
};

class TnguiInputPasses : public testing::Test {
protected:
    void SetUp() override {
        GetGlobalTime().Pause();
        At(0);
        array.AddController(controller);
        array.Initialise(&mouse, &buffer, &pointer, &world, nullptr, true);
        array.SetCurrentGC(controller);
        probe.Initialise("p", controller);
        probe.SetSize(50, 50, false);
    }
    void TearDown() override {
        probe.Terminate();
        array.Terminate();
        // The gamepad manager is shared by the process, so pads added here must not reach later
        // tests.
        TGamepadManager::Get().RemoveAll();
        GetGlobalTime().Unpause();
    }
    void At(int ms) { GetGlobalTime().SetTime(TTime::MakeMilliSecondsFromInt(100000 + ms)); }
    // The clock is set first and the devices are polled next, so that the array update sees this
    // frame's time and input.
    void Frame(int ms) {
        At(ms);
        mouse.Poll();
        TGamepadManager::Get().Poll();
        array.Update();
    }
    void Claim(int type) {
        old::TGuiFocusMessage claim(TGuiMessage::ClaimFocus, &probe, old::TGuiFocusMessage::TFocusType(type));
        probe.EventHandler(&claim);
    }

    TScreen800x600 screen;
    TMouse mouse;
    TKeyboard keyboard;
    // The buffer is given the keyboard's address, so it is declared after the keyboard.
    TKeyboardBuffer buffer{&keyboard};
    // At 0.9 the pointer is at (720, 540), far from the 50 by 50 probe, so the mouse does not
    // disturb these tests.
    T2DPosition pointer{TVector2(0.9f, 0.9f)};
    T2DWorld world;
    TTipController* controller = new TTipController;
    TControllerArray array;
    TProbe probe;
};

TEST_F(TnguiInputPasses, KeysGoToTheKeyboardFocusOnly) {
    TWindowSystem& windows = GetWindowSystem();
    keyboard.KeyDown(KEY_TAB);
    // Characters come through the window's message queue, apart from the key presses of the
    // keyboard device. That is why the two fare differently without a focus.
    windows.HandleWindowsMessage(nullptr, WM_CHAR, 'x', 0);
    Frame(0);
    EXPECT_EQ(probe.Count(TGuiMessage::Key) + probe.Count(TGuiMessage::TextKey), 0);
    Claim(0);
    keyboard.KeyDown(KEY_RETURN);
    windows.HandleWindowsMessage(nullptr, WM_CHAR, 'y', 0);
    Frame(10);
    // The buffer is read only with a focus: the Tab waited in the device.
    EXPECT_EQ(probe.Count(TGuiMessage::Key), 2);
    EXPECT_EQ(probe.Count(TGuiMessage::TextKey), 1); // the 'x' was dropped
    TWindowSystem::TKeyMessage left;
    // The array must have drained the queue, which belongs to the shared window system.
    EXPECT_FALSE(windows.DequeueKeyMessage(left));
}

TEST_F(TnguiInputPasses, AHeldDirectionRepeatsAfterTheInterval) {
    TGamepad& pad = TGamepadManager::Get().AddGamepad();
    Claim(2);
    pad.ScriptButton(TGamepad::PAD_UP, true);
    // The press itself counts as the first message. The repeat needs more than 250 ms: none comes
    // at 250, one comes at 251.
    Frame(0);
    EXPECT_EQ(probe.Count(TGuiMessage::Gamepad), 1);
    Frame(200);
    Frame(250);
    EXPECT_EQ(probe.Count(TGuiMessage::Gamepad), 1);
    Frame(251);
    EXPECT_EQ(probe.Count(TGuiMessage::Gamepad), 2);
    // The wait starts again from the repeat at 251: 400 is too soon, while 502 is 251 ms later and
    // brings the third message.
    Frame(400);
    Frame(502);
    EXPECT_EQ(probe.Count(TGuiMessage::Gamepad), 3);
}

TEST_F(TnguiInputPasses, ToolTipsComeOncePerRest) {
    controller->EnableTips();
    Frame(0);
    pointer.Set(TVector2(0.5f, 0.5f));
    Frame(100); // the pointer moved: activity
    // The rest is counted from the move at 100, so it is 900 ms here, short of the 1000 ms delay.
    // At 1101 it is 1001 ms.
    Frame(1000);
    EXPECT_EQ(controller->shown, 0);
    Frame(1101);
    // Staying at rest gives no second tip, however long it lasts. The pointer has to move first,
    // and then the delay runs anew from 3100.
    Frame(1500);
    Frame(3000);
    EXPECT_EQ(controller->shown, 1);
    pointer.Set(TVector2(0.6f, 0.5f));
    Frame(3100);
    Frame(4200);
    EXPECT_EQ(controller->shown, 2);
}

// The pointer sprite follows the hide and hold requests of the frame.
TEST(TnguiControllerArray, PointerRequestsAreAppliedAtTheEndOfTheFrame) {
    TScreen800x600 screen;
    TMouse mouse;
    T2DPosition pointer(TVector2(0.25f, 0.5f));
    T2DWorld world;
    T2DClump sprite;
    TControllerArray array;
    auto* controller = new TController;
    array.AddController(controller);
    array.Initialise(&mouse, nullptr, &pointer, &world, &sprite, false);
    array.SetCurrentGC(controller);
    // A reference to the controller's own mouse state, so requests written here are seen by the
    // next array update.
    old::TMouseState& state = *controller->GetMouseState();
    array.Update();
    EXPECT_EQ(world.GetObjects(), std::vector<T2DClump*>{&sprite});
    // The fractions are scaled to the screen: 0.25 * 800 = 200 and 0.5 * 600 = 300.
    EXPECT_EQ(state.GetPosition(), TVector2(200, 300));

    state.mHidePointer = true; // as a control asks during the frame
    array.Update();
    EXPECT_TRUE(world.GetObjects().empty());
    // A hide request lasts for one frame: the update clears it after use, and the sprite returns
    // in the next frame unless it is asked for again.
    EXPECT_FALSE(state.mHidePointer);
    array.Update();
    EXPECT_EQ(world.GetObjects(), std::vector<T2DClump*>{&sprite});

    pointer.Set(TVector2(0.5f, 0.5f));
    // Holding cancels the move just made and also takes the sprite out of the world for the frame.
    state.mHoldPointer = true;
    array.Update();
    EXPECT_EQ(pointer.Get(), TVector2(0.25f, 0.5f)); // put back where it was
    EXPECT_TRUE(world.GetObjects().empty());
    array.Terminate();
}

// A control that adds a sibling the first time it is updated.
class TSpawner : public TControl {
public:
    // The sibling is added to the parent while the parent is walking its children, which is the
    // situation the test needs. It happens once, as long as spawned is null.
    void Update() override {
        ++updates;
        if (!spawned) {
            spawned = new TControl;
            spawned->Initialise("spawned", Parent());
        }
    }
    int updates = 0;
    TControl* spawned = nullptr;
};

TEST(TnguiContainerUpdate, AChangeOfChildrenEndsThePass) {
    TContainer root;
    TSpawner first, second;
    first.Initialise("a", &root);
    second.Initialise("b", &root);
    // First changes the child list, so the pass stops there and second has to wait for the next
    // Update.
    root.Update();
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second.updates, 0);
    // Any pointer that is not null keeps second from spawning. This one is just a marker and must
    // not be deleted through second.
    second.spawned = &first; // second spawns nothing
    root.Update();
    EXPECT_EQ(second.updates, 1);
    // The spawned control was made with new and is deleted here, after Terminate has taken it out
    // of the root's list.
    first.spawned->Terminate();
    delete first.spawned;
    first.Terminate();
    second.Terminate();
}

} // namespace
