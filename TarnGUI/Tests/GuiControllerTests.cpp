// The GUI controller: fitting the screen, opening and closing, rendering
// with the modal control on top, the per-frame update, queued and immediate
// messages, the key, scroll, mouse-button and modal foci, and the shortcut
// banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/KeyboardShortcuts.h"
#include "TarnGUI/Framework/SpriteFactory.h"

namespace {

// Builds a controller with three probe controls as its children, drives it through public calls,
// and reads the outcome from three places: the probes' message lists and update counts, the
// controller's getters, and the shared graphics log. A test sets up a focus, a queue or a tree
// change first, then calls Update, Render or a dispatch method and checks what reached which
// control. The screen size, render-state manager, active lighting and graphics log are global, so
// the fixture resets or restores what its tests change in them. Tests outside the fixture build
// their own controller.
typedef TControl::TText TText;

// A control that writes its rendering to the graphics log and keeps the
// messages it was handed.
class TProbe : public TControl {
public:
    // The entry is recorded before the base class runs, so the log keeps the order in which probes
    // are entered, and the object pointer tells them apart.
    void Render(const TLightingBase* lighting) override {
        TGraphicsLog::Get().Record("Probe::Render", {}, 0, this);
        TControl::Render(lighting);
    }
    void Update() override {
        ++mUpdates;
        // The callback runs before the base update and may change the tree while the controller is
        // still in its pass. It may also clear mOnUpdate, since this is a plain function pointer
        // and nothing is destroyed under the running call.
        if (mOnUpdate) mOnUpdate(this);
        TControl::Update();
    }
    bool EventHandler(TGuiMessage* message) override {
        // Recorded before any decision below, so messages that are then consumed still count.
        mMessages.push_back(message->GetMessageID());
        // The probe answers the gain message by taking the scroll focus itself; the focus tests
        // then read it back from the controller. The test for a controller covers a probe that has
        // none.
        if (message->GetMessageID() == TGuiGainScrollFocusMessage::Type && GetParentGC())
            GetParentGC()->SetScrollFocus(this);
        // This comes before the consume flag, so a consuming probe still gives up the scroll focus
        // properly.
        if (auto* lose = dynamic_cast<TGuiLoseScrollFocusMessage*>(message)) return HandleLoseScrollFocus(lose);
        // False means consumed. Skipping the base handler also keeps the message from being routed
        // up to the parent.
        if (mConsume) return false;
        return TControl::EventHandler(message);
    }
    int Count(uint32_t type) const {
        int n = 0;
        // The comparison adds 0 or 1, so the sum is the number of matching messages.
        for (uint32_t m : mMessages) n += m == type;
        return n;
    }

    std::vector<uint32_t> mMessages;
    bool mConsume = false;
    int mUpdates = 0;
    void (*mOnUpdate)(TProbe*) = nullptr;
    // Carries data for mOnUpdate, because a lambda stored in a plain function pointer cannot
    // capture anything.
    TControl* mExtra = nullptr;
};

// A controller whose own handler can be told to consume messages.
class TTestController : public TGuiController {
public:
    // Replaces the controller's own handling altogether: the base handler is not called, and the
    // answer depends on mConsume alone. The callback runs before the answer is given, so it can
    // queue more messages in the middle of a dispatch.
    bool EventHandler(TGuiMessage* message) override {
        mSeen.push_back(message->GetMessageID());
        if (mOnMessage) mOnMessage(this, message);
        return !mConsume;
    }
    std::vector<uint32_t> mSeen;
    bool mConsume = false;
    void (*mOnMessage)(TTestController*, TGuiMessage*) = nullptr;
};

// SetUp attaches the probes but does not open the controller; tests that need the sprite factory
// call Open themselves. The probes are members, so a test must not mark one with Delete, because
// Update deletes marked children.
class GuiControllerTest : public testing::Test {
protected:
    void SetUp() override {
        mSavedScreen = TScreen::m_vScreenSize;
        // Equal to the controller's virtual size, so a fitted controller has a scale of 1 and
        // virtual units match pixels.
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        for (int i = 0; i < 3; ++i) Attach(mControls[i], ("C" + std::to_string(i)).c_str());
        // Drops what the set-up logged, so a test can check the exact number of calls it caused
        // itself.
        TGraphicsLog::Get().Clear();
    }
    void TearDown() override {
        // The render-state manager is shared: leave it as the other tests
        // expect to find it, holding no camera of this test.
        TRenderStateManager::Get().SetZTest(ZCMP_LESSEQUAL);
        TRenderStateManager::Get().SetCamera(nullptr);
        TScreen::m_vScreenSize = mSavedScreen;
        TGraphicsLog::Get().Clear();
    }
    // The controller is passed both as parent and as controller. Afterwards the control stands at
    // the end of the controller's child list, which gives the order C0, C1, C2.
    void Attach(TProbe& c, const char* name) { c.Initialize(&mGC, &mGC, TText(name), true); }
    // The objects drawn by the probes, in order.
    static std::vector<const void*> Drawn() {
        // The log also holds state changes and world rendering, so the entries are filtered by
        // name and only the probe pointers are kept.
        std::vector<const void*> drawn;
        for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
            if (call.mName == "Probe::Render") drawn.push_back(call.mObject);
        return drawn;
    }

