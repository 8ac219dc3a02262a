// The control base: visibility, tinting, the per-frame update with deferred
// deletion and animations, focus messages, the mouse, lookups by name,
// placement against other controls, tooltips, interface sounds and moving
// to another controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/ControlAnim.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/UISoundPlayer.h"
#include "TarnSound/Managers/SfxProperties.h"
#include "TarnSound/Managers/SoundWorlds.h"

namespace {

typedef TControl::TText TText;

// A controller whose tooltip texts come from a table, with its foci open to
// the tests.
class TTestController : public TGuiController {
public:
    // The fixed prefix makes the answer differ from the bare ID, so a test can tell that the text
    // went through the controller: "TIP_OK" becomes "text of TIP_OK".
    void GetToolTipForID(TText& out, const TText& id) const override { out = TText("text of ").Plus(id); }
    // Writes the pointer directly, without a hit test or messages, so a test can set up this state
    // for a control the mouse never reached.
    void SetUnderMouse(TControl* c) { mUnderMouse = c; }
    void SetButtonFocus(int button, TControl* c) { mMouseButtonFocus[button] = c; }
};

// A control that logs what happens to it.
class TProbe : public TControl {
public:
    // Both pointers are optional and only borrowed. The destructor still writes through them, so
    // whatever they point at must outlive the probe.
    explicit TProbe(std::vector<std::string>* log = nullptr, bool* destroyed = nullptr)
        : mLog(log), mDestroyed(destroyed) {}
    ~TProbe() override {
        if (mDestroyed) *mDestroyed = true;
        if (mLog) mLog->push_back("~" + std::string(GetControlName().GetData()));
    }
    // The tint is recorded before the base class runs, so it is the colour inherited from above.
    // The probe's own blend colour shows up only in what its children record.
    void Render(const TLightingBase* lighting) override {
        mTints.push_back(CurrentBlendColour.GetWord());
        TControl::Render(lighting);
    }
    // The log entry comes first, then the hook, then the base update that visits the children. A
    // parent therefore logs before its children, and the hook can change the tree before they are
    // visited.
    void Update() override {
        if (mLog) mLog->push_back("update " + std::string(GetControlName().GetData()));
        if (mOnUpdate) mOnUpdate(this);
        TControl::Update();
    }
    // Only hiding is logged; showing a control again leaves no entry, so the expected logs stay
    // short.
    void SetHidden(bool hidden) override {
        if (mLog && hidden) mLog->push_back("hide " + std::string(GetControlName().GetData()));
        TControl::SetHidden(hidden);
    }
    // The ID is stored before the message is dispatched, so it is recorded even when the base
    // class passes the message on. A scroll focus gain is acted on only when this probe is the
    // sender; one rising from a child leaves the controller's focus alone.
    bool EventHandler(TGuiMessage* message) override {
        mMessages.push_back(message->GetMessageID());
        if (message->GetMessageID() == TGuiGainScrollFocusMessage::Type && message->IsFrom(this) && GetParentGC())
            GetParentGC()->SetScrollFocus(this);
        return TControl::EventHandler(message);
    }
    TElementType GetElementType() override { return mType; }
    // Records the request and leaves the real size as it was, so repeated resize cases all start
    // from the same control.
    void SetSize(const TVector2& size) override { mSizeAsked = size; }
    // Answers itself, as the controls that can be hit do, when asked to.
    TControl* GetPointOver(TVector2& point) override {
        // The base class is asked first so that a child under the point wins over the probe
        // itself. Only when no child answers do the probe's own conditions count.
        TControl* hit = TControl::GetPointOver(point);
        if (hit || !mHittable || IsMarkedForDeletion() || !GetTangible() || !IsVisible() ||
            !mWorldClipRegion.IntersectI(point))
            return hit;
        return this;
    }
    TVector2 GetResizeAdjust(int) override { return mResizeAdjust; }

    using TControl::MakeSoundID;
    using TControl::PlayUISound;

