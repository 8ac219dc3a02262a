/*
 * Checks the text conversions of parameter sets: each set registers named members, and the base
 * class turns them into a one-line string or a file of key lines, and back. The classes at the top
 * are sets built for the tests, from a two-value one to one holding many kinds of value. SaveFile
 * and LoadFile run the file form through memory, so most tests compare exact text without touching
 * a disk. Loading goes through the registered entries, each of which keeps its own text, so a key
 * absent from the input falls back to that text. The later tests cover references by ID, real
 * files and the exported self-check.
 */
#include "TarnBase/General/Runtime/Parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Runtime/ParametersUID.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {

// A set with two values whose defaults, 1 and true, are not zero, so a test can tell a default
// that was written out from a member that was merely cleared.
class TParamSmall : public TParameters {
    DECLARE_CLASS_ID(TParamSmall)
public:
    int mA = 1;
    bool mB = true;
    // Counts the ParametersUpdated calls. Saving must leave it alone, and a whole load must raise
    // it by one, however many values were read.
    int mUpdates = 0;

protected:
    void RegisterParameters() override {
        RegisterParameter("a", mA);
        RegisterParameter("b", mB);
    }
    void ParametersUpdated() override { ++mUpdates; }
};

struct TPoint : public TSerialisable {
    int x = 0, y = 0;
    // The scan stops at the first mismatch, so whatever was not matched keeps its earlier value.
    // "3/4" gives x = 3 and y = 4, while "3" alone would change only x.
    void ReadFromString(const TString& text) override { std::sscanf(text, "%d/%d", &x, &y); }
    void WriteToString(TString& text) override { text.SPrintf("%d/%d", x, y); }
};

// One member of every kind, the first registered under ":".
class TParamAll : public TParameters {
    DECLARE_CLASS_ID(TParamAll)
public:
    TString mLabel{"label"};
    int mInt = 0;
    unsigned int mUnsigned = 0;
    long mLong = 0;
    unsigned long mHex = 0;
    float mFloat = 0;
    bool mBool = false;
    TString mText;
    TVector3 mPos{0, 0, 0};
    TColour mColour{1, 1, 1};
    // The scalar part comes first, so this default is the identity rotation.
    TQuaternion mQuat{1, 0, 0, 0};
    TPackColour mPack{0u};
    float mPair[2] = {0, 0};
    TPoint mPoint;
    TParamSmall mNested;
    TLibVector<int> mInts;
    TLibList<float> mFloats;
    TLibVector<TParamSmall> mSets;

    // Gives each member a value other than its default, so a member that is lost on the way
    // through text shows up as a mismatch in ExpectEqual. A new member needs a line here, one in
    // ExpectEqual and one in RegisterParameters, or the round trip does not cover it.
    void Fill() {
        // The comma and the colon are separators in the string form, so this label comes back
        // whole only if both are escaped.
        mLabel = "first, then: more";
        mInt = -42;
        // Above INT_MAX (2147483647), so a conversion that went through a signed 32-bit integer
        // would not bring it back.
        mUnsigned = 4000000000u;
        mLong = -7;
        mHex = 0xDEADBEEFul;
        // This and the other fractions below are exact in binary and short in decimal, which lets
        // ExpectEqual compare them without a tolerance.
        mFloat = 2.5f;
        mBool = true;
        // Holds a semicolon, braces, an equals sign and a percent sign, which the list and string
        // forms use as syntax.
        mText = "two words; 100% = {odd}";
        mPos = {1.5f, -2, 3};
        mColour = {0.25f, 0.5f, 0.75f};
        mQuat = {0.5f, 0.5f, -0.5f, 0.5f};
        mPack = TPackColour(1, 2, 3, 4);
        mPair[0] = 9;
        mPair[1] = -9;
        mPoint.x = 3;
        mPoint.y = 4;
        mNested.mA = 77;
        mNested.mB = false;
        mInts = {5, -6, 7};
        mFloats = {0.5f, 1.5f};
        mSets.resize(2);
        mSets[0].mA = 10;
        mSets[1].mA = 20;
        mSets[1].mB = false;
    }