    TVector2 mSavedScreen;
    TTestController mGC;
    TProbe mControls[3];
};

// --- Fitting, opening, closing ---

TEST_F(GuiControllerTest, UpdateScalesTheVirtualSpaceToTheScreen) {
    TScreen::m_vScreenSize = TVector2(800.0f, 600.0f);
    mGC.Update();
    // 800 / 1024 and 600 / 768 both give 0.78125. The clip region stays in virtual units at 1024
    // by 768, while the world clip region is in screen pixels.
    EXPECT_FLOAT_EQ(mGC.GetControlScale()->x, 0.78125f);
    EXPECT_FLOAT_EQ(mGC.GetControlScale()->y, 0.78125f);
    EXPECT_EQ(mGC.GetClipRegion()->GetSize(), TVector2(1024.0f, 768.0f));
    EXPECT_EQ(mGC.GetWorldClipRegion()->GetBL(), TVector2(0.0f, 0.0f));
    EXPECT_EQ(mGC.GetWorldClipRegion()->GetTR(), TVector2(800.0f, 600.0f));
    // Children are placed in the scaled space.
    mControls[0].SetControlTrans(TVector2(512.0f, 384.0f), false);
    // Elements 12 and 13 hold the translation: 512 * 0.78125 = 400 and 384 * 0.78125 = 300.
    EXPECT_FLOAT_EQ(mControls[0].GetWorldTrans()->m[12], 400.0f);
    EXPECT_FLOAT_EQ(mControls[0].GetWorldTrans()->m[13], 300.0f);

    // The two axes scale separately: 2048 / 1024 = 2 across and 768 / 768 = 1 down, so the
    // proportions of the screen are not preserved.
    TScreen::m_vScreenSize = TVector2(2048.0f, 768.0f);
    mGC.Update();
    EXPECT_FLOAT_EQ(mGC.GetControlScale()->x, 2.0f);
    EXPECT_FLOAT_EQ(mGC.GetControlScale()->y, 1.0f);
}

TEST_F(GuiControllerTest, OpenMakesTheFactoryAndShowsChildrenCloseUndoesIt) {
    // Hidden before the controller closes, so that opening has to tell a control's own hidden flag
    // from the invisibility that closing causes.
    mControls[1].SetHidden(true);
    mGC.Close();
    EXPECT_FALSE(mGC.IsVisible());
    EXPECT_FALSE(mControls[0].IsVisible());
    EXPECT_EQ(mGC.GetSpriteFactory(), nullptr);

    mGC.Open();
    TSpriteFactory* factory = mGC.GetSpriteFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->GetCapacity(), TSpriteFactory::GuiCapacity);
    // The factory is also the one object in the controller's 2D world, so Close must take it out
    // of that list as well as drop the pointer.
    EXPECT_EQ(mGC.GetObjects(), std::vector<T2DClump*>{factory});
    EXPECT_TRUE(mGC.IsVisible());
    EXPECT_TRUE(mControls[0].IsVisible());
    EXPECT_FALSE(mControls[1].IsVisible()); // its own wish holds
    EXPECT_TRUE(mControls[2].IsVisible());

    mGC.Close();
    EXPECT_EQ(mGC.GetSpriteFactory(), nullptr);
    EXPECT_TRUE(mGC.GetObjects().empty());
    EXPECT_FALSE(mControls[0].IsVisible());
    EXPECT_FALSE(mControls[2].IsVisible());
}

