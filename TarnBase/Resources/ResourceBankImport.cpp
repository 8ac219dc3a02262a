// The bank's import and compilation: choosing the compiled or the source
// file, making and filling resources (at once or through the importer),
// conversions, dependency recording, compiled files and exports, and
// copying entries between banks.
#include <atomic>
#include <cstring>
#include <thread>
#include <typeinfo>

#include "TarnBase/Files/Filter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/Resources/AsyncImporter.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/ResourceLock.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

namespace {
// Some file systems, FAT among them, keep write times only to two seconds, so the stamps of
// identical files can differ slightly.
constexpr unsigned int kTimeTolerance = 2000; // milliseconds
constexpr uint32_t kReadMode = TFileObj::FlagReadable;
constexpr uint32_t kWriteMode = TFileObj::FlagWriteable;
constexpr uint32_t kDirectReadMode = TFileObj::FlagReadable | TFileObj::FlagAsync | TFileObj::FlagSequential;
// Stands in front of the version layer in a binary source. Reading demands it there and refuses a
// text source that begins with it.
constexpr char kBinarySourceMarker[4] = {'B', 'S', 'R', 'C'};

template <class TRecord>
void Post(const TRecord& record) {
    // The static type of the record is the key listeners register under. The record goes out by
    // address, so a listener can answer through it, as ImportResource expects with mHandled.
    GetNotificationManager().Notify(typeid(TRecord), &record);
}

// While an entry is imported, records every resource that a lookup through
// the manager ends with as a dependency of the entry. Only lookups made on
// the recording thread count: a load running meanwhile on the other thread
// is no dependency of this one.
class TResourceDependencyRecorder {
public:
    ~TResourceDependencyRecorder() { Stop(); }

    // Drops the dependencies of an earlier import and notes the time of the file the entry loads
    // from, which WriteResourceFile later compares. The recorder's own address is the owner key,
    // so recorders of nested imports can be removed independently.
    void Start(TResourceBank& bank, TResourceBankEntry* entry) {
        entry->mHeader.mDependencies.clear();
        entry->mHeader.mSourceTime = bank.GetEntryFileTime(entry);
        mOwner = reinterpret_cast<uintptr_t>(this);
        GetNotificationManager().AddListener(typeid(TNotification_OnEndImportResource),
                                             new TListener(entry, mOwner, std::this_thread::get_id()));
    }
    // May be called again: a zero owner means nothing is registered, so the destructor does
    // nothing after an explicit Stop.
    void Stop() {
        if (!mOwner) return;
        GetNotificationManager().RemoveListener(typeid(TNotification_OnEndImportResource), mOwner);
        mOwner = 0;
    }

private:
    class TListener : public TNotificationListener_I {
    public:
        TListener(TResourceBankEntry* entry, uintptr_t owner, std::thread::id thread)
            : mEntry(entry), mOwner(owner), mThread(thread) {}
        void OnNotification(const void* record) override {
            if (std::this_thread::get_id() != mThread) return;
            TResource* resource = static_cast<const TNotification_OnEndImportResource*>(record)->mResource;
            TResourceBankEntry_I* entry = resource ? resource->GetBankEntry() : nullptr;
            // Failed lookups and resources without an entry add nothing, and an entry must not
            // become its own dependency.
            if (!entry || entry == mEntry) return;
            mEntry->mHeader.AddDependency(entry->GetBank(), entry);
        }
        uintptr_t GetOwner() override { return mOwner; }

    private:
        TResourceBankEntry* mEntry;
        uintptr_t mOwner;
        std::thread::id mThread;
    };