    void ExpectEqual(const TParamAll& o) const {
        EXPECT_STREQ(mLabel, o.mLabel);
        EXPECT_EQ(mInt, o.mInt);
        EXPECT_EQ(mUnsigned, o.mUnsigned);
        EXPECT_EQ(mLong, o.mLong);
        EXPECT_EQ(mHex, o.mHex);
        EXPECT_EQ(mFloat, o.mFloat);
        EXPECT_EQ(mBool, o.mBool);
        EXPECT_STREQ(mText, o.mText);
        EXPECT_TRUE(mPos == o.mPos);
        EXPECT_TRUE(mColour == o.mColour);
        // Compares the bytes, so even a zero that changed its sign would count as a difference.
        EXPECT_EQ(0, std::memcmp(&mQuat, &o.mQuat, sizeof mQuat));
        EXPECT_EQ(mPack.GetWord(), o.mPack.GetWord());
        EXPECT_EQ(mPair[0], o.mPair[0]);
        EXPECT_EQ(mPair[1], o.mPair[1]);
        EXPECT_EQ(mPoint.x, o.mPoint.x);
        EXPECT_EQ(mPoint.y, o.mPoint.y);
        EXPECT_EQ(mNested.mA, o.mNested.mA);
        EXPECT_EQ(mNested.mB, o.mNested.mB);
        EXPECT_EQ(mInts, o.mInts);
        EXPECT_EQ(mFloats, o.mFloats);
        // The fatal form returns from this function on a size mismatch, which keeps the loop from
        // indexing past the end of the shorter list. The calling test carries on.
        ASSERT_EQ(mSets.size(), o.mSets.size());
        for (size_t i = 0; i < mSets.size(); ++i) {
            EXPECT_EQ(mSets[i].mA, o.mSets[i].mA);
            EXPECT_EQ(mSets[i].mB, o.mSets[i].mB);
        }
    }

protected:
    // The order of these calls is the order of the saved text, and the tests compare that text
    // literally. The value under ":" must come first, since the string form writes it without a
    // key straight after the class name.
    void RegisterParameters() override {
        RegisterParameter(":", mLabel);
        RegisterParameter("Int", mInt);
        RegisterParameter("Unsigned", mUnsigned);
        RegisterParameter("Long", mLong);
        // An unsigned long is written in hexadecimal, in lower case and without a prefix:
        // 0xDEADBEEF becomes "deadbeef".
        RegisterParameter("Hex", mHex);
        RegisterParameter("Float", mFloat);
        RegisterParameter("Bool", mBool);
        RegisterParameter("Text", mText);
        RegisterParameter("Pos", mPos);
        RegisterParameter("Colour", mColour);
        RegisterParameter("Quat", mQuat);
        RegisterParameter("Pack", mPack);
        RegisterParameter("Pair", mPair);
        RegisterParameter("Point", mPoint);
        RegisterParameter("Nested", mNested);
        RegisterParameter("Ints", mInts);
        RegisterParameter("Floats", mFloats);
        RegisterParameter("Sets", mSets);
    }
};

// Has a class ID and a name like the sets, but does not derive from TParameters, so creating it
// from data as a parameter set must be refused.
class TParamNotRegistered : public TUID {
    DECLARE_CLASS_ID(TParamNotRegistered)
};

// A task-like object and a set that refers to it.
class TParamTarget : public TUID {
    DECLARE_CLASS_ID(TParamTarget)
};

class TParamOwner : public TParametersUID {
    DECLARE_CLASS_ID(TParamOwner)
public:
    TParamTarget mOwned;
    TParamTarget* mRef = nullptr;
    // Resolves a reference read from text. Both the class and the ID must match, otherwise the
    // answer is null. The pointer leads to a member of this object, so it is valid only as long as
    // the owner lives and must not be deleted.
    TUID* FindID(uint32_t classID, uint32_t uniqueID) override {
        return classID == TParamTarget::CLASS_ID && uniqueID == mOwned.GetID() ? &mOwned : nullptr;
    }

protected:
    void RegisterParameters() override { RegisterParameterByID("Ref", mRef); }
};

// A failed save is reported through EXPECT_TRUE, yet the text gathered so far is still returned,
// so the caller's comparison fails as well.
std::string SaveFile(TParameters& set) {
    TMemorySink sink;
    EXPECT_TRUE(set.SaveAscii(sink.Get()));
    return sink.Text();
}

