// Dialogs: the frame laid out from the settings, the messages that name a
// dialog, dragging, compressing, hiding with sounds and focus; the scroll
// information and bars.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

using namespace controltest;

// Where a control lies in its parent's units: position to position +
// scaled size.
TRectangle Covered(TControl& c) {
    const TVector2 at = c.GetControlTrans2D();
    const TVector2 scale = *c.GetControlScale();
    const TVector2 size = c.GetSize();
    // The constructor takes x1, x2, y1, y2 and not two corners. A 10 x 10 picture at (0, -20)
    // scaled by (20, 2) gives (0, 200, -20, 0).
    return TRectangle(at.x, at.x + size.x * scale.x, at.y, at.y + size.y * scale.y);
}

// Frame pictures of a dialog as child blocks: each a 10 x 10 texture, the
// up arrow of the vertical bar 16 wide.
const char* const kFrameBlocks =
    "Type=Icon\nName=TitleBar\nParent=Dlg\n---\nImage=frame.tga\nRectangle=0,0,10,10\n---\n"
    "Type=Icon\nName=CloseBox\nParent=Dlg\n---\nImage=frame.tga\nRectangle=0,0,10,10\n---\n"
    "Type=Icon\nName=LowerIcon\nParent=Dlg\n---\nImage=frame.tga\nRectangle=0,0,10,10\n---\n"
    "Type=Icon\nName=Minimizer\nParent=Dlg\n---\nImage=frame.tga\nRectangle=0,0,10,10\n---\n"
    "Type=VertScroll\nName=VertScroll\nParent=Dlg\n---\n---\n"
    "Type=Icon\nName=Up\nParent=VertScroll\n---\nImage=frame.tga\nRectangle=0,0,16,16\n---\n"
    "Type=Icon\nName=Down\nParent=VertScroll\n---\nImage=frame.tga\nRectangle=0,0,16,16\n---\n"
    "Type=Static\nName=Title\nParent=Dlg\n---\n---\n";

// Registers a font under the name the dialogs look for, so that titles work without a font file,
// and builds dialogs from a settings bank written for the test.
class DialogTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        font = new TFont;
        font->SetMetrics(10, 2, 1);
        TFont::RegisterFont("Book20.fnt", font);
    }
    void TearDown() override {
        // The register is emptied before the test gives up its own reference, so it never names a
        // font that may be gone.
        TFont::UnregisterAll();
        font->ReleaseRef();
        ControlTest::TearDown();
    }
    // Dialogs from the bank "dlg.csb", each made of its name and its dialog
    // section lines; "Dlg" has the frame blocks too.
    std::vector<TDialog*> MakeDialogs(const std::vector<std::pair<std::string, std::string>>& dialogs) {
        // A section must be empty or end in a newline, since the closing "---" is appended
        // straight to it.
        std::string text;
        for (const auto& [name, section] : dialogs) {
            text += "Type=Dialog\nName=" + name + "\n---\n" + section + "---\n";
            // The frame blocks name "Dlg" as their parent, so they belong to that dialog alone;
            // dialogs of another name are made without frame pictures.
            if (name == "Dlg") text += kFrameBlocks;
        }
        WriteBank("dlg.csb", text);
        // The bank must be written and mounted, and the texture added, before the first
        // UseSettings below, which looks them up.
        Mount();
        AddTexture("frame.tga", 10, 10);
        // The dialogs come back in the order they were asked for. They are plain pointers: a test
        // deletes them itself unless the controller has already done so.
        std::vector<TDialog*> made;
        for (const auto& [name, section] : dialogs) {
            auto* dialog = new TDialog;
            dialog->Initialize(&gc, &gc, name.c_str(), true);
            dialog->ShowControl(true);
            dialog->UseSettings("dlg.csb", name.c_str(), "");
            made.push_back(dialog);
        }
        return made;
    }
    TDialog* MakeDialog(const std::string& section) { return MakeDialogs({{"Dlg", section}})[0]; }

    TFont* font = nullptr;
};

