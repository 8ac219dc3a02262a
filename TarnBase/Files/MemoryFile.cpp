/*
 * Implements three file objects with no disk file behind them; the first two share the seek
 * arithmetic of SeekTarget. Each refuses a second Open while it is open, and Close leaves data and
 * position as they are. Reads, writes and seeks move one shared position. The fixed block marks
 * its end one past its size, the growing buffer at its length, and the null file only adds up byte
 * counts.
 */
#include "TarnBase/Files/MemoryFile.h"

#include <climits>
#include <cstring>

const TFileObj::TFileName TFixedFileBuf::FileName("FixedFileBuf");
const TFileObj::TFileName TManagedFileBuf::FileName("ManagedFileBuf");
const TFileObj::TFileName TNullFile::FileName("NullFile");

namespace {

// The target of a seek on a memory file of `length` bytes.
long long SeekTarget(int offset, TFileObj::TSeekMode mode, int position, int length) {
    // Worked out in long long, since position plus offset may not fit an int. From the end the
    // offset counts backwards: with a length of 10, offset 1 gives 9, the last byte.
    switch (mode) {
    case TFileObj::SeekCurrent: return static_cast<long long>(position) + offset;
    case TFileObj::SeekEnd: return static_cast<long long>(length) - offset;
    default: return offset;
    }
}

} // namespace

// --- TFixedFileBuf ---

bool TFixedFileBuf::Open(unsigned char* data, int size, uint32_t mode) {
    if (IsOpen() || size < 0 || (size > 0 && !data)) return false;
    SetFlags(FlagOpen | ((mode & FlagReadable) ? FlagReadable : FlagWriteable));
    mData = data;
    mSize = size;
    mPosition = 0;
    return true;
}

bool TFixedFileBuf::Close() {
    ClearOpen();
    return true;
}

int TFixedFileBuf::Read(void* dst, int count) {
    if (count <= 0 || mPosition > mSize) return 0;
    int left = mSize - mPosition;
    int n = count < left ? count : left;
    if (n > 0) std::memcpy(dst, mData + mPosition, static_cast<size_t>(n));
    // With size 10 and position 8, asking for 5 copies 2 and sets the position to 11, which AtEOF
    // looks for; asking for exactly 2 stops at 10, not yet the end.
    mPosition = count > left ? mSize + 1 : mPosition + n;
    return n;
}

bool TFixedFileBuf::Write(const void* src, int count) {
    if (count < 0 || mPosition > mSize || count > mSize - mPosition) return false;
    if (count > 0) std::memcpy(mData + mPosition, src, static_cast<size_t>(count));
    mPosition += count;
    return true;
}

bool TFixedFileBuf::Seek(int offset, TSeekMode mode) {
    long long target = SeekTarget(offset, mode, mPosition, mSize);
    if (target < 0 || target >= mSize) return false;
    mPosition = static_cast<int>(target);
    return true;
}

// --- TManagedFileBuf ---

TManagedFileBuf::~TManagedFileBuf() {
    if (mBuffer) GetAllocatorInstance().Unalloc(mBuffer);
}

bool TManagedFileBuf::Open(uint32_t mode, int size) {
    if (IsOpen()) return false;
    uint32_t flags = FlagOpen;
    if (mode & FlagReadable) flags |= FlagReadable;
    if (mode & FlagWriteable) flags |= FlagWriteable;
    // Done before SetFlags, so a failed resize leaves the file closed.
    if ((mode & FlagWriteable) && !Resize(size)) return false;
    SetFlags(flags);
    mPosition = 0;
    return true;
}

bool TManagedFileBuf::Close() {
    ClearOpen();
    return true;
}

int TManagedFileBuf::Read(void* dst, int count) {
    int left = mLength - mPosition;
    if (count <= 0 || left <= 0) return 0;
    int n = count < left ? count : left;
    std::memcpy(dst, mBuffer + mPosition, static_cast<size_t>(n));
    mPosition += n;
    return n;
}

bool TManagedFileBuf::Write(const void* src, int count) {
    if (count < 0 || count > INT_MAX - mPosition) return false;
    if (!Resize(mPosition + count)) return false;
    if (count > 0) std::memcpy(mBuffer + mPosition, src, static_cast<size_t>(count));
    mPosition += count;
    return true;
}

bool TManagedFileBuf::Seek(int offset, TSeekMode mode) {
    long long target = SeekTarget(offset, mode, mPosition, mLength);
    if (target < 0 || target >= mLength) return false;
    mPosition = static_cast<int>(target);
    return true;
}

bool TManagedFileBuf::Resize(int length) {
    if (length < 0) return false;
    if (mCapacity < length) {
        // A capacity of 1 would stay 1 under * 3 / 2, so growth starts from 256: a length of 600
        // goes through 384 and 576 to 864. The long long keeps the product from overflowing before
        // the clamp.
        long long capacity = mCapacity <= 1 ? 256 : mCapacity;
        while (capacity < length) capacity = capacity * 3 / 2;
        if (capacity > INT_MAX) capacity = INT_MAX;
        unsigned char* grown = GetAllocatorInstance().Alloc(static_cast<uint32_t>(capacity));
        if (mBuffer) {
            if (mLength > 0) std::memcpy(grown, mBuffer, static_cast<size_t>(mLength));
            // Growing frees the old block, so a pointer from GetBuffer is good only until then.
            GetAllocatorInstance().Unalloc(mBuffer);
        }
        mBuffer = grown;
        mCapacity = static_cast<int>(capacity);
    }
    mLength = length;
    return true;
}

// --- TNullFile ---

bool TNullFile::Open() {
    if (IsOpen()) return false;
    SetFlags(FlagOpen | FlagReadable | FlagWriteable);
    mCounter = 0;
    return true;
}

bool TNullFile::Close() {
    ClearOpen();
    return true;
}

int TNullFile::Read(void* dst, int count) {
    // dst is not written, though the full count is reported as read.
    mCounter += count;
    return count;
}

bool TNullFile::Write(const void* src, int count) {
    mCounter += count;
    return true;
}

bool TNullFile::Seek(int offset, TSeekMode mode) {
    mCounter = offset;
    return true;
}
