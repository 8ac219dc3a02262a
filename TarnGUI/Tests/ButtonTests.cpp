// Buttons: pictures named from a stem, the looks under the mouse, clicks on
// release over the button, interface sounds, captions; the dialog manager
// and the simple dialog; check boxes, radio groups and collapsers.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include <algorithm>
#include <memory>

#include "Middleware/TarnGraphics/Font.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/CheckBox.h"
#include "TarnGUI/Controls/Collapser.h"
#include "TarnGUI/Controls/DialogManager.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

using namespace controltest;

// Keeps the types of the messages that reach it.
class TRecorder : public TControl {
public:
    // The type is noted before the base class handles the message, so a message counts whether or
    // not it is consumed. The cast is made only after the type matched, as only check-box messages
    // carry a check status.
    bool EventHandler(TGuiMessage* message) override {
        mTypes.push_back(message->GetMessageID());
        if (message->GetMessageID() == TGuiCheckBoxMessage::Type)
            mChecks.push_back(static_cast<TGuiCheckBoxMessage*>(message)->GetCheckStatus());
        return TControl::EventHandler(message);
    }
    int Count(uint32_t type) const { return static_cast<int>(std::count(mTypes.begin(), mTypes.end(), type)); }
    std::vector<uint32_t> mTypes;
    std::vector<bool> mChecks;
};

// Shared setup for button tests: a shown 1024 by 768 parent that records messages, a button built
// from a settings bank, and a way to set the mouse state by hand.
class ButtonTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        parent.Initialize(&gc, &gc, "Parent", true);
        // The region covers both points the tests use, (110, 110) and (500, 500), so a point
        // counts as away because it is off the button and not because it is outside the parent.
        parent.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(1024, 768));
        parent.UpdateControlTrans(true);
        parent.ShowControl(true);
    }
    // A button of the stem "ok" in "buttons.is", at (100, 100), from settings.
    void MakeButton(TSimpleButton& button, const std::vector<std::string>& pictures, const char* extra = "") {
        // The extra text lands in the same settings block as the image names, so each added
        // setting must end with its own newline.
        WriteBank("b.csb", std::string("Type=SimpleButton\nName=Ok\n---\nImageNameStem=ok\nImageSetName=buttons.is\n") +
                               extra + "---\n");
        Mount();
        AddImageSet("buttons.is", "buttons.tga", pictures, 40, 20);
        button.Initialize(&parent, &gc, "Ok", true);
        button.UseSettings("b.csb", "Ok", "");
        button.SetControlTrans(TVector2(100, 100), true);
    }
    // One frame of the mouse at the point with the left button's bits.
    void Mouse(const TVector2& at, uint32_t bits) {
        // This changes only the shared mouse state. Nothing is dispatched, so a test must call the
        // button's handler itself afterwards.
        TMouseState& mouse = gc.GetMouseState();
        mouse.SetPosition(at);
        mouse.SetFlags(bits);
    }

    TRecorder parent;
};

// The indices are positions in the list given to MakeButton. Normal takes the stem with O (3),
// Pressed with I (2), Highlighted with R (1) and Disabled with X (0). The list is in another order
// than the looks, so a lookup by position would fail, and "other" must match none of them.
TEST_F(ButtonTest, StemNamesThePictureOfEachLook) {
    TSimpleButton button;
    MakeButton(button, {"okX", "okR", "okI", "okO", "other"});
    EXPECT_EQ(button.GetImageIndex(TSimpleButton::Normal), 3);
    EXPECT_EQ(button.GetImageIndex(TSimpleButton::Pressed), 2);
    EXPECT_EQ(button.GetImageIndex(TSimpleButton::Highlighted), 1);
    EXPECT_EQ(button.GetImageIndex(TSimpleButton::Disabled), 0);
    EXPECT_EQ(button.GetSize(), TVector2(40, 20));
    EXPECT_FALSE(button.Icon().IsHidden());
}

