/*
 * Writes archives through TPackedFileStorage and checks them both by reopening them and by looking
 * at the raw bytes; damaged archives are put together by hand with U32 and U64. The layout is a
 * 16-byte header (magic, version, directory offset), the file data, then a directory with a count
 * and one entry per file. Put and Get open, use and close a file in one step. Tests of the final
 * bytes close the writable archive first, because replaced and deleted data leaves the file only
 * then.
 */
#include "TarnBase/Resources/PackedFileStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TarnBase/Resources/ResourceStorage.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {
typedef TResourceStorage_I::TPath TPath;

// Puts the lowest byte first whatever the host's order: U32(16) is 10 00 00 00. The string may
// hold zero bytes, so its length and not a terminator marks the end.
std::string U32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
std::string U64(uint64_t v) { return U32(static_cast<uint32_t>(v)) + U32(static_cast<uint32_t>(v >> 32)); }
// Copies the bytes because an offset such as 26 is not aligned for a uint32_t. The result is in
// host order, so it agrees with U32 on a little-endian machine; `at` + 4 must not pass the end of
// `s`.
uint32_t ReadU32(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// An empty file skips Write and is made by opening and closing alone. CloseFile runs even when
// Write fails, so an opened file is given back either way.
bool Put(TResourceStorage_I& archive, const char* path, const std::string& data) {
    TFileObj* file = archive.OpenFile(TPath(path), TFileObj::FlagWriteable);
    if (!file) return false;
    bool ok = data.empty() || file->Write(data.data(), static_cast<int>(data.size()));
    archive.CloseFile(file);
    return ok;
}

std::string Get(TResourceStorage_I& archive, const char* path) {
    TFileObj* file = archive.OpenFile(TPath(path), TFileObj::FlagReadable);
    if (!file) return "<none>";
    std::string data(static_cast<size_t>(file->Length()), '\0');
    int got = data.empty() ? 0 : file->Read(data.data(), static_cast<int>(data.size()));
    archive.CloseFile(file);
    data.resize(static_cast<size_t>(std::max(got, 0)));
    return data;
}

class TCollect : public TResourceStorageVisitor {
public:
    bool Visit(TResourceStorage_I*, const char* path) override {
        mPaths.push_back(path);
        return true;
    }
    std::vector<std::string> mPaths;
};

// GoogleTest builds a new fixture for each test, so each has its own scratch directory. Path
// leaves out the extension; the archive adds ".erb", the name that Bytes reads.
class PackedFileStorageTest : public testing::Test {
protected:
    TPath Path() const { return TPath((mDir / "pack").c_str()); }
    std::string Bytes() const { return mDir.ReadFile("pack.erb"); }
    TScratchDir mDir;
};
} // namespace

TEST_F(PackedFileStorageTest, AnEmptyArchiveIsTwentyBytes) {
    TPackedFileStorage archive;
    ASSERT_TRUE(archive.Create(Path()));
    EXPECT_STREQ(archive.GetPath(), (mDir / "pack.erb").c_str());
    ASSERT_TRUE(archive.Close());
    // The explicit length 8 keeps the zero bytes of the version in the string. The directory
    // offset is 16 because the directory follows the header at once, and the count is 0.
    EXPECT_EQ(Bytes(), std::string("\x4B\x43\x41\x50\x02\0\0\0", 8) + U64(16) + U32(0));
    TPackedFileStorage again;
    ASSERT_TRUE(again.Open(TPath((mDir / "pack.erb").c_str()), true)); // ".erb" is not added twice
    EXPECT_EQ(again.GetFileSize(TPath("x")), 0);
}

TEST_F(PackedFileStorageTest, OneFileLayout) {
    TPackedFileStorage archive;
    ASSERT_TRUE(archive.Create(Path()));
    ASSERT_TRUE(Put(archive, "dir/ten.bin", "0123456789"));
    ASSERT_TRUE(archive.Close());
    std::string bytes = Bytes();
    // Header 16, data 10, count 4, path 12 with its terminator, size 4, offset 8 and time 8 make
    // 62 bytes. The directory therefore starts at 26, the path at 30, the size at 42 and the data
    // offset at 46.
    ASSERT_EQ(bytes.size(), 16u + 10u + 4u + 12u + 4u + 8u + 8u);
    EXPECT_EQ(ReadU32(bytes, 4), 2u);
    EXPECT_EQ(ReadU32(bytes, 8), 26u);
    EXPECT_EQ(bytes.substr(16, 10), "0123456789");
    EXPECT_EQ(ReadU32(bytes, 26), 1u);
    EXPECT_EQ(bytes.substr(30, 12), std::string("dir/ten.bin\0", 12));
    EXPECT_EQ(ReadU32(bytes, 42), 10u);
    EXPECT_EQ(ReadU32(bytes, 46), 16u);
}