    uintptr_t mOwner = 0;
};

// The downcast is unchecked and relies on the entry being a TResourceBankEntry. Gives null for a
// null resource or one without an entry.
TResourceBankEntry* EntryOf(TResource* resource) {
    return resource ? static_cast<TResourceBankEntry*>(resource->GetBankEntry()) : nullptr;
}

// Backs a source file up before it is rewritten and puts it back when the
// rewrite fails, so that a failed export never loses the source.
class TSourceBackup {
public:
    TSourceBackup(TResourceStorage_I* storage, const TResourceBank::TName& path)
        : mStorage(storage), mPath(path), mBackupPath(path.Plus(".bak")) {}
    // A missing source counts as success, with mMade left false so that Restore knows there is
    // nothing to put back. False means an existing source could not be copied, and the caller must
    // then not open it for writing.
    bool Make() {
        if (!mStorage->FileExists(mPath)) return true;
        mMade = TResourceBank::CopyStorageFile(mStorage, mPath, mStorage, mBackupPath);
        return mMade;
    }
    // Restores the source (keeping the backup when that fails) or, without
    // a backup, removes the partial file.
    void Restore() {
        if (!mMade) {
            mStorage->DeleteFile(mPath);
            return;
        }
        if (TResourceBank::CopyStorageFile(mStorage, mBackupPath, mStorage, mPath)) Discard();
        // Cleared even when copying back failed, so that a later Discard cannot delete the one
        // good copy.
        mMade = false;
    }
    void Discard() {
        if (mMade) mStorage->DeleteFile(mBackupPath);
        mMade = false;
    }

private:
    TResourceStorage_I* mStorage;
    TResourceBank::TName mPath;
    TResourceBank::TName mBackupPath;
    bool mMade = false;
};
} // namespace

// ---- getting and importing ----

TResource* TResourceBank::GetResource(uint32_t id, int flags) {
    // Held over both the lookup and the storing of a new object, so that two callers cannot each
    // find the entry empty and make an object of their own.
    TResourceDataGuard guard;
    TResourceBankEntry* entry = Entry(id);
    if (!entry) return nullptr;
    if (TResource* resource = entry->mResource) {
        TAsyncStateFlags state = resource->GetAsyncState();
        bool loading = state == AsyncStateQueued || state == AsyncStateImporting;
        // A synchronous caller needs a finished object, so one still queued or importing gives
        // null instead of a wait. This also ends cycles: a resource that looks itself up during
        // its own import gets null. An asynchronous caller receives the unfinished object and has
        // to watch its state.
        if (!(flags & ResourceLoadAsync) && loading) return nullptr;
        if (!(flags & ResourceLoadNoReference)) resource->AcquireRef();
        return resource;
    }
    TResource* resource = mManager ? mManager->CreateResource(TResource::StrToID(entry->GetType())) : nullptr;
    if (!resource) return nullptr;
    // Object and entry are tied together before any loading, because ImportResource finds the
    // entry through the resource and lookups made during the load must meet this object.
    resource->Attach(id, entry);
    entry->mResource = resource;
    resource->SetChanged(false);
    resource->SetAsyncState(AsyncStateNone);
    if (flags & ResourceLoadAsync) {
        // Set before the object enters the queue; set afterwards, it could overwrite the state of
        // an import already running.
        resource->SetAsyncState(AsyncStateQueued);
        TBankResourcePair pair{this, resource};
        TAsyncImporter::AddToQueue(pair);
    } else {
        if (!ImportResource(resource)) {
            resource->ReleaseRef();
            return nullptr;
        }
        resource->SetAsyncState(AsyncStateLoaded);
    }
    // The entry keeps the object without a reference of its own.
    if (flags & ResourceLoadNoReference) std::atomic_ref<uint16_t>(resource->mRefCount).fetch_sub(1);
    return resource;
}

