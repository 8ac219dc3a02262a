/*
 * Tests the file classes that share the TFileObj interface: buffers in memory, a sink that only
 * counts, files on disk and a window into a disk file. A typical test opens an object with a word
 * of mode flags, moves the position by reading, writing and seeking, then checks the data, the
 * position and the end-of-file state. Here 2 opens for reading, 4 for writing and 6 for both,
 * while higher bits choose how the data is transferred. The classes differ in when they report the
 * end and which seeks they accept, so a result for one doesn't carry over to another.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TestSupport/ScratchDir.h"

namespace {

std::string Pattern(int size) {
    std::string bytes(static_cast<size_t>(size), 0);
    // i * 7 alone repeats every 256 bytes, which would hide a read from the wrong chunk. The i /
    // 251 term shifts each repeat: byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1.
    for (int i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

TEST(TFileObj, FlagsQueriesAndPrivateHalf) {
    TNullFile file;
    EXPECT_EQ(file.GetFlags(), 0u);
    file.SetBad().SetSequential();
    // The query returns the flag's own bit, not 1, so callers may test it for non-zero but not
    // compare it with true.
    EXPECT_EQ(file.IsBad(), 0x40);
    EXPECT_EQ(file.IsSequential(), 0x100);
    // 0x12345 is cut to 0x2345 and moved to the upper half, while the flags 0x40 and 0x100 set
    // before stay in the lower half.
    EXPECT_EQ(file.SetPrivateFlags(0x12345), 0x23450140u); // only the low 16 bits of the value
    EXPECT_EQ(file.GetPrivateFlags(), 0x2345u);
    file.ClearBad();
    EXPECT_EQ(file.IsBad(), 0);
    file.ClearAll();
    EXPECT_EQ(file.GetFlags(), 0u);
}

TEST(TFixedFileBuf, ReadsToTheEndMarkerAndBoundsSeeksAndWrites) {
    unsigned char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    TFixedFileBuf file;
    ASSERT_TRUE(file.Open(data, 10, 2));
    EXPECT_FALSE(file.Open(data, 10, 2)); // already open
    unsigned char out[16];
    EXPECT_EQ(file.Read(out, 10), 10);
    // Reading exactly up to the end doesn't set the end state. Only the next read, which finds
    // nothing, does.
    EXPECT_FALSE(file.AtEOF());
    EXPECT_EQ(file.Read(out, 1), 0);
    EXPECT_TRUE(file.AtEOF());
    // The position has to stay on an existing byte, so 10 is refused in a buffer of 10. An offset
    // from SeekEnd counts backwards: 1 gives position 9.
    EXPECT_FALSE(file.Seek(10, TFileObj::SeekStart));
    EXPECT_TRUE(file.Seek(1, TFileObj::SeekEnd));
    EXPECT_EQ(file.GetPos(), 9);
    EXPECT_EQ(file.GetFileName(), "FixedFileBuf");
    file.Close();

    ASSERT_TRUE(file.Open(data, 10, 4));
    EXPECT_TRUE(file.Write("abcdefgh", 8));
    EXPECT_FALSE(file.Write("xyz", 3)); // does not fit: nothing is written
    // The buffer is the caller's array itself, so a partly done write would show here. Bytes 8 and
    // 9 are still free, which is why the two-byte write below fits.
    EXPECT_EQ(data[8], 8);
    EXPECT_TRUE(file.Write("xy", 2));
}

TEST(TManagedFileBuf, GrowsByHalfFrom256AndTruncatesOnWrite) {
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    EXPECT_TRUE(file.Write("a", 1));
    // The first byte written already allocates 256, so small files don't grow again at once.
    EXPECT_EQ(file.GetAllocated(), 256);
    std::string big = Pattern(100);
    ASSERT_TRUE(file.Seek(0, TFileObj::SeekStart));
    file.Write(big.data(), 100);
    ASSERT_TRUE(file.Seek(2, TFileObj::SeekStart));
    EXPECT_TRUE(file.Write("12345", 5));
    // A write ends the file where it stops: 2 + 5 = 7, and the other 93 of the earlier 100 bytes
    // are cut off.
    EXPECT_EQ(file.Length(), 7);
    file.Write(Pattern(300).data(), 300);
    // 7 + 300 = 307 bytes don't fit in 256, so the buffer grows by half to 384.
    EXPECT_EQ(file.GetAllocated(), 384);
    file.Close();

    // Reopened to read, the data written before is still there.
    ASSERT_TRUE(file.Open(2, 0));
    char out[8];
    EXPECT_EQ(file.Read(out, 7), 7);
    EXPECT_EQ(std::string(out, 7), big.substr(0, 2) + "12345");
    EXPECT_EQ(file.GetFileName(), "ManagedFileBuf");
}

TEST(TNullFile, CountsWithoutStoring) {
    TNullFile file;
    ASSERT_TRUE(file.Open());
    file.Write("abcd", 4);
    file.Write("abcdefgh", 8);
    file.Write("abcdefghijkl", 12);
    // The position adds up all the writes, 4 + 8 + 12, while the length stays 0 because nothing is
    // kept.
    EXPECT_EQ(file.GetPos(), 24);
    EXPECT_EQ(file.Length(), 0);
}

TEST(TRealFile, MissingFileLeavesTheObjectClosedWithNoFlags) {
    TScratchDir dir;
    TRealFile file;
    EXPECT_FALSE(file.Open((dir / "missing.txt").c_str(), 2));
    EXPECT_EQ(file.GetFlags(), 0u);
    // A file that isn't open reports its end, so a loop that reads until the end stops at once
    // after a failed open.
    EXPECT_TRUE(file.AtEOF());
}

// Flush passes on whether the system wrote the buffers out; it used to
// answer true whatever happened.
TEST(TRealFile, FlushReportsWhetherTheSystemFlushed) {
    TScratchDir dir;
    dir.WriteFile("data.bin", "abc");
    TRealFile reading;
    ASSERT_TRUE(reading.Open((dir / "data.bin").c_str(), TFileObj::FlagReadable));
    EXPECT_FALSE(reading.Flush()); // a read-only handle cannot be flushed
    reading.Close();
    TRealFile writing;
    ASSERT_TRUE(writing.Open((dir / "out.bin").c_str(), TFileObj::FlagWriteable));
    EXPECT_TRUE(writing.Write("xyz", 3));
    EXPECT_TRUE(writing.Flush());
    writing.Close();
}

TEST(TRealFile, ChunkReadsSpanChunksAndStopAtTheLength) {
    TScratchDir dir;
    std::string bytes = Pattern(3 * TRealFile::kChunkSize + 500);
    dir.WriteFile("big.bin", bytes);
    TRealFile file;
    ASSERT_TRUE(file.Open((dir / "big.bin").c_str(), 2));
    std::vector<char> out(bytes.size());
    ASSERT_TRUE(file.Seek(100, TFileObj::SeekStart));
    // Starting at 100, the span ends at 2 * kChunkSize + 150, which is inside the third chunk. The
    // read has to join a partial chunk, a whole one and another partial one.
    int span = 2 * TRealFile::kChunkSize + 50; // touches three chunks
    EXPECT_EQ(file.Read(out.data(), span), span);
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(span)), bytes.substr(100, static_cast<size_t>(span)));
    EXPECT_FALSE(file.AtEOF());
    // Past the length: the rest, then end of file, which a seek back keeps.
    EXPECT_EQ(file.Read(out.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()) - 100 - span);
    // After the span only kChunkSize + 350 bytes were left, so the read above came back short, and
    // that sets the end state.
    EXPECT_TRUE(file.AtEOF());
    file.Seek(0, TFileObj::SeekStart);
    EXPECT_TRUE(file.AtEOF());
    // Seeking past the end does no harm by itself; the read that follows simply gets 0 bytes.
    file.Seek(static_cast<int>(bytes.size()) + 10, TFileObj::SeekStart);
    EXPECT_EQ(file.Read(out.data(), 4), 0);
    file.Close();
}

// A peek at the first bytes, a seek back and a read of the whole length (which
// goes to the system, not the chunk cache) must start at the beginning again;
// a write after buffered reads lands where the seek put the position.
TEST(TRealFile, SeekBackAfterAPeekThenReadOrWriteAtTheTarget) {
    TScratchDir dir;
    std::string bytes = Pattern(300);
    dir.WriteFile("p.bin", bytes);
    TRealFile file;
    ASSERT_TRUE(file.Open((dir / "p.bin").c_str(), 2));
    char out[300];
    // The small read goes through the chunk buffer, so the system's own file position may now be
    // further on than 4. The seek and the large read must not rely on it.
    ASSERT_EQ(file.Read(out, 4), 4);
    ASSERT_TRUE(file.Seek(0, TFileObj::SeekStart));
    ASSERT_EQ(file.Read(out, 300), 300);
    EXPECT_EQ(std::string(out, 300), bytes);
    file.Close();

    ASSERT_TRUE(file.Open((dir / "p.bin").c_str(), 6));
    ASSERT_EQ(file.Read(out, 10), 10);
    ASSERT_TRUE(file.Seek(2, TFileObj::SeekStart));
    EXPECT_TRUE(file.Write("XY", 2));
    file.Close();
    // Only bytes 2 and 3 change. Unlike TManagedFileBuf, a write in the middle of a disk file
    // keeps what follows it.
    EXPECT_EQ(dir.ReadFile("p.bin"), bytes.substr(0, 2) + "XY" + bytes.substr(4));
}

TEST(TRealFile, WholeFileModeReadsFromMemory) {
    TScratchDir dir;
    std::string bytes = Pattern(1000);
    dir.WriteFile("w.bin", bytes);
    TRealFile file;
    // The file was created as w.bin; opening W.BIN shows that names are matched without regard to
    // case.
    ASSERT_TRUE(file.Open((dir / "W.BIN").c_str(), 0x20002));
    char out[1000];
    EXPECT_EQ(file.Read(out, 1000), 1000); // the whole length at 0 goes to the system
    EXPECT_EQ(file.GetPos(), 0);
    EXPECT_EQ(std::string(out, 1000), bytes);
    file.Close();
    // Reopening gives a new position and end state. Reading in two parts, 600 and 400, avoids the
    // whole-length case above and is served from memory.
    ASSERT_TRUE(file.Open((dir / "w.bin").c_str(), 0x20002));
    EXPECT_EQ(file.Read(out, 600), 600);
    EXPECT_FALSE(file.AtEOF());
    EXPECT_EQ(file.Read(out, 400), 400);
    // Here the end is reported as soon as the last byte has been taken, without the extra empty
    // read that TFixedFileBuf needs.
    EXPECT_TRUE(file.AtEOF());
    EXPECT_EQ(std::string(out, 400), bytes.substr(600));
    EXPECT_EQ(file.Read(out, 1), 0);
    file.Close();
}

// A read of the whole length from 0 leaves the position at 0 but consumes the
// bytes: a reader of one byte at a time gets a one-byte file once, then the
// end; a seek back reads it again. In both reading modes.
TEST(TRealFile, AWholeLengthReadIsNotReadAgainUntilASeek) {
    TScratchDir dir;
    dir.WriteFile("one.txt", "S");
    TRealFile file;
    for (uint32_t mode : {2u, 0x20002u}) {
        ASSERT_TRUE(file.Open((dir / "one.txt").c_str(), mode)) << mode;
        char c = 0;
        EXPECT_EQ(file.Read(&c, 1), 1) << mode;
        EXPECT_EQ(c, 'S');
        // The position is still 0, so the position alone can't stop this second read. The file has
        // to remember that its bytes were consumed, and only the seek below clears that.
        EXPECT_EQ(file.Read(&c, 1), 0) << mode;
        EXPECT_TRUE(file.AtEOF()) << mode;
        ASSERT_TRUE(file.Seek(0, TFileObj::SeekStart));
        c = 0;
        EXPECT_EQ(file.Read(&c, 1), 1) << mode;
        EXPECT_EQ(c, 'S');
        file.Close();
    }
}

TEST(TRealFile, WriteAppendAndSetLength) {
    TScratchDir dir;
    std::string name = dir / "out.txt";
    TRealFile file;
    ASSERT_TRUE(file.Open(name.c_str(), 5));
    EXPECT_TRUE(file.Write("hello", 5));
    EXPECT_EQ(file.Length(), 5);
    file.Close();
    // The added 0x20 makes writes go to the end: " world" follows the five bytes already there
    // instead of replacing them.
    ASSERT_TRUE(file.Open(name.c_str(), 0x24));
    EXPECT_TRUE(file.Write(" world", 6));
    file.Close();
    EXPECT_EQ(dir.ReadFile("out.txt"), "hello world");
    ASSERT_TRUE(file.Open(name.c_str(), 6));
    EXPECT_TRUE(file.SetLength(4));
    EXPECT_EQ(file.Length(), 4);
    file.Close();
    EXPECT_EQ(dir.ReadFile("out.txt"), "hell");
    // Without a read or write flag the open is refused, even though the file exists.
    EXPECT_FALSE(file.Open(name.c_str(), 0)); // no direction
}

TEST(TRealFile, AFileThatShrinksUnderAChunkReadTurnsBad) {
    TScratchDir dir;
    dir.WriteFile("s.bin", Pattern(5000));
    TRealFile file;
    ASSERT_TRUE(file.Open((dir / "s.bin").c_str(), 2));
    // The file is cut after it was opened. Position 4000 is inside the original 5000 bytes but
    // beyond the 100 that are left, so the chunk comes back short, which counts as an error and
    // not as a normal end.
    ASSERT_EQ(truncate((dir / "s.bin").c_str(), 100), 0);
    char out[64];
    ASSERT_TRUE(file.Seek(4000, TFileObj::SeekStart));
    EXPECT_EQ(file.Read(out, 64), 0);
    EXPECT_TRUE(file.IsBad());
    file.Close();
}

TEST(TRealFile, UnbufferedReadsUseAlignedChunks) {
    TScratchDir dir;
    std::string bytes = Pattern(70000);
    dir.WriteFile("u.bin", bytes);
    Win32SetSectorSize(4096);
    TRealFile file;
    ASSERT_TRUE(file.Open((dir / "u.bin").c_str(), 0x40002));
    std::vector<char> out(70000);
    // Neither 65000 nor the length of 2000 is a multiple of 4096, and the read crosses the sector
    // border at 65536. The caller may ask for any range; the alignment is handled inside the file
    // object.
    ASSERT_TRUE(file.Seek(65000, TFileObj::SeekStart));
    EXPECT_EQ(file.Read(out.data(), 2000), 2000);
    EXPECT_EQ(std::string(out.data(), 2000), bytes.substr(65000, 2000));
    file.Close();
    // The sector size is process-wide, so it is reset for the tests that follow.
    Win32SetSectorSize(0);
}

TEST(TRealFileSection, ReadsSeeksAndRebasesWithinItsWindow) {
    TScratchDir dir;
    std::string bytes = Pattern(200);
    dir.WriteFile("arc.bin", bytes);
    TRealFileSection section;
    EXPECT_FALSE(section.Open((dir / "arc.bin").c_str(), 100, 50, 4)); // writing is refused
    // 180 + 50 = 230 is more than the 200 bytes in the file. The window is checked at open and not
    // shortened to fit.
    EXPECT_FALSE(section.Open((dir / "arc.bin").c_str(), 180, 50, 2)); // past the file's end
    ASSERT_TRUE(section.Open((dir / "arc.bin").c_str(), 100, 50, 2));
    char out[80];
    // The file has 100 more bytes after position 100, but the read stops at the window's 50.
    EXPECT_EQ(section.Read(out, 80), 50);
    EXPECT_EQ(std::string(out, 50), bytes.substr(100, 50));
    // Unlike TFixedFileBuf, a section accepts a seek to exactly its length and is then at the end;
    // one byte more is refused.
    EXPECT_TRUE(section.Seek(50, TFileObj::SeekStart));
    EXPECT_TRUE(section.AtEOF());
    EXPECT_FALSE(section.Seek(51, TFileObj::SeekStart));
    ASSERT_TRUE(section.Seek(0, TFileObj::SeekStart));
    EXPECT_EQ(section.Read(out, 20), 20);
    // Makes the current position the new start: 100 + 20 = 120, with 50 - 20 = 30 bytes left and
    // the position counted from 0 again.
    section.Rebase();
    EXPECT_EQ(section.GetSectionStart(), 120);
    EXPECT_EQ(section.Length(), 30);
    EXPECT_EQ(section.GetPos(), 0);
    EXPECT_EQ(section.Read(out, 5), 5);
    EXPECT_EQ(std::string(out, 5), bytes.substr(120, 5));
    section.Close();
}

TEST(FilePaths, ConvertPathAndDriveString) {
    EXPECT_EQ(ConvertPath("a/b/c.txt"), "a\\b\\c.txt");
    EXPECT_EQ(GetDriveString("C:\\x\\y"), "C:\\");
}

TEST(TRealFile, OpensMixedCaseBackslashNamesOnTheDisk) {
    TScratchDir dir;
    dir.WriteFile("data/sub/file.txt", "found");
    TRealFile file;
    Win32SetDriveRoot('C', dir.Path().c_str());
    ASSERT_TRUE(file.Open("C:\\DATA\\Sub\\File.TXT", 2));
    char out[8];
    EXPECT_EQ(file.Read(out, 5), 5);
    EXPECT_EQ(std::string(out, 5), "found");
    // The name is kept as the caller wrote it, not as the path found on the disk.
    EXPECT_EQ(file.GetFileName(), "C:\\DATA\\Sub\\File.TXT");
    file.Close();
    Win32SetDriveRoot('C', nullptr);

    // Relative to the current directory as well.
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // The result is stored first and checked only after the directory is restored, because a
    // failing ASSERT returns at once and would leave later tests in the scratch directory.
    bool opened = file.Open("DATA\\Sub\\File.TXT", 2);
    std::filesystem::current_path(old);
    ASSERT_TRUE(opened);
    EXPECT_EQ(file.Read(out, 8), 5);
    file.Close();
}

TEST(TRealFile, DestroyingAnOpenFileClosesItAndKeepsWhatWasWritten) {
    TScratchDir dir;
    {
        // The inner block ends without a Close, so the destructor alone has to write out the data
        // and release the handle.
        TRealFile file;
        ASSERT_TRUE(file.Open((dir / "left-open.txt").c_str(), 4));
        ASSERT_TRUE(file.Write("kept", 4));
    }
    // The handle is gone: the file can be opened for writing again and reads whole.
    TRealFile again;
    ASSERT_TRUE(again.Open((dir / "left-open.txt").c_str(), 2));
    // Zero-filled, so the four bytes read are followed by a terminator and can be compared as a
    // string.
    char out[8] = {};
    EXPECT_EQ(again.Read(out, 8), 4);
    EXPECT_STREQ(out, "kept");
    again.Close();
}