TEST_F(PackedFileStorageTest, WrittenFilesReadBackReadOnly) {
    std::string binary;
    // Since 7 is odd, 300 steps pass through all 256 byte values, zero included.
    for (int i = 0; i < 300; ++i) binary += static_cast<char>(i * 7);
    {
        TPackedFileStorage archive;
        ASSERT_TRUE(archive.Open(Path(), false)); // a missing writable archive is made
        ASSERT_TRUE(Put(archive, "./a/one.txt", "first file"));
        ASSERT_TRUE(Put(archive, "./a/b/two.dat", binary));
        ASSERT_TRUE(Put(archive, "./empty", ""));
        ASSERT_TRUE(archive.Flush());
        EXPECT_EQ(Bytes().size(), static_cast<size_t>(std::filesystem::file_size(mDir / "pack.erb")));
    }
    TPackedFileStorage archive;
    ASSERT_TRUE(archive.Open(Path(), true));
    TCollect visitor;
    EXPECT_TRUE(archive.EnumerateFiles(visitor));
    std::sort(visitor.mPaths.begin(), visitor.mPaths.end());
    EXPECT_EQ(visitor.mPaths, (std::vector<std::string>{"./a/b/two.dat", "./a/one.txt", "./empty"}));
    EXPECT_EQ(Get(archive, "./a/one.txt"), "first file");
    EXPECT_EQ(Get(archive, "./A/B/TWO.DAT"), binary); // paths ignore letter case
    EXPECT_EQ(Get(archive, "./empty"), "");
    EXPECT_EQ(Get(archive, "./missing"), "<none>");
    EXPECT_EQ(archive.OpenFile(TPath("./a/one.txt"), TFileObj::FlagWriteable), nullptr);
    EXPECT_FALSE(archive.DeleteFile(TPath("./a/one.txt")));
    EXPECT_EQ(archive.GetFileSize(TPath("./a/b/two.dat")), 300);

    // Windows are pooled: two readers at once, then reuse.
    TFileObj* one = archive.OpenFileByID(HashResourcePath("./a/one.txt"), TFileObj::FlagReadable);
    TFileObj* two = archive.OpenFileDirect(TPath("./a/b/two.dat"), TFileObj::FlagReadable);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    archive.CloseFile(one);
    TFileObj* again = archive.OpenFile(TPath("./empty"), TFileObj::FlagReadable);
    // The closed window is handed out again, now for another file, so a TFileObj pointer must not
    // be used after CloseFile.
    EXPECT_EQ(again, one);
    archive.CloseFile(again);
    archive.CloseFile(two);

    TPath host;
    uint64_t offset = 0;
    uint32_t length = 0;
    ASSERT_TRUE(archive.GetFileLocation(TPath("./a/one.txt"), host, offset, length));
    // File data is stored as it was written, so host path, offset and length are enough to read it
    // without the archive class.
    EXPECT_EQ(Bytes().substr(static_cast<size_t>(offset), length), "first file");
}

TEST_F(PackedFileStorageTest, ReplacedAndDeletedFilesArePackedAwayOnClose) {
    TPackedFileStorage archive;
    ASSERT_TRUE(archive.Create(Path()));
    ASSERT_TRUE(Put(archive, "keep", "KEEP"));
    ASSERT_TRUE(Put(archive, "same", "old data"));
    ASSERT_TRUE(Put(archive, "gone", "deleted"));
    // Replacing leaves "old data" behind as dead bytes, as DeleteFile does with "deleted". They
    // stay until Close packs the archive.
    ASSERT_TRUE(Put(archive, "same", "new"));
    EXPECT_TRUE(archive.DeleteFile(TPath("gone")));
    EXPECT_FALSE(archive.DeleteFile(TPath("gone")));
    EXPECT_TRUE(archive.IsCompactionNeeded());
    TFileTime stamp(0x01D1111111111111ull);
    ASSERT_TRUE(archive.SetFileTime(TPath("keep"), stamp));
    ASSERT_TRUE(archive.Close());

    std::string bytes = Bytes();
    // The 7 data bytes are "KEEP" and "new" (4 + 3). Each of the two entries takes 5 bytes of
    // terminated name and 20 of size, offset and time, so the whole file is 77 bytes.
    EXPECT_EQ(bytes.size(), 16u + 7u + 4u + (5 + 20) * 2u);
    EXPECT_EQ(bytes.find("old data"), std::string::npos);
    EXPECT_EQ(bytes.find("deleted"), std::string::npos);
    TPackedFileStorage reopened;
    ASSERT_TRUE(reopened.Open(Path(), true));
    EXPECT_EQ(Get(reopened, "same"), "new");
    EXPECT_EQ(Get(reopened, "keep"), "KEEP");
    EXPECT_FALSE(reopened.FileExists(TPath("gone")));
    TFileTime kept;
    ASSERT_TRUE(reopened.GetFileTime(TPath("keep"), kept));
    EXPECT_EQ(kept, stamp);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir.Path()), {}), 1); // no temporary left
}

