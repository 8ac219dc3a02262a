// The tutorial cursor standing in for the mouse: moves that slow down as
// they close in, world targets that make the view scroll first, clicks and
// drags with the button held for the press duration, cancelled actions and
// the three kinds of target.
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Framework/Control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A 1024 x 768 screen seen through an identity camera: the ground point
// (x, y) lies at pixel ((x + 1) x 512, (1 - y) x 384). The GUI has a button
// left of the centre on a panel of its size, and a dialog in the top right
// holding a second button. Control targets find the buttons by the names of
// their dialogs and their own, as the scripts name them.
class TutorialCursorTest : public testing::Test {
protected:
    void SetUp() override {
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        GetWorldGrid().SetSceneCamera(&mCamera);
        Win32FreezePerformanceCounter();
        GetRealTimeTimer().SetTime(TTime::Zero);
        GetRealTimeTimer().ResetFrame();
        GetRealTimeTimer().Update();
        mRoot.Initialize(&mRoot);
        mRoot.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(1024, 768));
        Open(mPanel, "Panel", 300, 374, 24, 20);
        Open(mDialog, "Corner", 600, 100, 400, 200);              // centre (800, 200)
        Attach(mButton, mPanel, "Button", 0, 0, 24, 20);          // centre (312, 384)
        Attach(mDialogButton, mDialog, "Button", 10, 10, 40, 20); // centre (630, 120)
        mRoot.UpdateControlTrans(true);
        mController.mGuiRoot = &mRoot;
        mController.mCursorPosition = TVector2(512.0f, 384.0f);
        SetGameGuiController(&mController);
    }
    void TearDown() override {
        mController.RemoveControl(&mPanel);
        mController.RemoveControl(&mDialog);
        GetWorldGrid().SetSceneCamera(nullptr);
        SetGameGuiController(nullptr);
        Win32ThawPerformanceCounter();
    }
    // A dialog on the screen, one of the controller's for the name lookup.
    void Open(TDialog& dialog, const char* name, float x, float y, float w, float h) {
        dialog.Initialize(&mRoot, nullptr, name, true);
        mController.AddControl(&dialog);
        dialog.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(w, h));
        dialog.SetControlTrans(TVector2(x, y), false);
        dialog.SetFlag(TGuiElement::FlagEnabled, true);
    }
    static void Attach(TControl& control, TDialog& dialog, const char* name, float x, float y, float w, float h) {
        control.Initialize(&dialog, nullptr, name, true);
        control.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(w, h));
        control.SetControlTrans(TVector2(x, y), false);
        control.SetFlag(TGuiElement::FlagEnabled, true);
    }
    static TTutorialControlTarget* Target(const char* dialog, const char* control = "Button") {
        return new TTutorialControlTarget(TResource::StrToID(dialog), TResource::StrToID(control));
    }
    static void StepRealTime(double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetRealTimeTimer().Update();
    }
    // The controller's button word over frames until the cursor is idle (at
    // most the count), each frame a tenth of a second.
    std::vector<uint32_t> RunFrames(int count) {
        std::vector<uint32_t> buttons;
        for (int i = 0; i < count && mCursor.IsBusy(); ++i) {
            StepRealTime(0.1);
            mCursor.Update(mController);
            buttons.push_back(mController.mMouseButtons);
        }
        return buttons;
    }

    TCamera mCamera;
    TWorldGuiController mController;
    TGuiElement mRoot;
    TDialog mPanel;
    TDialog mDialog;
    TControl mButton;
    TControl mDialogButton;
    TTutorialCursor mCursor;
};

