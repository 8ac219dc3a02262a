// The controller array: switching the current controller, message dispatch
// and deletion, the projection, the mouse and the cursor sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiControllerArray.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

// Logs what the array asks of it, under its name.
class TLoggingController : public TGuiController {
public:
    TLoggingController(const char* name, std::vector<std::string>* log) : mName(name), mLog(log) {}
    void Open() override {
        mLog->push_back(mName + " open");
        TGuiController::Open();
    }
    void Close() override {
        mLog->push_back(mName + " close");
        TGuiController::Close();
    }
    void ProcessGuiMouse() override {
        mLog->push_back(mName + " mouse");
        TGuiController::ProcessGuiMouse();
        // Set after the base class's pass, so the request is in place when the array comes to deal
        // with the cursor later in the same frame.
        if (mHide) GetMouseState().mHideCursor = true;
        if (mHold) GetMouseState().mHoldCursor = true;
    }
    uint32_t ProcessGuiKeyboard() override {
        mLog->push_back(mName + " keyboard");
        return 0;
    }
    void ProcessGuiGamepad() override { mLog->push_back(mName + " gamepad"); }
    void Update() override {
        mLog->push_back(mName + " update");
        TGuiController::Update();
    }
    bool EventHandler(TGuiMessage* message) override {
        // The mask keeps the low byte, so a type with bit 31 set, such as 0x80000004, is logged
        // simply as "message 4".
        mLog->push_back(mName + " message " + std::to_string(message->GetMessageID() & 0xFF));
        // This requests a switch while the array is still dispatching; the change of controller
        // follows once the handler has returned.
        if (mSwitchTo >= 0) mArray->SafeSwitch(mSwitchTo);
        if (mQueueOnType && message->GetMessageID() == mQueueOnType) mArray->AddMessage(mQueued);
        return true;
    }

    std::string mName;
    std::vector<std::string>* mLog;
    TGuiControllerArray* mArray = nullptr;
    // Negative means no switch is requested, since 0 is a valid controller index.
    int mSwitchTo = -1;
    // Queued through the array when a message of that type arrives.
    uint32_t mQueueOnType = 0;
    // The same pointer is queued on every match, so a message that the array deletes must be
    // triggered just once.
    TGuiMessage* mQueued = nullptr;
    bool mHide = false;
    bool mHold = false;
};

// Counts its deletions.
class TCountedMessage : public TGuiMessage {
public:
    // The type also settles ownership: with bit 31 set the array deletes the message after
    // dispatch, otherwise it stays with the sender.
    TCountedMessage(uint32_t type, int* deleted) : TGuiMessage(type, nullptr), mDeleted(deleted) {}
    ~TCountedMessage() override { ++*mDeleted; }
    int* mDeleted;
};

class ControllerArrayTest : public testing::Test {
protected:
    void SetUp() override {
        // The screen size is a static shared with other tests, so TearDown has to put 1024 x 768
        // back.
        TScreen::m_vScreenSize = TVector2(800, 600);
        // The camera must be in the world before Initialize, which passes the world's camera on to
        // the controllers.
        world.SetCamera(&camera);
        for (int i = 0; i < 3; ++i) {
            // The fixture never deletes these itself; it leaves them to array.Clear(), after which
            // the pointers in controllers must not be used.
            auto* controller = new TLoggingController(("gc" + std::to_string(i)).c_str(), &log);
            controller->mArray = &array;
            controllers.push_back(controller);
            array.AddGuiController(controller);
        }
        array.Initialize(&mouse, nullptr, &cursor, &world, &sprite, false);
    }
    void TearDown() override {
        // Closing the current controller still writes to log, so this runs while the fixture's
        // members are alive. It may also follow a test that has already cleared the array.
        array.Clear();
        TScreen::m_vScreenSize = TVector2(1024, 768);
    }

    std::vector<std::string> log;
    std::vector<TLoggingController*> controllers;
    TGuiControllerArray array;
    TMouse mouse;
    // The position is a fraction of the screen: on 800 x 600 this is pixel (400, 150).
    T2DPosition cursor{TVector2(0.5f, 0.25f)};
    TCamera camera;
    T2DWorld world;
    TSprite sprite;
};

