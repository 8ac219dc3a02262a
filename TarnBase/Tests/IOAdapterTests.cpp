/*
 * Tests the adapter that lets one streaming function both save and load, in binary or in text. The
 * template helpers at the top build an adapter over a memory file, run a callable on it and return
 * the written bytes or the bad state. Values are matched by their order in the stream, so reading
 * must make the same calls in the same order as writing. The later tests fix the exact layouts and
 * what damaged input does to the target, and two of them set global pointers that they must clear
 * again.
 */
#include "TarnBase/General/Runtime/IOAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Runtime/RootObject.h"
#include "TarnBase/General/Strings/StringDatabase.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Matrix3.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {

// The callable gets an adapter over a text filter. The filter is detached before the sink is read,
// so that its output is complete in the file.
template <class F>
std::string WriteText(F stream) {
    TMemorySink sink;
    TAsciiOutFilter out;
    EXPECT_TRUE(out.Open(sink.Get()));
    TIOAdapter adapter(&out);
    stream(adapter);
    out.CloseLayer();
    return sink.Text();
}

// Reads text; returns whether the input went bad.
template <class F>
bool ReadText(const std::string& text, F stream) {
    TMemoryText file(text);
    TAsciiInFilter in;
    EXPECT_TRUE(in.Open(file.Get()));
    TIOAdapter adapter(&in);
    stream(adapter);
    return adapter.IsBad();
}

// Binary needs no filter: the adapter sits directly on the file, and true selects writing.
template <class F>
std::string WriteBinary(F stream) {
    TMemorySink sink;
    TIOAdapter adapter(sink.Get(), true);
    stream(adapter);
    return sink.Text();
}

// The counterpart of WriteBinary, with false for reading. The result is the bad state after the
// callable has run, so a test can check both that state and what was left in its variables.
template <class F>
bool ReadBinary(const std::string& bytes, F stream) {
    TMemoryText file(bytes);
    TIOAdapter adapter(file.Get(), false);
    stream(adapter);
    return adapter.IsBad();
}

// Copies each word in the machine's own byte order, which matches the little-endian stream on a
// little-endian machine.
std::string Bytes(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words) bytes.append(reinterpret_cast<const char*>(&w), 4);
    return bytes;
}

// The position in this table is the enum value, so 2 stands for "Auto".
const char* const kTags[] = {"Off", "On", "Auto"};

// One member of every kind the adapter streams.
struct TEverything {
    int32_t mInt = 0;
    uint32_t mUnsigned = 0, mLong = 0, mBits = 0;
    uint32_t mFlags = 0x1; // bits outside the streamed mask stay as they are
    uint16_t mShort = 0;
    int8_t mSignedByte = 0;
    uint8_t mByte = 0;
    float mFloat = 0;
    bool mBool = false;
    int32_t mEnum = 0;
    TString mString;
    int64_t mInt64 = 0;
    unsigned char mRaw[5] = {};
    TLibVector<int32_t> mInts;
    TLibVector<float> mFloats;
    TLibVector<uint16_t> mShorts;
    TLibVector<uint32_t> mLongs;
    TLibVector<bool> mBools;
    TLibVector<TString> mStrings;
    TLibMap<uint32_t, int32_t> mMap;
    TVector2 mV2{0, 0};
    TVector3 mV3{0, 0, 0};
    TQuaternion mQuat{0, 0, 0, 0};
    TRectangle mRect{0, 0, 0, 0};
    TColour mColour{0, 0, 0};
    TPackColour mPack{0u};
    TMatrix3 mM3{};
    TMatrix4 mM4{};
    TMatrix43 mM43{};

