/*
 * Implements lookup, object ownership links and streaming for containers of root objects. A load
 * or save runs in fixed steps: StreamInit passes the count and identifier, StreamHeaders the class
 * and ID per object, StreamData the objects' own records, and StreamExtraChecked whatever a
 * subclass adds. On reading, the headers create the objects before any record is read, so a record
 * may refer to an object that comes later in the file. A TStreamState carries the count, the
 * receiving container and the created IDs from step to step. Stream runs the steps for one
 * container, DoMultiLoadSave step by step across several. The object walks here use the
 * container's own cursor, so starting one inside another moves the outer walk's position.
 */
#include "TarnBase/General/Runtime/RootContainer.h"

#include <memory>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/General/Runtime/RootContainerFile.h"
#include "TarnBase/General/Runtime/RuntimeClass.h"
#include "TarnBase/General/NameHash.h"
#include "TarnBase/Resources/ResourceErrorReport.h"

TRootReportCallback ReportCallback = nullptr;
TRootTickCallback TickCallback = nullptr;
TRootPointerCallback WritePtrCallback = nullptr;
TRootPointerCallback ReadPtrCallback = nullptr;

int TRootContainer::DoNotDeleteDependencies = 0;

namespace {

// The container-level values are read with the text readers' own results,
// so that a file that ends early fails instead of leaving values unset.
bool StreamIntChecked(TIOAdapter& io, int32_t& value, const char* name) {
    // Both tests are needed: the reader's result covers this one value, while IsBad also catches a
    // stream that has failed as a whole. On writing, GetTextInput gives null and the adapter's own
    // state decides.
    if (TAsciiInFilter* in = io.GetTextInput()) return TIniFile::CheckNextIniInt(name, value, *in) && !in->IsBad();
    io.StreamInt(value, name);
    return !io.IsBad();
}

bool StreamStringChecked(TIOAdapter& io, TString& value, const char* name) {
    if (TAsciiInFilter* in = io.GetTextInput()) return TIniFile::CheckNextIniString(name, value, *in) && !in->IsBad();
    io.StreamString(value, name);
    return !io.IsBad();
}

// The class of an object header or record: its ID in binary, its name in
// text. Reading gives the class found, or null with `what` naming the type.
bool StreamClass(TIOAdapter& io, TRuntimeClass*& runtimeClass, const char* binaryName, TString& what) {
    // True means only that the value passed through the stream. When reading, an unknown ID or
    // name still returns true with a null runtimeClass, so callers must check for it themselves.
    // When writing, runtimeClass must not be null, since its ID or name is taken from it.
    if (io.GetBinaryFile()) {
        uint32_t id = io.GetWriting() ? runtimeClass->mID : 0;
        io.StreamUnsignedInt(id, binaryName);
        if (io.IsBad()) return false;
        if (!io.GetWriting()) {
            runtimeClass = TRuntimeClass::GetRuntimeClass(id);
            what.SPrintf("type ID 0x%08X", id);
        }
        return true;
    }
    TString name;
    if (io.GetWriting()) name = runtimeClass->mName;
    if (!StreamStringChecked(io, name, "TypeName")) return false;
    if (!io.GetWriting()) {
        runtimeClass = TRuntimeClass::GetRuntimeClass(name);
        what.SPrintf("type \"%s\"", name.GetData());
    }
    return true;
}

void EmptyLine(TIOAdapter& io) {
    // Empty lines are only layout for the text form; a binary stream gets nothing here, so its
    // bytes hold values alone.
    if (TAsciiOutFilter* out = io.GetTextOutput()) *out << "\n";
}

void Tick() {
    if (TickCallback) TickCallback();
}
} // namespace

// --- Construction ---

TRootContainer::TRootContainer() = default;
TRootContainer::TRootContainer(const TRootContainer& other) = default;
TRootContainer& TRootContainer::operator=(const TRootContainer& other) = default;

TRootContainer::~TRootContainer() {
    if (mContainerID != -1)
        if (TRootContainerBank* bank = TRootContainerBank::GetBank()) bank->DeRegister(this);
}

// --- Identity and lookup ---

