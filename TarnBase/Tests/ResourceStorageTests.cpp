/*
 * Tests the storage layer under the banks: the hash that identifies a path, the check that keeps
 * paths below a root, the choice of storage by kind, and the directory storage working on real
 * files. The directory tests open a writable storage on a fresh scratch directory and compare what
 * it reports with what is on disk. Names are remembered by hash, so spellings that differ only in
 * case count as one file, though the file is opened under the spelling first remembered.
 */
#include "TarnBase/Resources/ResourceStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Files/FileTime.h"
#include "TarnBase/Resources/PackedFileStorage.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {
typedef TResourceStorage_I::TPath TPath;

// Gathers the visited paths and can end the walk early. Visit returns false once stopAfter paths
// are in, so 1 stops at the first; a negative value means no limit.
class TCollect : public TResourceStorageVisitor {
public:
    explicit TCollect(int stopAfter = -1) : mStopAfter(stopAfter) {}
    bool Visit(TResourceStorage_I*, const char* path) override {
        mPaths.push_back(path);
        return mStopAfter < 0 || static_cast<int>(mPaths.size()) < mStopAfter;
    }
    std::vector<std::string> mPaths;
    int mStopAfter;
};

std::string ReadAll(TResourceStorage_I& storage, const char* path) {
    TFileObj* file = storage.OpenFile(TPath(path), TFileObj::FlagReadable);
    if (!file) return "<none>";
    std::string data(static_cast<size_t>(file->Length()), '\0');
    int got = file->Read(data.data(), file->Length());
    storage.CloseFile(file);
    data.resize(static_cast<size_t>(got < 0 ? 0 : got));
    return data;
}
} // namespace

TEST(HashResourcePath, LowerCasedFnv1WithSignedBytes) {
    // With no bytes to mix in, the result is the hash's starting value.
    EXPECT_EQ(HashResourcePath(""), 0x811c9dc5u);
    EXPECT_EQ(HashResourcePath("Textures/Wall.TGA"), HashResourcePath("textures/wall.tga"));
    EXPECT_EQ(HashResourcePath("textures/wall.tga"), TResource::StrToID("textures/wall.tga"));
    // A byte of 0x80 or more enters sign-extended.
    uint32_t expected = (0x811c9dc5u * 16777619u) ^ 0xFFFFFFE9u;
    // One byte means one step: multiply the starting value by the prime, then xor. Were bytes
    // taken as unsigned, the xor would use 0x000000E9 and the upper 24 bits would differ.
    EXPECT_EQ(HashResourcePath("\xE9"), expected);
}

TEST(CheckResourcePath, RefusesPathsThatLeaveTheRoot) {
    // Only a whole ".." component is refused, so "a..b" and "..x" pass. "a/.." is refused although
    // it would lead back to the root itself: the components are judged, not the place they end at.
    struct Case {
        const char* path;
        bool safe;
    } cases[] = {
        {"./textures/a.tga", true},
        {"a..b/c", true},
        {"..x/y", true},
        {"", true},
        {"../a", false},
        {"a/../../b", false},
        {"a\\..\\b", false},
        {"/etc/passwd", false},
        {"\\root", false},
        {"C:\\windows", false},
        {"a/..", false},
    };
    TDebugCapture capture;
    for (const Case& c : cases) EXPECT_EQ(CheckResourcePath(c.path, "list.erl"), c.safe) << c.path;
    EXPECT_NE(capture.Text().find("Error in list.erl: path \"../a\""), std::string::npos) << capture.Text();
}

TEST(CreateResourceStorage, KindOneIsAnArchiveAnyOtherADirectory) {
    for (int kind : {0, 1, 2, 7, -1}) {
        // The caller owns the new storage. Unknown kinds such as 7 or -1 give a directory and not
        // null.
        std::unique_ptr<TResourceStorage_I> storage(CreateResourceStorage(kind));
        EXPECT_EQ(storage->GetStorageKind(), kind == 1 ? 1 : 0) << kind;
    }
}

class DirectoryStorageTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mStorage.Open(TPath(mDir.Path().c_str()), false)); }
    TScratchDir mDir;
    // Declared after mDir, so it is destroyed first, while its directory still exists.
    TDirectoryResourceStorage mStorage;
};

TEST_F(DirectoryStorageTest, OpenMakesTheRootAbsoluteAndNeedsADirectory) {
    std::string root(mStorage.GetPath().begin());
    EXPECT_EQ(root.back(), '/');
    EXPECT_EQ(root.front(), '/');
    TDirectoryResourceStorage missing;
    EXPECT_FALSE(missing.Open(TPath((mDir / "nowhere").c_str()), false));
}