// Hands the error back instead of checking it, because some callers expect the load to be refused.
// It converts to true on success.
TError LoadFile(TParameters& set, const std::string& text) {
    TMemoryText file(text);
    return set.LoadAscii(file.Get());
}
} // namespace

IMPLEMENT_CLASS_ID(TParamSmall)
IMPLEMENT_CLASS_DERIVATION_1(TParamSmall, TParameters, "TarnBase/Tests/ParametersTests.cpp")
IMPLEMENT_CLASS_ID(TParamAll)
IMPLEMENT_CLASS_DERIVATION_1(TParamAll, TParameters, "TarnBase/Tests/ParametersTests.cpp")
IMPLEMENT_CLASS_ID(TParamNotRegistered)
IMPLEMENT_CLASS_DERIVATION(TParamNotRegistered, "TarnBase/Tests/ParametersTests.cpp")
IMPLEMENT_CLASS_ID(TParamTarget)
IMPLEMENT_CLASS_DERIVATION_1(TParamTarget, TUID, "TarnBase/Tests/ParametersTests.cpp")
IMPLEMENT_CLASS_ID(TParamOwner)
IMPLEMENT_CLASS_DERIVATION_1(TParamOwner, TParametersUID, "TarnBase/Tests/ParametersTests.cpp")

TEST(TParameters, FileAndStringForms) {
    TParamSmall set;
    set.mA = 5;
    set.mB = false;
    // The file form is a ClassName line followed by one key=value line for each entry, in order of
    // registration, with CR LF after each line, the last included.
    EXPECT_EQ("ClassName=TParamSmall\r\na=5\r\nb=false\r\n", SaveFile(set));
    TString line;
    set.SaveString(line);
    EXPECT_STREQ("TParamSmall:a=5,b=false", line);

    TParamSmall fresh;
    TString defaults;
    fresh.SaveString(defaults);
    EXPECT_STREQ("TParamSmall:a=1,b=true", defaults);
    EXPECT_TRUE(LoadFile(fresh, SaveFile(set)));
    EXPECT_EQ(5, fresh.mA);
    EXPECT_FALSE(fresh.mB);
    // The SaveString call on this object did not count, and the load counted once for both of its
    // values.
    EXPECT_EQ(1, fresh.mUpdates);
}

TEST(TParameters, EveryKindRoundTripsThroughBothForms) {
    TParamAll written;
    written.Fill();
    TString line;
    written.SaveString(line);
    // FindSubstring gives an index, so 0 means that the line starts with this text, and -1 below
    // means not found.
    EXPECT_EQ(0, line.FindSubstring("TParamAll:first%2C then%3A more,Int=-42,"));
    EXPECT_NE(-1, line.FindSubstring(",Hex=deadbeef,"));
    // The class is chosen by the name at the start of the line. The new object belongs to the
    // caller, which deletes it below.
    TParameters* made = TParameters::CreateFromString(line);
    ASSERT_NE(nullptr, made);
    // The cast in the next step is unchecked, so the class has to be confirmed first, and fatally.
    ASSERT_TRUE(made->IsDerivedFrom(TParamAll::CLASS_ID));
    written.ExpectEqual(*static_cast<TParamAll*>(made));
    delete made;

    // The file form keeps every single-line value.
    TParamAll fromFile;
    EXPECT_TRUE(LoadFile(fromFile, SaveFile(written)));
    EXPECT_EQ(-42, fromFile.mInt);
    EXPECT_EQ(0xDEADBEEFul, fromFile.mHex);
    EXPECT_STREQ(written.mText, fromFile.mText);
    EXPECT_EQ(77, fromFile.mNested.mA);
    EXPECT_EQ(written.mPack.GetWord(), fromFile.mPack.GetWord());
}

TEST(TParameters, ClassesNamedByDataMustBeParameterSets) {
    // The name in the text decides which class is made, so it must be both known and derived from
    // TParameters. This one is known but of another kind, and the next is not known.
    EXPECT_EQ(nullptr, TParameters::CreateFromString("TParamNotRegistered:a=1"));
    EXPECT_EQ(nullptr, TParameters::CreateFromString("NoSuchClass:a=1"));
    EXPECT_EQ(nullptr, TParameters::CreateFromString("TParameters:a=1")); // abstract
    TMemoryText wrong("ClassName=TParamNotRegistered\r\na=2\r\n");
    EXPECT_EQ(nullptr, TParameters::CreateFromFile(wrong.Get()));

    TMemoryText right("ClassName=TParamSmall\r\na=2\r\n");
    TParameters* made = TParameters::CreateFromFile(right.Get());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(2, static_cast<TParamSmall*>(made)->mA);
    delete made;
}

