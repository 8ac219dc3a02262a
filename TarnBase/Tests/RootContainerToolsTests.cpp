// Root object references, container merging, copying and checksums, and the
// container importer and map resource.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Runtime/RootContainerImporter.h"
#include "TarnBase/General/Runtime/RootMapResource.h"
#include "TarnBase/General/Runtime/RootObjectRef.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/RootContainerTestClasses.h"

using namespace rctest;

namespace {

// What a memory file holds after writing.
std::string Written(TManagedFileBuf& file) {
    // The file's position is taken as the length, so this holds only while the position still
    // stands at the end of what was written. Passing the length explicitly means no terminating
    // zero is needed and zero bytes are kept.
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetPos()));
}

// Reads what `write` writes through a text filter on a memory file.
template <class TWrite>
std::string WriteText(TWrite write) {
    TManagedFileBuf file;
    file.Open(TFileObj::FlagWriteable, 0);
    TAsciiOutFilter out;
    out.Open(&file);
    write(out);
    // The filter comes off before the bytes are counted. The file below it stays open, so its
    // buffer and position can still be read.
    out.CloseLayer();
    return Written(file);
}

// The counterpart of WriteText: puts a text filter over the given text and hands it to `read`.
template <class TRead>
void ReadText(const std::string& text, TRead read) {
    // The fixed file takes a non-const pointer to its bytes, so it works on a private copy. The
    // copy is declared first and therefore outlives both the file and the filter.
    std::string copy = text;
    TFixedFileBuf file;
    file.Open(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()), TFileObj::FlagReadable);
    TAsciiInFilter in;
    in.Open(&file);
    read(in);
    in.CloseLayer();
}

} // namespace

// --- References ---

TEST_F(TBankTest, ReferencesGoEmptyWhenTheirObjectGoes) {
    // A reference made from null gives the empty state that a dead reference must also show: no
    // container, no object and ID -1.
    TRootObjectRefBase empty(nullptr);
    EXPECT_EQ(empty.GetContainer(), nullptr);
    EXPECT_EQ(empty.GetObjectID(), -1);
    EXPECT_EQ(empty.Get(), nullptr);

    TMap map;
    TRcThing* thing = Add(map, 1);
    TRootObjectPtrBase pointer(thing);
    EXPECT_EQ(pointer.Get(), thing);
    // Deleting the object must reset the pointer itself. Otherwise it would keep the old container
    // and ID, and could later resolve to something else.
    thing->Delete();
    EXPECT_EQ(pointer.Get(), nullptr);
    EXPECT_EQ(pointer.GetContainer(), nullptr);
    EXPECT_EQ(pointer.GetObjectID(), -1);
}

// Takes one reference through the binary and the text form. The map is registered because the text
// form stores only the container's name, which has to be looked up again on reading.
TEST_F(TBankTest, ReferencesStreamThroughTheBank) {
    TMap map;
    map.SetIdentifier("Things");
    map.RegisterMe();
    // This filler takes ID 0, so the object under test gets ID 1, the number expected in the text
    // below.
    Add(map, 0);
    TRcThing* thing = Add(map, 1);
    TRootObjectRefBase ref(thing);

    TManagedFileBuf binary;
    binary.Open(TFileObj::FlagWriteable, 0);
    ref.WriteBinary(binary);
    // The binary form has a fixed size of eight bytes, and the reader is opened on exactly that
    // many.
    ASSERT_EQ(binary.GetPos(), 8);
    TFixedFileBuf reader;
    reader.Open(binary.GetBuffer(), 8, TFileObj::FlagReadable);
    TRootObjectRefBase read;
    read.ReadBinary(reader);
    EXPECT_EQ(read.Get(), thing);

    std::string text = WriteText([&](TAsciiOutFilter& out) { ref.WriteAscii(out, "Target"); });
    EXPECT_EQ(text, "ContainerID=Things\nTarget=1\n");
    ReadText(text, [&](TAsciiInFilter& in) { read.ReadAscii(in, "Target"); });
    EXPECT_EQ(read.Get(), thing);

    // No container: "NULL", read back in any case, keeps the ID.
    TRootObjectRefBase none;
    EXPECT_EQ(WriteText([&](TAsciiOutFilter& out) { none.WriteAscii(out, "Target"); }),
              "ContainerID=NULL\nTarget=-1\n");
    // `read` still refers to ID 1 in Things here, so the checks show that both parts are replaced:
    // the container becomes null while the ID becomes 5.
    ReadText("ContainerID=null\nTarget=5\n", [&](TAsciiInFilter& in) { read.ReadAscii(in, "Target"); });
    EXPECT_EQ(read.GetContainer(), nullptr);
    EXPECT_EQ(read.GetObjectID(), 5);
    // A missing line empties the reference; an unknown container gives null.
    ReadText("ContainerID=Things\n", [&](TAsciiInFilter& in) { read.ReadAscii(in, "Target"); });
    // The ID was 5 before this read, so -1 shows that a missing line resets the old value and does
    // not leave it standing.
    EXPECT_EQ(read.GetObjectID(), -1);
    ReadText("ContainerID=Elsewhere\nTarget=1\n", [&](TAsciiInFilter& in) { read.ReadAscii(in, "Target"); });
    EXPECT_EQ(read.Get(), nullptr);
}