// Runs one import from the choice of file to the loaded state. A TError tests true on success. A
// compiled file that fails to load leads to a second attempt from the source, and a successful
// source load can be compiled at once.
TError TResourceBank::ImportResource(TResource* resource) {
    TResourceDataGuard guard;
    bool autocompile = mManager && mManager->GetStoreAutocompiledResources();
    TResourceBankEntry* entry = EntryOf(resource);
    if (!mSourceStorage || !entry || !mManager) return kErrFail;
    TName from;
    int mode = entry->mInfo.GetConversionMode(&from);
    TResourceStorage_I* storage = nullptr;
    uint32_t hash = TResourceEntryInfo::kNoHash;
    bool compiled = GetLoadFileID(entry, storage, hash);
    resource->SetAsyncState(AsyncStateImporting);
    TResourceFactory* factory = resource->GetFactory();
    // From here on the flag means that this load will be followed by a compile, so it also
    // switches on dependency recording in the calls below. A compiled load needs neither.
    autocompile = autocompile && !compiled && factory->IsCompilable() &&
                  !entry->GetBoolParameter("donotcompile", false) &&
                  !entry->GetBoolParameter("usebinaryassource", false);
    // A compiled file already holds the converted result, so the conversion mode matters only for
    // a load from source.
    TError result = (compiled || mode == 0) ? LoadResourceFile(storage, hash, resource, compiled, autocompile)
                                            : ImportConverted(resource, entry, mode, from, storage, hash, autocompile);
    if (!result) {
        resource->SetAsyncState(AsyncStateNone);
        if (compiled && mManager->GetUseSourceResources() && entry->HasSourceFile()) {
            // The compiled file is not used again in this run.
            entry->mInfo.mFlags &= static_cast<uint8_t>(
                ~(TResourceEntryInfo::FlagCompiled | TResourceEntryInfo::FlagCompiledInCompiledStorage));
            // The second attempt chooses the file and the autocompile setting afresh, so a
            // successful source load can write a new compiled file.
            return ImportResource(resource);
        }
        return kErrFail;
    }
    if (autocompile && !compiled) {
        TNotification_OnAutocompileExport record{resource, false};
        Post(record);
        // A listener that set mHandled has taken the compile over. The result is ignored because
        // the resource itself is complete even if no compiled copy could be written.
        if (!record.mHandled) CompileResource(entry, false);
    }
    // Loaded only now: the other thread may use the object from here on,
    // and the compile above still read it.
    resource->SetAsyncState(AsyncStateLoaded);
    return kErrOk;
}

// Fills the resource from another object. In mode 1, `from` names a resource to look up; otherwise
// it names a type, and a temporary object of that type reads this entry's own file. ConvertFrom
// then does the filling in both cases.
TError TResourceBank::ImportConverted(TResource* resource, TResourceBankEntry* entry, int mode, const TName& from,
                                      TResourceStorage_I* storage, uint32_t pathHash, bool autocompile) {
    TResourceDependencyRecorder recorder;
    // Started before the lookup, so that in mode 1 the resource converted from is itself recorded
    // as a dependency of the entry.
    recorder.Start(*this, entry);
    TResource* other = nullptr;
    TError result = kErrFail;
    if (mode == 1) {
        // Flags 0 ask for a finished object with a reference, given back by the ReleaseRef near
        // the end. If the lookup gives null, kErrFail stands.
        other = mManager->GetResource(from, 0);
        if (other) {
            TResourceDataUnguard unguard;
            result = resource->ConvertFrom(other);
        }
    } else {
        other = mManager->CreateResource(TResource::StrToID(from));
        if (!other) {
            recorder.Stop();
            resource->SetAsyncState(AsyncStateNone);
            return kErrFail;
        }
        // The temporary object reads the entry's file as its own, but the
        // entry keeps showing the resource being made: a lookup meanwhile
        // must never hand out the temporary object.
        other->Attach(entry->GetID(), entry);
        other->SetChanged(false);
        other->SetAsyncState(AsyncStateNone);
        result = LoadResourceFile(storage, pathHash, other, false, autocompile);
        if (result) {
            TResourceDataUnguard unguard;
            result = resource->ConvertFrom(other);
        }
        // Cuts the temporary object's tie to the entry before its release, since the entry belongs
        // to the resource being made.
        other->Orphan();
    }
    // LoadResourceFile saw only the temporary object; the finished resource can be asked for its
    // dependencies only now, after the conversion.
    if (resource->GetFactory()->HasDependencies()) entry->mHeader.CopyDependenciesFromResource(resource, *mManager);
    if (other) other->ReleaseRef();
    recorder.Stop();
    return result;
}