TEST_F(PackedFileStorageTest, ReadingAFileOfAWritableArchiveWritesItBack) {
    TPackedFileStorage archive;
    ASSERT_TRUE(archive.Create(Path()));
    ASSERT_TRUE(Put(archive, "f", "data"));
    ASSERT_TRUE(archive.Flush());
    EXPECT_EQ(Get(archive, "f"), "data");
    // The read alone makes compaction necessary: closing a file of a writable archive stores it
    // afresh and leaves the earlier copy behind.
    EXPECT_TRUE(archive.IsCompactionNeeded());
    TFileObj* readWrite = archive.OpenFile(TPath("f"), TFileObj::FlagReadable | TFileObj::FlagWriteable);
    ASSERT_NE(readWrite, nullptr);
    char existing[4];
    // Reading 4 bytes moves the position to the end, so the Write below adds to the data instead
    // of overwriting it.
    ASSERT_EQ(readWrite->Read(existing, 4), 4);
    ASSERT_TRUE(readWrite->Write("+more", 5));
    archive.CloseFile(readWrite);
    ASSERT_TRUE(archive.Close());
    TPackedFileStorage reopened;
    ASSERT_TRUE(reopened.Open(Path(), true));
    EXPECT_EQ(Get(reopened, "f"), "data+more");
}

TEST_F(PackedFileStorageTest, DamagedArchivesAreRefusedWithAnError) {
    const std::string magic("\x4B\x43\x41\x50", 4);
    const std::string entry = std::string("file\0", 5);
    // Where the directory starts at 20, files may use only bytes 16 to 19. In "size wraps", offset
    // plus size overflows 64 bits and comes to 15, which is below 20, so a check that simply adds
    // the two would accept the entry.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty file", "", nullptr},
        {"cut header", magic + U32(2) + U32(16), "shorter than its 20-byte header"},
        {"interrupted", magic + U32(0xFFFFFFFF) + U64(16) + U32(0), "not closed properly"},
        {"directory past the end", magic + U32(2) + U64(4000) + U32(0), "directory offset 4000 lies outside"},
        {"directory before the data", magic + U32(2) + U64(3) + U32(0), "directory offset 3 lies outside"},
        {"count too large", magic + U32(2) + U64(16) + U32(0x10000000), "claims 268435456 files"},
        {"data past the directory", magic + U32(2) + U64(20) + "abcd" + U32(1) + entry + U32(1000) + U64(16) + U64(0),
         "claims 1000 bytes at offset 16"},
        {"data in the header", magic + U32(2) + U64(20) + "abcd" + U32(1) + entry + U32(4) + U64(2) + U64(0),
         "claims 4 bytes at offset 2"},
        {"size wraps",
         magic + U32(2) + U64(20) + "abcd" + U32(1) + entry + U32(0xFFFFFFFF) + U64(0xFFFFFFFF00000010ull) + U64(0),
         "claims 4294967295 bytes"},
        {"path without end", magic + U32(2) + U64(16) + U32(1) + "nameeeeeeeeeeeeeeeeeeeeeeeeeee", "path runs past"},
        {"entry cut short",
         magic + U32(2) + U64(16) + U32(1) + "namenamena" + std::string(1, '\0') + U32(1) + U64(16) + "xx",
         "cut short"},
    };
    for (const Case& c : cases) {
        mDir.WriteFile("pack.erb", c.bytes);
        // The capture has to be in place before Open, since its text is checked afterwards. A null
        // message means that only the refusal is checked.
        TDebugCapture capture;
        TPackedFileStorage archive;
        EXPECT_FALSE(archive.Open(Path(), true)) << c.what;
        if (c.message) {
            EXPECT_NE(capture.Text().find(mDir / "pack.erb"), std::string::npos) << c.what << ": " << capture.Text();
            EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.what << ": " << capture.Text();
        }
    }
}