TEST(TParameters, FileFormEdges) {
    struct TCase {
        const char* what;
        const char* text;
        bool ok;
        int a;
        bool b;
    };
    // Each row gives the text, whether the load succeeds, and the values of a and b afterwards. In
    // the row with leading blanks the key is " a", which matches no entry, so a falls back to 3.
    // The repeated-key row also ends its lines with a bare line feed, which must be accepted too.
    const TCase cases[] = {
        {"another class", "ClassName=TParamAll\r\na=9\r\n", false, 3, false},
        {"class in another case", "ClassName=tparamsmall\r\na=9\r\n", false, 3, false},
        {"no class line", "a=9\r\n", false, 3, false},
        {"keys in any case and order", "ClassName=TParamSmall\r\nB=true\r\nA  =  9 \r\n", true, 9, true},
        {"leading blanks are part of the key", "ClassName=TParamSmall\r\n a=9\r\n", true, 3, false},
        {"junk and unknown keys skipped", "ClassName=TParamSmall\r\n[x]\r\nzz=1\r\na=9\r\n", true, 9, false},
        {"comment cut", "ClassName=TParamSmall\r\na=12   // twelve\r\n", true, 12, false},
        {"last of a repeated key", "ClassName=TParamSmall\na=1\na=8\n", true, 8, false},
        {"missing key keeps its text", "ClassName=TParamSmall\r\n", true, 3, false},
    };
    for (const TCase& c : cases) {
        TParamSmall set;
        set.mA = 3;
        set.mB = false;
        // The order matters: the entries take the text "3" here, and only then does the member
        // change to 100. The two numbers tell a value restored from the entry (3) from a member
        // that was never touched (100).
        set.WriteParameters(); // the entries now hold a=3, b=false
        set.mA = 100;          // a missing key gives back the entry's text
        EXPECT_EQ(c.ok, bool(LoadFile(set, c.text))) << c.what;
        // A refused load must leave the member alone, hence 100 whatever the row says.
        EXPECT_EQ(c.ok ? c.a : 100, set.mA) << c.what;
        EXPECT_EQ(c.b, set.mB) << c.what;
    }
}

TEST(TParameters, LongFileLinesAreReadWhole) {
    std::string value(600, 'v');
    // The value has 603 characters and ends in "x=1". A reader that cut long lines into pieces
    // could lose the tail or take it for a key of its own. It also shows that only the first
    // equals sign separates key from value.
    std::string text = "ClassName=TParamAll\r\nText=" + value + "x=1\r\nInt=4\r\n";
    TParamAll set;
    EXPECT_TRUE(LoadFile(set, text));
    EXPECT_EQ(value + "x=1", std::string(set.mText.GetData()));
    EXPECT_EQ(4, set.mInt);
}

TEST(TParameters, GetParamFindsWholeNamesOnly) {
    struct TCase {
        const char* name;
        const char* text;
        bool found;
        const char* value;
    };
    // Names match in any case but only as a whole: "b" is found neither in "ab" nor in "xb", and
    // "a" is not found where it is a value. A name without an equals sign reads as "true". The
    // name ":" asks for the unnamed value after the colon. An escape needs two hex digits, so the
    // percent sign in "50%," stays as it is.
    const TCase cases[] = {
        {"a", "C:a=1,b=2", true, "1"},
        {"B", "C:a=1,b=2", true, "2"},
        {"flag", "C:a=1,flag,b=2", true, "true"},
        {"flag", "C:a=1,flag", true, "true"},
        {"b", "C:ab=1,xb=2", false, "old"},
        {"a", "C:b=a,c=2", false, "old"},
        {":", "C:unnamed,a=1", true, "unnamed"},
        {":", "C:a=1,b=2", false, "old"},
        {":", "NoColon", false, "old"},
        {"v", "C:v=50%,w=%2C", true, "50%"},
        {"w", "C:v=50%,w=%2c", true, ","},
    };
    for (const TCase& c : cases) {
        // Starts as "old" so that the rows with nothing found can show that the output is left
        // alone.
        TString out("old");
        EXPECT_EQ(c.found, TParameters::GetParam(c.name, c.text, out)) << c.name << " in " << c.text;
        EXPECT_STREQ(c.value, out) << c.name << " in " << c.text;
    }
}