TEST_F(ControllerArrayTest, HandlesAreIndicesAndInitialiseGivesTheWorldsCamera) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(controllers[static_cast<size_t>(i)]->GetHandle(), i);
    EXPECT_EQ(controllers[0]->GetCamera(), &camera);
    EXPECT_EQ(controllers[0]->GetMouse(), &mouse);
    EXPECT_EQ(array.GetCurrentGC(), nullptr);
}

TEST_F(ControllerArrayTest, SafeSwitchInAHandlerOpensTheNewControllerBeforeItsPassesInTheSameFrame) {
    array.SetCurrentGC(0);
    log.clear();
    controllers[0]->mSwitchTo = 2;
    // Lives on the stack and goes into the controller's own queue, so nothing may delete it.
    TGuiUserMessage message(nullptr, 1, nullptr);
    controllers[0]->AddMessage(&message);
    array.ProcessGui();
    // The old controller gets its message and is closed, but has no input pass or update this
    // frame; those all go to the newly opened one.
    EXPECT_EQ(log, (std::vector<std::string>{"gc0 message 28", "gc0 close", "gc2 open", "gc2 mouse", "gc2 keyboard",
                                             "gc2 gamepad", "gc2 update"}));
    EXPECT_EQ(array.GetCurrentGC(), controllers[2]);
    EXPECT_EQ(array.GetPendingIndex(), -1);
}

TEST_F(ControllerArrayTest, SafeSwitchToTheCurrentOneOnlyClearsThePendingSwitch) {
    array.SetCurrentGC(1);
    log.clear();
    array.SafeSwitch(1);
    array.ProcessGui();
    // A close or open entry would come before the mouse pass, so finding the mouse pass first
    // shows that the controller was not reopened.
    EXPECT_EQ(log.front(), "gc1 mouse");
    EXPECT_EQ(array.GetPendingIndex(), -1);
}

TEST_F(ControllerArrayTest, QueuedMessagesAreDispatchedToEveryControllerAndDeletedByBit31) {
    int deleted = 0;
    array.AddMessage(new TCountedMessage(0x80000004u, &deleted));
    auto* kept = new TCountedMessage(6, &deleted);
    array.AddMessage(kept);
    TCountedMessage dropped(6, &deleted);
    // Type 6 is already queued through kept, so this one is refused. Had it been accepted, the
    // count of "gc1 message 6" below would be 2.
    array.AddSingularMessage(&dropped); // a message of that type is queued: not queued
    array.ProcessGui();
    EXPECT_EQ(std::count(log.begin(), log.end(), "gc0 message 4"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "gc2 message 4"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "gc1 message 6"), 1);
    EXPECT_EQ(deleted, 1); // the deleteable one, once; the others are their senders'
    // Without bit 31 the array leaves it alone, so the test frees it, after the deletion count has
    // been checked.
    delete kept;
}

// A message queued through the array by a handler reaches the controllers
// not yet dispatched, in the same frame, and no queue keeps it past its
// deletion (the next frame would dispatch a freed message).
TEST_F(ControllerArrayTest, AMessageQueuedDuringDispatchReachesTheControllersNotYetPassedAndIsDeletedOnce) {
    int deleted = 0;
    // Dispatch runs gc0, gc1, gc2. gc1 queues message 5 while handling message 4, so gc1 and gc2
    // still receive it, but gc0 has already been passed.
    controllers[1]->mQueueOnType = 0x80000004u;
    controllers[1]->mQueued = new TCountedMessage(0x80000005u, &deleted);
    array.AddMessage(new TCountedMessage(0x80000004u, &deleted));
    array.ProcessGui();
    for (const char* seen : {"gc1 message 5", "gc2 message 5"}) EXPECT_EQ(std::count(log.begin(), log.end(), seen), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "gc0 message 5"), 0);
    EXPECT_EQ(deleted, 2);
    log.clear();
    array.ProcessGui();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("message") != std::string::npos; }),
              0);
    EXPECT_EQ(deleted, 2);
}

