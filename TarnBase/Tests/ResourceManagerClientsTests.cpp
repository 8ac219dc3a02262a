// Other parts of the library that find their files through the resource
// manager: the asynchronous reader and the file profiler (through the data
// locator the manager registers), component descriptions and parameter
// files, each read from a plain directory bank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TarnBase/Files/AsyncFileIO.h"
#include "TarnBase/Files/FileAccessProfiler.h"
#include "TarnBase/Files/ResourceDataLocation.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/General/Runtime/Component.h"
#include "TarnBase/General/Runtime/ComponentManager.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

namespace {

using mgrtest::TManagerFixture;

// With this flag the data is there when Submit returns, so the tests can read the buffer without
// waiting.
constexpr TAsyncRequest::TAsyncFlags kSync = TAsyncRequest::ReadModeSync;

// Adds nothing but a runtime class, which is what lets an XML description create it by its type
// name.
class TBankComponent : public TComponent {
public:
    static TRuntimeClass ClassTBankComponent;
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTBankComponent; }
};

// The string has to match the type attribute in game.xml, and the lambda is what makes the new
// object.
TRuntimeClass TBankComponent::ClassTBankComponent("TBankComponent", TComponent::GetRuntimeClassStatic(),
                                                  []() -> TRootObject* { return new TBankComponent; });

class TBankParameters : public TParameters {
    DECLARE_CLASS_ID(TBankParameters)
public:
    int mSpeed = 0;

protected:
    // Ties the key "speed" in a parameter file to mSpeed.
    void RegisterParameters() override { RegisterParameter("speed", mSpeed); }
};

// Makes the class known by name, so that the ClassName line of a parameter file can lead to an
// object of it.
IMPLEMENT_CLASS_ID(TBankParameters)
IMPLEMENT_CLASS_DERIVATION_1(TBankParameters, TParameters, "TarnBase/Tests/ResourceManagerClientsTests.cpp")

// Besides the notes ("*.txt" named without the extension), the bank holds
// XML documents and parameter files named with theirs.
class ResourceManagerClients : public TManagerFixture {
protected:
    void SetUp() override {
        TManagerFixture::SetUp();
        // Without this factory the manager could not make the TXMLFile resources that the second
        // rule names.
        mManager.RegisterFactory(&TXMLFile::mFactory);
        // Has to be in place before a test calls Mount. A note is asked for as "sound", but the
        // other two kinds keep their extension in the tag, as in "parts.xml" or "engine.par".
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*>.txt\" Tag=\"$1\" Type=\"TNote\"\n"
                                    "PATHRULE \"./<*>.xml\" Tag=\"$1.xml\" Type=\"TXMLFile\"\n"
                                    "PATHRULE \"./<*>.par\" Tag=\"$1.par\" Type=\"TNote\"\n");
    }
    void TearDown() override {
        // The base shuts the manager down first, while the factory is still registered; only after
        // that is the factory withdrawn.
        TManagerFixture::TearDown();
        mManager.UnregisterFactory(&TXMLFile::mFactory);
    }
    // Takes the full file name, as the tests also write files that are not notes.
    void WriteSource(const std::string& leaf, const std::string& text) { mDir.WriteFile("src/" + leaf, text); }
};

TEST_F(ResourceManagerClients, AsyncReadsAndProfilerFindResourcesByID) {
    std::string bytes = "0123456789abcdefghij";
    Write("sound", bytes);
    ASSERT_NE(Mount(false), nullptr);
    uint32_t id = TResource::StrToID("sound");

    TAsyncFileIO reader;
    TAsyncRequest* request = reader.NewRequest();
    // Skips 4 of the 20 bytes and reads 6, which gives "456789".
    ASSERT_EQ(request->Initialise(id, 4, 6, kSync, 0).GetCode(), 0);
    ASSERT_EQ(request->Submit().GetCode(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->GetBuffer()), request->GetNumBytes()), "456789");
    request->Release();
    TAsyncRequest* whole = reader.NewRequest();
    // A length of -1 reads from the offset to the end of the file.
    ASSERT_EQ(whole->Initialise(id, 0, -1, kSync, 0).GetCode(), 0);
    ASSERT_EQ(whole->Submit().GetCode(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole->GetBuffer()), whole->GetNumBytes()), bytes);
    whole->Release();
    TAsyncRequest* unknown = reader.NewRequest();
    // An unknown ID fails already in Initialise, so this request is not submitted. It still has to
    // be released.
    EXPECT_EQ(unknown->Initialise(TResource::StrToID("nothing"), 0, -1, kSync, 0).GetCode(), 0x10000);
    unknown->Release();

    TFileProfiler profiler;
    // The ID alone is enough: with no path given, the profiler gets it from the locator.
    EXPECT_EQ(profiler.AddFile(id, nullptr), id);
    const TFileProfiler::TFileRecord* record = profiler.GetFileRecord(id);
    ASSERT_NE(record, nullptr);
    // Compares the files themselves and not the text, since the same path can be spelled in
    // different ways.
    EXPECT_TRUE(std::filesystem::equivalent(record->path.GetData(), Src() + "/sound.txt")) << record->path.GetData();
    EXPECT_EQ(record->size, bytes.size());
    EXPECT_FALSE(record->insideContainer);
}

