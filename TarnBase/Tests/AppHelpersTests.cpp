/*
 * Covers the helpers around an application: branch names, build times, COM start-up, file dialogs,
 * the status window and length-prefixed data files. The Win32 calls are steered and observed
 * through hooks that set the executable path, queue dialog answers and log what was asked. Much of
 * that state outlives a single test, so the two fixtures put it back, and other tests measure a
 * count before and after.
 */
#include <unistd.h>
#include "TarnBase/General/Autobuild/Autobuild.h"
#include "TarnBase/General/BinaryDataFile.h"
#include "TarnBase/General/BuildTime.h"
#include "TarnBase/General/ComObjects.h"
#include "TarnBase/General/StatusWindow.h"
#include "TarnBase/General/WindowsOpenFileDialog.h"

#include "TarnBase/Files/MemoryFile.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

TEST(AutobuildTest, ConfigAndBranch) {
    EXPECT_STREQ(TAutobuild::GetConfig(), "DLL RELEASE");
    EXPECT_EQ(TAutobuild::GetBranch(), TAutobuild::GetBranch()); // one buffer, filled once

    struct Case {
        const char* id;
        const char* branch;
    };
    // The branch is the text after "//depot/" up to the next slash or space: the third id ends at
    // the space before its dollar sign. With no such prefix, or nothing after it, the result is
    // empty.
    const Case cases[] = {
        {"$Id: //depot/main/TarnBase/General/Autobuild/Autobuild.cpp#12 $", "main"},
        {"//depot/Release_1.2/TarnBase", "Release_1.2"},
        {"$Id: //depot/patch $", "patch"},
        {"//depot/", ""},
        {"no source control here", ""},
    };
    for (const Case& c : cases) {
        // Starts with text in it, so the cases expecting an empty branch pass only if the function
        // writes the terminator itself.
        char branch[64] = "junk";
        AutobuildBranchFromId(c.id, branch, sizeof branch);
        EXPECT_STREQ(branch, c.branch) << c.id;
    }
    // Five bytes hold four characters and the terminator, so a long name is cut to "Long" instead
    // of being refused.
    char small[5];
    AutobuildBranchFromId("//depot/LongBranchName/x", small, sizeof small);
    EXPECT_STREQ(small, "Long");
}

class BuildTimeTest : public testing::Test {
protected:
    // The executable path is process-wide and would otherwise carry over into later tests.
    void TearDown() override {
        Win32SetExecutablePath(nullptr);
        if (!mPath.empty()) std::remove(mPath.c_str());
    }

