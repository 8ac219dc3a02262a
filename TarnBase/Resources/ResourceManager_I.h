#pragma once
// TResourceManager_I: the one place every deliverable asks for data. It keeps
// the registered factories and the banks in search order (index 0 first).
// GetResourceManager returns the library's one manager.
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Resources/Resource.h"

class TFileObj;
class TResourceFactory;
class TResourceBank_I;
class TResourceBankEntry_I;
class TResourceStorage_I;
class TResourceRuleSet;

// Storage kinds of banks.
enum TResourceStorageKind : int {
    ResourceStorageFileSystem = 0,
    ResourceStoragePackedFile = 1,
    ResourceStorageZipFile = 2,
};

// Load flags of GetResource; other bits are passed on to the bank.
enum TResourceLoadFlags : int {
    ResourceLoadAsync = 2,
    ResourceLoadNoReference = 4,
};

class TResourceManager_I : public TBaseAllocator {
public:
    typedef TResource::TName TName;

    // Virtual operations, in slot order.
    virtual ~TResourceManager_I() = default;
    virtual bool Initialise() = 0;
    virtual void Shutdown() = 0;
    virtual TResource* CreateResource(uint32_t typeID) = 0;
    virtual TError RegisterFactory(TResourceFactory* factory) = 0;
    virtual TError UnregisterFactory(TResourceFactory* factory) = 0;
    virtual int GetNumFactories() = 0;
    virtual TResourceFactory* GetFactoryByIndex(int index) = 0;
    virtual TResourceFactory* GetFactory(uint32_t typeID) = 0;
    virtual TResourceBank_I* AddBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                     const TName& listFile) = 0;
    virtual TResourceBank_I* AddVerifiedBankWithRules(int storageKind, const TName& path, TResourceRuleSet* rules,
                                                      bool forceScan, const TName& listFile) = 0;
    virtual TResourceBank_I* AddVerifiedBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                             const TName& listFile) = 0;
    virtual TResourceBank_I* AddReadOnlyBankWithRules(int storageKind, const TName& path, TResourceRuleSet* rules,
                                                      bool forceScan, const TName& listFile) = 0;
    virtual TResourceBank_I* AddReadOnlyBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                             const TName& listFile) = 0;
    virtual void RemoveBank(TResourceBank_I* bank) = 0;
    virtual void MoveBankToFront(TResourceBank_I* bank, int unused) = 0;
    virtual int GetNumBanks() = 0;
    virtual TResourceBank_I* GetBankByIndex(int index) = 0;
    virtual TResourceBankEntry_I* FindBankEntry(uint32_t id, TResourceBank_I** bank, int unused) = 0;
    virtual TName& GetResourceFile(TName& out, const TName& name, TResourceStorage_I** storage) = 0;
    virtual TName& GetResourceFile(TName& out, uint32_t id, TResourceStorage_I** storage) = 0;
    virtual TName& GetResourceFullPath(TName& out, uint32_t id) = 0;
    virtual TName& GetResourceFileName(TName& out, uint32_t id) = 0;
    virtual bool GetResourceDataLocation(uint32_t id, TName& path, uint64_t& offset, uint32_t& size) = 0;
    virtual bool ResourceExists(uint32_t id) = 0;
    virtual const TName& GetResourceTag(uint32_t id) = 0;
    virtual bool IsResourceLoaded(uint32_t id) = 0;
    virtual TResource* GetResource(uint32_t id, int flags, const char* typeName, const char* name) = 0;
    virtual TResource* GetResource(const char* name, int flags) = 0;
    virtual TFileObj* OpenResourceData(uint32_t id, const char* name) = 0;
    virtual TFileObj* OpenResourceData(const char* name) = 0;
    virtual bool AddFile(const TName& path, TResource* resource) = 0;
    virtual TResourceBankEntry_I* AddEntry(TResourceBank_I* bank, const TName& name, const TName& sourcePath,
                                           const TName& typeName, TResource* resource) = 0;
    virtual bool AddFileToBank(TResourceBank_I* bank, const TName& path, TResource* resource,
                               TLibVector<TResourceBankEntry_I*>* entries) = 0;
    virtual TError& AddResourceToBank(TError& out, TResourceBank_I* bank, const TName& path, TResource* resource,
                                      TLibVector<TResourceBankEntry_I*>* entries) = 0;
    virtual TError& ExportResource(TError& out, const TName& name) = 0;
    virtual TError& ExportResource(TError& out, TResource* resource) = 0;
    virtual TError& ExportResource(TError& out, uint32_t id) = 0;
    virtual void ReleaseResource(TResource* resource) = 0;
    virtual bool GetStoreAutocompiledResources() = 0;
    virtual bool GetUsePrecompiledResources() = 0;
    virtual bool GetUseSourceResources() = 0;
    virtual int GetCheckDependencies() = 0;
    virtual void SetStoreAutocompiledResources(bool on) = 0;
    virtual void SetUsePrecompiledResources(bool on) = 0;
    virtual void SetUseSourceResources(bool on) = 0;
    virtual void SetCheckDependencies(int mode) = 0;
};

// The manager of the process, built on first use by the manager's own source.
TResourceManager_I& GetResourceManager();