TEST_F(TutorialCursorTest, AMoveCoversAFifthOfWhatIsLeftUntilAStepWouldBeAPixel) {
    mPanel.SetControlTrans(TVector2(600, 374), false); // centre (612, 384): 100 pixels right
    mRoot.UpdateControlTrans(true);
    mCursor.SetActive(mController, true);
    mCursor.MoveTo(Target("Panel"));
    std::vector<float> xs;
    for (int frame = 0; frame < 40 && mCursor.IsBusy(); ++frame) {
        mCursor.Update(mController);
        EXPECT_EQ(mController.mMouseButtons, 0u);
        EXPECT_EQ(mController.mEdgeFlags, 0u);
        xs.push_back(mController.mCursorPosition.x);
    }
    ASSERT_GE(xs.size(), 3u);
    EXPECT_FLOAT_EQ(xs[0], 532.0f);
    EXPECT_FLOAT_EQ(xs[1], 548.0f);
    EXPECT_FLOAT_EQ(xs[2], 560.8f);
    // 14 steps leave 4.4 pixels (a fifth of which is under one): the 15th
    // covers them, the 16th finds the cursor there.
    ASSERT_EQ(xs.size(), 16u);
    EXPECT_LT(612.0f - xs[13], 5.0f);
    EXPECT_FLOAT_EQ(xs[14], 612.0f);
    EXPECT_FLOAT_EQ(xs[15], 612.0f);
    EXPECT_FLOAT_EQ(mController.mCursorPosition.y, 384.0f);
    EXPECT_EQ(mCursor.GetState(), TTutorialCursor::Idle);
}

TEST_F(TutorialCursorTest, AWorldTargetNearAnEdgeOrUnderADialogScrollsTheViewInsteadOfMoving) {
    struct TCase {
        float mX, mY;
        uint32_t mEdges;
    };
    const TCase cases[] = {
        {0.0f, 0.0f, 0},
        {-0.95f, 0.0f, TTutorialCursor::EdgeLeft},
        {0.95f, 0.0f, TTutorialCursor::EdgeRight},
        {0.0f, 0.95f, TTutorialCursor::EdgeTop},
        {0.0f, -0.95f, TTutorialCursor::EdgeBottom},
        {2.0f, 0.0f, TTutorialCursor::EdgeLeft | TTutorialCursor::EdgeTop},  // off screen: pixel (0.5, 0.5)
        {0.5f, 0.5f, TTutorialCursor::EdgeRight | TTutorialCursor::EdgeTop}, // (768, 192), on the dialog
    };
    for (const TCase& c : cases) {
        mController.mCursorPosition = TVector2(500.0f, 300.0f);
        mCursor.SetActive(mController, true);
        mCursor.MoveTo(new TTutorialPositionTarget(c.mX, c.mY));
        for (int frame = 0; frame < 3; ++frame) mCursor.Update(mController);
        EXPECT_EQ(mController.mEdgeFlags, c.mEdges) << c.mX << "," << c.mY;
        EXPECT_EQ(mController.mCursorPosition.x == 500.0f, c.mEdges != 0) << c.mX << "," << c.mY;
        EXPECT_TRUE(mCursor.IsBusy());
        mCursor.SetActive(mController, false);
    }
    // A camera that sees nothing: the target counts as off screen.
    TCamera blind;
    TMatrix4 nothing;
    nothing.MakeZero();
    blind.SetViewProjection(nothing);
    GetWorldGrid().SetSceneCamera(&blind);
    mCursor.MoveTo(new TTutorialPositionTarget(0.0f, 0.0f));
    mCursor.Update(mController);
    EXPECT_EQ(mController.mEdgeFlags, uint32_t(TTutorialCursor::EdgeLeft | TTutorialCursor::EdgeTop));
    // A control target is never held back by the edges.
    mPanel.SetControlTrans(TVector2(0, 0), false); // centre (12, 10), in the corner
    mRoot.UpdateControlTrans(true);
    mCursor.MoveTo(Target("Panel"));
    mCursor.Update(mController);
    EXPECT_EQ(mController.mEdgeFlags, 0u);
}

