/*
 * Keeps a table of resource entries keyed by the hash of their names and works out which file, in
 * which storage, an entry loads from. Opening fills the table from a saved list file or by
 * enumerating the storage, where the rule set turns paths into entry records that are merged by
 * identifier. A second storage may hold compiled files and is scanned after the source storage,
 * because its files normally attach to entries that already exist. The choice between compiled and
 * source file rests on the manager's switches and on the times stored in the compiled file's
 * header. An entry and its loaded object point at each other, so both pointers are cut together.
 */
#include "TarnBase/Resources/ResourceBank.h"

#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/Resources/ResourceConfig.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/ResourceLock.h"
#include "TarnBase/Resources/ResourceRules.h"
#include "TarnBase/Resources/ResourceStorage.h"

namespace {
// Recorded and actual file times may differ by this much and still count as equal. A source 1500
// ms off its recorded time passes; one 3000 ms off does not.
constexpr unsigned int kTimeTolerance = 2000; // milliseconds
// A table stops growing at 65535 elements, so the highest index handed out is 65534 and 0xFFFF
// never names a real element.
constexpr size_t kMaxStrings = 0xFFFF;        // indices are 16-bit
constexpr uint32_t kReadMode = TFileObj::FlagReadable;
constexpr uint32_t kWriteMode = TFileObj::FlagWriteable;

// Ignores case, so "A.BIN" ends with ".bin". The length test comes first so that a text shorter
// than the tail is turned down before its end is cut out.
bool EndsWithNoCase(const TResourceBank::TName& text, const char* tail) {
    int n = static_cast<int>(std::strlen(tail));
    return text.GetLength() >= n && text.Right(n).Compare(tail, false) == 0;
}
} // namespace

class TResourceBank::TScanVisitor : public TResourceStorageVisitor {
public:
    TScanVisitor(TResourceBank& bank, bool compiledMode) : mBank(bank), mCompiledMode(compiledMode) {}
    bool Visit(TResourceStorage_I*, const char* path) override {
        mBank.ScanFile(path, mCompiledMode);
        return true;
    }

private:
    TResourceBank& mBank;
    bool mCompiledMode;
};

// Folds the path hashes of a storage into one number with XOR, exactly as ScanFile does for
// mSignature, so the two can be compared. The order of enumeration does not matter: hashes 5 and 3
// give 6 either way. Adding, removing or renaming a file changes the set of hashes; changing a
// file's contents does not.
class TResourceBank::TSignatureVisitor : public TResourceStorageVisitor {
public:
    bool Visit(TResourceStorage_I*, const char* path) override {
        mSignature ^= TResource::StrToID(path);
        return true;
    }
    uint32_t mSignature = 0;
};

TResourceBank::TResourceBank(TResourceManager_I* manager) : mManager(manager) {
    mStrings.push_back(TName()); // index 0: the empty text of new records
}

// The entries must go before the parameter lists, since entry records refer to those lists by
// index. The rule set is deleted only when it was handed over as owned.
TResourceBank::~TResourceBank() {
    Close();
    ClearEntries(); // entries inserted while no storage was open
    for (TParameterList* list : mParameterLists) delete list;
    if (mOwnsRuleSet) delete mRuleSet;
}

// ---- tables ----

uint16_t TResourceBank::InternString(const TName& text) {
    // Equal texts share one index. The search is linear, and indices stay valid for the life of
    // the bank because nothing is ever taken out of the table.
    for (size_t i = 0; i < mStrings.size(); ++i)
        if (mStrings[i] == text) return static_cast<uint16_t>(i);
    // A full table answers index 0, so the record ends up with the empty text instead of an index
    // that wrapped around to some other string.
    if (mStrings.size() >= kMaxStrings) {
        TracewellDebugPrintf("Error in bank %s: more than 65535 directories and types; \"%s\" dropped\n",
                             ListName().begin(), text.begin());
        return 0;
    }
    mStrings.push_back(text);
    return static_cast<uint16_t>(mStrings.size() - 1);
}

// The hash alone decides whether a list is already stored. A new list is copied to the heap, and
// the bank owns the copy until its destructor runs. When the table is full the entry is marked as
// having no parameters.
uint16_t TResourceBank::InternParameterList(const TParameterList& list) {
    uint32_t hash = list.GetHash();
    for (size_t i = 0; i < mParameterLists.size(); ++i)
        if (mParameterLists[i]->GetHash() == hash) return static_cast<uint16_t>(i);
    if (mParameterLists.size() >= kMaxStrings) return TResourceEntryInfo::kNoParameters;
    mParameterLists.push_back(new TParameterList(list));
    return static_cast<uint16_t>(mParameterLists.size() - 1);
}

// An index past the end answers the empty text at index 0, which the constructor puts there, so
// the returned reference is always valid.
const TResourceBank::TName& TResourceBank::GetString(uint16_t index) const {
    return index < mStrings.size() ? mStrings[index] : mStrings[0];
}

TParameterList* TResourceBank::GetParameterListAt(uint16_t index) const {
    return index < mParameterLists.size() ? mParameterLists[index] : nullptr;
}

// ---- simple queries ----

TResourceBank::TName TResourceBank::GetRuleFileNames() { return mRuleSet ? mRuleSet->GetRuleFileNames() : TName(); }

