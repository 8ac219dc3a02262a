/*
 * Keeps one memory block, its size and a cursor, and copies bytes between the cursor and the
 * caller. Writes, reserved space and alignment pass through TrySize, which calls Reallocate when
 * the block is too small; reads never grow it. No count of written bytes is kept: Save without a
 * length stores everything before the cursor, while ReadS measures against the whole allocation.
 * Growth moves the block, so pointers taken from it earlier go stale.
 */
#include "TarnBase/Files/StreamBuffer.h"

#include <climits>
#include <cstring>
#include <string>

#include "TarnBase/Files/FileObj.h"

namespace {

// The smallest power of two not below n (0 and 1 stay).
int RoundUpPow2(int n) {
    // The doubling runs in 64 bits so that it cannot overflow: 100 gives 128, and anything above
    // 2^30 is capped at INT_MAX.
    if (n <= 1) return n;
    long long size = 1;
    while (size < n) size <<= 1;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// LoadBytes asks the file for at most this many bytes (1 MiB) at a time.
constexpr int kLoadStep = 1 << 20;

} // namespace

unsigned char TStreamBuffer::Read1() {
    unsigned char v;
    ReadN(&v, 1);
    return v;
}

unsigned short TStreamBuffer::Read2() {
    unsigned short v;
    ReadN(&v, 2);
    return v;
}

uint32_t TStreamBuffer::Read4() {
    uint32_t v;
    ReadN(&v, 4);
    return v;
}

float TStreamBuffer::ReadF() {
    float v;
    ReadN(&v, 4);
    return v;
}

// Copying bytewise lets a scalar start at any address, so records need no padding. A count of zero
// or less leaves both dst and the cursor alone.
void TStreamBuffer::ReadN(void* dst, int count) {
    if (count <= 0) return;
    std::memcpy(dst, mCursor, static_cast<size_t>(count));
    mCursor += count;
}

void TStreamBuffer::Reallocate(int needed) {
    int size = RoundUpPow2(needed);
    // Taken before the swap, because the cursor points into the old block; it is set again from
    // the new one below.
    int pos = GetPos();
    unsigned char* grown = GetAllocatorInstance().Alloc(static_cast<uint32_t>(size > 0 ? size : 1));
    if (mBuffer) {
        std::memcpy(grown, mBuffer, static_cast<size_t>(mAlloced < size ? mAlloced : size));
        GetAllocatorInstance().Unalloc(mBuffer);
    }
    mBuffer = grown;
    mAlloced = size;
    mCursor = mBuffer + (pos < size ? pos : size);
}

void TStreamBuffer::TrySize(int extra) {
    // Summed in 64 bits, so the comparison with the allocation is right even when the sum exceeds
    // an int.
    long long needed = static_cast<long long>(GetPos()) + extra;
    if (needed > mAlloced) Reallocate(static_cast<int>(needed));
}

void TStreamBuffer::WriteN(const void* src, int count) {
    if (count <= 0) return;
    TrySize(count);
    std::memcpy(mCursor, src, static_cast<size_t>(count));
    mCursor += count;
}

unsigned char* TStreamBuffer::ReserveMore(int count) {
    TrySize(count);
    // Read only after TrySize, which may have moved the block. The caller fills the space, and
    // must do so before the next growth.
    unsigned char* old = mCursor;
    mCursor += count;
    return old;
}

void TStreamBuffer::WriteS(const TString& text) {
    // The count includes the zero byte: "abc" stores 4 and then 4 bytes, 8 in all.
    uint32_t count = static_cast<uint32_t>(text.GetLength()) + 1;
    Write4(count);
    WriteN(text.GetData(), static_cast<int>(count));
}

bool TStreamBuffer::ReadS(TString& text) {
    // With 10 bytes left, the count takes 4 and the text may have up to 6; a count of 7 fails.
    // With fewer than 4 left, the count is not read at all.
    long long left = static_cast<long long>(mAlloced) - GetPos();
    uint32_t count = left >= 4 ? Read4() : 0;
    left -= 4;
    if (left < 0 || count > left) {
        text = "";
        if (mBuffer) mCursor = mBuffer + mAlloced;
        return false;
    }
    // The text ends at its zero byte, or at the count when that is missing.
    const char* start = reinterpret_cast<const char*>(mCursor);
    size_t length = strnlen(start, count);
    std::string copy(start, length); // terminated, whatever the data holds
    text = copy.c_str();
    // Moves by the stored count, not the text length, so the next record is found even when a zero
    // byte ends the text early.
    mCursor += count;
    return true;
}

void TStreamBuffer::Align(int n) {
    if (n <= 1) return;
    int pos = GetPos();
    // The mask works only for powers of two: position 5 with n = 4 gives (5 + 3) & ~3 = 8.
    int aligned = (pos + n - 1) & ~(n - 1);
    TrySize(aligned - pos);
    mCursor = mBuffer + aligned;
}

void TStreamBuffer::Allocate(int n) {
    if (n < 0) n = 0;
    mBuffer = GetAllocatorInstance().Alloc(static_cast<uint32_t>(n > 0 ? n : 1));
    mCursor = mBuffer;
    mAlloced = n;
}

void TStreamBuffer::Unallocate() {
    if (mBuffer) GetAllocatorInstance().Unalloc(mBuffer);
    mBuffer = mCursor = nullptr;
    mAlloced = 0;
}

void TStreamBuffer::SetBuffer(unsigned char* data, int size) {
    Unallocate();
    mBuffer = mCursor = data;
    mAlloced = data ? size : 0;
}

void TStreamBuffer::ReallocateEnd(int n) {
    if (n < 0) n = 0;
    if (n > mAlloced) n = mAlloced;
    int pos = GetPos();
    unsigned char* kept = GetAllocatorInstance().Alloc(static_cast<uint32_t>(n > 0 ? n : 1));
    if (n > 0) std::memcpy(kept, mBuffer + (mAlloced - n), static_cast<size_t>(n));
    if (mBuffer) GetAllocatorInstance().Unalloc(mBuffer);
    mBuffer = kept;
    mAlloced = n;
    // The cursor keeps its offset, not its byte: offset 2 stays 2 in the shortened block, and an
    // offset past n becomes n.
    mCursor = mBuffer + (pos < n ? pos : n);
}

bool TStreamBuffer::Save(TFileObj* file) {
    if (!file) return false;
    uint32_t count = mBuffer ? static_cast<uint32_t>(GetPos()) : 0;
    bool ok = file->Write(&count, 4);
    if (count) ok = file->Write(mBuffer, static_cast<int>(count)) && ok;
    return ok;
}

bool TStreamBuffer::Save(TFileObj* file, int n) {
    if (!file || n < 0) return false;
    if (n == 0) return true;
    return file->Write(mBuffer, n);
}

bool TStreamBuffer::LoadBytes(TFileObj* file, int count) {
    // Grow as the data arrives, so that a damaged count never allocates more
    // than the file actually holds (plus one step).
    Unallocate();
    int have = 0;
    unsigned char* data = nullptr;
    int capacity = 0;
    while (have < count) {
        int want = count - have < kLoadStep ? count - have : kLoadStep;
        if (capacity - have < want) {
            // Doubles until the rest is smaller than the current capacity, then takes count
            // exactly: 5 MiB grows through 1, 2, 4 and 5 MiB. Doubling therefore never passes
            // count and cannot overflow.
            int grown = capacity == 0 ? want : (count - capacity < capacity ? count : capacity * 2);
            if (grown < have + want) grown = have + want;
            unsigned char* next = GetAllocatorInstance().Alloc(static_cast<uint32_t>(grown));
            if (data) {
                std::memcpy(next, data, static_cast<size_t>(have));
                GetAllocatorInstance().Unalloc(data);
            }
            data = next;
            capacity = grown;
        }
        int got = file->Read(data + have, want);
        // A short read only goes round again; the end of the file or an error stops the loop.
        if (got <= 0) break;
        have += got;
    }
    if (have < count) {
        if (data) GetAllocatorInstance().Unalloc(data);
        file->SetBad();
        return false;
    }
    if (capacity != count) {
        unsigned char* exact = GetAllocatorInstance().Alloc(static_cast<uint32_t>(count));
        std::memcpy(exact, data, static_cast<size_t>(count));
        GetAllocatorInstance().Unalloc(data);
        data = exact;
    }
    mBuffer = mCursor = data;
    mAlloced = count;
    return true;
}

bool TStreamBuffer::Load(TFileObj* file) {
    if (!file) return false;
    uint32_t count = 0;
    // A failure here or in the range check below keeps the old buffer; once LoadBytes starts, the
    // old buffer is gone whatever the result.
    if (file->Read(&count, 4) != 4) {
        file->SetBad();
        return false;
    }
    if (count == 0) {
        Unallocate();
        return true;
    }
    if (count > static_cast<uint32_t>(INT_MAX)) {
        file->SetBad();
        return false;
    }
    return LoadBytes(file, static_cast<int>(count));
}

bool TStreamBuffer::Load(TFileObj* file, int n) {
    if (!file || n < 0) return false;
    if (n == 0) {
        Unallocate();
        return true;
    }
    return LoadBytes(file, n);
}