    // Sets each streamed member to something other than its default, so a member that is not
    // loaded shows up as a difference. Many values sit at an edge: the top bit of an unsigned, the
    // largest short, negative numbers and a string with a space.
    void Fill() {
        mInt = -123456;
        mUnsigned = 0x80000000u;
        mLong = 0xFFFFFFFEu;
        mBits = 0xF0u;
        // Bit 0x4 is streamed. Bit 0x1 is not, and a fresh object already has it, so the reader
        // ends at 0x5 only if it sets one bit and keeps the other.
        mFlags = 0x5u;
        mShort = 65535;
        mSignedByte = -5;
        mByte = 200;
        // The fractions used here are sums of powers of two, so they are exact as floats and short
        // in decimal. That lets the text round trip be compared for equality.
        mFloat = -2.5f;
        mBool = true;
        mEnum = 2;
        mString = "two words";
        // This needs more than 32 bits and is negative, so both halves of the number carry data.
        mInt64 = -(int64_t(1) << 40) - 7;
        // The equals sign and the line feed would break up a text line if the bytes were written
        // as they are.
        std::memcpy(mRaw, "a=b\nc", 5);
        mInts = {1, -2, 3};
        mFloats = {0.5f, -1.25f};
        mShorts = {1, 65535};
        mLongs = {0xDEADBEEFu, 7};
        mBools = {true, false, true};
        mStrings = {TString("x"), TString("y z")};
        // The largest key shows that keys keep all 32 bits through text as well.
        mMap = {{3, -3}, {0xFFFFFFFFu, 9}};
        mV2 = {1.5f, -2.0f};
        mV3 = {1, 2, 3};
        mQuat = {0.5f, 0.25f, -0.75f, 1.0f};
        mRect = {-1, 1, -2, 2};
        mColour = {0.25f, 0.5f, 0.75f};
        mPack = TPackColour(10, 20, 30, 40);
        for (int i = 0; i < 9; ++i) mM3.m[i] = float(i) + 0.5f;
        for (int i = 0; i < 16; ++i) mM4.m[i] = float(-i);
        for (int i = 0; i < 12; ++i) mM43.m[i] = float(i * 2);
    }

    // Serves for both writing and reading, depending on the adapter. The order of the calls is the
    // format, so a new member has to be added here, in Fill and in ExpectEqual.
    void Stream(TIOAdapter& a) {
        a.StreamInt(mInt, "Int");
        a.StreamUnsignedInt(mUnsigned, "Unsigned");
        a.StreamLong(mLong, "Long");
        a.StreamShort(mShort, "Short");
        a.StreamSignedByte(mSignedByte, "SignedByte");
        a.StreamByte(mByte, "Byte");
        a.StreamFloat(mFloat, "Float");
        a.StreamBool(mBool, "Bool");
        a.StreamBit(mFlags, 0x4, "Bit");
        a.StreamBits(mBits, 0xF0, "Bits");
        a.StreamTaggedEnum(mEnum, kTags, 3, "Enum");
        a.StreamString(mString, "String");
        a.StreamInt64(mInt64, "Int64");
        a.StreamRaw(mRaw, 5, "Raw");
        a.StreamIntVector(mInts, "Ints");
        a.StreamFloatVector(mFloats, "Floats");
        a.StreamShortVector(mShorts, "Shorts");
        a.StreamLongVector(mLongs, "Longs");
        a.StreamBoolVector(mBools, "Bools");
        a.StreamStringVector(mStrings, "Strings");
        a.StreamIntMap(mMap, "Map", "Key", "Value");
        a.StreamVector2(mV2, "V2");
        a.StreamVector3(mV3, "V3");
        a.StreamQuaternion(mQuat, "Quat");
        a.StreamRect(mRect, "Rect");
        a.StreamColour(mColour, "Colour");
        a.StreamPackColour(mPack, "Pack");
        a.StreamMatrix3(mM3, "M3");
        a.StreamMatrix4(mM4, "M4");
        a.StreamTransform(mM43, "M43");
        a.StreamComment("a comment");
        int32_t last = 77;
        a.StreamInt(last, "Last");
        mLastSeen = last;
    }

