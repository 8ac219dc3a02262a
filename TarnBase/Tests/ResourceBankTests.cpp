/*
 * Runs a resource bank against real files in a scratch directory, from the path scan that makes
 * its entries to the list file that saves them. The path rules decide which files under src become
 * entries, and OpenBank opens a bank there by a scan or from the saved list. Files have to be
 * written before OpenBank is called, because scanning and list reading happen inside Open. The
 * results are then read back through the entries, the list text, captured debug output,
 * notifications or reference counts.
 */
#include "TarnBase/Resources/ResourceBank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>

#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/Resources/PackedFileStorage.h"
#include "TarnBase/Resources/ResourceRules.h"
#include "TestSupport/DebugCapture.h"
#include "TarnBase/Resources/ResourceStorage.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnBase/Tests/ResourceBankTestSupport.h"

namespace {
typedef TResourceBank::TName TName;

// The part in <*> becomes $1, so "./textures/wall.tga" gives the tag "wall". In the dup rule the
// directory star is outside the brackets, so files of the same name in two directories get the
// same tag; the duplicate test depends on that.
const char* kRules = "PATHRULE \"./textures/<*>.tga\" Tag=\"$1\" Type=\"TTexture\"\n"
                     "\"./text/<*>.txt\" Tag=\"$1\" Type=\"TText\" donotcompile=\"true\"\n"
                     "\"./dup/*/<*>.txt\" Tag=\"$1\" Type=\"TText\"\n"
                     "\"./raw/<*>.dat\" Tag=\"$1\" Type=\"TBinaryOnly\"\n"
                     "\"./empty/<*>.txt\" Tag=\"$1\" Type=\"TText\" donotcompile=\"true\"\n";

// Counts duplicate notifications while it is registered.
class TDuplicateListener : public TNotificationListener_I {
public:
    explicit TDuplicateListener(int* sameBank) : mSameBank(sameBank) {}
    void OnNotification(const void* record) override {
        // The cast holds because the listener is registered for this one record type only.
        // Duplicates whose record does not have mSameBank set are not counted.
        if (static_cast<const TNotification_OnDuplicateResourceFound*>(record)->mSameBank) ++*mSameBank;
    }
    // The counter's address doubles as the owner key: RemoveListener is given the same address to
    // find this listener again.
    uintptr_t GetOwner() override { return reinterpret_cast<uintptr_t>(mSameBank); }

private:
    // Borrowed from the test, so the listener has to be removed before that local variable goes
    // out of scope.
    int* mSameBank;
};

// Banks are locals of the test bodies, so they are destroyed before the manager and the rule set
// they were given pointers to.
class ResourceBankTest : public testing::Test {
protected:
    void SetUp() override {
        mDir.WriteFile("rules.rre", kRules);
        // A fatal failure here makes the test framework skip the test body, so no test runs with
        // an empty rule set.
        ASSERT_TRUE(mRules.LoadRuleFile(TName((mDir / "rules.rre").c_str())));
        // Made up front so that the default root of OpenBank exists even before a test has written
        // a file there.
        std::filesystem::create_directories(mDir / "src");
    }
    // Returns null when Open fails, which lets a test assert on refusal and success alike. Kind 0
    // is a plain directory and kind 1 a packed archive; path replaces the src directory as the
    // root.
    std::unique_ptr<TResourceBank> OpenBank(bool readOnly, bool forceScan, bool verify, int kind = 0,
                                            const char* path = nullptr) {
        auto bank = std::make_unique<TResourceBank>(&mManager);
        // Has to come before Open, since the scan in there matches each path against these rules.
        bank->SetRuleSet(&mRules, false);
        std::string root = path ? path : mDir / "src";
        if (!bank->Open(TName("List.erl"), kind, TName(root.c_str()), readOnly, forceScan, verify)) return nullptr;
        return bank;
    }
    void Src(const std::string& leaf, const std::string& bytes = "x") { mDir.WriteFile("src/" + leaf, bytes); }
    // Looks the entry up by the ID made from the name and gives null when there is none. The
    // pointer belongs to the bank and must not be used after the bank is gone.
    TResourceBankEntry* Entry(TResourceBank& bank, const char* name) {
        return static_cast<TResourceBankEntry*>(bank.FindEntry(TResource::StrToID(name)));
    }

