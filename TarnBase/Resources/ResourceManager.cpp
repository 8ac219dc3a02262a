/*
 * Turns a resource name or ID into a loaded object by walking an ordered list of banks.
 * GetResource enters Lookup, which may rewrite the name by a tag rule, asks the first bank able to
 * provide the ID, and on a miss goes through Fallback back into Lookup with a default name. The
 * bank list, factory map and rule sets are shared with the importer thread, so methods take the
 * recursive data lock before touching them. Initialise builds the rule sets, starts the importer
 * and mounts the configured banks; Shutdown stops the importer before it deletes any bank. Adding
 * files or resources works entry by entry and removes the entries it inserted if a later one
 * fails.
 */
#include "TarnBase/Resources/ResourceManager.h"

#include <thread>
#include <typeinfo>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/EventTrigger.h"
#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/Resources/AsyncImporter.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceConfig.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/ResourceLock.h"
#include "TarnBase/Resources/ResourceRules.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

namespace {
// The import pair fires around each Lookup, so a request that falls back to a default fires a
// nested pair inside its own. The release pair fires around ReleaseResource.
TEventTrigger gImportBegin("ResourceManagerImportBegin");
TEventTrigger gImportEnd("ResourceManagerImportEnd");
TEventTrigger gReleaseBegin("ResourceManagerReleaseBegin");
TEventTrigger gReleaseEnd("ResourceManagerReleaseEnd");

// A chain of "default" rules deeper than this is taken for a loop.
constexpr int kMaxFallbackDepth = 8;

typedef TResourceManager_I::TName TName;

// Returned by reference from GetResourceTag for an ID without an entry, so it has to be a static
// object that outlives the call.
const TName& UnknownTag() {
    static const TName tag("<unknown resource id>");
    return tag;
}

template <class TRecord>
void Post(const TRecord& record) {
    // The record is normally a temporary of the calling statement and is gone once that statement
    // ends, so a listener must copy what it wants to keep.
    GetNotificationManager().Notify(typeid(TRecord), &record);
}

// A storage path in one form for comparing banks: absolute, "/" separated,
// without a trailing "/" and, for an archive, without ".erb".
TName ComparablePath(int storageKind, const TName& path) {
    // With a working directory of C:/Game, a packed file given as "Data\Art.erb" becomes
    // "C:/Game/Data/Art", the same form as "C:/Game/Data/Art". If _fullpath fails, for instance
    // because the result does not fit the buffer, the path is used as it was given.
    char absolute[MAX_PATH];
    TName result = _fullpath(absolute, path, sizeof absolute) ? TName(absolute) : path;
    result.Replace('\\', '/');
    while (result.GetLength() > 1 && result.GetCharacter(result.GetLength() - 1) == '/')
        result = result.Left(result.GetLength() - 1);
    // Only packed files lose the extension; a directory that happens to end in ".erb" keeps it.
    // The length test keeps a path that is nothing but the extension from becoming empty.
    if (storageKind == ResourceStoragePackedFile && result.GetLength() > 4 &&
        result.Right(4).Compare(".erb", false) == 0)
        result = result.Left(result.GetLength() - 4);
    return result;
}

// The first value of `key` that the rules give for `text`, or null.
bool MatchRule(TResourceRuleSet* rules, const TName& text, const char* key, TName& value) {
    // There are no rule sets before Initialise or after Shutdown; a lookup then simply goes on
    // without a rewrite or a default. On every false return the caller's value is left as it was.
    if (!rules) return false;
    TResourceRuleSet::TResults results;
    rules->Match(text, &results, key);
    if (results.empty()) return false;
    const TParameterList& first = results.front();
    const TName* found = first.GetParameter(TName(key));
    if (!found) return false;
    value = *found;
    return true;
}

// Null when no configuration exists, so each user tests the result and has its own substitute. It
// is asked for anew at each use rather than cached.
TResourceConfig* Config() { return TResourceConfig::GetSingletonPtr(); }
} // namespace

TResourceManager_I& GetResourceManager() {
    static TResourceManager manager;
    return manager;
}

// ---- start and end ----