TResourceBank::TName TResourceBank::GetSourcePath() { return mSourceStorage ? mSourceStorage->GetPath() : TName(); }

// Without an open storage the answer is -1, which keeps "none" apart from the kinds a storage
// reports, such as 1 for a packed archive.
int TResourceBank::GetStorageKind() { return mSourceStorage ? mSourceStorage->GetStorageKind() : -1; }

// Passing the current rule set again changes only who owns it; the pointer test keeps it from
// being deleted while it is being set.
void TResourceBank::SetRuleSet(TResourceRuleSet* rules, bool owned) {
    if (mOwnsRuleSet && mRuleSet != rules) delete mRuleSet;
    mRuleSet = rules;
    mOwnsRuleSet = owned;
}

TResourceBankEntry* TResourceBank::Entry(uint32_t id) const {
    auto it = mEntries.find(id);
    return it == mEntries.end() ? nullptr : it->second;
}

TResourceBankEntry_I* TResourceBank::FindEntry(uint32_t id) { return Entry(id); }

// Type names are hashed with the same function as resource names. A null answer means there is no
// manager or the type has no factory, and the scan then ignores the file.
TResourceFactory* TResourceBank::FactoryOf(const TName& type) const {
    return mManager ? mManager->GetFactory(TResource::StrToID(type)) : nullptr;
}

// Falls back from the name given at opening to the configured default and then to a fixed name, so
// callers never get an empty name unless the configured one is empty.
TResourceBank::TName TResourceBank::ListName() const {
    if (!mListName.IsEmpty()) return mListName;
    if (TResourceConfig* config = TResourceConfig::GetSingletonPtr()) return config->m_DefaultListFile;
    return TName("ResourceList.erl");
}

// Stops and returns false as soon as the visitor does. The loop walks the live table, so a visitor
// must not remove the entry it is being shown.
bool TResourceBank::ForEachEntry(TResourceBankVisitor& visitor) {
    for (const auto& [id, entry] : mEntries)
        if (!visitor.Visit(this, entry, entry->mResource)) return false;
    return true;
}

bool TResourceBank::IsResourceLoaded(uint32_t id) {
    TResourceBankEntry* entry = Entry(id);
    return entry && entry->mResource;
}

// Under check mode 1 a verified entry is not checked again; clearing the marks makes the next
// query read the compiled headers anew.
void TResourceBank::ResetDependencyChecks() {
    for (const auto& [id, entry] : mEntries) entry->mVerified = false;
}

// Mode 3 defers to the manager, or to mode 1 without one. IsCompiledUpToDate takes 0 as no
// checking, 1 as checking until an entry has passed once, and other values as checking every time.
int TResourceBank::GetDependencyCheckMode() {
    if (mDependencyCheckMode == 3) return mManager ? mManager->GetCheckDependencies() : 1;
    return mDependencyCheckMode;
}

bool TResourceBank::CanProvide(uint32_t id) {
    TResourceBankEntry* entry = Entry(id);
    if (!entry) return false;
    if (entry->mResource) return true;
    bool useSource = mManager && mManager->GetUseSourceResources();
    bool usePrecompiled = mManager && mManager->GetUsePrecompiledResources();
    if (useSource && entry->HasSourceFile()) return true;
    if (usePrecompiled && entry->HasCompiledFile()) return true;
    if (!useSource && !usePrecompiled) return false;
    // Reached when at least one switch is on but none fits a file of the entry. A source-only
    // entry with only precompiled use switched on answers false here, while an entry without a
    // source file answers true.
    return !entry->HasSourceFile();
}

// ---- open, create, close ----

bool TResourceBank::Open(const TName& listName, int storageKind, const TName& path, bool readOnly, bool forceScan,
                         bool verify) {
    // A bank holds one source storage at a time; it has to be closed before another can be opened.
    if (mSourceStorage) return false;
    TResourceStorage_I* storage = CreateResourceStorage(storageKind);
    if (!storage->Open(path, readOnly)) {
        delete storage;
        return false;
    }
    mSourceStorage = storage;
    mListName = listName;
    if (mListName.IsEmpty()) mListName = ListName();
    // A saved list spares the scan. With forceScan the list is not even looked at.
    if (!forceScan) {
        TFileObj* file = mSourceStorage->OpenFile(mListName, kReadMode);
        bool accepted = false;
        if (file && LoadList(file)) {
            accepted = true;
            // Verifying compares the list with the files really present and with the newest rule
            // file, since changed rules can turn the same files into other entries. Storages of
            // kind 1, packed archives, skip this and take the list as it is.
            if (verify && mSourceStorage->GetStorageKind() != 1) {
                TSignatureVisitor signature;
                mSourceStorage->EnumerateFiles(signature);
                accepted = signature.mSignature == mSignature &&
                           (!mRuleSet || mRuleSet->GetNewestRuleFileTime().IsEqual(mRuleTime, kTimeTolerance));
            }
            // A stale list has already filled the table. Its entries must go before the scan
            // below, which would otherwise report the same files as duplicates.
            if (!accepted) ClearEntries();
        }
        if (file) mSourceStorage->CloseFile(file);
        if (accepted) return true;
        // A read-only bank whose list is missing or refused fails to open instead of scanning.
        // Only forceScan makes a read-only bank scan.
        if (readOnly) {
            ClearEntries();
            delete mSourceStorage;
            mSourceStorage = nullptr;
            return false;
        }
    }
    // ScanFile folds each path into mSignature with XOR, so it has to start at zero or an earlier
    // value would be mixed in.
    mSignature = 0;
    if (!ScanStorage(mSourceStorage, false)) {
        ClearEntries();
        delete mSourceStorage;
        mSourceStorage = nullptr;
        return false;
    }
    mRuleTime = mRuleSet ? mRuleSet->GetNewestRuleFileTime() : TFileTime();
    // Never reached with a storage opened read-only, because without forceScan that case has
    // returned above. A failed save does not fail the opening; the entries in memory are complete.
    if (verify && !forceScan) SaveList(false);
    return true;
}

