#pragma once
// TResourceBank_I and TResourceBankEntry_I: a mounted source of resources and
// one resource it provides. The manager, TResource and the other libraries see
// banks and entries only through these interfaces.
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Resources/Resource.h"

class TFileTime;
class TResourceStorage_I;
class TResourceBank_I;
class TResourceBankEntry_I;

class TResourceBankVisitor {
public:
    virtual ~TResourceBankVisitor() = default;
    // One entry and its loaded resource (or null); false stops the walk.
    virtual bool Visit(TResourceBank_I* bank, TResourceBankEntry_I* entry, TResource* resource) = 0;
};

class TResourceBank_I : public TBaseAllocator {
public:
    typedef TResource::TName TName;

    // Virtual operations, in slot order.
    virtual ~TResourceBank_I() = default;
    // The name of the bank's list file in its storage.
    virtual TName& GetListName() = 0;
    // The rule files the bank's rules came from.
    virtual TName GetRuleFileNames() = 0;
    // The path of the source storage.
    virtual TName GetSourcePath() = 0;
    // The path relative to the source storage; false if outside it.
    virtual bool MakeRelativePath(const char* path, TName& relative) = 0;
    // Opens (or creates) the storage that holds compiled files.
    virtual bool OpenCompiledStorage(int storageKind, const TName& path) = 0;
    // The storage of the source files.
    virtual TResourceStorage_I* GetSourceStorage() = 0;
    // The storage of the compiled files, or null.
    virtual TResourceStorage_I* GetCompiledStorage() = 0;
    // Visits each entry with its loaded resource until the visitor stops.
    virtual bool ForEachEntry(TResourceBankVisitor& visitor) = 0;
    // Scans the source storage again and rebuilds the entries.
    virtual bool Rescan() = 0;
    // Whether the bank's rules make an entry of the relative path.
    virtual bool MatchesFile(const TName& relativePath) = 0;
    // How many entries the bank has.
    virtual int GetNumEntries() = 0;
    // The entry of the ID, or null.
    virtual TResourceBankEntry_I* FindEntry(uint32_t id) = 0;
    // Whether the entry loads from its compiled file.
    virtual bool UsesCompiledFile(TResourceBankEntry_I* entry) = 0;
    // Whether the entry's compiled file is newer than its source and dependencies.
    virtual bool IsCompiledUpToDate(TResourceBankEntry_I* entry) = 0;
    // Deletes the entry's compiled file.
    virtual bool DeleteCompiledFile(TResourceBankEntry_I* entry) = 0;
    // The storage and path the entry loads from; true when that is the compiled file.
    virtual bool GetLoadFile(TResourceBankEntry_I* entry, TResourceStorage_I*& storage, TName& path) = 0;
    // The same, with the path's hash in place of the path.
    virtual bool GetLoadFileID(TResourceBankEntry_I* entry, TResourceStorage_I*& storage, uint32_t& pathHash) = 0;
    // The time of the file the resource loaded from.
    virtual TFileTime GetResourceFileTime(TResource* resource) = 0;
    // The time of the file the entry loads from.
    virtual TFileTime GetEntryFileTime(TResourceBankEntry_I* entry) = 0;
    // The entries made from a source file.
    virtual TError FindEntriesForFile(const TName& relativePath, TLibVector<TResourceBankEntry_I*>& entries) = 0;
    // The entry forgets its resource, which is orphaned.
    virtual void DetachResource(uint32_t id) = 0;
    // Removes the entry, and its files when asked.
    virtual void RemoveEntry(uint32_t id, bool deleteFiles) = 0;
    // Writes the list file; exportChanged first writes changed resources back.
    virtual bool SaveList(bool exportChanged) = 0;
    // Copies an entry and the chosen files from another bank.
    virtual bool CopyEntryFrom(TResourceBank_I* other, TResourceBankEntry_I* entry, bool copySource, bool copyCompiled,
                               bool replace) = 0;
    // Copies an entry with the file it loads from in the other bank.
    virtual bool CopyEntryAsUsed(TResourceBank_I* other, TResourceBankEntry_I* entry, bool replace) = 0;
    // Loads every entry's resource.
    virtual void LoadAllResources() = 0;
    // Releases every loaded resource of the bank.
    virtual void ReleaseAllResources() = 0;
    // How this bank checks dependencies.
    virtual int GetDependencyCheckMode() = 0;
    // Sets GetDependencyCheckMode.
    virtual void SetDependencyCheckMode(int mode) = 0;
    // Whether compiled files without a source become entries.
    virtual void SetAddUnlistedCompiled(bool add) = 0;
    // The setting of SetAddUnlistedCompiled.
    virtual bool GetAddUnlistedCompiled() = 0;
};

class TResourceBankEntry_I : public TBaseAllocator {
public:
    typedef TResource::TName TName;

    // Virtual operations, in slot order.
    virtual ~TResourceBankEntry_I() = default;
    virtual bool HasSourceFile() = 0;
    virtual bool HasCompiledFile() = 0;
    virtual bool IsCompiledInCompiledStorage() = 0;
    virtual TName& GetType() = 0;
    virtual TName& GetName() = 0;
    virtual uint32_t GetID() = 0;
    virtual TName GetSourcePath(TName* type) = 0;
    virtual TName GetCompiledPath(const char* type) = 0;
    virtual TName* GetParameter(const char* name) = 0;
    virtual bool GetBoolParameter(const char* name, bool defaultValue) = 0;
    virtual float GetFloatParameter(const char* name, float defaultValue) = 0;
    virtual int GetIntegerParameter(const char* name, int defaultValue) = 0;
    virtual void SetParameter(const char* name, const char* value) = 0;
    virtual bool UsesCompiledFile() = 0;
    virtual TResource* GetResource() = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void GetDependencyIDs(TLibVector<uint32_t>& ids) = 0;
    virtual bool GetDependencies(TLibVector<TDependency>& dependencies, bool recursive) = 0;
    // The bank that owns the entry; resources reach their bank through it.
    virtual TResourceBank_I* GetBank() = 0;
};