TResourceManager::~TResourceManager() { UnregisterDataLocator(); }

// Runs from both Shutdown and the destructor. After the first call the locator is no longer this
// object, so the second does nothing; without the one in the destructor the file layer could keep
// a pointer to a destroyed manager.
void TResourceManager::UnregisterDataLocator() {
    if (GetResourceDataLocator() == this) SetResourceDataLocator(nullptr);
}

bool TResourceManager::Initialise() {
    if (mInitialised) return true;
    TResourceConfig* config = Config();
    {
        TResourceDataGuard guard;
        mTagRules = new TResourceRuleSet(TName("TAGRULE"));
        mTypeRules = new TResourceRuleSet(TName("TYPERULE"));
        // Without a configured file the rule set stays empty but exists. The result of loading is
        // not checked here, so an unreadable tag or type rule file does not stop the start, unlike
        // path rules, without which a bank is not mounted.
        if (config && !config->m_TagRuleFile.IsEmpty()) mTagRules->LoadRuleFile(config->m_TagRuleFile);
        if (config && !config->m_TypeRuleFile.IsEmpty()) mTypeRules->LoadRuleFile(config->m_TypeRuleFile);
        mInitialised = true;
    }
    SetResourceDataLocator(this);
    TAsyncImporter::StartUp();
    // False here does not undo the start: the rule sets, the locator and the importer are already
    // in place and mInitialised is set. Banks can still be added by hand, Shutdown is still
    // needed, and a second call returns true.
    if (!config || config->GetNumResourceBanks() == 0) return false;
    for (uint32_t i = 0; i < config->GetNumResourceBanks(); ++i) {
        const TResourceBankConfig& bankConfig = config->GetResBankSpecification(i);
        // Banks are appended in configuration order, which therefore is the search order.
        // Writeable banks take the verified route. A bank that cannot be mounted is skipped and
        // the remaining ones are still tried, so a true result does not mean that each configured
        // bank is there.
        TResourceBank_I* bank = bankConfig.m_bReadOnly
                                    ? AddReadOnlyBank(bankConfig.m_StorageKind, bankConfig.m_Path,
                                                      bankConfig.m_RuleFile, false, bankConfig.m_ListFile)
                                    : AddVerifiedBank(bankConfig.m_StorageKind, bankConfig.m_Path,
                                                      bankConfig.m_RuleFile, false, bankConfig.m_ListFile);
        if (bank && bankConfig.m_CompiledStorageKind != TResourceBankConfig::StorageNone) {
            // The bank is already in the list and the importer is running, so another thread could
            // reach it while its compiled storage is being opened.
            TResourceDataGuard guard;
            bank->OpenCompiledStorage(bankConfig.m_CompiledStorageKind, bankConfig.m_CompiledPath);
        }
    }
    return true;
}

void TResourceManager::Shutdown() {
    if (!mInitialised) return;
    UnregisterDataLocator();
    // The importer stops first, after the import in progress, so that no
    // import runs on a bank that is being deleted. It needs the data lock
    // to finish, so the lock is not held while waiting for it.
    TAsyncImporter::ShutDown();
    TResourceDataGuard guard;
    mInitialised = false;
    for (TBankPlace& place : mBanks) {
        TAsyncImporter::RemoveBankFromQueue(place.mBank);
        place.mBank->Close();
        delete place.mBank;
    }
    mBanks.clear();
    // Setting the pointers to null makes later lookups skip the rules and lets a new Initialise
    // build fresh sets. The factories are left alone, so those registered before Shutdown are
    // still there after a restart.
    delete mTagRules;
    delete mTypeRules;
    mTagRules = mTypeRules = nullptr;
}

// ---- factories ----

TResource* TResourceManager::CreateResource(uint32_t typeID) {
    // GetFactory gives its lock back before it returns, so Create runs without the data lock
    // unless the caller already holds it.
    TResourceFactory* factory = GetFactory(typeID);
    return factory ? factory->Create() : nullptr;
}

