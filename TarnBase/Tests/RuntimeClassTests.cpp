/*
 * Checks how class records are found by name, how they answer questions about their ancestry, and
 * how objects are copied and their stream sizes tallied. Three small classes, an abstract shape
 * with a circle and a square below it, supply the records, which the macros define at file scope
 * and so exist before a test runs. Lookup goes through one registry shared by the whole program,
 * so tests that add records or aliases do it in an inner scope and rely on the destructors to take
 * the entries out again.
 */
#include "TarnBase/General/Runtime/RuntimeClass.h"

#include <gtest/gtest.h>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/RootObject.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {

// The abstract middle of the hierarchy. It passes the binary form on to the root class, and its
// text form does nothing and reports success.
class TRtShape : public TRootObject {
    DECLARE_RUNTIME_CLASS(TRtShape)
public:
    ~TRtShape() override = default;
    TError ReadBinary(TFileObj& file) override { return TRootObject::ReadBinary(file); }
    TError WriteBinary(TFileObj& file) override { return TRootObject::WriteBinary(file); }
    TError ReadAscii(TAsciiInFilter& in) override { return kErrOk; }
    TError WriteAscii(TAsciiOutFilter& out) override { return kErrOk; }
};

class TRtCircle : public TRtShape {
    DECLARE_RUNTIME_CLASS(TRtCircle)
public:
    ~TRtCircle() override = default;
    int mRadius = 0;
    TError ReadBinary(TFileObj& file) override {
        TRtShape::ReadBinary(file);
        TIOAdapter(&file, false).StreamInt(mRadius, "Radius");
        mReads++;
        return kErrOk;
    }
    TError WriteBinary(TFileObj& file) override {
        TIOAdapter(&file, true).StreamInt(mRadius, "Radius");
        return kErrOk;
    }
    int mReads = 0;
};

// Has no WriteBinary of its own and counts its reads, which lets the copy test tell whether a read
// took place.
class TRtSquare : public TRtShape {
    DECLARE_RUNTIME_CLASS(TRtSquare)
public:
    ~TRtSquare() override = default;
    int mReads = 0;
    TError ReadBinary(TFileObj& file) override { return ++mReads, kErrOk; }
};

} // namespace

// The second argument links a record to its parent, and subclass queries follow that chain. The
// abstract form gives a record that cannot create objects.
IMPLEMENT_ABSTRACT_RUNTIME_CLASS(TRtShape, TRootObject)
IMPLEMENT_RUNTIME_CLASS(TRtCircle, TRtShape)
IMPLEMENT_RUNTIME_CLASS(TRtSquare, TRtShape)

TEST(TRuntimeClass, LookupByNameIgnoresCase) {
    EXPECT_EQ(&TRtCircle::ClassTRtCircle, TRuntimeClass::GetRuntimeClass(TString("trtcircle")));
    EXPECT_EQ(&TRtCircle::ClassTRtCircle, TRuntimeClass::GetRuntimeClass(TString("TRTCIRCLE")));
    EXPECT_EQ(&TRootObject::ClassTRootObject, TRuntimeClass::GetRuntimeClass(TString("TRootObject")));
    EXPECT_EQ(nullptr, TRuntimeClass::GetRuntimeClass(TString("TRtTriangle")));
    // An ID that belongs to no class gives null, just as an unknown name does.
    EXPECT_EQ(nullptr, TRuntimeClass::GetRuntimeClass(0x12345u));
}

TEST(TRuntimeClass, ClassAndSubclassQueries) {
    TRuntimeClass& circle = TRtCircle::ClassTRtCircle;
    EXPECT_TRUE(circle.IsClass("TRtCircle"));
    // IsClass compares a name exactly as spelled, while IsSubclass with a name ignores case, as
    // the "trtshape" query below shows.
    EXPECT_FALSE(circle.IsClass("trtcircle"));
    // A class counts as a subclass of itself, so callers need no separate test for equality.
    EXPECT_TRUE(circle.IsSubclass(&circle));
    EXPECT_TRUE(circle.IsSubclass(&TRootObject::ClassTRootObject));
    EXPECT_TRUE(circle.IsSubclass("trtshape"));
    EXPECT_FALSE(circle.IsSubclass(&TRtSquare::ClassTRtSquare));
    EXPECT_FALSE(TRtShape::ClassTRtShape.IsSubclass(&circle));
    EXPECT_EQ(nullptr, TRtShape::ClassTRtShape.CreateObject()); // abstract
}