// Only the highlighted picture exists. The button starts in its normal look with nothing to show,
// and entering with the mouse brings up okR. Asking for the pressed look then finds no picture,
// and the icon stays visible instead of hiding as it did for the normal look.
TEST_F(ButtonTest, MissingNormalPictureHidesTheIconAndAMissingPressedOneKeepsTheLast) {
    TSimpleButton button;
    MakeButton(button, {"okR"});
    EXPECT_TRUE(button.Icon().IsHidden());
    TGuiMouseEnterMessage enter(&button);
    button.EventHandler(&enter);
    EXPECT_FALSE(button.Icon().IsHidden());
    button.SetVisibleState(TSimpleButton::Pressed);
    EXPECT_FALSE(button.Icon().IsHidden()); // still the highlighted picture
}

TEST_F(ButtonTest, ClickFiresOnlyOnReleaseOverTheButtonWithItsSounds) {
    // The four effects are made known under the names the button asks for, so that each play shows
    // up in mPlayed by name.
    for (const char* event : {"MouseEnter", "MouseLeave", "Pressed", "Released"})
        sounds.Know(std::string("gui-button-") + event);
    TSimpleButton button;
    MakeButton(button, {"okO", "okI", "okR"});
    // The button is 40 by 20 at (100, 100), so it covers x from 100 to 140 and y from 100 to 120.
    // The first point is inside it, the second well outside.
    TVector2 over(110, 110), away(500, 500);

    TGuiMouseEnterMessage enter(&button);
    button.EventHandler(&enter);
    EXPECT_EQ(button.GetVisibleState(), TSimpleButton::Highlighted);
    Mouse(over, TMouseState::BitClick | TMouseState::BitDown);
    button.MouseButton(over);
    // The press makes the button the virtual mouse control. That is what lets it follow the held
    // mouse outside its own area, which the VirtualMouse calls below play through.
    EXPECT_EQ(gc.GetMouseState().mVirtualMouseControl, &button);
    EXPECT_EQ(button.GetVisibleState(), TSimpleButton::Pressed);
    // A press alone must send nothing; the click belongs to the release.
    EXPECT_EQ(parent.Count(TGuiButtonClickMessage::Type), 0);

    // Dragged away while held: the normal look; back over it: pressed again.
    Mouse(away, TMouseState::BitDown);
    button.VirtualMouseDown(0);
    EXPECT_EQ(button.GetVisibleState(), TSimpleButton::Normal);
    Mouse(over, TMouseState::BitDown);
    button.VirtualMouseDown(0);
    EXPECT_EQ(button.GetVisibleState(), TSimpleButton::Pressed);

    Mouse(over, TMouseState::BitUp);
    button.VirtualMouseUp(0);
    EXPECT_EQ(parent.Count(TGuiButtonClickMessage::Type), 1);
    // The look returns to normal after the click even though the mouse is still over the button;
    // the highlight needs a new enter message.
    EXPECT_EQ(button.GetVisibleState(), TSimpleButton::Normal);

    // Released elsewhere: no click, no released sound.
    Mouse(over, TMouseState::BitClick);
    // A second press, this time released at the far point. The click count must stay at the 1 from
    // the first round.
    button.MouseButton(over);
    Mouse(away, TMouseState::BitUp);
    button.VirtualMouseUp(0);
    EXPECT_EQ(parent.Count(TGuiButtonClickMessage::Type), 1);
    TGuiMouseLeaveMessage leave(&button);
    button.EventHandler(&enter);
    button.EventHandler(&leave);
    // The list is compared whole and in order, so it also proves silences: dragging off and back
    // adds no second Pressed, and the release elsewhere leaves no Released between the second
    // Pressed and the next MouseEnter.
    EXPECT_EQ(sounds.mPlayed,
              (std::vector<std::string>{"gui-button-MouseEnter", "gui-button-Pressed", "gui-button-Released",
                                        "gui-button-Pressed", "gui-button-MouseEnter", "gui-button-MouseLeave"}));
}

TEST_F(ButtonTest, DisabledButtonIgnoresTheMouseAndEnablingKeepsPressed) {
    TSimpleButton button;
    MakeButton(button, {"okO", "okI", "okR", "okX"});
    button.SetEnabled(false);
    EXPECT_EQ(button.GetState(), TSimpleButton::Disabled);
    TVector2 over(110, 110);
    Mouse(over, TMouseState::BitClick);
    button.MouseButton(over);
    // A disabled button must not take hold of the mouse, or it would receive the release as well.
    // The empty list below shows that the parent got no message of any kind.
    EXPECT_EQ(gc.GetMouseState().mVirtualMouseControl, nullptr);
    EXPECT_TRUE(parent.mTypes.empty());
    // Pressed is set while the button is disabled and must still hold once it is enabled: enabling
    // may not reset the button to normal.
    button.SetPressed(true);
    button.SetEnabled(true);
    EXPECT_TRUE(button.IsPressed());
}