TEST(TParameters, ValueKindParsers) {
    TPackColour colour(0u);
    // Each component keeps its low eight bits, so 300 becomes 300 - 256 = 44. With three
    // components given, alpha becomes 255.
    TParameters::Read("(300|0|0)", colour);
    EXPECT_EQ(44, colour.GetRed());
    EXPECT_EQ(255, colour.GetAlpha());
    TPackColour unchanged(0x12345678u);
    // Without the opening parenthesis nothing is read and the old colour stays. The vector below
    // follows the same rule.
    TParameters::Read("1|2|3", unchanged);
    EXPECT_EQ(0x12345678u, unchanged.GetWord());

    TVector3 v{7, 7, 7};
    // Two components set x and y, and z keeps its 7.
    TParameters::Read("(1|2)", v);
    EXPECT_TRUE(v == TVector3(1, 2, 7));
    TParameters::Read("1|2|3", v);
    EXPECT_TRUE(v == TVector3(1, 2, 7));
    TString text;
    // Five significant digits are written, so 123456 becomes 1.2346e+05, and a whole number keeps
    // its point, as in "-1.".
    TParameters::Write(text, TVector3(0.5f, -1, 123456));
    EXPECT_STREQ("(0.5|-1.|1.2346e+05)", text);

    bool flag = false;
    TParameters::Read("TRUE", flag);
    EXPECT_TRUE(flag);
    // The flag is true at this point, so the check shows that "1" actively sets it to false and is
    // not just skipped.
    TParameters::Read("1", flag);
    EXPECT_FALSE(flag);

    long value = 5;
    // Empty text leaves a number as it was.
    TParameters::Read("", value);
    EXPECT_EQ(5, value);
    unsigned long hex = 0;
    TParameters::Read("ffffffff", hex);
    EXPECT_EQ(0xFFFFFFFFul, hex);
}

TEST(TParameters, Lists) {
    TString text;
    // A list is its count, then the items in braces, each on a line of its own after a tab.
    // Semicolons stand between items, with none after the last.
    TParameters::Write(text, TLibVector<int>{1, -2});
    EXPECT_STREQ("2{\n\t1;\n\t-2\n}", text);

    TLibVector<int> values{9, 9, 9};
    // The count says 3 but only two items follow, so the third element keeps its 9.
    TParameters::Read("3{\n\t4;\n\t5\n}", values);
    EXPECT_EQ((TLibVector<int>{4, 5, 9}), values); // fewer items than the count

    TLibVector<int> grown;
    // The list grows to the count of 2 before the items run out, so the second element is a fresh
    // 0.
    TParameters::Read("2{\n\t4\n}", grown);
    EXPECT_EQ((TLibVector<int>{4, 0}), grown);

    TLibVector<int> broken;
    TParameters::Read("2000000000{1}", broken); // a count no text could hold
    // The text is 13 characters long, and the list may not grow past that, whatever count it
    // claims.
    EXPECT_LE(broken.size(), 13u);
}

TEST(TParameters, LookupsAndEnums) {
    TParamSmall set;
    EXPECT_EQ(nullptr, set.GetParameter("a")); // nothing registered yet
    // Registration happens on demand: this call creates the entries and fills in their text, so
    // the lookup that gave null above now finds "1".
    set.GetParameters();
    ASSERT_NE(nullptr, set.GetParameter("A"));
    EXPECT_STREQ("1", set.GetParameter("A")->mValue);
    EXPECT_EQ(nullptr, set.GetParameter("c"));

    const uint32_t ids[] = {TResource::StrToID("off"), TResource::StrToID("on")};
    // The result is the index of the matching name, here in another case. With no match it is the
    // count passed in, 2 below, so callers can test for it.
    EXPECT_EQ(1, TParameters::DecodeStringToEnum("ON", ids, 2));
    EXPECT_EQ(2, TParameters::DecodeStringToEnum("auto", ids, 2));

    // The hyphen, the space, the parentheses and the exclamation mark go, while letters, digits,
    // the colon and the equals sign stay.
    TString dirty("Ta-b:c d=(1)!");
    TParameters::StripBadChars(dirty);
    EXPECT_STREQ("Tab:cd=1", dirty);
}