    // A file whose last write is at `when`, with the text expected for it.
    std::string MakeFile(time_t when, std::string& expected) {
        // The process id keeps test processes that run side by side from sharing a file.
        std::string path = testing::TempDir() + std::to_string(::getpid()) + "-buildtime_probe.bin";
        mPath = path;
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs("x", file);
        std::fclose(file);
        timeval times[2] = {{when, 0}, {when, 0}};
        // The times are set after the file is closed, since a later write would renew them. The
        // second entry is the modification time.
        utimes(path.c_str(), times);
        tm local;
        localtime_r(&when, &local);
        char text[64];
        // Day and month are not padded, while hours, minutes and seconds take two digits: 9
        // o'clock prints as 09. tm_mon counts from 0 and tm_year from 1900, hence the additions.
        std::snprintf(text, sizeof text, "on %d/%d/%d at %.2d:%.2d:%.2d", local.tm_mday, local.tm_mon + 1,
                      local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
        expected = text;
        return path;
    }

    std::string mPath;
};

TEST_F(BuildTimeTest, FileTimeIsFormattedInLocalTime) {
    std::string expected;
    TString path(MakeFile(1136214245, expected).c_str()); // early January 2006
    EXPECT_STREQ(GetBuildTimeString(&path).GetData(), expected.c_str());

    TString missing((testing::TempDir() + std::to_string(::getpid()) + "-no_such_file.exe").c_str());
    EXPECT_STREQ(GetBuildTimeString(&missing).GetData(), "<Buildtime Unavailable>");
}

TEST_F(BuildTimeTest, ExecutableTimeAndPath) {
    std::string expected;
    std::string path = MakeFile(1262347200, expected);
    Win32SetExecutablePath(path.c_str());
    TString exe;
    EXPECT_TRUE(GetExePath(exe));
    EXPECT_STREQ(exe.GetData(), path.c_str());
    // A null path stands for the running executable, so this has to match the file set above.
    EXPECT_STREQ(GetBuildTimeString(nullptr).GetData(), expected.c_str());

    Win32SetExecutablePath("");
    EXPECT_FALSE(GetExePath(exe));
    // On failure exe is overwritten with the error text, so the path from the earlier call does
    // not linger.
    EXPECT_STREQ(exe.GetData(), "<ERROR GETTING EXENAME>");
    EXPECT_STREQ(GetBuildTimeString(nullptr).GetData(), "<Buildtime Unavailable>");
}

TEST_F(BuildTimeTest, ModuleTimeOfLoadedAndMissingModules) {
    TString text("old");
    EXPECT_TRUE(GetModuleTimeString("TarnBase.dll", text));
    // rfind with position 0 is a starts-with test. The time itself depends on the module, so only
    // the prefix can be checked.
    EXPECT_EQ(std::string(text.GetData()).rfind("on ", 0), 0u) << text.GetData();

    EXPECT_FALSE(GetModuleTimeString("NotLoaded.dll", text));
    // Failure replaces the old text too, with a different wording from GetBuildTimeString.
    EXPECT_STREQ(text.GetData(), "No build time");
}

TEST(ComObjectsTest, InitialisesComOnce) {
    int before = Win32ComInitCount();
    EnsureComObjectsInitialised();
    int after = Win32ComInitCount();
    // An earlier caller in the same process may have initialised COM already, so the first call
    // may add one or nothing.
    EXPECT_LE(after - before, 1);
    EnsureComObjectsInitialised();
    EnsureComObjectsInitialised();
    EXPECT_EQ(Win32ComInitCount(), after);
}

// The answer script and the initial directory are shared by the whole process. They are cleared on
// both sides, so a test neither inherits nor leaves any.
class FileDialogTest : public testing::Test {
protected:
    void SetUp() override {
        Win32ClearFileDialogScript();
        TWindowsOpenFileDialog::SetInitialFileDirectory(TString());
    }
    void TearDown() override {
        Win32ClearFileDialogScript();
        TWindowsOpenFileDialog::SetInitialFileDirectory(TString());
    }
};

TEST_F(FileDialogTest, OpenOffersTheExtensionAndAllFiles) {
    // Answers are queued before the dialog opens; each call takes the next one.
    Win32PushFileDialogAnswer("/levels/island.lay");
    TString result("unchanged");
    TWindowsOpenFileDialog::Open("lay", "Load level", result);
    EXPECT_STREQ(result.GetData(), "/levels/island.lay");

    auto log = Win32FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    const Win32FileDialogCall& call = log[0];
    EXPECT_FALSE(call.save);
    EXPECT_EQ(call.title, "Load level");
    ASSERT_EQ(call.filters.size(), 2u);
    EXPECT_EQ(call.filters[0], std::make_pair(std::string("lay files (*.lay)"), std::string("*.lay")));
    EXPECT_EQ(call.filters[1], std::make_pair(std::string("All files (*.*)"), std::string("*.*")));
    // Filter indexes count from 1, so this preselects the pair for the given extension and not
    // "All files".
    EXPECT_EQ(call.filterIndex, 1u);
    EXPECT_EQ(call.flags, 0x801000u);
    EXPECT_EQ(call.structSize, OPENFILENAME_SIZE_VERSION_400A);
    EXPECT_EQ(call.maxFile, 256u);
    EXPECT_EQ(call.initialDir, "");
}

TEST_F(FileDialogTest, CancelOrAnOverlongAnswerLeavesTheResult) {
    Win32PushFileDialogAnswer(nullptr);
    // The answer has 1 + 300 + 4 = 305 characters, more than the 256-byte file buffer takes. The
    // dialog then counts as not confirmed, and Save treats it like the cancelled one before it.
    Win32PushFileDialogAnswer(("/" + std::string(300, 'p') + ".sav").c_str());
    TString result("unchanged");
    TWindowsOpenFileDialog::Save("sav", "Save game", result);
    TWindowsOpenFileDialog::Save("sav", "Save game", result);
    EXPECT_STREQ(result.GetData(), "unchanged");
    auto log = Win32FileDialogLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].save);
    EXPECT_FALSE(log[1].confirmed);
}