// Stores the bare pointer and never deletes it, so the factory must live until it is unregistered.
// For a type ID already in the map emplace changes nothing: the first factory stays and the call
// reports an error.
TError TResourceManager::RegisterFactory(TResourceFactory* factory) {
    if (!factory) return kErrFail;
    TResourceDataGuard guard;
    return mFactories.emplace(factory->GetTypeID(), factory).second ? kErrOk : kErrFail;
}

TError TResourceManager::UnregisterFactory(TResourceFactory* factory) {
    if (!factory) return kErrFail;
    TResourceDataGuard guard;
    return mFactories.erase(factory->GetTypeID()) ? kErrOk : kErrFail;
}

int TResourceManager::GetNumFactories() {
    TResourceDataGuard guard;
    return static_cast<int>(mFactories.size());
}

// Counts from the start of the map, so the index follows the map's own order, and registering or
// removing a factory can shift the others. An index out of range gives null.
TResourceFactory* TResourceManager::GetFactoryByIndex(int index) {
    TResourceDataGuard guard;
    if (index < 0 || index >= static_cast<int>(mFactories.size())) return nullptr;
    auto it = mFactories.begin();
    std::advance(it, index);
    return it->second;
}

TResourceFactory* TResourceManager::GetFactory(uint32_t typeID) {
    TResourceDataGuard guard;
    auto it = mFactories.find(typeID);
    return it == mFactories.end() ? nullptr : it->second;
}

// ---- banks ----

TResourceRuleSet* TResourceManager::LoadPathRules(const TName& ruleFile) {
    // An empty name selects the configured default rule file. The caller owns the returned set;
    // null means the file could not be loaded, and the Add methods then give up before creating a
    // bank.
    TName file = ruleFile;
    if (file.IsEmpty() && Config()) file = Config()->m_DefaultRuleFilePath;
    TResourceRuleSet* rules = new TResourceRuleSet(TName("PATHRULE"));
    if (!rules->LoadRuleFile(file)) {
        delete rules;
        return nullptr;
    }
    return rules;
}

// The common end of the Add methods. It refuses a storage that is already mounted, opens the bank
// or creates its list, and appends it at the back, so banks mounted earlier win when several can
// provide the same ID. The data lock is held all through, including any scan of the storage.
TResourceBank_I* TResourceManager::AddBankWith(int storageKind, const TName& path, TResourceRuleSet* rules,
                                               bool ownsRules, bool readOnly, bool verify, bool forceScan,
                                               const TName& listFile) {
    TResourceDataGuard guard;
    TResourceBank* bank = new TResourceBank(this);
    // Done before the first early return: when the bank owns the rules, the failure paths below
    // then have only the bank to delete.
    bank->SetRuleSet(rules, ownsRules);
    TName comparable = ComparablePath(storageKind, path);
    for (const TBankPlace& place : mBanks) {
        // Both kind and path must match. "Data" and "Data/" count as one directory, while a
        // directory and a packed file that reduce to the same path can both be mounted.
        if (place.mStorageKind == storageKind && place.mPath.Compare(comparable, false) == 0) {
            delete bank;
            return nullptr;
        }
    }
    TName list = listFile;
    if (list.IsEmpty() && Config()) list = Config()->m_DefaultListFile;
    // Opening is tried first. Only a writeable bank goes on to create a new list when that fails;
    // for a read-only bank the failed open is final.
    if (!bank->Open(list, storageKind, path, readOnly, forceScan, verify) &&
        (readOnly || !bank->Create(list, storageKind, path))) {
        delete bank;
        return nullptr;
    }
    mBanks.push_back(TBankPlace{bank, storageKind, comparable});
    return bank;
}

TResourceBank_I* TResourceManager::AddBank(int storageKind, const TName& path, const TName& ruleFile, bool forceScan,
                                           const TName& listFile) {
    TResourceRuleSet* rules = LoadPathRules(ruleFile);
    return rules ? AddBankWith(storageKind, path, rules, true, false, false, forceScan, listFile) : nullptr;
}

