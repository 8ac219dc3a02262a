/*
 * Checks the name hashes, reference counting, state byte and factory of TResource, using a minimal
 * resource class and a fake bank. TTestTraits configures gFactory, which creates TTestResource
 * objects whose destructor counts in gDestroyed, so a test can see when one dies. A TFakeEntry
 * leads to its TFakeBank, and the bank leads back to the resource through held. When an attached
 * resource loses its last reference or is deleted, DetachResource logs the ID, orphans the
 * resource and clears held. A test that attaches a resource to an entry therefore sets entry.bank
 * and bank.held beforehand.
 */
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The bank interface returns file times by value; the fake below never does.
#if __has_include("TarnBase/Files/FileTime.h")
#include "TarnBase/Files/FileTime.h"
#else
class TFileTime {};
#endif

// Reaches the private hashes and the bank-only state setters.
class TResourceTestAccess {
public:
    static uint32_t FNV32(const char* s) { return TResource::HashFNV32(s); }
    static uint64_t FNV64(const char* s) { return TResource::HashFNV64(s); }
    static uint32_t Morvik(const char* s) { return TResource::MorvikHash(s); }
    static void SetState(TResource& r, TAsyncStateFlags s) { r.SetAsyncState(s); }
    // Takes a null entry too: the resource then answers with a placeholder tag, an empty location
    // and no bank.
    static void Attach(TResource& r, uint32_t id, TResourceBankEntry_I* e) { r.Attach(id, e); }
};

namespace {

// Shared by the tests, so one that checks exact counts sets it to zero first.
int gDestroyed = 0;

// The traits name the class before its definition, and the class in turn needs gFactory, so this
// declaration breaks the circle.
class TTestResource;
struct TTestTraits {
    typedef TTestResource TResourceClass;
    static const char* TypeName() { return "TTestResource"; }
    // Combined with AsciiVersioned being true, -1 makes HasAsciiForm answer false, while
    // GetVersion(true) still returns the number itself.
    static constexpr int AsciiVersion = -1;
    static constexpr int BinaryVersion = 2;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = true;
    static constexpr bool Dependencies = false;
};
class TTestResourceFactory : public TResourceFactoryOf<TTestTraits> {};
TTestResourceFactory gFactory;

class TTestResource : public TResource {
public:
    ~TTestResource() override { ++gDestroyed; }
    TError LoadAscii(TFileObj*) override { return kErrOk; }
    TError LoadBinary(TFileObj*) override { return kErrOk; }
    TError SaveBinary(TFileObj*) override { return kErrOk; }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return &gFactory; }
};

// A bank entry and bank that record what the resource asks of them.
class TFakeBank : public TResourceBank_I {
public:
    // IDs in the order of the DetachResource calls; its size shows whether a detach came too early
    // or more than once.
    TLibVector<uint32_t> detached;
    TName name;
    TName& GetListName() override { return name; }
    TName GetRuleFileNames() override { return {}; }
    TName GetSourcePath() override { return {}; }
    bool MakeRelativePath(const char*, TName&) override { return false; }
    bool OpenCompiledStorage(int, const TName&) override { return false; }
    TResourceStorage_I* GetSourceStorage() override { return nullptr; }
    TResourceStorage_I* GetCompiledStorage() override { return nullptr; }
    bool ForEachEntry(TResourceBankVisitor&) override { return true; }
    bool Rescan() override { return false; }
    bool MatchesFile(const TName&) override { return false; }
    int GetNumEntries() override { return 0; }
    TResourceBankEntry_I* FindEntry(uint32_t) override { return nullptr; }
    bool UsesCompiledFile(TResourceBankEntry_I*) override { return false; }
    bool IsCompiledUpToDate(TResourceBankEntry_I*) override { return false; }
    bool DeleteCompiledFile(TResourceBankEntry_I*) override { return false; }
    bool GetLoadFile(TResourceBankEntry_I*, TResourceStorage_I*&, TName&) override { return false; }
    bool GetLoadFileID(TResourceBankEntry_I*, TResourceStorage_I*&, uint32_t&) override { return false; }
    // Aborting needs no return statement, so no TFileTime is built here, whatever constructors
    // that type has.
    TFileTime GetResourceFileTime(TResource*) override { std::abort(); }
    TFileTime GetEntryFileTime(TResourceBankEntry_I*) override { std::abort(); }
    TError FindEntriesForFile(const TName&, TLibVector<TResourceBankEntry_I*>&) override { return kErrFail; }
    void DetachResource(uint32_t id) override;
    void RemoveEntry(uint32_t, bool) override {}
    bool SaveList(bool) override { return false; }
    bool CopyEntryFrom(TResourceBank_I*, TResourceBankEntry_I*, bool, bool, bool) override { return false; }
    bool CopyEntryAsUsed(TResourceBank_I*, TResourceBankEntry_I*, bool) override { return false; }
    void LoadAllResources() override {}
    void ReleaseAllResources() override {}
    int GetDependencyCheckMode() override { return 0; }
    void SetDependencyCheckMode(int) override {}
    void SetAddUnlistedCompiled(bool) override {}
    bool GetAddUnlistedCompiled() override { return false; }
    // A plain pointer that holds no reference. Tests set it by hand, TFakeEntry::GetResource reads
    // it and DetachResource clears it.
    TResource* held = nullptr;
};