TEST_F(DialogTest, DefaultFrameIsLaidOutFromTheRight) {
    TDialog* dialog = MakeDialog("Size=200,100\n");
    EXPECT_EQ(dialog->GetDialogFlags(), 0x30Fu);
    // The frame lies above the dialog's own area, at negative y, within the title bar's -20 to 0.
    // The icons are placed from the right edge inwards, 16 apart: 200 - 20 = 180 for the close
    // box, then 164 and 148.
    EXPECT_EQ(dialog->GetCloseBox().GetControlTrans2D(), TVector2(180, -18));
    EXPECT_EQ(dialog->GetLowerIcon().GetControlTrans2D(), TVector2(164, -18));
    EXPECT_EQ(dialog->GetMinimizer().GetControlTrans2D(), TVector2(148, -18));
    EXPECT_EQ(Covered(dialog->GetTitleBar()), TRectangle(0, 200, -20, 0));
    // The title gets the width that the icons leave free: 200 - 52 = 148, which is also the x of
    // the leftmost icon.
    EXPECT_EQ(dialog->GetTitle().GetSize(), TVector2(200 - 52, 10));
    // Children back to front.
    const char* order[] = {"Background", "TitleBar", "Minimizer", "LowerIcon", "CloseBox", "Title", "SubControls"};
    // Seven children and no scroll bar, since the section did not ask for one. The count is
    // asserted first because the loop indexes the list. SubControls comes last, so the dialog's
    // contents lie in front of its frame.
    ASSERT_EQ(dialog->GetChildren()->size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ((*dialog->GetChildren())[i]->GetControlName(), order[i]);
    delete dialog;
}

// The bar is as wide as its arrow picture, 16, and stands outside the dialog's 200, at x = 200.
// The title bar grows to 216 and the close box moves from 180 to 196, while the title keeps the
// 148 it has without a bar.
TEST_F(DialogTest, VerticalScrollBarWidensTheFrameButNotTheTitle) {
    TDialog* dialog = MakeDialog("Size=200,100\nVertScroll\n");
    EXPECT_EQ(dialog->GetVertScrollBar().GetSize().x, 16.0f);
    EXPECT_EQ(dialog->GetCloseBox().GetControlTrans2D(), TVector2(196, -18));
    EXPECT_EQ(Covered(dialog->GetTitleBar()), TRectangle(0, 216, -20, 0));
    EXPECT_EQ(dialog->GetTitle().GetSize().x, 148.0f);
    EXPECT_EQ(dialog->GetVertScrollBar().GetControlTrans2D(), TVector2(200, 0));
    delete dialog;
}

TEST_F(DialogTest, CloseMessageClosesOnlyTheDialogItNames) {
    std::vector<TDialog*> dialogs = MakeDialogs({{"A", "Size=50,50\n"}, {"B", "Size=50,50\n"}});
    TDialog* a = dialogs[0];
    TDialog* b = dialogs[1];
    ASSERT_EQ(b->GetSize(), TVector2(50, 50));
    std::vector<TGuiElement*> closing;
    // A local struct cannot reach the variables of the test, so it gets a pointer to the list. The
    // handler returns true, since false would consume the message and keep it from others.
    struct TListener : public TControl {
        std::vector<TGuiElement*>* seen;
        bool EventHandler(TGuiMessage* m) override {
            if (m->GetMessageID() == TGuiDialogClosingMessage::Type) seen->push_back(m->GetFrom());
            return true;
        }
    } listener;
    listener.seen = &closing;
    listener.Initialize(&gc, &gc, "Listener", true);
    // The dialog is called "A" and the message names "a": the ID is the same for both, as StrToID
    // does not regard case.
    TGuiCloseDialogMessage close(TResource::StrToID("a"));
    gc.ProcessImmediateMessage(&close);
    // Closing only marks the dialog, so the pointer is still good for the checks up to the next
    // Update of the controller.
    EXPECT_TRUE(a->IsMarkedForDeletion());
    EXPECT_FALSE(b->IsMarkedForDeletion());
    EXPECT_EQ(closing, std::vector<TGuiElement*>{a});
    gc.Update(); // deletes A
    // B and the listener are left. From here on the pointer to A must not be used.
    EXPECT_EQ(gc.GetChildren()->size(), 2u);
    TGuiIsDialogHiddenMessage query(TResource::StrToID("B"));
    gc.ProcessImmediateMessage(&query);
    // The answer comes back inside the message: B enters itself as the dialog that was named, and
    // false says that it is not hidden.
    EXPECT_EQ(query.GetAnswerDialog(), b);
    EXPECT_FALSE(query.GetAnswer());
    // The listener lives on the stack and has to leave the controller before it goes out of scope.
    gc.RemoveControl(&listener);
    delete b;
}

TEST_F(DialogTest, DoubleClickOnTheTitleBarCompressesAndADragMovesTheDialog) {
    TDialog* dialog = MakeDialog("Size=200,100\nVertScroll\n");
    TMouseState& mouse = gc.GetMouseState();
    mouse.SetFlags(TMouseState::BitClick | TMouseState::BitDblClick | TMouseState::BitDown);
    // The point lies inside the title bar, which reaches from y = -20 to 0. The click goes to the
    // title bar's handler, so the title bar has to pass it on to the dialog.
    TGuiMouseClickMessage click(&dialog->GetTitleBar(), TVector2(10, -10));
    dialog->GetTitleBar().EventHandler(&click);
    EXPECT_TRUE(dialog->IsCompressed());
    EXPECT_TRUE(dialog->GetSubControls()->IsHidden());
    EXPECT_TRUE(dialog->GetVertScrollBar().IsHidden());
    // The title bar stays visible in a compressed dialog, as it takes the double click that opens
    // the dialog again.
    EXPECT_FALSE(dialog->GetTitleBar().IsHidden());
    EXPECT_EQ(mouse.mVirtualMouseControl, dialog);
    // The dialog has captured the mouse, but the down bit is cleared by the double click.
    EXPECT_EQ(mouse.GetFlags() & TMouseState::BitDown, 0u);
    // The double-click bit is still set, so the same message toggles the dialog back.
    dialog->GetTitleBar().EventHandler(&click);
    EXPECT_FALSE(dialog->IsCompressed());
    EXPECT_FALSE(dialog->GetSubControls()->IsHidden());

    // One frame of the captured drag: the dialog follows the pointer.
    TScreen::m_vScreenSize = TVector2(1024, 768);
    const TVector2 before = dialog->GetControlTrans2D();
    mouse.SetPosition(TVector2(0, 0));
    // StartFrame between the two positions makes the first one the starting point of the frame.
    // The movement is then (30, 20); without it there would be no earlier position to measure
    // from.
    mouse.StartFrame(nullptr);
    mouse.SetPosition(TVector2(30, 20));
    dialog->VirtualMouseDown(0);
    EXPECT_EQ(dialog->GetControlTrans2D(), TVector2(before.x + 30, before.y + 20));
    delete dialog;
}

// The click carries the same click and double-click bits that compress and capture in the test
// above. Here both must fail to happen, so the suppression covers the drag as well as the
// compressing.
TEST_F(DialogTest, SuppressedTitleBarNeitherDragsNorCompresses) {
    TDialog* dialog = MakeDialog("Size=200,100\nSuppressTitleBarFunctions\n");
    gc.GetMouseState().SetFlags(TMouseState::BitClick | TMouseState::BitDblClick);
    TGuiMouseClickMessage click(&dialog->GetTitleBar(), TVector2(10, -10));
    dialog->GetTitleBar().EventHandler(&click);
    EXPECT_FALSE(dialog->IsCompressed());
    EXPECT_EQ(gc.GetMouseState().mVirtualMouseControl, nullptr);
    delete dialog;
}

TEST_F(DialogTest, HidingPlaysTheDialogSoundsAndHandsTheKeyFocusOn) {
    sounds.Know("gui-dialog-appear");
    sounds.Know("gui-dialog-disappear");
    std::vector<TDialog*> dialogs = MakeDialogs({{"Front", "Size=50,50\n"}, {"Dlg", "Size=200,100\n"}});
    TDialog* front = dialogs[0];
    TDialog* dialog = dialogs[1];
    TControl field, other;
    field.Initialize(dialog, &gc, "Field", true);
    other.Initialize(front, &gc, "Other", true);
    // Each dialog remembers the control that last gained the focus inside it. Front is told first,
    // so that it has a control to offer later, and then Dlg takes the focus for its field.
    TGuiGainKeyFocusMessage gain(&other);
    front->EventHandler(&gain);
    TGuiGainKeyFocusMessage gainField(&field);
    dialog->EventHandler(&gainField);
    ASSERT_EQ(gc.GetKeyboardFocus(), &field);
    // With Dlg at the back, hiding it passes the key focus to the control that Front remembers.
    gc.SendToBack(dialog);
    dialog->SetHidden(true);
    EXPECT_EQ(gc.GetKeyboardFocus(), &other);
    dialog->SetHidden(true); // no change: no sound
    dialog->SetHidden(false);
    // The list holds just these two, so making and showing the dialogs played nothing either.
    EXPECT_EQ(sounds.mPlayed, (std::vector<std::string>{"gui-dialog-disappear", "gui-dialog-appear"}));
    delete dialog;
    delete front;
}

TEST_F(DialogTest, ControlsAddedToADialogLiveInItsSubControls) {
    TDialog* dialog = MakeDialog("Size=200,100\n");
    TControl child;
    child.Initialize(dialog, &gc, "Child", true);
    // The child was initialised with the dialog as its parent, but the dialog passes it on to its
    // inner container. Code that walks up from a control meets SubControls before the dialog.
    EXPECT_EQ(child.GetParent(), dialog->GetSubControls());
    EXPECT_EQ(dialog->GetControlByName("Child"), &child);
    // A search by name regards case, while the search by hashed name below does not and finds
    // "Child" under "CHILD".
    EXPECT_EQ(dialog->GetControlByName("child"), nullptr);
    EXPECT_EQ(dialog->GetControlByHashedName(TResource::StrToID("CHILD")), &child);
    // Parts of the frame are found by name too, although they are children of the dialog itself
    // and not of SubControls.
    EXPECT_EQ(dialog->GetControlByName("Background"), &dialog->GetBackground());
    // The dialog's name counts as the parent here, even though the direct parent is SubControls.
    EXPECT_EQ(dialog->GetControlByNameAndParent("Child", "Dlg"), &child);
    dialog->RemoveControl(&child);
    EXPECT_EQ(dialog->GetControlByName("Child"), nullptr);
    delete dialog;
}

// A dialog forgets the focus it kept for a control it deletes or removes
// (or one inside it): dragging the dialog then claims no focus for it.
TEST_F(DialogTest, ADeletedOrRemovedFocusedChildIsForgotten) {
    TDialog* dialog = MakeDialog("Size=200,100\n");
    // Makes the dialog remember one control for the keys and one for scrolling, then clears the
    // controller's focus. Any focus that turns up after that can only come from what the dialog
    // remembers.
    auto focusOn = [&](TControl* key, TControl* scroll) {
        TGuiGainKeyFocusMessage gainKey(key);
        dialog->EventHandler(&gainKey);
        TGuiGainScrollFocusMessage gainScroll(scroll);
        dialog->EventHandler(&gainScroll);
        gc.SetKeyboardFocus(nullptr);
    };
    // A plain click without the double-click bit, which starts a drag; this is the moment when the
    // dialog claims the focus for the control it remembers.
    auto drag = [&] {
        gc.GetMouseState().SetFlags(TMouseState::BitClick);
        TGuiMouseClickMessage click(&dialog->GetTitleBar(), TVector2(10, -10));
        dialog->GetTitleBar().EventHandler(&click);
    };
    auto* outer = new TControl;
    outer->Initialize(dialog, &gc, "Outer", true);
    TControl inner; // its parent does not own it
    inner.Initialize(outer, &gc, "Inner", true);
    // Two cases at once: the key focus is on a control inside the one deleted, the scroll focus on
    // the deleted one itself.
    focusOn(&inner, outer);
    outer->Delete();
    // Delete only marks the control; the dialog's Update removes it, and that is when both
    // remembered pointers have to be cleared.
    dialog->Update();
    EXPECT_EQ(dialog->GetKeyboardFocus(), nullptr);
    EXPECT_EQ(dialog->GetScrollFocus(), nullptr);
    drag();
    EXPECT_EQ(gc.GetKeyboardFocus(), nullptr);

    TControl kept;
    kept.Initialize(dialog, &gc, "Kept", true);
    focusOn(&kept, &kept);
    // This control is removed but lives on, so forgetting it must happen on removal too and not
    // only on deletion.
    dialog->RemoveControl(&kept);
    EXPECT_EQ(dialog->GetKeyboardFocus(), nullptr);
    EXPECT_EQ(dialog->GetScrollFocus(), nullptr);
    delete dialog;
}

TEST_F(DialogTest, MinimiseQueuesAMessageTheArrayDeletes) {
    TDialog* dialog = MakeDialog("Size=200,100\n");
    TGuiMinimizeDialogMessage minimise(TResource::StrToID("dlg"));
    // False means that the dialog has consumed the message. What it does in return is queue a
    // message of its own and not send it at once.
    EXPECT_FALSE(dialog->EventHandler(&minimise));
    ASSERT_EQ(gc.GetMessages().size(), 1u);
    EXPECT_EQ(gc.GetMessages()[0]->GetMessageID(), TGuiDialogMinimizingMessage::Type);
    TLibVector<TGuiMessage*> dispatched;
    // The controller hands the dispatched messages over in the list and no longer frees them, so
    // the test deletes the one it gets.
    gc.ProcessMessages(&dispatched);
    ASSERT_EQ(dispatched.size(), 1u);
    delete dispatched[0];
    delete dialog;
}

// --- Scrolling ---

class ScrollTest : public ControlTest {
protected:
    // Ties a target, its scroll information and a vertical bar together. The bar and the
    // information must know each other, so both links are set before the bar is initialised. The
    // arrows are 16 x 16 and the track and thumb 12 wide, and the numbers in the tests below rest
    // on these sizes.
    void SetUp() override {
        ControlTest::SetUp();
        AddTexture("arrow.tga", 16, 16);
        AddTexture("bar.tga", 12, 12);
        target.Initialize(&gc, &gc, "Target", true);
        info.SetTarget(&target);
        bar.SetScrollInfo(&info);
        info.SetVertScroll(&bar);
        bar.Initialize(&gc, &gc, "Bar", true);
        for (TIcon* arrow : {&bar.GetFirstArrow(), &bar.GetSecondArrow()})
            arrow->Create(TText("arrow.tga"), TVector2(0, 0), TVector2(0, 0), TVector2(0, 0), TVector2(1, 1));
        TVector2 corner(0, 0);
        for (TBorder* part : {&bar.GetTrack(), &bar.GetThumb()}) {
            part->Create(TText("bar.tga"), TRectangle(0.25f, 0.75f, 0.25f, 0.75f), corner);
            part->SetSize(TVector2(12, 12));
        }
    }
    TControl target;
    TScrollInfo info;
    TVertScroll bar;
};

// The largest offset is the extent less the window: 300 - 100 = 200 for y, so 500 becomes 200, and
// -5 for x is raised to 0. SetScroll corrects the caller's vector in place.
TEST_F(ScrollTest, SetScrollClampsWithTheLowerBoundWinning) {
    TVector2 lower(0, 0), upper(100, 300);
    info.SetExtent(lower, upper, false);
    info.SetSize(TVector2(50, 100), false);
    TVector2 offset(-5, 500);
    info.SetScroll(offset, true);
    EXPECT_EQ(offset, TVector2(0, 200));
    EXPECT_EQ(*target.GetScrollOffset(), TVector2(0, 200));
    // A window larger than the content sits at the lower corner.
    info.SetSize(TVector2(500, 500), false);
    // The upper bound is now 100 - 500 = -400, below the lower bound of 0. The lower one wins, and
    // SetSize alone is enough to move the target back.
    EXPECT_EQ(*target.GetScrollOffset(), TVector2(0, 0));
    float start, end;
    info.GetRatios(&start, &end, true);
    // With all the content in view the visible part runs from 0 to 1.
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 1.0f);
}

