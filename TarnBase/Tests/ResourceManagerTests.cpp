/*
 * Drives the shared resource manager through real files: tests write note texts into a scratch
 * directory, mount it as a bank, then load, compile, export or copy and check both the objects
 * returned and the files left on disk. The mount lists the files, so one written afterwards has to
 * be added by hand. References are counted explicitly, and several tests drop the last one on
 * purpose so that the next request must load again. TRecorded collects notifications while it is
 * in scope, which shows where a load took its data from and which name it ran under.
 */
#include "TarnBase/Resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/Resources/AsyncImporter.h"
#include "TarnBase/Resources/ResourceConfig.h"
#include "TarnBase/Resources/TypedResource.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

namespace {
using mgrtest::AsNote;
using mgrtest::TManagerFixture;
typedef TResourceManager_I::TName TName;

// Keeps copies of every record of one notification type while it lives.
template <class TRecord>
class TRecorded {
public:
    TRecorded() { GetNotificationManager().AddListener(typeid(TRecord), new TListener(this)); }
    // No pointer to the listener is kept, so it is found again by record type and owner. The value
    // here must equal what TListener::GetOwner returns, or the listener would outlive the vector
    // it writes to.
    ~TRecorded() { GetNotificationManager().RemoveListener(typeid(TRecord), reinterpret_cast<uintptr_t>(this)); }
    std::vector<TRecord> mRecords;

private:
    class TListener : public TNotificationListener_I {
    public:
        explicit TListener(TRecorded* owner) : mOwner(owner) {}
        // The cast from void is right only because the listener was registered under
        // typeid(TRecord). The record is copied, so the test can read it after the notification
        // has ended.
        void OnNotification(const void* record) override {
            mOwner->mRecords.push_back(*static_cast<const TRecord*>(record));
        }
        uintptr_t GetOwner() override { return reinterpret_cast<uintptr_t>(mOwner); }

    private:
        TRecorded* mOwner;
    };
};

// Gives the hash by which the manager finds a tag. Case does not count: ID("ALPHA") finds the
// resource tagged "alpha".
uint32_t ID(const char* name) { return TResource::StrToID(name); }

class ResourceManagerTest : public TManagerFixture {};
} // namespace

TEST_F(ResourceManagerTest, FactoriesAreRegisteredOncePerType) {
    // A different object with the same TypeName, so it clashes with the factory that SetUp
    // registered.
    mgrtest::TNoteFactory second;
    EXPECT_EQ((mManager.RegisterFactory(&second)).GetCode(), 0x10000); // same type as the fixture's
    EXPECT_EQ(mManager.GetFactory(ID("TNote")), &mgrtest::NoteFactory());
    EXPECT_EQ((mManager.UnregisterFactory(&mgrtest::NoteFactory())).GetCode(), 0);
    // By now no factory of this type is registered, and second never was, so there is nothing to
    // remove.
    EXPECT_EQ((mManager.UnregisterFactory(&second)).GetCode(), 0x10000);
    EXPECT_EQ(mManager.CreateResource(ID("TNote")), nullptr);
    // Put back so that the count is one again and TearDown finds the factory it unregisters.
    EXPECT_EQ((mManager.RegisterFactory(&mgrtest::NoteFactory())).GetCode(), 0);
    EXPECT_EQ(mManager.GetNumFactories(), 1);
}

TEST_F(ResourceManagerTest, LooksUpByNameAndIdAndCountsReferences) {
    Write("alpha", "first");
    ASSERT_NE(Mount(), nullptr);
    EXPECT_STREQ(mManager.GetResourceTag(ID("nothing")), "<unknown resource id>");
    EXPECT_STREQ(mManager.GetResourceTag(ID("alpha")), "alpha");
    EXPECT_TRUE(mManager.ResourceExists(ID("ALPHA")));
    // Mounting makes the tag known but reads no content; the load waits for the first GetResource.
    EXPECT_FALSE(mManager.IsResourceLoaded(ID("alpha")));

    TResource* alpha = mManager.GetResource("Alpha", 0);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(AsNote(alpha)->mText, "first");
    EXPECT_EQ(alpha->GetAsyncState(), AsyncStateLoaded);
    EXPECT_EQ(alpha->GetRefCount(), 1u);
    // ResourceLoadNoReference hands out the loaded object without counting the caller, so this
    // pointer must not be released. The next call, with flags 0, raises the count from 1 to 2.
    EXPECT_EQ(mManager.GetResource(ID("alpha"), ResourceLoadNoReference, nullptr, nullptr), alpha);
    EXPECT_EQ(alpha->GetRefCount(), 1u);
    EXPECT_EQ(mManager.GetResource(ID("alpha"), 0, nullptr, nullptr), alpha);
    EXPECT_EQ(alpha->GetRefCount(), 2u);
    EXPECT_TRUE(mManager.IsResourceLoaded(ID("alpha")));
    // Two releases for the two counted requests: the count goes 2, 1, 0, and at 0 the resource is
    // unloaded.
    mManager.ReleaseResource(alpha);
    mManager.ReleaseResource(alpha);
    EXPECT_FALSE(mManager.IsResourceLoaded(ID("alpha")));

    TName full;
    // The path is still found after the unload, because it belongs to the bank's entry and not to
    // the loaded object.
    EXPECT_NE(std::string(mManager.GetResourceFullPath(full, ID("alpha")).begin()).find("alpha.txt"),
              std::string::npos);
    EXPECT_EQ(mManager.OpenResourceData("alpha"), nullptr); // held in a directory
}