TEST_F(FileDialogTest, InitialDirectoryAndBufferLimits) {
    TWindowsOpenFileDialog::SetInitialFileDirectory("/saves");
    Win32PushFileDialogAnswer(nullptr);
    TString result;
    TWindowsOpenFileDialog::Open("sav", "Load", result);
    ASSERT_EQ(Win32FileDialogLog().size(), 1u);
    EXPECT_EQ(Win32FileDialogLog()[0].initialDir, "/saves");

    // A directory that does not fit the 256-byte buffer is not offered.
    TWindowsOpenFileDialog::SetInitialFileDirectory(std::string(256, 'd').c_str());
    TWindowsOpenFileDialog::Open("sav", "Load", result);
    ASSERT_EQ(Win32FileDialogLog().size(), 2u);
    EXPECT_EQ(Win32FileDialogLog()[1].initialDir, "");

    // 73 characters is the longest extension the filter list holds.
    std::string longest(73, 'e');
    // With n characters in the extension, both filter pairs and their terminators take 3n + 36
    // bytes: 255 for 73 characters and 258 for 74.
    TWindowsOpenFileDialog::Open(longest.c_str(), "Load", result);
    ASSERT_EQ(Win32FileDialogLog().size(), 3u);
    EXPECT_EQ(Win32FileDialogLog()[2].filters[1].second, "*.*");
    TWindowsOpenFileDialog::Open((longest + "e").c_str(), "Load", result);
    // The count stays at 3: with an extension that is too long no dialog is shown at all, unlike
    // the directory case, which only drops the directory.
    EXPECT_EQ(Win32FileDialogLog().size(), 3u);
}

TEST(StatusWindowTest, OpenReplacesAndCloseRemoves) {
    // The centring checks below count on a 1280 by 960 display, so a size set elsewhere must be
    // undone first.
    Win32ResetDisplaySize();
    TStatusWindow::Open("Loading %d%%", 50);
    HWND first = TStatusWindow::GetWindow();
    ASSERT_TRUE(TStatusWindow::IsOpen);
    EXPECT_TRUE(TStatusWindow::IsRegistered);
    Win32WindowInfo info;
    ASSERT_TRUE(Win32GetWindowInfo(first, &info));
    EXPECT_EQ(info.className, "MorvikStatusWindow");
    EXPECT_EQ(info.title, "Loading 50%");
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(info.style & (WS_POPUPWINDOW | WS_DLGFRAME), static_cast<DWORD>(WS_POPUPWINDOW | WS_DLGFRAME));
    // The window is centred: left is 490 and top is 455.
    EXPECT_EQ(info.rect.left, (1280 - 300) / 2);
    EXPECT_EQ(info.rect.top, (960 - 50) / 2);
    EXPECT_EQ(info.rect.right - info.rect.left, 300);
    EXPECT_EQ(info.rect.bottom - info.rect.top, 50);
    WNDCLASSEXA windowClass;
    ASSERT_TRUE(Win32GetClassInfo("MorvikStatusWindow", GetModuleHandleA(nullptr), &windowClass));
    EXPECT_EQ(windowClass.hbrBackground, GetStockObject(LTGRAY_BRUSH));

    TStatusWindow::Open("%s", std::string(2000, 'x').c_str());
    EXPECT_FALSE(IsWindow(first));
    ASSERT_TRUE(Win32GetWindowInfo(TStatusWindow::GetWindow(), &info));
    // The formatted text is cut to 1023 characters plus a terminator instead of overrunning. This
    // Open also destroyed the first window, so only one exists at a time.
    EXPECT_EQ(info.title.size(), 1023u);

    // The handle is kept from before Close, so that the window's end can be checked afterwards.
    HWND second = TStatusWindow::GetWindow();
    TStatusWindow::Close();
    EXPECT_FALSE(TStatusWindow::IsOpen);
    EXPECT_FALSE(IsWindow(second));
    int windows = Win32WindowCount();
    // Closing again with no window open must do nothing, which the unchanged window count shows.
    TStatusWindow::Close();
    EXPECT_EQ(Win32WindowCount(), windows);
}