    // Compares member by member, so a failure names the kind that broke. The memcmp checks are
    // stricter than ==, since they also tell 0 from -0. The final check needs an o that has been
    // through Stream.
    void ExpectEqual(const TEverything& o) const {
        EXPECT_EQ(mInt, o.mInt);
        EXPECT_EQ(mUnsigned, o.mUnsigned);
        EXPECT_EQ(mLong, o.mLong);
        EXPECT_EQ(mShort, o.mShort);
        EXPECT_EQ(mSignedByte, o.mSignedByte);
        EXPECT_EQ(mByte, o.mByte);
        EXPECT_EQ(mFloat, o.mFloat);
        EXPECT_EQ(mBool, o.mBool);
        EXPECT_EQ(mFlags, o.mFlags);
        EXPECT_EQ(mBits, o.mBits);
        EXPECT_EQ(mEnum, o.mEnum);
        EXPECT_STREQ(mString, o.mString);
        EXPECT_EQ(mInt64, o.mInt64);
        EXPECT_EQ(0, std::memcmp(mRaw, o.mRaw, 5));
        EXPECT_EQ(mInts, o.mInts);
        EXPECT_EQ(mFloats, o.mFloats);
        EXPECT_EQ(mShorts, o.mShorts);
        EXPECT_EQ(mLongs, o.mLongs);
        EXPECT_EQ(mBools, o.mBools);
        EXPECT_EQ(mStrings, o.mStrings);
        EXPECT_EQ(mMap, o.mMap);
        EXPECT_TRUE(mV2 == o.mV2);
        EXPECT_TRUE(mV3 == o.mV3);
        EXPECT_EQ(0, std::memcmp(&mQuat, &o.mQuat, sizeof mQuat));
        EXPECT_EQ(0, std::memcmp(&mRect, &o.mRect, sizeof mRect));
        EXPECT_TRUE(mColour == o.mColour);
        EXPECT_EQ(mPack.GetWord(), o.mPack.GetWord());
        EXPECT_EQ(0, std::memcmp(mM3.m, o.mM3.m, sizeof mM3.m));
        EXPECT_EQ(0, std::memcmp(mM4.m, o.mM4.m, sizeof mM4.m));
        EXPECT_EQ(0, std::memcmp(mM43.m, o.mM43.m, sizeof mM43.m));
        EXPECT_EQ(77, o.mLastSeen);
    }

    // Stays 0 until Stream has run to its end.
    int32_t mLastSeen = 0;
};
} // namespace

TEST(TIOAdapter, EveryKindRoundTripsInBinaryAndText) {
    TEverything written;
    written.Fill();
    // The lambdas capture by reference, so the helpers stream the objects of this test and not
    // copies.
    std::string bytes = WriteBinary([&](TIOAdapter& a) { written.Stream(a); });
    TEverything fromBinary;
    EXPECT_FALSE(ReadBinary(bytes, [&](TIOAdapter& a) { fromBinary.Stream(a); }));
    written.ExpectEqual(fromBinary);

    std::string text = WriteText([&](TIOAdapter& a) { written.Stream(a); });
    TEverything fromText;
    EXPECT_FALSE(ReadText(text, [&](TIOAdapter& a) { fromText.Stream(a); }));
    written.ExpectEqual(fromText);
}

TEST(TIOAdapter, BinaryIsTheValuesAloneLittleEndian) {
    std::string bytes = WriteBinary([](TIOAdapter& a) {
        int32_t i = 0x01020304;
        uint16_t s = 0xBEEF;
        bool b = true;
        TString text("abc");
        TPackColour pack(1, 2, 3, 4);
        a.StreamInt(i, "i");
        a.StreamShort(s, "s");
        a.StreamBool(b, "b");
        a.StreamString(text, "t");
        a.StreamPackColour(pack, "p");
    });
    // The int takes four bytes, the short two and the bool one, which makes the 7, with no names
    // or padding between them.
    std::string expected("\x04\x03\x02\x01\xEF\xBE\x01", 7);
    // A string is a four-byte length and its characters, without a terminator. The packed colour
    // goes out as four whole words, one per channel, and not as its single word.
    expected += Bytes({3}) + "abc" + Bytes({1, 2, 3, 4});
    EXPECT_EQ(expected, bytes);
}

TEST(TIOAdapter, TextLinesOfInt64AndUnsigned) {
    // A 64-bit number takes two lines, low half first, each printed as a signed 32-bit number. So
    // -1 gives -1 twice, and 1 << 32 gives 0 and 1.
    EXPECT_EQ("n(lo)=-1\nn(hi)=-1\n", WriteText([](TIOAdapter& a) {
                  int64_t v = -1;
                  a.StreamInt64(v, "n");
              }));
    EXPECT_EQ("n(lo)=0\nn(hi)=1\n", WriteText([](TIOAdapter& a) {
                  int64_t v = int64_t(1) << 32;
                  a.StreamInt64(v, "n");
              }));
    // Unsigned values are printed as signed too: 0x80000000 comes out as -2147483648.
    EXPECT_EQ("u=-2147483648\n", WriteText([](TIOAdapter& a) {
                  uint32_t v = 0x80000000u;
                  a.StreamUnsignedInt(v, "u");
              }));
    int64_t read = 0;
    ReadText("n(lo)=-1\nn(hi)=-1\n", [&](TIOAdapter& a) { a.StreamInt64(read, "n"); });
    EXPECT_EQ(-1, read);
}