int TRootContainer::ObjectToID(TRootObject* object) {
    if (!object) return -1;
    // Without a map an object is written under its own ID. With one, the mapped ID takes its
    // place, and an object absent from the map yields -1, the same value as a null reference.
    if (!mIdMap) return object->GetID();
    auto found = mIdMap->find(object->GetID());
    return found == mIdMap->end() ? -1 : found->second;
}

TRootObject* TRootContainer::IDToObject(int id) { return id == -1 ? nullptr : GetObject(id); }

bool TRootContainer::ContainsObject(TRootObject* object) {
    if (!object || object->GetID() == -1) return false;
    // Comparing the pointer matters because IDs are local to a container: object 7 of another
    // container would find this container's object 7, which is a different object.
    return GetObject(object->GetID()) == object;
}

bool TRootContainer::ValidateData() {
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor())
        if (object->GetContainer() != this || object->GetID() < 0) return false;
    return true;
}

// Without a current bank there is nothing to register in.
void TRootContainer::RegisterMe() {
    if (TRootContainerBank* bank = TRootContainerBank::GetBank()) bank->Register(this, mIdentifier);
}

void TRootContainer::DeRegisterMe() {
    if (TRootContainerBank* bank = TRootContainerBank::GetBank()) bank->DeRegister(this);
}

void TRootContainer::GetObjectsOfClass(const TString& className, bool withSubclasses, TLibVector<TRootObject*>& out) {
    out.clear();
    // The output was emptied first, so an unknown class name gives an empty list and not the
    // caller's old content.
    TRuntimeClass* wanted = TRuntimeClass::GetRuntimeClass(className);
    if (!wanted) return;
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) {
        TRuntimeClass* own = object->GetRuntimeClass();
        if (own == wanted || (withSubclasses && own->IsSubclass(wanted))) out.push_back(object);
    }
}

void TRootContainer::GetObjectsOfClass(TRuntimeClass* runtimeClass, TLibVector<TRootObject*>& out) {
    out.clear();
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor())
        if (object->GetRuntimeClass()->IsSubclass(runtimeClass)) out.push_back(object);
}

void TRootContainer::GetObjectsOfClasses(TLibVector<TString>& classNames, bool withSubclasses,
                                         TLibVector<TRootObject*>& out) {
    out.clear();
    TLibVector<TRuntimeClass*> wanted;
    // An unknown name puts a null into the list, which the loop below skips, so one bad name does
    // not stop the others from matching.
    for (const TString& name : classNames) wanted.push_back(TRuntimeClass::GetRuntimeClass(name));
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) {
        TRuntimeClass* own = object->GetRuntimeClass();
        for (TRuntimeClass* runtimeClass : wanted)
            if (runtimeClass && (own == runtimeClass || (withSubclasses && own->IsSubclass(runtimeClass))))
                out.push_back(object);
    }
}

void TRootContainer::GetAllOfClass(const TString& className, TLibVector<TRootObject*>& out) {
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor())
        if (object->GetRuntimeClass()->IsClass(className.GetData())) out.push_back(object);
}

void TRootContainer::InitialiseAll() {
    Lock();
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) object->Initialise();
    Unlock();
}

// --- Objects ---

TRootObject* TRootContainer::AddNewObject(TRuntimeClass* runtimeClass, int id) {
    TRootObject* object = runtimeClass ? runtimeClass->CreateObject() : nullptr;
    if (!object) return nullptr;
    // The ID and container are set before InsertObject, so that the concrete container can file
    // the object under its ID. UpdateContainer comes last, when the object can already be found,
    // and gets null because a new object has no previous container.
    object->SetID(id);
    object->SetContainer(this);
    InsertObject(object);
    object->UpdateContainer(nullptr);
    return object;
}

TRootObject* TRootContainer::AddNewObject(TRootContainer* container, TRuntimeClass* runtimeClass, int id) {
    // AddNewObject on an instance is protected and virtual; this static form lets outside code
    // create an object in a given container, still through that container's own override. The
    // container must not be null.
    return container->AddNewObject(runtimeClass, id);
}