// Here the owner sets the pressed state, not the mouse. Entering would otherwise give the
// highlighted look, and dragging off the normal one, as the click test shows; both must leave this
// button looking pressed.
TEST_F(ButtonTest, PressedByTheOwnerStaysPressedAndNotToggleKeepsThePressedLook) {
    TSimpleButton button;
    MakeButton(button, {"okO", "okI", "okR"}, "NotToggleButton\n");
    button.SetPressed(true);
    TGuiMouseEnterMessage enter(&button);
    button.EventHandler(&enter);
    EXPECT_EQ(button.GetVisibleState(), TSimpleButton::Pressed);
    TVector2 away(500, 500);
    // The mouse is held at a point off the button, the case in which an ordinary button drops its
    // pressed look.
    Mouse(away, TMouseState::BitDown);
    button.VirtualMouseDown(0);
    EXPECT_EQ(button.GetVisibleState(), TSimpleButton::Pressed);
    button.VirtualMouseUp(0);
    EXPECT_TRUE(button.IsPressed());
}

TEST_F(ButtonTest, CaptionWiderThanThePictureGrowsTheButtonSymmetrically) {
    auto* font = new TFont;
    font->SetMetrics(10, 2, 0);
    // Each letter from a to z is given a width of 10, so the width of a caption is ten times its
    // length and the expected sizes can be worked out by hand.
    for (char16_t c = u'a'; c <= u'z'; ++c) font->SetLetter(c, 10, TRectangle(0, 1, 0, 1));
    TFont::RegisterFont("Book20.fnt", font);
    WriteBank("b.csb", "Type=Button\nName=Go\n---\nImageNameStem=go\nImageSetName=buttons.is\n---\n"
                       "Caption=abcdefgh\nTextColour=1,0,0\n---\n");
    Mount();
    AddImageSet("buttons.is", "buttons.tga", {"goO"}, 40, 20);
    TButton button;
    button.Initialize(&parent, &gc, "Go", true);
    button.UseSettings("b.csb", "Go", "");
    // Eight letters of 10 make 80, against a picture 40 wide. The extra 40 is split evenly, so the
    // button starts 20 further left, at -20, and the height stays at the picture's 20.
    EXPECT_EQ(button.GetSize(), TVector2(80, 20));
    EXPECT_EQ(button.GetControlTrans2D(), TVector2(-20, 0));
    EXPECT_EQ(button.GetTitleControl()->GetString(), "abcdefgh");
    // The setting 1,0,0 is full red, which as a colour word with opaque alpha is 0xFFFF0000.
    EXPECT_EQ(button.GetTitleControl()->GetColour().GetWord(), 0xFFFF0000u);
    // A colour set while disabled is kept, not shown.
    button.SetEnabled(false);
    TColour blue(0, 0, 1);
    button.SetTitleColour(blue);
    EXPECT_EQ(button.GetTitleControl()->GetColour().GetWord(), 0xFFFF0000u);
    // The font was registered through a static call and not through the fixture, so the test takes
    // it out again itself before giving up its own reference.
    TFont::UnregisterAll();
    font->ReleaseRef();
}

// --- Dialog manager ---

class ManagerTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        manager.Initialize(&gc, &gc, "Manager", true);
        manager.ShowControl(true);
    }
    // FindControlNth returns -1 for a position without an entry and otherwise fills in the entry,
    // whose first member is the button. Callers that use the result directly must know that the
    // entry exists.
    TButton* ButtonAt(int index) {
        TDialogManager::TEntry* entry = nullptr;
        return manager.FindControlNth(index, &entry) == -1 ? nullptr : entry->first;
    }
    TDialogManager manager;
    TControl a, b, c, d;
};

