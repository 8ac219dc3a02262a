// Root containers: the three save forms, bad save files, safe saving, the
// hash and map containers and the container bank.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <climits>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceErrorReport.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/RootContainerTestClasses.h"

using namespace rctest;

namespace {

// Copies the four bytes in the machine's own byte order, so the expected files below assume that
// the writer uses the same. The string may contain zero bytes, which std::string keeps.
std::string Int32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
// A four-byte length, then the characters without a terminator: "Bad" becomes 7 bytes.
std::string Str(const std::string& text) { return Int32(static_cast<int32_t>(text.size())) + text; }
// Folds case, so IdOf("level") also finds a container called "Level".
uint32_t IdOf(const char* name) { return TResource::StrToID(name); }

// A TRcThing record: value and text.
std::string ThingRecord(int32_t value, const std::string& text) { return Int32(value) + Str(text); }

// The directory iterator promises no order, so callers compare the count or a list of one name.
std::vector<std::string> Leaves(const TScratchDir& dir) {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    return names;
}

// The objects of a container by ID: class name, value and text.
std::string Describe(TRootContainer& container) {
    // Gives text such as "0=TRcThing:7:seven;" that two containers can be compared by. The
    // std::map sorts by ID, which makes the result independent of the walk order. The cast to
    // TRcThing is unchecked, so the container may hold only TRcThing and its subclasses.
    std::string text;
    TLibVector<TRootObject*> objects;
    container.GetObjectsOfClass(TRootObject::GetRuntimeClassStatic(), objects);
    std::map<int, std::string> byId;
    for (TRootObject* object : objects) {
        auto* thing = static_cast<TRcThing*>(object);
        byId[object->GetID()] = std::string(object->GetRuntimeClass()->mName.GetData()) + ":" +
                                std::to_string(thing->mValue) + ":" + thing->mText.GetData();
    }
    for (auto& entry : byId) text += std::to_string(entry.first) + "=" + entry.second + ";";
    return text;
}

// The callback is a plain function without a context argument, so its messages need a home outside
// the test. They outlive each test, which has to clear them before use.
std::vector<std::string>& ProgressMessages() {
    static std::vector<std::string> messages;
    return messages;
}

void RecordProgress(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Cuts a message at 255 characters and always ends it with a zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ProgressMessages().push_back(text);
}

// Adds a scratch directory to the bank of TBankTest. Containers local to a test body are destroyed
// before the fixture, so the bank outlives them.
class TSaveFileTest : public TBankTest {
protected:
    std::string Path(const char* leaf) { return mDir / leaf; }
    TScratchDir mDir;
};

} // namespace

// --- Save forms ---

TEST_F(TSaveFileTest, EmptyBinarySaveHoldsCountIdentifierAndSectionNumbers) {
    THash empty;
    empty.SetIdentifier("Empty");
    ASSERT_TRUE(empty.Save(Path("empty.bin").c_str(), 0, false));
    std::string bytes = mDir.ReadFile("empty.bin");
    // 21 bytes: the object count, the length of the identifier, its 5 letters and the two section
    // numbers. Both section numbers are written even when the sections hold nothing.
    EXPECT_EQ(bytes.size(), 4u + 4u + 5u + 4u + 4u);
    EXPECT_EQ(bytes, Int32(0) + Str("Empty") + Int32(1) + Int32(2));

    // Saving registers nothing in the bank, so this load can take the identifier although the
    // container that was saved still exists.
    THash loaded;
    ASSERT_TRUE(loaded.Load(Path("empty.bin").c_str(), 0, false));
    EXPECT_EQ(loaded.Size(), 0);
    EXPECT_EQ(std::string(loaded.GetIdentifier().GetData()), "Empty");
}

TEST_F(TSaveFileTest, EachFormReloadsToAnEqualContainer) {
    // Kind 0 is the map and kind 1 the hash. Form 0 is binary, form 1 is text and form 2 is
    // compressed.
    for (int kind = 0; kind < 2; ++kind) {
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " form " + std::to_string(form));
            std::string file = Path(("saved" + std::to_string(kind) + std::to_string(form)).c_str());
            std::unique_ptr<TRootContainer> source(kind ? static_cast<TRootContainer*>(new THash) : new TMap);
            source->SetIdentifier(("Round" + std::to_string(kind) + std::to_string(form)).c_str());
            Add(*source, 7, "seven");
            // The text form writes Key=value lines, so a value with its own = sign shows that the
            // reader splits a line only at the first one.
            Add<TRcDerived>(*source, -3, "with spaces and = sign");
            Add(*source, 0, "");
            ASSERT_TRUE(source->Save(file.c_str(), form, false));

            std::unique_ptr<TRootContainer> loaded(kind ? static_cast<TRootContainer*>(new THash) : new TMap);
            ASSERT_TRUE(loaded->Load(file.c_str(), form, false));
            EXPECT_EQ(Describe(*loaded), Describe(*source));
            EXPECT_EQ(loaded->GetIdentifier(), source->GetIdentifier());
            for (loaded->ResetCursor(); TRootObject* object = loaded->GetCursor(); loaded->NextCursor()) {
                // Exactly 1: a load that skipped InitialiseAfterLoad or ran it twice on an object
                // would show here.
                EXPECT_EQ(static_cast<TRcThing*>(object)->mAfterLoad, 1);
                EXPECT_EQ(object->GetContainer(), loaded.get());
            }
        }
    }
}

