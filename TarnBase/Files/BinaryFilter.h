/*
 * Gives the typed stream operators a raw binary form on top of an inner file. The stream holds
 * bare value bytes, with no type marks and no block sizes, so a reader must extract the same types
 * in the same order as they were inserted. The input and output classes each answer the opposite
 * raw call with a plain refusal. Both derive virtually from TFilter, so the combined class holds
 * one TFilter that serves both directions, and one Open sets it up before any operator is used.
 */
#pragma once
// The binary filters: the typed stream interfaces realised by copying each
// value's bytes, little-endian, to or from the inner file. TBinaryInFilter
// reads, TBinaryOutFilter writes, TBinaryFilter does either, in the
// direction of the file it is opened on.
#include "TarnBase/Files/Filter.h"
#include "TarnBase/Files/TypedIO.h"

class TBinaryInFilter : public TIOTypedInput, public virtual TFilter {
public:
    TBinaryInFilter() = default;
    // Only the TFilter part is taken from other; the stream interface is built afresh. When a
    // TBinaryFilter is being copied, the TFilter(other) here is skipped, because the most derived
    // class constructs a virtual base.
    TBinaryInFilter(const TBinaryInFilter& other) : TFilter(other), TIOTypedInput() {}
    TBinaryInFilter& operator=(const TBinaryInFilter& other) {
        TFilter::operator=(other);
        return *this;
    }

    // The output side stores a block without its size, so the reader has to know beforehand how
    // many bytes to expect.
    TIOTypedInput& operator>>(TIOBinaryBlock& value) override;
    TIOTypedInput& operator>>(TMatrix43& value) override;
    TIOTypedInput& operator>>(TMatrix4& value) override;
    TIOTypedInput& operator>>(TMatrix3& value) override;
    TIOTypedInput& operator>>(TMatrix2& value) override;
    TIOTypedInput& operator>>(TVector4& value) override;
    TIOTypedInput& operator>>(TVector3& value) override;
    TIOTypedInput& operator>>(TVector2& value) override;
    TIOTypedInput& operator>>(TQuaternion& value) override;
    TIOTypedInput& operator>>(TTime& value) override;
    TIOTypedInput& operator>>(TString& value) override;
    TIOTypedInput& operator>>(float& value) override;
    TIOTypedInput& operator>>(double& value) override;
    TIOTypedInput& operator>>(bool& value) override;
    TIOTypedInput& operator>>(uint64_t& value) override;
    TIOTypedInput& operator>>(int64_t& value) override;
    TIOTypedInput& operator>>(short& value) override;
    TIOTypedInput& operator>>(unsigned short& value) override;
    // A non-const reference binds only to its exact arithmetic type, and unsigned char, signed
    // char and char are three distinct types, so each needs an overload of its own.
    TIOTypedInput& operator>>(unsigned char& value) override;
    TIOTypedInput& operator>>(signed char& value) override;
    TIOTypedInput& operator>>(char& value) override;
    TIOTypedInput& operator>>(unsigned int& value) override;
    TIOTypedInput& operator>>(int& value) override;
    bool IsAscii() const override { return false; }
    virtual bool Open(TFileObj* inner);

    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override { return false; }

protected:
    // Reads exactly count bytes into dst; a short read leaves dst unchanged.
    void ReadValue(void* dst, int count);
};

class TBinaryOutFilter : public TIOTypedOutput, public virtual TFilter {
public:
    TBinaryOutFilter() = default;
    TBinaryOutFilter(const TBinaryOutFilter& other) : TFilter(other), TIOTypedOutput() {}
    TBinaryOutFilter& operator=(const TBinaryOutFilter& other) {
        TFilter::operator=(other);
        return *this;
    }

    // The block's bytes, without size or indent.
    TIOTypedOutput& operator<<(const TIOBinaryBlock& value) override;
    TIOTypedOutput& operator<<(const TMatrix43& value) override;
    TIOTypedOutput& operator<<(const TMatrix4& value) override;
    TIOTypedOutput& operator<<(const TMatrix3& value) override;
    TIOTypedOutput& operator<<(const TMatrix2& value) override;
    TIOTypedOutput& operator<<(const TVector4& value) override;
    TIOTypedOutput& operator<<(const TVector3& value) override;
    TIOTypedOutput& operator<<(const TVector2& value) override;
    TIOTypedOutput& operator<<(const TQuaternion& value) override;
    TIOTypedOutput& operator<<(TTime value) override;
    // The characters and a terminating zero byte.
    TIOTypedOutput& operator<<(const TString& value) override;
    TIOTypedOutput& operator<<(float value) override;
    TIOTypedOutput& operator<<(double value) override;
    TIOTypedOutput& operator<<(bool value) override;
    TIOTypedOutput& operator<<(uint64_t value) override;
    TIOTypedOutput& operator<<(int64_t value) override;
    TIOTypedOutput& operator<<(short value) override;
    TIOTypedOutput& operator<<(unsigned short value) override;
    TIOTypedOutput& operator<<(unsigned char value) override;
    TIOTypedOutput& operator<<(signed char value) override;
    TIOTypedOutput& operator<<(char value) override;
    TIOTypedOutput& operator<<(unsigned int value) override;
    TIOTypedOutput& operator<<(int value) override;
    // Without this overload a string literal would choose the bool one: pointer to bool is a
    // standard conversion and wins over building a TString.
    TIOTypedOutput& operator<<(const char* text) override;
    bool IsAscii() const override { return false; }
    virtual bool Open(TFileObj* inner);

    int Read(void* dst, int count) override { return 0; }
    bool Write(const void* src, int count) override;

protected:
    void WriteValue(const void* src, int count);
};

class TBinaryFilter : public TBinaryInFilter, public TBinaryOutFilter {
public:
    TBinaryFilter() = default;
    // TFilter must be named here. As a virtual base it is constructed by this class, and the
    // initialisers in the two base copy constructors do not run for it; left out, the copy would
    // start with a default TFilter.
    TBinaryFilter(const TBinaryFilter& other) : TFilter(other), TBinaryInFilter(other), TBinaryOutFilter(other) {}
    // Assigns the shared TFilter once. Calling both base assignments would assign the same
    // subobject twice.
    TBinaryFilter& operator=(const TBinaryFilter& other) {
        TFilter::operator=(other);
        return *this;
    }

    // Readable when the inner file is Readable, else Writeable.
    bool Open(TFileObj* inner) override;
    bool IsAscii() const override { return false; }
    // Both bases define Read and Write, and each refuses one of them, so the combined class needs
    // its own pair to settle which applies.
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override;
};