bool TResourceBank::Create(const TName& listName, int storageKind, const TName& path) {
    if (mSourceStorage) return false;
    TResourceStorage_I* storage = CreateResourceStorage(storageKind);
    mListName = listName;
    if (!storage->Create(path)) {
        delete storage;
        return false;
    }
    mSourceStorage = storage;
    return true;
}

// The result tells whether a source storage was open. If none was, the entries are left alone,
// which is why the destructor clears them once more itself.
bool TResourceBank::Close() {
    if (mCompiledStorage) {
        mCompiledStorage->Close();
        delete mCompiledStorage;
        mCompiledStorage = nullptr;
    }
    if (!mSourceStorage) return false;
    mSourceStorage->Close();
    delete mSourceStorage;
    mSourceStorage = nullptr;
    ClearEntries();
    return true;
}

// Loaded objects are not destroyed here, because others may still hold references to them. Orphan
// takes away their pointer to the entry about to be deleted, so a later ReleaseRef finds no bank
// to call back and simply destroys the object.
void TResourceBank::ClearEntries() {
    for (const auto& [id, entry] : mEntries) {
        if (entry->mResource) entry->mResource->Orphan();
        delete entry;
    }
    mEntries.clear();
}

// Replaces any compiled storage already open. The source entries should be in the table by now:
// unless mAddUnlistedCompiled is set, a compiled file whose identifier has no entry is ignored.
bool TResourceBank::OpenCompiledStorage(int storageKind, const TName& path) {
    if (mCompiledStorage) {
        mCompiledStorage->Close();
        delete mCompiledStorage;
    }
    mCompiledStorage = CreateResourceStorage(storageKind);
    // The storage is opened for writing and created only if opening fails.
    if (!mCompiledStorage->Open(path, false) && !mCompiledStorage->Create(path)) {
        delete mCompiledStorage;
        mCompiledStorage = nullptr;
        return false;
    }
    return ScanStorage(mCompiledStorage, true);
}

// Entries are rebuilt from nothing, so loaded objects lose their connection to the bank. The
// source storage comes first because the compiled scan attaches to the entries it makes.
bool TResourceBank::Rescan() {
    ClearEntries();
    if (!mSourceStorage) return false;
    mSignature = 0;
    if (!ScanStorage(mSourceStorage, false)) return false;
    mRuleTime = mRuleSet ? mRuleSet->GetNewestRuleFileTime() : TFileTime();
    return mCompiledStorage ? ScanStorage(mCompiledStorage, true) : true;
}

// ---- scanning ----

bool TResourceBank::ScanStorage(TResourceStorage_I* storage, bool compiledMode) {
    TScanVisitor visitor(*this, compiledMode);
    return storage->EnumerateFiles(visitor);
}

