// The headless window, message, dialog and module stand-ins.
#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

namespace {

TEST(Win32MessageBoxTest, AnswersFromScriptEnvironmentOrDefaultButton) {
    struct Case {
        UINT type;
        int scripted;            // 0: none
        const char* environment; // null: unset
        int expected;
    };
    // The order of precedence is script, then environment, then default button. An environment
    // answer may be a name in either case or a number: "7" is the value of IDNO. It counts only if
    // the box has that button, whereas the scripted IDCANCEL is returned even from a yes/no box.
    const Case cases[] = {
        {MB_OK, 0, nullptr, IDOK},
        {MB_YESNO | MB_ICONQUESTION, 0, nullptr, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 0, nullptr, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, nullptr, IDCANCEL},
        {MB_YESNO, 0, "IDNO", IDNO},
        {MB_YESNO, 0, "idno", IDNO},
        {MB_YESNO, 0, "7", IDNO},
        {MB_OK, 0, "IDNO", IDOK},               // not a button of this box
        {MB_YESNO, 0, "perhaps", IDYES},        // unreadable: the default
        {MB_YESNO, IDCANCEL, "IDNO", IDCANCEL}, // the script comes first
    };
    for (const Case& c : cases) {
        // Also empties the log, which is why one entry is left after the loop, the one from the
        // last case.
        Win32ClearMessageBoxScript();
        if (c.environment)
            setenv("DRAVEX_MESSAGEBOX_ANSWER", c.environment, 1);
        else
            unsetenv("DRAVEX_MESSAGEBOX_ANSWER");
        if (c.scripted) Win32PushMessageBoxAnswer(c.scripted);
        EXPECT_EQ(MessageBoxA(nullptr, "Allow another instance?", "Warning", c.type), c.expected)
            << "type " << c.type << " environment " << (c.environment ? c.environment : "-");
    }
    // The variable belongs to the whole process and would otherwise answer message boxes in later
    // tests.
    unsetenv("DRAVEX_MESSAGEBOX_ANSWER");
    auto log = Win32MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "Warning");
    EXPECT_EQ(log[0].text, "Allow another instance?");
    EXPECT_EQ(log[0].answer, IDCANCEL);
    Win32ClearMessageBoxScript();
}

// The queue outlives a single test, so it is reset on both sides: leftovers would change the
// counts and the order that the tests check.
class Win32QueueTest : public testing::Test {
protected:
    void SetUp() override { Win32ResetMessageQueue(); }
    void TearDown() override { Win32ResetMessageQueue(); }
};

TEST_F(Win32QueueTest, QuitComesAfterPostedMessagesAndFiltersApply) {
    // Posted first, yet delivered last: the quit waits until the posted messages have been taken.
    PostQuitMessage(3);
    PostMessageA(nullptr, WM_USER, 1, 0);
    PostMessageA(nullptr, WM_APP, 2, 0);

    MSG message;
    // The filter passes over the earlier WM_USER, and PM_NOREMOVE leaves WM_APP queued. The count
    // of 2 below also shows that the pending quit isn't counted as a message.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(message.wParam, 2u);
    EXPECT_EQ(Win32PendingMessageCount(), 2);

    EXPECT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER));
    EXPECT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_APP));
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
    // The quit is delivered once; after that the queue is empty.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32QueueTest, TranslationTypesCharactersAheadOfLaterMessages) {
    PostMessageA(nullptr, WM_KEYDOWN, VK_SHIFT, 0);
    PostMessageA(nullptr, WM_KEYDOWN, 'Q', 0);
    PostMessageA(nullptr, WM_USER, 0, 0);
    MSG message;
    std::string typed;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Translating 'Q' queues a WM_CHAR that a later turn of the loop picks up. It must come
        // before the WM_USER already waiting, giving "Q|" and not "|Q".
        TranslateMessage(&message);
        if (message.message == WM_CHAR) typed += static_cast<char>(message.wParam);
        if (message.message == WM_USER) typed += '|';
    }
    EXPECT_EQ(typed, "Q|");
    // A negative state means the key is down. No WM_KEYUP was posted, so shift is still held.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Win32QueueTest, PostsReachTheQueueOfTheWindowsThread) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "QueueTestWindow";
    ASSERT_NE(RegisterClassA(&windowClass), 0);

    // Two promises fix the order: the window exists before the post, and the owner counts its
    // messages after it. The plain int seenThere is read after the join, so it needs no lock.
    std::promise<HWND> created;
    std::promise<void> posted;
    int seenThere = 0;
    std::thread owner([&] {
        HWND window = CreateWindowExA(0, "QueueTestWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        created.set_value(window);
        posted.get_future().wait();
        seenThere = Win32PendingMessageCount();
        DestroyWindow(window);
        Win32ResetMessageQueue();
    });
    HWND window = created.get_future().get();
    EXPECT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    // The post went to the owner's queue, so this thread's own count stays 0.
    EXPECT_EQ(Win32PendingMessageCount(), 0);
    posted.set_value();
    owner.join();
    EXPECT_EQ(seenThere, 1);
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0)); // destroyed
    EXPECT_TRUE(UnregisterClassA("QueueTestWindow", nullptr));
}

TEST(Win32ModuleTest, FindsLoadedLibrariesByTheirWindowsName) {
    HMODULE library = GetModuleHandleA("Win32.dll");
    ASSERT_NE(library, nullptr);
    // The directory and the letter case are ignored when a module is looked up.
    EXPECT_EQ(GetModuleHandleA("..\\Bin\\WIN32.DLL"), library);
    EXPECT_EQ(GetModuleHandleA("NotLoaded.dll"), nullptr);

    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(library, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_NE(std::strstr(path, "libWin32"), nullptr) << path;

    // A path too long for the buffer is cut to 7 characters and a terminator, and the return value
    // equals the buffer size, 8.
    char small[8];
    EXPECT_EQ(GetModuleFileNameA(library, small, sizeof small), sizeof small);
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    EXPECT_EQ(std::strncmp(small, path, sizeof small - 1), 0);
}

} // namespace
