/*
 * Exercises the window system returned by GetWindowSystem() with Win32 messages, then checks what
 * reached the handlers, the key queue and the pump parameters. Posted messages take effect when
 * the pump runs, while SendMessageA and HandleWindowsMessage act at once. The system and the
 * handlers' recordings outlive a single test, so the fixture puts both back to a known state
 * before and after its tests. The yield test at the end has no fixture: it runs the pump on a
 * second thread and restores the shared state itself.
 */
#include "TarnBase/General/WindowSystem.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// One call of a handler. The window and lParam are left out because no test compares them.
struct SeenMessage {
    UINT message;
    WPARAM wParam;
};

// Handlers are plain functions, so what they see is kept here.
std::vector<SeenMessage> g_firstSeen;
std::vector<SeenMessage> g_secondSeen;
// What FirstHandler answers. kNotHandled passes the message on; 0 counts as handled and ends the
// chain.
LRESULT g_firstResult = TWindowSystem::kNotHandled;

// Records before answering, so a message is counted even when this handler ends the chain.
LRESULT FirstHandler(HWND, unsigned int message, WPARAM wParam, LPARAM) {
    g_firstSeen.push_back({message, wParam});
    return g_firstResult;
}

// Never ends the chain, so the number of its records is the number of times it was reached.
LRESULT SecondHandler(HWND, unsigned int message, WPARAM wParam, LPARAM) {
    g_secondSeen.push_back({message, wParam});
    return TWindowSystem::kNotHandled;
}

// Adds each comparison as 0 or 1. Tests count one kind of message because a handler also sees
// messages that follow from the posted one, such as WM_CHAR after WM_KEYDOWN.
int CountOf(const std::vector<SeenMessage>& seen, UINT message) {
    int count = 0;
    for (const SeenMessage& entry : seen) count += entry.message == message;
    return count;
}

// The system is held by reference and is not rebuilt between tests: whatever a test registers or
// switches on must be undone in TearDown.
class WindowSystemTest : public testing::Test {
protected:
    void SetUp() override {
        Win32ResetMessageQueue();
        Win32ResetDisplaySize();
        Win32ClearAcceleratorResources();
        g_firstSeen.clear();
        g_secondSeen.clear();
        g_firstResult = TWindowSystem::kNotHandled;
        mSystem.Initialise(GetModuleHandleA(nullptr), mCommandLine);
        // Starts with an empty key queue, so that tests can expect exact key counts.
        mSystem.FlushKeyMessages();
    }

    void TearDown() override {
        // Unregistering removes one entry per call and ignores a handler that is not registered.
        // The chain test adds SecondHandler twice, hence the two calls for it.
        mSystem.UnregisterMessageHandler(FirstHandler);
        mSystem.UnregisterMessageHandler(SecondHandler);
        mSystem.UnregisterMessageHandler(SecondHandler);
        mSystem.KillWindow(&mParameters); // also unregisters a class left by a destroyed window
        mSystem.FlushKeyMessages();
        // Left on, yielding would let a later test's pump wait for messages while the system is
        // inactive.
        mSystem.SetYieldWhenInactive(false);
        mSystem.Terminate();
        Win32ResetMessageQueue();
        Win32ResetDisplaySize();
        Win32ClearAcceleratorResources();
    }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a failed creation the caller goes on with whatever handle mParameters holds.
    HWND MakeWindow() {
        EXPECT_EQ(mSystem.CreateMorvikWindow(&mParameters).GetCode(), kErrOk);
        return mParameters.m_hWnd;
    }

    // Reuses mPump, so a quit request from one pump is still visible after the next.
    void Pump() { mSystem.ProcessWindow(&mPump); }

    // Takes keys oldest first until the queue reports that it is empty; a second call therefore
    // returns nothing new.
    std::vector<TWindowSystem::TKeyMessage> DrainKeys() {
        std::vector<TWindowSystem::TKeyMessage> keys;
        TWindowSystem::TKeyMessage key;
        while (mSystem.DequeueKeyMessage(key)) keys.push_back(key);
        return keys;
    }

    TWindowSystem& mSystem = GetWindowSystem();
    char mCommandLine[16] = "-windowed";
    TOpenWindowParameters mParameters;
    TProcessWindowParameters mPump;
};