// Passes ownsRules as false, so the set stays the caller's and has to stay alive for as long as
// the bank uses it. The variants that take a rule file pass true, as nobody else holds the set
// they loaded.
TResourceBank_I* TResourceManager::AddVerifiedBankWithRules(int storageKind, const TName& path, TResourceRuleSet* rules,
                                                            bool forceScan, const TName& listFile) {
    return AddBankWith(storageKind, path, rules, false, false, true, forceScan, listFile);
}

TResourceBank_I* TResourceManager::AddVerifiedBank(int storageKind, const TName& path, const TName& ruleFile,
                                                   bool forceScan, const TName& listFile) {
    TResourceRuleSet* rules = LoadPathRules(ruleFile);
    return rules ? AddBankWith(storageKind, path, rules, true, false, true, forceScan, listFile) : nullptr;
}

TResourceBank_I* TResourceManager::AddReadOnlyBankWithRules(int storageKind, const TName& path, TResourceRuleSet* rules,
                                                            bool forceScan, const TName& listFile) {
    return AddBankWith(storageKind, path, rules, false, true, false, forceScan, listFile);
}

TResourceBank_I* TResourceManager::AddReadOnlyBank(int storageKind, const TName& path, const TName& ruleFile,
                                                   bool forceScan, const TName& listFile) {
    TResourceRuleSet* rules = LoadPathRules(ruleFile);
    return rules ? AddBankWith(storageKind, path, rules, true, true, false, forceScan, listFile) : nullptr;
}

void TResourceManager::RemoveBank(TResourceBank_I* bank) {
    // No request of the bank may stay queued or be imported while it goes;
    // the import in progress needs the data lock to end, so wait unlocked.
    TAsyncImporter::RemoveBankFromQueue(bank);
    // Zero means that nothing is being imported. The data lock is recursive and belongs to a
    // thread, so a caller that enters RemoveBank already holding it would keep the importer from
    // finishing and this loop from ending.
    while (TAsyncImporter::GetCurrentAsyncResource() != 0 &&
           bank->FindEntry(TAsyncImporter::GetCurrentAsyncResource()) != nullptr)
        std::this_thread::yield();
    TResourceDataGuard guard;
    for (auto it = mBanks.begin(); it != mBanks.end(); ++it) {
        if (it->mBank != bank) continue;
        TResourceBank* owned = it->mBank;
        // Taken out of the list before it is closed, so a lookup made during Close no longer
        // reaches it. A bank that is not in the list is neither closed nor deleted.
        mBanks.erase(it);
        owned->Close();
        delete owned;
        return;
    }
}

void TResourceManager::MoveBankToFront(TResourceBank_I* bank, int) {
    TResourceDataGuard guard;
    for (auto it = mBanks.begin(); it != mBanks.end(); ++it) {
        if (it->mBank != bank) continue;
        // A copy, because erase invalidates the iterator and the element it points to. The other
        // banks keep their order: moving C in A, B, C gives C, A, B. An unknown bank changes
        // nothing.
        TBankPlace place = *it;
        mBanks.erase(it);
        mBanks.insert(mBanks.begin(), place);
        return;
    }
}

int TResourceManager::GetNumBanks() {
    TResourceDataGuard guard;
    return static_cast<int>(mBanks.size());
}

TResourceBank_I* TResourceManager::GetBankByIndex(int index) {
    TResourceDataGuard guard;
    return index >= 0 && index < static_cast<int>(mBanks.size()) ? mBanks[static_cast<size_t>(index)].mBank : nullptr;
}

// Asks which bank can deliver the resource, whereas FirstWithEntry asks which one lists it; for
// the same ID the two may pick different banks. Neither takes the data lock, so callers must hold
// it while they search and while they use the result.
TResourceBank* TResourceManager::FirstProviding(uint32_t id) {
    for (const TBankPlace& place : mBanks)
        if (place.mBank->CanProvide(id)) return place.mBank;
    return nullptr;
}

TResourceBank* TResourceManager::FirstWithEntry(uint32_t id) {
    for (const TBankPlace& place : mBanks)
        if (place.mBank->FindEntry(id)) return place.mBank;
    return nullptr;
}