TEST(GuiController, DestroyingAnOpenControllerOrACopyFreesWhatEachHolds) {
    // The controller receives these by pointer, so they are declared first and outlive the delete
    // further down.
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    TCamera camera;
    auto* gc = new TGuiController;
    gc->Initialize(&camera, nullptr, &buffer);
    EXPECT_EQ(gc->GetCamera(), &camera);
    ASSERT_NE(gc->GetKeyboardEvents(), nullptr);
    gc->SetupShortcutBanks(2);
    gc->Open();
    {
        // The copy has its own lighting and keyboard events but points at the same sprite factory.
        // It is destroyed at the end of this block while the original is still open, so its
        // destructor must leave the original with a usable factory.
        TGuiController copy(*gc);
        EXPECT_NE(copy.GetLighting(), gc->GetLighting());
        EXPECT_NE(copy.GetKeyboardEvents(), gc->GetKeyboardEvents());
        EXPECT_EQ(copy.GetSpriteFactory(), gc->GetSpriteFactory());
        EXPECT_EQ(copy.GetNumShortcutBanks(), 2);
        EXPECT_TRUE(copy.IsRoot());
    }
    // Makes the controller's lighting the active one, so that deleting the controller must also
    // clear the global pointer; otherwise it would point at freed memory.
    TLightingBase::SetLighting(gc->GetLighting());
    delete gc;
    EXPECT_EQ(TLightingBase::ms_pActiveLighting, nullptr);
}

// --- Rendering ---

TEST_F(GuiControllerTest, RenderSetsUpTheStateThenDrawsTheModalControlLast) {
    TCamera camera;
    mGC.Initialize(&camera, nullptr, nullptr);
    mGC.Open();
    // Child 0 would normally be drawn first. As the modal control it moves to the end, so the
    // expected order is 1, 2, 0.
    mGC.ClaimModalFocus(&mControls[0]);
    // The buffer manager is shared and its count runs on between tests, so only the difference
    // across one Render means anything.
    const int flushes = TDynamicVBMgr::Get().GetFlushCount();
    TGraphicsLog::Get().Clear();
    mGC.Render();

    EXPECT_EQ(Drawn(), (std::vector<const void*>{&mControls[1], &mControls[2], &mControls[0]}));
    // The set-up comes after the world's own objects and before the first
    // control, in this order.
    const auto& calls = TGraphicsLog::Get().GetCalls();
    auto firstControl =
        std::find_if(calls.begin(), calls.end(), [](const TGraphicsCall& c) { return c.mName == "Probe::Render"; });
    // Searches backwards from the first control for the nearest call of that name and returns its
    // index in the log, or -1 if there is none. For an entry at index 4 the distance to rend() is
    // 5, and taking off 1 gives 4 again.
    auto lastBefore = [&](const char* name) {
        auto found = std::find_if(std::make_reverse_iterator(firstControl), calls.rend(),
                                  [name](const TGraphicsCall& c) { return c.mName == name; });
        return found == calls.rend() ? -1 : static_cast<int>(calls.rend() - found) - 1;
    };
    const std::vector<int> order = {lastBefore("T2DWorld::Render"),
                                    lastBefore("TRenderStateManager::SetCamera"),
                                    lastBefore("TRenderStateManager::SetFogEnable"),
                                    lastBefore("TRenderStateManager::SetCullDir"),
                                    lastBefore("TLightingBase::SetLighting"),
                                    lastBefore("TRenderStateManager::SetRenderState")};
    // This check and the sorted check together prove that all six calls happened: a missing one
    // yields -1, which cannot follow a first index of 0 or more in ascending order.
    EXPECT_GE(order[0], 0);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << testing::PrintToString(order);
    TRenderStateManager& manager = TRenderStateManager::Get();
    EXPECT_EQ(manager.GetCamera(), &camera);
    EXPECT_EQ(manager.GetFogEnable(), 0);
    EXPECT_EQ(manager.GetCullDir(), 1);
    EXPECT_EQ(manager.GetRenderState(), AlphaNoZWriteRenderStateP);
    EXPECT_EQ(manager.GetZTest(), ZCMP_ALWAYS);
    EXPECT_EQ(TLightingBase::ms_pActiveLighting, mGC.GetLighting());
    EXPECT_EQ(TDynamicVBMgr::Get().GetFlushCount(), flushes + 1);

    // The depth test is already "always": a second frame changes no state.
    const uint32_t changes = manager.GetStateChanges();
    mGC.SetupForRendering();
    EXPECT_EQ(manager.GetStateChanges(), changes);
    mGC.Close();
}