    std::vector<std::string>* mLog;
    bool* mDestroyed;
    std::vector<uint32_t> mTints;
    std::vector<uint32_t> mMessages;
    void (*mOnUpdate)(TProbe*) = nullptr;
    TElementType mType = eControl;
    bool mHittable = false;
    // No resize case expects this size, so a SetSize call that never came cannot pass for a
    // result.
    TVector2 mSizeAsked{-1.0f, -1.0f};
    TVector2 mResizeAdjust{0.0f, 0.0f};
    TVector2 mPositionAdjust[2] = {TVector2(0, 0), TVector2(0, 0)}; // own, as the other

protected:
    TVector2 GetPositionAdjust(int, bool other) override { return mPositionAdjust[other ? 1 : 0]; }
};

// Positions are relative to the parent and the clip region starts at the control's own origin.
// Passing true to Initialize also enters the control in the parent's list of children. Parents
// should be placed first, so that the position handed down to the child is already set.
void Place(TControl& c, TGuiElement& parent, TGuiController* gc, const char* name, float x, float y, float w, float h) {
    c.Initialize(&parent, gc, name, true);
    c.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(w, h));
    c.SetControlTrans(TVector2(x, y), true);
}

// A controller holding dialog, panel and button, each inside the one before. Their world origins
// are (100, 100), (110, 110) and (115, 115), which the hit test and placement numbers below depend
// on.
class ControlTree : public testing::Test {
protected:
    ControlTree() {
        gc.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(1024, 768));
        gc.UpdateControlTrans(true);
        Place(dialog, gc, &gc, "Dialog", 100, 100, 400, 300);
        Place(panel, dialog, &gc, "Panel", 10, 10, 200, 100);
        Place(button, panel, &gc, "Button", 5, 5, 50, 20);
    }

    // Declared first: the probes log into it as they go.
    std::vector<std::string> log;
    // Declared before the probes so that it is destroyed after them: a dying control still has a
    // live controller to be forgotten by.
    TTestController gc;
    // Members are destroyed in reverse order, so the button goes before the panel and the panel
    // before the dialog. They are not heap objects, so a marked one must not be left for its
    // parent's update to delete.
    TProbe dialog, panel, button;
};

// --- Construction and Initialize ---

TEST_F(ControlTree, InitializeNamesAndLinksWithoutOwning) {
    TControl fresh;
    EXPECT_EQ(fresh.GetFlags(), 0xA3u);
    EXPECT_EQ(fresh.GetBlendColour().GetWord(), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.GetSettingsType(), eCSUnknown);
    EXPECT_EQ(fresh.GetElementType(), TGuiElement::eControl);

    EXPECT_EQ(dialog.GetParentGC(), &gc);
    EXPECT_EQ(panel.GetParent(), &dialog);
    EXPECT_EQ(*panel.GetChildren(), TGuiElement::TChildren{&button});
    EXPECT_EQ(button.GetControlName(), TText("Button"));

    // With false as the last argument the parent pointer is set, but the parent does not list the
    // control, so the dialog still has the panel as its single child.
    TProbe loose;
    loose.Initialize(&dialog, &gc, "Loose", false);
    EXPECT_EQ(loose.GetParent(), &dialog);
    EXPECT_EQ(dialog.GetChildren()->size(), 1u);
}

// --- Visibility ---

TEST_F(ControlTree, UnhidingUnderAHiddenAncestorWaitsForTheAncestor) {
    dialog.SetHidden(true);
    EXPECT_FALSE(button.IsVisible());
    // Hiding and unhiding changes the button's own wish only. While the dialog is hidden that wish
    // has no visible effect; it counts again once the dialog returns.
    button.SetHidden(true);
    button.SetHidden(false);
    EXPECT_FALSE(button.IsVisible());
    dialog.SetHidden(false);
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_TRUE(button.IsVisible());
}