    TScratchDir mDir;
    banktest::TTestManager mManager;
    TResourceRuleSet mRules{TName("PATHRULE")};
};
} // namespace

// Four files give two entries: ignored.xyz matches no rule, and blob.dat matches one but its type
// keeps it out.
TEST_F(ResourceBankTest, ScanMakesEntriesThroughThePathRules) {
    Src("textures/wall.tga");
    Src("text/readme.txt");
    Src("other/ignored.xyz");
    Src("raw/blob.dat"); // a type without a text form has no source entry
    auto bank = OpenBank(false, true, false);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetNumEntries(), 2);
    // The file is wall.tga; finding it as "WALL" shows that IDs do not depend on case.
    TResourceBankEntry* wall = Entry(*bank, "WALL");
    ASSERT_NE(wall, nullptr);
    EXPECT_STREQ(wall->GetType(), "TTexture");
    EXPECT_STREQ(wall->GetSourcePath(nullptr), "./textures/wall.tga");
    EXPECT_TRUE(wall->HasSourceFile());
    EXPECT_FALSE(wall->HasCompiledFile());
    // The compiled path is made from the source path, the type and ".bin", and is there although
    // no compiled file exists yet. Existence is told by HasCompiledFile, not by this path.
    EXPECT_STREQ(wall->GetCompiledPath(nullptr), "./textures/wall.tga.TTexture.bin");
    EXPECT_STREQ(wall->mInfo.GetCompiledFilePath(), "./textures/wall.tga.TTexture.bin"); // stored
    TResourceBankEntry* readme = Entry(*bank, "readme");
    ASSERT_NE(readme, nullptr);
    // The rule spells the parameter in lower case, so parameter names are matched without regard
    // to case.
    EXPECT_TRUE(readme->GetBoolParameter("DoNotCompile", false));
    EXPECT_TRUE(bank->CanProvide(TResource::StrToID("readme")));
    EXPECT_FALSE(bank->CanProvide(TResource::StrToID("blob")));
    // new.tga does not exist: the question is answered from the rules alone. Backslashes and a
    // missing "./" make no difference to the match.
    EXPECT_TRUE(bank->MatchesFile(TName("textures\\new.tga")));
    EXPECT_FALSE(bank->MatchesFile(TName("textures/new.png")));
}

TEST_F(ResourceBankTest, ASavedListOpensAgainWithTheSameEntries) {
    Src("textures/wall.tga");
    Src("text/readme.txt");
    Src("textures/sky.tga");
    Src("textures/sky.tga.TTexture.bin");
    {
        // The scope destroys this bank before the list is read, so everything below depends on the
        // file on disk alone.
        auto bank = OpenBank(false, true, false);
        ASSERT_NE(bank, nullptr);
        ASSERT_TRUE(bank->SaveList(false));
    }
    std::string list = mDir.ReadFile("src/List.erl");
    // rfind with position 0 tests for a prefix: the list starts with its version, 5.
    EXPECT_EQ(list.rfind("5\n", 0), 0u) << list;
    // One field per line: name, source path, compiled path (":" for none), type, number of
    // parameters, each parameter's name and value, then the flags. Flags 1 means a source file
    // only.
    EXPECT_NE(list.find("readme\n./text/readme.txt\n:\nTText\n1\ndonotcompile\ntrue\n1\n"), std::string::npos) << list;
    // No parameters here, so the flags follow the 0 directly: 1 for the source plus 2 for the
    // compiled file gives 3.
    EXPECT_NE(list.find("sky\n./textures/sky.tga\n./textures/sky.tga.TTexture.bin\nTTexture\n0\n3\n"),
              std::string::npos)
        << list;

    Src("textures/added.tga"); // not listed: a trusted list is not checked
    auto bank = OpenBank(true, false, false);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetNumEntries(), 3);
    EXPECT_EQ(Entry(*bank, "added"), nullptr);
    TResourceBankEntry* readme = Entry(*bank, "readme");
    ASSERT_NE(readme, nullptr);
    // The ":" in the list comes back as an empty path, not as a path made from the source name.
    EXPECT_STREQ(readme->mInfo.GetCompiledFilePath(), "");
    EXPECT_TRUE(readme->GetBoolParameter("donotcompile", false));
    TResourceBankEntry* sky = Entry(*bank, "sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->HasSourceFile() && sky->HasCompiledFile());
    EXPECT_STREQ(sky->mInfo.GetCompiledFilePath(), "./textures/sky.tga.TTexture.bin");
}