// --- Merging and copying ---

class TMergeTest : public TBankTest {
protected:
    // Two registered containers whose links point across them.
    void SetUp() override {
        mA.SetIdentifier("SourceA");
        mB.SetIdentifier("SourceB");
        mA.RegisterMe();
        mB.RegisterMe();
        mTarget.SetIdentifier("Target");
        mTarget.RegisterMe();
        Add(mTarget, 99); // so that new IDs differ from the old ones
        mThingA = Add(mA, 1, "a");
        mLinkA = Add<TRcLink>(mA, 2, "link a");
        mThingB = Add(mB, 3, "b");
        mLinkB = Add<TRcLink>(mB, 4, "link b");
        // The links cross in both directions: link a aims at an object in the later source, link b
        // at one in the earlier source. Handling the sources one after the other, in either order,
        // could not resolve both.
        mLinkA->mTarget = mThingB;
        mLinkB->mTarget = mLinkA;
    }

    // The raw pointers aim at objects inside mA and mB, and the fixture does not delete them.
    TMap mA, mB, mTarget;
    TRcThing *mThingA, *mThingB;
    TRcLink *mLinkA, *mLinkB;
};

// Merges the same two sources into the same target twice, first in binary and then in text form.
// The second round adds new objects beside those of the first, so each round looks only at its own
// `copies` map, keyed by source object.
TEST_F(TMergeTest, MergedReferencesPointAtTheNewObjects) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text);
        TLibVector<TRootContainer*> sources{&mA, &mB};
        TLibMap<TRootObject*, TRootObject*> copies;
        mTarget.Merge(sources, nullptr, text, &copies);
        // Has to stop the test on failure: the lookups below use operator[], which would insert a
        // null for a missing source object, and that null would then be dereferenced.
        ASSERT_EQ(copies.size(), 4u);
        auto* newLinkA = static_cast<TRcLink*>(copies[mLinkA]);
        auto* newLinkB = static_cast<TRcLink*>(copies[mLinkB]);
        EXPECT_EQ(newLinkA->GetContainer(), &mTarget);
        EXPECT_EQ(newLinkA->mText, TString("link a"));
        // The new link must aim at the copy of b, not at the original that the source link still
        // points to.
        EXPECT_EQ(newLinkA->mTarget, copies[mThingB]);
        EXPECT_EQ(newLinkB->mTarget, newLinkA);
        EXPECT_EQ(static_cast<TRcThing*>(copies[mThingA])->mValue, 1);
        // Nothing of the redirection is left.
        EXPECT_EQ(mA.ObjectToID(mLinkA), mLinkA->GetID());
        EXPECT_EQ(mBank.GetContainer(mA.GetContainerID()), &mA);
        EXPECT_EQ(mBank.GetContainer(mB.GetContainerID()), &mB);
    }
}

TEST_F(TMergeTest, ExcludedObjectsAreNeitherCreatedNorReferenced) {
    TLibSet<TRootObject*> skipB{mThingB};
    // Runs parallel to `sources`: the null entry excludes nothing from mA, and the second entry
    // leaves b out of mB.
    TLibSet<TRootObject*>* excluded[] = {nullptr, &skipB};
    TLibVector<TRootContainer*> sources{&mA, &mB};
    TLibMap<TRootObject*, TRootObject*> copies;
    mTarget.Merge(sources, excluded, false, &copies);
    // Asks with count, because operator[] would add the missing key to the map.
    EXPECT_EQ(copies.count(mThingB), 0u);
    // One object was there from the setup, and three of the four source objects are added.
    EXPECT_EQ(mTarget.Size(), 1 + 3);
    // The link to the excluded object was written as -1, the ID for no object, which is why the
    // new link below reads back as null.
    EXPECT_EQ(mLinkA->mWrittenID, -1);
    EXPECT_EQ(static_cast<TRcLink*>(copies[mLinkA])->mTarget, nullptr);
}