// A resource asked for by type: the caller holds a reference only when the
// type matches; one of another type is let go (here unloaded) at once.
TEST_F(ResourceManagerTest, AResourceOfAnotherTypeIsLetGoAtOnce) {
    class TOtherResource : public TResource {};
    Write("alpha", "first");
    ASSERT_NE(Mount(), nullptr);
    // The file loads as a TNote, the type check fails, and the reference taken for the load is
    // given back. It was the only one, so the resource is gone again.
    EXPECT_EQ(GetResourceAs<TOtherResource>("alpha"), nullptr);
    EXPECT_FALSE(mManager.IsResourceLoaded(ID("alpha")));
    EXPECT_EQ(GetResourceAs<mgrtest::TNote>("nothing"), nullptr);

    mgrtest::TNote* note = GetResourceAs<mgrtest::TNote>("alpha");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetRefCount(), 1u);
    // With note already held, the failed request must leave the count at 1. One release too many
    // would unload the object under its holder.
    EXPECT_EQ(GetResourceAs<TOtherResource>("alpha"), nullptr);
    EXPECT_EQ(note->GetRefCount(), 1u);
    mManager.ReleaseResource(note);
    EXPECT_FALSE(mManager.IsResourceLoaded(ID("alpha")));
}

TEST_F(ResourceManagerTest, TagRulesRewriteNamesAndNameDefaults) {
    Write("real", "the real one");
    Write("placeholder", "stand-in");
    // Three cases: a tag rewritten to another one, a default for tags that no bank has, and a
    // default that differs from its own tag only in case, so it has the same ID.
    mDir.WriteFile("tags.rre", "TAGRULE \"alias\" tag=\"real\"\n"
                               "TAGRULE \"gone_<*>\" default=\"placeholder\"\n"
                               "TAGRULE \"self\" default=\"SELF\"\n");
    // Initialise makes the manager's rule sets from the configuration.
    mDir.WriteFile("types.rre", "TYPERULE \"TNote\" default=\"placeholder\"\n");
    TResourceConfig config;
    config.m_TagRuleFile = (mDir / "tags.rre").c_str();
    config.m_TypeRuleFile = (mDir / "types.rre").c_str();
    // SetUp has already initialised the manager, so it must be restarted to read the two rule
    // files set above. The factory is not registered again: the loads below rely on its
    // registration outlasting the restart.
    mManager.Shutdown();
    mManager.Initialise();
    ASSERT_NE(Mount(), nullptr);

    TRecorded<TNotification_OnStartImportResource> starts;
    TRecorded<TNotification_OnImportResourceFailed> failures;
    TRecorded<TNotification_OnEndImportResource> ends;
    TResource* real = mManager.GetResource("alias", 0);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(AsNote(real)->mText, "the real one");
    // The start record carries the name asked for, "alias", while the end record carries the tag
    // that the rule put in its place, "real".
    ASSERT_EQ(starts.mRecords.size(), 1u);
    EXPECT_STREQ(starts.mRecords[0].mName, "alias");
    EXPECT_EQ(starts.mRecords[0].mID, ID("alias"));
    ASSERT_EQ(ends.mRecords.size(), 1u);
    EXPECT_STREQ(ends.mRecords[0].mName, "real");
    EXPECT_EQ(ends.mRecords[0].mID, ID("real"));
    real->ReleaseRef();

    // No file has this tag. It fits "gone_<*>", so the placeholder's content is returned instead.
    TResource* standIn = mManager.GetResource("gone_tree", 0);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(AsNote(standIn)->mText, "stand-in");
    standIn->ReleaseRef();

    // The request for "gone_tree" may have reported a failure before its default was used, so the
    // count starts afresh.
    failures.mRecords.clear();
    // "SELF" hashes to the ID that has just failed, so the default must not be tried again: one
    // failure is reported, not an endless chain. No bank holds the tag, hence the null mBank.
    EXPECT_EQ(mManager.GetResource("self", 0), nullptr); // its default is itself
    ASSERT_EQ(failures.mRecords.size(), 1u);
    EXPECT_EQ(failures.mRecords[0].mBank, nullptr);
    EXPECT_EQ(mManager.GetResource(ID("x"), 0, nullptr, nullptr), nullptr); // neither name nor type
    // An ID alone gives the tag rules no text to match. The type name is enough for the TYPERULE,
    // whose default is the placeholder.
    TResource* byType = mManager.GetResource(ID("x"), 0, "TNote", nullptr);
    ASSERT_NE(byType, nullptr);
    EXPECT_EQ(AsNote(byType)->mText, "stand-in");
    byType->ReleaseRef();
}