TEST_F(GuiControllerTest, GuiLightingIsWhiteAmbientAndAFaintFrontLight) {
    TLightData* lighting = mGC.GetLighting();
    ASSERT_NE(lighting, nullptr);
    EXPECT_TRUE(lighting->IsEnabled());
    // One channel stands for each colour here: red for the ambient light and green for the diffuse
    // light.
    EXPECT_FLOAT_EQ(lighting->GetAmbient().r, 1.0f);
    EXPECT_FLOAT_EQ(lighting->GetLight(0)->GetDiffuse().g, 0.1f);
    EXPECT_FLOAT_EQ(lighting->GetLight(0)->GetDirection().z, -1.0f);
}

TEST_F(GuiControllerTest, DebugBoundsDrawsTheFourSidesInWholePixels) {
    // The corners are set first because placing the control afterwards is what works out its world
    // rectangle, here (100, 50) to (110.5, 70).
    mControls[0].GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(10.5f, 20.0f));
    mControls[0].SetControlTrans(TVector2(100.0f, 50.0f), false);
    mGC.Debug_DrawControlBounds(&mControls[0]);
    const auto& calls = TGraphicsLog::Get().GetCalls();
    ASSERT_EQ(calls.size(), 4u);
    for (const TGraphicsCall& call : calls) {
        EXPECT_EQ(call.mName, "THWLine::DrawLineScaled");
        EXPECT_EQ(call.mColour, 0x80FF0000u);
    }
    // The near sides are drawn one pixel outside the rectangle, at 99 and 49. The far sides are at
    // 110, with the half pixel dropped, and at 70. The third line runs from right to left, as the
    // outline is followed round.
    EXPECT_EQ(calls[0].mArgs, (std::vector<float>{99, 49, 0, 110, 49, 0}));
    EXPECT_EQ(calls[2].mArgs, (std::vector<float>{110, 70, 0, 99, 70, 0}));
}

TEST(GuiController, DevicePositionsAreFractionsOfTheScreen) {
    const TVector2 saved = TScreen::m_vScreenSize;
    TScreen::m_vScreenSize = TVector2(800.0f, 600.0f);
    // Both conversions work in place: 0.5 * 800 = 400 and 0.25 * 600 = 150, then back again. These
    // values are exact in binary, so plain equality will do.
    TVector2 p(0.5f, 0.25f);
    TGuiController::ConvertDevicePosToScreen(&p);
    EXPECT_EQ(p, TVector2(400.0f, 150.0f));
    TGuiController::ConvertScreenPosToDevice(&p);
    EXPECT_EQ(p, TVector2(0.5f, 0.25f));
    TScreen::m_vScreenSize = saved;
}

// --- Update and removal ---

TEST_F(GuiControllerTest, UpdateDeletesMarkedChildrenAndForgetsThem) {
    // Allocated on the heap because the controller deletes it during Update; the fixture's own
    // probes could not be used for this.
    auto* doomed = new TProbe;
    Attach(*doomed, "Doomed");
    // The next four lines make the doomed control the target of the pointers the controller keeps:
    // key focus, scroll focus, a mouse button and the virtual mouse. Any that was not cleared
    // would point at freed memory.
    mGC.SetKeyboardFocus(doomed);
    mGC.SetScrollFocus(doomed);
    mGC.ClaimMouseButtonFocus(1, doomed);
    mGC.GetMouseState().mVirtualMouseControl = doomed;
    doomed->Delete();
    mGC.Update(); // ASan reports a second delete or a later use
    EXPECT_EQ(*mGC.GetChildren(), (TGuiElement::TChildren{&mControls[0], &mControls[1], &mControls[2]}));
    EXPECT_EQ(mGC.GetKeyboardFocus(), nullptr);
    EXPECT_EQ(mGC.GetScrollFocus(), nullptr);
    EXPECT_EQ(mGC.GetMouseButtonFocus(1), nullptr);
    EXPECT_EQ(mGC.GetMouseState().mVirtualMouseControl, nullptr);
    // Deleting a marked child does not cost the others their update in the same frame.
    for (TProbe& c : mControls) EXPECT_EQ(c.mUpdates, 1);
}