TEST_F(PackedFileStorageTest, AWritableArchiveThatCannotBeReadStartsAnewAndKeepsTheOld) {
    std::string damaged = std::string("\x4B\x43\x41\x50", 4) + U32(0xFFFFFFFF) + U64(16) + U32(0) + "precious";
    mDir.WriteFile("pack.erb", damaged);
    TPackedFileStorage archive;
    // Opening for writing succeeds where a read-only open of such a file is refused: the damaged
    // file is set aside and an empty archive takes its name, hence the 20 bytes after Close.
    ASSERT_TRUE(archive.Open(Path(), false));
    ASSERT_TRUE(archive.Close());
    EXPECT_EQ(Bytes().size(), 20u);
    EXPECT_EQ(mDir.ReadFile("pack.erb.damaged"), damaged);

    // A second damaged archive keeps a copy of its own beside the first.
    std::string again = damaged + "second";
    mDir.WriteFile("pack.erb", again);
    TPackedFileStorage second;
    ASSERT_TRUE(second.Open(Path(), false));
    ASSERT_TRUE(second.Close());
    EXPECT_EQ(mDir.ReadFile("pack.erb.damaged"), damaged);
    EXPECT_EQ(mDir.ReadFile("pack.erb.damaged.2"), again);
}

TEST_F(PackedFileStorageTest, PathsThatLeaveTheArchiveAreRefused) {
    {
        TPackedFileStorage archive;
        ASSERT_TRUE(archive.Create(Path()));
        TDebugCapture capture;
        EXPECT_EQ(archive.OpenFile(TPath("../../etc/evil"), TFileObj::FlagWriteable), nullptr);
        EXPECT_NE(capture.Text().find("../../etc/evil"), std::string::npos);
        ASSERT_TRUE(Put(archive, "good", "g"));
        ASSERT_TRUE(archive.Close());
    }
    // An archive made elsewhere that lists such a path: that entry is left out.
    std::string bytes = Bytes();
    size_t at = bytes.find("good");
    ASSERT_NE(at, std::string::npos);
    // The stored data is just "g", so the first "good" is the path in the directory. "/abs" has
    // the same length, which keeps every size and offset in the archive right.
    std::string evil = bytes.substr(0, at) + std::string("/abs", 4) + bytes.substr(at + 4);
    mDir.WriteFile("pack.erb", evil);
    TDebugCapture capture;
    TPackedFileStorage archive;
    ASSERT_TRUE(archive.Open(Path(), true));
    EXPECT_FALSE(archive.FileExists(TPath("/abs")));
    EXPECT_NE(capture.Text().find("\"/abs\""), std::string::npos) << capture.Text();
}

// An archive whose directory sits just under the 2 GB limit (a sparse file):
// a new file whose first write is refused must not leave an entry without
// data behind, or the archive would no longer open.
TEST_F(PackedFileStorageTest, ANewFileRefusedAtTheSizeLimitLeavesTheArchiveReadable) {
    // This is 256 below 2^31, so 512 bytes placed from here would end at 0x80000100, past the
    // limit.
    const uint64_t directory = 0x7FFFFF00ull;
    {
        std::ofstream out(mDir / "pack.erb", std::ios::binary);
        out << "KCAP" << U32(2) << U64(directory) << "hello";
        // Seeking past the end before writing leaves a hole, so the file spans nearly 2 GB but
        // takes little disk space where the file system supports sparse files.
        out.seekp(static_cast<std::streamoff>(directory));
        out << U32(1) << std::string("./a.txt\0", 8) << U32(5) << U64(16) << U64(0);
    }
    {
        TPackedFileStorage archive;
        ASSERT_TRUE(archive.Open(Path(), false));
        // Put returns true although nothing is kept, so its result does not show the refusal; the
        // Get after it does.
        EXPECT_TRUE(Put(archive, "./new.bin", std::string(512, 'n')));
        EXPECT_EQ(Get(archive, "./new.bin"), "<none>");
        ASSERT_TRUE(archive.Close());
    }
    TPackedFileStorage archive;
    // Read-only is the strict check: a writable open would set an unreadable archive aside and
    // start an empty one.
    ASSERT_TRUE(archive.Open(Path(), true));
    EXPECT_EQ(Get(archive, "./a.txt"), "hello");
    EXPECT_EQ(Get(archive, "./new.bin"), "<none>");
}