TEST_F(ResourceManagerTest, BanksAreUniqueAndReorderable) {
    std::filesystem::create_directories(mDir / "two");
    TResourceBank* first = Mount();
    ASSERT_NE(first, nullptr);
    TName two((mDir / "two").c_str());
    TResourceBank_I* second = mManager.AddBank(0, two, TName(Rules().c_str()), true, TName());
    ASSERT_NE(second, nullptr);
    // The trailing slash does not make it another directory: the path still counts as the mounted
    // one and is refused.
    std::string sameWithSlash = Src() + "/";
    EXPECT_EQ(mManager.AddBank(0, TName(sameWithSlash.c_str()), TName(Rules().c_str()), true, TName()), nullptr);
    EXPECT_EQ(mManager.AddBank(0, two, TName((mDir / "missing.rre").c_str()), true, TName()), nullptr);
    // Neither refused call may leave a half-made bank behind.
    EXPECT_EQ(mManager.GetNumBanks(), 2);
    // The moved bank takes index 0 and the one that was there slides to 1.
    mManager.MoveBankToFront(second, 0);
    EXPECT_EQ(mManager.GetBankByIndex(0), second);
    EXPECT_EQ(mManager.GetBankByIndex(1), first);
    mManager.RemoveBank(second);
    EXPECT_EQ(mManager.GetNumBanks(), 1);
}

TEST_F(ResourceManagerTest, AutocompileWritesACompiledFileThatLaterLoadsAreReadFrom) {
    Write("beta", "compiled text");
    ASSERT_NE(Mount(), nullptr);
    TResource* beta = mManager.GetResource("beta", 0);
    ASSERT_NE(beta, nullptr);
    // Drops the only reference, so the request further down has to load again instead of returning
    // the object in memory.
    beta->ReleaseRef();
    // The compiled name is the source file's name, then the type name, then ".bin".
    std::string compiled = mDir.ReadFile("bin/beta.txt.TNote.bin");
    // Must stop the test on a short file, because substr(4, 4) throws when fewer than 4 bytes are
    // there.
    ASSERT_GE(compiled.size(), 8u);
    EXPECT_EQ(compiled.substr(0, 4), "CRES");
    EXPECT_EQ(compiled.substr(4, 4), std::string("\x01\0\0\0", 4)); // written to its end
    EXPECT_NE(compiled.find("EVRH1"), std::string::npos);

    // Made after the first load, so the single record expected below belongs to the second one.
    TRecorded<TNotification_OnStartLoadResource> loads;
    beta = mManager.GetResource("beta", 0);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(AsNote(beta)->mText, "compiled text");
    ASSERT_EQ(loads.mRecords.size(), 1u);
    EXPECT_FALSE(loads.mRecords[0].mFlag); // not from source
    beta->ReleaseRef();
}