TEST_F(ControlTree, ShowingAHiddenControlKeepsItAndItsChildrenInvisible) {
    panel.SetHidden(true);
    // Shown and hidden are two separate states, and a control is visible only when both allow it.
    // Showing the panel does not lift its hidden state.
    panel.ShowControl(true);
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_FALSE(button.IsVisible());
    EXPECT_FALSE(button.IsHidden()); // the child's own wish is untouched

    // The panel is already shown, so lifting the hidden state is enough to bring back both it and
    // the button.
    panel.ToggleHidden();
    EXPECT_TRUE(button.IsVisible());
    dialog.ToggleShow();
    EXPECT_FALSE(button.IsVisible());
    button.ShowIfNecessary();
    EXPECT_FALSE(button.IsVisible()); // its parent is not shown
    dialog.ShowControl(true);
    EXPECT_TRUE(button.IsVisible());
}

// --- Tinting ---

TEST_F(ControlTree, BlendColoursMultiplyDownTheTreeAndAreRestored) {
    // The current tint is static and shared by all controls. Half grey is used instead of white so
    // that a missing multiplication or restore changes the numbers.
    TControl::CurrentBlendColour = TPackColour(0x80808080u);
    dialog.SetBlendColour(TPackColour(0xFFFFFFFFu));
    panel.SetBlendColour(TPackColour(0x80FF8000u)); // alpha 128, red 255, green 128, blue 0
    dialog.Render(nullptr);
    EXPECT_EQ(dialog.mTints, std::vector<uint32_t>{0x80808080u});
    // The panel records the tint it inherits; its own colour is multiplied in afterwards, for the
    // button.
    EXPECT_EQ(panel.mTints, std::vector<uint32_t>{0x80808080u});
    // round(own / 255 x current): 128 under 128 gives 64, 255 keeps 128, 0 gives 0.
    EXPECT_EQ(button.mTints, std::vector<uint32_t>{0x40804000u});
    EXPECT_EQ(TControl::CurrentBlendColour.GetWord(), 0x80808080u);

    // An invisible control renders no children but still restores the tint.
    panel.SetHidden(true);
    dialog.Render(nullptr);
    // The single entry is left over from the first render, so the second one did not get as far as
    // the button.
    EXPECT_EQ(button.mTints.size(), 1u);
    EXPECT_EQ(TControl::CurrentBlendColour.GetWord(), 0x80808080u);
    // The static tint outlives the fixture, so white is put back for the tests that follow.
    TControl::CurrentBlendColour = TPackColour(0xFFFFFFFFu);
}

// --- Update, deletion and animations ---

TEST_F(ControlTree, UpdateDeletesMarkedChildrenAfterHidingAndForgettingThem) {
    button.mLog = &log;
    bool firstGone = false, secondGone = false;
    // These two must come from the heap, because the panel's update destroys them once they are
    // marked.
    auto* first = new TProbe(&log, &firstGone);
    auto* second = new TProbe(&log, &secondGone);
    Place(*first, panel, &gc, "First", 0, 0, 10, 10);
    Place(*second, panel, &gc, "Second", 0, 0, 10, 10);
    // The controller's pointers are spread over both doomed controls, so each has to be cleared
    // for the right one. Any pointer left behind would dangle after the update.
    gc.SetKeyboardFocus(first);
    gc.SetScrollFocus(second);
    gc.SetUnderMouse(first);
    gc.SetButtonFocus(3, second);
    gc.GetMouseState().mVirtualMouseControl = second;

    // Delete only sets a mark. The log confirms it: nothing is hidden or destroyed until the panel
    // updates.
    first->Delete();
    second->Delete();
    // Still drawn and still handling messages until the parent's update.
    dialog.Render(nullptr);
    EXPECT_EQ(first->mTints.size(), 1u);
    TGuiButtonClickMessage click(&button);
    first->EventHandler(&click);
    EXPECT_EQ(first->mMessages.size(), 1u);

    panel.Update();
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(secondGone);
    // Each marked child is hidden and then destroyed, and both are gone before the surviving
    // button updates. Neither logs an update of its own, so marked children are no longer stepped.
    // The panel has no log and leaves no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"hide First", "~First", "hide Second", "~Second", "update Button"}));
    EXPECT_EQ(*panel.GetChildren(), TGuiElement::TChildren{&button});
    EXPECT_EQ(gc.GetKeyboardFocus(), nullptr);
    EXPECT_EQ(gc.GetScrollFocus(), nullptr);
    EXPECT_EQ(gc.GetLastGuiControlUnderMouse(), nullptr);
    EXPECT_EQ(gc.GetMouseButtonFocus(3), nullptr);
    EXPECT_EQ(gc.GetMouseState().mVirtualMouseControl, nullptr);
}

