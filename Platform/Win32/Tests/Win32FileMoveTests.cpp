// MoveFileExA of the Win32 stand-in: replacing, refusing, read-only names.
#include <gtest/gtest.h>

#include "Platform/Win32/windows.h"
#include "TestSupport/ScratchDir.h"

TEST(Win32FileMove, ReplacesOnlyWhenAskedAndAllowed) {
    TScratchDir dir;
    std::string from = dir / "from.txt", to = dir / "to.txt";
    dir.WriteFile("from.txt", "new");
    dir.WriteFile("to.txt", "old");

    // Without the replace flag an existing target stops the move and the source stays for the next
    // attempts.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // The replace flag does not override a read-only target. The attribute is cleared afterwards,
    // so that the next refusal can come from the folder alone.
    ASSERT_TRUE(SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL));

    // A read-only folder refuses the move although both files are writable.
    ASSERT_TRUE(SetFileAttributesA(dir.Path().c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(SetFileAttributesA(dir.Path().c_str(), FILE_ATTRIBUTE_NORMAL));

    // Backslashes and another letter case find the files.
    std::string mixed = dir.Path() + "\\FROM.TXT";
    EXPECT_TRUE(MoveFileExA(mixed.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(dir.ReadFile("to.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(from));
    // The move above took the source away, so repeating it reports a missing file, not a problem
    // with the target.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