TEST(TRuntimeClass, FirstRecordOfAnIdWinsAndEntriesGoOnlyWithTheirOwner) {
    {
        TRuntimeClass first("TRtCaseTwin", nullptr, nullptr);
        {
            // The name differs from the first only in case, so both have the same ID. The earlier
            // record keeps the entry.
            TRuntimeClass second("trtcasetwin", nullptr, nullptr);
            EXPECT_EQ(&first, TRuntimeClass::GetRuntimeClass(TString("TRTCASETWIN")));
            EXPECT_FALSE(first.IsClass("trtcasetwin"));
            EXPECT_TRUE(first.IsSubclass("trtcasetwin"));
            // The copy and the twin are both destroyed at the end of this block. Their destructors
            // must not remove an entry that belongs to `first`.
            TRuntimeClass copy(first); // never registered
        }
        // Neither the unregistered twin nor the copy took first's entry away.
        EXPECT_EQ(&first, TRuntimeClass::GetRuntimeClass(TString("TRtCaseTwin")));
    }
    // The owner itself is gone now, so its entry must be too, or the registry would hold a
    // dangling pointer.
    EXPECT_EQ(nullptr, TRuntimeClass::GetRuntimeClass(TString("TRtCaseTwin")));
}

TEST(TRuntimeClass, AlternativeNames) {
    {
        // An alias takes precedence over a class that really has this name: the lookup now gives
        // the circle, while the square's own record still answers to its name.
        TRuntimeClassAlternative alias(&TRtCircle::ClassTRtCircle, "TRtSquare");
        EXPECT_EQ(&TRtCircle::ClassTRtCircle, TRuntimeClass::GetRuntimeClass(TString("TRtSquare")));
        EXPECT_TRUE(TRtSquare::ClassTRtSquare.IsClass("TRtSquare"));
        TRuntimeClassAlternative round(&TRtCircle::ClassTRtCircle, "TRtRound");
        EXPECT_EQ(&TRtCircle::ClassTRtCircle, TRuntimeClass::GetRuntimeClass(TString("trtround")));
    }
    EXPECT_EQ(nullptr, TRuntimeClass::GetRuntimeClass(TString("TRtRound")));
}

TEST(TRootObject, MakeCopyStreamsThroughBinary) {
    TRtCircle source;
    source.mRadius = 42;
    // -2 is the ID of an object that is in no container, and the copy has it as well.
    EXPECT_EQ(-2, source.GetID());
    EXPECT_EQ(nullptr, source.GetContainer());
    // The copy belongs to the caller, who has to delete it.
    auto* copy = static_cast<TRtCircle*>(TRootObject::MakeCopy(&source));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(42, copy->mRadius);
    EXPECT_EQ(-2, copy->GetID());
    delete copy;

    // Nothing written: a fresh object that was never read.
    TRtSquare square;
    auto* fresh = static_cast<TRtSquare*>(TRootObject::MakeCopy(&square));
    ASSERT_NE(nullptr, fresh);
    // With no bytes written, reading is skipped altogether, so the counter stays at 0.
    EXPECT_EQ(0, fresh->mReads);
    delete fresh;
}

TEST(TRootTrack, CombineAndOutput) {
    TRootTrack a, b;
    a.Track("x", 4);
    b.Track("x", 1);
    b.Track("y", 2);
    b.AddInstance(10);
    // Combine adds up the named sizes, so x becomes 4 + 1 = 5 and y is taken over as 2. The
    // instance counted in b is not carried over: the output shows one instance of 3 bytes, the one
    // added to a itself.
    a.Combine(b);
    a.AddInstance(3);
    TMemorySink sink;
    TAsciiOutFilter out;
    ASSERT_TRUE(out.Open(sink.Get()));
    // The first flag asks for the line with instances and bytes, the second for the lines by name.
    // An empty track asked only for names writes nothing, so E is absent from the result.
    a.Output("P", out, true, true);
    a.Output("Q", out, true, false);
    TRootTrack().Output("E", out, false, true);
    out.CloseLayer();
    EXPECT_EQ("P, 1, 3\nP::x, 5\nP::y, 2\nQ, 1, 3\n", sink.Text());
}
