/*
 * Supplies the empty streaming bodies that subclasses build on, copies an object by streaming it
 * through memory, and sums and prints tracked sizes. A copy therefore carries over only what the
 * class writes in binary and reads back.
 */
#include "TarnBase/General/Runtime/RootObject.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

TRuntimeClass TRootObject::ClassTRootObject("TRootObject", nullptr, nullptr);

TRootTrack* TRootTrack::GlobalTrack = nullptr;

TError TRootObject::ReadBinary(TFileObj& file) { return kErrOk; }
TError TRootObject::WriteBinary(TFileObj& file) { return kErrOk; }
TError TRootObject::ReadAscii(TAsciiInFilter& in) { return kErrOk; }
TError TRootObject::WriteAscii(TAsciiOutFilter& out) { return kErrOk; }

TError TIOObject::ReadBinary(TFileObj& file) { return kErrOk; }
TError TIOObject::WriteBinary(TFileObj& file) { return kErrOk; }
TError TIOObject::ReadAscii(TAsciiInFilter& in) { return kErrOk; }
TError TIOObject::WriteAscii(TAsciiOutFilter& out) { return kErrOk; }

// The buffer is local to each call, so a streaming routine may itself make
// copies.
TRootObject* TRootObject::MakeCopy(TRootObject* source) {
    if (!source) return nullptr;
    TRootObject* copy = source->GetRuntimeClass()->CreateObject();
    if (!copy) return nullptr;
    TManagedFileBuf written;
    written.Open(TFileObj::FlagWriteable, 8192);
    source->WriteBinary(written);
    int length = written.GetPos();
    // A class that writes nothing skips the read, and its copy stays as CreateObject made it.
    if (length != 0) {
        TFixedFileBuf reader;
        reader.Open(written.GetBuffer(), length, TFileObj::FlagReadable);
        copy->ReadBinary(reader);
        reader.Close();
    }
    // Closed only after the reader, which was opened on this buffer.
    written.Close();
    return copy;
}

void TRootTrack::Combine(const TRootTrack& other) {
    // A name not yet present starts at 0, so {a: 3} combined with {a: 2, b: 5} gives {a: 5, b: 5}.
    for (const auto& entry : other.mSizes) mSizes[entry.first] += entry.second;
}

void TRootTrack::Output(const char* prefix, TAsciiOutFilter& out, bool summary, bool details) const {
    if (summary) {
        // mTotal is fed by AddInstance alone, so it need not equal the sum of the sizes listed
        // below.
        out << prefix << ", " << mInstances << ", " << mTotal << "\n";
    }
    if (details) {
        for (const auto& entry : mSizes) out << prefix << "::" << entry.first << ", " << entry.second << "\n";
    }
}