TEST_F(ResourceManagerClients, TheLocatorIsWithdrawnAtShutdown) {
    EXPECT_NE(GetResourceDataLocator(), nullptr);
    Write("sound", "abc");
    ASSERT_NE(Mount(false), nullptr);
    mManager.Shutdown();
    // Shutting down has to withdraw the locator, or readers would go on calling into a manager
    // that is no longer running.
    EXPECT_EQ(GetResourceDataLocator(), nullptr);
    TAsyncFileIO reader;
    TAsyncRequest* request = reader.NewRequest();
    // The file is still on disk, but without a locator its ID fails with the same code as an
    // unknown one.
    EXPECT_EQ(request->Initialise(TResource::StrToID("sound"), 0, -1, kSync, 0).GetCode(), 0x10000);
    request->Release();
    mManager.Initialise(); // for the fixture's own shutdown
}

TEST_F(ResourceManagerClients, ComponentDescriptionsAndImportsLoadThroughTheManager) {
    // The child "wheel" is only named here; its definition comes from the imported parts.xml, so
    // the import has to be resolved for top to get its child.
    WriteSource("game.xml", "<components group=\"test\">\n"
                            "<preprocess><import file=\"parts.xml\"/></preprocess>\n"
                            "<root/><component name=\"top\" type=\"TBankComponent\">"
                            "<children><child name=\"wheel\"/></children>"
                            "<config><parameter name=\"Limit\" value=\"12\"/></config></component>\n"
                            "</components>\n");
    WriteSource("parts.xml", "<components><component name=\"wheel\" type=\"TBankComponent\"/></components>\n");
    ASSERT_NE(Mount(false), nullptr);

    TComponentManager components; // reads through the resource system by default
    ASSERT_TRUE(components.LoadRootComponents(TString("game.xml")));
    TComponent* top = components.GetComponent(TString("top"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(components.GetRoot(), top);
    EXPECT_EQ(top->GetParameters()->GetIntegerParameter("Limit", 0), 12);
    TComponent* wheel = top->GetChild(TString("wheel"));
    ASSERT_NE(wheel, nullptr);
    // A component remembers the file that defined it, here the imported one and not game.xml.
    EXPECT_STREQ(wheel->GetPathData().GetData(), "parts.xml");
    EXPECT_EQ(components.CountComponents(), 2);
    // Destroys the loaded tree, so top and wheel must not be used below.
    components.UnloadRootComponents();
    EXPECT_FALSE(components.LoadRootComponents(TString("absent.xml")));
}

TEST_F(ResourceManagerClients, ParameterFilesAreFoundByTheirFileName) {
    // The first line names the class to create, and the ones after it set its registered
    // parameters.
    WriteSource("engine.par", "ClassName=TBankParameters\r\nspeed=42\r\n");
    ASSERT_NE(Mount(false), nullptr);
    // Only the file part counts: the directory given is not where the file is.
    TParameters* made = TParameters::CreateFromFile("no/such/dir/engine.par");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<TBankParameters*>(made)->mSpeed, 42);
    // CreateFromFile hands the object over to the caller.
    delete made;
    TBankParameters loaded;
    // Fills an object that already exists from the same file, with no new one made from the class
    // name.
    EXPECT_TRUE(loaded.LoadAscii("engine.par"));
    EXPECT_EQ(loaded.mSpeed, 42);
    // A file that the bank does not hold gives null, so callers have to check before they use the
    // result.
    EXPECT_EQ(TParameters::CreateFromFile("no/such/dir/other.par"), nullptr);
}

} // namespace