void TResourceBank::ScanFile(const char* path, bool compiledMode) {
    // This comes before the rules are asked, so files that match no rule count too, as they do in
    // TSignatureVisitor. Files of the compiled storage are left out because the signature
    // describes the source storage alone.
    if (!compiledMode) mSignature ^= TResource::StrToID(path);
    TLibVector<TResourceEntryInfo> infos;
    if (!BuildEntries(TName(path), infos)) return;
    for (TResourceEntryInfo& info : infos) {
        TResourceFactory* factory = FactoryOf(info.GetTypeName());
        if (!factory) continue;
        if (info.HasFlags(TResourceEntryInfo::FlagSource) && !factory->HasAsciiForm()) continue;
        // The compiled storage contributes compiled files only. The extra flag records where the
        // file lives, and CompiledStorageOf later uses it to pick the right storage.
        if (compiledMode) {
            if (info.HasFlags(TResourceEntryInfo::FlagSource)) continue;
            info.mFlags |= TResourceEntryInfo::FlagCompiledInCompiledStorage;
        }
        uint32_t id = info.GetID();
        TResourceBankEntry* mine = Entry(id);
        TResourceBank_I* otherBank = nullptr;
        TResourceBankEntry_I* other = nullptr;
        if (!mine) {
            if (compiledMode && !mAddUnlistedCompiled) continue;
            // Other banks are searched only when this one has no entry for the identifier.
            if (mManager) other = mManager->FindBankEntry(id, &otherBank, 0);
        }
        if (!mine && !other) {
            InsertEntry(info, nullptr);
            continue;
        }
        // Another bank already has this name. The clash is announced, but the entry is still
        // added, so both banks then list the resource.
        if (!mine) {
            TNotification_OnDuplicateResourceFound record{
                GetSourcePath(), otherBank ? otherBank->GetSourcePath() : TName(), info.GetSourceFilePath(),
                other->GetSourcePath(nullptr), false};
            GetNotificationManager().Notify(typeid(TNotification_OnDuplicateResourceFound), &record);
            InsertEntry(info, nullptr);
            continue;
        }
        TResourceEntryInfo& existing = mine->mInfo;
        bool bothSource =
            info.HasFlags(TResourceEntryInfo::FlagSource) && existing.HasFlags(TResourceEntryInfo::FlagSource);
        bool bothCompiled =
            info.HasFlags(TResourceEntryInfo::FlagCompiled) && existing.HasFlags(TResourceEntryInfo::FlagCompiled);
        // Two source files or two compiled files in this bank claim the same identifier. The first
        // one found keeps the entry and the newcomer is only reported.
        if (bothSource || bothCompiled) {
            TNotification_OnDuplicateResourceFound record{GetSourcePath(), GetSourcePath(), info.GetSourceFilePath(),
                                                          existing.GetSourceFilePath(), true};
            GetNotificationManager().Notify(typeid(TNotification_OnDuplicateResourceFound), &record);
            continue;
        }
        if (existing.HasFlags(TResourceEntryInfo::FlagSource)) existing.SetSourcePath(info.GetSourceFilePath());
        if (!existing.HasFlags(TResourceEntryInfo::FlagCompiled) ||
            info.HasFlags(TResourceEntryInfo::FlagCompiledInCompiledStorage))
            existing.SetCompiledPath(info.GetCompiledFilePath());
        // Source and compiled halves of one resource merge into a single entry. The low three flag
        // bits are rebuilt and 0xF8 keeps the upper five. A source entry that meets its file from
        // the compiled storage ends up flagged as source, as compiled and as compiled in the
        // compiled storage.
        uint8_t merged = static_cast<uint8_t>((info.mFlags | existing.mFlags) &
                                              (TResourceEntryInfo::FlagSource | TResourceEntryInfo::FlagCompiled));
        merged |= info.mFlags & TResourceEntryInfo::FlagCompiledInCompiledStorage;
        existing.mFlags = static_cast<uint8_t>((existing.mFlags & 0xF8) | merged);
    }
}

// Brings a path into the "./" form with forward slashes before matching, so "tex\wood.tga" becomes
// "./tex/wood.tga". A path that already starts with a dot gets no prefix.
TError TResourceBank::BuildEntriesForPath(const TName& path, TLibVector<TResourceEntryInfo>& infos) {
    if (!mRuleSet) return kErrFail;
    TName full(path);
    if (full.IsEmpty() || full.GetCharacter(0) != '.') full.Prepend("./");
    full.Replace('\\', '/');
    return BuildEntries(full, infos) ? kErrOk : kErrFail;
}

// Turns one file path into zero or more entry records. A compiled file is named after its source,
// its type and ".bin": "./tex/wood.tga.texture.bin" gives the type "texture" and the base
// "./tex/wood.tga". A path not ending in ".bin" is its own base.
bool TResourceBank::BuildEntries(const TName& path, TLibVector<TResourceEntryInfo>& infos) {
    if (!mRuleSet) return false;
    TName base(path);
    TName compiledType;
    bool compiledMode = EndsWithNoCase(path, ".bin");
    if (compiledMode) {
        TName stem = path.Left(path.GetLength() - 4);
        int dot = stem.FindLastOccurence('.');
        // For "./foo.bin" the stem is "./foo", whose last dot sits at position 0. That is the path
        // prefix and not a type separator, so the file is refused.
        if (dot < 1) return false;
        compiledType = stem.From(dot + 1);
        // A ".bin" file whose middle part is not a known type is no compiled resource.
        if (compiledType.IsEmpty() || !FactoryOf(compiledType)) return false;
        base = stem.Left(dot);
    }
    base.Replace('\\', '/');
    TResourceRuleSet::TResults results;
    // The rules see the source name even for a compiled file, so both files produce the same names
    // and identifiers and ScanFile can merge them.
    mRuleSet->Match(base, &results, nullptr);
    TName plainType;
    TLibVector<TResourceEntryInfo> made;
    for (TParameterList& parameters : results) {
        TResourceEntryInfo info(this);
        info.SetSourcePath(base);
        TParameterList own;
        TName typeName;
        // The pairs "tag" and "type" become the record's name and type; the others are kept as the
        // entry's parameters.
        for (int i = 0; i < parameters.GetParameterCount(); ++i) {
            TName name;
            TName* value = parameters.GetParameter(i, name);
            // GetParameter by index answers the first pair of that name.
            if (!value) continue;
            if (name.Compare("tag", false) == 0)
                info.SetName(*value);
            else if (name.Compare("type", false) == 0)
                typeName = *value;
            else
                own.AddParameter(name, *value, nullptr);
        }
        info.SetType(typeName);
        info.mFlags = compiledMode ? TResourceEntryInfo::FlagCompiled : TResourceEntryInfo::FlagSource;
        // One result without a type rejects the whole path. Records are gathered in a local list
        // first, so the caller's list is still untouched here.
        if (typeName.IsEmpty()) return false;
        if (own.GetParameterCount() > 0) info.mParameters = InternParameterList(own);
        const TParameterList& lookup = own;
        // Remembers the type that this file yields directly, without being converted from
        // something else. With several such results the last one counts.
        if (!lookup.GetParameter(TName("convertfrom")) && !lookup.GetParameter(TName("sourcefiletype")))
            plainType = typeName;
        made.push_back(info);
    }
    // A second pass is needed because plainType is known only after all results have been read.
    for (TResourceEntryInfo& info : made) {
        if (!compiledMode) {
            infos.push_back(info);
            continue;
        }
        if (info.GetTypeName().Compare(compiledType, false) == 0) {
            info.SetCompiledPath(path);
            infos.push_back(info);
        } else if (compiledType.Compare(plainType, false) == 0 && !plainType.IsEmpty()) {
            TName from;
            int mode = info.GetConversionMode(&from);
            // A compiled file of the plain type can also feed resources converted from it. For
            // those it acts as the source, so their record is flagged as source and gets no
            // compiled path here.
            if (mode == 1 || (mode == 2 && from.Compare(compiledType, false) == 0)) {
                info.mFlags = TResourceEntryInfo::FlagSource;
                infos.push_back(info);
            }
        }
    }
    return true;
}