// Opens the file by its path hash, lets PrepareResourceFile check and skip its head, and hands the
// file, now standing at the data, to the resource's own loader.
TError TResourceBank::LoadResourceFile(TResourceStorage_I* storage, uint32_t pathHash, TResource* resource,
                                       bool compiled, bool recordDependencies) {
    TResourceDataGuard guard;
    TResourceBankEntry* entry = EntryOf(resource);
    if (!storage || !entry) return kErrFail;
    TFileObj* file = nullptr;
    bool binarySource = false;
    // Such an entry has no file to open: the loader and the listeners get a null file, and the
    // loaded version is 0.
    if (entry->GetBoolParameter("dontaddfilestobank", false)) {
        resource->SetLoadedVersion(0);
    } else {
        file = storage->OpenFileByID(pathHash, kReadMode);
        if (!file) return kErrFail;
        uint32_t version = 0;
        if (!PrepareResourceFile(file, entry, compiled, binarySource, version)) {
            storage->CloseFile(file);
            return kErrFail;
        }
        resource->SetLoadedVersion(static_cast<uint8_t>(version));
    }
    TResourceDependencyRecorder recorder;
    if (recordDependencies) recorder.Start(*this, entry);
    resource->SetAsyncState(AsyncStateImporting);
    Post(TNotification_OnStartLoadResource{resource, !compiled, file});
    TError result;
    {
        // The guard is let go while the resource reads itself, as that can take long and ask for
        // other resources. The importing state set above keeps synchronous callers from getting
        // the half-filled object meanwhile.
        TResourceDataUnguard unguard;
        result = (compiled || binarySource) ? resource->LoadBinary(file) : resource->LoadAscii(file);
    }
    // Sent while the file is still open, because the record passes it on.
    Post(TNotification_OnEndLoadResource{resource, !compiled, file, result});
    if (recordDependencies && resource->GetFactory()->HasDependencies())
        entry->mHeader.CopyDependenciesFromResource(resource, *mManager);
    if (file) storage->CloseFile(file);
    // The state stays "importing": the import marks the object loaded only
    // once nothing of it (the compiled copy, the conversion) still runs.
    recorder.Stop();
    return result;
}

// Checks the head of the file, leaves the position at the first byte of data and returns the
// version. It undoes what WriteResourceFile puts in front: the marker of a binary source or the
// header of a compiled file, then the version layer. On false the file is still open and the
// caller closes it.
bool TResourceBank::PrepareResourceFile(TFileObj* file, TResourceBankEntry_I* entryI, bool compiled, bool& binarySource,
                                        uint32_t& version) {
    TResourceBankEntry* entry = static_cast<TResourceBankEntry*>(entryI);
    if (!file || !entry) return false;
    binarySource = entry->GetBoolParameter("usebinaryassource", false);
    char marker[4];
    if (!compiled && binarySource) {
        if (file->Read(marker, 4) != 4 || std::memcmp(marker, kBinarySourceMarker, 4) != 0) return false;
    } else if (!compiled) {
        // A shorter file cannot hold the marker, so it is not probed. A 3-byte text goes straight
        // on to the version layer; a 10-byte text has 4 bytes read and is then rewound to 0.
        if (file->Length() >= 4) {
            if (file->Read(marker, 4) != 4) return false;
            if (std::memcmp(marker, kBinarySourceMarker, 4) == 0) return false;
            if (!file->Seek(0, TFileObj::SeekStart)) return false;
        }
    } else {
        // Records are read afresh, not piled on those of an earlier read.
        entry->mHeader = TCompiledResourceFileHeader();
        // If no header can be read, the file is rewound and the version layer is looked for at its
        // very start; at this step only a failed rewind refuses the file.
        if (!entry->mHeader.LoadBinary(file) && !file->Seek(0, TFileObj::SeekStart)) return false;
    }
    TVersionedInFilter filter;
    if (!filter.Open(file, version)) return false;
    // The filter serves just to get past the version layer. It is closed again because the loaders
    // read from the file itself, at the position reached here.
    filter.CloseLayer();
    return true;
}

