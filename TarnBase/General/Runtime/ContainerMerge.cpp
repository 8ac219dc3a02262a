// Whole-container tools of TRootContainer: copying an object's state through
// its own streaming, merging and copying containers with their references
// redirected, checksums of the save data, and two diagnostic reports.
//
// While a merge or copy runs, each source container answers ObjectToID with
// the new IDs (its ID map) and the bank maps each source container ID to its
// destination's, so a persistent class that writes a reference as container
// ID and object ID, and reads it back through the bank, lands on the copies.
#include <cstdio>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/ChecksumFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Files/ZlibFilter.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/RootContainer.h"
#include "TarnBase/General/Runtime/RootContainerBank.h"
#include "TarnBase/Maths/RandomFastBits.h"

namespace {

// The reference checksum of the running Checksum.
uint32_t gReferenceSum = 0;
uint32_t gReferenceCounter = 0;

// Mixes one written reference into the sum with the running counter, as the
// checksum filter mixes each word of data.
void ReferenceChecksum(TRootObject* object) {
    uint32_t counter = ++gReferenceCounter;
    uint32_t id = object ? static_cast<uint32_t>(object->GetID()) : 0;
    gReferenceSum += TFastBits::GetFastBits(counter) ^ TFastBits::GetFastBits(id);
}

void MapContainers(TRootContainer* from, TRootContainer* to) {
    if (TRootContainerBank* bank = TRootContainerBank::GetBank())
        bank->SetBankMapping(static_cast<int>(from->GetContainerID()), static_cast<int>(to->GetContainerID()));
}

void UnmapContainer(TRootContainer* from) {
    if (TRootContainerBank* bank = TRootContainerBank::GetBank())
        bank->ClearBankMapping(static_cast<int>(from->GetContainerID()));
}
} // namespace

// The copy buffer is local to each call, so that a streaming routine may
// itself copy objects.
void TRootContainer::CopyObject(TRootObject* source, TRootObject* destination, bool text) {
    if (!source || !destination) return;
    TManagedFileBuf written;
    written.Open(TFileObj::FlagWriteable, 0x8000);
    if (text) {
        TAsciiOutFilter out;
        if (out.Open(&written)) {
            source->WriteAscii(out);
            out.CloseLayer();
        }
    } else {
        source->WriteBinary(written);
    }
    int length = written.GetPos();
    if (length > 0) {
        TFixedFileBuf reader;
        reader.Open(written.GetBuffer(), length, TFileObj::FlagReadable);
        if (text) {
            TAsciiInFilter in;
            if (in.Open(&reader)) {
                destination->ReadAscii(in);
                in.CloseLayer();
            }
        } else {
            destination->ReadBinary(reader);
        }
        reader.Close();
    }
    written.Close();
}

void TRootContainer::Merge(TLibVector<TRootContainer*>& sources, TLibSet<TRootObject*>** excluded, bool text,
                           TLibMap<TRootObject*, TRootObject*>* copies) {
    auto isExcluded = [&](size_t i, TRootObject* object) {
        return excluded && excluded[i] && excluded[i]->count(object) != 0;
    };
    for (TRootContainer* source : sources) MapContainers(source, this);
    // Every object is created before any is copied, so references between
    // the merged objects resolve whatever order they are copied in.
    TLibVector<TLibMap<int, int>> idMaps(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        TRootContainer* source = sources[i];
        for (source->ResetCursor(); TRootObject* object = source->GetCursor(); source->NextCursor()) {
            if (isExcluded(i, object)) continue;
            int id = AllocateID();
            if (AddNewObject(object->GetRuntimeClass(), id)) idMaps[i][object->GetID()] = id;
        }
        source->SetIdMap(&idMaps[i]);
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        TRootContainer* source = sources[i];
        for (source->ResetCursor(); TRootObject* object = source->GetCursor(); source->NextCursor()) {
            auto mapped = idMaps[i].find(object->GetID());
            if (isExcluded(i, object) || mapped == idMaps[i].end()) continue;
            TRootObject* copy = GetObject(mapped->second);
            CopyObject(object, copy, text);
            if (copies) (*copies)[object] = copy;
        }
    }
    for (TRootContainer* source : sources) {
        source->SetIdMap(nullptr);
        UnmapContainer(source);
    }
}

