// Files written through a temporary beside them: a complete file replaces
// the old one, anything else leaves it as it was.
#include "TarnBase/Files/SafeFileWriter.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps line endings as they are, so the comparisons below work byte for byte. A file
// that cannot be opened gives an empty string, just as an empty file does.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SafeFileWriter, ACommittedFileReplacesTheOldOne) {
    TScratchDir dir;
    std::string target = dir / "save.txt";
    dir.WriteFile("save.txt", "old");
    TSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(target.c_str()));
    EXPECT_TRUE(std::filesystem::exists(target + ".tmp"));
    // The new text goes to target + ".tmp", so until Commit a reader of the target still sees the
    // complete old file.
    EXPECT_EQ(Contents(target), "old") << "nothing changes before the commit";
    ASSERT_TRUE(writer.GetFile()->Write("new text", 8));
    EXPECT_TRUE(writer.AllWritten());
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(Contents(target), "new text");
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    // A successful commit uses up the open file: with no temporary left, a second call returns
    // false.
    EXPECT_FALSE(writer.Commit()) << "nothing left to commit";
}

// Small writes are gathered and large ones pass straight through: the file
// holds every byte in order, and the position counts what is still gathered.
TEST(SafeFileWriter, SmallAndLargeWritesKeepTheirOrder) {
    TScratchDir dir;
    std::string target = dir / "save.txt";
    TSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(target.c_str()));
    std::string expected;
    // Pieces 7, 507 and 1007 are 70000 letters long and the rest are a number and a comma, so both
    // ways of writing alternate. The loop ends after piece 1007, at 213919 bytes.
    for (int i = 0; expected.size() < 200000; ++i) {
        std::string piece = i % 500 == 7 ? std::string(70000, char('a' + i % 26)) : std::to_string(i) + ",";
        ASSERT_TRUE(writer.GetFile()->Write(piece.data(), int(piece.size())));
        expected += piece;
        ASSERT_EQ(writer.GetFile()->GetPos(), int(expected.size()));
    }
    // This call has to come before the size check, because small pieces may still be in memory and
    // missing from the temporary.
    EXPECT_TRUE(writer.AllWritten());
    EXPECT_EQ(std::filesystem::file_size(target + ".tmp"), expected.size()) << "AllWritten writes the buffer";
    ASSERT_TRUE(writer.GetFile()->Write("end", 3));
    EXPECT_TRUE(writer.GetFile()->Flush());
    EXPECT_EQ(std::filesystem::file_size(target + ".tmp"), expected.size() + 3) << "a flush writes the buffer";
    ASSERT_TRUE(writer.GetFile()->Write("!", 1));
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(Contents(target), expected + "end!");
}

TEST(SafeFileWriter, AnAbandonedOrUnopenedFileLeavesTheOldOne) {
    TScratchDir dir;
    std::string target = dir / "save.txt";
    dir.WriteFile("save.txt", "old");
    {
        // The inner scope makes the destructor run before the checks. No Commit is called, so the
        // destructor must delete the temporary and leave the target alone.
        TSafeFileWriter writer;
        ASSERT_TRUE(writer.Open(target.c_str()));
        writer.GetFile()->Write("half", 4);
    } // going out of scope abandons it
    EXPECT_EQ(Contents(target), "old");
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));

    // A directory that already has the temporary's name makes Open fail. Commit must then fail
    // too, without touching the old file.
    std::filesystem::create_directories(target + ".tmp");
    TSafeFileWriter blocked;
    EXPECT_FALSE(blocked.Open(target.c_str()));
    EXPECT_FALSE(blocked.Commit());
    EXPECT_EQ(Contents(target), "old");

    // Open does not create missing parent directories; it returns false.
    TSafeFileWriter nowhere;
    EXPECT_FALSE(nowhere.Open((dir / "missing/dir/x.txt").c_str()));
}

} // namespace
