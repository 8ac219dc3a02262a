#pragma once
// TResourceManager: the library's one TResourceManager_I, reached through
// GetResourceManager. It keeps the registered factories by type identifier,
// the banks in search order (index 0 first), and the TAGRULE and TYPERULE
// rule sets that rewrite requested names and name fallbacks. Lookups go to
// the first bank that can provide an identifier; the banks do the import.
// While initialised it is also the file layer's resource data locator, so the
// asynchronous reader and the file profiler find resources by identifier.
#include <cstdint>

#include "TarnBase/Files/ResourceDataLocation.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/ResourceManager_I.h"

class TResourceBank;

class TResourceManager : public TResourceManager_I, private TResourceDataLocator_I {
public:
    typedef TResourceManager_I::TName TName; // the same type in both bases

    TResourceManager() = default;
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;
    ~TResourceManager() override;

    bool Initialise() override;
    void Shutdown() override;
    TResource* CreateResource(uint32_t typeID) override;
    TError RegisterFactory(TResourceFactory* factory) override;
    TError UnregisterFactory(TResourceFactory* factory) override;
    int GetNumFactories() override;
    TResourceFactory* GetFactoryByIndex(int index) override;
    TResourceFactory* GetFactory(uint32_t typeID) override;
    TResourceBank_I* AddBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                             const TName& listFile) override;
    TResourceBank_I* AddVerifiedBankWithRules(int storageKind, const TName& path, TResourceRuleSet* rules,
                                              bool forceScan, const TName& listFile) override;
    TResourceBank_I* AddVerifiedBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                     const TName& listFile) override;
    TResourceBank_I* AddReadOnlyBankWithRules(int storageKind, const TName& path, TResourceRuleSet* rules,
                                              bool forceScan, const TName& listFile) override;
    TResourceBank_I* AddReadOnlyBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                     const TName& listFile) override;
    void RemoveBank(TResourceBank_I* bank) override;
    void MoveBankToFront(TResourceBank_I* bank, int unused) override;
    int GetNumBanks() override;
    TResourceBank_I* GetBankByIndex(int index) override;
    TResourceBankEntry_I* FindBankEntry(uint32_t id, TResourceBank_I** bank, int unused) override;
    TName& GetResourceFile(TName& out, const TName& name, TResourceStorage_I** storage) override;
    TName& GetResourceFile(TName& out, uint32_t id, TResourceStorage_I** storage) override;
    TName& GetResourceFullPath(TName& out, uint32_t id) override;
    TName& GetResourceFileName(TName& out, uint32_t id) override;
    bool GetResourceDataLocation(uint32_t id, TName& path, uint64_t& offset, uint32_t& size) override;
    bool ResourceExists(uint32_t id) override;
    const TName& GetResourceTag(uint32_t id) override;
    bool IsResourceLoaded(uint32_t id) override;
    TResource* GetResource(uint32_t id, int flags, const char* typeName, const char* name) override;
    TResource* GetResource(const char* name, int flags) override;
    TFileObj* OpenResourceData(uint32_t id, const char* name) override;
    TFileObj* OpenResourceData(const char* name) override;
    bool AddFile(const TName& path, TResource* resource) override;
    TResourceBankEntry_I* AddEntry(TResourceBank_I* bank, const TName& name, const TName& sourcePath,
                                   const TName& typeName, TResource* resource) override;
    bool AddFileToBank(TResourceBank_I* bank, const TName& path, TResource* resource,
                       TLibVector<TResourceBankEntry_I*>* entries) override;
    TError& AddResourceToBank(TError& out, TResourceBank_I* bank, const TName& path, TResource* resource,
                              TLibVector<TResourceBankEntry_I*>* entries) override;
    TError& ExportResource(TError& out, const TName& name) override;
    TError& ExportResource(TError& out, TResource* resource) override;
    TError& ExportResource(TError& out, uint32_t id) override;
    void ReleaseResource(TResource* resource) override;
    bool GetStoreAutocompiledResources() override;
    bool GetUsePrecompiledResources() override;
    bool GetUseSourceResources() override;
    int GetCheckDependencies() override;
    void SetStoreAutocompiledResources(bool on) override;
    void SetUsePrecompiledResources(bool on) override;
    void SetUseSourceResources(bool on) override;
    void SetCheckDependencies(int mode) override;

    bool IsInitialised() const { return mInitialised; }

private:
    struct TBankPlace {
        TResourceBank* mBank;
        int mStorageKind;
        TName mPath; // absolute, "/" separated, without a trailing "/" or ".erb"
    };

    TResourceBank_I* AddBankWith(int storageKind, const TName& path, TResourceRuleSet* rules, bool ownsRules,
                                 bool readOnly, bool verify, bool forceScan, const TName& listFile);
    TResourceRuleSet* LoadPathRules(const TName& ruleFile);
    TResourceBank* FirstProviding(uint32_t id);
    TResourceBank* FirstWithEntry(uint32_t id);
    // The lookup after the tag rewrite, with the fallback through the
    // "default" rules; `depth` bounds chains of defaults.
    TResource* Lookup(uint32_t id, int flags, const char* typeName, const char* name, int depth);
    TResource* Fallback(const char* typeName, const TName& name, bool named, int flags, int depth);
    // Withdraws this manager as the data locator, unless another took over.
    void UnregisterDataLocator();

    TLibMap<uint32_t, TResourceFactory*> mFactories;
    TLibVector<TBankPlace> mBanks;
    bool mInitialised = false;
    TResourceRuleSet* mTagRules = nullptr;
    TResourceRuleSet* mTypeRules = nullptr;
    // Used while no start-up configuration exists.
    bool mStoreAutocompiled = true;
    bool mUsePrecompiled = true;
    bool mUseSource = true;
    int mCheckDependencies = 1;
};