TEST(TIOAdapter, TextReadingIsPositional) {
    int32_t a = 0;
    bool flag = false, capital = false;
    TString s("old");
    // The names in the text differ from those asked for, and the values still arrive. The comment
    // line is skipped, so "other=5" fills a. The rejected "True" uses up its line, or c would not
    // get "true".
    ReadText("# comment\nother=5\nx=True\ny=true\nz=\n", [&](TIOAdapter& io) {
        io.StreamInt(a, "a");
        io.StreamBool(capital, "b"); // "True" is not a bool: unchanged
        io.StreamBool(flag, "c");
        io.StreamString(s, "d"); // an empty value empties the string
    });
    EXPECT_EQ(5, a);
    EXPECT_FALSE(capital);
    EXPECT_TRUE(flag);
    EXPECT_STREQ("", s);
}

TEST(TIOAdapter, TaggedEnumAndMapEdges) {
    int32_t value = 1;
    // A tag that is not in the table leaves the value alone, here at 1.
    ReadText("e=Unknown\n", [&](TIOAdapter& a) { a.StreamTaggedEnum(value, kTags, 3, "e"); });
    EXPECT_EQ(1, value);

    TLibMap<uint32_t, int32_t> map{{9, 9}};
    // Reads as a count of 2 and the pairs (5, 1) and (5, 2). The later pair wins, and the old
    // entry for 9 is gone because loading replaces the map.
    std::string twice = Bytes({2, 5, 1, 5, 2});
    EXPECT_FALSE(ReadBinary(twice, [&](TIOAdapter& a) { a.StreamIntMap(map, "m", "k", "v"); }));
    EXPECT_EQ((TLibMap<uint32_t, int32_t>{{5, 2}}), map);

    // A stored index outside the tags is a broken stream, not an index.
    int32_t index = 0;
    EXPECT_TRUE(ReadBinary(Bytes({7}), [&](TIOAdapter& a) { a.StreamTaggedEnum(index, kTags, 3, "e"); }));
    EXPECT_EQ(0, index);
}

TEST(TIOAdapter, PackColourChannelsSpillWhenRebuilt) {
    TPackColour colour(0u);
    // The channels are put together by shifting, without a limit at 255. Red starts at bit 16, so
    // 256 << 16 is 0x01000000 and lands in the top byte.
    ReadText("c[R]=256\nc[G]=0\nc[B]=0\nc[A]=0\n", [&](TIOAdapter& a) { a.StreamPackColour(colour, "c"); });
    EXPECT_EQ(0x01000000u, colour.GetWord());
}

TEST(TIOAdapter, BinaryStringLengthsAreChecked) {
    // One damaged or valid length per row, with the bad state and the string expected after the
    // read.
    struct TCase {
        const char* what;
        std::string bytes;
        bool bad;
        const char* result;
    };
    // A length must fit the bytes that are left: 4 fails with three remaining. 0xFFFFFFFF is -1 as
    // a signed number and turns into 0 when one is added, so it could slip past a careless check.
    // A failed read leaves the old string. So does a valid length of zero, unlike an empty value
    // in text.
    const TCase cases[] = {
        {"fits", Bytes({3}) + "abc", false, "abc"},
        {"zero keeps the string", Bytes({0}), false, "keep"},
        {"longer than the file", Bytes({4}) + "abc", true, "keep"},
        {"huge", Bytes({0x7FFFFFF0u}) + "abc", true, "keep"},
        {"wrapped", Bytes({0xFFFFFFFFu}) + "abc", true, "keep"},
        {"no length", std::string("\x01", 1), true, "keep"},
    };
    for (const TCase& c : cases) {
        TString value("keep");
        // The case name is added to the message, because the loop would otherwise not show which
        // row failed.
        EXPECT_EQ(c.bad, ReadBinary(c.bytes, [&](TIOAdapter& a) { a.StreamString(value, "s"); })) << c.what;
        EXPECT_STREQ(c.result, value) << c.what;
    }
}