TEST_F(WindowSystemTest, ThirtyThreeKeyPressesQueueThirtyTwoAndAllReachTheHandlers) {
    HWND window = MakeWindow();
    mSystem.RegisterMessageHandler(FirstHandler);
    // The four arrow keys have consecutive codes from VK_LEFT to VK_DOWN and type no character, so
    // each press can add just one queue entry.
    for (int press = 0; press < 33; ++press) PostMessageA(window, WM_KEYDOWN, VK_LEFT + press % 4, 0);
    Pump();

    EXPECT_EQ(CountOf(g_firstSeen, WM_KEYDOWN), 33);
    EXPECT_EQ(Win32PendingMessageCount(), 0);
    std::vector<TWindowSystem::TKeyMessage> keys = DrainKeys();
    // The press that finds the queue full is the one lost. Had the oldest been dropped, keys[0]
    // would be press 1, VK_UP, and the comparison with index % 4 would fail.
    ASSERT_EQ(keys.size(), 32u);
    for (int index = 0; index < 32; ++index) {
        EXPECT_TRUE(keys[index].IsVKey());
        EXPECT_EQ(keys[index].GetKey(), VK_LEFT + index % 4);
    }
}

TEST_F(WindowSystemTest, KeyThatTypesQueuesTheKeyThenTheCharacter) {
    HWND window = MakeWindow();
    // No shift is held, so the key 'A' types 'a'. That character must come out before VK_DOWN,
    // although VK_DOWN was already posted when 'A' was translated.
    PostMessageA(window, WM_KEYDOWN, 'A', 0);
    PostMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
    Pump();

    std::vector<TWindowSystem::TKeyMessage> keys = DrainKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].IsVKey());
    EXPECT_EQ(keys[0].GetKey(), 'A');
    EXPECT_TRUE(keys[1].IsChar());
    EXPECT_EQ(keys[1].GetKey(), 'a');
    EXPECT_TRUE(keys[2].IsVKey());
    EXPECT_EQ(keys[2].GetKey(), VK_DOWN);

    // The pump has to run before the flush: until then the character waits in the Win32 queue, not
    // in the key queue that FlushKeyMessages empties.
    PostMessageA(window, WM_CHAR, 'x', 0);
    Pump();
    mSystem.FlushKeyMessages();
    TWindowSystem::TKeyMessage left;
    EXPECT_FALSE(mSystem.DequeueKeyMessage(left));
}

TEST_F(WindowSystemTest, HandlerChainRunsInOrderUntilOneHandles) {
    HWND window = MakeWindow();
    mSystem.RegisterMessageHandler(FirstHandler);
    mSystem.RegisterMessageHandler(SecondHandler);
    mSystem.RegisterMessageHandler(SecondHandler); // twice: called twice

    EXPECT_EQ(SendMessageA(window, WM_USER, 7, 0), 0); // nobody handles: the default answer
    EXPECT_EQ(CountOf(g_firstSeen, WM_USER), 1);
    EXPECT_EQ(CountOf(g_secondSeen, WM_USER), 2);

    mSystem.UnregisterMessageHandler(SecondHandler); // first occurrence only
    g_firstResult = 0;
    // Called directly to see the chain's own answer. Through SendMessageA an unhandled message
    // also ends as 0, so the two cases would look alike.
    EXPECT_EQ(mSystem.HandleWindowsMessage(window, WM_USER, 8, 0), 0);
    EXPECT_EQ(CountOf(g_secondSeen, WM_USER), 2);

    mSystem.UnregisterMessageHandler(FirstHandler);
    mSystem.UnregisterMessageHandler(FirstHandler); // not registered: nothing happens
    EXPECT_EQ(mSystem.HandleWindowsMessage(window, WM_USER, 9, 0), TWindowSystem::kNotHandled);
    // Two calls came from the double registration and one from the entry that survived a single
    // unregister: 2 + 1 = 3.
    EXPECT_EQ(CountOf(g_secondSeen, WM_USER), 3);
}