TEST_F(GuiControllerTest, RemovingTheKeyFocusHidesItKeepsItAndLeavesNoFocus) {
    // The first argument takes the key focus and the second the scroll focus; null leaves the
    // scroll focus with no control.
    mGC.SwitchFocus(&mControls[1], nullptr);
    ASSERT_EQ(mGC.GetKeyboardFocus(), &mControls[1]);
    mGC.RemoveControl(&mControls[1]);
    EXPECT_EQ(mGC.GetKeyboardFocus(), nullptr);
    EXPECT_TRUE(mControls[1].IsHidden());
    EXPECT_FALSE(mControls[1].IsVisible());
    EXPECT_EQ(mGC.GetChildren()->size(), 2u);
    // This flag tells the controller that its child list has changed, which matters to an update
    // pass in progress.
    EXPECT_TRUE(mGC.GetChildrenChanged());
}

TEST_F(GuiControllerTest, AChildThatChangesTheTopLevelEndsTheUpdatePass) {
    TProbe added;
    mControls[0].mExtra = &added;
    // Attaches the extra probe to the controller in the middle of the pass, then clears itself so
    // that the second Update does not add it again.
    mControls[0].mOnUpdate = [](TProbe* self) {
        self->mExtra->Initialize(self->GetParentGC(), self->GetParentGC(), TText("Added"), true);
        self->mOnUpdate = nullptr;
    };
    mGC.Update();
    EXPECT_EQ(mControls[0].mUpdates, 1);
    // The pass stops once child 0 has changed the list, so the later children miss one frame and
    // catch up in the next Update.
    EXPECT_EQ(mControls[1].mUpdates, 0);
    EXPECT_EQ(added.mUpdates, 0);
    mGC.Update();
    EXPECT_EQ(mControls[1].mUpdates, 1);
    EXPECT_EQ(added.mUpdates, 1);
    EXPECT_FALSE(mGC.GetChildrenChanged());
    // The extra probe is a local variable, so the controller must let go of it before it leaves
    // scope.
    mGC.RemoveControl(&added);
}

// --- Messages ---

TEST_F(GuiControllerTest, QueuedMessagesReachEveryChildIncludingThoseAddedDuringDispatch) {
    TGuiButtonClickMessage click(&mControls[0]);
    TGuiNumberFieldMessage number(&mControls[1]);
    // Children's answers do not stop a queued message; they consume here so
    // that nothing comes back up to the controller.
    for (TProbe& c : mControls) c.mConsume = true;
    // The controller's handler sees a queued message before the children do, so this runs while
    // ProcessMessages is reading the queue.
    mGC.mOnMessage = [](TTestController* gc, TGuiMessage* m) {
        // Static, so the message outlives the callback that queues it.
        static TGuiComboListMessage later(nullptr, 3);
        // Only the click queues more; reacting to the combo message too would refill the queue
        // without end. With 20 entries added to a queue of two, the reader cannot rely on a size
        // or position taken before the dispatch.
        if (m->GetMessageID() == TGuiButtonClickMessage::Type)
            for (int i = 0; i < 20; ++i) gc->AddMessage(&later); // the queue grows while it is read
    };
    mGC.AddMessage(&click);
    mGC.AddSingularMessage(&number);
    TGuiNumberFieldMessage second(&mControls[2]);
    mGC.AddSingularMessage(&second);
    // The second number message is dropped although its source is a different control, so the type
    // alone decides. That leaves the click and the first number message.
    EXPECT_EQ(mGC.GetMessages().size(), 2u);
    mGC.ProcessMessages();
    EXPECT_TRUE(mGC.GetMessages().empty());
    for (TProbe& c : mControls) {
        EXPECT_EQ(c.Count(TGuiButtonClickMessage::Type), 1);
        EXPECT_EQ(c.Count(TGuiNumberFieldMessage::Type), 1);
        EXPECT_EQ(c.Count(TGuiComboListMessage::Type), 20);
    }

    // A message the controller consumes goes no further.
    mGC.mOnMessage = nullptr;
    mGC.mConsume = true;
    mGC.AddMessage(&click);
    mGC.ProcessMessages();
    // Still 1 from the first round, so the second click did not reach the child.
    EXPECT_EQ(mControls[2].Count(TGuiButtonClickMessage::Type), 1);
}