TEST_F(TutorialCursorTest, AClickHoldsTheButtonForThePressDurationFromArrival) {
    mController.mCursorPosition = TVector2(312.0f, 384.0f); // already on the button
    mCursor.SetActive(mController, true);
    mCursor.Click(Target("Panel"), 1);
    // Down on the first frame, held until a second has passed, then up.
    std::vector<uint32_t> buttons = RunFrames(40);
    std::vector<uint32_t> expected = {3u << 5};
    for (int i = 0; i < 9; ++i) expected.push_back(2u << 5);
    expected.push_back(4u << 5);
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(mCursor.GetState(), TTutorialCursor::Idle);
    mCursor.Update(mController);
    EXPECT_EQ(mController.mMouseButtons, 0u);

    // From afar the button goes down only on arrival.
    mController.mCursorPosition = TVector2(512.0f, 384.0f);
    mCursor.Click(Target("Panel"), 0);
    buttons = RunFrames(60);
    size_t down = std::find(buttons.begin(), buttons.end(), 3u) - buttons.begin();
    ASSERT_LT(down, buttons.size());
    EXPECT_GT(down, 10u);
    EXPECT_EQ(std::count(buttons.begin(), buttons.begin() + down, 0u), std::ptrdiff_t(down));
    EXPECT_EQ(buttons.back(), 4u);
}

TEST_F(TutorialCursorTest, ADragHoldsTheButtonAllTheWayToTheSecondTarget) {
    mController.mCursorPosition = TVector2(312.0f, 384.0f);
    mCursor.SetActive(mController, true);
    mCursor.Drag(Target("Panel"), Target("Corner"), 2);
    std::vector<uint32_t> buttons = RunFrames(80);
    ASSERT_GT(buttons.size(), 12u) << "the travel takes more than the press duration";
    EXPECT_EQ(buttons.front(), 3u << 10);
    for (size_t i = 1; i + 1 < buttons.size(); ++i) EXPECT_EQ(buttons[i], 2u << 10) << i;
    EXPECT_EQ(buttons.back(), 4u << 10);
    EXPECT_FLOAT_EQ(mController.mCursorPosition.x, 630.0f);
    EXPECT_FLOAT_EQ(mController.mCursorPosition.y, 120.0f);
}

TEST_F(TutorialCursorTest, ANewActionCancelsTheOldWithoutReleasingItsButton) {
    mController.mCursorPosition = TVector2(312.0f, 384.0f);
    mCursor.SetActive(mController, true);
    mCursor.Click(Target("Panel"), 0);
    RunFrames(2);
    ASSERT_EQ(mController.mMouseButtons, 2u);
    mCursor.MoveTo(Target("Corner"));
    mCursor.Update(mController);
    EXPECT_EQ(mController.mMouseButtons, 0u) << "no release";
    EXPECT_EQ(mCursor.GetState(), TTutorialCursor::Moving);

    // Actions that cannot start leave the cursor idle (and their targets go).
    mCursor.MoveTo(nullptr);
    EXPECT_EQ(mCursor.GetState(), TTutorialCursor::Idle);
    for (int32_t button : {-1, 3, 32}) {
        mCursor.Click(Target("Panel"), button);
        EXPECT_FALSE(mCursor.IsBusy()) << button;
    }
    mCursor.Drag(Target("Panel"), nullptr, 0);
    EXPECT_FALSE(mCursor.IsBusy());
}

TEST_F(TutorialCursorTest, SwitchingOnLocksThePlayersInputOnceAndTakesTheMouseWhereItIs) {
    EXPECT_FALSE(mCursor.IsActive());
    mController.mCursorPosition = TVector2(100.0f, 200.0f);
    mCursor.SetActive(mController, true);
    mCursor.SetActive(mController, true);
    EXPECT_EQ(mController.GetInputLockCount(), 1);
    EXPECT_FLOAT_EQ(mCursor.GetPosition().x, 100.0f);
    mCursor.MoveTo(Target("Panel"));
    mCursor.SetActive(mController, false);
    EXPECT_EQ(mController.GetInputLockCount(), 0);
    EXPECT_FALSE(mCursor.IsActive());
    EXPECT_FALSE(mCursor.IsBusy()) << "switching off cancels";
    mCursor.SetActive(mController, false);
    EXPECT_EQ(mController.GetInputLockCount(), 0);
    // An action given while switched off still runs.
    mCursor.MoveTo(Target("Panel"));
    EXPECT_EQ(mCursor.GetState(), TTutorialCursor::Moving);
    EXPECT_TRUE(GetTutorialCursor().GetState() == TTutorialCursor::Inactive);
}