TEST_F(ControlTree, ChildrenAddedDuringUpdateWaitForTheNextFrame) {
    TProbe late(&log);
    late.SetControlName("Late");
    button.mLog = &log;
    // The hook is a plain function pointer, so its lambda cannot capture. The static carries the
    // address and is set again on each run of the test.
    static TProbe* sLate;
    sLate = &late;
    button.mOnUpdate = [](TProbe* self) {
        // The hook runs in the second update too; without this check the control would be added to
        // the panel twice.
        if (sLate->GetParent()) return;
        // The new parent is the panel, whose update is walking its children at this very moment.
        sLate->Initialize(self->GetParent(), self->GetParentGC(), "Late", true);
    };
    panel.Update();
    EXPECT_EQ(log, std::vector<std::string>{"update Button"});
    log.clear();
    panel.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"update Button", "update Late"}));
}

// Ends after a given number of steps. The counter and the flag live in the test, because the
// control destroys the animation and they are read afterwards.
class TCountingAnim : public TControlAnim {
public:
    TCountingAnim(int steps, int* stepsSeen, bool* destroyed)
        : mSteps(steps), mSeen(stepsSeen), mDestroyed(destroyed) {}
    ~TCountingAnim() override { *mDestroyed = true; }
    // The count goes up before the comparison: with two steps the first call compares 1 with 2 and
    // returns 0, the second compares 2 with 2 and returns 1.
    int Update(TControl*) override { return ++*mSeen >= mSteps ? 1 : 0; }
    int mSteps;
    int* mSeen;
    bool* mDestroyed;
};

TEST_F(ControlTree, AnimationsStepOncePerUpdateAndEndWhenTheyReturnOne) {
    int seen = 0;
    bool ended = false;
    // The control owns the animation from here on, and the test must not delete it.
    panel.SetAnimation(new TCountingAnim(2, &seen, &ended));
    panel.Update();
    EXPECT_FALSE(ended);
    panel.Update();
    EXPECT_TRUE(ended);
    EXPECT_EQ(panel.GetAnimation(), nullptr);
    // A third update with no animation left: the count has to stay at 2.
    panel.Update();
    EXPECT_EQ(seen, 2);

    bool replaced = false, kept = false;
    int unused = 0;
    panel.SetAnimation(new TCountingAnim(9, &unused, &replaced));
    // Setting a new animation destroys the one it replaces. With nine steps and no updates in
    // between, neither could have ended by itself.
    panel.SetAnimation(new TCountingAnim(9, &unused, &kept));
    EXPECT_TRUE(replaced);
    {
        // A copy does not share the animation; ASan would see a double delete.
        TControl copy(panel);
        EXPECT_EQ(copy.GetAnimation(), nullptr);
    }
    // Stopping destroys the animation as well. The flag also shows that the copy's destruction
    // above left the original's animation in place for this call.
    panel.StopAnimation();
    EXPECT_TRUE(kept);
}

// --- Messages and focus ---

TEST_F(ControlTree, LosingTheKeyFocusHandsItToTheNamedControlOrClearsIt) {
    gc.SetKeyboardFocus(&panel);
    // The second argument names the successor. The panel gives the focus to it and the successor
    // gets a gain message; a null successor, as below, clears the focus.
    TGuiLoseKeyFocusMessage toButton(&panel, &button);
    EXPECT_FALSE(panel.EventHandler(&toButton));
    EXPECT_EQ(gc.GetKeyboardFocus(), &button);
    EXPECT_EQ(button.mMessages, std::vector<uint32_t>{TGuiGainKeyFocusMessage::Type});

    TGuiLoseKeyFocusMessage toNobody(&button, nullptr);
    EXPECT_FALSE(button.EventHandler(&toNobody));
    EXPECT_EQ(gc.GetKeyboardFocus(), nullptr);

    gc.SetScrollFocus(&panel);
    TGuiLoseScrollFocusMessage scrollToButton(&panel, &button);
    // The scroll focus handler is called directly here and not through EventHandler, so the probe
    // does not record the message.
    panel.HandleLoseScrollFocus(&scrollToButton);
    EXPECT_EQ(gc.GetScrollFocus(), &button);
    TGuiLoseScrollFocusMessage scrollToNobody(&button, nullptr);
    EXPECT_FALSE(button.HandleLoseScrollFocus(&scrollToNobody));
    EXPECT_EQ(gc.GetScrollFocus(), nullptr);
}