TEST_F(ControllerArrayTest, ProjectionIsBuiltOnTheFirstFrameAndWhenTheScreenChanges) {
    array.ProcessGui();
    TMatrix4 projection = camera.GetProjection();
    EXPECT_FLOAT_EQ(projection.m[0], 2.0f / 800);
    // The negative y scale flips the axis, so that pixel rows count downward on the screen.
    EXPECT_FLOAT_EQ(projection.m[5], -2.0f / 600);
    EXPECT_FLOAT_EQ(projection.m[10], 0.01f);
    EXPECT_FLOAT_EQ(projection.m[12], -0.5f);
    EXPECT_FLOAT_EQ(projection.m[13], -0.5f);
    TMatrix4 identity;
    identity.MakeI();
    // The identity serves as a marker: m[0] stays 1 unless the array builds the projection again.
    camera.SetProjection(identity);
    array.ProcessGui();
    EXPECT_FLOAT_EQ(camera.GetProjection().m[0], 1.0f); // same screen: left alone
    TScreen::m_vScreenSize = TVector2(1024, 768);
    array.ProcessGui();
    EXPECT_FLOAT_EQ(camera.GetProjection().m[0], 2.0f / 1024);
}

TEST_F(ControllerArrayTest, MousePositionIsInScreenPixelsAndTheCursorFollowsRequests) {
    array.SetCurrentGC(0);
    array.ProcessGui();
    EXPECT_EQ(controllers[0]->GetMouseState().GetPosition(), TVector2(400, 150));
    EXPECT_TRUE(sprite.IsInWorld());
    controllers[0]->mHide = true;
    array.ProcessGui();
    EXPECT_FALSE(sprite.IsInWorld());
    // A request lasts one frame: the array acts on it and then clears it, so a controller has to
    // repeat it to keep the cursor hidden.
    EXPECT_FALSE(controllers[0]->GetMouseState().mHideCursor);
    controllers[0]->mHide = false;
    controllers[0]->mHold = true;
    // Simulates the pointer moving between frames, so that there is something for the hold to
    // undo.
    cursor.Set(TVector2(0.75f, 0.5f));
    array.ProcessGui();
    // Held: put back where it was at the end of the previous frame.
    EXPECT_EQ(cursor.Get(), TVector2(0.5f, 0.25f));
    EXPECT_EQ(controllers[0]->GetMouseState().GetPosition(), TVector2(400, 150));
    EXPECT_FALSE(sprite.IsInWorld());
}

TEST_F(ControllerArrayTest, FixedCursorIsNeverTouchedButRequestsAreCleared) {
    array.Initialize(&mouse, nullptr, &cursor, &world, &sprite, true);
    array.SetCurrentGC(0);
    controllers[0]->mHold = true;
    // Counting the calls to Set also catches a write that puts back the same position, which
    // comparing positions would miss.
    const int sets = cursor.GetSetCount();
    array.ProcessGui();
    EXPECT_EQ(cursor.GetSetCount(), sets);
    EXPECT_FALSE(sprite.IsInWorld());
    EXPECT_FALSE(controllers[0]->GetMouseState().mHoldCursor);
}

TEST_F(ControllerArrayTest, WithoutAMouseTheOtherPassesStillRun) {
    array.Initialize(nullptr, nullptr, &cursor, &world, &sprite, false);
    array.SetCurrentGC(0);
    log.clear();
    array.ProcessGui();
    // A null mouse drops the mouse pass alone; the others keep their usual order.
    EXPECT_EQ(log, (std::vector<std::string>{"gc0 keyboard", "gc0 gamepad", "gc0 update"}));
}

TEST_F(ControllerArrayTest, ClearClosesTheCurrentOneAndDeletesThemAll) {
    array.SetCurrentGC(1);
    log.clear();
    array.Clear();
    // gc0 and gc2 were never opened, so they log no close.
    EXPECT_EQ(log, std::vector<std::string>{"gc1 close"});
    EXPECT_EQ(array.GetNumControllers(), 0);
    EXPECT_EQ(array.GetCurrentGC(), nullptr);
    array.ProcessGui(); // nothing left to run
}

} // namespace
