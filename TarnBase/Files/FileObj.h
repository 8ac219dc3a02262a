#pragma once
// TFileObj: the abstract file object. Disk files, memory files and every
// filter derive from it; filters stack on an inner file object that they
// never own. The flag word's low 16 bits are the public flags below, the high
// 16 bits belong to the concrete class.
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"

#include "TarnBase/General/Strings/StringFwd.h"

class TFileObj : public TBaseAllocator {
public:
    enum TFileFlags : uint32_t {
        FlagOpen = 0x1,
        FlagReadable = 0x2,
        FlagWriteable = 0x4,
        FlagSeekable = 0x8,
        FlagLayered = 0x10,
        FlagAppend = 0x20,
        FlagBad = 0x40,
        FlagAsync = 0x80,
        FlagSequential = 0x100,
        FlagRandomAccess = 0x200,
    };

    enum TSeekMode : int {
        SeekStart = 0,   // from the start
        SeekCurrent = 1, // relative to the current position
        SeekEnd = 2,     // back from the end: the position is length minus offset
    };

    typedef TString TFileName;

    TFileObj() = default;
    TFileObj(const TFileObj&) = default;
    TFileObj& operator=(const TFileObj&) = default;

    // Virtual operations, in slot order.
    virtual ~TFileObj() = default;
    virtual bool Close() = 0;
    virtual bool Flush() = 0;
    virtual int Read(void* dst, int count) = 0;
    virtual bool Write(const void* src, int count) = 0;
    virtual bool Seek(int offset, TSeekMode mode) = 0;
    virtual int GetPos() = 0;
    virtual int Length() = 0;
    virtual int AtEOF() = 0;
    // Detaches this layer from its inner file without closing it (a writing
    // layer is flushed first). Not meant for bottom files.
    virtual void CloseLayer();
    // The name of the file at the bottom of the stack.
    virtual const TFileName& GetFileName();
    // Called by a filter opening on this object: no second filter may attach.
    virtual void MarkLayered(TFileObj* layer);

    int IsOpen() const { return static_cast<int>(mFlags & FlagOpen); }
    int IsReadable() const { return static_cast<int>(mFlags & FlagReadable); }
    int IsWriteable() const { return static_cast<int>(mFlags & FlagWriteable); }
    int IsSeekable() const { return static_cast<int>(mFlags & FlagSeekable); }
    int IsLayered() const { return static_cast<int>(mFlags & FlagLayered); }
    int IsAppend() const { return static_cast<int>(mFlags & FlagAppend); }
    int IsBad() const { return static_cast<int>(mFlags & FlagBad); }
    int IsAsync() const { return static_cast<int>(mFlags & FlagAsync); }
    int IsSequential() const { return static_cast<int>(mFlags & FlagSequential); }
    int IsRandomAccess() const { return static_cast<int>(mFlags & FlagRandomAccess); }

    TFileObj& SetOpen() { return SetFlag(FlagOpen); }
    TFileObj& SetReadable() { return SetFlag(FlagReadable); }
    TFileObj& SetWriteable() { return SetFlag(FlagWriteable); }
    TFileObj& SetSeekable() { return SetFlag(FlagSeekable); }
    TFileObj& SetLayered() { return SetFlag(FlagLayered); }
    TFileObj& SetAppend() { return SetFlag(FlagAppend); }
    TFileObj& SetBad() { return SetFlag(FlagBad); }
    TFileObj& SetAsync() { return SetFlag(FlagAsync); }
    TFileObj& SetSequential() { return SetFlag(FlagSequential); }
    TFileObj& SetRandomAccess() { return SetFlag(FlagRandomAccess); }

    TFileObj& ClearOpen() { return ClearFlag(FlagOpen); }
    TFileObj& ClearReadable() { return ClearFlag(FlagReadable); }
    TFileObj& ClearWriteable() { return ClearFlag(FlagWriteable); }
    TFileObj& ClearSeekable() { return ClearFlag(FlagSeekable); }
    TFileObj& ClearLayered() { return ClearFlag(FlagLayered); }
    TFileObj& ClearAppend() { return ClearFlag(FlagAppend); }
    TFileObj& ClearBad() { return ClearFlag(FlagBad); }
    TFileObj& ClearAsync() { return ClearFlag(FlagAsync); }
    TFileObj& ClearSequential() { return ClearFlag(FlagSequential); }
    TFileObj& ClearRandomAccess() { return ClearFlag(FlagRandomAccess); }

    // Zeroes the whole flag word, private flags included.
    TFileObj& ClearAll() {
        mFlags = 0;
        return *this;
    }
    uint32_t GetFlags() const { return mFlags; }
    uint32_t GetPrivateFlags() const { return mFlags >> 16; }
    // Stores the low 16 bits of value as the private half; returns the word.
    uint32_t SetPrivateFlags(uint32_t value) {
        mFlags = (mFlags & 0xFFFFu) | ((value & 0xFFFFu) << 16);
        return mFlags;
    }

    TFileObj* GetInnerFile() const { return mInnerFile; }

    // Success at start; nothing in the file layer sets it.
    static TError LastFileError;

protected:
    TFileObj& SetFlag(uint32_t bit) {
        mFlags |= bit;
        return *this;
    }
    TFileObj& ClearFlag(uint32_t bit) {
        mFlags &= ~bit;
        return *this;
    }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    void SetInnerFile(TFileObj* inner) { mInnerFile = inner; }

    uint32_t mFlags = 0;
    TFileObj* mInnerFile = nullptr;
};