void TRootContainer::CopyRootContainers(TLibMap<TRootContainer*, TRootContainer*>& pairs) {
    for (auto& pair : pairs) MapContainers(pair.first, pair.second);
    TLibVector<TLibMap<int, int>> idMaps(pairs.size());
    TLibVector<TLibVector<TRootObject*>> objects(pairs.size());
    size_t i = 0;
    for (auto& pair : pairs) {
        pair.first->GetObjectsOfClass(TRootObject::GetRuntimeClassStatic(), objects[i]);
        for (TRootObject* object : objects[i]) {
            int id = pair.second->AllocateID();
            if (pair.second->AddNewObject(object->GetRuntimeClass(), id)) idMaps[i][object->GetID()] = id;
        }
        pair.first->SetIdMap(&idMaps[i]);
        ++i;
    }
    i = 0;
    for (auto& pair : pairs) {
        for (TRootObject* object : objects[i]) {
            auto mapped = idMaps[i].find(object->GetID());
            if (mapped != idMaps[i].end()) CopyObject(object, pair.second->GetObject(mapped->second), false);
        }
        ++i;
    }
    for (auto& pair : pairs) {
        pair.first->SetIdMap(nullptr);
        UnmapContainer(pair.first);
    }
}

void TRootContainer::Checksum(int& referenceSum, int& dataSum, int form) {
    TRootPointerCallback previous = WritePtrCallback;
    WritePtrCallback = ReferenceChecksum;
    gReferenceSum = 0;
    gReferenceCounter = 0;
    TChecksumFilter sum;
    sum.Open();
    if (form == FormBinary) {
        TIOAdapter io(&sum, true);
        Stream(io, false);
    } else if (form == FormText) {
        TAsciiOutFilter out;
        if (out.Open(&sum)) {
            TIOAdapter io(&out);
            Stream(io, false);
            out.Close();
        }
    } else if (form == FormCompressed) {
        TDeflateFilter deflate;
        if (deflate.Open(&sum, 6)) {
            TIOAdapter io(&deflate, true);
            Stream(io, false);
            deflate.Close();
        }
    }
    sum.Close();
    referenceSum = static_cast<int>(gReferenceSum);
    dataSum = static_cast<int>(sum.GetChecksum());
    WritePtrCallback = previous;
}

void TRootContainer::TrackStats(const char* fileName) {
    TRealFile file;
    if (!fileName || !file.Open(TString(fileName), TFileObj::FlagOpen | TFileObj::FlagWriteable)) {
        TracewellDebugPrintf("Error in %s: cannot write the stream-size report\n", fileName ? fileName : "<unnamed>");
        return;
    }
    TAsciiOutFilter out;
    if (!out.Open(&file)) return; // a failed open closes the file
    TNullFile counter;
    counter.Open();
    // By class name, so that the report comes out the same each time.
    TLibMap<TString, TRootTrack> perClass;
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) {
        TRootTrack track;
        TRootTrack::SetGlobalTracking(&track);
        counter.Seek(0, TFileObj::SeekStart);
        object->WriteBinary(counter);
        TRootTrack::SetGlobalTracking(nullptr);
        TRootTrack& stats = perClass[object->GetRuntimeClass()->mName];
        stats.AddInstance(counter.GetPos());
        stats.Combine(track);
    }
    for (auto& entry : perClass) entry.second.Output(entry.first, out, true, false);
    out << "\n";
    for (auto& entry : perClass) entry.second.Output(entry.first, out, false, true);
    counter.Close();
    out.Close();
}

void TRootContainer::DumpObjectCounts(const char* fileName) {
    std::FILE* file = fileName ? std::fopen(fileName, "w") : nullptr;
    if (!file) return;
    TLibMap<TString, int> counts;
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) ++counts[object->GetRuntimeClass()->mName];
    for (auto& entry : counts) std::fprintf(file, "%s=%d\n", entry.first.GetData(), entry.second);
    std::fclose(file);
}