TEST_F(ResourceManagerTest, TouchingADependencyRecompiles) {
    // While main loads, TNote::Load asks the manager for "part"; that nested request is what makes
    // part a dependency of main.
    Write("main", "use:part");
    Write("part", "a part");
    ASSERT_NE(Mount(), nullptr);
    TResource* main = mManager.GetResource("main", 0);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(AsNote(main)->mUsed, nullptr);
    // Unloads both: the count of main reaches 0, and its destructor releases part through mUsed.
    // Only then does the next request look at the files again.
    main->ReleaseRef();

    // More than the 2 s tolerance later, set explicitly.
    std::filesystem::path part = mDir / "src/part.txt";
    // Moves the time forward from its present value, so the test need not sleep to get past the
    // tolerance.
    std::filesystem::last_write_time(part, std::filesystem::last_write_time(part) + std::chrono::seconds(3));

    TRecorded<TNotification_OnDependencyOutOfDate> stale;
    TRecorded<TNotification_OnStartLoadResource> loads;
    main = mManager.GetResource("main", 0);
    ASSERT_NE(main, nullptr);
    main->ReleaseRef();
    // Other records may arrive as well, so the loop looks for one about main with this reason
    // instead of expecting a fixed number.
    bool dependencyChanged = false;
    for (const auto& record : stale.mRecords)
        dependencyChanged |= record.mReason == 4 && record.mEntry->GetID() == ID("main");
    EXPECT_TRUE(dependencyChanged);
    ASSERT_FALSE(loads.mRecords.empty());
    // The first record is main's, since part is requested from inside main's load.
    EXPECT_TRUE(loads.mRecords[0].mFlag); // main came from its source again

    // The new compiled file holds the new time: the next load trusts it.
    loads.mRecords.clear();
    // This load has to come from the compiled file. If the recompile had kept part's old time,
    // main would be out of date on every request.
    main = mManager.GetResource("main", 0);
    ASSERT_NE(main, nullptr);
    main->ReleaseRef();
    ASSERT_FALSE(loads.mRecords.empty());
    EXPECT_FALSE(loads.mRecords[0].mFlag);
}

TEST_F(ResourceManagerTest, AFailedExportKeepsTheSourceAndReportsFailure) {
    Write("gamma", "original");
    TResourceBank* bank = Mount();
    ASSERT_NE(bank, nullptr);
    TResource* gamma = mManager.GetResource("gamma", 0);
    ASSERT_NE(gamma, nullptr);
    std::filesystem::path source = mDir / "src/gamma.txt";
    auto time = std::filesystem::last_write_time(source);

    // TNote::Save refuses this text, so the export fails after the object in memory has already
    // changed. The file must come through with its old content and time, and with no backup left
    // beside it.
    AsNote(gamma)->mText = "badsave";
    TError result;
    EXPECT_EQ((mManager.ExportResource(result, gamma)).GetCode(), 0x10000);
    EXPECT_EQ(mDir.ReadFile("src/gamma.txt"), "original");
    // The restored file keeps its time (to the 100 ns of a file time).
    EXPECT_LT(std::chrono::abs(std::filesystem::last_write_time(source) - time), std::chrono::microseconds(1));
    EXPECT_FALSE(std::filesystem::exists(mDir / "src/gamma.txt.bak"));

    // The same object exports normally once its text can be saved, so the failed attempt left
    // nothing behind that blocks a later one.
    AsNote(gamma)->mText = "edited";
    EXPECT_EQ((mManager.ExportResource(result, gamma)).GetCode(), 0);
    EXPECT_EQ(mDir.ReadFile("src/gamma.txt"), "edited");
    gamma->ReleaseRef();

    TRecorded<TNotification_OnExportResourceFailed> failed;
    // Exporting by name needs a loaded resource, and the release above unloaded gamma. This
    // failure is notified; the null pointer below fails too but sends no notification, so the
    // count stays at 1.
    EXPECT_EQ((mManager.ExportResource(result, TName("gamma"))).GetCode(), 0x10000); // no longer loaded
    EXPECT_EQ(failed.mRecords.size(), 1u);
    EXPECT_EQ((mManager.ExportResource(result, static_cast<TResource*>(nullptr))).GetCode(), 0x10000);
    EXPECT_EQ(failed.mRecords.size(), 1u);
}

TEST_F(ResourceManagerTest, AFailedCompileDeletesOnlyTheCompiledFile) {
    Write("delta", "fine");
    TResourceBank* bank = Mount();
    ASSERT_NE(bank, nullptr);
    // With autocompile on, this load also writes the compiled file, so there is one for the failed
    // compile to delete.
    TResource* delta = mManager.GetResource("delta", 0);
    ASSERT_NE(delta, nullptr);
    AsNote(delta)->mText = "badsave";
    // Compiling saves the object in memory, whose text is now "badsave", and does not read the
    // source again. That is why it fails although the file on disk is fine.
    EXPECT_EQ((bank->CompileResource(delta->GetBankEntry(), false)).GetCode(), 0x10000);
    EXPECT_FALSE(std::filesystem::exists(mDir / "bin/delta.txt.TNote.bin"));
    EXPECT_EQ(mDir.ReadFile("src/delta.txt"), "fine");
    delta->ReleaseRef();
}