TEST(TParametersUID, ReferencesByClassNameAndUniqueID) {
    TParamOwner owner;
    owner.mRef = &owner.mOwned;
    TString line;
    owner.SaveString(line);
    TString expected;
    // The reference is stored as class name, colon and eight hex digits of the ID. Its colon is
    // escaped inside the line, and the doubled percent sign makes SPrintf print a single one.
    expected.SPrintf("TParamOwner:Ref=TParamTarget%%3A%08x", owner.mOwned.GetID());
    EXPECT_STREQ(expected, line);

    // Cleared first, so the pointer can only come back through FindID.
    owner.mRef = nullptr;
    owner.LoadStringA(line);
    EXPECT_EQ(&owner.mOwned, owner.mRef);

    TString other;
    // The ID is right but the class is wrong, so FindID gives null, and the reference is set to
    // null instead of keeping its old target.
    other.SPrintf("TParamOwner:Ref=TParamSmall:%08x", owner.mOwned.GetID());
    owner.LoadStringA(other);
    EXPECT_EQ(nullptr, owner.mRef);
}

TEST(TParameters, FilesByName) {
    TScratchDir dir;
    std::string path = dir / "set.txt";
    TParamSmall set;
    set.mA = 6;
    EXPECT_TRUE(set.SaveAscii(path.c_str()));
    EXPECT_EQ("ClassName=TParamSmall\r\na=6\r\nb=true\r\n", dir.ReadFile("set.txt"));
    TParamSmall loaded;
    EXPECT_TRUE(loaded.LoadAscii(path.c_str()));
    EXPECT_EQ(6, loaded.mA);
    TParameters* made = TParameters::CreateFromFile(path.c_str());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(6, static_cast<TParamSmall*>(made)->mA);
    delete made;
    EXPECT_FALSE(loaded.LoadAscii((dir / "missing.txt").c_str()));
    EXPECT_EQ(nullptr, TParameters::CreateFromFile((dir / "missing.txt").c_str()));
}

// The exported self-check on a mapped drive C: it writes "itm.txt" at the
// drive's root, reads it back, and names each stage in the debugger output.
TEST(TParameters, SelfCheckWritesAndReadsItsFileOnDriveC) {
    TScratchDir dir;
    // Sends paths on drive C: into the scratch directory while the self-check runs. The root is
    // process-wide for the later tests too, so it is set back to null as soon as the call returns.
    Win32SetDriveRoot('C', dir.Path().c_str());
    TDebuggerOutputCapture debug;
    UnitTest_Parameters();
    Win32SetDriveRoot('C', nullptr);

    std::string file = dir.ReadFile("itm.txt");
    // In the file form the unnamed value does have a key, the colon itself, which gives the line
    // ":=self check".
    EXPECT_EQ(0u, file.find("ClassName=TSelfCheckParameters\r\n:=self check\r\n")) << file;
    EXPECT_NE(std::string::npos, file.find("\r\nHex=deadbeef\r\n")) << file;
    for (const char* stage : {"the set", "its string form", "cloned from the string", "saved to C:\\itm.txt: yes",
                              "loaded from C:\\itm.txt: yes", "made from the file"})
        EXPECT_TRUE(debug.Has(std::string("UnitTest_Parameters: ") + stage)) << stage;
    EXPECT_FALSE(debug.Has("nothing made"));
    // Four sets printed: the set, its clone, the loaded copy, the one made from the file.
    size_t printed = 0;
    // The search position is assigned in the condition and moved on by one after each hit, or the
    // same hit would be found forever.
    for (size_t at = 0; (at = debug.Text().find("TSelfCheckParameters::OutputParameters()", at)) != std::string::npos;
         ++at)
        ++printed;
    EXPECT_EQ(4u, printed);
    // The copy loaded from the file holds what was saved, not the 0 it began with.
    EXPECT_FALSE(debug.Has("Int=0\n"));
}