// Answers for one listed resource. The ID is computed from the name, so the two cannot drift
// apart. GetResource dereferences bank, which must be set before that call.
class TFakeEntry : public TResourceBankEntry_I {
public:
    TFakeBank* bank = nullptr;
    TName name{"textures/rock.tga"};
    bool HasSourceFile() override { return true; }
    bool HasCompiledFile() override { return false; }
    bool IsCompiledInCompiledStorage() override { return false; }
    TName& GetType() override { return name; }
    TName& GetName() override { return name; }
    uint32_t GetID() override { return TResource::StrToID(name); }
    TName GetSourcePath(TName*) override { return TName("./textures/rock.tga"); }
    TName GetCompiledPath(const char*) override { return {}; }
    TName* GetParameter(const char*) override { return nullptr; }
    bool GetBoolParameter(const char*, bool d) override { return d; }
    float GetFloatParameter(const char*, float d) override { return d; }
    int GetIntegerParameter(const char*, int d) override { return d; }
    void SetParameter(const char*, const char*) override {}
    bool UsesCompiledFile() override { return false; }
    TResource* GetResource() override { return bank->held; }
    void SetModified(bool) override {}
    void GetDependencyIDs(TLibVector<uint32_t>&) override {}
    bool GetDependencies(TLibVector<TDependency>&, bool) override { return true; }
    TResourceBank_I* GetBank() override { return bank; }
};

// Logs the ID even when nothing is held. Orphan has to run before held is cleared, as held is the
// only way to the resource here. On a plain delete the call arrives while the resource is being
// destroyed.
void TFakeBank::DetachResource(uint32_t id) {
    detached.push_back(id);
    if (held) held->Orphan();
    held = nullptr;
}

} // namespace

// FNV-1 starts at 0x811c9dc5 and, for each byte, multiplies by the prime and then xors the byte
// in. Without bytes no step runs, so the empty and the null name both give the start value.
TEST(TResourceHash, StrToIDIsFnv1OfTheLowerCasedName) {
    struct Case {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"abc", 0x439c2f4bu}, {"ABC", 0x439c2f4bu}, {"aBc", 0x439c2f4bu}, {"", 0x811c9dc5u}, {nullptr, 0x811c9dc5u},
    };
    // A null pointer must not be streamed as a C string, hence the replacement text in the failure
    // message.
    for (const Case& c : cases) EXPECT_EQ(TResource::StrToID(c.name), c.id) << (c.name ? c.name : "(null)");
    // Only A to Z fold: bytes above 0x7f hash as they are.
    EXPECT_NE(TResource::StrToID("\xC4"), TResource::StrToID("\xE4"));
}

TEST(TResourceHash, LongNamesHashWholeWithoutOverflow) {
    std::string longName(5000, 'X');
    std::string lower(5000, 'x');
    EXPECT_EQ(TResource::StrToID(longName.c_str()), TResource::StrToID(lower.c_str()));
    // Would fail if the name were cut to 255 characters before hashing, because both calls would
    // then see the same bytes.
    EXPECT_NE(TResource::StrToID(longName.c_str()), TResource::StrToID(longName.substr(0, 255).c_str()));
}