TEST_F(WindowSystemTest, HandledCloseSkipsTheDefaultWhichWouldDestroyTheWindow) {
    HWND window = MakeWindow();
    mSystem.RegisterMessageHandler(FirstHandler);

    g_firstResult = 0;
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));

    // The destroying case must come second, because both halves use the same window.
    g_firstResult = TWindowSystem::kNotHandled;
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowSystemTest, CloseSetsTheQuitRequestOnTheNextPump) {
    HWND window = MakeWindow();
    mSystem.RegisterMessageHandler(FirstHandler);
    // Claiming WM_CLOSE keeps the window alive, so the quit request cannot come from its
    // destruction. It also shows that a handler's answer does not suppress the request.
    g_firstResult = 0;

    SendMessageA(window, WM_CLOSE, 0, 0); // as the close button does
    EXPECT_FALSE(mPump.m_bQuit);
    Pump();
    EXPECT_TRUE(mPump.m_bQuit);

    Pump(); // the pump never clears it
    EXPECT_TRUE(mPump.m_bQuit);
}

TEST_F(WindowSystemTest, KeyMenuCommandIsSwallowedBeforeTheHandlers) {
    HWND window = MakeWindow();
    mSystem.RegisterMessageHandler(FirstHandler);
    EXPECT_EQ(mSystem.HandleWindowsMessage(window, WM_SYSCOMMAND, 0xF100, 0), 0);
    // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself. SC_KEYMENU | 0x5 is still
    // the key menu command, which a comparison of the whole value would miss.
    EXPECT_EQ(mSystem.HandleWindowsMessage(window, WM_SYSCOMMAND, SC_KEYMENU | 0x5, 'f'), 0);
    EXPECT_EQ(CountOf(g_firstSeen, WM_SYSCOMMAND), 0);

    // Other system commands still pass to the handlers.
    mSystem.HandleWindowsMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(CountOf(g_firstSeen, WM_SYSCOMMAND), 1);
}

TEST_F(WindowSystemTest, AltF10AndAltLetterDoNotOpenTheWindowMenu) {
    HWND window = MakeWindow();
    // Only the change is compared, so openings counted earlier do not matter.
    int opened = Win32WindowMenuOpenCount();
    // KF_ALTDOWN belongs to the high word of lParam, hence its place as the second argument. The
    // posts cover three ways to the menu: Alt tapped alone, F10, and Alt with a letter.
    PostMessageA(window, WM_SYSKEYDOWN, VK_MENU, MAKELPARAM(0, KF_ALTDOWN));
    PostMessageA(window, WM_SYSKEYUP, VK_MENU, 0);
    PostMessageA(window, WM_SYSKEYDOWN, VK_F10, 0);
    PostMessageA(window, WM_SYSKEYDOWN, 'F', MAKELPARAM(0, KF_ALTDOWN));
    Pump();
    EXPECT_EQ(Win32WindowMenuOpenCount(), opened);

    // Without the window system in the way the same request opens it.
    DefWindowProcA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
    // Proves that the counter does move, without which the check above could pass for the wrong
    // reason.
    EXPECT_EQ(Win32WindowMenuOpenCount(), opened + 1);
}

