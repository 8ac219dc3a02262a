/*
 * Supplies just enough of the resource system, in memory, for banks to be tested without real
 * resources. Three numbered resource types each have a traits struct, one shared factory and a
 * resource class that leads back to that factory. TTestManager maps type identifiers to these
 * factories and searches the banks a test has put into mBanks. The remaining interface calls do
 * nothing or report failure, so a test that depends on one of them gets no result from it.
 */
#pragma once
// A small resource manager for the bank and storage tests: factories by
// type identifier, banks searched in order, and the four settings.
#include <gtest/gtest.h>

#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/ResourceManager_I.h"

namespace banktest {

// Declared ahead because the traits name the resource class, whose GetFactory() in turn needs the
// factory built from those traits.
template <int N>
class TTestResource;

// Resource types used by the tests; TBinaryOnly has no text form.
template <int N>
struct TTestTraits {
    typedef TTestResource<N> TResourceClass;
    static const char* TypeName() { return N == 0 ? "TText" : N == 1 ? "TTexture" : "TBinaryOnly"; }
    static constexpr int AsciiVersion = N == 2 ? -1 : 1;
    static constexpr int BinaryVersion = 1;
    static constexpr bool AsciiVersioned = N == 2;
    static constexpr bool Compilable = true;
    static constexpr bool Dependencies = false;
};

// Empty because the base class gets what it needs from the traits.
template <int N>
class TTestFactory : public TResourceFactoryOf<TTestTraits<N>> {};

// The local static gives one factory per N, created on first use. The manager and the resources
// therefore hand out the same address, and it stays valid between tests.
template <int N>
TTestFactory<N>& Factory() {
    static TTestFactory<N> factory;
    return factory;
}

template <int N>
class TTestResource : public TResource {
public:
    // Loading and saving succeed without touching the file object, so the outcome of a test does
    // not depend on resource contents.
    TError LoadAscii(TFileObj*) override { return kErrOk; }
    TError LoadBinary(TFileObj*) override { return kErrOk; }
    TError SaveBinary(TFileObj*) override { return kErrOk; }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return &Factory<N>(); }
};

class TTestManager : public TResourceManager_I {
public:
    TTestManager() {
        // The identifier is the key, so the three types need different ones; a repeated identifier
        // would replace the earlier factory.
        mFactories[Factory<0>().GetTypeID()] = &Factory<0>();
        mFactories[Factory<1>().GetTypeID()] = &Factory<1>();
        mFactories[Factory<2>().GetTypeID()] = &Factory<2>();
    }

    // Tests append their banks here directly. The pointers are not owned and nothing in this class
    // deletes them, so the banks must outlive their use through the manager.
    TLibVector<TResourceBank_I*> mBanks;
    TLibMap<uint32_t, TResourceFactory*> mFactories;
    bool mStore = true, mPrecompiled = true, mSource = true;
    int mCheck = 1;
    // Kept as a member because GetResourceTag() returns a reference, which a local object would
    // leave dangling.
    TName mUnknown{"<unknown resource id>"};