// Unlike queued messages, where the children's answers are ignored, an immediate message ends at
// the first child that returns false. Child 0 lets it pass, child 1 consumes it and child 2 is not
// asked.
TEST_F(GuiControllerTest, ImmediateMessagesStopAtTheFirstChildThatConsumes) {
    TGuiButtonClickMessage click(nullptr);
    mControls[1].mConsume = true;
    mGC.ProcessImmediateMessage(&click);
    // The controller first (child 0 passes it up again on its way).
    ASSERT_FALSE(mGC.mSeen.empty());
    EXPECT_EQ(mGC.mSeen.front(), TGuiButtonClickMessage::Type);
    EXPECT_EQ(mControls[0].Count(click.GetMessageID()), 1);
    EXPECT_EQ(mControls[1].Count(click.GetMessageID()), 1);
    EXPECT_EQ(mControls[2].Count(click.GetMessageID()), 0);
}

// --- Foci ---

TEST_F(GuiControllerTest, FocusMovesThroughLoseAndGainMessages) {
    TProbe& a = mControls[0];
    TProbe& b = mControls[1];
    mGC.SwitchFocus(&a, &a);
    EXPECT_EQ(mGC.GetKeyboardFocus(), &a);
    EXPECT_EQ(mGC.GetScrollFocus(), &a);
    // The whole list is compared, so it also fixes the order: the key focus is gained before the
    // scroll focus.
    EXPECT_EQ(a.mMessages, (std::vector<uint32_t>{TGuiGainKeyFocusMessage::Type, TGuiGainScrollFocusMessage::Type}));

    a.mMessages.clear();
    mGC.SwitchKeyFocus(&a, &b);
    // Only the key focus message arrives; the control keeps the scroll focus and hears nothing
    // about it.
    EXPECT_EQ(a.mMessages, std::vector<uint32_t>{TGuiLoseKeyFocusMessage::Type});
    EXPECT_EQ(b.Count(TGuiGainKeyFocusMessage::Type), 1);
    EXPECT_EQ(mGC.GetKeyboardFocus(), &b);

    // Switching to the holder sends nothing.
    b.mMessages.clear();
    // By now b holds the key focus and a the scroll focus, so both calls name the current holders.
    mGC.SwitchFocus(&b, &a);
    mGC.SwitchKeyFocus(&b, &b);
    EXPECT_TRUE(b.mMessages.empty());

    mGC.SwitchScrollFocus(&a, &b);
    EXPECT_EQ(a.Count(TGuiLoseScrollFocusMessage::Type), 1);
    EXPECT_EQ(mGC.GetScrollFocus(), &b);
}

TEST_F(GuiControllerTest, MouseButtonFocusIsBroadcastOncePerClaim) {
    mGC.ClaimMouseButtonFocus(2, &mControls[1]);
    mGC.ClaimMouseButtonFocus(2, &mControls[1]);
    EXPECT_EQ(mGC.GetMouseButtonFocus(2), &mControls[1]);
    // The claim is sent to all the children, the claimant included, and the second claim by the
    // same holder is not announced again.
    for (TProbe& c : mControls) EXPECT_EQ(c.Count(TGuiMouseButtonFocusClaimedMessage::Type), 1);

    mGC.RelinquishMouseButtonFocus(2, &mControls[0]); // not the holder
    EXPECT_EQ(mGC.GetMouseButtonFocus(2), &mControls[1]);
    mGC.RelinquishMouseButtonFocus(2, &mControls[1]);
    EXPECT_EQ(mGC.GetMouseButtonFocus(2), nullptr);
    mGC.ClaimMouseButtonFocus(7, &mControls[0]); // no such button
    EXPECT_EQ(mGC.GetMouseButtonFocus(7), nullptr);
}

TEST_F(GuiControllerTest, ModalFocusStacksAndReleasesInAnyOrder) {
    TControl* a = &mControls[0];
    TControl* b = &mControls[1];
    TControl* c = &mControls[2];
    mGC.ClaimModalFocus(a);
    mGC.ClaimModalFocus(a);
    mGC.ClaimModalFocus(b);
    // The stack holds only the earlier modal controls, not the current one. Claiming a twice does
    // not stack it on itself, and claiming b pushes a.
    EXPECT_EQ(mGC.GetModalStack(), TLibVector<TControl*>{a});
    mGC.ReleaseModalFocus(c); // neither modal nor stacked
    EXPECT_EQ(mGC.GetModalFocus(), b);
    EXPECT_EQ(mGC.GetModalStack(), TLibVector<TControl*>{a});
    // Releasing a control that is only stacked removes it from the stack and leaves the current
    // one alone, so a cannot come back when b is released.
    mGC.ReleaseModalFocus(a);
    EXPECT_EQ(mGC.GetModalFocus(), b);
    EXPECT_TRUE(mGC.GetModalStack().empty());
    mGC.ReleaseModalFocus(b);
    EXPECT_EQ(mGC.GetModalFocus(), nullptr);

    mGC.ClaimModalFocus(a);
    mGC.ClaimModalFocus(b);
    mGC.ReleaseModalFocus(b); // the earlier one comes back
    EXPECT_EQ(mGC.GetModalFocus(), a);
    EXPECT_TRUE(mGC.GetModalStack().empty());
}