TEST_F(ManagerTest, ButtonsStackDownTheColumnAndAutoSizeFitsThem) {
    manager.SetAutoSize(true);
    TText name("x");
    for (TControl* control : {&a, &b, &c}) manager.AddNewControl(control, name, -1, false);
    // The first button sits at (16, 16) and each later one 36 lower: 16, 52, 88. The automatic
    // height of 124 is 88 + 36, one step past the last button.
    EXPECT_EQ(ButtonAt(0)->GetControlTrans2D(), TVector2(16, 16));
    EXPECT_EQ(ButtonAt(1)->GetControlTrans2D(), TVector2(16, 52));
    EXPECT_EQ(ButtonAt(2)->GetControlTrans2D(), TVector2(16, 88));
    EXPECT_EQ(manager.GetSize(), TVector2(130, 124));

    // Inserting at 1 moves the later ones down; removing the middle moves them up.
    manager.AddNewControl(&d, name, 1, false);
    // The new entry takes 52, the second place, and the two behind it move one step to 88 and 124.
    // Removing it must close the gap again and not leave a hole in the column.
    EXPECT_EQ(ButtonAt(1)->GetControlTrans2D(), TVector2(16, 52));
    EXPECT_EQ(ButtonAt(2)->GetControlTrans2D(), TVector2(16, 88));
    EXPECT_EQ(ButtonAt(3)->GetControlTrans2D(), TVector2(16, 124));
    manager.RemoveControl(&d, true);
    EXPECT_EQ(ButtonAt(1)->GetControlTrans2D(), TVector2(16, 52));
    EXPECT_EQ(ButtonAt(2)->GetControlTrans2D(), TVector2(16, 88));
    EXPECT_EQ(manager.GetNumEntries(), 3);
    // Unique adds nothing for a managed control; removing an unmanaged one touches nothing.
    manager.AddNewControl(&a, name, -1, true);
    // This control was already removed above, so the second removal finds no entry and the count
    // must stay at 3.
    manager.RemoveControl(&d, false);
    EXPECT_EQ(manager.GetNumEntries(), 3);
}

// One button toggles its dialog. The first click hides the open dialog and the second shows it
// again, as the last child of the context. Minimising also hides it but keeps the entry, so that
// the button can bring it back; only closing removes the entry.
TEST_F(ManagerTest, ButtonShowsAndHidesItsDialogAndMinimisingHides) {
    auto* dialog = new TDialog;
    dialog->Initialize(&gc, &gc, "Managed", true);
    dialog->SetManaged(true);
    dialog->Open(); // the manager gives it an entry
    ASSERT_TRUE(manager.ContainsControl(dialog));
    // The click is made by hand with the entry's button as its source, which is how the manager
    // finds the dialog to toggle. The same message can be handled twice because the test owns it.
    TGuiButtonClickMessage click(ButtonAt(0));
    EXPECT_FALSE(manager.EventHandler(&click));
    EXPECT_TRUE(dialog->IsHidden());
    manager.EventHandler(&click);
    EXPECT_FALSE(dialog->IsHidden());
    EXPECT_EQ(gc.GetChildren()->back(), dialog);
    TGuiDialogMinimizingMessage minimising(dialog);
    EXPECT_FALSE(manager.EventHandler(&minimising));
    EXPECT_TRUE(dialog->IsHidden());
    EXPECT_TRUE(manager.ContainsControl(dialog));
    dialog->Close(); // a closing managed dialog loses its entry
    EXPECT_FALSE(manager.ContainsControl(dialog));
    gc.Update();
}

// The add message asks for a unique entry, so handling it twice still leaves one. The answers
// differ: the manager returns false for an add and true for a remove.
TEST_F(ManagerTest, AddAndRemoveMessagesReachTheManager) {
    TGuiDMAddControlMessage add(&a, TText("A"), -1, true);
    EXPECT_FALSE(manager.EventHandler(&add));
    EXPECT_FALSE(manager.EventHandler(&add));
    EXPECT_EQ(manager.GetNumEntries(), 1);
    EXPECT_EQ(ButtonAt(0)->GetTitleControl()->GetString(), "A");
    TGuiDMRemoveControlMessage remove(&a);
    EXPECT_TRUE(manager.EventHandler(&remove));
    EXPECT_EQ(manager.GetNumEntries(), 0);
}