TEST_F(TSaveFileTest, AHashReadsBackItsBucketsInTheOrderItWroteThem) {
    std::vector<int> sameBucket;
    // A new hash has 64 buckets, so the low six bits of Hash select the bucket. Three IDs that
    // share bucket 5 form a chain, the only place where insertion order affects the walk.
    for (uint32_t id = 1; sameBucket.size() < 3; ++id)
        if ((TRootHash::Hash(id) & 63) == 5) sameBucket.push_back(static_cast<int>(id));
    THash source;
    for (int id : sameBucket) source.AddNewObject(&TRcThing::ClassTRcThing, id);
    source.AddNewObject(&TRcThing::ClassTRcThing, 0);
    auto walk = [](TRootContainer& container) {
        std::vector<int> ids;
        for (container.ResetCursor(); TRootObject* object = container.GetCursor(); container.NextCursor())
            ids.push_back(object->GetID());
        return ids;
    };
    for (int form : {0, 1}) {
        SCOPED_TRACE("form " + std::to_string(form));
        const std::string first = Path(("first" + std::to_string(form)).c_str());
        const std::string again = Path(("again" + std::to_string(form)).c_str());
        ASSERT_TRUE(source.Save(first.c_str(), form, false));
        THash loaded;
        ASSERT_TRUE(loaded.Load(first.c_str(), form, false));
        // New objects go to the front of a chain. If the loader simply inserted them in file
        // order, the chain would come out reversed.
        EXPECT_EQ(walk(loaded), walk(source));
        ASSERT_TRUE(loaded.Save(again.c_str(), form, false));
        // The second save must match byte for byte, otherwise each round of loading and saving
        // would reorder the file.
        EXPECT_EQ(mDir.ReadFile(("again" + std::to_string(form)).c_str()),
                  mDir.ReadFile(("first" + std::to_string(form)).c_str()));
    }
}

