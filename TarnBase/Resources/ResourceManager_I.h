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
    // Loads the tag and type rules, starts the importer and mounts the configured banks; false when none is configured.
    virtual bool Initialise() = 0;
    // Stops the importer, then closes and deletes every bank.
    virtual void Shutdown() = 0;
    // A new, empty resource of the type from its registered factory; null if none.
    virtual TResource* CreateResource(uint32_t typeID) = 0;
    // Adds a factory for its type ID; an error if the ID already has one.
    virtual TError RegisterFactory(TResourceFactory* factory) = 0;
    // Removes a registered factory.
    virtual TError UnregisterFactory(TResourceFactory* factory) = 0;
    // How many factories are registered.
    virtual int GetNumFactories() = 0;
    // The factory at index in registration order.
    virtual TResourceFactory* GetFactoryByIndex(int index) = 0;
    // The factory registered for the type ID, or null.
    virtual TResourceFactory* GetFactory(uint32_t typeID) = 0;
    // Mounts a bank at the back of the search order with rules read from ruleFile, creating its list when the storage
    // is writeable and has none.
    virtual TResourceBank_I* AddBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                     const TName& listFile) = 0;
    // As AddVerifiedBank, with a rule set the caller keeps.
    virtual TResourceBank_I* AddVerifiedBankWithRules(int storageKind, const TName& path, TResourceRuleSet* rules,
                                                      bool forceScan, const TName& listFile) = 0;
    // As AddBank, but a stored list is trusted only while the files and the rule files are unchanged; otherwise the
    // storage is scanned and the list saved again.
    virtual TResourceBank_I* AddVerifiedBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                             const TName& listFile) = 0;
    // As AddReadOnlyBank, with a rule set the caller keeps.
    virtual TResourceBank_I* AddReadOnlyBankWithRules(int storageKind, const TName& path, TResourceRuleSet* rules,
                                                      bool forceScan, const TName& listFile) = 0;
    // As AddBank, but the storage is never written: the bank fails when it has no usable list.
    virtual TResourceBank_I* AddReadOnlyBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                             const TName& listFile) = 0;
    // Unmounts the bank and releases its resources.
    virtual void RemoveBank(TResourceBank_I* bank) = 0;
    // Moves a mounted bank to the front of the search order.
    virtual void MoveBankToFront(TResourceBank_I* bank, int unused) = 0;
    // How many banks are mounted.
    virtual int GetNumBanks() = 0;
    // The bank at index in search order.
    virtual TResourceBank_I* GetBankByIndex(int index) = 0;
    // The entry of the first bank holding the ID, and (when asked) that bank; null if none.
    virtual TResourceBankEntry_I* FindBankEntry(uint32_t id, TResourceBank_I** bank, int unused) = 0;
    // The file a named resource loads from, relative to its storage (given back when asked).
    virtual TName& GetResourceFile(TName& out, const TName& name, TResourceStorage_I** storage) = 0;
    // The same by ID.
    virtual TName& GetResourceFile(TName& out, uint32_t id, TResourceStorage_I** storage) = 0;
    // The full path of the resource's file in a directory storage; empty otherwise.
    virtual TName& GetResourceFullPath(TName& out, uint32_t id) = 0;
    // The file name (no folders) of the resource's file in a directory or packed storage.
    virtual TName& GetResourceFileName(TName& out, uint32_t id) = 0;
    // Where the resource's bytes lie: host file, offset and size; false if unknown.
    virtual bool GetResourceDataLocation(uint32_t id, TName& path, uint64_t& offset, uint32_t& size) = 0;
    // Whether any bank has an entry for the ID.
    virtual bool ResourceExists(uint32_t id) = 0;
    // The tag (entry name) of the ID, or the unknown tag.
    virtual const TName& GetResourceTag(uint32_t id) = 0;
    // Whether the bank providing the ID has it loaded.
    virtual bool IsResourceLoaded(uint32_t id) = 0;
    // The resource of the ID, loaded or imported as the flags ask; a reference is added unless ResourceLoadNoReference.
    virtual TResource* GetResource(uint32_t id, int flags, const char* typeName, const char* name) = 0;
    // The same by name.
    virtual TResource* GetResource(const char* name, int flags) = 0;
    // A read-only file positioned on the resource's data past its header, for streaming; null if none.
    virtual TFileObj* OpenResourceData(uint32_t id, const char* name) = 0;
    // The same by name.
    virtual TFileObj* OpenResourceData(const char* name) = 0;
    // Adds a new source file to the bank whose source folder holds it.
    virtual bool AddFile(const TName& path, TResource* resource) = 0;
    // Adds one entry of the given name, source and type to a bank.
    virtual TResourceBankEntry_I* AddEntry(TResourceBank_I* bank, const TName& name, const TName& sourcePath,
                                           const TName& typeName, TResource* resource) = 0;
    // Adds the entries the bank's rules make of a file, optionally binding an unbanked resource.
    virtual bool AddFileToBank(TResourceBank_I* bank, const TName& path, TResource* resource,
                               TLibVector<TResourceBankEntry_I*>* entries) = 0;
    // Moves a resource into a bank, writing its file at path.
    virtual TError& AddResourceToBank(TError& out, TResourceBank_I* bank, const TName& path, TResource* resource,
                                      TLibVector<TResourceBankEntry_I*>* entries) = 0;
    // Writes a loaded resource back to its source file, by name.
    virtual TError& ExportResource(TError& out, const TName& name) = 0;
    // The same for a resource object.
    virtual TError& ExportResource(TError& out, TResource* resource) = 0;
    // The same by ID.
    virtual TError& ExportResource(TError& out, uint32_t id) = 0;
    // Drops one reference; the last release destroys the resource.
    virtual void ReleaseResource(TResource* resource) = 0;
    // Whether compiled files made on load are stored.
    virtual bool GetStoreAutocompiledResources() = 0;
    // Whether compiled files are preferred to sources.
    virtual bool GetUsePrecompiledResources() = 0;
    // Whether source files may be imported.
    virtual bool GetUseSourceResources() = 0;
    // How dependencies are checked before a compiled file is used.
    virtual int GetCheckDependencies() = 0;
    // Sets GetStoreAutocompiledResources.
    virtual void SetStoreAutocompiledResources(bool on) = 0;
    // Sets GetUsePrecompiledResources.
    virtual void SetUsePrecompiledResources(bool on) = 0;
    // Sets GetUseSourceResources.
    virtual void SetUseSourceResources(bool on) = 0;
    // Sets GetCheckDependencies.
    virtual void SetCheckDependencies(int mode) = 0;
};

// The manager of the process, built on first use by the manager's own source.
TResourceManager_I& GetResourceManager();
