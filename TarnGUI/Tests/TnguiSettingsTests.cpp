// tngui settings blocks and settings files: value readers, the block
// splitting and parent links of the file reader, and loading through the
// resource manager.
#include <gtest/gtest.h>

#include <filesystem>

#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/tngui/Settings.h"

namespace {

using tngui::TSettings;
using tngui::TSettingsFile;
using tngui::TText;

// Feeds settings text to single blocks and to whole files and checks what comes out. A block
// answers typed reads by key; a file cuts its text into blocks, links each to a parent named
// earlier, and offers the resulting tree through its top-level block. Tests compare trees by the
// names of the children. The last test takes the longer path, in which the resource manager finds
// a file on disk through a path rule and has the registered factory make the object.
std::string NameOf(const TSettings* block) {
    const TText* name = block ? block->Value("Name") : nullptr;
    return name ? std::string(name->GetData()) : std::string("<none>");
}

std::vector<std::string> ChildNames(const TSettings* block) {
    std::vector<std::string> names;
    for (const TSettings* child : block->AllChildSettings()) names.push_back(NameOf(child));
    return names;
}

TEST(TnguiSettings, ReadersConvertAndLeaveOutputsAloneForMissingKeys) {
    TSettings s;
    s.AddSettingsFromString("# comment\n- dashes\nHidden\nShown=\nBig=TRUE\nOne=1\nVec=5\nCol=0.5\nCol2=1,0.5,0\n"
                            "Rect=1,2\n  Spaced  =  a b  \nDup=first\nDup=second\nNum=12abc\nU=4000000000\n");
    // Reset to false between reads, so that a true can only come from the reader. A bare key and a
    // key with nothing after the equals sign both read as true.
    bool b = false;
    EXPECT_TRUE(s.Value("Hidden", b) && b);
    b = false;
    EXPECT_TRUE(s.Value("Shown", b) && b);
    EXPECT_TRUE(s.Value("Big", &b) && b);
    // The return value says that the key exists, not what it holds: "1" is found, yet sets b to
    // false.
    EXPECT_TRUE(s.Value("One", b));
    EXPECT_FALSE(b); // only "true" is true
    // Filled with nines to show that the components the text leaves out are written as zero, not
    // left alone.
    TVector3 v(9, 9, 9);
    EXPECT_TRUE(s.Value("Vec", v));
    EXPECT_EQ(v, TVector3(5, 0, 0));
    TPackColour c;
    // A single number sets all three colour channels, with alpha full. 0.5 * 255 is 127.5, cut
    // down to 127 or 0x7F.
    ASSERT_TRUE(s.Value("Col", c));
    EXPECT_EQ(c.GetWord(), 0xFF7F7F7Fu);
    ASSERT_TRUE(s.Value("Col2", c));
    EXPECT_EQ(c.GetWord(), 0xFFFF7F00u);
    TRectangle r;
    ASSERT_TRUE(s.Value("Rect", r)); // missing fields repeat the one before
    // Fields come in the order XMin, YMin, XMax, YMax, so "1,2" gives the minimum corner and the 2
    // serves for both maxima.
    EXPECT_EQ(r.XMin, 1.0f);
    EXPECT_EQ(r.YMin, 2.0f);
    EXPECT_EQ(r.XMax, 2.0f);
    EXPECT_EQ(r.YMax, 2.0f);
    TText t;
    EXPECT_TRUE(s.Value("Spaced", t));
    // Blanks are trimmed around the key and the value, but kept inside the value.
    EXPECT_EQ(t, TText("a b"));
    // When a key is repeated within a block, the first value wins.
    EXPECT_EQ(*s.Value("Dup"), TText("first"));
    int n = 0;
    EXPECT_TRUE(s.Value("Num", n));
    // Conversion stops at the first character that isn't part of the number.
    EXPECT_EQ(n, 12);
    unsigned long u = 0;
    EXPECT_TRUE(s.Value("U", u));
    // Above 2147483647, the largest signed 32-bit value, so this read can't go through a signed
    // int of that size.
    EXPECT_EQ(u, 4000000000ul);

    float f = 7.0f;
    EXPECT_FALSE(s.Value("hidden", f)); // keys are exact about case
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(s.Value("missing"), nullptr);
}

TEST(TnguiSettings, FileBlocksSplitAtEveryTypeAndLinkToEarlierParents) {
    TSettingsFile file;
    // Keys that start a block are "Type" in either case and also "BackgroundType", so the Back
    // icon becomes a block of its own instead of adding to OK. Parent names are matched without
    // regard to case.
    file.LoadText("ignored text\n"
                  "Type=Dialog\nName=Options\nSize=100,50\n"
                  "Type=Button\nName=OK\nParent=options\nBackgroundType=Icon\nName=Back\nParent=OK\n"
                  "Type=Static\nParent=Options\n" // no name: dropped
                  "Type=Static\nName=Title\nParent=Options\n"
                  "Type=Static\nName=Orphan\nParent=Later\n" // parent comes later
                  "Type=Static\nName=Later\nParent=Options\n"
                  "type=Static\nName=OK\nParent=Options\n" // second OK
                  "Type=Icon\nName=Pic\nParent=ok\n");
    const TSettings* top = file.TopLevelSettings();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(NameOf(top), "Options");
    // Children keep the order of the file. The nameless block and Orphan, whose parent had not
    // been read yet, are absent.
    EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"OK", "Title", "Later", "OK"}));
    const TSettings* firstOk = top->AllChildSettings()[0];
    EXPECT_EQ(ChildNames(firstOk), std::vector<std::string>{"Back"});
    EXPECT_EQ(*firstOk->AllChildSettings()[0]->Value("Type"), TText("Icon"));
    // Two blocks are called OK by now, and "Parent=ok" goes to the nearer, later one.
    EXPECT_EQ(ChildNames(top->AllChildSettings()[3]), std::vector<std::string>{"Pic"});
    EXPECT_EQ(top->ChildSettings("TITLE"), top->AllChildSettings()[1]);
    EXPECT_EQ(top->ChildSettings("Orphan"), nullptr);
}