TEST_F(DirectoryStorageTest, WritingCreatesDirectoriesAndReadsBack) {
    // Neither "new" nor "new/deeper" exists yet; opening for writing has to create both.
    TFileObj* file = mStorage.OpenFile(TPath("new/deeper/file.txt"), TFileObj::FlagWriteable);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("hello", 5));
    mStorage.CloseFile(file);
    EXPECT_EQ(mDir.ReadFile("new/deeper/file.txt"), "hello");
    EXPECT_TRUE(mStorage.FileExists(TPath("new/deeper/file.txt")));
    EXPECT_FALSE(mStorage.FileExists(TPath("new/deeper")));
    EXPECT_FALSE(mStorage.FileExists(TPath("missing/file.txt")));
    EXPECT_EQ(mStorage.GetFileSize(TPath("new/deeper/file.txt")), 5);
    // A missing file has size 0, just like an empty one, so the size alone cannot show that a file
    // exists.
    EXPECT_EQ(mStorage.GetFileSize(TPath("missing.txt")), 0);

    TFileTime time(0x01D0000000000000ull);
    ASSERT_TRUE(mStorage.SetFileTime(TPath("new/deeper/file.txt"), time));
    TFileTime read;
    ASSERT_TRUE(mStorage.GetFileTime(TPath("new/deeper/file.txt"), read));
    // Allows a difference of one unit, because the host's file system may round the time it
    // stores.
    EXPECT_TRUE(read.IsEqual(time, 1));
    EXPECT_FALSE(mStorage.GetFileTime(TPath("missing.txt"), read));

    EXPECT_TRUE(mStorage.DeleteFile(TPath("new/deeper/file.txt")));
    EXPECT_FALSE(mStorage.FileExists(TPath("new/deeper/file.txt")));
}

TEST_F(DirectoryStorageTest, ReadOnlyRefusesWritesAndPathsStayInsideTheRoot) {
    mDir.WriteFile("a.txt", "A");
    TDirectoryResourceStorage readOnly;
    ASSERT_TRUE(readOnly.Open(TPath(mDir.Path().c_str()), true));
    EXPECT_EQ(readOnly.OpenFile(TPath("b.txt"), TFileObj::FlagWriteable), nullptr);
    // Appending is refused as writing is, even though a.txt exists and can be read.
    EXPECT_EQ(readOnly.OpenFile(TPath("a.txt"), TFileObj::FlagAppend), nullptr);
    EXPECT_EQ(ReadAll(readOnly, "a.txt"), "A");

    mDir.WriteFile("outside.txt", "secret");
    TDirectoryResourceStorage inner;
    mDir.WriteFile("sub/x.txt", "x");
    ASSERT_TRUE(inner.Open(TPath((mDir / "sub").c_str()), false));
    TDebugCapture capture;
    // The file does exist next to the root "sub", so the refusal comes from the path check and not
    // from a missing file. Reading, writing, deleting and asking for existence all have to apply
    // that check.
    EXPECT_EQ(inner.OpenFile(TPath("../outside.txt"), TFileObj::FlagReadable), nullptr);
    EXPECT_EQ(inner.OpenFile(TPath("../escape.txt"), TFileObj::FlagWriteable), nullptr);
    EXPECT_FALSE(inner.DeleteFile(TPath("../outside.txt")));
    EXPECT_FALSE(inner.FileExists(TPath("../outside.txt")));
    EXPECT_NE(capture.Text().find("\"../outside.txt\""), std::string::npos);
    EXPECT_EQ(mDir.ReadFile("outside.txt"), "secret");
}

TEST_F(DirectoryStorageTest, RememberedNamesKeepTheFirstOfAHash) {
    mDir.WriteFile("Data/one.txt", "1");
    mStorage.AddFileName(TPath("Data/one.txt"));
    // Where file names are case-sensitive, taking over this second spelling would make
    // OpenFileByID look for a file that is not there.
    mStorage.AddFileName(TPath("data/ONE.txt")); // same hash: the first stays
    uint32_t hash = HashResourcePath("data/one.txt");
    EXPECT_STREQ(mStorage.GetFileNameByID(hash), "Data/one.txt");
    TFileObj* file = mStorage.OpenFileByID(hash, TFileObj::FlagReadable);
    ASSERT_NE(file, nullptr);
    mStorage.CloseFile(file);
    EXPECT_EQ(mStorage.OpenFileByID(12345, TFileObj::FlagReadable), nullptr);
    EXPECT_STREQ(mStorage.GetFileNameByID(12345), "");

    TPath host;
    // Starts at 1, and length at 0, so that the values checked below can only come from the call.
    uint64_t offset = 1;
    uint32_t length = 0;
    ASSERT_TRUE(mStorage.GetFileLocationByID(hash, host, offset, length));
    EXPECT_EQ(std::string(host.begin()), std::string(mStorage.GetPath().begin()) + "Data/one.txt");
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(length, 0xFFFFFFFFu);
    // Removal goes by hash too, so a third spelling takes away the name stored as "Data/one.txt".
    mStorage.RemoveFileName(TPath("DATA/one.txt"));
    EXPECT_FALSE(mStorage.GetFileLocationByID(hash, host, offset, length));
}

TEST_F(DirectoryStorageTest, EnumerationSkipsDotDirectoriesButNotDotFiles) {
    mDir.WriteFile("b.txt", "");
    mDir.WriteFile(".hidden", "");
    mDir.WriteFile("sub/c.txt", "");
    mDir.WriteFile(".svn/entries", "");
    TCollect all;
    EXPECT_TRUE(mStorage.EnumerateFiles(all));
    // The order in which a directory is listed is not fixed, so the paths are sorted before
    // comparing. Each is relative to the root and starts with "./".
    std::sort(all.mPaths.begin(), all.mPaths.end());
    EXPECT_EQ(all.mPaths, (std::vector<std::string>{"./.hidden", "./b.txt", "./sub/c.txt"}));
    TCollect first(1);
    // EnumerateFiles passes the visitor's refusal on: false means the walk was cut short, here
    // after one path.
    EXPECT_FALSE(mStorage.EnumerateFiles(first));
    EXPECT_EQ(first.mPaths.size(), 1u);
}