// Each source goes into its own copy here, so a link that crossed from SourceA to SourceB has to
// cross from CopyA to CopyB afterwards.
TEST_F(TMergeTest, CopyRootContainersCopiesPairwise) {
    TMap copyA, copyB;
    copyA.SetIdentifier("CopyA");
    copyB.SetIdentifier("CopyB");
    copyA.RegisterMe();
    copyB.RegisterMe();
    TLibMap<TRootContainer*, TRootContainer*> pairs{{&mA, &copyA}, {&mB, &copyB}};
    TRootContainer::CopyRootContainers(pairs);
    ASSERT_EQ(copyA.Size(), 2);
    ASSERT_EQ(copyB.Size(), 2);
    TLibVector<TRootObject*> links;
    // Finds the link by class, so the test does not depend on the order or the IDs of the copied
    // objects.
    copyA.GetObjectsOfClass(&TRcLink::ClassTRcLink, links);
    ASSERT_EQ(links.size(), 1u);
    auto* link = static_cast<TRcLink*>(links[0]);
    ASSERT_NE(link->mTarget, nullptr);
    EXPECT_EQ(link->mTarget->GetContainer(), &copyB);
    EXPECT_EQ(static_cast<TRcThing*>(link->mTarget)->mText, TString("b"));
    // Looking up the source's container ID must give the source again, not the copy that was made
    // from it.
    EXPECT_EQ(mBank.GetContainer(mA.GetContainerID()), &mA);
}

// Neither object is in a container and no bank is set up: copying a single object needs only its
// own streaming, in binary or in text.
TEST(TRootContainerCopy, CopyObjectInBothForms) {
    for (bool text : {false, true}) {
        TRcThing source, destination;
        source.mValue = 42;
        source.mText = "forty two";
        TRootContainer::CopyObject(&source, &destination, text);
        EXPECT_EQ(destination.mValue, 42);
        EXPECT_EQ(destination.mText, source.mText);
    }
}

// --- Checksums ---

TEST_F(TBankTest, ChecksumsAreStableAndRestoreTheWriteHook) {
    // A lambda without captures converts to a plain function pointer, so the hook can be compared
    // with this value after each checksum.
    TRootPointerCallback before = [](TRootObject*) {};
    WritePtrCallback = before;
    THash hash;
    Add(hash, 1, "one");
    TRcLink* link = Add<TRcLink>(hash, 2, "two");
    // Without this link there would be no reference to sum up, and the check for a nonzero
    // reference sum would have nothing to rest on.
    link->mTarget = hash.GetObject(0);
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        int references1 = 0, data1 = 0, references2 = 0, data2 = 0;
        hash.Checksum(references1, data1, form);
        hash.Checksum(references2, data2, form);
        EXPECT_EQ(references1, references2);
        EXPECT_EQ(data1, data2);
        EXPECT_NE(data1, 0);
        EXPECT_NE(references1, 0);
        EXPECT_EQ(WritePtrCallback, before);
    }
    int references = 0, data = 0, changedData = 0;
    hash.Checksum(references, data, 0);
    // The value was 2, so only the data differs between the two sums. The reference sum is
    // overwritten by the second call and not compared.
    link->mValue = 3;
    hash.Checksum(references, changedData, 0);
    EXPECT_NE(data, changedData);
    // The hook is global, so it must be cleared here or it would stay set for the tests that
    // follow.
    WritePtrCallback = nullptr;
}

TEST(TRootContainerChecksum, OnlyTheLow16BitsOfReferencedIdsCount) {
    int sums[2] = {};
    // 65537 is 65536 + 1, so its low 16 bits are 1, the same as the first ID. The two maps differ
    // in nothing else.
    int ids[2] = {1, 65537};
    for (int i = 0; i < 2; ++i) {
        TMap map;
        TRcLink* link = Add<TRcLink>(map, 0); // ID 0
        link->mTarget = map.AddNewObject(&TRcThing::ClassTRcThing, ids[i]);
        int data = 0;
        map.Checksum(sums[i], data, 0);
    }
    EXPECT_EQ(sums[0], sums[1]);
}

// --- Reports ---