TEST_F(ControlTest, SimpleDialogShowsItsBackgroundOnlyWithTheFlag) {
    // Both dialogs name the same set and background, and differ only in NoBackground, so a hidden
    // background in the second can come only from that flag. The first must show the picture at
    // its own size, 64 by 32.
    WriteBank("s.csb", "Type=Dialog\nName=Plain\n---\nImageSetName=panels.is\nBackground=wood\n---\n"
                       "Type=Dialog\nName=Bare\n---\nImageSetName=panels.is\nBackground=wood\nNoBackground\n---\n");
    Mount();
    AddImageSet("panels.is", "panels.tga", {"wood"}, 64, 32);
    TSimpleDialog plain, bare;
    plain.Initialize(&gc, &gc, "Plain", true);
    bare.Initialize(&gc, &gc, "Bare", true);
    plain.UseSettings("s.csb", "Plain", "");
    bare.UseSettings("s.csb", "Bare", "");
    EXPECT_EQ(plain.GetElementType(), TGuiElement::eSimpleDialog);
    EXPECT_FALSE(plain.GetBackground().IsHidden());
    EXPECT_EQ(plain.GetBackground().GetFullSize(), TVector2(64, 32));
    EXPECT_TRUE(bare.GetBackground().IsHidden());
}

// A managed dialog destroyed without its closing message, at the top or
// inside another dialog, loses its entry and button; the later entries move
// up.
// Minimised first, its queued minimising message is not dispatched.
TEST_F(ManagerTest, AManagedDialogDestroyedWithoutClosingLosesItsEntry) {
    // The cases vary where the dialog lives and whether it was minimised before it is destroyed.
    // The expected result is the same in each, and the trace names the case that failed.
    struct TCase {
        const char* what;
        bool nested;
        bool minimised;
    };
    for (const TCase& test : {TCase{"alone", false, false}, TCase{"inside another dialog", true, false},
                              TCase{"minimised first", false, true}}) {
        SCOPED_TRACE(test.what);
        auto* outer = new TDialog;
        outer->Initialize(&gc, &gc, "Outer", true);
        auto* dialog = new TDialog;
        dialog->Initialize(test.nested ? static_cast<TGuiElement*>(outer) : &gc, &gc, "Managed", true);
        dialog->SetManaged(true);
        dialog->Open();
        // This dialog is opened second, so it holds entry 1 until the first dialog goes. It must
        // then be found at 0, with its button moved up to (16, 16).
        TDialog other;
        other.Initialize(&gc, &gc, "Other", true);
        other.SetManaged(true);
        other.Open();
        ASSERT_EQ(manager.GetNumEntries(), 2);
        if (test.minimised) dialog->Minimize();
        dialog->Delete(); // no closing message; a nested one goes in its parent's update
        gc.Update();
        // ProcessMessages hands finished messages back through this list and the test deletes
        // them. In the minimised case the queue may still name the destroyed dialog, so this pass
        // shows that such a message does no harm.
        TLibVector<TGuiMessage*> doomed;
        gc.ProcessMessages(&doomed);
        for (TGuiMessage* message : doomed) delete message;
        EXPECT_EQ(manager.GetNumEntries(), 1);
        EXPECT_EQ(manager.FindControl2(&other, nullptr), 0);
        EXPECT_EQ(ButtonAt(0)->GetControlTrans2D(), TVector2(16, 16));
        outer->Delete();
        gc.Update();
        // The dialog is a local of the loop body, so the context and the manager must both let go
        // of it before the next round. Otherwise they would keep the address of a dead object.
        gc.RemoveControl(&other);
        manager.RemoveControl(&other, false);
    }
}

// --- Check boxes, radio groups, collapsers ---

class CheckTest : public ControlTest {
protected:
    // The bank holds three groups: Group has three boxes and must keep one checked, while Four and
    // Two may have none checked and serve the tests that shrink a group.
    void SetUp() override {
        ControlTest::SetUp();
        parent.Initialize(&gc, &gc, "Parent", true);
        WriteBank("r.csb", "Type=RadioGroup\nName=Group\n---\nNumBoxes=3\nAlwaysOne=true\n---\n"
                           "Type=RadioGroup\nName=Four\n---\nNumBoxes=4\nAlwaysOne=false\n---\n"
                           "Type=RadioGroup\nName=Two\n---\nNumBoxes=2\nAlwaysOne=false\n---\n");
        Mount();
        AddTexture("checkbox_O.tga", 16, 16);
        AddTexture("checkbox_I.tga", 16, 16);
    }
    // The box's answer to a mouse-click message in a frame of those bits.
    bool Release(TCheckBox& box, uint32_t bits = TMouseState::BitUp) {
        // The message carries only the box and a position. Whether it means a press or a release
        // is read from the shared mouse state, so the bits must be set before the box handles it.
        gc.GetMouseState().SetFlags(bits);
        TGuiMouseClickMessage click(&box, TVector2(0, 0));
        return box.EventHandler(&click);
    }
    TRecorder parent;
};