// The entry's data past its header as a section of the host file on disk,
// opened for direct, sequential reads; null when there is none.
TFileObj* TResourceBank::OpenResourceData(uint32_t id) {
    // The file is opened twice: once in the ordinary way to find where the data begins, then
    // directly for the caller, who receives the open section and has to close it.
    TResourceBankEntry_I* entry = FindEntry(id);
    if (!entry) return nullptr;
    TResourceStorage_I* storage = nullptr;
    TName path;
    bool compiled = GetLoadFile(entry, storage, path);
    if (!storage) return nullptr;
    TFileObj* file = storage->OpenFile(path, kReadMode);
    if (!file) return nullptr;
    bool binarySource = false;
    uint32_t version = 0;
    // For a compiled file this also replaces the entry's mHeader with the one just read.
    bool accepted = PrepareResourceFile(file, entry, compiled, binarySource, version);
    // Must be taken before the file is closed. If the data begins at byte 120, the section below
    // is moved to 120 and rebased there, so the caller need not know about the header.
    int position = file->IsOpen() ? file->GetPos() : 0;
    storage->CloseFile(file);
    if (!accepted) return nullptr;
    TFileObj* direct = storage->OpenFileDirect(path, kDirectReadMode);
    if (!direct) return nullptr;
    // Only a section of a real file will do; anything else is closed and gives null.
    TRealFileSection* section = dynamic_cast<TRealFileSection*>(direct);
    if (!section || !section->Seek(position, TFileObj::SeekStart)) {
        storage->CloseFile(direct);
        return nullptr;
    }
    section->Rebase();
    return section;
}

// ---- compiling and exporting ----

void TResourceBank::ResetAllDependencyChecks() {
    // Entries can depend on resources of other banks, so a file written here can outdate what
    // those banks have already checked.
    ResetDependencyChecks();
    if (!mManager) return;
    for (int i = 0; i < mManager->GetNumBanks(); ++i)
        if (TResourceBank_I* bank = mManager->GetBankByIndex(i); bank && bank != this)
            static_cast<TResourceBank*>(bank)->ResetDependencyChecks();
}

// Writes the parts in the order reading expects. A compiled file gets header, version layer, data
// and complete flag; a binary source gets marker, version layer and data; a text source gets its
// text, with a version layer only if the factory versions its text form.
TError TResourceBank::WriteResourceFile(TFileObj* file, TResourceBankEntry* entry, TResource* resource, bool toSource,
                                        bool binarySource) {
    TResourceFactory* factory = resource->GetFactory();
    if (!toSource) {
        TFileTime now = GetEntryFileTime(entry);
        // The file has changed since its time was noted, so the noted dependencies may be stale.
        // Stamps 1.5 seconds apart still pass as equal; 5 seconds do not. A factory with
        // dependencies can supply them anew from the live object; otherwise the source time is
        // written as zero.
        if (!now.IsEqual(entry->mHeader.mSourceTime, kTimeTolerance)) {
            if (factory->HasDependencies()) {
                entry->mHeader.CopyDependenciesFromResource(resource, *mManager);
                entry->mHeader.mSourceTime = now;
            } else {
                entry->mHeader.mSourceTime = TFileTime();
            }
        }
        if (!entry->mHeader.SaveBinary(file)) return kErrFail;
    }
    bool binary = !toSource || binarySource;
    TError result;
    if (toSource && !binarySource && !factory->IsAsciiVersioned()) {
        TResourceDataUnguard unguard;
        result = resource->SaveAscii(file);
    } else {
        if (toSource && binarySource && !file->Write(kBinarySourceMarker, 4)) return kErrFail;
        TVersionedOutFilter filter;
        // Text and binary forms have separate version numbers; a true argument asks for that of
        // the text form.
        if (!filter.Open(file, static_cast<uint32_t>(factory->GetVersion(!binary)))) return kErrFail;
        {
            TResourceDataUnguard unguard;
            result = binary ? resource->SaveBinary(&filter) : resource->SaveAscii(&filter);
        }
        filter.CloseLayer();
    }
    // A short write shows only as the file's Bad flag.
    if (result && file->IsBad()) result = kErrFail;
    // Written last and only after the Bad check, so a file broken off earlier does not carry the
    // flag.
    if (result && !toSource && !TCompiledResourceFileHeader::WriteFileCompleteFlag(file)) result = kErrFail;
    return result;
}

