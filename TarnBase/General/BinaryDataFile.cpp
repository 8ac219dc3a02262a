/*
 * Reads a length-prefixed block into memory owned by the resource and writes it back in the same
 * form. Load drops the old block first and sets the members only after a complete read, so a
 * failed load leaves an empty resource. The block comes from the shared allocator and goes back to
 * it in Unallocate.
 */
#include "TarnBase/General/BinaryDataFile.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdio>

TBinaryDataFileFactory TBinaryDataFile::mFactory;

namespace {

// Assembles the value byte by byte, so the host's byte order does not matter: 01 02 00 00 gives
// 513.
bool ReadLength(TFileObj* file, uint32_t& length) {
    unsigned char bytes[4];
    if (file->Read(bytes, 4) != 4) return false;
    length = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

TError LoadFailure(TFileObj* file, const char* why) {
    char text[512];
    std::snprintf(text, sizeof text, "TBinaryDataFile: %s: %s\n", file->GetFileName().GetData(), why);
    OutputDebugStringA(text);
    return TError(kErrFail);
}

} // namespace

TBinaryDataFile::~TBinaryDataFile() { Unallocate(); }

void TBinaryDataFile::Unallocate() {
    if (mStart) GetAllocatorInstance().Unalloc(mStart);
    mStart = mCursor = nullptr;
    mSize = 0;
}

TError TBinaryDataFile::Load(TFileObj* file) {
    Unallocate();
    uint32_t length = 0;
    if (!ReadLength(file, length)) return LoadFailure(file, "no length");
    // An empty block is a success with null data pointers.
    if (length == 0) return TError(kErrOk);
    // A broken length must not make us allocate far more than the file holds.
    int total = file->Length();
    int position = file->GetPos();
    // Skipped when the file reports a negative length or position. With 100 bytes in the file and
    // 4 read, a length of 97 fails because 96 remain.
    if (total >= 0 && position >= 0 && length > static_cast<uint32_t>(total - position))
        return LoadFailure(file, "length runs past the end of the file");
    // Read takes its count as an int.
    if (length > 0x7FFFFFFFu) return LoadFailure(file, "length too large");
    unsigned char* block = GetAllocatorInstance().Alloc(length);
    if (file->Read(block, static_cast<int>(length)) != static_cast<int>(length)) {
        GetAllocatorInstance().Unalloc(block);
        return LoadFailure(file, "file ends inside the data");
    }
    mStart = mCursor = block;
    mSize = length;
    return TError(kErrOk);
}

TError TBinaryDataFile::SaveBinary(TFileObj* file) {
    unsigned char bytes[4] = {static_cast<unsigned char>(mSize), static_cast<unsigned char>(mSize >> 8),
                              static_cast<unsigned char>(mSize >> 16), static_cast<unsigned char>(mSize >> 24)};
    if (!file->Write(bytes, 4)) return TError(kErrFail);
    // An empty resource writes just the four length bytes.
    if (mSize > 0 && !file->Write(mStart, static_cast<int>(mSize))) return TError(kErrFail);
    return TError(kErrOk);
}