// An empty parameter value is an empty line in the list; the reader used to
// skip it and take the next field for the value, shifting the rest.
TEST_F(ResourceBankTest, EmptyParameterValuesSurviveTheList) {
    Src("empty/first.txt");
    Src("empty/second.txt");
    {
        auto bank = OpenBank(false, true, false);
        ASSERT_NE(bank, nullptr);
        ASSERT_TRUE(bank->SaveList(false));
    }
    std::string list = mDir.ReadFile("src/List.erl");
    std::string first = "first\n./empty/first.txt\n:\nTText\n1\ndonotcompile\ntrue\n";
    size_t at = list.find(first);
    ASSERT_NE(at, std::string::npos) << list;
    // The count goes from 1 to 2 along with the added pair, and the empty value stands before
    // donotcompile, so a reader that loses one line would spoil this parameter and the entries
    // behind it.
    list.replace(at, first.size(), "first\n./empty/first.txt\n:\nTText\n2\nnote\n\ndonotcompile\ntrue\n");
    Src("List.erl", list);
    // Read-only and without a forced scan, so the edited list is what gets read and a scan cannot
    // hide a misread.
    auto bank = OpenBank(true, false, false);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetNumEntries(), 2);
    for (const char* name : {"first", "second"}) {
        TResourceBankEntry* entry = Entry(*bank, name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_STREQ(entry->GetName(), name);
        EXPECT_TRUE(entry->GetBoolParameter("donotcompile", false)) << name;
    }
    EXPECT_STREQ(Entry(*bank, "second")->GetSourcePath(nullptr), "./empty/second.txt");
}

// A parameter without a name would not read back in its place: a list that
// holds one is not saved, and the file keeps what it had.
TEST_F(ResourceBankTest, AParameterWithoutANameIsRefusedAtSave) {
    Src("empty/first.txt");
    auto bank = OpenBank(false, true, false);
    ASSERT_NE(bank, nullptr);
    ASSERT_TRUE(bank->SaveList(false));
    std::string list = mDir.ReadFile("src/List.erl");
    TResourceBankEntry* first = Entry(*bank, "first");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->mInfo.GetParameterList(), nullptr);
    // Added straight to the entry's own list, past the rules, to bring about a state that the rule
    // file here does not produce.
    first->mInfo.GetParameterList()->AddParameter(TString(""), TString("nameless"));
    // Started only now, so the captured text holds the messages of the refused save and not those
    // of the good one.
    TDebugCapture capture;
    EXPECT_FALSE(bank->SaveList(false));
    EXPECT_NE(capture.Text().find("has a parameter without a name"), std::string::npos) << capture.Text();
    EXPECT_EQ(mDir.ReadFile("src/List.erl"), list);
}