TEST_F(ResourceManagerTest, AFailedLoadIsNoResource) {
    // No resource is called "absent", so the nested request in TNote::Load returns null and the
    // whole load fails.
    Write("broken", "use:absent");
    ASSERT_NE(Mount(), nullptr);
    TRecorded<TNotification_OnImportResourceFailed> failures;
    EXPECT_EQ(mManager.GetResource("broken", 0), nullptr);
    EXPECT_FALSE(mManager.IsResourceLoaded(ID("broken")));
    bool bankNamed = false;
    // The missing dependency can report a failure of its own, so the loop picks out the record for
    // "broken". Its bank is set because the file was found and only its loading failed.
    for (const auto& record : failures.mRecords) bankNamed |= record.mID == ID("broken") && record.mBank != nullptr;
    EXPECT_TRUE(bankNamed);
    EXPECT_FALSE(std::filesystem::exists(mDir / "bin/broken.txt.TNote.bin"));
}

TEST_F(ResourceManagerTest, CopyingAnEntryCopiesItsFile) {
    Write("epsilon", "copied");
    TResourceBank* from = Mount();
    ASSERT_NE(from, nullptr);
    std::filesystem::create_directories(mDir / "other");
    TResourceBank* to = static_cast<TResourceBank*>(
        mManager.AddBank(0, TName((mDir / "other").c_str()), TName(Rules().c_str()), true, TName()));
    ASSERT_NE(to, nullptr);
    TResourceBankEntry_I* entry = from->FindEntry(ID("epsilon"));
    ASSERT_NE(entry, nullptr);
    // Copies the source file into the other bank's directory and adds an entry there, so the tag
    // can then be found in both banks.
    EXPECT_TRUE(to->CopyEntryAsUsed(from, entry, false));
    ASSERT_NE(to->FindEntry(ID("epsilon")), nullptr);
    EXPECT_EQ(mDir.ReadFile("other/epsilon.txt"), "copied");
    EXPECT_FALSE(to->CopyEntryFrom(from, entry, true, false, false)); // it can provide it already
    // Epsilon is never loaded in this test, so autocompile has had no occasion to run.
    EXPECT_FALSE(to->CopyEntryFrom(from, entry, false, true, true));  // no compiled file to copy
}

TEST_F(ResourceManagerTest, AddingFilesAndResourcesToABank) {
    TResourceBank* bank = Mount();
    ASSERT_NE(bank, nullptr);
    Write("later", "added later");
    // The file was written after Mount had listed the directory, so the bank learns of it only
    // through this call.
    EXPECT_TRUE(mManager.AddFile(TName((mDir / "src/later.txt").c_str()), nullptr));
    TResource* later = mManager.GetResource("later", 0);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(AsNote(later)->mText, "added later");
    EXPECT_FALSE(mManager.AddFile(TName((mDir / "elsewhere/x.txt").c_str()), nullptr)); // in no bank
    EXPECT_FALSE(mManager.AddFileToBank(bank, TName("later.png"), nullptr, nullptr));   // no rule matches

    mgrtest::TNote* fresh = static_cast<mgrtest::TNote*>(mManager.CreateResource(ID("TNote")));
    fresh->mText = "made in memory";
    TLibVector<TResourceBankEntry_I*> entries;
    TError result;
    // Saves the object under the given file name, and the path rule turns "fresh.txt" into the tag
    // "fresh", from which the resource gets its ID.
    EXPECT_EQ(mManager.AddResourceToBank(result, bank, TName("fresh.txt"), fresh, &entries).GetCode(), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->GetResource(), fresh);
    EXPECT_EQ(fresh->GetID(), ID("fresh"));
    EXPECT_EQ(mDir.ReadFile("src/fresh.txt"), "made in memory");
    // The entry already points to the object, so the request returns that same object and adds a
    // reference; nothing is read from disk.
    EXPECT_EQ(mManager.GetResource("fresh", 0), fresh);
    // Two releases: one for the reference the object had already, one for the one GetResource
    // added.
    fresh->ReleaseRef();
    fresh->ReleaseRef();
    later->ReleaseRef();
}