TEST(TRootContainerReports, ObjectCountsAndStreamSizes) {
    TScratchDir dir;
    TMap map;
    Add(map, 1, "abc");
    Add(map, 2);
    Add<TRcDerived>(map, 3);
    map.DumpObjectCounts((dir / "counts.txt").c_str());
    // An object counts only under its own class: the TRcDerived object does not add to the
    // TRcThing line. The lines are sorted by class name, not by the order of adding.
    EXPECT_EQ(dir.ReadFile("counts.txt"), "TRcDerived=1\nTRcThing=2\n");
    // A path whose directory does not exist must be survived without creating the directories.
    map.DumpObjectCounts((dir / "missing/dir/counts.txt").c_str());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    map.TrackStats((dir / "stats.txt").c_str());
    // TRcThing: 4 + (4 + 3) and 4 + 4 bytes; TRcDerived: 8 bytes.
    EXPECT_EQ(dir.ReadFile("stats.txt"), "TRcDerived, 1, 8\nTRcThing, 2, 19\n\n"
                                         "TRcDerived::Text, 4\nTRcDerived::Value, 4\n"
                                         "TRcThing::Text, 11\nTRcThing::Value, 8\n");
    EXPECT_EQ(TRootTrack::GetGlobalTracking(), nullptr);
}

// --- Importer and map resource ---

TEST_F(TBankTest, ImporterMakesTheContainerOfTheCurrentKindAndLoadsIt) {
    TMap source;
    source.SetIdentifier("Imported");
    Add(source, 5, "five");
    TManagedFileBuf file;
    file.Open(TFileObj::FlagWriteable, 0);
    TRootContainerImporter wrapper(&source);
    ASSERT_TRUE(wrapper.SaveBinary(&file));

    // Must come before Create, since a new importer makes its container of the kind that is set at
    // that moment.
    TRootContainerImporter::SetContainerKind(1);
    auto* importer = static_cast<TRootContainerImporter*>(TRootContainerImporter::mFactory.Create());
    ASSERT_EQ(importer->Expose()->GetType(), 1);
    TFixedFileBuf reader;
    reader.Open(file.GetBuffer(), file.GetPos(), TFileObj::FlagReadable);
    ASSERT_TRUE(importer->LoadBinary(&reader));
    // Takes the container out of the importer, so it survives the release of the importer below
    // and can still be looked up afterwards.
    std::unique_ptr<TRootContainer> container(importer->Orphan());
    EXPECT_EQ(container->Size(), 1);
    EXPECT_EQ(static_cast<TRcThing*>(container->GetObject(0))->mValue, 5);
    EXPECT_EQ(importer->ReleaseRef(), nullptr);
    // The kind is shared by all importers, so it is put back for later tests.
    TRootContainerImporter::SetContainerKind(0);

    // A registered container is found without loading.
    EXPECT_EQ(TRootContainerImporter::ImportCheckExisting("imported", 1), container.get());
    EXPECT_EQ(TRootContainerImporter::Import("", 1), nullptr);

    TResourceFactory& factory = TRootContainerImporter::mFactory;
    EXPECT_EQ(factory.GetTypeID(), TResource::StrToID("TRootContainerImporter"));
    EXPECT_EQ(factory.GetVersion(true), 1);
    EXPECT_TRUE(factory.IsAsciiVersioned());
    EXPECT_TRUE(factory.HasAsciiForm());
    EXPECT_TRUE(factory.IsCompilable());
    EXPECT_FALSE(factory.HasDependencies());
    // Even version 1, the number the factory itself reports, is not accepted as valid, and
    // reloading in place is refused as well.
    EXPECT_FALSE(wrapper.IsValidVersion(1, true));
    EXPECT_EQ(wrapper.Reload().GetCode(), kErrFail);
}

TEST_F(TBankTest, MapResourceStreamsItsMapInText) {
    TRootMapResource saved;
    saved.GetRootMap()->SetIdentifier("Resource");
    Add(*saved.GetRootMap(), 8, "eight");
    TManagedFileBuf file;
    file.Open(TFileObj::FlagWriteable, 0);
    ASSERT_TRUE(saved.SaveAscii(&file));
    EXPECT_TRUE(file.IsOpen()); // the text filter came off, the file stays
    std::string text = Written(file);
    EXPECT_NE(text.find("Identifier=Resource"), std::string::npos);

    // Made by the factory and let go through ReleaseRef at the end, which returns null once the
    // resource is gone.
    auto* loaded = static_cast<TRootMapResource*>(TRootMapResource::mFactory.Create());
    TFixedFileBuf reader;
    // The reader works directly on the bytes of `text`, which therefore has to stay unchanged
    // while loading.
    reader.Open(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()), TFileObj::FlagReadable);
    ASSERT_TRUE(loaded->LoadAscii(&reader));
    EXPECT_EQ(static_cast<TRcThing*>(loaded->GetRootMap()->GetObject(0))->mText, TString("eight"));
    // Unlike the importer, the map resource accepts a version that differs from its own.
    EXPECT_TRUE(loaded->IsValidVersion(7, false));
    EXPECT_EQ(loaded->ReleaseRef(), nullptr);
}
