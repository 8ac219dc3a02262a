/*
 * Builds small trees of GUI elements without a controller and checks what passes between parent
 * and child: placement, clipping, hit tests, visibility, drawing order and messages. The root is
 * initialised with itself as parent, and each child list runs from back to front. Placing an
 * element works out its world transform and clip region from its parent's, and the hit test reads
 * those regions. Controls and root write their names to one shared log, so a test can compare the
 * exact route of a message.
 */
#include <gtest/gtest.h>

#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <string>
#include <vector>

namespace {

// A control that answers the hit test itself and logs the messages it sees.
class TTestControl : public TControl {
public:
    // The log belongs to the caller and may be null, in which case nothing is recorded.
    TTestControl(std::string name, std::vector<std::string>* log = nullptr) : mName(std::move(name)), mLog(log) {}

    // An invisible control, or one whose clipped region misses the point, rules out its whole
    // subtree. Otherwise the children are asked first, through the TGuiElement version, and the
    // control names itself only if none of them answers.
    TControl* GetPointOver(TVector2& point) override {
        if (!IsVisible() || !mWorldClipRegion.IntersectI(point)) return nullptr;
        TControl* child = TGuiElement::GetPointOver(point);
        return child ? child : this;
    }
    bool EventHandler(TGuiMessage* message) override {
        // Logged before the consume check, so a control that stops a message still appears as the
        // last name on its route.
        if (mLog) mLog->push_back(mName);
        if (mConsumes) return false;
        return TControl::EventHandler(message);
    }
    uint32_t DoKeyboard(const TKeyboard* keyboard) override {
        // Logged before the base class visits the children, so parents come before their children
        // in the log.
        if (mLog) mLog->push_back(mName + " keys");
        return TControl::DoKeyboard(keyboard);
    }

    std::string mName;
    std::vector<std::string>* mLog;
    bool mConsumes = false;
};

// Differs from its base only in the type it reports, which gives FindParent something to look for.
class TTestDialog : public TTestControl {
public:
    using TTestControl::TTestControl;
    TElementType GetElementType() override { return eDialog; }
};

// Logs and then applies the default routing. The log is used without a null check, so it must be
// supplied.
class TRecordingRoot : public TGuiElement {
public:
    explicit TRecordingRoot(std::vector<std::string>* log) : mLog(log) {}
    bool EventHandler(TGuiMessage* message) override {
        mLog->push_back("root");
        return TGuiElement::EventHandler(message);
    }
    std::vector<std::string>* mLog;
};

// Changes only the local rectangle; the world clip region follows when the element is next placed
// or updated.
void SetRect(TGuiElement& e, float x0, float y0, float x1, float y1) {
    e.GetClipRegion()->SetCorners(TVector2(x0, y0), TVector2(x1, y1));
}

// A screen-sized root with two overlapping panels; the second panel holds a
// button.
class GuiTree : public testing::Test {
protected:
    // The log is declared before the elements, so it exists when its address is handed to them
    // here.
    GuiTree() : root(&log), back("back", &log), front("front", &log), button("button", &log) {
        root.Initialize(&root);
        SetRect(root, 0, 0, 1024, 768);
        // In world units back covers (100, 100) to (400, 300), front covers (200, 150) to (500,
        // 350) and button covers (210, 160) to (260, 180). The tests below take their points from
        // these.
        Attach(back, root, 100, 100, 300, 200);
        Attach(front, root, 200, 150, 300, 200);
        Attach(button, front, 10, 10, 50, 20);
        root.UpdateControlTrans(true);
    }
    static void Attach(TControl& c, TGuiElement& parent, float x, float y, float w, float h) {
        c.Initialize(&parent);
        parent.AddControl(&c);
        // The size is set before the position, because placing the control computes its world
        // region from the size.
        SetRect(c, 0, 0, w, h);
        c.SetControlTrans(TVector2(x, y), false);
    }
    TControl* Hit(float x, float y) {
        TVector2 p(x, y);
        return root.GetPointOver(p);
    }
    std::vector<std::string> Order(TGuiElement& e) {
        std::vector<std::string> names;
        // The cast is unchecked, so this may be used only on elements whose children are all
        // TTestControl objects.
        for (TControl* c : *e.GetChildren()) names.push_back(static_cast<TTestControl*>(c)->mName);
        return names;
    }