TEST_F(TSaveFileTest, TextFormNamesClassesAndCompressedFormIsZlib) {
    TMap source;
    source.SetIdentifier("Shapes");
    Add(source, 5, "five");
    ASSERT_TRUE(source.Save(Path("shapes.txt").c_str(), 1, false));
    ASSERT_TRUE(source.Save(Path("shapes.z").c_str(), 2, false));
    ASSERT_TRUE(source.Save(Path("shapes.bin").c_str(), 0, false));

    std::string text = mDir.ReadFile("shapes.txt");
    // Each object appears twice: its header gives a number, class and ID from which the object is
    // created, and its data record repeats class and ID before the values.
    EXPECT_EQ(text, "NumElements=1\nIdentifier=Shapes\n\n[Object headers]\n"
                    "ObjectNum=0\nTypeName=TRcThing\nUniqueID=0\n\n"
                    "\n[Object data]\n"
                    "TypeName=TRcThing\nUniqueID=0\nValue=5\nText=five\n\n");
    // The text form identifies a class by name alone; the hashed class ID belongs to the binary
    // form.
    EXPECT_EQ(text.find(std::to_string(IdOf("TRcThing"))), std::string::npos);

    std::string compressed = mDir.ReadFile("shapes.z");
    ASSERT_GE(compressed.size(), 2u);
    // 0x78 0x9C is the usual zlib header: deflate with a 32 KB window at the default level.
    EXPECT_EQ(static_cast<unsigned char>(compressed[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(compressed[1]), 0x9C);

    std::string binary = mDir.ReadFile("shapes.bin");
    // Section 1 holds object number, class ID and UniqueID for each object. Section 2 holds class
    // ID, UniqueID and the values, with no object number.
    EXPECT_EQ(binary, Int32(1) + Str("Shapes") + Int32(1) + Int32(0) + Int32(int32_t(IdOf("TRcThing"))) + Int32(0) +
                          Int32(2) + Int32(int32_t(IdOf("TRcThing"))) + Int32(0) + ThingRecord(5, "five"));
}

TEST_F(TSaveFileTest, OrderLastClassesComeLastInTheDataSectionOnly) {
    TMap source;
    source.SetIdentifier("Ordered");
    Add<TRcDerived>(source, 1);
    Add(source, 2);
    Add<TRcDerived>(source, 3);
    TLibVector<TRuntimeClass*> last{&TRcDerived::ClassTRcDerived};
    // The objects have IDs 0 (derived), 1 (plain) and 2 (derived). The headers stay in the order
    // 0, 1, 2, while the data records become 1, 0, 2: the plain object moves forward and the
    // derived ones keep their order among themselves.
    source.OrderLast(last);
    ASSERT_TRUE(source.Save(Path("ordered.txt").c_str(), 1, false));
    std::string text = mDir.ReadFile("ordered.txt");
    size_t data = text.find("[Object data]");
    // Must stop the test here, because substr throws when given npos as its start.
    ASSERT_NE(data, std::string::npos);
    std::string headers = text.substr(0, data);
    std::string records = text.substr(data);
    auto position = [](const std::string& in, const char* what) { return in.find(what); };
    EXPECT_LT(position(headers, "UniqueID=0"), position(headers, "UniqueID=1"));
    EXPECT_LT(position(headers, "UniqueID=1"), position(headers, "UniqueID=2"));
    EXPECT_LT(position(records, "UniqueID=1"), position(records, "UniqueID=0"));
    EXPECT_LT(position(records, "UniqueID=0"), position(records, "UniqueID=2"));

    TMap loaded;
    ASSERT_TRUE(loaded.Load(Path("ordered.txt").c_str(), 1, false));
    // The changed record order does no harm on loading, since a record finds its object by
    // UniqueID and not by position.
    EXPECT_EQ(Describe(loaded), Describe(source));
}

// --- Loading: bank, merge and bad files ---

TEST_F(TSaveFileTest, NonMergingLoadRegistersOrRefusesAnExistingContainer) {
    TMap source;
    source.SetIdentifier("Level");
    Add(source, 1);
    ASSERT_TRUE(source.Save(Path("level.bin").c_str(), 0, false));

    TMap first;
    ASSERT_TRUE(first.Load(Path("level.bin").c_str(), 0, false));
    EXPECT_EQ(mBank.GetContainer(IdOf("level")), &first);

    TDebugCapture capture;
    TMap second;
    // The identifier read from the file is already registered to first, so the load is refused and
    // second stays empty.
    EXPECT_FALSE(second.Load(Path("level.bin").c_str(), 0, false));
    EXPECT_EQ(second.Size(), 0);
    EXPECT_NE(capture.mText.find("level.bin"), std::string::npos);

    // A merge target receives the objects instead.
    first.SetMergeTarget(true);
    // Emptied so that a size of 1 afterwards can only come from the load made through third.
    first.DeleteAll();
    TMap third;
    ASSERT_TRUE(third.Load(Path("level.bin").c_str(), 0, false));
    // The load succeeds although its own container receives nothing, so a caller cannot take
    // success to mean that the objects are in the container it loaded.
    EXPECT_EQ(third.Size(), 0);
    EXPECT_EQ(first.Size(), 1);
}

TEST_F(TSaveFileTest, MergingLoadKeepsExistingObjectsAndInitialisesOnlyNewOnes) {
    TMap source;
    source.SetIdentifier("Merged");
    TRcThing* a = Add(source, 10, "a");
    a->mValue = 10;
    for (int i = 0; i < 7; ++i) Add(source, 100 + i); // IDs 1..7
    ASSERT_TRUE(source.Save(Path("merged.bin").c_str(), 0, false));

    TMap target;
    // Takes ID 7 before the load, the ID that the last object of the file has as well.
    auto* existing = static_cast<TRcThing*>(target.AddNewObject(&TRcThing::ClassTRcThing, 7));
    existing->mValue = -1;
    ASSERT_TRUE(target.Load(Path("merged.bin").c_str(), 0, true));
    EXPECT_EQ(target.GetObject(7), existing);
    // The file's ID 7 was added with i = 6, so its value is 106. Merging reads the record into the
    // object already there, which keeps its address but is not initialised again.
    EXPECT_EQ(existing->mValue, 106);
    EXPECT_EQ(existing->mAfterLoad, 0);
    EXPECT_EQ(static_cast<TRcThing*>(target.GetObject(0))->mAfterLoad, 1);
    // Seven objects created for IDs 0 to 6, plus the one that was kept.
    EXPECT_EQ(target.Size(), 8);
    EXPECT_EQ(mBank.GetContainer(IdOf("Merged")), nullptr); // merging loads register nothing
}

struct TBadFile {
    const char* name;
    std::string bytes;
    const char* message; // a part of the report
    // All headers are read before the data records, and each good header creates its object at
    // once. An error in header 1 thus leaves 1 object, an error in a data record leaves 2, and a
    // bad count or identifier leaves none.
    int created;         // objects left in the container
};

TEST_F(TSaveFileTest, BadBinaryFilesFailWithAReportNamingFileAndRecord) {
    int32_t thing = int32_t(IdOf("TRcThing"));
    int32_t derived = int32_t(IdOf("TRcDerived"));
    // Announces two objects and opens section 1. With the valid header0 behind it, the next header
    // read is number 1, the one that most cases spoil.
    std::string head = Int32(2) + Str("Bad") + Int32(1);
    std::string header0 = Int32(0) + Int32(thing) + Int32(4);
    // Each case breaks one rule: an object number that differs from its position, a class that is
    // unknown or has no creator, a repeated or negative UniqueID, a data record whose class or ID
    // does not match the headers, a record that ends after its value, a negative count, and a
    // string length far beyond the end of the file.
    const TBadFile cases[] = {
        {"objectnum", head + header0 + Int32(5) + Int32(thing) + Int32(6), "object header 1 has ObjectNum 5", 1},
        {"unknown", head + header0 + Int32(1) + Int32(0x1234) + Int32(6), "object header 1 names an unknown", 1},
        {"abstract", head + header0 + Int32(1) + Int32(int32_t(IdOf("TRcAbstract"))) + Int32(6), "cannot be created",
         1},
        {"duplicate", head + header0 + Int32(1) + Int32(thing) + Int32(4), "repeats the UniqueID 4", 1},
        {"negative", head + header0 + Int32(1) + Int32(thing) + Int32(-1), "negative UniqueID", 1},
        {"type",
         head + header0 + Int32(1) + Int32(thing) + Int32(6) + Int32(2) + Int32(thing) + Int32(4) +
             ThingRecord(1, "x") + Int32(derived) + Int32(6) + ThingRecord(2, "y"),
         "object record 1 (UniqueID 6)", 2},
        {"missing", head + header0 + Int32(1) + Int32(thing) + Int32(6) + Int32(2) + Int32(thing) + Int32(9),
         "no object has the UniqueID 9", 2},
        {"truncated",
         head + header0 + Int32(1) + Int32(thing) + Int32(6) + Int32(2) + Int32(thing) + Int32(4) + Int32(1),
         "Could not read root container Bad: object record 0 (UniqueID 4)", 2},
        {"count", Int32(-1) + Str("Bad"), "negative", 0},
        {"huge string", Int32(0) + Int32(0x7FFFFFF0), "identifier", 0},
    };
    for (const TBadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        mDir.WriteFile(bad.name, bad.bytes);
        THash container;
        TDebugCapture capture;
        EXPECT_FALSE(container.Load(Path(bad.name).c_str(), 0, false));
        EXPECT_EQ(container.Size(), bad.created);
        EXPECT_NE(capture.mText.find(Path(bad.name)), std::string::npos) << capture.mText;
        EXPECT_NE(capture.mText.find(bad.message), std::string::npos) << capture.mText;
        // Leaves the name Bad free for the next case, since a load that does not merge refuses an
        // identifier another container has registered.
        container.DeRegisterMe();
    }
}

TEST_F(TSaveFileTest, AnObjectRecordThatFailsToReadGoesToTheResourceErrorReport) {
    int32_t thing = int32_t(IdOf("TRcThing"));
    // One valid header, then a data record that stops after the value, so reading fails at the
    // length of its text.
    mDir.WriteFile("cut.bin", Int32(1) + Str("Cut") + Int32(1) + Int32(0) + Int32(thing) + Int32(4) + Int32(2) +
                                  Int32(thing) + Int32(4) + Int32(1));
    // The report's file name is put directly behind this prefix, so the slash must be part of it.
    std::string prefix = mDir.Path() + "/";
    InitResourceReport(nullptr, prefix.c_str());
    THash container;
    EXPECT_FALSE(container.Load(Path("cut.bin").c_str(), 0, false));
    // Comes before the report is read, so that the file is finished by then.
    ShutdownResourceReport();
    container.DeRegisterMe();
    EXPECT_NE(mDir.ReadFile("ResourceErrors.html")
                  .find("<td><b>format</b></td>\r\n<td>\r\n<font class=err>Could not read root container Cut</font>"),
              std::string::npos);
}

TEST_F(TSaveFileTest, DuplicateIdAgainstExistingObjectIsRejected) {
    TMap source;
    source.SetIdentifier("Dup");
    Add(source, 1);
    ASSERT_TRUE(source.Save(Path("dup.txt").c_str(), 1, false));
    TMap target;
    TRcThing* existing = Add(target, 9); // ID 0, as in the file
    TDebugCapture capture;
    // Without merging, an ID that is already taken is an error. A merging load would instead have
    // read the record into the existing object.
    EXPECT_FALSE(target.Load(Path("dup.txt").c_str(), 1, false));
    EXPECT_EQ(target.GetObject(0), existing);
    EXPECT_EQ(existing->mValue, 9);
    // The text form reports the line in the file, where the binary form can only give the number
    // of the record.
    EXPECT_NE(capture.mText.find("dup.txt at line"), std::string::npos) << capture.mText;
}

TEST_F(TSaveFileTest, TruncatedTextAndCompressedFilesFail) {
    TMap source;
    source.SetIdentifier("Cut");
    Add(source, 1, "one");
    Add(source, 2, "two");
    for (int form : {1, 2}) {
        SCOPED_TRACE(form);
        std::string leaf = "cut" + std::to_string(form);
        ASSERT_TRUE(source.Save(Path(leaf.c_str()).c_str(), form, false));
        std::string whole = mDir.ReadFile(leaf);
        // Half of the text still parses up to the cut, and half of the compressed data still
        // starts with a valid zlib header, so the failure has to be noticed on the way.
        mDir.WriteFile(leaf, whole.substr(0, whole.size() / 2));
        TMap loaded;
        EXPECT_FALSE(loaded.Load(Path(leaf.c_str()).c_str(), form, false));
        loaded.DeRegisterMe();
    }
    TMap missing;
    TDebugCapture capture;
    EXPECT_FALSE(missing.Load(Path("nothing-here").c_str(), 0, false));
    EXPECT_NE(capture.mText.find("nothing-here"), std::string::npos);
}

// Every text save cut at a line end short of its last line fails to load:
// a value missing at the end of the file is a broken file, not a default.
TEST_F(TSaveFileTest, TextSavesCutAtAnyLineFail) {
    TMap source;
    source.SetIdentifier("Lines");
    Add(source, 1, "one");
    Add(source, 2, "two");
    ASSERT_TRUE(source.Save(Path("lines.txt").c_str(), 1, false));
    std::string whole = mDir.ReadFile("lines.txt");
    // A save ends with a blank line, so the search from size - 2 lands on the newline behind
    // "Text=two". The loop stays short of it: the longest cut file ends after "Value=2" and lacks
    // only the last text.
    size_t lastLine = whole.find_last_of('\n', whole.size() - 2);
    for (size_t end = whole.find('\n'); end < lastLine; end = whole.find('\n', end + 1)) {
        SCOPED_TRACE(end);
        // Adding 1 keeps the newline, so each cut file ends with a complete line and only what
        // follows is missing.
        mDir.WriteFile("cut.txt", whole.substr(0, end + 1));
        TMap loaded;
        EXPECT_FALSE(loaded.Load(Path("cut.txt").c_str(), 1, false));
        loaded.DeRegisterMe();
    }
}

// The writer ends every line: a text save cut inside its last line (the
// object would get the cut text) fails with the file and the line.
TEST_F(TSaveFileTest, ATextSaveCutInsideItsLastLineFails) {
    TMap source;
    source.SetIdentifier("Last");
    Add(source, 1, "the whole text");
    ASSERT_TRUE(source.Save(Path("last.txt").c_str(), 1, false));
    std::string whole = mDir.ReadFile("last.txt");
    ASSERT_EQ(whole.back(), '\n');
    // The save ends with two newlines. Removing 2 characters leaves the full text without a line
    // end; removing 3 also takes its last letter and leaves "the whole tex". Only the missing line
    // end tells the reader that such a text may be incomplete.
    for (size_t cut : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(cut);
        std::string text = whole.substr(0, whole.size() - cut);
        // The unfinished last line has no newline to count, hence the 1 added.
        size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
        mDir.WriteFile("cut.txt", text);
        TDebugCapture capture;
        TMap loaded;
        EXPECT_FALSE(loaded.Load(Path("cut.txt").c_str(), 1, false));
        EXPECT_NE(capture.mText.find("cut.txt at line " + std::to_string(lines) + ": the last line has no line end"),
                  std::string::npos)
            << capture.mText;
        loaded.DeRegisterMe();
    }
}

// A string the text reader cannot hold (a line over 4094 characters) is
// refused at save, leaving the earlier file; the binary form takes it.
TEST_F(TSaveFileTest, TextTooLongForTheReaderIsRefusedAtSave) {
    TMap good;
    good.SetIdentifier("Long");
    Add(good, 1, "short");
    ASSERT_TRUE(good.Save(Path("long.txt").c_str(), 1, false));
    std::string before = mDir.ReadFile("long.txt");
    // Both lengths are over the limit of the text reader.
    for (size_t length : {5000u, 70000u}) {
        TMap big;
        big.SetIdentifier("Long");
        Add(big, 1, std::string(length, 'x').c_str());
        EXPECT_FALSE(big.Save(Path("long.txt").c_str(), 1, false));
        EXPECT_EQ(mDir.ReadFile("long.txt"), before);
        // The binary form stores the length in front of the characters, so no line limit applies.
        ASSERT_TRUE(big.Save(Path("long.bin").c_str(), 0, false));
        TMap loaded;
        ASSERT_TRUE(loaded.Load(Path("long.bin").c_str(), 0, false));
        EXPECT_EQ(Describe(loaded), Describe(big));
        loaded.DeRegisterMe();
    }
}

// --- Saving safely ---

TEST_F(TSaveFileTest, FailedSavesLeaveTheEarlierFileByteForByte) {
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        std::string leaf = "kept" + std::to_string(form);
        TMap good;
        good.SetIdentifier("Kept");
        Add(good, 1, "the earlier file");
        ASSERT_TRUE(good.Save(Path(leaf.c_str()).c_str(), form, false));
        std::string before = mDir.ReadFile(leaf);

        // Half way: an object fails in the middle of its record.
        TMap failing;
        failing.SetIdentifier("Kept");
        // The long text comes first, so much of the output has been produced when the next object
        // fails. A save that wrote straight into the target would have ruined it by then.
        Add(failing, 2, std::string(100000, 'x').c_str());
        Add<TRcFailing>(failing, 3, "fails");
        EXPECT_FALSE(failing.Save(Path(leaf.c_str()).c_str(), form, false));
        EXPECT_EQ(mDir.ReadFile(leaf), before);

        // A negative ID fails validation: nothing is written.
        TMap invalid;
        invalid.SetIdentifier("Kept");
        // AddNewObject accepts the negative ID; it is Save that refuses it.
        invalid.AddNewObject(&TRcThing::ClassTRcThing, -5);
        EXPECT_FALSE(invalid.Save(Path(leaf.c_str()).c_str(), form, false));
        EXPECT_EQ(mDir.ReadFile(leaf), before);

        // A read-only target cannot be replaced.
        ASSERT_TRUE(SetFileAttributesA(Path(leaf.c_str()).c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(good.Save(Path(leaf.c_str()).c_str(), form, false));
        EXPECT_EQ(mDir.ReadFile(leaf), before);
        // Lifted again so that the file does not stay read-only when the directory is cleaned up.
        ASSERT_TRUE(SetFileAttributesA(Path(leaf.c_str()).c_str(), FILE_ATTRIBUTE_NORMAL));
    }
    // No temporary file is left behind.
    std::vector<std::string> leaves = Leaves(mDir);
    // One file for each of the three forms; a leftover from a failed save would raise the count.
    EXPECT_EQ(leaves.size(), 3u);
}

TEST_F(TSaveFileTest, SaveIntoAReadOnlyDirectoryLeavesTheEarlierFile) {
    TMap first;
    first.SetIdentifier("Locked");
    Add(first, 1, "first");
    ASSERT_TRUE(first.Save(Path("locked.bin").c_str(), 0, false));
    std::string before = mDir.ReadFile("locked.bin");

    ASSERT_TRUE(SetFileAttributesA(mDir.Path().c_str(), FILE_ATTRIBUTE_READONLY));
    // Makes the new content differ from the old, so that a replaced file could not pass the
    // comparison.
    Add(first, 2, "second");
    TDebugCapture capture;
    EXPECT_FALSE(first.Save(Path("locked.bin").c_str(), 0, false));
    // Restored before the checks, so that a failing check cannot leave the directory read-only.
    ASSERT_TRUE(SetFileAttributesA(mDir.Path().c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(mDir.ReadFile("locked.bin"), before);
    EXPECT_EQ(Leaves(mDir), std::vector<std::string>{"locked.bin"});
    EXPECT_NE(capture.mText.find("locked.bin"), std::string::npos);
}

TEST_F(TSaveFileTest, MultiSaveAndLoadReportProgressAndReplaceOnlyWhenAllSucceed) {
    ProgressMessages().clear();
    // A global hook, set back to null at the end of the test so that later tests do not report
    // into this list.
    ReportCallback = RecordProgress;
    std::vector<std::string>& messages = ProgressMessages();
    TMap a, b;
    a.SetIdentifier("A");
    b.SetIdentifier("B");
    Add(a, 1, "a");
    Add(b, 2, "b");
    // Containers and files are paired by index.
    TLibVector<TRootContainer*> containers{&a, &b};
    TLibVector<TString> files{Path("a.bin").c_str(), Path("b.bin").c_str()};
    ASSERT_TRUE(TRootContainer::MultiSave(containers, files, 2, false));
    EXPECT_EQ(messages.front(), "Validating A");
    EXPECT_EQ(messages.back(), "Successfully completed Saving");

    TMap loadedA, loadedB;
    TLibVector<TRootContainer*> loaded{&loadedA, &loadedB};
    // Drops the messages of the save, so the search below sees only those of the load.
    messages.clear();
    ASSERT_TRUE(TRootContainer::MultiLoad(loaded, files, 2, false));
    EXPECT_EQ(Describe(loadedA), Describe(a));
    EXPECT_EQ(Describe(loadedB), Describe(b));
    // The message names B although loadedB was never given an identifier: it took the one stored
    // in the file.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Post-initialising B"), messages.end());

    // One failing container: neither file changes.
    std::string beforeA = mDir.ReadFile("a.bin"), beforeB = mDir.ReadFile("b.bin");
    // This container alone would save well and change its file. Its file has to stay as it was
    // because the other container fails, so no file may be replaced before all are written.
    Add(a, 3, "more");
    Add<TRcFailing>(b, 4);
    EXPECT_FALSE(TRootContainer::MultiSave(containers, files, 2, false));
    EXPECT_EQ(mDir.ReadFile("a.bin"), beforeA);
    EXPECT_EQ(mDir.ReadFile("b.bin"), beforeB);
    EXPECT_EQ(Leaves(mDir).size(), 2u);
    ReportCallback = nullptr;
}

// --- Container operations ---

TEST(TRootContainer, DeleteTakesTheObjectOutOfItsContainer) {
    TMap map;
    TRcThing* inside = Add(map, 1);
    // The container has to let go of the object before it is destroyed, or the map would keep a
    // pointer to freed memory.
    inside->Delete();
    EXPECT_EQ(map.Size(), 0);
    EXPECT_EQ(map.GetObject(0), nullptr);
    (new TRcThing)->Delete(); // outside any container: only destroyed
}

TEST(TRootContainer, ClassQueries) {
    THash hash;
    TRcThing* thing = Add(hash, 1);
    TRcDerived* derived = Add<TRcDerived>(hash, 2);
    // Starts with an entry to show that GetObjectsOfClasses empties the list: thing is counted
    // once below, where appending would give two.
    TLibVector<TRootObject*> out{thing};
    TLibVector<TString> names{"TRcDerived", "trcthing"};
    hash.GetObjectsOfClasses(names, true, out);
    // Found once under its own class and once as a subclass of TRcThing, because results are not
    // made unique across the names. The lower-case name shows that class names match without
    // regard to case.
    EXPECT_EQ(std::count(out.begin(), out.end(), derived), 2);
    EXPECT_EQ(std::count(out.begin(), out.end(), thing), 1);

    // False limits the result to the exact class, which leaves the derived object out.
    hash.GetObjectsOfClass("TRcThing", false, out);
    EXPECT_EQ(out, TLibVector<TRootObject*>{thing});
    // This overload takes in subclasses, so both objects are found.
    hash.GetObjectsOfClass(&TRcThing::ClassTRcThing, out);
    EXPECT_EQ(out.size(), 2u);
    hash.GetAllOfClass("TRcDerived", out); // appends, exact class only
    EXPECT_EQ(out.size(), 3u);

    EXPECT_TRUE(hash.ContainsObject(thing));
    EXPECT_EQ(hash.IDToObject(-1), nullptr);
    EXPECT_EQ(hash.ObjectToID(nullptr), -1);
    // Translates container IDs for ObjectToID: thing has ID 0 and becomes 40, while derived has ID
    // 1, is not in the map and becomes -1.
    TLibMap<int, int> ids{{0, 40}};
    hash.SetIdMap(&ids);
    EXPECT_EQ(hash.ObjectToID(thing), 40);
    EXPECT_EQ(hash.ObjectToID(derived), -1);
    // The hash was given the address of ids, which is destroyed before the hash, so the link is
    // cut here.
    hash.SetIdMap(nullptr);

    hash.InitialiseAll();
    EXPECT_EQ(thing->mInitialised, 1);
}

// --- Hash and map ---

// An object read with the largest ID overflowed the next ID; now no ID is
// left to hand out, and the answer is one no save accepts.
TEST(TRootHashAndMap, TheLargestIdLeavesNoIdToAllocate) {
    THash hash;
    TMap map;
    hash.AddNewObject(&TRcThing::ClassTRcThing, INT_MAX);
    map.AddNewObject(&TRcThing::ClassTRcThing, INT_MAX);
    EXPECT_EQ(hash.AllocateID(), -1);
    EXPECT_EQ(map.AllocateID(), -1);
}

TEST(TRootHashAndMap, DuplicateIdsRemovalAndIdAllocation) {
    TMap holder; // owns the object that clashes
    TRootObject* clash = holder.AddNewObject(&TRcThing::ClassTRcThing, 100);

    // The hash keeps the first object under an ID.
    THash hash;
    TRootObject* first = hash.AddNewObject(&TRcThing::ClassTRcThing, 100);
    // An ID given by hand moves the next free one past it, so 100 is followed by 101.
    EXPECT_EQ(hash.AllocateID(), 101);
    // Refused without an error or a return value to check: the caller learns of it only by looking
    // the ID up.
    hash.InsertObject(clash);
    EXPECT_EQ(hash.GetObject(100), first);
    EXPECT_EQ(hash.Size(), 1);

    // The map replaces it.
    TMap map;
    TRootObject* replaced = map.AddNewObject(&TRcThing::ClassTRcThing, 100);
    EXPECT_EQ(map.AllocateID(), 101);
    map.InsertObject(clash);
    EXPECT_EQ(map.GetObject(100), clash);
    EXPECT_EQ(map.Size(), 1);

    // A map removes only the object mapped under the ID and leaves others alone.
    EXPECT_FALSE(map.RemoveObject(replaced));
    EXPECT_EQ(replaced->GetContainer(), &map);
    // The map no longer lists this object and would not destroy it, so the test does. Deleting it
    // must not take clash out of the map, which the next removal confirms.
    replaced->Delete();
    EXPECT_TRUE(map.RemoveObject(clash));
    EXPECT_EQ(clash->GetContainer(), nullptr);
    EXPECT_EQ(map.Size(), 0);

    // A hash always clears the container, held or not.
    TRootObject* loose = TRcThing::Create();
    // True although the object was never in the hash, so the result says nothing about membership;
    // the map above answers false in such a case.
    EXPECT_TRUE(hash.RemoveObject(loose));
    EXPECT_EQ(loose->GetID(), -3);
    loose->Delete();
}

TEST(TRootHashAndMap, DeleteAllKeepsOrResetsTheNextId) {
    THash hash;
    TMap map;
    for (int i = 0; i < 3; ++i) {
        Add(hash, i);
        Add(map, i);
    }
    hash.DeleteAll();
    map.DeleteAll();
    EXPECT_EQ(hash.Size(), 0);
    EXPECT_EQ(map.Size(), 0);
    // IDs 0 to 2 leave the next one at 3. The hash goes on from there after DeleteAll, so old IDs
    // do not come back, while the map starts again at 0.
    EXPECT_EQ(hash.GetIDCount(), 3);
    EXPECT_EQ(map.GetIDCount(), 0);
}

TEST(TRootHashAndMap, WalkOrders) {
    TMap map;
    for (int id : {40, -5, 7, 1000, 0}) map.AddNewObject(&TRcThing::ClassTRcThing, id);
    std::vector<int> walked;
    for (map.ResetCursor(); TRootObject* object = map.GetCursor(); map.NextCursor()) walked.push_back(object->GetID());
    // Ascending by signed value, whatever the order of insertion, so the negative ID comes first.
    EXPECT_EQ(walked, (std::vector<int>{-5, 0, 7, 40, 1000}));

    // Two IDs in bucket 1 and one in bucket 0: bucket order, newest first.
    std::vector<int> inBucket1;
    // Searches for two IDs whose hash ends in the same six bits, since the order within a bucket
    // shows only when they collide.
    for (uint32_t id = 1; inBucket1.size() < 2; ++id)
        if ((TRootHash::Hash(id) & 63) == 1) inBucket1.push_back(static_cast<int>(id));
    THash hash;
    hash.AddNewObject(&TRcThing::ClassTRcThing, inBucket1[0]);
    hash.AddNewObject(&TRcThing::ClassTRcThing, inBucket1[1]);
    hash.AddNewObject(&TRcThing::ClassTRcThing, 0);
    walked.clear();
    for (hash.ResetCursor(); TRootObject* object = hash.GetCursor(); hash.NextCursor())
        walked.push_back(object->GetID());
    EXPECT_EQ(walked, (std::vector<int>{0, inBucket1[1], inBucket1[0]}));

    // A pushed cursor comes back.
    hash.ResetCursor();
    hash.NextCursor();
    // Saves the position on the second object. The reset then moves to the first, and PopCursor
    // has to undo that.
    hash.PushCursor();
    hash.ResetCursor();
    hash.PopCursor();
    EXPECT_EQ(hash.GetCursor()->GetID(), inBucket1[1]);
}

TEST(TRootHashAndMap, HashGrowsAtEightObjectsABucketUnlessLocked) {
    THash hash;
    testing::internal::CaptureStdout();
    // 64 buckets times 8 objects is 512, so with 511 the table is one short of growing; the next
    // object doubles it.
    for (int i = 0; i < 511; ++i) hash.AddNewObject(&TRcThing::ClassTRcThing, i);
    EXPECT_EQ(hash.GetBucketCount(), 64u);
    hash.AddNewObject(&TRcThing::ClassTRcThing, 511);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Creating hash table of size 128, num entries (256, 1024)...Done\n");
    EXPECT_EQ(hash.GetBucketCount(), 128u);
    // Growing changes the bucket of many objects, so each ID is looked up again to show that none
    // was lost on the way.
    for (int i = 0; i < 512; ++i) ASSERT_NE(hash.GetObject(i), nullptr) << i;

    THash locked;
    // While locked the table keeps its 64 buckets, even with 1000 objects, well past the limit of
    // 512.
    locked.Lock();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 1000; ++i) locked.AddNewObject(&TRcThing::ClassTRcThing, i);
    EXPECT_EQ(locked.GetBucketCount(), 64u);
    // Unlocking makes up for the growth held back. One doubling is enough, as 128 buckets reach
    // their limit only at 1024 objects, and so the message appears once.
    locked.Unlock();
    EXPECT_EQ(locked.GetBucketCount(), 128u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Creating hash table of size 128, num entries (256, 1024)...Done\n");
    int walked = 0;
    for (locked.ResetCursor(); locked.GetCursor(); locked.NextCursor()) ++walked;
    EXPECT_EQ(walked, 1000);
}

// --- Bank ---

TEST_F(TBankTest, RegisterMovesAndReplaces) {
    TMap a, b;
    a.SetIdentifier("First");
    a.RegisterMe();
    EXPECT_EQ(mBank.GetContainer(IdOf("FIRST")), &a);
    a.SetIdentifier("Moved");
    // A new identifier counts in the bank only after this call, which also clears the entry under
    // the old name.
    a.RegisterMe();
    EXPECT_EQ(mBank.GetContainer(IdOf("First")), nullptr);
    EXPECT_EQ(mBank.GetContainer(IdOf("Moved")), &a);

    {
        TMap c;
        c.SetIdentifier("Moved");
        // Takes the entry over from a without an error. The other container is not told and still
        // reports the same container ID.
        c.RegisterMe();
        EXPECT_EQ(mBank.GetContainer(IdOf("Moved")), &c);
        EXPECT_EQ(a.GetContainerID(), IdOf("Moved"));
        b.SetIdentifier("Other");
        b.RegisterMe();
    }
    // Destroying the replacing container emptied the shared entry.
    EXPECT_EQ(mBank.GetContainer(IdOf("Moved")), nullptr);

    // Redirects lookups of the first ID to the second, so asking for Moved finds b. The entries
    // themselves do not change, and clearing the mapping makes Moved empty again.
    mBank.SetBankMapping(int(IdOf("Moved")), int(IdOf("Other")));
    EXPECT_EQ(mBank.GetContainer(IdOf("Moved")), &b);
    mBank.ClearBankMapping(int(IdOf("Moved")));
    EXPECT_EQ(mBank.GetContainer(IdOf("Moved")), nullptr);
}

TEST_F(TBankTest, ObjectsOutsideContainersAndNonCurrentBanks) {
    TRcThing* loose = static_cast<TRcThing*>(TRcThing::Create());
    EXPECT_EQ(TRootContainerBank::ObjectToContainerID(loose), 0xFFFFFFFFu);
    EXPECT_EQ(TRootContainerBank::ObjectToContainerID(nullptr), 0xFFFFFFFFu);
    loose->Delete();

    // Creating a bank makes it the current one in place of the fixture's.
    auto* other = new TRootContainerBank;
    EXPECT_EQ(TRootContainerBank::GetBank(), other);
    TRootContainerBank::SetBank(&mBank);
    // Destroying a bank leaves none current, even if another one had been made current before.
    delete other;
    EXPECT_EQ(TRootContainerBank::GetBank(), nullptr);

    // Without a bank a container registers nowhere and loads still work.
    TMap map;
    map.SetIdentifier("Nowhere");
    // Has to do nothing when there is no bank; the container ID then stays at -1, the same bits as
    // the 0xFFFFFFFF above.
    map.RegisterMe();
    EXPECT_EQ(static_cast<int>(map.GetContainerID()), -1);
    // Makes the fixture's bank current again before the map and the fixture are destroyed.
    TRootContainerBank::SetBank(&mBank);
}