TResourceBankEntry_I* TResourceManager::FindBankEntry(uint32_t id, TResourceBank_I** bank, int) {
    TResourceDataGuard guard;
    TResourceBank* found = FirstWithEntry(id);
    // Written on a miss too, so the caller gets a null bank along with the null entry.
    if (bank) *bank = found;
    return found ? found->FindEntry(id) : nullptr;
}

// ---- files of resources ----

TName& TResourceManager::GetResourceFile(TName& out, const TName& name, TResourceStorage_I** storage) {
    return GetResourceFile(out, TResource::StrToID(name), storage);
}

TName& TResourceManager::GetResourceFile(TName& out, uint32_t id, TResourceStorage_I** storage) {
    TResourceDataGuard guard;
    // Cleared first, so an unknown ID gives an empty path and a null storage instead of values
    // left from an earlier call.
    out = TName();
    TResourceStorage_I* chosen = nullptr;
    if (TResourceBank* bank = FirstWithEntry(id)) bank->GetLoadFile(bank->FindEntry(id), chosen, out);
    if (storage) *storage = chosen;
    return out;
}

TName& TResourceManager::GetResourceFullPath(TName& out, uint32_t id) {
    TResourceDataGuard guard;
    TResourceStorage_I* storage = nullptr;
    TName path;
    GetResourceFile(path, id, &storage);
    // Only a directory storage has a file on disk for each resource; for archives the result is
    // left empty rather than a path that could not be opened.
    out = storage && storage->GetStorageKind() == ResourceStorageFileSystem ? storage->GetPath().Plus(path) : TName();
    return out;
}

TName& TResourceManager::GetResourceFileName(TName& out, uint32_t id) {
    TResourceDataGuard guard;
    TResourceStorage_I* storage = nullptr;
    TName path;
    GetResourceFile(path, id, &storage);
    // No storage becomes -1, which matches none of the kinds, so an unknown ID and a zip storage
    // both end in an empty name.
    int kind = storage ? storage->GetStorageKind() : -1;
    out = kind == ResourceStorageFileSystem || kind == ResourceStoragePackedFile ? path.ExtractFileName() : TName();
    return out;
}

bool TResourceManager::GetResourceDataLocation(uint32_t id, TName& path, uint64_t& offset, uint32_t& size) {
    TResourceDataGuard guard;
    // Reset before the search, so that an ID without an entry leaves no old location behind.
    path = TName();
    offset = 0;
    size = 0;
    TResourceBank* bank = FirstWithEntry(id);
    if (!bank) return false;
    TResourceStorage_I* storage = nullptr;
    uint32_t hash = 0;
    bank->GetLoadFileID(bank->FindEntry(id), storage, hash);
    return storage && storage->GetFileLocationByID(hash, path, offset, size);
}

bool TResourceManager::ResourceExists(uint32_t id) { return FindBankEntry(id, nullptr, 0) != nullptr; }

const TName& TResourceManager::GetResourceTag(uint32_t id) {
    TResourceBankEntry_I* entry = FindBankEntry(id, nullptr, 0);
    return entry ? entry->GetName() : UnknownTag();
}

bool TResourceManager::IsResourceLoaded(uint32_t id) {
    TResourceDataGuard guard;
    // Only the first bank able to provide the ID is asked. A copy loaded in a bank further back
    // does not count, in keeping with Lookup, which would not return it either.
    TResourceBank* bank = FirstProviding(id);
    return bank && bank->IsResourceLoaded(id);
}

TFileObj* TResourceManager::OpenResourceData(const char* name) {
    return OpenResourceData(TResource::StrToID(name), name);
}

// Takes the ID as it stands: neither the tag rewrite nor the default rules of GetResource apply,
// and the name is not used. A caller that needs the rewritten resource has to pass its ID.
TFileObj* TResourceManager::OpenResourceData(uint32_t id, const char*) {
    TResourceDataGuard guard;
    TResourceBank* bank = FirstWithEntry(id);
    return bank ? bank->OpenResourceData(id) : nullptr;
}

// ---- lookups ----

TResource* TResourceManager::GetResource(const char* name, int flags) {
    // Passes the name along with the ID, since the tag rules and the named fallback work on text
    // and cannot be applied to an ID alone.
    return GetResource(TResource::StrToID(name), flags, nullptr, name);
}