// Loads a TBinaryDataFile from the given bytes.
TError LoadBytes(TBinaryDataFile& data, std::vector<unsigned char> bytes, bool ascii) {
    TFixedFileBuf file;
    // The file reads straight from the vector, which therefore has to stay alive until the load
    // returns.
    file.Open(bytes.data(), static_cast<int>(bytes.size()), 0x2);
    return ascii ? data.LoadAscii(&file) : data.LoadBinary(&file);
}

TEST(BinaryDataFileTest, LoadsAndSavesTheWholeBlock) {
    // A four-byte little-endian length, 5, comes before the payload, making 9 bytes in all. Both
    // load calls take this same layout.
    const std::vector<unsigned char> stored = {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    for (bool ascii : {false, true}) {
        TBinaryDataFile data;
        ASSERT_EQ(LoadBytes(data, stored, ascii).GetCode(), kErrOk);
        ASSERT_EQ(data.GetSize(), 5u);
        // After a load the cursor stands at the start of the data.
        EXPECT_EQ(data.GetCursor(), data.GetData());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetData()), 5), "hello");

        TManagedFileBuf out;
        out.Open(0x4, 0);
        ASSERT_EQ(data.SaveBinary(&out).GetCode(), kErrOk);
        ASSERT_EQ(out.GetPos(), 9);
        EXPECT_EQ(std::vector<unsigned char>(out.GetBuffer(), out.GetBuffer() + 9), stored);
        // Only the binary form can be saved; SaveAscii reports failure even though LoadAscii
        // works.
        EXPECT_EQ(data.SaveAscii(&out).GetCode(), kErrFail);
    }
    EXPECT_EQ(TBinaryDataFile::mFactory.GetTypeID(), TResource::StrToID("TBinaryDataFile"));
    EXPECT_STREQ(TBinaryDataFile::mFactory.GetTypeName().GetData(), "TBinaryDataFile");
}

TEST(BinaryDataFileTest, BrokenFilesFailAndLeaveItEmpty) {
    const std::vector<std::vector<unsigned char>> broken = {
        {},                            // no length
        {5, 0},                        // half a length
        {100, 0, 0, 0, 'a', 'b'},      // length past the end
        {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, // absurd length
    };
    for (const auto& bytes : broken) {
        TBinaryDataFile data;
        // A good load comes first, so the checks show that a failed load drops the old three bytes
        // instead of keeping them.
        ASSERT_EQ(LoadBytes(data, {3, 0, 0, 0, 'x', 'y', 'z'}, false).GetCode(), kErrOk);
        EXPECT_EQ(LoadBytes(data, bytes, false).GetCode(), kErrFail) << bytes.size();
        EXPECT_EQ(data.GetSize(), 0u);
        EXPECT_EQ(data.GetData(), nullptr);
    }
}

} // namespace