bool TResourceBank::MatchesFile(const TName& relativePath) {
    TLibVector<TResourceEntryInfo> infos;
    return BuildEntriesForPath(relativePath, infos) && !infos.empty();
}

// Identifiers the rules produce but this bank does not list are skipped without an error, so
// success can come with no entries added.
TError TResourceBank::FindEntriesForFile(const TName& relativePath, TLibVector<TResourceBankEntry_I*>& entries) {
    TLibVector<TResourceEntryInfo> infos;
    if (!BuildEntriesForPath(relativePath, infos)) return kErrFail;
    for (const TResourceEntryInfo& info : infos)
        if (TResourceBankEntry* entry = Entry(info.GetID())) entries.push_back(entry);
    return kErrOk;
}

// ---- entries ----

TResourceBankEntry* TResourceBank::InsertEntry(const TResourceEntryInfo& info, TResource* resource) {
    // Returns null and changes nothing when the identifier is taken or the object already belongs
    // to a bank. Otherwise the entry is in the table before the notification goes out, so
    // listeners can look it up.
    uint32_t id = info.GetID();
    if (Entry(id)) return nullptr;
    if (resource && resource->GetBank() && resource->GetBankEntry()) return nullptr;
    TResourceBankEntry* entry = new TResourceBankEntry(info, resource);
    entry->mInfo.mBank = this;
    if (resource) {
        resource->Attach(id, entry);
        // Marks the object as changed so that SaveList with exportChanged picks it up.
        resource->SetChanged(true);
    }
    mEntries[id] = entry;
    TNotification_OnInsertResource record{this, entry};
    GetNotificationManager().Notify(typeid(TNotification_OnInsertResource), &record);
    return entry;
}

void TResourceBank::DetachResource(uint32_t id) {
    // Reached from TResource::ReleaseRef on either thread.
    TResourceDataGuard guard;
    // ReleaseRef calls this with the resource data lock already held, so the same thread must be
    // able to take that lock again. Only the object is let go; the entry stays with its file paths
    // and can be loaded again.
    TResourceBankEntry* entry = Entry(id);
    if (!entry || !entry->mResource) return;
    entry->mResource->Orphan();
    entry->mResource = nullptr;
}

void TResourceBank::RemoveEntry(uint32_t id, bool deleteFiles) {
    TResourceBankEntry* entry = Entry(id);
    if (!entry) return;
    // Files are deleted while the entry still exists, since its flags and paths say what to delete
    // and in which storage.
    if (deleteFiles && mSourceStorage) {
        if (entry->HasSourceFile()) mSourceStorage->DeleteFile(entry->mInfo.GetSourceFilePath());
        if (entry->HasCompiledFile()) {
            TResourceStorage_I* storage = CompiledStorageOf(entry);
            if (storage) storage->DeleteFile(entry->mInfo.GetCompiledFilePath());
        }
    }
    // A loaded object outlives its entry as an orphan and is destroyed with its last reference.
    if (entry->mResource) entry->mResource->Orphan();
    mEntries.erase(id);
    delete entry;
}

void TResourceBank::ReleaseAllResources() {
    TLibVector<TResource*> loaded;
    for (const auto& [id, entry] : mEntries)
        if (entry->mResource) loaded.push_back(entry->mResource);
    // A release may detach the resource from its entry: work on a copy.
    for (TResource* resource : loaded) resource->ReleaseRef();
}

// Every entry gets one reference, loaded or not, in identifier order, so
// that ReleaseAllResources takes back exactly what this gave: a resource
// someone else holds keeps its count.
void TResourceBank::LoadAllResources() {
    // Identifiers are collected first, so a load that changes the table does not upset the loop.
    TLibVector<uint32_t> ids;
    for (const auto& [id, entry] : mEntries) ids.push_back(id);
    for (uint32_t id : ids) GetResource(id, 0);
}

// ---- list file ----