TResource* TResourceManager::GetResource(uint32_t id, int flags, const char* typeName, const char* name) {
    return Lookup(id, flags, typeName, name, 0);
}

// Notifications and triggers go out while the data lock is held. The start record carries the ID
// and name as requested, the failure and end records those after the tag rewrite, so listeners
// cannot rely on the two being equal. The end record and trigger are sent on failure too, which
// keeps each start paired.
TResource* TResourceManager::Lookup(uint32_t id, int flags, const char* typeName, const char* name, int depth) {
    TResourceDataGuard guard;
    TName requested(name);
    Post(TNotification_OnStartImportResource{id, requested, flags});
    gImportBegin.Trigger(name);
    // The request's own copy of its name: the rules' results are its own too,
    // so lookups on the importer thread never share them with this one.
    TName tag;
    if (name && MatchRule(mTagRules, requested, "tag", tag)) {
        requested = tag;
        id = TResource::StrToID(requested);
    }
    TResource* result = nullptr;
    TResourceBank_I* failedIn = nullptr;
    if (TResourceBank* bank = FirstProviding(id)) {
        result = bank->GetResource(id, flags);
        // A bank that lists the resource but could not deliver it ends the search: no default is
        // substituted, and the failure record names that bank. Defaults are tried only when no
        // bank can provide the ID, or the one that claimed it has no entry for it.
        if (!result && bank->FindEntry(id)) failedIn = bank;
    }
    if (!result && !failedIn) result = Fallback(typeName, requested, name != nullptr, flags, depth);
    if (!result) Post(TNotification_OnImportResourceFailed{id, requested, failedIn});
    Post(TNotification_OnEndImportResource{id, requested, result});
    gImportEnd.Trigger(result);
    return result;
}

TResource* TResourceManager::Fallback(const char* typeName, const TName& name, bool named, int flags, int depth) {
    // A request with a name uses the tag rules and its type name is ignored; only a request
    // without a name uses the type rules. With neither there is nothing to match, and the result
    // is null.
    TResourceRuleSet* rules = named ? mTagRules : typeName ? mTypeRules : nullptr;
    TName text = named ? name : TName(typeName);
    TName fallback;
    if (!rules || !MatchRule(rules, text, "default", fallback)) return nullptr;
    // The first test stops a rule that names its own input as the default. The second stops longer
    // loops: lookups run at depths 0 to 8, so after the first request at most eight defaults are
    // tried.
    if (fallback.Compare(text, false) == 0 || depth >= kMaxFallbackDepth) return nullptr;
    // The default goes in by name and without a type, so it passes through the tag rewrite itself,
    // and any further default comes from the tag rules.
    return Lookup(TResource::StrToID(fallback), flags, nullptr, fallback, depth + 1);
}

// ---- adding files and resources ----

bool TResourceManager::AddFile(const TName& path, TResource* resource) {
    TResourceDataGuard guard;
    TName directory = ConvertPath(path).ExtractFilePath();
    for (const TBankPlace& place : mBanks) {
        TName root = ConvertPath(place.mBank->GetSourcePath());
        // An empty root would match each path, so such a bank is skipped. With a root of
        // "Data/Src/", nine characters, the file "Data/Src/Art/a.tga" matches and is passed on as
        // "Art/a.tga". The first matching bank decides: if it rejects the file, no later bank is
        // tried.
        if (root.IsEmpty() || directory.GetLength() < root.GetLength() ||
            directory.Compare(root, false, root.GetLength()) != 0)
            continue;
        TName relative = ConvertPath(path).From(root.GetLength());
        return AddFileToBank(place.mBank, relative, resource, nullptr);
    }
    return false;
}

