#pragma once
// TResourceBank: one mounted source of resources. It holds a source storage
// (a directory or a packed archive), at most one compiled storage and the
// entries, one per resource. Entries come from the list file at the storage
// root (".erl") or from a scan of the storage through the bank's PATHRULE
// rules; a verified bank checks its list against the storage's file paths
// and the rule files' time and scans again when either changed.
//
// List file, one item a line: version 5, signature, rule time, 1, 1, count,
// then per entry: name, source path, compiled path (":" for none), type,
// parameter count with name and value lines, flags.
#include <cstdint>
#include <deque>

#include "TarnBase/Files/FileTime.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/Resources/ResourceBankEntry.h"
#include "TarnBase/Resources/ResourceManager_I.h"

class TResourceRuleSet;
class TResourceStorage_I;

class TResourceBank : public TResourceBank_I {
public:
    static constexpr uint32_t kListVersion = 5;

    // The bank asks `manager` for factories, settings and other banks.
    explicit TResourceBank(TResourceManager_I* manager);
    TResourceBank(const TResourceBank&) = delete;
    TResourceBank& operator=(const TResourceBank&) = delete;
    ~TResourceBank() override;

    TName& GetListName() override { return mListName; }
    TName GetRuleFileNames() override;
    TName GetSourcePath() override;
    bool MakeRelativePath(const char* path, TName& relative) override;
    bool OpenCompiledStorage(int storageKind, const TName& path) override;
    TResourceStorage_I* GetSourceStorage() override { return mSourceStorage; }
    TResourceStorage_I* GetCompiledStorage() override { return mCompiledStorage; }
    bool ForEachEntry(TResourceBankVisitor& visitor) override;
    bool Rescan() override;
    bool MatchesFile(const TName& relativePath) override;
    int GetNumEntries() override { return static_cast<int>(mEntries.size()); }
    TResourceBankEntry_I* FindEntry(uint32_t id) override;
    bool UsesCompiledFile(TResourceBankEntry_I* entry) override;
    bool IsCompiledUpToDate(TResourceBankEntry_I* entry) override;
    bool DeleteCompiledFile(TResourceBankEntry_I* entry) override;
    bool GetLoadFile(TResourceBankEntry_I* entry, TResourceStorage_I*& storage, TName& path) override;
    bool GetLoadFileID(TResourceBankEntry_I* entry, TResourceStorage_I*& storage, uint32_t& pathHash) override;
    TFileTime GetResourceFileTime(TResource* resource) override;
    TFileTime GetEntryFileTime(TResourceBankEntry_I* entry) override;
    TError FindEntriesForFile(const TName& relativePath, TLibVector<TResourceBankEntry_I*>& entries) override;
    void DetachResource(uint32_t id) override;
    void RemoveEntry(uint32_t id, bool deleteFiles) override;
    bool SaveList(bool exportChanged) override;
    bool CopyEntryFrom(TResourceBank_I* other, TResourceBankEntry_I* entry, bool copySource, bool copyCompiled,
                       bool replace) override;
    bool CopyEntryAsUsed(TResourceBank_I* other, TResourceBankEntry_I* entry, bool replace) override;
    void LoadAllResources() override;
    void ReleaseAllResources() override;
    int GetDependencyCheckMode() override;
    void SetDependencyCheckMode(int mode) override { mDependencyCheckMode = mode; }
    void SetAddUnlistedCompiled(bool add) override { mAddUnlistedCompiled = add; }
    bool GetAddUnlistedCompiled() override { return mAddUnlistedCompiled; }