// A press leaves the box unchecked, and the release flips it and sends the parent one message with
// the new state. The release on the disabled box changes neither the check nor the number of
// messages, which stays at 1.
TEST_F(CheckTest, ReleaseFlipsAndReportsWhileAPressOrADisabledBoxDoesNot) {
    TCheckBox box;
    box.Initialize(&parent, &gc, "Box", true);
    box.SetImages("checkbox_O.tga", "checkbox_I.tga");
    EXPECT_FALSE(Release(box, TMouseState::BitClick)); // consumed, nothing changes
    EXPECT_FALSE(box.GetCheck());
    EXPECT_FALSE(Release(box));
    EXPECT_TRUE(box.GetCheck());
    EXPECT_EQ(parent.mChecks, std::vector<bool>{true});
    box.SetEnabled(false);
    Release(box);
    EXPECT_TRUE(box.GetCheck());
    EXPECT_EQ(parent.mChecks.size(), 1u);
}

TEST_F(CheckTest, SizeSpansTheLabelLeftOfTheBox) {
    TCheckBox box;
    box.Initialize(&parent, &gc, "Box", true);
    box.SetImages("checkbox_O.tga", "checkbox_I.tga");
    box.GetStatic()->SetSize(TVector2(40, 10));
    box.GetStatic()->SetControlTrans(TVector2(-50, 0), true);
    // The label starts 50 left of the box and the picture is 16 wide, so the span from -50 to 16
    // is 66. The height is the larger of 10 and 16.
    EXPECT_EQ(box.GetSize(), TVector2(66, 16));
}

// With AlwaysOne set, the group checks box 0 itself when it takes its settings. Boxes are named by
// position from 0, so the third is CheckBox2.
TEST_F(CheckTest, RadioGroupChecksTheFirstBoxAndKeepsExactlyOne) {
    TRadioGroup group;
    group.Initialize(&parent, &gc, "Group", true);
    group.UseSettings("r.csb", "Group", "");
    ASSERT_EQ(group.GetNumBoxes(), 3);
    EXPECT_EQ(group.GetBox(2)->GetControlName(), "CheckBox2");
    EXPECT_EQ(group.GetCurrentCheck(), 0);
    EXPECT_TRUE(group.GetBox(0)->GetCheck());

    // Clicking the checked box: it stays checked and the parent hears nothing.
    Release(*group.GetBox(0));
    EXPECT_TRUE(group.GetBox(0)->GetCheck());
    EXPECT_TRUE(parent.mChecks.empty());
    // Clicking another: it becomes the one, the parent hears of it.
    Release(*group.GetBox(2));
    EXPECT_EQ(group.GetCurrentCheck(), 2);
    EXPECT_FALSE(group.GetBox(0)->GetCheck());
    // Two boxes changed but the parent has a single entry: the new check is reported, and the
    // clearing of box 0 is not.
    EXPECT_EQ(parent.mChecks, std::vector<bool>{true});
}

// Taking settings for two boxes on a group of four must drop boxes from the end and keep the rest:
// box 0 is still the same object, and the child list shrinks to 2 as well. Without AlwaysOne no
// box is checked, which reads as -1.
TEST_F(CheckTest, FewerBoxesDeleteTheLastOnesAndNoneWithoutAlwaysOne) {
    TRadioGroup group;
    group.Initialize(&parent, &gc, "Group", true);
    group.UseSettings("r.csb", "Four", "");
    TCheckBox* first = group.GetBox(0);
    group.UseSettings("r.csb", "Two", "");
    EXPECT_EQ(group.GetNumBoxes(), 2);
    EXPECT_EQ(group.GetBox(0), first);
    EXPECT_EQ(group.GetChildren()->size(), 2u);
    EXPECT_EQ(group.GetCurrentCheck(), -1);
    EXPECT_FALSE(group.GetBox(0)->GetCheck() || group.GetBox(1)->GetCheck());
}

