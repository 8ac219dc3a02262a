#pragma once
// TEncoding: one way of turning 8-bit text into 16-bit units and back.
// Three exist: Windows code page 1252 (ID 0), ISO 8859-1 (ID 1) and UTF-8 (ID 2).
// Sizes given to ToUnicode and FromUnicode count the terminating zero.
#include "TarnBase/General/LibAllocator.h"

class TEncoding : public TBaseAllocator {
public:
    TEncoding() = default;
    TEncoding(const TEncoding&) = default;
    TEncoding& operator=(const TEncoding&) = default;

    // Units that `text` decodes to.
    virtual int GetStringLength(const char* text) const = 0;
    // Bytes that `text` needs once encoded, without the terminator.
    virtual int GetEncodedLength(const char16_t* text) const = 0;
    virtual bool ToUnicode(const char* src, char16_t* dst, int dstSize) const = 0;
    virtual bool FromUnicode(const char16_t* src, char* dst, int dstSize) const = 0;
    virtual unsigned char GetID() const = 0;

protected:
    // Encoding objects are owned and freed by the encoding manager.
    ~TEncoding() = default;
};

class TEncoding_cp1252 : public TEncoding {
public:
    // Entry b is the code point of byte b; unassigned bytes map to "?".
    static const unsigned short Umap[256];

    int GetStringLength(const char* text) const override;
    int GetEncodedLength(const char16_t* text) const override;
    bool ToUnicode(const char* src, char16_t* dst, int dstSize) const override;
    bool FromUnicode(const char16_t* src, char* dst, int dstSize) const override;
    unsigned char GetID() const override { return 0; }
};

class TEncoding_ISO_8859_1 : public TEncoding {
public:
    int GetStringLength(const char* text) const override;
    int GetEncodedLength(const char16_t* text) const override;
    bool ToUnicode(const char* src, char16_t* dst, int dstSize) const override;
    bool FromUnicode(const char16_t* src, char* dst, int dstSize) const override;
    unsigned char GetID() const override { return 1; }
};

class TEncoding_UTF_8 : public TEncoding {
public:
    // Entry b is the length of the sequence that lead byte b starts, 0 where b
    // cannot start one. Filled by every construction.
    static signed char SkipTable[256];

    TEncoding_UTF_8();
    TEncoding_UTF_8(const TEncoding_UTF_8& other);
    TEncoding_UTF_8& operator=(const TEncoding_UTF_8&) = default;

    int GetStringLength(const char* text) const override;
    int GetEncodedLength(const char16_t* text) const override;
    bool ToUnicode(const char* src, char16_t* dst, int dstSize) const override;
    bool FromUnicode(const char16_t* src, char* dst, int dstSize) const override;
    unsigned char GetID() const override { return 2; }

private:
    static void FillSkipTable();
    // p advanced over the sequence that starts there, or null where no
    // sequence can start; never steps over the terminator.
    const char* Forward(const char* p, int) const;
};