TEST_F(ScrollTest, ThumbShowsTheVisibleFraction) {
    TVector2 lower(0, 0), upper(0, 400);
    info.SetExtent(lower, upper, false);
    info.SetSize(TVector2(0, 132), true); // track 100 long between the 16-high arrows
    EXPECT_EQ(bar.GetSize(), TVector2(16, 132));
    EXPECT_EQ(bar.GetSecondArrow().GetControlTrans2D(), TVector2(0, 116));
    EXPECT_EQ(bar.GetTrack().GetSize(), TVector2(12, 100));
    // The window shows 132 of 400, so the thumb takes 132 / 400 of the 100-long track, which is
    // 33.
    EXPECT_NEAR(bar.GetThumb().GetSize().y, 33.0f, 0.01f);
    TVector2 offset(0, 200);
    info.SetScroll(offset, true);
    // Offset 200 of 400 is half the track, 50, added to the 16 of the upper arrow. The 2 in x
    // centres the 12-wide thumb in the 16-wide bar.
    EXPECT_EQ(bar.GetThumb().GetControlTrans2D(), TVector2(2, 16 + 50));
}

TEST_F(ScrollTest, ArrowClickStepsAndTheRightButtonReverses) {
    TVector2 lower(0, 0), upper(0, 400);
    info.SetExtent(lower, upper, false);
    info.SetSize(TVector2(0, 100), true);
    TMouseState& mouse = gc.GetMouseState();
    mouse.SetFlags(TMouseState::BitClick);
    TGuiMouseClickMessage down(&bar.GetSecondArrow(), TVector2(0, 0));
    bar.EventHandler(&down);
    // One click on the lower arrow moves the content by 20.
    EXPECT_EQ(target.GetScrollOffset()->y, 20.0f);
    // The bits of each button are kept in groups of BitsPerButton, so the shift sets the down bit
    // of the second button. The same arrow and message then scroll back from 20 to 0.
    mouse.SetFlags(TMouseState::BitClick | (TMouseState::BitDown << TMouseState::BitsPerButton));
    bar.EventHandler(&down);
    EXPECT_EQ(target.GetScrollOffset()->y, 0.0f);
}