TEST(TIOAdapter, CountsBeyondTheDataAreBad) {
    TLibVector<int32_t> ints{1};
    // 0x40000000 elements of four bytes make 2^32 bytes, which is 0 in 32-bit arithmetic. The
    // count has to be refused without relying on that product, and the vector keeps its one
    // element.
    EXPECT_TRUE(ReadBinary(Bytes({0x40000000u, 1}), [&](TIOAdapter& a) { a.StreamIntVector(ints, "v"); }));
    EXPECT_EQ(1u, ints.size());

    TLibVector<TString> strings;
    EXPECT_TRUE(ReadText("v=2000000000\nString=a\n", [&](TIOAdapter& a) { a.StreamStringVector(strings, "v"); }));
    // The one string that is present may have been stored before the input ran out, but the vector
    // must not be sized from the stated count.
    EXPECT_LE(strings.size(), 1u);

    TLibVector<uint32_t> longs;
    // Three values are announced and one follows, so the input ends inside the vector.
    EXPECT_TRUE(ReadText("v=3\nValue=1\n", [&](TIOAdapter& a) { a.StreamLongVector(longs, "v"); }));
}

TEST(TIOAdapter, StringsPassThroughTheStringDatabase) {
    TStringDatabase database;
    database.AddString(42, "forty-two");
    // The pointer is shared by all adapters and the database is a local variable. It has to be
    // cleared before the test ends, or later tests would use a destroyed object.
    TIOAdapter::SetStringDatabase(&database);
    TString first, second;
    // A reference is "${", eight hex digits and "}", which makes 11 characters. 0000002a is 42 and
    // gets replaced; 00000001 is not in the database, so its text stays as it is.
    ReadBinary(Bytes({11}) + "${0000002a}" + Bytes({11}) + "${00000001}", [&](TIOAdapter& a) {
        a.StreamString(first, "a");
        a.StreamString(second, "b");
    });
    TIOAdapter::SetStringDatabase(nullptr);
    EXPECT_STREQ("forty-two", first);
    EXPECT_STREQ("${00000001}", second);
}

TEST(TIOAdapter, BinaryWritesAreTrackedByName) {
    TRootTrack track;
    // Tracking is global as well and points to a local object, so it is switched off before the
    // results are checked.
    TRootTrack::SetGlobalTracking(&track);
    WriteBinary([](TIOAdapter& a) {
        TString text("abc");
        TVector3 v{1, 2, 3};
        a.StreamString(text, "name");
        a.StreamVector3(v, "pos");
    });
    TRootTrack::SetGlobalTracking(nullptr);
    // The length word and three characters make 4 + 3 = 7 bytes.
    EXPECT_EQ(7, track.GetSizes().at(TString("name")));
    // The three floats of the vector are counted under an empty name, 3 * 4 = 12 bytes, so "pos"
    // gets no entry of its own.
    EXPECT_EQ(12, track.GetSizes().at(TString("")));
    EXPECT_EQ(2u, track.GetSizes().size());
}

TEST(TIOAdapter, OverNothing) {
    // With no file behind it the adapter must take calls without crashing, and it reports itself
    // as bad and at the end.
    TIOAdapter adapter(static_cast<TFileObj*>(nullptr), true);
    int32_t value = 5;
    adapter.StreamInt(value, "v");
    TLibVector<int32_t> values{1};
    adapter.StreamIntVector(values, "v");
    EXPECT_TRUE(adapter.IsBad());
    EXPECT_TRUE(adapter.AtEOF());
    EXPECT_EQ(0, adapter.GetLineNumber());
    EXPECT_STREQ("", adapter.GetFileName());
}

TEST(TIOAdapter, UnnamedValuesRoundTripInText) {
    // Fixes only that the two unnamed calls understand each other's text in the same order, not
    // how that text looks.
    std::string text = WriteText([](TIOAdapter& a) {
        int32_t i = 12;
        TString s("value");
        a.StreamUnnamedInteger(i);
        a.StreamUnnamedString(s);
    });
    int32_t i = 0;
    TString s;
    ReadText(text, [&](TIOAdapter& a) {
        a.StreamUnnamedInteger(i);
        a.StreamUnnamedString(s);
    });
    EXPECT_EQ(12, i);
    EXPECT_STREQ("value", s);
}