TResourceBankEntry_I* TResourceManager::AddEntry(TResourceBank_I* bankI, const TName& name, const TName& sourcePath,
                                                 const TName& typeName, TResource* resource) {
    if (!bankI) return nullptr;
    TResourceDataGuard guard;
    // The cast relies on the bank being one that this manager created, as AddBankWith makes
    // TResourceBank objects only.
    TResourceBank* bank = static_cast<TResourceBank*>(bankI);
    TResourceEntryInfo info(bank);
    info.SetName(name);
    info.SetType(typeName);
    info.SetSourcePath(sourcePath);
    // The entry counts as a source only when a source path was given. No rules are consulted here;
    // name and type are taken from the caller as they are.
    if (!sourcePath.IsEmpty()) info.mFlags = TResourceEntryInfo::FlagSource;
    return bank->InsertEntry(info, resource);
}

bool TResourceManager::AddFileToBank(TResourceBank_I* bankI, const TName& path, TResource* resource,
                                     TLibVector<TResourceBankEntry_I*>* entries) {
    if (!bankI) return false;
    TResourceDataGuard guard;
    // A resource that already belongs to a bank or an entry is refused; moving one between banks
    // is the work of AddResourceToBank.
    if (resource && (resource->GetBank() || resource->GetBankEntry())) return false;
    TResourceBank* bank = static_cast<TResourceBank*>(bankI);
    TLibVector<TResourceEntryInfo> infos;
    if (!bank->BuildEntriesForPath(path, infos) || infos.empty()) return false;
    // The caller's list may already hold entries from earlier calls. Remembering its length lets a
    // failure cut off just the ones added here.
    size_t kept = entries ? entries->size() : 0;
    TLibVector<TResourceBankEntry*> added;
    for (const TResourceEntryInfo& info : infos) {
        TResource* attach = nullptr;
        if (resource && info.GetTypeName().Compare(resource->GetFactory()->GetTypeName(), false) == 0) {
            // A resource can be bound to one entry only. If the rules make two entries of its type
            // from the file, the second finds it already bound, and the whole call is undone.
            if (resource->GetBankEntry()) break;
            attach = resource;
        }
        TResourceBankEntry* entry = bank->InsertEntry(info, attach);
        if (!entry) break;
        added.push_back(entry);
        if (entries) entries->push_back(entry);
    }
    if (added.size() == infos.size()) return true;
    // Undo this call's entries. The file itself was the caller's before the
    // call and stays where it is.
    for (TResourceBankEntry* entry : added) bank->RemoveEntry(entry->GetID(), false);
    if (entries) entries->resize(kept);
    return false;
}

TError& TResourceManager::AddResourceToBank(TError& out, TResourceBank_I* bankI, const TName& path, TResource* resource,
                                            TLibVector<TResourceBankEntry_I*>* entries) {
    // Set to failure at the start, so each early return below reports an error; only the last step
    // changes it to success.
    out = kErrFail;
    if (!bankI || !resource) return out;
    TResourceDataGuard guard;
    TResourceBank* bank = static_cast<TResourceBank*>(bankI);
    if (TResourceBank_I* owner = resource->GetBank()) owner->DetachResource(resource->GetID());
    TLibVector<TResourceEntryInfo> infos;
    if (!bank->BuildEntriesForPath(path, infos) || infos.empty()) return out;
    TResourceFactory* factory = resource->GetFactory();
    TName typeName = factory->GetTypeName();
    TLibVector<TResourceBankEntry*> added;
    bool ok = true;
    // A copy, because the flags are changed. They are cleared so that no new entry counts as a
    // source yet; the loop after the exports marks the right ones.
    for (TResourceEntryInfo info : infos) {
        info.mFlags = 0;
        bool sameType = info.GetTypeName().Compare(typeName, false) == 0;
        TResourceBankEntry* target = nullptr;
        if (TResourceBankEntry* existing = static_cast<TResourceBankEntry*>(bank->FindEntry(info.GetID()))) {
            // The ID is taken by another loaded resource, which must not be replaced while others
            // may be using it.
            if (existing->mResource && existing->mResource != resource) {
                ok = false;
                break;
            }
            // An existing entry of the same type is reused and bound to the resource. One of
            // another type is left as it is: nothing is bound or exported for it.
            if (existing->GetType().Compare(typeName, false) == 0) {
                existing->mResource = resource;
                resource->Attach(existing->GetID(), existing);
                target = existing;
            }
        } else {
            TResourceBankEntry* entry = bank->InsertEntry(info, sameType ? resource : nullptr);
            if (!entry) {
                ok = false;
                break;
            }
            added.push_back(entry);
            if (sameType) target = entry;
        }
        // Only an entry that now holds the resource is written out; entries of other types made
        // from the same file have no object to export.
        if (target && !bank->ExportResource(target->GetID())) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        // True here, where AddFileToBank passes false: in this method the file comes from the
        // export above, not from the caller.
        for (TResourceBankEntry* entry : added) bank->RemoveEntry(entry->GetID(), true);
        return out;
    }
    for (TResourceBankEntry* entry : added) {
        TName from;
        int mode = entry->mInfo.GetConversionMode(&from);
        // In mode 1 the entry is converted from a named resource, in mode 2 from a type; both
        // names are hashed and compared with the resource's ID or its factory's type ID. Entries
        // derived from the resource just written are marked as sources.
        if ((mode == 1 && TResource::StrToID(from) == resource->GetID()) ||
            (mode == 2 && TResource::StrToID(from) == factory->GetTypeID()))
            entry->mInfo.mFlags |= TResourceEntryInfo::FlagSource;
        if (entries) entries->push_back(entry);
    }
    out = kErrOk;
    return out;
}

