#pragma once
// TStreamBuffer: a growable byte buffer with a cursor for building and
// parsing binary records: little-endian scalars, strings, alignment, and
// loading and saving through a file object. The allocation doubles (to the
// next power of two) as writes need it.
//
// Reads at the cursor are the caller's to keep within what was written;
// Load and ReadS, whose counts come from files, check them.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"

class TFileObj;

class TStreamBuffer : public TBaseAllocator {
public:
    TStreamBuffer() = default;
    TStreamBuffer(const TStreamBuffer&) = delete;
    TStreamBuffer& operator=(const TStreamBuffer&) = delete;
    ~TStreamBuffer() { Unallocate(); }

    bool HasBuffer() const { return mBuffer != nullptr; }
    unsigned char* GetBuffer() const { return mBuffer; }
    unsigned char* GetCursor() const { return mCursor; }
    int GetAlloced() const { return mAlloced; }
    int GetPos() const { return static_cast<int>(mCursor - mBuffer); }

    void SetPos(int n) { mCursor = mBuffer + n; }
    void SetPosRel(int n) { mCursor += n; }

    unsigned char Read1();
    unsigned short Read2();
    uint32_t Read4();
    float ReadF();
    void ReadN(void* dst, int count);

    void Write1(unsigned char value) { WriteN(&value, 1); }
    void Write2(unsigned short value) { WriteN(&value, 2); }
    void Write4(uint32_t value) { WriteN(&value, 4); }
    void WriteF(float value) { WriteN(&value, 4); }
    void WriteN(const void* src, int count);
    // Grows like a write of count bytes and returns the old cursor.
    unsigned char* ReserveMore(int count);

    // A 4-byte count (length + 1), the characters and a zero byte.
    void WriteS(const TString& text);
    // False, with the string emptied and the cursor at the end of the data,
    // when the count runs past the allocation.
    bool ReadS(TString& text);

    // Rounds the position up to a multiple of n (a power of two).
    void Align(int n);

    // A new buffer of exactly n bytes, cursor at its start.
    void Allocate(int n);
    void Unallocate();
    // Adopts a buffer from the library allocator, freed by this object.
    void SetBuffer(unsigned char* data, int size);
    // Keeps only the last n bytes of the allocation.
    void ReallocateEnd(int n);

    // A 4-byte count (the position) and that many bytes.
    bool Save(TFileObj* file);
    // A 4-byte count and that many bytes into a new buffer; a count of 0
    // frees the buffer. A count that the file does not back up sets the
    // file's Bad flag and fails without allocating for it.
    bool Load(TFileObj* file);
    // The first n bytes, without a count.
    bool Save(TFileObj* file, int n);
    bool Load(TFileObj* file, int n);

private:
    // Grows the allocation to hold `needed` bytes.
    void Reallocate(int needed);
    void TrySize(int extra);
    // Reads exactly count bytes from file into a new buffer, growing it as
    // the data arrives.
    bool LoadBytes(TFileObj* file, int count);

    unsigned char* mBuffer = nullptr;
    unsigned char* mCursor = nullptr;
    int mAlloced = 0;
};
