#pragma once
// Memory files: TFixedFileBuf over a caller's block of fixed size,
// TManagedFileBuf over a growing buffer of its own, and TNullFile, which
// stores nothing and only counts (stream an object into it and read GetPos
// to learn its size).
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Strings/StringInt.h"

class TFixedFileBuf : public TFileObj {
public:
    static const TFileName FileName; // "FixedFileBuf"

    // Mode 0x2 reads the block, anything else writes into it. The block is
    // used in place and stays the caller's.
    bool Open(unsigned char* data, int size, uint32_t mode);
    bool Close() override;
    bool Flush() override { return true; }
    // Reading past the end moves the position to size + 1, the end marker.
    int Read(void* dst, int count) override;
    // False, writing nothing, when the bytes do not fit before the end.
    bool Write(const void* src, int count) override;
    // Valid targets are 0 to size - 1.
    bool Seek(int offset, TSeekMode mode) override;
    int GetPos() override { return mPosition; }
    int Length() override { return mSize; }
    int AtEOF() override { return mPosition == mSize + 1; }
    const TFileName& GetFileName() override { return FileName; }

private:
    unsigned char* mData = nullptr;
    int mPosition = 0;
    int mSize = 0;
};

class TManagedFileBuf : public TFileObj {
public:
    static const TFileName FileName; // "ManagedFileBuf"

    TManagedFileBuf() = default;
    TManagedFileBuf(const TManagedFileBuf&) = delete;
    TManagedFileBuf& operator=(const TManagedFileBuf&) = delete;
    ~TManagedFileBuf() override;

    // Mode 0x2 reads, 0x4 writes (the length becomes size). Opening only to
    // read keeps the buffer, so data written before Close reads back.
    bool Open(uint32_t mode, int size);
    // Clears Open and keeps the buffer.
    bool Close() override;
    bool Flush() override { return true; }
    int Read(void* dst, int count) override;
    // The length becomes the end of the written bytes, also when that cuts
    // off what followed.
    bool Write(const void* src, int count) override;
    bool Seek(int offset, TSeekMode mode) override;
    int GetPos() override { return mPosition; }
    int Length() override { return mLength; }
    int AtEOF() override { return mPosition == mLength; }
    const TFileName& GetFileName() override { return FileName; }

    // Grows the capacity by half at a time (from 256) and sets the length.
    // False when the length is negative or cannot be held.
    bool Resize(int length);
    bool Enlarge(int count) { return Resize(mLength + count); }
    unsigned char* GetBuffer() { return mBuffer; }
    int GetAllocated() const { return mCapacity; }

private:
    unsigned char* mBuffer = nullptr;
    int mPosition = 0;
    int mLength = 0;
    int mCapacity = 0;
};

class TNullFile : public TFileObj {
public:
    static const TFileName FileName; // "NullFile"

    bool Open();
    bool Close() override;
    bool Flush() override { return true; }
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override;
    // Sets the counter to offset, whatever the mode.
    bool Seek(int offset, TSeekMode mode) override;
    int GetPos() override { return mCounter; }
    int Length() override { return 0; }
    int AtEOF() override { return 0; }
    const TFileName& GetFileName() override { return FileName; }

private:
    int mCounter = 0;
};