TEST_F(ControlTree, OtherMessagesGoUpThroughTheParents) {
    // Each probe records the message and passes it on, so one click leaves exactly one entry in
    // the panel and one in the dialog.
    TGuiButtonClickMessage click(&button);
    EXPECT_TRUE(button.EventHandler(&click));
    EXPECT_EQ(panel.mMessages, std::vector<uint32_t>{TGuiButtonClickMessage::Type});
    EXPECT_EQ(dialog.mMessages, std::vector<uint32_t>{TGuiButtonClickMessage::Type});
}

// --- The mouse ---

TEST_F(ControlTree, MouseButtonSendsAClickOnlyForButtonEventsAndAlwaysConsumes) {
    // The flags hold one group of bits per mouse button: left unshifted, right shifted by 5,
    // middle by 10. Deferred clicks and the wheel must not count as a click on the control.
    struct Case {
        uint32_t flags;
        bool clicks;
    };
    const Case cases[] = {
        {0, false},
        {TMouseState::BitDeferred, false},       // deferred left click
        {TMouseState::BitDeferred << 10, false}, // deferred middle click
        {TMouseState::BitWheelUp, false},
        {TMouseState::BitClick, true},
        {TMouseState::BitUp << 5, true},        // right button up
        {TMouseState::BitDblClick << 10, true}, // middle double click
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count below belongs to that case alone.
        button.mMessages.clear();
        gc.GetMouseState().SetFlags(c.flags);
        TVector2 point(120, 120);
        EXPECT_TRUE(button.MouseButton(point));
        EXPECT_EQ(button.mMessages.size(), c.clicks ? 1u : 0u) << std::hex << c.flags;
    }
    // A control without parent or controller has no mouse state to ask for and nobody to notify,
    // yet it still consumes the event.
    TControl orphan;
    TVector2 point(0, 0);
    EXPECT_TRUE(orphan.MouseButton(point));
}

TEST_F(ControlTree, HitTestsSkipMarkedAndIntangibleControls) {
    // A world position. The button starts at (115, 115) and measures 50 x 20, so it covers x from
    // 115 to 165 and y from 115 to 135.
    TVector2 overButton(120, 120);
    EXPECT_EQ(dialog.GetPointOver(overButton), nullptr); // the base never answers itself
    button.mHittable = true;
    EXPECT_EQ(dialog.GetPointOver(overButton), &button);
    // The button itself stays tangible; an intangible parent takes its whole branch out of the hit
    // test.
    panel.SetTangible(false);
    EXPECT_EQ(dialog.GetPointOver(overButton), nullptr);
    // Made tangible again so that the mark alone can explain the next miss.
    panel.SetTangible(true);
    // The dialog must not be updated after this: it would delete the panel, which is a member of
    // the fixture.
    panel.Delete();
    EXPECT_EQ(dialog.GetPointOver(overButton), nullptr);
}

TEST_F(ControlTree, ModalFocusCoversTheControlAndItsAncestorsBelowTheRoot) {
    // The argument is the control that holds the modal focus. The search goes upwards from the
    // control asked, so the button matches itself and the dialog above it, while the dialog does
    // not match the button below it.
    EXPECT_TRUE(button.HasModalFocus(&button));
    EXPECT_TRUE(button.HasModalFocus(&dialog));
    EXPECT_FALSE(dialog.HasModalFocus(&button));
    EXPECT_FALSE(button.HasModalFocus(nullptr));
    TControl orphan;
    EXPECT_FALSE(orphan.HasModalFocus(&dialog));
}

// --- Names ---

