/*
 * Moves typed values between memory and an inner file object as raw bytes in the host's layout,
 * and passes plain byte reads and writes straight through. Open checks the inner file and attaches
 * it, after which the operators work on it through mInnerFile. Numbers, flags and times go through
 * ReadValue and WriteValue, strings are stored with a closing zero, and vectors and matrices as
 * runs of floats. Nothing stored marks a value's type, so data must be read with the same types
 * and in the same order as it was written.
 */
#include "TarnBase/Files/BinaryFilter.h"

#include <cstring>

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"

// The stored forms are little-endian, as is every host this builds for.
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE single and double precision");

// --- TBinaryInFilter ---

bool TBinaryInFilter::Open(TFileObj* inner) {
    // The check comes before AttachTo, so a refused file is never attached here; the caller gets
    // whatever HandleOpenFailed returns.
    if (!ReadFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagReadable);
    return true;
}

int TBinaryInFilter::Read(void* dst, int count) { return mInnerFile ? mInnerFile->Read(dst, count) : 0; }

// Reads into a scratch buffer first, so a short read leaves the caller's value as it was instead
// of half overwritten. The count must not exceed the buffer's 8 bytes.
void TBinaryInFilter::ReadValue(void* dst, int count) {
    unsigned char bytes[8];
    if (mInnerFile && mInnerFile->Read(bytes, count) == count) std::memcpy(dst, bytes, static_cast<size_t>(count));
}

