/*
 * Writes, checks and reads the header at the front of a compiled resource file and gathers its
 * dependency records. Saving takes two steps: SaveBinary puts down a completion word that marks
 * the file as unfinished, and WriteFileCompleteFlag replaces that word once the data behind the
 * header has been written. LoadBinary refuses a file whose word was never replaced. AddDependency
 * keeps mDependencies sorted, and the records are written and read back in list order.
 */
#include "TarnBase/Resources/CompiledResourceFile.h"

#include <algorithm>
#include <cstring>

#include "TarnBase/Files/BinaryFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"

namespace {
uint32_t FourCC(const char* text) {
    uint32_t value = 0;
    std::memcpy(&value, text, 4); // the bytes as they stand in the file
    return value;
}
} // namespace

const uint32_t TCompiledResourceFileHeader::sm_uiMagicNumberForCompiledResource = FourCC("CRES");
const uint32_t TCompiledResourceFileHeader::sm_uiCompiledResourceHeaderVersion = 1;
const uint32_t TCompiledResourceFileHeader::sm_uiBinarySourceMarker = FourCC("BSRC");

bool TCompiledResourceFileHeader::SaveBinary(TFileObj* file) {
    TBinaryOutFilter out;
    if (!file || !out.Open(file)) return false;
    out << static_cast<unsigned int>(sm_uiMagicNumberForCompiledResource) << static_cast<unsigned int>(kIncomplete);
    mSourceTime.WriteBinary(out);
    out << static_cast<unsigned int>(mDependencies.size());
    for (const TCompiledDependencyRecord& record : mDependencies) {
        out << static_cast<unsigned int>(record.mID);
        record.mTime.WriteBinary(out);
    }
    out.CloseLayer();
    return true;
}

bool TCompiledResourceFileHeader::WriteFileCompleteFlag(TFileObj* file) {
    // The seek goes to byte 4 of the file itself, not of the current position, so the header must
    // begin at byte 0.
    if (!file || !file->Seek(4, TFileObj::SeekStart)) return false;
    // The version is stored as one byte and three zeros, so it must stay below 256: version 1
    // becomes 01 00 00 00.
    unsigned char bytes[4] = {static_cast<unsigned char>(sm_uiCompiledResourceHeaderVersion), 0, 0, 0};
    return file->Write(bytes, 4);
}

bool TCompiledResourceFileHeader::LoadBinary(TFileObj* file) {
    if (!file) return false;
    const char* name = file->GetFileName();
    int start = file->GetPos();
    if (file->Length() - start < kFixedSize) {
        ReportFileErrorAtByte(name, start, "compiled resource header cut short");
        return false;
    }
    TBinaryInFilter in;
    if (!in.Open(file)) return false;
    unsigned int magic = 0, complete = 0;
    in >> magic >> complete;
    const char* refusal = nullptr;
    // kIncomplete also differs from the current version, so it is tested first; otherwise an
    // unfinished file would be reported as one of another version.
    if (magic != sm_uiMagicNumberForCompiledResource)
        refusal = magic == sm_uiBinarySourceMarker ? "binary source (\"BSRC\"), not a compiled resource"
                                                   : "not a compiled resource (no \"CRES\")";
    else if (complete == kIncomplete)
        refusal = "compiled resource was not written to its end";
    else if (complete != sm_uiCompiledResourceHeaderVersion)
        refusal = "compiled resource header of another version";
    if (refusal) {
        in.CloseLayer();
        ReportFileErrorAtByte(name, start, refusal);
        return false;
    }
    mSourceTime.ReadBinary(in);
    unsigned int count = 0;
    in >> count;
    int left = file->Length() - file->GetPos();
    // Dividing the bytes left avoids the overflow that multiplying a huge count by 12 could cause.
    // With 30 bytes left, 30 / 12 leaves room for 2 records, so a count of 3 is refused before any
    // record is appended.
    if (count > static_cast<unsigned int>(left / kRecordSize)) {
        in.CloseLayer();
        TString what;
        what.SPrintf("compiled resource header claims %u dependency records, more than the %d bytes left", count, left);
        ReportFileErrorAtByte(name, start + 16, what);
        return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        TCompiledDependencyRecord record{0, TFileTime()};
        unsigned int id = 0;
        in >> id;
        record.mID = id;
        record.mTime.ReadBinary(in);
        mDependencies.push_back(record);
    }
    in.CloseLayer();
    return true;
}

void TCompiledResourceFileHeader::CopyDependenciesFromResource(TResource* resource, TResourceManager_I& manager) {
    if (!resource) return;
    TLibVector<TDependency> dependencies;
    resource->GetDependencies(dependencies);
    for (const TDependency& dependency : dependencies) {
        if (dependency.mKind != 1) continue;
        TResourceBank_I* bank = nullptr;
        TResourceBankEntry_I* entry = manager.FindBankEntry(dependency.mID, &bank, 0);
        if (entry && bank) AddDependency(bank, entry);
    }
}

void TCompiledResourceFileHeader::AddDependency(TResourceBank_I* bank, TResourceBankEntry_I* entry) {
    if (!bank || !entry) return;
    uint32_t id = TResource::StrToID(entry->GetName());
    // With records 10 and 30, identifier 20 goes in at index 1, while a second 30 is found and
    // keeps the time first recorded. The binary search needs the list to be sorted already,
    // including records that LoadBinary appended.
    auto at = std::lower_bound(mDependencies.begin(), mDependencies.end(), id,
                               [](const TCompiledDependencyRecord& record, uint32_t key) { return record.mID < key; });
    if (at != mDependencies.end() && at->mID == id) return;
    mDependencies.insert(at, TCompiledDependencyRecord{id, bank->GetEntryFileTime(entry)});
}