TEST_F(ControlTree, LookupsByNameAndParentName) {
    // The twin differs from the panel's button only in case and parent, so name alone is ambiguous
    // and the parent decides.
    TProbe sub, inSub, twin;
    Place(sub, dialog, &gc, "SubControls", 0, 0, 10, 10);
    Place(inSub, sub, &gc, "Check", 0, 0, 10, 10);
    Place(twin, dialog, &gc, "button", 0, 0, 10, 10);
    // An empty parent accepts a control anywhere in the branch. Names match regardless of case.
    // Because "SubControls" is looked through, its child counts as the dialog's, and asking for
    // "SubControls" as the parent finds nothing.
    struct Case {
        const char* name;
        const char* parent;
        TControl* expected;
    };
    const Case cases[] = {
        {"BUTTON", "", &button}, // depth first: the panel's button before the dialog's
        {"button", "dialog", &twin},       {"Button", "Panel", &button},
        {"Check", "Dialog", &inSub},                                // "SubControls" is looked through
        {"Check", "SubControls", nullptr}, {"Dialog", "", &dialog}, // the control itself first
        {"Dialog", "Anything", nullptr},                            // a top-level control's parent is the controller
        {"Missing", "", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog.GetControlByNameAndParent(c.name, c.parent), c.expected) << c.name << " in " << c.parent;
}

// --- Placement ---

TEST_F(ControlTree, RelativePositionByFlags) {
    TProbe other, moved;
    Place(other, dialog, &gc, "Other", 50, 60, 30, 20);
    Place(moved, dialog, &gc, "Moved", 0, 0, 10, 5);
    // With the offset (1, 2) the plain result is (50 + 1, 60 + 2). Below adds the other's height,
    // 62 + 20 = 82; above subtracts the moved control's height, 62 - 5 = 57. Right adds the
    // other's width, 51 + 30 = 81; left subtracts the moved one's, 51 - 10 = 41. Below wins when
    // both vertical flags are set.
    struct Case {
        int flags;
        TVector2 expected;
    };
    const Case cases[] = {
        {0, {51, 62}},
        {TControl::PlaceBelow, {51, 82}},
        {TControl::PlaceAbove, {51, 57}},
        {TControl::PlaceBelow | TControl::PlaceAbove, {51, 82}},
        {TControl::PlaceRight, {81, 62}},
        {TControl::PlaceLeft, {41, 62}},
        {TControl::PlaceRight | TControl::PlaceAbove, {81, 57}},
    };
    for (const Case& c : cases) {
        TVector2 offset(1, 2);
        // The position is computed from the other control and not from the current one, so the
        // cases do not add up.
        moved.SetRelativePosition(&other, offset, c.flags);
        EXPECT_EQ(moved.GetControlTrans2D(), c.expected) << c.flags;
    }
    // Both controls may adjust; the world transform follows.
    moved.mPositionAdjust[0] = TVector2(100, 0);
    // The moved control is asked for its own adjustment and the reference control for its
    // adjustment as the other: 50 + 100 = 150 and 60 + 200 = 260. The dialog's (100, 100) then
    // gives the world position (250, 360).
    other.mPositionAdjust[1] = TVector2(0, 200);
    TVector2 none(0, 0);
    moved.SetRelativePosition(&other, none, 0);
    EXPECT_EQ(moved.GetControlTrans2D(), TVector2(150, 260));
    EXPECT_EQ(moved.GetWorldTrans()->GetTranslate().x, 250);
    EXPECT_EQ(moved.GetWorldTrans()->GetTranslate().y, 360);
}

TEST_F(ControlTree, ResizeRelativeReachesTheOtherControl) {
    TProbe sibling, inner;
    Place(sibling, dialog, &gc, "Sibling", 300, 200, 40, 30);
    Place(inner, panel, &gc, "Inner", 70, 60, 10, 10);
    // For a sibling the size is the distance from the panel plus the extra: 300 - 10 + 1 = 291 and
    // 200 - 10 + 2 = 192. The right and below flags add the sibling's size, giving 291 + 40 = 331
    // and 192 + 30 = 222. For an ancestor the panel's own position is subtracted: -10 + 1 = -9.
    struct Case {
        TProbe* other;
        int flags;
        TVector2 expected;
    };
    // The panel sits at (10, 10) and is 200 x 100.
    const Case cases[] = {
        {&sibling, 0, {291, 192}},
        {&sibling, TControl::PlaceBelow | TControl::PlaceRight, {331, 222}},
        {&sibling, TControl::KeepWidth | TControl::PlaceBelow | TControl::PlaceRight, {200, 222}},
        {&sibling, TControl::KeepHeight | TControl::PlaceBelow | TControl::PlaceRight, {331, 100}},
        {&sibling, TControl::KeepWidth | TControl::KeepHeight, {200, 192}}, // only the width is kept
        {&inner, 0, {71, 62}},                                              // a descendant's own translation
        {&dialog, 0, {-9, -8}},                                             // an ancestor: minus this translation
    };
    for (const Case& c : cases) {
        TVector2 extra(1, 2);
        panel.ResizeRelative(c.other, extra, c.flags);
        EXPECT_EQ(panel.mSizeAsked, c.expected) << c.flags;
    }
    // The other control's adjustment is added to the plain distance: 290 + 5 = 295 and 190 + 6 =
    // 196.
    sibling.mResizeAdjust = TVector2(5, 6);
    TVector2 none(0, 0);
    panel.ResizeRelative(&sibling, none, 0);
    EXPECT_EQ(panel.mSizeAsked, TVector2(295, 196));
}

// --- Tooltips and controllers ---

TEST_F(ControlTree, TooltipsComeFromTheController) {
    // Filled beforehand to show that the output is overwritten even when the control has no
    // tooltip ID.
    TText text("stale");
    button.GetToolTip(text);
    EXPECT_EQ(text, TText(""));
    button.SetToolTip("TIP_OK");
    button.GetToolTip(text);
    EXPECT_EQ(text, TText("text of TIP_OK"));
}

TEST_F(ControlTree, SwitchingControllerMovesTheWholeBranch) {
    TTestController other;
    // Taken out of the dialog first, since SwitchGC hangs the branch directly under the new
    // controller; otherwise the dialog would still list the panel.
    dialog.RemoveControl(&panel);
    panel.SwitchGC(&other);
    EXPECT_EQ(panel.GetParent(), &other);
    EXPECT_EQ(panel.GetParentGC(), &other);
    EXPECT_EQ(button.GetParentGC(), &other);
    EXPECT_EQ(*other.GetChildren(), TGuiElement::TChildren{&panel});
    EXPECT_TRUE(other.GetChildrenChanged());
    // Back home, so that the branch is forgotten by the right controller.
    other.RemoveControl(&panel);
    // The panel now sits directly under the first controller and not back in the dialog. That is
    // enough, because the local controller dies before the fixture's probes do.
    panel.SwitchGC(&gc);
}

TEST_F(ControlTree, ADestroyedControlIsForgottenByItsController) {
    {
        TProbe focus;
        Place(focus, gc, &gc, "Focus", 0, 0, 1, 1);
        gc.SetKeyboardFocus(&focus);
        // Removal already hides the control and drops the keyboard focus, while the object is
        // still alive.
        gc.RemoveControl(&focus);
        EXPECT_TRUE(focus.IsHidden());
        EXPECT_EQ(gc.GetKeyboardFocus(), nullptr);
        // Set after the removal, so only the destructor at the end of this block can clear it.
        gc.SetScrollFocus(&focus);
    }
    EXPECT_EQ(gc.GetScrollFocus(), nullptr);
}

// --- Interface sounds ---

class TRecordingPlayer : public TUISoundPlayer {
public:
    TRecordingPlayer() { mWorlds.Init(); }
    // Each request is noted, including those that find nothing, so the tests can tell a failed
    // lookup from one that was never made.
    TSfxProperties* GetBestProperties(uint32_t id) override {
        mAsked.push_back(id);
        return id == TResource::StrToID("button-click") ? &mClick : nullptr;
    }
    uint32_t Play(TSfxProperties* properties) override {
        mPlayed.push_back(properties);
        // Read during the call, because the default world is active only until playback returns.
        mWorldWhilePlaying = mWorlds.GetActiveWorld();
        return 42;
    }
    TSoundWorlds& GetSoundWorlds() override { return mWorlds; }

    TSoundWorlds mWorlds;
    TSfxProperties mClick;
    std::vector<uint32_t> mAsked;
    std::vector<TSfxProperties*> mPlayed;
    TSfxWorld* mWorldWhilePlaying = nullptr;
};

class InterfaceSounds : public testing::Test {
protected:
    void SetUp() override { TUISoundPlayer::Set(&player); }
    // The player is registered globally by pointer, so it is withdrawn before the fixture that
    // contains it is destroyed.
    void TearDown() override { TUISoundPlayer::Set(nullptr); }
    TRecordingPlayer player;
    TProbe control;
};

TEST_F(InterfaceSounds, SoundNamesAreNameDashEventIgnoringCase) {
    // A null or empty name is turned away before the player is asked, which is why its request
    // list stays empty.
    EXPECT_EQ(control.MakeSoundID(nullptr, "Click"), nullptr);
    EXPECT_EQ(control.MakeSoundID("", "Click"), nullptr);
    EXPECT_TRUE(player.mAsked.empty());
    EXPECT_EQ(control.MakeSoundID("Button", "Click"), &player.mClick);
    // A well-formed name without an effect still reaches the player and comes back as null.
    EXPECT_EQ(control.MakeSoundID("Button", "Release"), nullptr);
    EXPECT_EQ(player.mAsked,
              (std::vector<uint32_t>{TResource::StrToID("button-click"), TResource::StrToID("button-release")}));
}

TEST_F(InterfaceSounds, PlayedInTheDefaultWorldWhichIsThenPoppedAgain) {
    // Without a second, active world the default one would already be in place, and the test could
    // not see whether playback switched worlds.
    int other = player.mWorlds.AllocateWorld();
    player.mWorlds.AddWorld(other);
    TSfxWorld* before = player.mWorlds.GetActiveWorld();
    ASSERT_NE(before, player.mWorlds.GetWorld(player.mWorlds.GetDefaultWorldIndex()));

    // Null properties, as MakeSoundID returns for an unknown sound, give 0 and never reach the
    // player.
    EXPECT_EQ(TProbe::PlayUISound(nullptr), 0u);
    EXPECT_TRUE(player.mPlayed.empty());
    EXPECT_EQ(TProbe::PlayUISound(&player.mClick), 42u);
    EXPECT_EQ(player.mPlayed, std::vector<TSfxProperties*>{&player.mClick});
    EXPECT_EQ(player.mWorldWhilePlaying, player.mWorlds.GetWorld(player.mWorlds.GetDefaultWorldIndex()));
    EXPECT_EQ(player.mWorlds.GetActiveWorld(), before);
    // An empty stack shows that the push made for playback was matched by a pop.
    EXPECT_EQ(player.mWorlds.GetStackDepth(), 0u);
}

TEST_F(InterfaceSounds, WithoutAPlayerControlsAreSilent) {
    TUISoundPlayer::Set(nullptr);
    EXPECT_EQ(control.MakeSoundID("Button", "Click"), nullptr);
    // The properties are valid here, so the 0 comes from the missing player alone.
    EXPECT_EQ(TProbe::PlayUISound(&player.mClick), 0u);
    EXPECT_TRUE(player.mAsked.empty());
}

TEST_F(InterfaceSounds, OnlyDialogsAndSimpleButtonsKeepASoundName) {
    const std::pair<TGuiElement::TElementType, bool> cases[] = {{TGuiElement::eDialog, true},
                                                                {TGuiElement::eSimpleButton, true},
                                                                {TGuiElement::eButton, false},
                                                                {TGuiElement::eControl, false}};
    for (auto [type, editable] : cases) {
        // The answer depends on the type the control reports, so one probe can stand in for each
        // kind in turn.
        control.mType = type;
        EXPECT_EQ(control.HasEditableSfx(), editable) << type;
    }
}

} // namespace