TEST_F(ResourceBankTest, AVerifiedListIsRebuiltWhenFilesComeOrGoButNotWhenTheyChange) {
    Src("textures/wall.tga");
    // There is no list yet, so this open scans and leaves one on disk. The bank is a temporary and
    // is destroyed at the end of the statement.
    ASSERT_NE(OpenBank(false, false, true), nullptr);
    ASSERT_NE(OpenBank(false, false, true), nullptr); // the list file itself is now part of the signature
    auto listTime = [&] { return std::filesystem::last_write_time(mDir / "src/List.erl"); };
    // Set back by an hour so that a rewrite shows up as a different time even where file times are
    // coarse.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(mDir / "src/List.erl", old);

    // Changes the size and contents but not the set of paths, so the list still counts as valid
    // and is not written again.
    Src("textures/wall.tga", "new contents");
    auto same = OpenBank(false, false, true);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(listTime(), old);

    // A new path makes the list stale: the next verified open scans, finds "more" and writes the
    // list anew.
    Src("textures/more.tga");
    auto rescanned = OpenBank(false, false, true);
    ASSERT_NE(rescanned, nullptr);
    EXPECT_NE(Entry(*rescanned, "more"), nullptr);
    EXPECT_NE(listTime(), old);
}

TEST_F(ResourceBankTest, CompiledFilesJoinTheirSourceEntry) {
    Src("textures/wall.tga");
    Src("textures/wall.tga.TTexture.bin");
    // Neither this file nor nodot.bin makes an entry: the first names a type that is not known,
    // the second has no type part in its name.
    Src("textures/odd.tga.TNoSuchType.bin");
    Src("textures/nodot.bin");
    auto bank = OpenBank(false, true, false);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetNumEntries(), 1);
    TResourceBankEntry* wall = Entry(*bank, "wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->mInfo.mFlags, TResourceEntryInfo::FlagSource | TResourceEntryInfo::FlagCompiled);

    // The compiled file in the compiled storage instead.
    std::filesystem::remove(mDir / "src/textures/wall.tga.TTexture.bin");
    // The new bank is opened before the assignment destroys the old one, so for a moment both
    // exist on the same directory. The old wall pointer dies with the old bank and has to be
    // fetched again.
    bank = OpenBank(false, true, false);
    ASSERT_NE(bank, nullptr);
    wall = Entry(*bank, "wall");
    mDir.WriteFile("bin/textures/wall.tga.TTexture.bin", "compiled");
    mDir.WriteFile("bin/textures/unlisted.tga.TTexture.bin", "compiled");
    // Opening the compiled storage updates entries in place, so the wall pointer fetched before it
    // stays valid.
    ASSERT_TRUE(bank->OpenCompiledStorage(0, TName((mDir / "bin").c_str())));
    // 1 for the source and 2 for the compiled file, plus 4 when the compiled file lies in the
    // separate compiled storage. An entry known only from that storage has 2 + 4 = 6, as
    // "unlisted" below.
    EXPECT_EQ(wall->mInfo.mFlags, 0x7);
    EXPECT_EQ(bank->GetNumEntries(), 1); // compiled files without a listed entry are not added
    // Changes nothing by itself; the entry for unlisted.tga appears with the Rescan that follows.
    bank->SetAddUnlistedCompiled(true);
    ASSERT_TRUE(bank->Rescan());
    EXPECT_EQ(bank->GetNumEntries(), 2);
    EXPECT_EQ(Entry(*bank, "unlisted")->mInfo.mFlags, 0x6);
}

TEST_F(ResourceBankTest, TheFirstOfTwoEqualTagsWinsWithOneNotification) {
    Src("dup/a/same.txt", "first");
    Src("dup/b/same.txt", "second");
    int sameBank = 0;
    // Has to be registered before the bank is opened, because the notification is sent during the
    // scan.
    GetNotificationManager().AddListener(typeid(TNotification_OnDuplicateResourceFound),
                                         new TDuplicateListener(&sameBank));
    auto bank = OpenBank(false, true, false);
    // Removed ahead of the assertions: a fatal one returns from the test and would leave the
    // listener with a pointer to a dead local.
    GetNotificationManager().RemoveListener(typeid(TNotification_OnDuplicateResourceFound),
                                            reinterpret_cast<uintptr_t>(&sameBank));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(sameBank, 1);
    EXPECT_STREQ(Entry(*bank, "same")->GetSourcePath(nullptr), "./dup/a/same.txt");
}