void TRootContainer::SetContainer(TRootObject* object, int id) {
    object->SetContainer(this);
    object->SetID(id);
    object->UpdateContainer(nullptr);
}

void TRootContainer::ClearContainer(TRootObject* object) {
    // The old container is remembered before the link is cut, because UpdateContainer is told
    // where the object came from. By then the object itself already has a null container and the
    // ID -3.
    TRootContainer* previous = object->GetContainer();
    object->SetContainer(nullptr);
    object->SetID(-3);
    object->UpdateContainer(previous);
}

void TRootContainer::Delete(TRootObject* object) { delete object; }

void TRootObject::Delete() {
    // The object leaves its container first, so that the container does not keep a pointer to
    // freed memory. It must not be touched after this call, not even by the caller.
    if (mContainer) mContainer->RemoveObject(this);
    delete this;
}

bool TRootContainer::IsOrderLast(TRuntimeClass* runtimeClass) const {
    // Only the exact class counts: a subclass of a listed class is written in the normal pass.
    // WriteObjectData compares in the same way in its second pass, so the two passes split the
    // objects without overlap.
    for (TRuntimeClass* last : mOrderLast)
        if (last == runtimeClass) return true;
    return false;
}

// --- Streaming ---

void TRootContainer::ReportStreamError(TIOAdapter& io, const char* what) {
    TString message;
    message.SPrintf("root container \"%s\": %s", mIdentifier.GetData(), what);
    const char* file = io.GetFileName().GetData();
    if (TAsciiInFilter* in = io.GetTextInput())
        ReportFileError(file, in->GetLineNumber(), message);
    else if (TFileObj* binary = io.GetBinaryFile())
        ReportFileErrorAtByte(file, binary->GetPos(), message);
    else
        ReportFileError(file, 0, message);
}

TError TRootContainer::Stream(TIOAdapter& io, bool merge) {
    // Checked before the first value is written, because a record with a bad ID or a foreign
    // container could not be matched to its header on loading.
    if (io.GetWriting() && !ValidateData()) {
        ReportStreamError(io, "an object has no valid ID in this container; nothing was saved");
        return kErrFail;
    }
    TStreamState state;
    state.mMerge = merge;
    TError result = StreamInit(io, state);
    if (!result) return result;
    // StreamInit may have redirected the load to a merge target from the bank, so the remaining
    // steps run on that container and not on this one. When saving, the target is this container
    // itself.
    TRootContainer* target = state.mTarget;
    if (!(result = target->StreamHeaders(io, state))) return result;
    if (!(result = target->StreamData(io, state))) return result;
    if (!(result = target->StreamExtraChecked(io))) return result;
    // This comes after all records and the extra data, so InitialiseAfterLoad sees the objects'
    // data already read. When saving, the list of created IDs is empty and nothing happens.
    target->InitialiseCreated(state);
    if (!io.GetWriting() && !ValidateData()) {
        ReportStreamError(io, "the loaded objects do not validate");
        return kErrFail;
    }
    return kErrOk;
}

TError TRootContainer::StreamInit(TIOAdapter& io, TStreamState& state) {
    bool writing = io.GetWriting();
    state.mTarget = this;
    state.mCreated.clear();
    int32_t count = 0;
    if (writing)
        for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor())
            if (!SkipObject(object)) ++count;
    if (!StreamIntChecked(io, count, "NumElements")) {
        ReportStreamError(io, "the object count (NumElements) cannot be read or written");
        return kErrFail;
    }
    // Zero is a valid count: the header and record loops then run no times, but the section
    // headers are still expected.
    if (count < 0) {
        ReportStreamError(io, "the object count (NumElements) is negative");
        return kErrFail;
    }
    state.mCount = count;
    TString identifier = writing ? mIdentifier : TString();
    if (!StreamStringChecked(io, identifier, "Identifier")) {
        ReportStreamError(io, "the identifier cannot be read or written");
        return kErrFail;
    }
    if (writing) return kErrOk;
    // From here on, errors name the container by the identifier from the file. It replaces the old
    // one even when the load merges or is redirected.
    mIdentifier = identifier;
    TRootContainerBank* bank = TRootContainerBank::GetBank();
    // A merging load adds to this container as it stands, so the identifier is neither looked up
    // nor registered. The same goes for a load without a current bank.
    if (state.mMerge || !bank) return kErrOk;
    if (TRootContainer* registered = bank->GetContainer(StrToID(identifier))) {
        // An identifier already in the bank is an error unless its holder was marked as a merge
        // target. In that case the holder receives the objects and this container gets none.
        if (!registered->mMergeTarget) {
            ReportStreamError(io, "a container with this identifier is loaded already");
            return kErrFail;
        }
        state.mTarget = registered;
        // Merging is switched on for the redirected load too, because the target may already hold
        // some of the IDs in the file, which ReadHeaderList would otherwise refuse.
        state.mMerge = true;
    } else {
        bank->Register(this, identifier);
    }
    return kErrOk;
}