// Writes the entry's existing object either over its source or into the compiled storage; nothing
// is loaded here. The source is backed up first, while a failed compiled file is simply deleted,
// since it can be made again. The entry's flags change only after the whole file has been written.
TError TResourceBank::CompileResource(TResourceBankEntry_I* entryI, bool toSource) {
    TResourceDataGuard guard;
    TResourceBankEntry* entry = static_cast<TResourceBankEntry*>(entryI);
    TResource* resource = entry ? entry->mResource : nullptr;
    if (!resource || !mManager) return kErrFail;
    bool binarySource = entry->GetBoolParameter("usebinaryassource", false);
    ResetAllDependencyChecks();
    TName sourcePath = entry->GetSourcePath(nullptr);
    TResourceStorage_I* target = nullptr;
    TName targetPath;
    if (toSource) {
        // The source of a conversion is another resource's file (or a file
        // of another type): writing this resource over it would ruin it.
        if (entry->mInfo.GetConversionMode(nullptr) != 0 || sourcePath.IsEmpty() || !mSourceStorage) return kErrFail;
        target = mSourceStorage;
        targetPath = sourcePath;
    } else {
        if (!mCompiledStorage) return kErrFail;
        // A compiled path recorded earlier is forgotten first, so that the target path is worked
        // out without it.
        entry->mInfo.mCompiledFile = TName();
        targetPath = entry->mInfo.GetCompiledPath(nullptr);
        target = mCompiledStorage;
    }
    TSourceBackup backup(target, targetPath);
    // The backup must be complete before the file is opened for writing, which can already empty
    // it.
    if (toSource && !backup.Make()) return kErrFail;
    TFileObj* file = target->OpenFile(targetPath, kWriteMode);
    if (!file) {
        if (toSource) backup.Discard();
        return kErrFail;
    }
    TError result = WriteResourceFile(file, entry, resource, toSource, binarySource);
    // Closed before the result is acted on, because restoring and deleting work on the same path.
    target->CloseFile(file);
    if (!result) {
        if (toSource)
            backup.Restore();
        else
            target->DeleteFile(targetPath);
        return kErrFail;
    }
    if (toSource) {
        backup.Discard();
        entry->mInfo.mFlags |= TResourceEntryInfo::FlagSource;
    } else {
        entry->mInfo.mFlags |= TResourceEntryInfo::FlagCompiled | TResourceEntryInfo::FlagCompiledInCompiledStorage;
    }
    return kErrOk;
}

// Writes the source before the compiled copy, so that the compiled file does not end up older than
// the source it is checked against. A failed source write stops the export before the compile.
TError TResourceBank::ExportResource(uint32_t id) {
    TResourceDataGuard guard;
    TResourceBankEntry* entry = Entry(id);
    if (!entry || !entry->mResource || !mManager) return kErrFail;
    TResourceFactory* factory = entry->mResource->GetFactory();
    // A factory without a text form skips the source and can still get a compiled copy.
    if (factory->HasAsciiForm() && !CompileResource(entry, true)) return kErrFail;
    // The compile runs only if every condition before it holds. A missing compiled storage or a
    // "donotcompile" entry is therefore no failure.
    if (!entry->GetBoolParameter("donotcompile", false) && factory->IsCompilable() &&
        mManager->GetStoreAutocompiledResources() && mCompiledStorage && !CompileResource(entry, false))
        return kErrFail;
    return kErrOk;
}

// ---- copying entries between banks ----

bool TResourceBank::CopyStorageFile(TResourceStorage_I* from, const TName& fromPath, TResourceStorage_I* to,
                                    const TName& toPath) {
    // Copies the whole file through memory, and on failure leaves no partial target behind.
    if (!from || !to) return false;
    TFileObj* source = from->OpenFile(fromPath, kReadMode);
    if (!source) return false;
    TFileObj* target = to->OpenFile(toPath, kWriteMode);
    if (!target) {
        from->CloseFile(source);
        return false;
    }
    int length = source->Length();
    // A negative length is a failure, while an empty file counts as copied and leaves an empty
    // target.
    bool copied = length >= 0;
    if (length > 0) {
        TLibVector<char> bytes(static_cast<size_t>(length));
        copied =
            source->Read(bytes.data(), length) == length && target->Write(bytes.data(), length) && !target->IsBad();
    }
    to->CloseFile(target);
    TFileTime time;
    // Set after the target is closed, since writing and closing can change its time. CopyEntryFrom
    // relies on the carried-over time to recognise a file it already has.
    if (from->GetFileTime(fromPath, time)) to->SetFileTime(toPath, time);
    if (!copied) to->DeleteFile(toPath);
    from->CloseFile(source);
    return copied;
}