TEST_F(ResourceBankTest, BadListsAreRefusedAndBadEntriesDropped) {
    Src("textures/wall.tga");
    // The last two lines are the flags, which have to be 1 and 1. The number of entries comes next
    // and is added by each use.
    const std::string head = "5\n0\n2020 1 1 at 0 0 0 0\n1\n1\n";
    // "evil" climbs out of the root with its source path, and "abs" has a good source path but an
    // absolute compiled one. A bad path in either field drops that entry alone, so one of three is
    // left.
    Src("List.erl", head + "3\n"
                           "evil\n../../outside.tga\n:\nTTexture\n0\n1\n"
                           "abs\n./ok.tga\n/etc/passwd.bin\nTTexture\n0\n3\n"
                           "good\n./textures/wall.tga\n:\nTTexture\n0\n1\n");
    {
        TDebugCapture capture;
        auto bank = OpenBank(true, false, false);
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->GetNumEntries(), 1);
        EXPECT_NE(Entry(*bank, "good"), nullptr);
        // The message gives the list, the entry's index counted from 0, its name and the offending
        // path.
        EXPECT_NE(capture.Text().find("List.erl entry 0, entry \"evil\": path \"../../outside.tga\""),
                  std::string::npos)
            << capture.Text();
        EXPECT_NE(capture.Text().find("entry \"abs\": path \"/etc/passwd.bin\""), std::string::npos);
    }
    // Faults in the list as a whole, which refuse it altogether instead of dropping single
    // entries. The last one announces 2 entries and holds 1.
    struct Case {
        const char* what;
        std::string list;
        const char* message;
    } refused[] = {
        {"old version", "4\n0\n2020 1 1 at 0 0 0 0\n1\n1\n0\n", "version 4 is older than 5"},
        {"flags", "5\n0\n2020 1 1 at 0 0 0 0\n1\n0\n0\n", "flags are not 1 1"},
        {"cut short", head + "2\ngood\n./textures/wall.tga\n:\nTTexture\n0\n1\n", "ends after 1 of 2 entries"},
    };
    for (const Case& c : refused) {
        // Written again for each case, so whatever the writable bank of the round before did to
        // the list has no effect.
        Src("List.erl", c.list);
        TDebugCapture capture;
        // A read-only bank has no scan to fall back on, so a refused list means that Open fails.
        EXPECT_EQ(OpenBank(true, false, false), nullptr) << c.what;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.what << ": " << capture.Text();
        EXPECT_NE(capture.Text().find("List.erl"), std::string::npos) << c.what;
        auto writable = OpenBank(false, false, false); // a writable bank scans instead
        ASSERT_NE(writable, nullptr) << c.what;
        EXPECT_NE(Entry(*writable, "wall"), nullptr) << c.what;
    }
}

TEST_F(ResourceBankTest, ABankOnAPackedArchive) {
    {
        TPackedFileStorage archive;
        // Created as "data" but opened below as "data.erb": the storage adds the extension.
        ASSERT_TRUE(archive.Create(TName((mDir / "data").c_str())));
        for (const char* path : {"./textures/wall.tga", "./text/readme.txt"}) {
            TFileObj* file = archive.OpenFile(TName(path), TFileObj::FlagWriteable);
            ASSERT_NE(file, nullptr);
            file->Write("abc", 3);
            archive.CloseFile(file);
        }
        // The archive is closed before a bank opens the same file, so the bank finds it complete.
        ASSERT_TRUE(archive.Close());
    }
    std::string path = mDir / "data.erb";
    EXPECT_EQ(OpenBank(true, false, false, 1, path.c_str()), nullptr); // read-only needs its list
    {
        // Being writable, this bank can scan the archive, and it leaves behind the list that the
        // read-only open below needs.
        auto bank = OpenBank(false, false, true, 1, path.c_str());
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->GetStorageKind(), 1);
        EXPECT_EQ(bank->GetNumEntries(), 2);
    }
    auto bank = OpenBank(true, false, true, 1, path.c_str());
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetNumEntries(), 2);
    TResourceStorage_I* storage = nullptr;
    uint32_t hash = 0;
    // False is not a failure here: storage and hash are filled in, and the storage is the source
    // storage, as there is no compiled file to load.
    EXPECT_FALSE(bank->GetLoadFileID(Entry(*bank, "wall"), storage, hash));
    ASSERT_EQ(storage, bank->GetSourceStorage());
    TFileObj* file = storage->OpenFileByID(hash, TFileObj::FlagReadable);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Length(), 3);
    // A file goes back to the storage that opened it, and the bank has to be alive until then.
    storage->CloseFile(file);
}