void TRootContainer::StreamSectionHeader(const char* title, int number, TIOAdapter& io) {
    if (TAsciiOutFilter* out = io.GetTextOutput()) {
        TIniFile::WriteNextSectionHeader(title, *out);
    } else if (TAsciiInFilter* in = io.GetTextInput()) {
        // The title is not compared; a file that ends here fails on its
        // next value.
        TIniFile::CheckNextSectionHeader(title, *in);
    } else {
        // In binary the number stands in for the title: 1 before the headers, 2 before the data.
        // The local copy gives StreamInt something to overwrite when reading.
        int32_t read = number; // the reader does not check it
        io.StreamInt(read, title);
    }
}

TError TRootContainer::StreamHeaders(TIOAdapter& io, TStreamState& state) {
    StreamSectionHeader("Object headers", 1, io);
    return io.GetWriting() ? WriteObjectHeaders(io) : ReadObjectHeaders(io, state);
}

TError TRootContainer::StreamData(TIOAdapter& io, TStreamState& state) {
    StreamSectionHeader("Object data", 2, io);
    return io.GetWriting() ? WriteObjectData(io) : ReadObjectData(io, state);
}

TError TRootContainer::WriteObjectHeaders(TIOAdapter& io) {
    int32_t number = 0;
    TString unused;
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) {
        if (!SkipObject(object)) {
            // The numbers count saved objects only, starting at 0 without gaps, because
            // ReadHeaderList requires ObjectNum to equal its own loop index. If the second of
            // three objects is skipped, the others get 0 and 1.
            int32_t current = number++;
            io.StreamInt(current, "ObjectNum");
            TRuntimeClass* runtimeClass = object->GetRuntimeClass();
            StreamClass(io, runtimeClass, "TypeId", unused);
            int32_t id = object->GetID();
            io.StreamInt(id, "UniqueID");
        }
        EmptyLine(io); // a skipped object gets its empty line too
        if (io.IsBad()) {
            ReportStreamError(io, "writing the object headers failed");
            return kErrFail;
        }
    }
    return kErrOk;
}

TError TRootContainer::ReadObjectHeaders(TIOAdapter& io, TStreamState& state) {
    TLibVector<TObjectHeader> headers;
    const bool complete = ReadHeaderList(io, state, headers);
    // A hash puts each new object first in its bucket, and its walk wrote
    // each bucket's objects in chain order: creating them last first gives
    // the chains back in the order they were written, so a loaded container
    // saves again to the same bytes. The headers read before a bad one are
    // created all the same, as they were before the error.
    const bool newestFirst = GetType() == 1;
    bool created = true;
    TString message;
    for (size_t n = 0; n < headers.size(); ++n) {
        // With three headers and newestFirst set, the objects are created from headers 2, 1 and 0;
        // otherwise from 0, 1 and 2. The order of mCreated, and so of the later
        // InitialiseAfterLoad calls, follows the order of creation.
        const TObjectHeader& header = headers[newestFirst ? headers.size() - 1 - n : n];
        if (!AddNewObject(header.mClass, header.mID)) {
            ReportStreamError(io, message.SPrintf("object header %d: class %s cannot be created", header.mIndex,
                                                  header.mClass->mName.GetData()));
            // A class that cannot be created does not end the loop: the remaining headers are
            // still tried, so that one load reports each such class. The step then fails as a
            // whole, before any record is read.
            created = false;
            continue;
        }
        state.mCreated.push_back(header.mID);
    }
    return complete && created ? kErrOk : kErrFail;
}