    std::vector<std::string> log;
    TRecordingRoot root;
    TTestControl back, front, button;
};

TEST(TGuiElementBasics, NewElementsAndControlsStartWithTheirFlags) {
    TGuiElement element;
    TControl control;
    EXPECT_EQ(element.GetFlags(), 0x03u);
    // A control starts with the two bits of a plain element and adds 0xA0.
    EXPECT_EQ(control.GetFlags(), 0xA3u);
    EXPECT_EQ(element.GetParent(), nullptr);
    EXPECT_EQ(element.GetElementType(), TGuiElement::eGuiElement);
    EXPECT_EQ(control.GetElementType(), TGuiElement::eControl);
    EXPECT_FLOAT_EQ(element.GetClipRegion()->mRect.XMax, 1048576.0f);
    // The world region stays null until the element is first placed.
    EXPECT_TRUE(element.GetWorldClipRegion()->IsNull());
}

TEST(TGuiElementBasics, SetControlTransStoresWholeUnits) {
    TGuiElement root;
    root.Initialize(&root);
    TControl c;
    c.Initialize(&root);
    c.SetControlTrans(TVector3(10.7f, -3.2f, 4.9f), false);
    // Values are rounded down, not towards zero: -3.2 becomes -4, while 10.7 becomes 10 and 4.9
    // becomes 4.
    EXPECT_EQ(c.GetControlTrans(), TVector3(10, -4, 4));
    // The 2D forms leave z alone and may set the scale.
    c.SetControlTrans(TVector2(1.5f, 2.5f), TVector2(3, 4), false);
    EXPECT_EQ(c.GetControlTrans(), TVector3(1, 2, 4));
    EXPECT_EQ(*c.GetControlScale(), TVector2(3, 4));
}

TEST(TGuiElementBasics, AnElementOutsideATreeIsPlacedWithoutAParent) {
    TControl loose;
    SetRect(loose, 0, 0, 10, 10);
    loose.SetControlTrans(TVector2(5, 6), true);
    EXPECT_FLOAT_EQ(loose.GetWorldTrans()->m[12], 5.0f);
    // The left edge at 5 plus the width of 10.
    EXPECT_FLOAT_EQ(loose.GetWorldClipRegion()->mRect.XMax, 15.0f);
    TGuiMessage m(6, &loose);
    // With no parent to pass it to, the message simply ends, and true reports that nobody consumed
    // it.
    EXPECT_TRUE(loose.EventHandler(&m));
}

TEST_F(GuiTree, WorldTransformsChainThroughScaleOriginAndScroll) {
    front.SetControlTrans(TVector2(100, 50), TVector2(2, 2), false);
    button.SetControlTrans(TVector2(10, 20), false);
    button.SetOriginInParent(TVector2(0.5f, 0.5f), false);
    // front is 300 by 200: the origin at its centre is (150, 100).
    const TMatrix4& m = *button.GetWorldTrans();
    EXPECT_FLOAT_EQ(m.m[0], 2.0f);
    EXPECT_FLOAT_EQ(m.m[5], 2.0f);
    // The button's own 10 plus the origin 0.5 * 300 = 150 makes 160, which front's scale of 2 and
    // position of 100 turn into 420. Down the screen, 20 + 100 = 120 leads to 290.
    EXPECT_FLOAT_EQ(m.m[12], 100 + 2 * 160.0f);
    EXPECT_FLOAT_EQ(m.m[13], 50 + 2 * 120.0f);

    // Scrolling the parent moves the children with it at once.
    TVector2 scroll(5, 10);
    front.SetScrollOffset(scroll);
    // The scroll is subtracted before the parent's scale is applied, so scrolling by 5 moves the
    // button by 10 pixels: 160 - 5 = 155.
    EXPECT_FLOAT_EQ(button.GetWorldTrans()->m[12], 100 + 2 * 155.0f);
    EXPECT_FLOAT_EQ(button.GetWorldTrans()->m[13], 50 + 2 * 110.0f);
}

TEST_F(GuiTree, RootPlacesItselfWithItsOwnScrollAndSize) {
    TVector2 scroll(3, 4);
    root.SetOriginInParent(TVector2(0.5f, 0), false);
    root.SetScrollOffset(scroll);
    // The root serves as its own parent: half of its width of 1024 is 512, less its own scroll of
    // 3.
    EXPECT_FLOAT_EQ(root.GetWorldTrans()->m[12], 512.0f - 3.0f);
    EXPECT_FLOAT_EQ(root.GetWorldTrans()->m[13], -4.0f);
}

TEST_F(GuiTree, ChildrenAreClippedByTheirParent) {
    // button lies partly outside front: (190..240) in front's own units.
    button.SetControlTrans(TVector2(280, 190), true);
    // The button spans 480 to 530 across and 340 to 360 down, but front ends at 500 and 350, so
    // the rest is cut off.
    EXPECT_FLOAT_EQ(button.GetWorldClipRegion()->mRect.XMin, 480);
    EXPECT_FLOAT_EQ(button.GetWorldClipRegion()->mRect.XMax, 500);
    EXPECT_FLOAT_EQ(button.GetWorldClipRegion()->mRect.YMax, 350);
    // Unclipped, it keeps its full extent.
    button.SetClipped(false);
    // Changing the clip flag does not recompute the region by itself here; this update applies it.
    button.UpdateControlTrans(false);
    EXPECT_FLOAT_EQ(button.GetWorldClipRegion()->mRect.XMax, 530);
    EXPECT_FLOAT_EQ(button.GetWorldClipRegion()->mRect.YMax, 360);
    // Moved right out of its parent, a clipped child is left with nothing.
    button.SetClipped(true);
    // This puts the left edge at 200 + 400 = 600, beyond front's right edge at 500.
    button.SetControlTrans(TVector2(400, 0), false);
    EXPECT_TRUE(button.GetWorldClipRegion()->IsNull());
}

TEST_F(GuiTree, HitTestFindsTheFrontMostControlEdgesIncluded) {
    EXPECT_EQ(Hit(150, 120), &back);
    EXPECT_EQ(Hit(250, 250), &front); // both panels cover it
    EXPECT_EQ(Hit(215, 165), &button);
    EXPECT_EQ(Hit(200, 150), &front);  // the corner of front
    EXPECT_EQ(Hit(260, 180), &button); // the far corner of button
    EXPECT_EQ(Hit(900, 700), nullptr); // the base element never answers itself
    EXPECT_EQ(Hit(2000, 10), nullptr); // off the root

    root.BringToFront(&back);
    EXPECT_EQ(Hit(250, 250), &back);
    front.SetVisible(false);
    // The point lies in front but outside back, which ends at 400, so hiding front leaves nothing
    // under it.
    EXPECT_EQ(Hit(450, 300), nullptr);
}

TEST_F(GuiTree, AddingToAnInvisibleParentLeavesTheChildInvisible) {
    TTestControl child("child"), grandchild("grandchild");
    child.AddControl(&grandchild);
    button.SetVisible(false);
    button.AddControl(&child);
    // So the flag of a nested control does not by itself prove that its ancestors are visible.
    EXPECT_FALSE(child.IsVisible());
    EXPECT_TRUE(grandchild.IsVisible()); // only the new child is touched
}

TEST_F(GuiTree, RemoveControlHidesWithoutDeleting) {
    root.RemoveControl(&front);
    EXPECT_EQ(Order(root), std::vector<std::string>{"back"});
    EXPECT_TRUE(front.IsHidden());
    EXPECT_FALSE(front.IsVisible());
    EXPECT_FALSE(button.IsVisible()); // visibility followed down the tree

    root.RemoveControl(&button); // not a child: nothing happens
    EXPECT_FALSE(button.IsHidden());
    EXPECT_EQ(Order(root), std::vector<std::string>{"back"});
}

TEST_F(GuiTree, ZOrderOperations) {
    TTestControl c("c"), d("d");
    Attach(c, root, 0, 0, 1, 1);
    Attach(d, root, 0, 0, 1, 1);
    using V = std::vector<std::string>;
    EXPECT_EQ(Order(root), (V{"back", "front", "c", "d"}));
    root.BringToFront(&back);
    EXPECT_EQ(Order(root), (V{"front", "c", "d", "back"}));
    root.SendToBack(&d);
    EXPECT_EQ(Order(root), (V{"d", "front", "c", "back"}));
    // Places d directly after c in the list, that is, just in front of it on screen.
    root.MoveAhead(&d, &c);
    EXPECT_EQ(Order(root), (V{"front", "c", "d", "back"}));
    root.MoveBehind(&back, &front, false);
    EXPECT_EQ(Order(root), (V{"back", "front", "c", "d"}));
    root.MoveBehind(&c, &button, false); // target not a child: c is kept
    // The control is taken out before the target is looked up; when the target is missing, it goes
    // back in at the front-most end.
    EXPECT_EQ(Order(root), (V{"back", "front", "d", "c"}));
    root.BringToFront(&button); // not a child
    root.SendToBack(&button);
    EXPECT_EQ(Order(root), (V{"back", "front", "d", "c"}));
}

TEST_F(GuiTree, FrontMostControlSkipsHiddenOnes) {
    // Only direct children are considered, so the answer is front and not the button drawn on top
    // of it.
    EXPECT_EQ(root.GetFrontMostControl(), &front);
    front.SetHidden(true);
    EXPECT_EQ(root.GetFrontMostControl(), &back);
    back.SetHidden(true);
    EXPECT_EQ(root.GetFrontMostControl(), nullptr);
}

TEST_F(GuiTree, UnhidingUnderAHiddenParentStaysInvisible) {
    front.SetHidden(true);
    button.SetHidden(true);
    // This clears the button's own flag while its parent is still hidden; the button then appears
    // only when front does.
    button.SetHidden(false);
    EXPECT_FALSE(button.IsVisible());
    front.SetHidden(false);
    EXPECT_TRUE(front.IsVisible());
    EXPECT_TRUE(button.IsVisible());
}

TEST_F(GuiTree, ContainsAndFindParent) {
    EXPECT_TRUE(root.Contains(&button));
    EXPECT_TRUE(button.Contains(&button));
    EXPECT_FALSE(back.Contains(&button));

    TTestDialog dialog("dialog");
    Attach(dialog, root, 0, 0, 10, 10);
    TTestControl inner("inner");
    Attach(inner, dialog, 0, 0, 1, 1);
    EXPECT_EQ(inner.FindParent(TGuiElement::eDialog), &dialog);
    // The search starts with the element itself, so a matching type returns the caller and not an
    // ancestor.
    EXPECT_EQ(inner.FindParent(TGuiElement::eControl), &inner);
    EXPECT_EQ(inner.FindParent(TGuiElement::eButton), nullptr);
    // The root is never returned, even when its type matches.
    EXPECT_EQ(root.FindParent(TGuiElement::eGuiElement), nullptr);
    EXPECT_EQ(inner.FindParent(TGuiElement::eGuiElement), nullptr);
}

TEST_F(GuiTree, MessagesTravelUpFromTheirSource) {
    TGuiMessage m(6, &button);
    EXPECT_TRUE(button.EventHandler(&m));
    EXPECT_EQ(log, (std::vector<std::string>{"button", "front", "root"}));

    log.clear();
    front.mConsumes = true;
    EXPECT_FALSE(button.EventHandler(&m));
    // The consumer is the last name logged; false travels back to the caller and the root is not
    // reached.
    EXPECT_EQ(log, (std::vector<std::string>{"button", "front"}));
}

TEST_F(GuiTree, MessagesFromAParentGoDownToItsChildrenUntilOneConsumes) {
    TTestControl second("second", &log);
    Attach(second, front, 0, 0, 1, 1);
    TGuiMessage m(6, &front);
    EXPECT_TRUE(button.EventHandler(&m));
    // A message whose source is the receiver's parent counts as going down, so the button does not
    // send it back up, and its sibling hears nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"button"}));

    // Delivered through the root: every level passes it down once and the
    // default routing does not bounce it back up.
    log.clear();
    TGuiMessage fromRoot(6, &root);
    EXPECT_TRUE(root.EventHandler(&fromRoot));
    // The tree is walked depth first, with siblings taken from back to front.
    EXPECT_EQ(log, (std::vector<std::string>{"root", "back", "front", "button", "second"}));

    log.clear();
    button.mConsumes = true;
    // The button's false passes up through front to the root, so second, the next sibling, is
    // skipped.
    EXPECT_FALSE(root.EventHandler(&fromRoot));
    EXPECT_EQ(log, (std::vector<std::string>{"root", "back", "front", "button"}));
}

TEST_F(GuiTree, MessagesReachingAGrandchildOfTheirSourceEnd) {
    // front's parent is the root; a message from the root reaching front's
    // children is handed down by front. Sent from front's child, a message
    // from front's parent must not loop between button and front.
    TTestControl leaf("leaf", &log);
    Attach(leaf, button, 0, 0, 1, 1);
    TGuiMessage m(6, &front);
    EXPECT_TRUE(front.EventHandler(&m));
    // The same message object takes the other direction here, because front is its source and so
    // passes it up.
    EXPECT_EQ(log, (std::vector<std::string>{"front", "root"}));

    log.clear();
    EXPECT_TRUE(button.EventHandler(&m)); // button hands it to leaf
    EXPECT_EQ(log, (std::vector<std::string>{"button", "leaf"}));
}

TEST_F(GuiTree, DoKeyboardVisitsEveryChild) {
    EXPECT_EQ(root.DoKeyboard(nullptr), 0u);
    // The root is missing from the list only because its class does not log key handling. The null
    // keyboard is handed down unread by these overrides.
    EXPECT_EQ(log, (std::vector<std::string>{"back keys", "front keys", "button keys"}));
}

TEST_F(GuiTree, CopiesKeepTheTreeLinks) {
    TTestControl copy(front);
    EXPECT_EQ(copy.GetParent(), &root);
    EXPECT_EQ(copy.GetChildren()->size(), 1u);
    // The copy takes over the world transform and region as they stand, without being placed
    // again: 200 across, and 200 + 300 = 500 for the right edge.
    EXPECT_FLOAT_EQ(copy.GetWorldTrans()->m[12], 200.0f);
    EXPECT_FLOAT_EQ(copy.GetWorldClipRegion()->mRect.XMax, 500.0f);
}

} // namespace