TEST_F(CheckTest, ACheckBoxCopyHasItsOwnBoxAndLabel) {
    TCheckBox box;
    box.Initialize(&parent, &gc, "Box", true);
    box.SetImages("checkbox_O.tga", "checkbox_I.tga");
    box.SetCheck(true);
    TCheckBox copy(box);
    EXPECT_TRUE(copy.GetCheck());
    // The inner box and label are members that act as children, so a copy has to point at its own.
    // If its child list named the source's box, the copy would be left with a dead child once the
    // source went.
    EXPECT_EQ(copy.GetBox().GetParent(), &copy);
    EXPECT_EQ(copy.GetStatic()->GetParent(), &copy);
    const TControl::TChildren& children = *copy.GetChildren();
    EXPECT_NE(std::find(children.begin(), children.end(), &copy.GetBox()), children.end());
    EXPECT_EQ(std::find(children.begin(), children.end(), &box.GetBox()), children.end());
    EXPECT_EQ(copy.GetSize(), box.GetSize());
}

// A copied radio group shares the boxes; whichever of the two goes first,
// the other keeps working boxes (the sanitiser sees any use after free).
TEST_F(CheckTest, ARadioGroupCopySharesTheBoxesWithItsSource) {
    // Both orders of destruction are tried, because either group may be the one the shared boxes
    // name as parent at the time.
    for (bool sourceFirst : {true, false}) {
        auto group = std::make_unique<TRadioGroup>();
        group->Initialize(&parent, &gc, "Group", false);
        group->UseSettings("r.csb", "Group", "");
        auto copy = std::make_unique<TRadioGroup>(*group);
        ASSERT_EQ(copy->GetNumBoxes(), 3);
        EXPECT_EQ(copy->GetBox(1), group->GetBox(1));
        TCheckBox* shared = group->GetBox(2);
        if (sourceFirst)
            group.reset();
        else
            copy.reset();
        TRadioGroup& survivor = sourceFirst ? *copy : *group;
        EXPECT_EQ(survivor.GetBox(2), shared);
        // The box must name the surviving group as its parent, since its click travels up through
        // the parent. The release below proves the path by making box 2 the current one.
        EXPECT_EQ(shared->GetParent(), &survivor);
        Release(*shared);
        EXPECT_EQ(survivor.GetCurrentCheck(), 2);
    }
    // Fewer boxes in one group take them out of the other too.
    TRadioGroup four;
    four.Initialize(&parent, &gc, "Four", false);
    four.UseSettings("r.csb", "Four", "");
    TRadioGroup two(four);
    // Only the copy takes the new settings, yet the source must drop to two boxes too, or it would
    // keep pointers to the deleted ones.
    two.UseSettings("r.csb", "Two", "");
    EXPECT_EQ(four.GetNumBoxes(), 2);
    EXPECT_EQ(four.GetBox(1), two.GetBox(1));
}

// Matches the collapser's action callback. The data pointer is the vector given to SetAction, so
// that vector must stay alive as long as the collapser may be toggled.
void Remember(bool expanded, void* data) { static_cast<std::vector<bool>*>(data)->push_back(expanded); }

TEST_F(CheckTest, CollapserShowsAndHidesItsControlsAndCallsTheAction) {
    TCollapser collapser;
    collapser.Initialize(&parent, &gc, "Collapser", true);
    collapser.SetImages("checkbox_O.tga", "checkbox_I.tga");
    TControl a, b, c;
    for (TControl* control : {&a, &b, &c}) control->Initialize(&parent, &gc, "C", true);
    // The first argument is the number of control pointers that follow, and it must match them.
    // The third control is added on its own to show that both ways fill one list.
    collapser.SetECControls(2, &a, &b);
    collapser.AddECControl(&c);
    ASSERT_EQ(collapser.GetNumECControls(), 3);
    EXPECT_EQ(collapser.GetECControl(2), &c);
    std::vector<bool> calls;
    collapser.SetAction(Remember, &calls);
    // A collapser answers true to the release, where a plain check box answers false. The first
    // release expands it and shows the three controls; the second hides them, which gives the
    // calls true and then false.
    EXPECT_TRUE(Release(collapser));
    EXPECT_TRUE(collapser.GetState());
    EXPECT_FALSE(a.IsHidden() || b.IsHidden() || c.IsHidden());
    Release(collapser);
    EXPECT_TRUE(a.IsHidden() && b.IsHidden() && c.IsHidden());
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(parent.mChecks.empty()); // a collapser sends no check-box message
}