// Brings the files over first and touches this bank's entry last, so a failed copy adds no entry.
// Both kinds of file land in this bank's source storage, whichever storage they came from. Without
// `replace`, an ID this bank can already provide is refused.
bool TResourceBank::CopyEntryFrom(TResourceBank_I* other, TResourceBankEntry_I* entryI, bool copySource,
                                  bool copyCompiled, bool replace) {
    TResourceDataGuard guard;
    TResourceBankEntry* entry = static_cast<TResourceBankEntry*>(entryI);
    if (!other || !entry || !mSourceStorage) return false;
    uint32_t id = entry->GetID();
    if (!replace && CanProvide(id)) return false;
    TName sourcePath = entry->mInfo.GetSourceFilePath();
    TName compiledPath = entry->mInfo.GetCompiledFilePath();
    bool copiedSource = false, copiedCompiled = false;
    // Deletes only files written by this call; one found already equal stays. Returns false so
    // that a failing step can leave with `return undo()`.
    auto undo = [&]() {
        if (copiedSource) mSourceStorage->DeleteFile(sourcePath);
        if (copiedCompiled) mSourceStorage->DeleteFile(compiledPath);
        return false;
    };
    // Copies unless the same file (same time) is here already; `copied`
    // tells whether a file was written, and so must be undone.
    auto copyFile = [&](TResourceStorage_I* from, const TName& path, bool& copied) {
        TFileTime theirs, mine;
        // A zero time says nothing about sameness, so such a file is copied again. Stamps one
        // second apart count as the same file, while stamps three seconds apart lead to a copy.
        if (from && from->GetFileTime(path, theirs) && mSourceStorage->GetFileTime(path, mine) && !theirs.IsZero() &&
            theirs.IsEqual(mine, kTimeTolerance))
            return true;
        copied = CopyStorageFile(from, path, mSourceStorage, path);
        return copied;
    };
    // An entry with this parameter has no files to bring over; just its record is copied.
    if (!entry->GetBoolParameter("dontaddfilestobank", false)) {
        if (copySource) {
            if (!entry->HasSourceFile()) return false;
            if (!copyFile(other->GetSourceStorage(), sourcePath, copiedSource)) return false;
        }
        if (copyCompiled) {
            if (!entry->HasCompiledFile() || compiledPath.IsEmpty()) return undo();
            TResourceStorage_I* from =
                entry->IsCompiledInCompiledStorage() ? other->GetCompiledStorage() : other->GetSourceStorage();
            if (!copyFile(from, compiledPath, copiedCompiled)) return undo();
        }
    }
    // An entry found here for replacement keeps its own record, parameters and loaded object; only
    // its file flags change below.
    TResourceBankEntry* mine = replace ? Entry(id) : nullptr;
    if (!mine) {
        // The record's texts live in the other bank's tables: make it anew here.
        TResourceEntryInfo info(this);
        info.SetName(entry->GetName());
        info.SetType(entry->GetType());
        info.SetSourcePath(sourcePath);
        if (!compiledPath.IsEmpty()) info.SetCompiledPath(compiledPath);
        if (TParameterList* parameters = entry->mInfo.GetParameterList())
            info.mParameters = InternParameterList(*parameters);
        mine = InsertEntry(info, nullptr);
        if (!mine) return undo();
    }
    uint8_t flags = static_cast<uint8_t>((copySource ? TResourceEntryInfo::FlagSource : 0) |
                                         (copyCompiled ? TResourceEntryInfo::FlagCompiled : 0));
    // The mask clears the low three bits and keeps the other five: 0xAF becomes 0xA8 before the
    // new flags are added. FlagCompiledInCompiledStorage is not set again, because the copy lies
    // in the source storage.
    mine->mInfo.mFlags = static_cast<uint8_t>((mine->mInfo.mFlags & 0xF8) | flags);
    return true;
}

bool TResourceBank::CopyEntryAsUsed(TResourceBank_I* other, TResourceBankEntry_I* entry, bool replace) {
    if (!other || !entry) return false;
    // Exactly one kind of file is copied. If the other bank loads the compiled file, the entry
    // here ends up without the source flag, even if a source exists there.
    bool compiled = other->UsesCompiledFile(entry);
    return CopyEntryFrom(other, entry, !compiled, compiled, replace);
}
