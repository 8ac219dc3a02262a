#pragma once
// TFilter: a file object layered on an inner file object, and the simple
// filters: pass-through, line reader, XOR and the version header.
//
// Stacks are built bottom up (open the bottom file, then each filter on the
// one below) and used from the top. Closing a filter closes every layer
// below it; CloseLayer takes one layer off and leaves the rest open. A filter
// whose Open fails closes the inner file it was given. No filter owns its
// inner file.
#include <cstdint>

#include "TarnBase/Files/FileObj.h"

class TFilter : public TFileObj {
public:
    TFilter() = default;
    TFilter(const TFilter&) = default;
    TFilter& operator=(const TFilter&) = default;

    bool Close() override;
    bool Flush() override;
    bool Seek(int offset, TSeekMode mode) override;
    int GetPos() override;
    int Length() override;
    int AtEOF() override;

protected:
    // The inner file exists, is open and carries no filter yet.
    static bool FilterOpenValid(TFileObj* inner);
    static bool ReadFilterOpenValid(TFileObj* inner);
    static bool WriteFilterOpenValid(TFileObj* inner);
    // Closes the inner file when one was given; returns false.
    static bool HandleOpenFailed(TFileObj* inner);
    // Sets Open plus `direction`, remembers the inner file and marks it.
    void AttachTo(TFileObj* inner, uint32_t direction);
    // Readable when the inner file is, else Writeable.
    static uint32_t DirectionOf(TFileObj* inner);
};

class TNullFilter : public TFilter {
public:
    bool Open(TFileObj* inner);
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override;
};

// Reads one line per Read, byte by byte from the inner file.
class TLineFilter : public TFilter {
public:
    TLineFilter() = default;
    // Copies the line count only.
    TLineFilter(const TLineFilter& other) : TFilter(), mLineNumber(other.mLineNumber) {}
    TLineFilter& operator=(const TLineFilter& other) {
        mLineNumber = other.mLineNumber;
        return *this;
    }

    bool Open(TFileObj* inner);
    bool Close() override;
    // Stores at most count - 1 bytes of the line and a zero byte. Returns the
    // bytes stored, or count when the line goes on past the buffer.
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override { return false; }
    unsigned int GetLineNumber() const { return mLineNumber; }

private:
    unsigned int mLineNumber = 0;
};

// XORs every byte with a key in both directions; the caller's data given to
// Write is never changed.
class TXorFilter : public TFilter {
public:
    bool Open(TFileObj* inner, unsigned char key);
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override;

private:
    unsigned char mKey = 0;
};

// The version header that opens every versioned file: "EVRH", the format
// digit '1', five decimal digits and CR LF (12 bytes).
class TVersionedInFilter : public TFilter {
public:
    // A file without the header reads as version 0 from its first byte.
    bool Open(TFileObj* inner, uint32_t& version);
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override { return false; }

private:
    unsigned char mHeader[4] = {};
};

class TVersionedOutFilter : public TFilter {
public:
    bool Open(TFileObj* inner, uint32_t version);
    int Read(void* dst, int count) override { return 0; }
    bool Write(const void* src, int count) override;
    // Writes the header straight to `file`, without layering.
    static bool WriteVersionInfo(TFileObj* file, uint32_t version);
};