// A controlled control destroyed (at the top of the dialog or nested) is dropped:
// toggling shows and hides the others and resizes against nothing gone.
TEST_F(CheckTest, ACollapserForgetsItsDestroyedControls) {
    TDialog dialog;
    dialog.Initialize(&gc, &gc, "Dlg", true);
    dialog.SetSize(TVector2(100, 40));
    TAutoCollapser collapser;
    collapser.Initialize(&dialog, &gc, "Auto", true);
    TControl kept;
    kept.Initialize(&dialog, &gc, "Kept", true);
    // The two controls to be destroyed are made with new because Delete disposes of them; the ones
    // that survive are locals. One sits directly in the dialog and one inside a holder, so both
    // routes of destruction are covered.
    auto* alone = new TControl;
    alone->Initialize(&dialog, &gc, "Alone", true);
    TControl holder;
    holder.Initialize(&dialog, &gc, "Holder", true);
    auto* nested = new TControl;
    nested->Initialize(&holder, &gc, "Nested", true);
    nested->SetControlTrans(TVector2(0, 30), true);
    nested->GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(50, 60));
    collapser.SetECControls(3, alone, &kept, nested);
    TVector2 gap(0, 8);
    // The expand and collapse settings each name a control that is about to go, so both references
    // must be cleared along with the controlled list.
    TAutoCollapseInfo expand(nested, gap, 0x11), collapse(alone, gap, 0x11);
    collapser.SetInfo(expand, collapse);

    alone->Delete();
    nested->Delete(); // goes in its parent's update
    gc.Update();
    ASSERT_EQ(collapser.GetNumECControls(), 1);
    EXPECT_EQ(collapser.GetECControl(0), &kept);
    EXPECT_EQ(collapser.GetExpandInfo().mControl, nullptr);
    EXPECT_EQ(collapser.GetCollapseInfo().mControl, nullptr);
    Release(collapser);
    EXPECT_FALSE(kept.IsHidden());
    Release(collapser);
    EXPECT_TRUE(kept.IsHidden());
    // With no control left to measure against, neither toggle may resize the dialog, so it keeps
    // its starting 100 by 40.
    EXPECT_EQ(dialog.GetSize(), TVector2(100, 40));
    // Locals are destroyed in reverse order, so these would go before the dialog declared above
    // them. They are taken out of its child list first.
    dialog.RemoveControl(&collapser);
    dialog.RemoveControl(&kept);
    dialog.RemoveControl(&holder);
}

TEST_F(CheckTest, AutoCollapserResizesItsDialogAgainstTheChosenControl) {
    TDialog dialog;
    dialog.Initialize(&gc, &gc, "Dlg", true);
    dialog.SetSize(TVector2(100, 40));
    TControl header, panel;
    header.Initialize(&dialog, &gc, "Header", true);
    panel.Initialize(&dialog, &gc, "Panel", true);
    header.SetControlTrans(TVector2(0, 10), true);
    header.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(50, 10));
    panel.SetControlTrans(TVector2(0, 30), true);
    panel.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(50, 60));
    TAutoCollapser collapser;
    collapser.Initialize(&dialog, &gc, "Auto", true);
    TVector2 gap(0, 8);
    TAutoCollapseInfo expand(&panel, gap, 0x11), collapse(&header, gap, 0x11);
    collapser.SetInfo(expand, collapse);
    collapser.SetState(true);
    // Expanded, the height follows the panel: 30 down, 60 high and a gap of 8 give 98. The width
    // stays at 100, although the panel is only 50 wide.
    EXPECT_EQ(dialog.GetSize(), TVector2(100, 98));
    collapser.SetState(false);
    // Collapsed, the header decides: 10 down, 10 high and the gap of 8 give 28, less than the
    // starting 40, so the dialog can shrink as well as grow.
    EXPECT_EQ(dialog.GetSize(), TVector2(100, 28));
    // The dialog was declared first and is destroyed last, so its local children leave it before
    // they go out of scope.
    dialog.RemoveControl(&collapser);
    dialog.RemoveControl(&header);
    dialog.RemoveControl(&panel);
}

} // namespace