TEST_F(ResourceBankTest, InsertingAndRemovingEntries) {
    Src("textures/wall.tga");
    auto bank = OpenBank(false, true, false);
    ASSERT_NE(bank, nullptr);
    TResourceEntryInfo info(bank.get());
    info.SetName(TName("Wall"));
    // "Wall" clashes with the scanned "wall", as names that differ only in case have the same ID.
    EXPECT_EQ(bank->InsertEntry(info, nullptr), nullptr); // the name is taken
    info.SetName(TName("fresh"));
    info.SetType(TName("TText"));
    auto* resource = static_cast<TResource*>(mManager.CreateResource(banktest::Factory<0>().GetTypeID()));
    TResourceBankEntry* entry = bank->InsertEntry(info, resource);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(resource->GetBankEntry(), entry);
    // Inserting ties the resource to the entry and marks it as changed.
    EXPECT_TRUE(resource->HasChanged());
    EXPECT_TRUE(bank->IsResourceLoaded(TResource::StrToID("fresh")));
    // With false the entry goes but the resource lives on, cut loose: no bank entry and ID 0. The
    // test still holds its reference and gives it back below.
    bank->RemoveEntry(TResource::StrToID("fresh"), false);
    EXPECT_EQ(resource->GetBankEntry(), nullptr);
    EXPECT_EQ(resource->GetID(), 0u);
    resource->ReleaseRef();

    // With true the source file is deleted from disk together with the entry.
    bank->RemoveEntry(TResource::StrToID("wall"), true);
    EXPECT_EQ(bank->GetNumEntries(), 0);
    EXPECT_FALSE(std::filesystem::exists(mDir / "src/textures/wall.tga"));
}

// Loading the whole bank and releasing it again gives back exactly the
// references it took: a resource a user holds stays alive with its count,
// and one nobody held goes again.
TEST_F(ResourceBankTest, LoadAllThenReleaseAllLeavesEveryCountAsItWas) {
    Src("text/held.txt", "held");
    Src("text/other.txt", "other");
    auto bank = OpenBank(false, true, false);
    ASSERT_NE(bank, nullptr);
    uint32_t held = TResource::StrToID("held"), other = TResource::StrToID("other");
    TResource* user = bank->GetResource(held, 0);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->GetRefCount(), 1u);

    bank->LoadAllResources();
    // One reference from the user and one from the bank. "other" had no user, so its count is 1.
    EXPECT_EQ(user->GetRefCount(), 2u);
    ASSERT_TRUE(bank->IsResourceLoaded(other));
    // Asks without taking a reference, since a normal GetResource would raise the very count being
    // checked.
    EXPECT_EQ(bank->GetResource(other, ResourceLoadNoReference)->GetRefCount(), 1u);

    bank->ReleaseAllResources();
    EXPECT_TRUE(bank->IsResourceLoaded(held));
    EXPECT_EQ(user->GetRefCount(), 1u);
    EXPECT_FALSE(bank->IsResourceLoaded(other));
    // The last reference goes here, so user must not be touched again; the check below asks the
    // bank by ID.
    user->ReleaseRef();
    EXPECT_FALSE(bank->IsResourceLoaded(held));
}