TEST_F(ScrollTest, ParentThatConsumesTheOfferKeepsTheOffset) {
    // Stands in for a parent that wants to handle scrolling itself: it counts the offers and
    // returns false to consume them, and lets other messages pass.
    struct TConsumer : public TControl {
        int offers = 0;
        bool EventHandler(TGuiMessage* m) override {
            if (m->GetMessageID() != TGuiScrollBarMessage::Type) return true;
            ++offers;
            return false;
        }
    } parent;
    parent.Initialize(&gc, &gc, "Parent", true);
    TVertScroll owned;
    owned.SetScrollInfo(&info);
    owned.Initialize(&parent, &gc, "Owned", true);
    // With this set, the bar first offers the scrolling to its parent as a message. It moves the
    // target itself only if the offer is not consumed.
    owned.SetGenerateGuiMessages(true);
    TVector2 lower(0, 0), upper(0, 400);
    info.SetExtent(lower, upper, false);
    info.SetSize(TVector2(0, 100), false);
    gc.GetMouseState().SetFlags(TMouseState::BitClick);
    TGuiMouseClickMessage down(&owned.GetSecondArrow(), TVector2(0, 0));
    owned.EventHandler(&down);
    EXPECT_EQ(parent.offers, 1);
    // The same click moves the target by 20 in the test above, so the 0 shows that the bar left
    // the scrolling to its parent.
    EXPECT_EQ(target.GetScrollOffset()->y, 0.0f);
}