// The byte counts in these operators must match those of the output operators. An int is stored as
// 4 bytes; read back as a short it would give up only 2, and the next value would start in its
// middle.
TIOTypedInput& TBinaryInFilter::operator>>(int& value) {
    ReadValue(&value, 4);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(unsigned int& value) {
    ReadValue(&value, 4);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(char& value) {
    ReadValue(&value, 1);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(signed char& value) {
    ReadValue(&value, 1);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(unsigned char& value) {
    ReadValue(&value, 1);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(short& value) {
    ReadValue(&value, 2);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(unsigned short& value) {
    ReadValue(&value, 2);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(int64_t& value) {
    ReadValue(&value, 8);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(uint64_t& value) {
    ReadValue(&value, 8);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(float& value) {
    ReadValue(&value, 4);
    return *this;
}
TIOTypedInput& TBinaryInFilter::operator>>(double& value) {
    ReadValue(&value, 8);
    return *this;
}

TIOTypedInput& TBinaryInFilter::operator>>(bool& value) {
    // Starts from the current value, so a failed read changes nothing. Going through a byte also
    // keeps odd stored values out of the bool: a stored 7 becomes true.
    unsigned char byte = value ? 1 : 0;
    ReadValue(&byte, 1);
    value = byte != 0;
    return *this;
}

TIOTypedInput& TBinaryInFilter::operator>>(TTime& value) {
    // Seeded with the present time for the same reason: if the read falls short, the old count is
    // put back.
    int64_t count = value.GetValue();
    ReadValue(&count, 8);
    value = TTime(count);
    return *this;
}

// The old text is cleared first, so unlike a number a string does not survive a failed read. Data
// that ends before the closing zero yields the characters read so far.
TIOTypedInput& TBinaryInFilter::operator>>(TString& value) {
    value = "";
    char chunk[256];
    int waiting = 0;
    for (;;) {
        char c;
        // One character at a time, because the length is unknown and reading ahead would consume
        // bytes of the next value.
        if (!mInnerFile || mInnerFile->Read(&c, 1) != 1 || c == 0) break;
        chunk[waiting++] = c;
        // Stops at 255 to keep the last slot for the terminator Append needs. A string of 300
        // characters is appended as 255 here and 45 after the loop.
        if (waiting == 255) {
            chunk[waiting] = 0;
            value.Append(chunk);
            waiting = 0;
        }
    }
    chunk[waiting] = 0;
    value.Append(chunk);
    return *this;
}

// Each float is read on its own, so data that runs out replaces only the leading ones. With n = 3
// and 10 bytes left, two floats change and the third keeps its value.
#define TARN_READ_FLOATS(Type)                                                                                         \
    TIOTypedInput& TBinaryInFilter::operator>>(Type& value) {                                                          \
        int n = 0;                                                                                                     \
        float* f = TypedIOFloats(value, n);                                                                            \
        for (int i = 0; i < n; ++i) ReadValue(f + i, 4);                                                               \
        return *this;                                                                                                  \
    }
TARN_READ_FLOATS(TMatrix43)
TARN_READ_FLOATS(TMatrix4)
TARN_READ_FLOATS(TMatrix3)
TARN_READ_FLOATS(TMatrix2)
TARN_READ_FLOATS(TVector4)
TARN_READ_FLOATS(TVector3)
TARN_READ_FLOATS(TVector2)
TARN_READ_FLOATS(TQuaternion)
#undef TARN_READ_FLOATS

// The stored block has no count: the caller gives the size and the space.
TIOTypedInput& TBinaryInFilter::operator>>(TIOBinaryBlock& value) {
    if (!value.mData || value.mSize == 0 || !mInnerFile) return *this;
    int want = static_cast<int>(value.mSize);
    // Reads straight into the caller's memory, so a short read may leave it partly filled; SetBad
    // records that. The size must fit in an int.
    if (mInnerFile->Read(value.mData, want) != want) SetBad();
    return *this;
}

// --- TBinaryOutFilter ---

bool TBinaryOutFilter::Open(TFileObj* inner) {
    if (!WriteFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagWriteable);
    return true;
}

bool TBinaryOutFilter::Write(const void* src, int count) { return mInnerFile ? mInnerFile->Write(src, count) : false; }

// Takes any length, since the bytes go directly from the source without a scratch buffer. With no
// inner file the value is dropped and the chain of operators carries on.
void TBinaryOutFilter::WriteValue(const void* src, int count) {
    if (mInnerFile) mInnerFile->Write(src, count);
}

TIOTypedOutput& TBinaryOutFilter::operator<<(int value) {
    WriteValue(&value, 4);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(unsigned int value) {
    WriteValue(&value, 4);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(char value) {
    WriteValue(&value, 1);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(signed char value) {
    WriteValue(&value, 1);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(unsigned char value) {
    WriteValue(&value, 1);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(short value) {
    WriteValue(&value, 2);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(unsigned short value) {
    WriteValue(&value, 2);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(int64_t value) {
    WriteValue(&value, 8);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(uint64_t value) {
    WriteValue(&value, 8);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(float value) {
    WriteValue(&value, 4);
    return *this;
}
TIOTypedOutput& TBinaryOutFilter::operator<<(double value) {
    WriteValue(&value, 8);
    return *this;
}

TIOTypedOutput& TBinaryOutFilter::operator<<(bool value) {
    unsigned char byte = value ? 1 : 0;
    WriteValue(&byte, 1);
    return *this;
}

TIOTypedOutput& TBinaryOutFilter::operator<<(TTime value) {
    int64_t count = value.GetValue();
    WriteValue(&count, 8);
    return *this;
}

TIOTypedOutput& TBinaryOutFilter::operator<<(const char* text) {
    // Null is stored like an empty string, as a single zero byte. The + 1 below includes the
    // terminator the reader stops at, so "abc" takes 4 bytes.
    if (!text) text = "";
    WriteValue(text, static_cast<int>(std::strlen(text)) + 1);
    return *this;
}

TIOTypedOutput& TBinaryOutFilter::operator<<(const TString& value) {
    // Relies on a zero following the last character of GetData. The text itself must hold no zero,
    // or the reader would stop there and take the rest for the next value.
    WriteValue(value.GetData(), static_cast<int>(value.GetLength()) + 1);
    return *this;
}

// Writes all the floats in one call, 12 bytes for n = 3, which gives the same bytes the reader
// takes one float at a time. The const_cast only satisfies TypedIOFloats; the value is not changed
// here.
#define TARN_WRITE_FLOATS(Type)                                                                                        \
    TIOTypedOutput& TBinaryOutFilter::operator<<(const Type& value) {                                                  \
        int n = 0;                                                                                                     \
        const float* f = TypedIOFloats(const_cast<Type&>(value), n);                                                   \
        WriteValue(f, n * 4);                                                                                          \
        return *this;                                                                                                  \
    }
TARN_WRITE_FLOATS(TMatrix43)
TARN_WRITE_FLOATS(TMatrix4)
TARN_WRITE_FLOATS(TMatrix3)
TARN_WRITE_FLOATS(TMatrix2)
TARN_WRITE_FLOATS(TVector4)
TARN_WRITE_FLOATS(TVector3)
TARN_WRITE_FLOATS(TVector2)
TARN_WRITE_FLOATS(TQuaternion)
#undef TARN_WRITE_FLOATS

TIOTypedOutput& TBinaryOutFilter::operator<<(const TIOBinaryBlock& value) {
    // An empty block adds no bytes, matching the reader, which consumes none for it.
    if (value.mData && value.mSize) WriteValue(value.mData, static_cast<int>(value.mSize));
    return *this;
}

// --- TBinaryFilter ---

bool TBinaryFilter::Open(TFileObj* inner) {
    if (!FilterOpenValid(inner)) return HandleOpenFailed(inner);
    // The direction comes from the inner file here, where the two filters above fix it to reading
    // or writing.
    AttachTo(inner, DirectionOf(inner));
    return true;
}

int TBinaryFilter::Read(void* dst, int count) { return mInnerFile ? mInnerFile->Read(dst, count) : 0; }
bool TBinaryFilter::Write(const void* src, int count) { return mInnerFile ? mInnerFile->Write(src, count) : false; }