    // Mounts the storage and learns the entries from the list or a scan.
    bool Open(const TName& listName, int storageKind, const TName& path, bool readOnly, bool forceScan, bool verify);
    // Sets up a new, empty storage.
    bool Create(const TName& listName, int storageKind, const TName& path);
    bool Close();
    void SetRuleSet(TResourceRuleSet* rules, bool owned);
    TResourceRuleSet* GetRuleSet() const { return mRuleSet; }
    int GetStorageKind();
    // Null when the name is taken here or the resource belongs to a bank.
    TResourceBankEntry* InsertEntry(const TResourceEntryInfo& info, TResource* resource);
    bool CanProvide(uint32_t id);
    bool IsResourceLoaded(uint32_t id);
    void ResetDependencyChecks();
    TError BuildEntriesForPath(const TName& path, TLibVector<TResourceEntryInfo>& infos);
    bool BuildEntries(const TName& path, TLibVector<TResourceEntryInfo>& infos);
    uint16_t InternString(const TName& text);
    uint16_t InternParameterList(const TParameterList& list);
    const TName& GetString(uint16_t index) const;
    TParameterList* GetParameterListAt(uint16_t index) const;
    TResourceManager_I* GetManager() const { return mManager; }
    uint32_t GetSignature() const { return mSignature; }
    const TFileTime& GetRuleTime() const { return mRuleTime; }

    // Import and compilation (ResourceBankImport.cpp). GetResource returns the
    // entry's object with a reference (none with ResourceLoadNoReference),
    // making and importing it, or queueing it with ResourceLoadAsync.
    TResource* GetResource(uint32_t id, int flags);
    TError ImportResource(TResource* resource);
    TError LoadResourceFile(TResourceStorage_I* storage, uint32_t pathHash, TResource* resource, bool compiled,
                            bool recordDependencies);
    bool PrepareResourceFile(TFileObj* file, TResourceBankEntry_I* entry, bool compiled, bool& binarySource,
                             uint32_t& version);
    // The entry's data past its header, as a file section for streaming reads; null if none.
    TFileObj* OpenResourceData(uint32_t id);
    // Writes the compiled file, or with toSource the source file.
    TError CompileResource(TResourceBankEntry_I* entry, bool toSource);
    TError ExportResource(uint32_t id);
    static bool CopyStorageFile(TResourceStorage_I* from, const TName& fromPath, TResourceStorage_I* to,
                                const TName& toPath);

    // The list file's text form (reads refuse old versions and damaged lists).
    TError LoadList(TFileObj* file);
    bool WriteList(TFileObj* file);

private:
    class TScanVisitor;
    class TSignatureVisitor;
    friend class TScanVisitor;

    void ClearEntries();
    // Enumerates the storage through ScanFile; false when stopped.
    bool ScanStorage(TResourceStorage_I* storage, bool compiledMode);
    void ScanFile(const char* path, bool compiledMode);
    TName ListName() const;
    TResourceBankEntry* Entry(uint32_t id) const;
    TResourceFactory* FactoryOf(const TName& type) const;
    TResourceStorage_I* CompiledStorageOf(TResourceBankEntry* entry) const;
    TResourceBankEntry* ChooseLoadFile(TResourceBankEntry_I* entry, TResourceStorage_I*& storage, bool& compiled);
    bool ReadCompiledHeader(TResourceBankEntry* entry);
    bool OutOfDate(int reason, TResourceBankEntry* entry, TResourceBankEntry_I* dependency);
    TError ImportConverted(TResource* resource, TResourceBankEntry* entry, int mode, const TName& from,
                           TResourceStorage_I* storage, uint32_t pathHash, bool autocompile);
    TError WriteResourceFile(TFileObj* file, TResourceBankEntry* entry, TResource* resource, bool toSource,
                             bool binarySource);
    void ResetAllDependencyChecks();

    TResourceManager_I* mManager;
    TName mListName;
    TResourceStorage_I* mSourceStorage = nullptr;
    TResourceStorage_I* mCompiledStorage = nullptr;
    TLibMap<uint32_t, TResourceBankEntry*> mEntries;
    uint32_t mSignature = 0;
    TFileTime mRuleTime;
    TResourceRuleSet* mRuleSet = nullptr;
    bool mOwnsRuleSet = false;
    int mDependencyCheckMode = 3;
    bool mAddUnlistedCompiled = false;
    // Entries refer to texts and lists by index; a deque keeps the texts in
    // place while it grows, so references handed out stay valid.
    std::deque<TName, TLibSTLAllocator<TName>> mStrings;
    TLibVector<TParameterList*> mParameterLists;
};