TEST_F(WindowSystemTest, CreateBuildsTheClassAndAWindowOfTheClientSize) {
    struct Case {
        bool sizeable;
        DWORD style;
    };
    // The two styles differ in the single bit 0x40000, so m_bSizeable may change nothing else.
    for (Case c : {Case{true, 0xCE0000}, Case{false, 0xCA0000}}) {
        SCOPED_TRACE(c.sizeable);
        mParameters.m_bSizeable = c.sizeable;
        mParameters.m_nWidth = 640;
        mParameters.m_nHeight = 480;
        mParameters.m_Title = "Dravex";
        HWND window = MakeWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(mSystem.GetLastWindow(), window);

        Win32WindowInfo info;
        ASSERT_TRUE(Win32GetWindowInfo(window, &info));
        EXPECT_EQ(info.className, "MorvikWindow");
        EXPECT_EQ(info.title, "Dravex");
        EXPECT_EQ(info.style, c.style);
        EXPECT_EQ(info.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
        // A client rectangle starts at (0, 0), so right and bottom are its size. The outer window
        // has to be larger than 640 x 480 by its frame and caption.
        RECT client;
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);

        WNDCLASSEXA windowClass;
        ASSERT_TRUE(Win32GetClassInfo("MorvikWindow", mSystem.GetApplicationInstance(), &windowClass));
        EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(windowClass.hbrBackground, GetStockObject(BLACK_BRUSH));
        EXPECT_EQ(windowClass.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
        // With a null class cursor Windows does not restore a cursor shape when the mouse moves
        // over the window.
        EXPECT_EQ(windowClass.hCursor, nullptr);

        // The class has to go with the window: a name still registered would make the second case
        // fail with kErrRegisterClass.
        mSystem.KillWindow(&mParameters);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_FALSE(Win32GetClassInfo("MorvikWindow", mSystem.GetApplicationInstance(), nullptr));
        // Keeps the destroyed window's handle from reaching the next case or TearDown.
        mParameters.m_hWnd = nullptr;
    }
}

TEST_F(WindowSystemTest, CreateReportsClassAndWindowFailures) {
    WNDCLASSA taken{};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = mSystem.GetApplicationInstance();
    taken.lpszClassName = "MorvikWindow";
    // Occupies the class name for the same instance, so the system's own registration is refused.
    ASSERT_NE(RegisterClassA(&taken), 0);
    EXPECT_EQ(mSystem.CreateMorvikWindow(&mParameters).GetCode(), kErrRegisterClass);
    EXPECT_EQ(mParameters.m_hWnd, nullptr);
    // The name must be free again, or the second half would stop at the class and never try to
    // create a window.
    ASSERT_TRUE(UnregisterClassA("MorvikWindow", mSystem.GetApplicationInstance()));

    Win32FailWindowCreation(1);
    EXPECT_EQ(mSystem.CreateMorvikWindow(&mParameters).GetCode(), kErrCreateWindow);
    EXPECT_EQ(mParameters.m_hWnd, nullptr);
    // The class stays registered after a failed creation.
    EXPECT_TRUE(Win32GetClassInfo("MorvikWindow", mSystem.GetApplicationInstance(), nullptr));
    UnregisterClassA("MorvikWindow", mSystem.GetApplicationInstance());
}

TEST_F(WindowSystemTest, OpenCentresOnTheDisplayOrOnTheFirstOfTwoScreens) {
    struct Case {
        int displayWidth;
        int displayHeight;
        int centreWidth; // the width the window is centred in
    };
    // The two split displays are exactly 8:3, two 4:3 screens side by side: 2560 * 3 = 960 * 8. At
    // 2560 x 1024 the products are 7680 and 8192, so the full width is used.
    const Case cases[] = {
        {1280, 960, 1280}, {2560, 960, 1280}, {2400, 900, 1200}, {2560, 1024, 2560}, {1920, 1080, 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayWidth);
        Win32SetDisplaySize(c.displayWidth, c.displayHeight);
        HWND window = MakeWindow();
        RECT before;
        GetWindowRect(window, &before);
        int width = before.right - before.left;
        int height = before.bottom - before.top;

        mSystem.OpenMorvikWindow(&mParameters);
        RECT after;
        GetWindowRect(window, &after);
        // Both widths are halved before subtracting, which matters for odd sizes: 1280 and 647
        // give 640 - 323 = 317, while (1280 - 647) / 2 is 316.
        EXPECT_EQ(after.left, c.centreWidth / 2 - width / 2);
        EXPECT_EQ(after.top, c.displayHeight / 2 - height / 2);
        EXPECT_EQ(after.right - after.left, width);
        EXPECT_EQ(after.bottom - after.top, height);
        EXPECT_TRUE(IsWindowVisible(window));
        mSystem.KillWindow(&mParameters);
        mParameters.m_hWnd = nullptr;
    }
}

// Keeps just two kinds of message, so the test can compare g_firstSeen entry by entry.
LRESULT CommandHandler(HWND, unsigned int message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND || message == WM_KEYDOWN) g_firstSeen.push_back({message, wParam});
    return TWindowSystem::kNotHandled;
}