bool TRootContainer::ReadHeaderList(TIOAdapter& io, TStreamState& state, TLibVector<TObjectHeader>& headers) {
    TLibSet<int> seen;
    TString message;
    // Nothing is created in this loop; it only checks and collects. Creation has to wait until the
    // list is complete, because a hash container needs the last header first.
    for (int i = 0; i < state.mCount; ++i) {
        Tick();
        int32_t number = -1;
        int32_t id = -1;
        TRuntimeClass* runtimeClass = nullptr;
        TString type;
        if (!StreamIntChecked(io, number, "ObjectNum") || !StreamClass(io, runtimeClass, "TypeId", type) ||
            !StreamIntChecked(io, id, "UniqueID")) {
            ReportStreamError(io, message.SPrintf("object header %d cannot be read", i));
            return false;
        }
        // A number out of sequence shows that the reader has lost its place or that the file was
        // altered, so reading stops before a wrong class or ID is used.
        if (number != i) {
            ReportStreamError(io, message.SPrintf("object header %d has ObjectNum %d", i, number));
            return false;
        }
        if (!runtimeClass) {
            ReportStreamError(io, message.SPrintf("object header %d names an unknown %s", i, type.GetData()));
            return false;
        }
        if (id < 0) {
            ReportStreamError(io, message.SPrintf("object header %d has the negative UniqueID %d", i, id));
            return false;
        }
        // GetObject below cannot notice a repeat within the file, since none of these objects
        // exists yet. The set does, and it applies to merging loads as well.
        if (!seen.insert(id).second) {
            ReportStreamError(io, message.SPrintf("object header %d repeats the UniqueID %d", i, id));
            return false;
        }
        if (GetObject(id)) {
            // The existing object gets no header entry, so it is not created again and
            // InitialiseAfterLoad is not called for it. Its record is still in the file, however,
            // and ReadObjectData reads it into the existing object, whose class must match.
            if (state.mMerge) continue; // the object already there stays
            ReportStreamError(io, message.SPrintf("object header %d: UniqueID %d is in the container already", i, id));
            return false;
        }
        headers.push_back({runtimeClass, id, i});
    }
    return true;
}

TError TRootContainer::WriteOneObjectData(TIOAdapter& io, TRootObject* object) {
    Tick();
    TRuntimeClass* runtimeClass = object->GetRuntimeClass();
    TString unused;
    StreamClass(io, runtimeClass, "TypeID", unused);
    int32_t id = object->GetID();
    io.StreamInt(id, "UniqueID");
    // The object writes its own record directly to the file or text filter behind the adapter, so
    // its result is checked apart from the adapter's state, which is tested afterwards.
    TError result =
        io.GetBinaryFile() ? object->WriteBinary(*io.GetBinaryFile()) : object->WriteAscii(*io.GetTextOutput());
    EmptyLine(io);
    TString message;
    if (!result) {
        ReportStreamError(io, message.SPrintf("object %d cannot be written", id));
        return result;
    }
    if (io.IsBad()) {
        ReportStreamError(io, message.SPrintf("writing object %d failed", id));
        return kErrFail;
    }
    return kErrOk;
}

TError TRootContainer::WriteObjectData(TIOAdapter& io) {
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) {
        // The first pass writes the objects whose class is not ordered last. The second then goes
        // through mOrderLast in list order: with classes A and B listed, the file ends with the A
        // objects followed by the B objects. Records may differ in order from the headers because
        // reading finds each object by its ID.
        if (SkipObject(object) || IsOrderLast(object->GetRuntimeClass())) continue;
        TError result = WriteOneObjectData(io, object);
        if (!result) return result;
    }
    for (TRuntimeClass* last : mOrderLast) {
        for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) {
            if (SkipObject(object) || object->GetRuntimeClass() != last) continue;
            TError result = WriteOneObjectData(io, object);
            if (!result) return result;
        }
    }
    return kErrOk;
}