TEST(TnguiSettings, ALaterTopLevelBlockReplacesTheFirstAndNoTypeMeansNoTree) {
    TSettingsFile file;
    file.LoadText("Type=A\nName=One\nType=B\nName=Two\n");
    // Neither block names a parent, so both are top-level and the second takes the place of the
    // first.
    EXPECT_EQ(NameOf(file.TopLevelSettings()), "Two");
    TSettingsFile empty;
    TMemoryText text("Name=x\n");
    // Text without any Type line still loads without error; only the tree is empty, so callers
    // must check TopLevelSettings for null.
    EXPECT_EQ(empty.LoadAscii(text.Get()).GetCode(), kErrOk);
    EXPECT_EQ(empty.TopLevelSettings(), nullptr);
    EXPECT_EQ(empty.SaveAscii(nullptr).GetCode(), kErrFail);
    EXPECT_EQ(empty.LoadBinary(nullptr).GetCode(), kErrFail);
    EXPECT_EQ(empty.SaveBinary(nullptr).GetCode(), kErrFail);
}

TEST(TnguiSettings, FactoryAnswers) {
    TResourceFactory& factory = TSettingsFile::mFactory;
    EXPECT_EQ(factory.GetTypeName(), TText("tngui::TSettingsFile"));
    EXPECT_EQ(factory.GetTypeID(), TResource::StrToID("tngui::TSettingsFile"));
    EXPECT_EQ(factory.GetVersion(true), 0);
    EXPECT_FALSE(factory.IsAsciiVersioned());
    EXPECT_TRUE(factory.HasAsciiForm());
    EXPECT_FALSE(factory.IsCompilable());
    EXPECT_FALSE(factory.HasDependencies());
    TResource* made = factory.Create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetFactory(), &factory);
    // Version 12 is accepted although GetVersion answers 0, in keeping with a text form that
    // carries no version.
    EXPECT_TRUE(made->IsValidVersion(12, true));
    factory.Destroy(made);
    // Destroying null must be harmless.
    factory.Destroy(nullptr);
}

TEST(TnguiSettings, AFileLoadsThroughTheResourceManager) {
    typedef TResourceManager_I::TName TName;
    TResourceManager& manager = static_cast<TResourceManager&>(GetResourceManager());
    TScratchDir dir;
    // The manager is global, so the test sets it up and shuts it down itself. The factory has to
    // be registered before a bank whose rules name its type is used.
    manager.Initialise();
    manager.RegisterFactory(&TSettingsFile::mFactory);
    manager.SetUseSourceResources(true);
    // The rule turns each .tng file into a resource tagged with its own file name and gives it the
    // settings file type.
    dir.WriteFile("rules.rre", "PATHRULE \"./<*>.tng\" Tag=\"$1.tng\" Type=\"tngui::TSettingsFile\"\n");
    dir.WriteFile("src/Options.tng", "Type=Dialog\nName=Options\nSize=100,50\nType=Button\nName=OK\nParent=Options\n");
    ASSERT_NE(manager.AddBank(0, TName((dir / "src").c_str()), TName((dir / "rules.rre").c_str()), true, TName()),
              nullptr);
    // Asked for in lower case while the file is written as Options.tng, so the lookup must ignore
    // case.
    TResource* resource = manager.GetResource("options.tng", 0);
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->GetFactory(), &TSettingsFile::mFactory);
    const TSettings* top = static_cast<TSettingsFile*>(resource)->TopLevelSettings();
    ASSERT_NE(top, nullptr);
    TVector2 size;
    EXPECT_TRUE(top->Value("Size", size));
    EXPECT_EQ(size, TVector2(100, 50));
    EXPECT_EQ(ChildNames(top), std::vector<std::string>{"OK"});
    // The reference goes back before the manager shuts down, and the static factory is
    // unregistered last, so nothing of this test stays in the global manager.
    resource->ReleaseRef(nullptr);
    manager.Shutdown();
    manager.UnregisterFactory(&TSettingsFile::mFactory);
}

} // namespace