TError TResourceBank::LoadList(TFileObj* file) {
    // Reads what WriteList writes, in the same order: version, signature, rule time, two flags,
    // entry count, entries. Any change to one has to be made in the other.
    TAsciiInFilter in;
    if (!file || !in.Open(file)) return kErrFail;
    in.SetAppendChar('\n');
    TName where = mSourceStorage ? mSourceStorage->GetPath().Plus(ListName()) : ListName();
    unsigned int version = 0, count = 0;
    bool flag1 = false, flag2 = false;
    uint32_t signature = 0;
    TFileTime ruleTime;
    in >> version;
    // Only older lists are refused; an equal or higher version number is read on.
    if (version < kListVersion) {
        TName what;
        what.SPrintf("resource list version %u is older than %u; list ignored", version, kListVersion);
        ReportFileError(where, in.GetLineNumber(), what);
        in.CloseLayer();
        return kErrFail;
    }
    unsigned int signatureRead = 0;
    in >> signatureRead;
    signature = signatureRead;
    ruleTime.ReadAscii(in);
    in >> flag1 >> flag2 >> count;
    if (!flag1 || !flag2) {
        ReportFileError(where, in.GetLineNumber(), "resource list flags are not 1 1; list ignored");
        in.CloseLayer();
        return kErrFail;
    }
    // The old entries go only once the header has been accepted; a list refused above leaves the
    // table as it was. From here on, a failure empties the table so that no half-read list is
    // kept.
    ClearEntries();
    for (unsigned int i = 0; i < count; ++i) {
        // The count promises more entries than there are: with 10 announced and 7 present, the
        // report says 7 of 10 and nothing is kept.
        if (in.AtEOF()) {
            TName what;
            what.SPrintf("resource list ends after %u of %u entries; list ignored", i, count);
            ReportFileError(where, in.GetLineNumber(), what);
            ClearEntries();
            in.CloseLayer();
            return kErrFail;
        }
        TResourceEntryInfo info(this);
        TName entryWhere;
        entryWhere.SPrintf("%s entry %u", where.begin(), i);
        bool usable = info.ReadAscii(in, entryWhere);
        // A broken stream ends the whole list, because the position of the next entry is lost. An
        // entry that was read in full but cannot be used is only skipped, which is why this test
        // comes first.
        if (in.IsBad()) {
            TName what;
            what.SPrintf("resource list entry %u is cut short; list ignored", i);
            ReportFileError(where, in.GetLineNumber(), what);
            ClearEntries();
            in.CloseLayer();
            return kErrFail;
        }
        if (!usable) continue;
        // The first of two entries with the same identifier wins. Entries go straight into the
        // table, so loading a list sends no OnInsertResource notification.
        if (!Entry(info.GetID())) mEntries[info.GetID()] = new TResourceBankEntry(info, nullptr);
    }
    in.CloseLayer();
    // Stored only after full success; Open compares these two values with the storage and the rule
    // files.
    mSignature = signature;
    mRuleTime = ruleTime;
    return kErrOk;
}

bool TResourceBank::WriteList(TFileObj* file) {
    TAsciiOutFilter out;
    if (!file || !out.Open(file)) return false;
    out.SetAppendChar('\n');
    // The count must use the same condition as the writing loop below, or LoadList would stop
    // short or run past the end. Entries that exist only in the compiled storage are left out.
    unsigned int count = 0;
    for (const auto& [id, entry] : mEntries)
        if (!entry->IsCompiledInCompiledStorage() || entry->HasSourceFile()) ++count;
    out << static_cast<unsigned int>(kListVersion) << static_cast<unsigned int>(mSignature);
    mRuleTime.WriteAscii(out);
    out << true << true << count;
    for (const auto& [id, entry] : mEntries)
        if (!entry->IsCompiledInCompiledStorage() || entry->HasSourceFile()) entry->mInfo.WriteAscii(out);
    bool ok = !out.IsBad() && !file->IsBad();
    out.CloseLayer();
    return ok;
}

bool TResourceBank::SaveList(bool exportChanged) {
    if (!mSourceStorage) return false;
    // A parameter without a name would vanish between the line breaks and
    // shift the rest of the list on reading: such a list is not written.
    for (const auto& [id, entry] : mEntries)
        if (TParameterList* parameters = entry->mInfo.GetParameterList())
            for (const TParameterList::TPair& pair : parameters->GetPairs())
                if (pair.first.IsEmpty()) {
                    TracewellDebugPrintf("Resource list %s: entry \"%s\" has a parameter without a name; the list "
                                         "is not saved\n",
                                         ListName().begin(), entry->mInfo.GetName().begin());
                    return false;
                }
    if (mListName.IsEmpty()) mListName = ListName();
    TFileObj* file = mSourceStorage->OpenFile(mListName, kWriteMode);
    if (!file) return false;
    bool written = WriteList(file);
    // The file is closed before the result is looked at, so a failed write does not leave it open.
    mSourceStorage->CloseFile(file);
    if (!written) return false;
    if (exportChanged && mManager) {
        // Exporting may alter entries or their changed flags, so the identifiers are gathered
        // first. The outcome of an export does not influence the return value.
        TLibVector<uint32_t> changed;
        for (const auto& [id, entry] : mEntries)
            if (entry->mResource && entry->mResource->HasChanged()) changed.push_back(id);
        for (uint32_t id : changed) {
            TError error;
            mManager->ExportResource(error, id);
        }
    }
    bool ok = mSourceStorage->Flush();
    // Flush stands before the test of ok so that the compiled storage is flushed even when the
    // source storage failed.
    if (mCompiledStorage) ok = mCompiledStorage->Flush() && ok;
    return ok;
}