TError TRootContainer::ReadObjectData(TIOAdapter& io, TStreamState& state) {
    TString message;
    // The loop runs for the full count from the file and not for the number of objects created,
    // because objects already present in a merge have records here too.
    for (int i = 0; i < state.mCount; ++i) {
        Tick();
        int32_t id = -1;
        TRuntimeClass* runtimeClass = nullptr;
        TString type;
        if (!StreamClass(io, runtimeClass, "TypeID", type) || !StreamIntChecked(io, id, "UniqueID")) {
            ReportStreamError(io, message.SPrintf("object record %d cannot be read", i));
            return kErrFail;
        }
        // The ID decides which object receives the record, so the header step must have come
        // first. An ID without an object is an error, since the length of its record is not known
        // and it cannot be passed over.
        TRootObject* object = GetObject(id);
        if (!object) {
            ReportStreamError(io, message.SPrintf("object record %d: no object has the UniqueID %d", i, id));
            return kErrFail;
        }
        // Reading a record with another class's reader would take the wrong number of values and
        // upset everything after it. An unknown class arrives here as null and fails the same
        // comparison.
        if (runtimeClass != object->GetRuntimeClass()) {
            ReportStreamError(io, message.SPrintf("object record %d (UniqueID %d): %s does not match the class %s", i,
                                                  id, type.GetData(), object->GetRuntimeClass()->mName.GetData()));
            return kErrFail;
        }
        TError result =
            io.GetBinaryFile() ? object->ReadBinary(*io.GetBinaryFile()) : object->ReadAscii(*io.GetTextInput());
        if (!result) {
            const char* text = ResourceErrorFormat("Could not read root container %s", mIdentifier.GetData());
            // The failure is reported twice: once as a resource error about the container, and
            // once as a stream error that adds the file, the place and the record.
            ReportResourceError("format", text);
            ReportStreamError(io, message.SPrintf("Could not read root container %s: object record %d (UniqueID %d)",
                                                  mIdentifier.GetData(), i, id));
            return result;
        }
        // An object's reader can return success although the stream ended inside its record, so
        // the adapter is asked as well.
        if (io.IsBad()) {
            ReportStreamError(io, message.SPrintf("object record %d (UniqueID %d) is cut short", i, id));
            return kErrFail;
        }
    }
    return kErrOk;
}

TError TRootContainer::StreamExtraChecked(TIOAdapter& io) {
    StreamExtra(io);
    // StreamExtra returns nothing, so the adapter's state is the only sign of failure. An override
    // has to leave a problem there for the load or save to fail.
    if (!io.IsBad()) return kErrOk;
    ReportStreamError(io, "the extra data cannot be read or written");
    return kErrFail;
}

void TRootContainer::InitialiseCreated(TStreamState& state) {
    for (int id : state.mCreated)
        if (TRootObject* object = GetObject(id)) object->InitialiseAfterLoad();
}

// --- Files ---

TError TRootContainer::Load(const TString& fileName, int form, bool merge) {
    return DoLoadSave(fileName, false, form, merge);
}

TError TRootContainer::Save(const TString& fileName, int form, bool merge) {
    return DoLoadSave(fileName, true, form, merge);
}

TError TRootContainer::DoLoadSave(const TString& fileName, bool writing, int form, bool merge) {
    TRootContainerFile file;
    if (!file.Open(fileName, writing, form)) return kErrFail;
    TError result = Stream(file.GetAdapter(), merge);
    if (!result) return result; // the file closes (and a temporary goes) with it
    // Commit is reached only after the whole stream succeeded, and its own failure turns the
    // result into an error, so a save does not count as done before its file is in place.
    return file.Commit() ? result : TError(kErrFail);
}

TError TRootContainer::MultiLoad(TLibVector<TRootContainer*>& containers, TLibVector<TString>& fileNames, int form,
                                 bool merge) {
    return DoMultiLoadSave(containers, fileNames, false, form, merge);
}

TError TRootContainer::MultiSave(TLibVector<TRootContainer*>& containers, TLibVector<TString>& fileNames, int form,
                                 bool merge) {
    return DoMultiLoadSave(containers, fileNames, true, form, merge);
}