TEST_F(ScrollTest, ThumbDragScalesPixelsToContent) {
    TVector2 lower(0, 0), upper(0, 400);
    info.SetExtent(lower, upper, false);
    info.SetSize(TVector2(0, 132), true);
    TMouseState& mouse = gc.GetMouseState();
    mouse.SetFlags(TMouseState::BitClick);
    // A border is made of several pieces, and a click on the thumb arrives from its middle piece
    // and not from the thumb itself; the bar must recognise it as its own.
    TGuiMouseClickMessage grab(&bar.GetThumb().GetMiddle(), TVector2(0, 0));
    bar.EventHandler(&grab);
    ASSERT_EQ(mouse.mVirtualMouseControl, &bar);
    mouse.SetPosition(TVector2(5, 40));
    // The position before StartFrame is the start of the movement, so the pointer has moved by (4,
    // 10).
    mouse.StartFrame(nullptr);
    mouse.SetPosition(TVector2(9, 50)); // 10 pixels down the 100-pixel track
    bar.VirtualMouseDown(0);
    // Ten pixels of the 100-long track stand for a tenth of the content: 10 / 100 * 400 = 40. The
    // sideways 4 has no effect on a vertical bar.
    EXPECT_EQ(*target.GetScrollOffset(), TVector2(0, 40));
}

} // namespace