TEST_F(WindowSystemTest, AcceleratorKeysBecomeCommandsInsteadOfKeyPresses) {
    const ACCEL table[] = {{FVIRTKEY, VK_F5, 40001}};
    Win32SetAcceleratorResource(nullptr, MAKEINTRESOURCEA(113), table, 1);
    HWND window = MakeWindow();
    mSystem.RegisterMessageHandler(CommandHandler);
    PostMessageA(window, WM_KEYDOWN, VK_F5, 0);
    PostMessageA(window, WM_KEYDOWN, VK_F6, 0);
    Pump();
    // TearDown does not remove this handler. It is done before the ASSERT below, which would leave
    // the function on failure.
    mSystem.UnregisterMessageHandler(CommandHandler);

    ASSERT_EQ(g_firstSeen.size(), 2u);
    EXPECT_EQ(g_firstSeen[0].message, static_cast<UINT>(WM_COMMAND));
    // The high word of an accelerator's WM_COMMAND marks its origin, so only the low word is the
    // command.
    EXPECT_EQ(LOWORD(g_firstSeen[0].wParam), 40001);
    EXPECT_EQ(g_firstSeen[1].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(g_firstSeen[1].wParam, static_cast<WPARAM>(VK_F6));
    // The one key left is F6; F5 was used up as a command and queued no key.
    EXPECT_EQ(DrainKeys().size(), 1u);
}

TEST_F(WindowSystemTest, QueuedActivateSetsActivityWithoutReachingHandlers) {
    HWND window = MakeWindow();
    mSystem.RegisterMessageHandler(FirstHandler);
    PostMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    Pump();
    EXPECT_FALSE(mSystem.IsActive());
    // The high word tells whether the window is minimised. It is 1 here and the system still
    // becomes active, so only the low word may decide.
    PostMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0);
    Pump();
    EXPECT_TRUE(mSystem.IsActive());
    EXPECT_EQ(CountOf(g_firstSeen, WM_ACTIVATE), 0);
}

// Inactive and yielding, the pump waits for messages; once it has taken the
// quit message it must return rather than wait for another one.
TEST(WindowSystemYieldTest, InactiveYieldingPumpReturnsOnceQuitIsRequested) {
    // Hands the window to the main thread, which needs it to post into the pump thread's queue:
    // Win32 queues belong to threads, and a window's messages go to the thread that created it.
    std::promise<HWND> windowReady;
    std::atomic<bool> returned{false};
    // Needs no atomic: it is written on the pump thread and read after join().
    bool quitSeen = false;
    std::thread pumpThread([&] {
        TWindowSystem& system = GetWindowSystem();
        WNDCLASSA wakeClass{};
        wakeClass.lpfnWndProc = DefWindowProcA;
        wakeClass.lpszClassName = "YieldTestWake";
        RegisterClassA(&wakeClass);
        HWND wake = CreateWindowExA(0, "YieldTestWake", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        windowReady.set_value(wake);

        system.SetYieldWhenInactive(true);
        // A null window posts to the calling thread's own queue. Inactivity comes first, so the
        // pump is already inactive when it meets the quit message.
        PostMessageA(nullptr, WM_ACTIVATE, WA_INACTIVE, 0);
        PostQuitMessage(0);
        TProcessWindowParameters pump;
        system.ProcessWindow(&pump);
        system.ProcessWindow(&pump); // still inactive with the quit request set
        quitSeen = pump.m_bQuit;
        returned = true;

        // Yielding is switched off before the last pump, which then cannot wait. That pump takes
        // the activation and leaves the shared system active for later tests.
        system.SetYieldWhenInactive(false);
        PostMessageA(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
        TProcessWindowParameters again;
        system.ProcessWindow(&again);
        DestroyWindow(wake);
        UnregisterClassA("YieldTestWake", nullptr);
        Win32ResetMessageQueue();
    });
    HWND wake = windowReady.get_future().get();
    // Waits at most 500 * 10 ms, about five seconds.
    for (int wait = 0; wait < 500 && !returned; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Copied before the release below, which lets the thread set the flag late and would hide the
    // failure.
    bool returnedInTime = returned;
    if (!returnedInTime) {
        // Two messages, because either of the two ProcessWindow calls may be waiting.
        PostMessageA(wake, WM_ACTIVATE, WA_ACTIVE, 0); // release the waiting pump
        PostMessageA(wake, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    // Must be reached on every path: destroying a thread that is still joinable ends the program.
    // So nothing before it uses ASSERT.
    pumpThread.join();
    EXPECT_TRUE(returnedInTime);
    EXPECT_TRUE(quitSeen);
    EXPECT_TRUE(GetWindowSystem().IsActive());
}

} // namespace