// The arguments are evaluated only when a callback is set. The do-while makes the macro a single
// statement, so it can stand in an unbraced if.
#define ROOT_REPORT(...)                                                                                               \
    do {                                                                                                               \
        if (ReportCallback) ReportCallback(__VA_ARGS__);                                                               \
    } while (0)

// Each step runs over all containers before the next starts. Every file
// opened is closed on every path; saved files replace their targets only
// once all of them were written in full.
TError TRootContainer::DoMultiLoadSave(TLibVector<TRootContainer*>& containers, TLibVector<TString>& fileNames,
                                       bool writing, int form, bool merge) {
    const char* word = writing ? "Saving" : "Loading";
    if (containers.size() != fileNames.size()) {
        TracewellDebugPrintf("Error: %s %zu root containers with %zu file names\n", word, containers.size(),
                             fileNames.size());
        return kErrFail;
    }
    size_t count = containers.size();
    TLibVector<std::unique_ptr<TRootContainerFile>> files;
    TLibVector<TStreamState> states(count);
    // All files are opened before any container is touched, so when loading, one file that cannot
    // be opened leaves the containers unchanged.
    for (size_t i = 0; i < count; ++i) {
        files.emplace_back(new TRootContainerFile);
        if (!files[i]->Open(fileNames[i], writing, form)) return kErrFail;
    }
    if (writing) {
        for (size_t i = 0; i < count; ++i) {
            ROOT_REPORT("Validating %s", containers[i]->mIdentifier.GetData());
            // All containers are validated before the first value is streamed, so one invalid
            // container stops the save for the whole group.
            if (!containers[i]->ValidateData()) {
                containers[i]->ReportStreamError(files[i]->GetAdapter(),
                                                 "an object has no valid ID; nothing was saved");
                return kErrFail;
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        ROOT_REPORT("Initialising %s", containers[i]->mIdentifier.GetData());
        states[i].mMerge = merge;
        // Each container gets its own state, and mTarget may differ from containers[i] afterwards.
        // The steps below therefore work on the target.
        TError result = containers[i]->StreamInit(files[i]->GetAdapter(), states[i]);
        if (!result) return result;
    }
    for (size_t i = 0; i < count; ++i) {
        ROOT_REPORT("Creating %s", states[i].mTarget->mIdentifier.GetData());
        // The objects of all containers exist once this loop ends, so a record read in the next
        // loop can refer to an object in any container of the group, whatever their order in the
        // list.
        if (!states[i].mTarget->StreamHeaders(files[i]->GetAdapter(), states[i])) return kErrFail;
    }
    for (size_t i = 0; i < count; ++i) {
        ROOT_REPORT("%s %s", word, states[i].mTarget->mIdentifier.GetData());
        if (!states[i].mTarget->StreamData(files[i]->GetAdapter(), states[i])) return kErrFail;
    }
    for (size_t i = 0; i < count; ++i) {
        ROOT_REPORT("%s extra %s", word, states[i].mTarget->mIdentifier.GetData());
        if (!states[i].mTarget->StreamExtraChecked(files[i]->GetAdapter())) return kErrFail;
    }
    // Initialisation waits until the records and extra data of the whole group are read, so an
    // object may use others from any of these containers. Validation follows, because
    // InitialiseAfterLoad can still change what a container holds.
    if (!writing) {
        for (size_t i = 0; i < count; ++i) {
            ROOT_REPORT("Post-initialising %s", states[i].mTarget->mIdentifier.GetData());
            states[i].mTarget->InitialiseCreated(states[i]);
        }
        for (size_t i = 0; i < count; ++i) {
            ROOT_REPORT("Validating %s", containers[i]->mIdentifier.GetData());
            if (!containers[i]->ValidateData()) {
                containers[i]->ReportStreamError(files[i]->GetAdapter(), "the loaded objects do not validate");
                return kErrFail;
            }
        }
    }
    for (auto& file : files)
        if (!file->Finish()) return kErrFail;
    for (auto& file : files)
        if (!file->Replace()) return kErrFail;
    ROOT_REPORT("Successfully completed %s", word);
    return kErrOk;
}