    bool Initialise() override { return true; }
    void Shutdown() override {}
    // An unknown type gives null, so callers have to check before using the result.
    TResource* CreateResource(uint32_t type) override {
        TResourceFactory* f = GetFactory(type);
        return f ? f->Create() : nullptr;
    }
    // The set of factories is fixed by the constructor, so registering and unregistering are
    // refused.
    TError RegisterFactory(TResourceFactory*) override { return kErrFail; }
    TError UnregisterFactory(TResourceFactory*) override { return kErrFail; }
    int GetNumFactories() override { return static_cast<int>(mFactories.size()); }
    TResourceFactory* GetFactoryByIndex(int) override { return nullptr; }
    TResourceFactory* GetFactory(uint32_t type) override {
        // find() leaves the map alone on a miss; indexing would insert a null entry and raise
        // GetNumFactories().
        auto it = mFactories.find(type);
        return it == mFactories.end() ? nullptr : it->second;
    }
    TResourceBank_I* AddBank(int, const TName&, const TName&, bool, const TName&) override { return nullptr; }
    TResourceBank_I* AddVerifiedBankWithRules(int, const TName&, TResourceRuleSet*, bool, const TName&) override {
        return nullptr;
    }
    TResourceBank_I* AddVerifiedBank(int, const TName&, const TName&, bool, const TName&) override { return nullptr; }
    TResourceBank_I* AddReadOnlyBankWithRules(int, const TName&, TResourceRuleSet*, bool, const TName&) override {
        return nullptr;
    }
    TResourceBank_I* AddReadOnlyBank(int, const TName&, const TName&, bool, const TName&) override { return nullptr; }
    void RemoveBank(TResourceBank_I*) override {}
    void MoveBankToFront(TResourceBank_I*, int) override {}
    int GetNumBanks() override { return static_cast<int>(mBanks.size()); }
    // The index is not checked and must lie between 0 and GetNumBanks() - 1.
    TResourceBank_I* GetBankByIndex(int i) override { return mBanks[i]; }
    // Banks are asked in the order of mBanks and the first hit wins: if two hold the same
    // identifier, the earlier one hides the later. The bank pointer is optional, and on a miss it
    // is set to null so that no stale bank remains. The last argument is ignored.
    TResourceBankEntry_I* FindBankEntry(uint32_t id, TResourceBank_I** bank, int) override {
        for (TResourceBank_I* b : mBanks) {
            if (TResourceBankEntry_I* e = b->FindEntry(id)) {
                if (bank) *bank = b;
                return e;
            }
        }
        if (bank) *bank = nullptr;
        return nullptr;
    }
    // The name comes back as it was passed in and the storage pointer is not written, so a caller
    // must initialise both.
    TName& GetResourceFile(TName& out, const TName&, TResourceStorage_I**) override { return out; }
    TName& GetResourceFile(TName& out, uint32_t, TResourceStorage_I**) override { return out; }
    TName& GetResourceFullPath(TName& out, uint32_t) override { return out; }
    TName& GetResourceFileName(TName& out, uint32_t) override { return out; }
    bool GetResourceDataLocation(uint32_t, TName&, uint64_t&, uint32_t&) override { return false; }
    // Passing null is allowed because FindBankEntry() tests the pointer before writing to it.
    bool ResourceExists(uint32_t id) override { return FindBankEntry(id, nullptr, 0) != nullptr; }
    const TName& GetResourceTag(uint32_t) override { return mUnknown; }
    bool IsResourceLoaded(uint32_t) override { return false; }
    TResource* GetResource(uint32_t, int, const char*, const char*) override { return nullptr; }
    TResource* GetResource(const char*, int) override { return nullptr; }
    TFileObj* OpenResourceData(uint32_t, const char*) override { return nullptr; }
    TFileObj* OpenResourceData(const char*) override { return nullptr; }
    bool AddFile(const TName&, TResource*) override { return false; }
    TResourceBankEntry_I* AddEntry(TResourceBank_I*, const TName&, const TName&, const TName&, TResource*) override {
        return nullptr;
    }
    bool AddFileToBank(TResourceBank_I*, const TName&, TResource*, TLibVector<TResourceBankEntry_I*>*) override {
        return false;
    }
    // The error is stored in the caller's object and returned as a reference to it, so the
    // assignment does both.
    TError& AddResourceToBank(TError& out, TResourceBank_I*, const TName&, TResource*,
                              TLibVector<TResourceBankEntry_I*>*) override {
        return out = kErrFail;
    }
    TError& ExportResource(TError& out, const TName&) override { return out = kErrFail; }
    TError& ExportResource(TError& out, TResource*) override { return out = kErrFail; }
    TError& ExportResource(TError& out, uint32_t) override { return out = kErrFail; }
    void ReleaseResource(TResource*) override {}
    // The settings are plain stored values: a setter takes effect at the next call of its getter,
    // and the mode for dependencies is not checked for range.
    bool GetStoreAutocompiledResources() override { return mStore; }
    bool GetUsePrecompiledResources() override { return mPrecompiled; }
    bool GetUseSourceResources() override { return mSource; }
    int GetCheckDependencies() override { return mCheck; }
    void SetStoreAutocompiledResources(bool on) override { mStore = on; }
    void SetUsePrecompiledResources(bool on) override { mPrecompiled = on; }
    void SetUseSourceResources(bool on) override { mSource = on; }
    void SetCheckDependencies(int mode) override { mCheck = mode; }
};

} // namespace banktest