// On failure the result is the path as given. Both paths are made absolute first, so relative
// parts and ".." do not matter. With the root "C:/data/" of 8 characters, "C:/Data/tex/a.tga"
// yields "tex/a.tga"; case is ignored.
bool TResourceBank::MakeRelativePath(const char* path, TName& relative) {
    relative = path;
    if (!path || !mSourceStorage) return false;
    char absolute[MAX_PATH], root[MAX_PATH];
    TName rootPath = mSourceStorage->GetPath();
    if (!_fullpath(absolute, path, sizeof absolute) || !_fullpath(root, rootPath, sizeof root)) return false;
    TName file(absolute), base(root);
    file.Replace('\\', '/');
    base.Replace('\\', '/');
    // Without the closing slash the root "C:/data" would also match "C:/database/a.tga".
    if (base.IsEmpty() || base.GetCharacter(base.GetLength() - 1) != '/') base.Append('/');
    if (file.GetLength() <= base.GetLength() || file.Compare(base, false, base.GetLength()) != 0) return false;
    relative = file.From(base.GetLength());
    return true;
}

// ---- which file an entry loads from ----

TResourceStorage_I* TResourceBank::CompiledStorageOf(TResourceBankEntry* entry) const {
    // Can be null when an entry is flagged for the compiled storage but none is open, so callers
    // test the result.
    return entry->IsCompiledInCompiledStorage() ? mCompiledStorage : mSourceStorage;
}

// The compiled file when it is used and up to date (or the source is not
// used), else the source; null when the entry loads from neither. The
// compiled path is settled here, so its hash is known to the callers.
TResourceBankEntry* TResourceBank::ChooseLoadFile(TResourceBankEntry_I* entryI, TResourceStorage_I*& storage,
                                                  bool& compiled) {
    storage = nullptr;
    compiled = false;
    TResourceBankEntry* entry = static_cast<TResourceBankEntry*>(entryI);
    if (!entry || !mManager) return nullptr;
    if (entry->HasCompiledFile() && mManager->GetUsePrecompiledResources()) {
        storage = CompiledStorageOf(entry);
        // Called for its side effect: it settles the path and its hash, which GetLoadFileID reads
        // directly from the record.
        entry->mInfo.GetCompiledPath(nullptr);
        compiled = true;
    }
    bool chosen = compiled;
    // The check may read a header from disk and send notifications, so it runs only when both
    // files could be used. The source wins only if the compiled file is unusable or out of date.
    if (entry->HasSourceFile() && mManager->GetUseSourceResources() && !(compiled && IsCompiledUpToDate(entry))) {
        storage = mSourceStorage;
        compiled = false;
        chosen = true;
    }
    return chosen ? entry : nullptr;
}

// Returns true only for a compiled file. When the source is chosen the result is false, yet
// storage and pathHash are set; a null storage tells that there is nothing to load.
bool TResourceBank::GetLoadFileID(TResourceBankEntry_I* entryI, TResourceStorage_I*& storage, uint32_t& pathHash) {
    bool compiled = false;
    TResourceBankEntry* entry = ChooseLoadFile(entryI, storage, compiled);
    if (!entry) return false;
    pathHash = compiled ? entry->mInfo.mCompiledHash : entry->mInfo.mSourceHash;
    return storage && compiled;
}

bool TResourceBank::GetLoadFile(TResourceBankEntry_I* entryI, TResourceStorage_I*& storage, TName& path) {
    bool compiled = false;
    TResourceBankEntry* entry = ChooseLoadFile(entryI, storage, compiled);
    if (!entry) return false;
    path = compiled ? entry->mInfo.GetCompiledPath(nullptr) : entry->GetSourcePath(nullptr);
    return storage && compiled;
}

// Unlike ChooseLoadFile, this runs the check in every case, so it can refill the entry's header
// and send an out-of-date notification even when the switches already decide the answer.
bool TResourceBank::UsesCompiledFile(TResourceBankEntry_I* entryI) {
    if (!entryI || !mManager) return false;
    bool upToDate = IsCompiledUpToDate(entryI);
    return entryI->HasCompiledFile() && mManager->GetUsePrecompiledResources() &&
           (!mManager->GetUseSourceResources() || !entryI->HasSourceFile() || upToDate);
}

// Loads into the entry's own mHeader and overwrites what was there; a caller that still needs the
// old header has to save it.
bool TResourceBank::ReadCompiledHeader(TResourceBankEntry* entry) {
    TName path = entry->mInfo.GetCompiledPath(nullptr);
    TResourceStorage_I* storage = CompiledStorageOf(entry);
    TFileObj* file = storage ? storage->OpenFile(path, kReadMode) : nullptr;
    if (!file) return false;
    bool ok = entry->mHeader.LoadBinary(file);
    storage->CloseFile(file);
    return ok;
}

