// The parameter set's exported self-check: one set with a member of every
// kind goes through both text forms and back, each stage to the debugger
// output.
#include "TarnBase/General/Runtime/Parameters.h"

#include "Platform/Win32/windows.h"

namespace {

// A value that converts itself: "x/y".
struct TSelfCheckPoint : public TSerialisable {
    int x = 3;
    int y = 4;
    void ReadFromString(const TString& text) override {
        int dx = 0, dy = 0;
        // Both numbers must parse before either is stored, so "5/" leaves the point as it was.
        if (std::sscanf(text, "%d/%d", &dx, &dy) == 2) x = dx, y = dy;
    }
    void WriteToString(TString& text) override { text.SPrintf("%d/%d", x, y); }
};

// Serves both as a nested member and as a list item; with its defaults the string form is
// "TSelfCheckInner:Count=2,On=true".
class TSelfCheckInner : public TParameters {
    DECLARE_CLASS_ID(TSelfCheckInner)
public:
    int mCount = 2;
    bool mOn = true;

protected:
    void RegisterParameters() override {
        RegisterParameter("Count", mCount);
        RegisterParameter("On", mOn);
    }
};

class TSelfCheckParameters : public TParameters {
    DECLARE_CLASS_ID(TSelfCheckParameters)
public:
    TSelfCheckParameters() {
        mInts = {5, -6, 7};
        mFloats = {0.5f, 1.5f};
        // Two items make the list text carry a separator, and the 20 tells the second from the
        // first, whose count stays 2.
        mSets.resize(2);
        mSets[1].mCount = 20;
        mSetList.resize(1);
    }

    TString mLabel{"self check"};
    bool mBool = true;
    int mInt = -42;
    unsigned int mUnsigned = 4000000000u;
    long mLong = -7;
    unsigned long mHex = 0xDEADBEEFul;
    float mFloat = 2.5f;
    // Holds four of the characters that the string form escapes; there it reads "two words%3B
    // 100%25 %3D {odd%7D".
    TString mText{"two words; 100% = {odd}"};
    // An array picks the RegisterParameter overload that takes the length, here 2, from the type.
    float mPair[2] = {9.0f, -9.0f};
    TVector2 mVector2{1.0f, 2.0f};
    TVector3 mVector3{1.5f, -2.0f, 3.0f};
    TColour mColour{0.25f, 0.5f, 0.75f};
    TQuaternion mQuaternion{0.5f, 0.5f, -0.5f, 0.5f};
    TColourAlpha mColourAlpha{0.1f, 0.2f, 0.3f, 0.4f};
    TPackColour mPack{1, 2, 3, 4};
    TSelfCheckPoint mPoint;
    // Its whole string form is one value of the outer set, so its separators are escaped there:
    // "Count=2,On=true" becomes "Count%3D2%2COn%3Dtrue".
    TSelfCheckInner mNested;
    TLibVector<int> mInts;
    TLibList<float> mFloats;
    TLibVector<TSelfCheckInner> mSets;
    TLibList<TSelfCheckInner> mSetList;

protected:
    // The same calls serve reading and writing and find their entries by position, so none may be
    // skipped or reordered between runs; a new member needs Read and Write overloads for its type.
    void RegisterParameters() override {
        // Registered first because its value follows the class name without a name of its own:
        // "TSelfCheckParameters:self check,Bool=true".
        RegisterParameter(":", mLabel);
        RegisterParameter("Bool", mBool);
        RegisterParameter("Int", mInt);
        RegisterParameter("Unsigned", mUnsigned);
        RegisterParameter("Long", mLong);
        RegisterParameter("Hex", mHex);
        RegisterParameter("Float", mFloat);
        RegisterParameter("Text", mText);
        RegisterParameter("Pair", mPair);
        RegisterParameter("Vector2", mVector2);
        RegisterParameter("Vector3", mVector3);
        RegisterParameter("Colour", mColour);
        RegisterParameter("Quaternion", mQuaternion);
        RegisterParameter("ColourAlpha", mColourAlpha);
        RegisterParameter("Pack", mPack);
        RegisterParameter("Point", mPoint);
        RegisterParameter("Nested", mNested);
        RegisterParameter("Ints", mInts);
        RegisterParameter("Floats", mFloats);
        RegisterParameter("Sets", mSets);
        RegisterParameter("SetList", mSetList);
    }
};

void Stage(const char* text) { OutputDebugStringA(text); }

// Prints a set made by CreateFrom...; says so when none was made.
void OutputMade(TParameters* made, const char* from) {
    if (made) {
        made->OutputParameters();
        // The made object is owned here; the virtual destructor of TParameters frees the derived
        // members too.
        delete made;
    } else {
        TString text;
        text.SPrintf("UnitTest_Parameters: nothing made from %s\n", from);
        Stage(text);
    }
}

} // namespace

IMPLEMENT_CLASS_ID(TSelfCheckInner)
IMPLEMENT_CLASS_DERIVATION_1(TSelfCheckInner, TParameters, "TarnBase/General/Runtime/ParametersSelfCheck.cpp")
IMPLEMENT_CLASS_ID(TSelfCheckParameters)
IMPLEMENT_CLASS_DERIVATION_1(TSelfCheckParameters, TParameters, "TarnBase/General/Runtime/ParametersSelfCheck.cpp")

void UnitTest_Parameters() {
    const char* fileName = "C:\\itm.txt";
    TSelfCheckParameters set;
    Stage("UnitTest_Parameters: the set\n");
    set.OutputParameters();

    TString text;
    set.SaveString(text);
    Stage("UnitTest_Parameters: its string form\n");
    Stage(text);
    Stage("\n");
    Stage("UnitTest_Parameters: cloned from the string\n");
    OutputMade(TParameters::CreateFromString(text), "the string");

    TString saved;
    // The save itself runs inside this argument, and both the load and CreateFromFile below need
    // the file it writes.
    saved.SPrintf("UnitTest_Parameters: saved to %s: %s\n", fileName, set.SaveAscii(fileName) ? "yes" : "failed");
    Stage(saved);

    TSelfCheckParameters loaded;
    // Differs from the saved -42, so the output below shows whether the load reached the member.
    loaded.mInt = 0;
    TString read;
    read.SPrintf("UnitTest_Parameters: loaded from %s: %s\n", fileName, loaded.LoadAscii(fileName) ? "yes" : "failed");
    Stage(read);
    // Shows the members rather than the loaded text, since its write walk first renews the entries
    // from them.
    loaded.OutputParameters();

    Stage("UnitTest_Parameters: made from the file\n");
    OutputMade(TParameters::CreateFromFile(fileName), fileName);
}
