/*
 * Declares a pair of abstract streams, one overload per storable type, so that an object's reading
 * and writing code works with any stream that implements them. Each operator returns a stream
 * reference, which allows chained calls. TypedIOFloats gives access to the maths types as float
 * arrays.
 */
#pragma once
// The typed stream interfaces through which objects read and write
// themselves without knowing whether the stream is text or binary, and the
// raw block they carry.
//
// The 32-bit "long" of the stored formats is int32_t here and goes through
// the int operators; the 64-bit operators take int64_t and uint64_t.
#include <cstdint>

// Forward declarations are enough, since the types appear here only in function declarations; code
// that calls the operators with them needs their full headers.
class TMatrix43;
class TMatrix4;
class TMatrix3;
class TMatrix2;
class TVector4;
class TVector3;
class TVector2;
class TQuaternion;
class TTime;
#include "TarnBase/General/Strings/StringFwd.h"

// A plain pointer and size: copying it copies the pointer, not the bytes, and destroying it frees
// nothing, so the memory's owner must outlive its use.
struct TIOBinaryBlock {
    unsigned char* mData = nullptr;
    uint32_t mSize = 0;
    int mIndent = 0; // tabs at the start of each line of the text form
};

// Values are read into non-const references, which bind only to the exact type: an int64_t cannot
// be passed where int& is expected. A new stored type therefore needs its own overload here and in
// each implementing class.
class TIOTypedInput {
public:
    virtual ~TIOTypedInput() = default;
    virtual TIOTypedInput& operator>>(TIOBinaryBlock& value) = 0;
    virtual TIOTypedInput& operator>>(TMatrix43& value) = 0;
    virtual TIOTypedInput& operator>>(TMatrix4& value) = 0;
    virtual TIOTypedInput& operator>>(TMatrix3& value) = 0;
    virtual TIOTypedInput& operator>>(TMatrix2& value) = 0;
    virtual TIOTypedInput& operator>>(TVector4& value) = 0;
    virtual TIOTypedInput& operator>>(TVector3& value) = 0;
    virtual TIOTypedInput& operator>>(TVector2& value) = 0;
    virtual TIOTypedInput& operator>>(TQuaternion& value) = 0;
    virtual TIOTypedInput& operator>>(TTime& value) = 0;
    virtual TIOTypedInput& operator>>(TString& value) = 0;
    virtual TIOTypedInput& operator>>(float& value) = 0;
    virtual TIOTypedInput& operator>>(double& value) = 0;
    virtual TIOTypedInput& operator>>(bool& value) = 0;
    virtual TIOTypedInput& operator>>(uint64_t& value) = 0;
    virtual TIOTypedInput& operator>>(int64_t& value) = 0;
    virtual TIOTypedInput& operator>>(short& value) = 0;
    virtual TIOTypedInput& operator>>(unsigned short& value) = 0;
    // The three char types are distinct in C++, so each has its own overload.
    virtual TIOTypedInput& operator>>(unsigned char& value) = 0;
    virtual TIOTypedInput& operator>>(signed char& value) = 0;
    virtual TIOTypedInput& operator>>(char& value) = 0;
    virtual TIOTypedInput& operator>>(unsigned int& value) = 0;
    virtual TIOTypedInput& operator>>(int& value) = 0;
    // Lets an object choose a different layout for text and binary where the two need to differ.
    virtual bool IsAscii() const = 0;
};

// Mirrors the input side, so values must be read back in the order and with the types they were
// written.
class TIOTypedOutput {
public:
    virtual ~TIOTypedOutput() = default;
    virtual TIOTypedOutput& operator<<(const TIOBinaryBlock& value) = 0;
    virtual TIOTypedOutput& operator<<(const TMatrix43& value) = 0;
    virtual TIOTypedOutput& operator<<(const TMatrix4& value) = 0;
    virtual TIOTypedOutput& operator<<(const TMatrix3& value) = 0;
    virtual TIOTypedOutput& operator<<(const TMatrix2& value) = 0;
    virtual TIOTypedOutput& operator<<(const TVector4& value) = 0;
    virtual TIOTypedOutput& operator<<(const TVector3& value) = 0;
    virtual TIOTypedOutput& operator<<(const TVector2& value) = 0;
    virtual TIOTypedOutput& operator<<(const TQuaternion& value) = 0;
    virtual TIOTypedOutput& operator<<(TTime value) = 0;
    virtual TIOTypedOutput& operator<<(const TString& value) = 0;
    virtual TIOTypedOutput& operator<<(float value) = 0;
    virtual TIOTypedOutput& operator<<(double value) = 0;
    virtual TIOTypedOutput& operator<<(bool value) = 0;
    virtual TIOTypedOutput& operator<<(uint64_t value) = 0;
    virtual TIOTypedOutput& operator<<(int64_t value) = 0;
    virtual TIOTypedOutput& operator<<(short value) = 0;
    virtual TIOTypedOutput& operator<<(unsigned short value) = 0;
    virtual TIOTypedOutput& operator<<(unsigned char value) = 0;
    virtual TIOTypedOutput& operator<<(signed char value) = 0;
    virtual TIOTypedOutput& operator<<(char value) = 0;
    virtual TIOTypedOutput& operator<<(unsigned int value) = 0;
    virtual TIOTypedOutput& operator<<(int value) = 0;
    // Without this overload a string literal would pick bool, because the built-in pointer
    // conversion wins over a conversion to TString.
    virtual TIOTypedOutput& operator<<(const char* text) = 0;
    virtual bool IsAscii() const = 0;
};

// Float views of the maths value types, in memory order, with their counts.
float* TypedIOFloats(TMatrix43& value, int& count);
// In each overload count is an output only, and the pointer is good as long as value lives.
float* TypedIOFloats(TMatrix4& value, int& count);
float* TypedIOFloats(TMatrix3& value, int& count);
float* TypedIOFloats(TMatrix2& value, int& count);
float* TypedIOFloats(TVector4& value, int& count);
float* TypedIOFloats(TVector3& value, int& count);
float* TypedIOFloats(TVector2& value, int& count);
float* TypedIOFloats(TQuaternion& value, int& count);