// Always returns false, so a failed check can announce its reason and return in one statement.
// Reasons: 0 header unreadable, 1 source time differs, 2 source file gone, 3 dependency not found,
// 4 dependency time differs, 5 dependency modified.
bool TResourceBank::OutOfDate(int reason, TResourceBankEntry* entry, TResourceBankEntry_I* dependency) {
    TNotification_OnDependencyOutOfDate record{reason, entry, dependency};
    GetNotificationManager().Notify(typeid(TNotification_OnDependencyOutOfDate), &record);
    return false;
}

bool TResourceBank::IsCompiledUpToDate(TResourceBankEntry_I* entryI) {
    TResourceBankEntry* entry = static_cast<TResourceBankEntry*>(entryI);
    if (!entry) return false;
    if (entry->GetBoolParameter("NoDependencyChecking", false)) return true;
    int mode = GetDependencyCheckMode();
    if (mode == 0 || (mode == 1 && entry->mVerified)) return true;
    // Starts from an empty header so that no dependencies of an earlier read remain.
    entry->mHeader = TCompiledResourceFileHeader();
    if (!ReadCompiledHeader(entry)) return OutOfDate(0, entry, nullptr);
    // A zero source time means that none was recorded, so a missing source file is then no reason
    // to reject the compiled one.
    if (!entry->mHeader.mSourceTime.IsZero() && !entry->HasSourceFile()) return OutOfDate(2, entry, nullptr);
    // Times must match, not merely be no newer: putting back an older source file also makes the
    // compiled one out of date.
    if (!GetEntryFileTime(entry).IsEqual(entry->mHeader.mSourceTime, kTimeTolerance))
        return OutOfDate(1, entry, nullptr);
    for (const TCompiledDependencyRecord& record : entry->mHeader.mDependencies) {
        TResourceBank_I* bank = nullptr;
        TResourceBankEntry_I* dependency = mManager ? mManager->FindBankEntry(record.mID, &bank, 0) : nullptr;
        if (!dependency || !bank) return OutOfDate(3, entry, nullptr);
        // A dependency marked as modified counts as changed whatever its file time says.
        if (static_cast<TResourceBankEntry*>(dependency)->mModified) return OutOfDate(5, entry, dependency);
        // The dependency's own bank is asked, because its files may lie in another storage.
        if (!bank->GetEntryFileTime(dependency).IsEqual(record.mTime, kTimeTolerance))
            return OutOfDate(4, entry, dependency);
    }
    // Set only after every test has passed, so a failed entry is checked again at the next query.
    entry->mVerified = true;
    return true;
}

bool TResourceBank::DeleteCompiledFile(TResourceBankEntry_I* entryI) {
    TResourceBankEntry* entry = static_cast<TResourceBankEntry*>(entryI);
    if (!entry) return false;
    if (!entry->HasCompiledFile()) return true;
    // Refuses when the compiled file is the only form of the resource, since deleting it would
    // lose the resource.
    if (!entry->HasSourceFile()) return false;
    // The storage is chosen by one of the flags cleared below, so the deletion has to come first.
    if (TResourceStorage_I* storage = CompiledStorageOf(entry)) storage->DeleteFile(entry->mInfo.GetCompiledFilePath());
    entry->mInfo.mFlags &=
        static_cast<uint8_t>(~(TResourceEntryInfo::FlagCompiled | TResourceEntryInfo::FlagCompiledInCompiledStorage));
    return true;
}

TFileTime TResourceBank::GetResourceFileTime(TResource* resource) {
    if (!resource || !resource->GetBankEntry()) return TFileTime();
    return GetEntryFileTime(resource->GetBankEntry());
}

// The time that stands for an entry's source: that of the source file, or without one the source
// time recorded in the compiled header. Anything that cannot be found gives a default time.
TFileTime TResourceBank::GetEntryFileTime(TResourceBankEntry_I* entryI) {
    TResourceBankEntry* entry = static_cast<TResourceBankEntry*>(entryI);
    TFileTime time;
    if (!entry) return time;
    if (entry->HasSourceFile()) {
        TName path;
        TResourceStorage_I* storage = mSourceStorage;
        // In this mode the entry is made from another resource, so the time is that of the file
        // which that resource loads from, possibly in another bank.
        if (entry->mInfo.GetConversionMode(nullptr) == 1) {
            TName from;
            entry->mInfo.GetConversionMode(&from);
            TResourceBank_I* bank = nullptr;
            TResourceBankEntry_I* other =
                mManager ? mManager->FindBankEntry(TResource::StrToID(from), &bank, 0) : nullptr;
            // Cleared so that a missing resource gives a default time instead of a query to this
            // bank's storage with an empty path. GetLoadFile's result is ignored because it is
            // false for source files too; storage alone tells whether a file was found.
            storage = nullptr;
            if (other && bank) bank->GetLoadFile(other, storage, path);
        } else {
            path = entry->mInfo.GetSourceFilePath();
        }
        if (storage) storage->GetFileTime(path, time);
        return time;
    }
    if (entry->HasCompiledFile()) {
        // IsCompiledUpToDate calls this in the middle of using the entry's header, comparing its
        // source time and then walking its dependencies, so the header is put back after the extra
        // read.
        TCompiledResourceFileHeader saved = entry->mHeader;
        entry->mHeader = TCompiledResourceFileHeader();
        if (ReadCompiledHeader(entry)) time = entry->mHeader.mSourceTime;
        entry->mHeader = saved;
    }
    return time;
}