// ---- exports and releases ----

TError& TResourceManager::ExportResource(TError& out, const TName& name) {
    return ExportResource(out, TResource::StrToID(name));
}

TError& TResourceManager::ExportResource(TError& out, TResource* resource) {
    if (!resource) return out = kErrFail;
    // Goes by the tag, not by the object: what gets written is the resource loaded under that ID
    // in the first bank able to provide it.
    return ExportResource(out, TResource::StrToID(resource->GetTag()));
}

TError& TResourceManager::ExportResource(TError& out, uint32_t id) {
    TResourceDataGuard guard;
    TResourceBank* bank = FirstProviding(id);
    // Export never triggers an import; a resource that is not loaded is reported as failed. The
    // failure record below is sent only in that case or when no bank is found, whereas an error
    // from the bank's own export is just returned.
    if (bank && bank->IsResourceLoaded(id)) return out = bank->ExportResource(id);
    Post(TNotification_OnExportResourceFailed{id, nullptr, bank});
    return out = kErrFail;
}

// Null is accepted and still fires both triggers. The end trigger carries null because the
// resource may have been destroyed by the release and must not be touched any more.
void TResourceManager::ReleaseResource(TResource* resource) {
    gReleaseBegin.Trigger(resource);
    if (resource) resource->ReleaseRef();
    gReleaseEnd.Trigger(nullptr);
}

// ---- settings ----

bool TResourceManager::GetStoreAutocompiledResources() {
    // The configuration wins whenever it exists, and the setter writes to the same place the
    // getter reads. A value set before there is a configuration stays in the member and is not
    // carried over when one appears.
    return Config() ? Config()->m_bStoreAutocompiledResources : mStoreAutocompiled;
}
bool TResourceManager::GetUsePrecompiledResources() {
    return Config() ? Config()->m_bUsePrecompiledResources : mUsePrecompiled;
}
bool TResourceManager::GetUseSourceResources() { return Config() ? Config()->m_bUseSourceResources : mUseSource; }
int TResourceManager::GetCheckDependencies() { return Config() ? Config()->m_CheckDependencies : mCheckDependencies; }

void TResourceManager::SetStoreAutocompiledResources(bool on) {
    (Config() ? Config()->m_bStoreAutocompiledResources : mStoreAutocompiled) = on;
}
void TResourceManager::SetUsePrecompiledResources(bool on) {
    (Config() ? Config()->m_bUsePrecompiledResources : mUsePrecompiled) = on;
}
void TResourceManager::SetUseSourceResources(bool on) {
    (Config() ? Config()->m_bUseSourceResources : mUseSource) = on;
}
void TResourceManager::SetCheckDependencies(int mode) {
    (Config() ? Config()->m_CheckDependencies : mCheckDependencies) = mode;
}