// --- Shortcut banks ---

TEST(GuiController, ShortcutBanksStartEmptyAndLoadTablesByName) {
    typedef TResourceManager_I::TName TBankName;
    TGuiController gc;
    EXPECT_EQ(gc.GetCurrentShortcutBank(), nullptr);
    gc.SetupShortcutBanks(2);
    EXPECT_EQ(gc.GetCurrentShortcutBank(), nullptr);
    // An index out of range is ignored, and the current bank stays 0.
    gc.SetCurrentShortcutBank(5);
    EXPECT_EQ(gc.GetCurrentShortcutBankNum(), 0);
    // Two banks are numbered 0 and 1, so 2 is one past the end.
    EXPECT_FALSE(gc.LoadShortcutBank(2, TText("game.ksc")));

    TResourceManager& manager = static_cast<TResourceManager&>(GetResourceManager());
    TScratchDir dir;
    manager.Initialise();
    // The rule file below names this type, so its factory is registered before the bank is added.
    manager.RegisterFactory(&TKeyboardShortcuts::mFactory);
    manager.SetUseSourceResources(true);
    // The starred part of the file name is put into the tag, so Game.ksc in the source folder
    // becomes a resource with the tag Game.ksc.
    dir.WriteFile("rules.rre", "PATHRULE \"./<*>.ksc\" Tag=\"$1.ksc\" Type=\"TKeyboardShortcuts\"\n");
    dir.WriteFile("src/Game.ksc", std::string(TKeyboardShortcuts::kKeyMappingsLine) + "\n");
    ASSERT_NE(
        manager.AddBank(0, TBankName((dir / "src").c_str()), TBankName((dir / "rules.rre").c_str()), true, TBankName()),
        nullptr);
    // The name is matched without regard to case: GAME.ksc finds Game.ksc, and the ID equals that
    // of game.ksc.
    EXPECT_EQ(gc.LoadShortcutBank(1, TText("GAME.ksc")).GetCode(), 0);
    EXPECT_EQ(gc.LoadShortcutBank(0, TText("missing.ksc")).GetCode(), 0x10000);
    // Bank 0 is current and its load failed, so there is no table yet, even though bank 1 has one.
    EXPECT_EQ(gc.GetCurrentShortcutBank(), nullptr);
    gc.SetCurrentShortcutBank(1);
    TKeyboardShortcuts* table = gc.GetCurrentShortcutBank();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetID(), TResource::StrToID("game.ksc"));

    // Saved over its source file, in ascii; unloaded entries fail.
    EXPECT_EQ(gc.SaveShortcutBank(0).GetCode(), 0x10000);
    EXPECT_EQ(gc.SaveShortcutBank(1).GetCode(), 0);
    // The source file had no end line, so finding one shows that the file was really written
    // again.
    EXPECT_EQ(dir.ReadFile("src/Game.ksc"),
              std::string(TKeyboardShortcuts::kKeyMappingsLine) + "\n" + TKeyboardShortcuts::kEndMappingsLine + "\n");
    // A file that cannot be written is a failure and writes nothing.
    std::filesystem::remove(dir / "src/Game.ksc");
    // A directory with the same name cannot be opened as a file for writing, which forces the
    // failure.
    std::filesystem::create_directory(dir / "src/Game.ksc");
    EXPECT_EQ(gc.SaveShortcutBank(1).GetCode(), 0x10000);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "src/Game.ksc"));
    // The reference goes while the manager is still running, then the manager shuts down, and the
    // factory is unregistered last, so later users of the shared manager do not find it
    // registered.
    table->ReleaseRef();
    manager.Shutdown();
    manager.UnregisterFactory(&TKeyboardShortcuts::mFactory);
}

} // namespace