// Null and empty differ for the two FNV hashes: null gives 0, empty gives the start value. Both
// keep case apart, while MorvikHash folds it and gives 0 for null and empty alike.
TEST(TResourceHash, FurtherHashes) {
    EXPECT_EQ(TResourceTestAccess::FNV32(nullptr), 0u);
    EXPECT_EQ(TResourceTestAccess::FNV32(""), 0x811c9dc5u);
    EXPECT_NE(TResourceTestAccess::FNV32("ABC"), TResourceTestAccess::FNV32("abc"));
    EXPECT_EQ(TResourceTestAccess::FNV64(nullptr), 0u);
    EXPECT_EQ(TResourceTestAccess::FNV64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(TResourceTestAccess::FNV64("abc"), 0xd8dcca186bafadcbull);
    EXPECT_EQ(TResourceTestAccess::Morvik("abc"), 0x09dcb3dau);
    EXPECT_EQ(TResourceTestAccess::Morvik("ABC"), 0x09dcb3dau);
    EXPECT_EQ(TResourceTestAccess::Morvik(""), 0u);
    EXPECT_EQ(TResourceTestAccess::Morvik(nullptr), 0u);
}

TEST(TResource, ReferenceCountingDestroysThroughTheFactory) {
    gDestroyed = 0;
    TResource* r = gFactory.Create();
    EXPECT_EQ(r->GetRefCount(), 1u);
    // Create hands over one reference. ReleaseRef returns null once the object is gone, which
    // tells the caller that its pointer is dead.
    EXPECT_EQ(r->ReleaseRef(), nullptr);
    EXPECT_EQ(gDestroyed, 1);

    r = gFactory.Create();
    EXPECT_EQ(r->AcquireRef("tag"), r);
    EXPECT_EQ(r->ReleaseRef(), r);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(r->ReleaseRef(), nullptr);
    EXPECT_EQ(gDestroyed, 2);
}

// The changed flag shares a byte with the async state, so the order of calls matters: a flag set
// before SetState is lost, one set after it stays.
TEST(TResource, StateByteAndChangedFlag) {
    TTestResource r;
    r.SetChanged(true);
    TResourceTestAccess::SetState(r, AsyncStateQueued);
    EXPECT_FALSE(r.HasChanged()); // the whole byte is stored
    r.SetChanged(true);
    EXPECT_EQ(r.GetAsyncState(), AsyncStateQueued);
    EXPECT_TRUE(r.HasChanged());
    r.SetChanged(false);
    EXPECT_EQ(r.GetAsyncState(), AsyncStateQueued);
    TResourceTestAccess::SetState(r, AsyncStateLoaded);
    EXPECT_EQ(r.GetAsyncState(), AsyncStateLoaded);
}

TEST(TResource, WithoutEntry) {
    // On the stack, so its first reference must not be released: that would destroy the object
    // once before the scope ends and destroys it again.
    TTestResource r;
    TResourceTestAccess::Attach(r, 1234, nullptr);
    EXPECT_STREQ(r.GetTag(), "<unknown resource id>");
    EXPECT_TRUE(r.GetResourceLocation().IsEmpty());
    EXPECT_EQ(r.GetBank(), nullptr);
    EXPECT_FALSE(r.SaveAscii(nullptr));
    EXPECT_FALSE(r.ConvertFrom(&r));
}

TEST(TResource, LastReleaseDetachesFromTheBankEntry) {
    gDestroyed = 0;
    TFakeBank bank;
    TFakeEntry entry;
    entry.bank = &bank;
    TResource* r = gFactory.Create();
    bank.held = r;
    TResourceTestAccess::Attach(*r, entry.GetID(), &entry);
    EXPECT_EQ(r->GetBank(), &bank);
    EXPECT_STREQ(r->GetTag(), "textures/rock.tga");
    EXPECT_STREQ(r->GetResourceLocation(), "./textures/rock.tga");

    // The count goes from 1 to 2 and back to 1, so the bank must not hear of it yet.
    r->AcquireRef();
    r->ReleaseRef();
    EXPECT_TRUE(bank.detached.empty());
    EXPECT_EQ(r->ReleaseRef(), nullptr);
    ASSERT_EQ(bank.detached.size(), 1u);
    EXPECT_EQ(bank.detached[0], entry.GetID());
    EXPECT_EQ(gDestroyed, 1);
}

TEST(TResource, DeletedWhileListedLeavesNoDanglingEntry) {
    TFakeBank bank;
    TFakeEntry entry;
    entry.bank = &bank;
    auto* r = new TTestResource;
    bank.held = r;
    TResourceTestAccess::Attach(*r, entry.GetID(), &entry);
    // A plain delete skips ReleaseRef, so destruction itself has to tell the bank, or held would
    // point to freed memory.
    delete r;
    EXPECT_EQ(bank.held, nullptr);
    EXPECT_EQ(bank.detached.size(), 1u);
}

TEST(TResourceFactory, AnswersFromTraits) {
    // The type ID is StrToID of the type name; case folding lets the lower-case spelling match.
    EXPECT_EQ(gFactory.GetTypeID(), TResource::StrToID("ttestresource"));
    EXPECT_STREQ(gFactory.GetTypeName(), "TTestResource");
    EXPECT_EQ(gFactory.GetVersion(true), -1);
    EXPECT_EQ(gFactory.GetVersion(false), 2);
    EXPECT_FALSE(gFactory.HasAsciiForm()); // versioned ascii form of version -1
    EXPECT_TRUE(gFactory.IsCompilable());
    // Null must be accepted; the check is that the call returns.
    gFactory.Destroy(nullptr);
}
