#pragma once
// The header of a compiled resource file ("CRES"): whether the file was
// written to its end, the time of the source it was compiled from and the
// resources it depended on with their times then. Little-endian:
//   0 "CRES", 4 completion word (0xFFFFFFFF while written, 1 when complete),
//   8 source time, 16 record count N, 20 N x {identifier, time},
//   then the versioned resource data.
// A binary source file starts with "BSRC" in place of a header.
#include <cstdint>

#include "TarnBase/Files/FileTime.h"
#include "TarnBase/General/LibContainers.h"

class TFileObj;
class TResource;
class TResourceBank_I;
class TResourceBankEntry_I;
class TResourceManager_I;

struct TCompiledDependencyRecord {
    uint32_t mID;    // StrToID of the dependency's entry name
    TFileTime mTime; // the dependency file's time when recorded
};

class TCompiledResourceFileHeader {
public:
    static const uint32_t sm_uiMagicNumberForCompiledResource; // "CRES"
    static const uint32_t sm_uiCompiledResourceHeaderVersion;  // 1
    static const uint32_t sm_uiBinarySourceMarker;             // "BSRC"
    static constexpr uint32_t kIncomplete = 0xFFFFFFFFu;
    static constexpr int kFixedSize = 20;
    static constexpr int kRecordSize = 12;

    // Writes the header with the completion word 0xFFFFFFFF; the file stays
    // open after it. False when no binary layer can be opened on it.
    bool SaveBinary(TFileObj* file);
    // Marks a fully written file: 1 at offset 4.
    static bool WriteFileCompleteFlag(TFileObj* file);
    // Reads a header, appending its records. False (reported) for a file
    // that is not "CRES", not complete, of another version, or whose record
    // count claims more bytes than the file holds.
    bool LoadBinary(TFileObj* file);
    // Records the kind-1 dependencies of the resource that some bank knows.
    void CopyDependenciesFromResource(TResource* resource, TResourceManager_I& manager);
    // Adds the entry (sorted by identifier, once) with its bank's file time.
    void AddDependency(TResourceBank_I* bank, TResourceBankEntry_I* entry);

    TFileTime mSourceTime;
    TLibVector<TCompiledDependencyRecord> mDependencies;
};
