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
    virtual TName& GetListName() = 0;
    virtual TName GetRuleFileNames() = 0;
    virtual TName GetSourcePath() = 0;
    virtual bool MakeRelativePath(const char* path, TName& relative) = 0;
    virtual bool OpenCompiledStorage(int storageKind, const TName& path) = 0;
    virtual TResourceStorage_I* GetSourceStorage() = 0;
    virtual TResourceStorage_I* GetCompiledStorage() = 0;
    virtual bool ForEachEntry(TResourceBankVisitor& visitor) = 0;
    virtual bool Rescan() = 0;
    virtual bool MatchesFile(const TName& relativePath) = 0;
    virtual int GetNumEntries() = 0;
    virtual TResourceBankEntry_I* FindEntry(uint32_t id) = 0;
    virtual bool UsesCompiledFile(TResourceBankEntry_I* entry) = 0;
    virtual bool IsCompiledUpToDate(TResourceBankEntry_I* entry) = 0;
    virtual bool DeleteCompiledFile(TResourceBankEntry_I* entry) = 0;
    virtual bool GetLoadFile(TResourceBankEntry_I* entry, TResourceStorage_I*& storage, TName& path) = 0;
    virtual bool GetLoadFileID(TResourceBankEntry_I* entry, TResourceStorage_I*& storage, uint32_t& pathHash) = 0;
    virtual TFileTime GetResourceFileTime(TResource* resource) = 0;
    virtual TFileTime GetEntryFileTime(TResourceBankEntry_I* entry) = 0;
    virtual TError FindEntriesForFile(const TName& relativePath, TLibVector<TResourceBankEntry_I*>& entries) = 0;
    // The entry forgets its resource, which is orphaned.
    virtual void DetachResource(uint32_t id) = 0;
    virtual void RemoveEntry(uint32_t id, bool deleteFiles) = 0;
    virtual bool SaveList(bool exportChanged) = 0;
    virtual bool CopyEntryFrom(TResourceBank_I* other, TResourceBankEntry_I* entry, bool copySource, bool copyCompiled,
                               bool replace) = 0;
    virtual bool CopyEntryAsUsed(TResourceBank_I* other, TResourceBankEntry_I* entry, bool replace) = 0;
    virtual void LoadAllResources() = 0;
    virtual void ReleaseAllResources() = 0;
    virtual int GetDependencyCheckMode() = 0;
    virtual void SetDependencyCheckMode(int mode) = 0;
    virtual void SetAddUnlistedCompiled(bool add) = 0;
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
