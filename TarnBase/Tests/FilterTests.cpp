/*
 * Exercises the filters that stack on a file object: pass-through, XOR, versioned header, line
 * reading and zlib compression. Most tests write through an outgoing filter into a memory file,
 * detach or close it, reopen the file for reading and go back through the matching incoming
 * filter. A file carries one layer at a time; CloseLayer detaches a filter and leaves what is
 * below open, while Close goes down the whole stack. A failed Open closes the file below as well.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnBase/Files/Filter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/ZlibFilter.h"

namespace {

// A managed buffer holding `bytes`, open for reading from the start.
void Fill(TManagedFileBuf& file, const std::string& bytes) {
    // A failed ASSERT leaves this helper but not the calling test, which would then go on with a
    // file that is not ready.
    ASSERT_TRUE(file.Open(4, 0));
    file.Write(bytes.data(), static_cast<int>(bytes.size()));
    // Closing and reopening switches from writing to reading and puts the position back to the
    // first byte.
    file.Close();
    ASSERT_TRUE(file.Open(2, 0));
}

// Uses the explicit length, so zero bytes inside the data survive. It also works on a closed file,
// whose buffer stays available, as the corruption test relies on.
std::string Contents(TManagedFileBuf& file) {
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.Length()));
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated. Bits from 16 up are
// used because the low bits of such a generator repeat after short periods; modulo 7 gives the
// letters 'a' to 'g'.
std::string Noise(int size) {
    std::string bytes(static_cast<size_t>(size), 0);
    uint32_t state = 12345;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Compressible but not trivial: a small alphabet with runs.
        b = static_cast<char>('a' + ((state >> 16) % 7));
    }
    return bytes;
}

} // namespace

TEST(TFilter, ASecondFilterCannotAttachAndTheFileIsClosed) {
    TManagedFileBuf file;
    Fill(file, "abc");
    TNullFilter first, second;
    ASSERT_TRUE(first.Open(&file));
    EXPECT_TRUE(file.IsLayered());
    EXPECT_FALSE(second.Open(&file));
    // The refused Open closes the file even though the first filter is still attached to it.
    EXPECT_FALSE(file.IsOpen());
}

TEST(TFilter, CloseLayerLeavesTheFileOpenAndCloseClosesTheStack) {
    TManagedFileBuf file;
    Fill(file, "abc");
    TNullFilter a;
    TXorFilter b;
    ASSERT_TRUE(a.Open(&file));
    // The stack is now b over a over file, so detaching b must free a for another layer without
    // closing it.
    ASSERT_TRUE(b.Open(&a, 0));
    b.CloseLayer();
    EXPECT_FALSE(b.IsOpen());
    EXPECT_FALSE(a.IsLayered());
    EXPECT_TRUE(a.IsOpen());
    EXPECT_TRUE(a.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(TNullFilter().Open(nullptr));
}

TEST(TFilter, WrongDirectionFailsAndClosesTheInnerFile) {
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    TLineFilter lines;
    // The line filter reads, but the file is open for writing.
    EXPECT_FALSE(lines.Open(&file));
    EXPECT_FALSE(file.IsOpen());
}

TEST(TVersionedFilters, WriteAndReadVersion42) {
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    TVersionedOutFilter out;
    ASSERT_TRUE(out.Open(&file, 42));
    out.Write("body", 4);
    out.CloseLayer();
    // The header is "EVRH1", the version as five digits and a line end: 5 + 5 + 2 = 12 bytes, with
    // 42 written as 00042.
    EXPECT_EQ(Contents(file), std::string("EVRH100042\r\nbody"));
    file.Close();

    ASSERT_TRUE(file.Open(2, 0));
    TVersionedInFilter in;
    uint32_t version = 0;
    ASSERT_TRUE(in.Open(&file, version));
    EXPECT_EQ(version, 42u);
    // The position counts the header, so the body starts at 12 and not at 0.
    EXPECT_EQ(in.GetPos(), 12);
    char body[4];
    EXPECT_EQ(in.Read(body, 4), 4);
    EXPECT_EQ(std::string(body, 4), "body");
}

TEST(TVersionedFilters, HeaderlessAndShortFilesReadAsVersionZeroFromByteZero) {
    // The second text is shorter than a header, so looking for one meets the end of the file.
    // Bytes used up by that look must still reach the caller.
    for (std::string bytes : {std::string("plain data"), std::string("ab")}) {
        TManagedFileBuf file;
        Fill(file, bytes);
        TVersionedInFilter in;
        // Starts at a value other than zero to show that Open itself sets the version to 0.
        uint32_t version = 7;
        ASSERT_TRUE(in.Open(&file, version));
        EXPECT_EQ(version, 0u);
        char out[16];
        EXPECT_EQ(in.Read(out, 16), static_cast<int>(bytes.size()));
        EXPECT_EQ(std::string(out, bytes.size()), bytes);
    }
}

TEST(TVersionedFilters, HeaderWithOnlyLineFeedKeepsTheNextByte) {
    TManagedFileBuf file;
    // Here the line end is one byte. A reader that skipped a fixed 12 bytes would lose the X.
    Fill(file, "EVRH100007\nXY");
    TVersionedInFilter in;
    uint32_t version = 0;
    ASSERT_TRUE(in.Open(&file, version));
    EXPECT_EQ(version, 7u);
    char out[2];
    EXPECT_EQ(in.Read(out, 2), 2);
    EXPECT_EQ(std::string(out, 2), "XY");
}

TEST(TVersionedFilters, WriteVersionInfoCutsLongNumbersToFiveDigits) {
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    // The first five digits are kept, so 1234567 becomes 12345. The call is static and leaves no
    // filter attached to the file.
    EXPECT_TRUE(TVersionedOutFilter::WriteVersionInfo(&file, 1234567));
    EXPECT_EQ(Contents(file), "EVRH112345\r\n");
    EXPECT_FALSE(file.IsLayered());
}

TEST(TLineFilter, ReadsLinesAndCountsThem) {
    TManagedFileBuf file;
    Fill(file, "ab\r\ncd\nabcdef\n");
    TLineFilter lines;
    ASSERT_TRUE(lines.Open(&file));
    char buf[16];
    // The count leaves out the line end, whether that is CR LF or a lone LF.
    EXPECT_EQ(lines.Read(buf, 16), 2);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(lines.Read(buf, 16), 2);
    EXPECT_STREQ(buf, "cd");
    EXPECT_EQ(lines.GetLineNumber(), 2u);
    // A line longer than the buffer: count returned, the rest follows.
    EXPECT_EQ(lines.Read(buf, 4), 4);
    // The buffer of 4 holds three characters and the terminator, yet the call returned 4. A count
    // equal to the buffer size thus marks a cut line, and the next read goes on at "def".
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(lines.Read(buf, 16), 3);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(lines.Read(buf, 16), 0);
    EXPECT_STREQ(buf, "");
}

TEST(TXorFilter, RoundTripsAndLeavesTheCallersDataAlone) {
    std::string data = Noise(1000);
    std::string copy = data;
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    TXorFilter out;
    ASSERT_TRUE(out.Open(&file, 0x5A));
    EXPECT_TRUE(out.Write(data.data(), 1000));
    // The filter must scramble a copy, as the caller's block is const and may be used again.
    EXPECT_EQ(data, copy);
    out.CloseLayer();
    EXPECT_NE(Contents(file), data);
    file.Close();
    ASSERT_TRUE(file.Open(2, 0));
    TXorFilter in;
    // XOR undoes itself, so reading needs the same key as writing.
    ASSERT_TRUE(in.Open(&file, 0x5A));
    std::string back(1000, 0);
    EXPECT_EQ(in.Read(back.data(), 1000), 1000);
    EXPECT_EQ(back, data);
}

// Shares one memory file between the compressing helper and the tests. Deflate leaves it closed
// with a complete stream inside, so a test has to open it for reading before attaching an inflate
// filter.
class TZlibFilterTest : public ::testing::Test {
protected:
    // Compresses `data` at `level` into mFile, written in pieces of `piece`.
    void Deflate(const std::string& data, int level, int piece) {
        ASSERT_TRUE(mFile.Open(4, 0));
        TDeflateFilter out;
        ASSERT_TRUE(out.Open(&mFile, level));
        // The compression level can be read back from the low four bits of the private flags.
        EXPECT_EQ(out.GetPrivateFlags() & 0xF, static_cast<uint32_t>(level));
        // The last piece may be shorter: 100000 bytes in pieces of 7777 make twelve full pieces
        // and one of 6676.
        for (size_t i = 0; i < data.size(); i += static_cast<size_t>(piece)) {
            int n = static_cast<int>(std::min(data.size() - i, static_cast<size_t>(piece)));
            ASSERT_TRUE(out.Write(data.data() + i, n));
        }
        out.CloseLayer(); // finishes the stream
        mFile.Close();
    }
    TManagedFileBuf mFile;
};

TEST_F(TZlibFilterTest, RoundTrips100000BytesAtLevel6) {
    std::string data = Noise(100000);
    Deflate(data, 6, 7777);
    EXPECT_LT(mFile.Length(), 100000);
    ASSERT_TRUE(mFile.Open(2, 0));
    TInflateFilter in;
    ASSERT_TRUE(in.Open(&mFile));
    std::string back(100000, 0);
    int got = 0;
    while (got < 100000) {
        // Reads of 30000, 30000, 30000 and 10000 bytes do not line up with the written pieces, so
        // the filter has to carry its state from call to call.
        int n = in.Read(back.data() + got, std::min(100000 - got, 30000));
        // Without this stop, a read that returns 0 would keep the loop running for ever.
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(back, data);
    char extra[16];
    EXPECT_EQ(in.Read(extra, 16), 0); // after the end of the stream
    EXPECT_FALSE(in.IsBad());
    EXPECT_TRUE(in.Close());
    EXPECT_FALSE(mFile.IsOpen());
}

TEST_F(TZlibFilterTest, TruncatedOrCorruptStreamsReadAsBad) {
    std::string data = Noise(50000);
    Deflate(data, 6, 50000);
    std::string packed = Contents(mFile);
    std::string corrupt = packed;
    // Flipping bits in two neighbouring bytes in the middle damages the compressed data and leaves
    // the start of the stream intact.
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    for (const std::string& bytes : {packed.substr(0, packed.size() / 2), corrupt}) {
        TManagedFileBuf file;
        Fill(file, bytes);
        TInflateFilter in;
        ASSERT_TRUE(in.Open(&file));
        std::string back(50000, 0);
        // How much comes out before the damage is noticed is left open; only the upper bound and
        // the bad state are fixed.
        EXPECT_LE(in.Read(back.data(), 50000), 50000);
        EXPECT_TRUE(in.IsBad());
        in.Close();
    }
}

TEST_F(TZlibFilterTest, EmptyStreamAndCloseThroughTheFilter) {
    ASSERT_TRUE(mFile.Open(4, 0));
    TDeflateFilter out;
    ASSERT_TRUE(out.Open(&mFile, 9));
    EXPECT_TRUE(out.Write("", 0));
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(mFile.IsOpen());
    // Even with no data a zlib stream has a header and a trailer, so the file is not empty.
    EXPECT_GT(mFile.Length(), 0);
    ASSERT_TRUE(mFile.Open(2, 0));
    TInflateFilter in;
    ASSERT_TRUE(in.Open(&mFile));
    char c;
    // A proper end of stream gives 0 bytes without the bad state, unlike the cut stream above.
    EXPECT_EQ(in.Read(&c, 1), 0);
    EXPECT_FALSE(in.IsBad());
    EXPECT_FALSE(in.Seek(0, TFileObj::SeekStart));
}