TEST_F(TutorialCursorTest, ControlAndPointTargetsAreUnderTheCursorByTheGuiLookup) {
    TTutorialControlTarget button(TResource::StrToID("Panel"), TResource::StrToID("Button"));
    TTutorialControlTarget dialog(TResource::StrToID("Corner"), TResource::StrToID("Button"));
    TTutorialPositionTarget ground(0.0f, 0.0f);
    struct TCase {
        TVector2 mCursor;
        bool mButton, mDialog, mGround;
    };
    const TCase cases[] = {
        {TVector2(312.0f, 384.0f), true, false, false},
        {TVector2(630.0f, 120.0f), false, true, false},
        {TVector2(512.0f, 600.0f), false, false, true},
    };
    for (const TCase& c : cases) {
        mController.mCursorPosition = c.mCursor;
        EXPECT_EQ(button.IsUnderCursor(), c.mButton) << c.mCursor.x;
        EXPECT_EQ(dialog.IsUnderCursor(), c.mDialog) << c.mCursor.x;
        EXPECT_EQ(ground.IsUnderCursor(), c.mGround) << c.mCursor.x;
    }
    EXPECT_TRUE(button.IsValid());
    mButton.SetFlag(TGuiElement::FlagEnabled, false);
    EXPECT_FALSE(button.IsValid());
    mButton.SetFlag(TGuiElement::FlagEnabled, true);
    mButton.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(0, 20));
    mRoot.UpdateControlTrans(true);
    EXPECT_FALSE(button.IsValid()) << "no width";
    EXPECT_FLOAT_EQ(ground.GetWorldPosition().z, 3.0f);

    // A dialog closed under the target leaves it gone.
    EXPECT_FALSE(button.IsGone());
    mController.RemoveControl(&mPanel);
    EXPECT_TRUE(button.IsGone());
    EXPECT_FALSE(button.IsValid());
}

// Entity targets hold their entity and are valid while it is in the game
// with its model in the scene.
class TutorialEntityTargetTest : public enttest::TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "box.gr2") return false;
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
            return true;
        });
        AddDescription(5400, "BuildingBlock", "Filename=box.gr2\n");
        GetWorldGrid().SetSceneCamera(&mCamera);
    }
    void TearDown() override {
        GetWorldGrid().SetSceneCamera(nullptr);
        SetGameGuiController(nullptr);
        TEntityFixture::TearDown();
        TElementClump::SetModelSource(nullptr);
    }
    TCamera mCamera;
};

TEST_F(TutorialEntityTargetTest, AnEntityTargetHoldsItsEntityAndFollowsIt) {
    TEntity* box = Make(5400, TVector3(0.5f, -0.5f, 0.0f));
    int32_t references = box->GetRefCount();
    auto* target = new TTutorialEntityTarget(box);
    EXPECT_EQ(box->GetRefCount(), references + 1);
    EXPECT_FALSE(target->IsValid()) << "not in the game yet";
    box->AddToGame(Player(1));
    EXPECT_TRUE(target->IsValid());
    EXPECT_FLOAT_EQ(target->GetScreenPosition().x, 768.0f);
    EXPECT_FLOAT_EQ(target->GetScreenPosition().y, 576.0f);

    TWorldGuiController controller;
    SetGameGuiController(&controller);
    EXPECT_FALSE(target->IsUnderCursor());
    controller.mEntityUnderCursor = box;
    EXPECT_TRUE(target->IsUnderCursor());
    delete target;
    EXPECT_EQ(box->GetRefCount(), references);
}

} // namespace
