#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/PlainFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TarnBase/General/Time.h"

namespace {

constexpr int kTokenSize = 64;
constexpr int kLineSize = 256;
constexpr int kMaxKeywords = 32;
constexpr const char* kIntSet = "-0123456789";
constexpr const char* kUnsignedSet = "0123456789";
constexpr const char* kDoubleSet = "-+.eE0123456789";
constexpr const char* kHexSet = "-0123456789aAbBcCdDeEfF";

// atoi without its undefined overflow: the value wraps to 32 bits.
int32_t TokenToInt(const char* token) {
    long long value = std::strtoll(token, nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

// Takes up to kMaxKeywords keyword pointers from args; returns how many.
int CollectKeywords(const char** keywords, int count, va_list args) {
    if (count > kMaxKeywords) count = kMaxKeywords;
    if (count < 0) count = 0;
    for (int i = 0; i < count; ++i) keywords[i] = va_arg(args, const char*);
    return count;
}

} // namespace

const char* const TAsciiInFilter::kWhiteSpace = " \t\n\r";
const char* const TAsciiOutFilter::ms_pszDelimEmpty = "";
const char* const TAsciiOutFilter::ms_pszDelimComma = ",";

// --- TAsciiInFilter: characters ---

bool TAsciiInFilter::Open(TFileObj* inner) {
    if (!ReadFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagReadable);
    mLookahead = false;
    mLineNumber = 1;
    return true;
}

int TAsciiInFilter::LowLevelRead(void* dst, int count) {
    if (!mInnerFile || count <= 0) return 0;
    int got = mInnerFile->Read(dst, count);
    const char* bytes = static_cast<const char*>(dst);
    for (int i = 0; i < got; ++i)
        if (bytes[i] == '\n') ++mLineNumber;
    return got;
}

bool TAsciiInFilter::Fetch() {
    char c;
    if (LowLevelRead(&c, 1) != 1) return false;
    mCurrent = c;
    mLookahead = true;
    return true;
}

bool TAsciiInFilter::Peek() { return mLookahead || Fetch(); }

int TAsciiInFilter::Read(void* dst, int count) {
    if (count <= 0) return 0;
    if (!mLookahead) return LowLevelRead(dst, count);
    static_cast<char*>(dst)[0] = mCurrent;
    Consume();
    return 1 + LowLevelRead(static_cast<char*>(dst) + 1, count - 1);
}

const TFileObj::TFileName& TAsciiInFilter::GetFileName() {
    if (mInnerFile)
        mFileName = mInnerFile->GetFileName();
    else
        mFileName = "";
    return mFileName;
}

bool TAsciiInFilter::CharInSet(char c, const char* set) {
    if (!set || c == 0) return false;
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

void TAsciiInFilter::EatAll(const char* set) {
    if (!set || !*set) return;
    while (Peek() && CharInSet(mCurrent, set)) Consume();
}

void TAsciiInFilter::ExtractInSet(char* dst, const char* set) {
    EatWhite();
    int n = 0;
    if (Peek()) {
        dst[n++] = mCurrent; // the first character is taken whatever it is
        Consume();
        while (n < kTokenSize - 1 && Fetch() && CharInSet(mCurrent, set)) {
            dst[n++] = mCurrent;
            Consume();
        }
    }
    dst[n] = 0;
}

int TAsciiInFilter::DoRead(char* dst, int count, const char* terminators, bool* truncated) {
    if (truncated) *truncated = false;
    if (count <= 0) return 0;
    dst[0] = 0;
    if (!Peek()) return 0;
    int stored = 0;
    bool filled = false;
    for (;;) {
        if (CharInSet(mCurrent, terminators)) {
            Consume();
            break;
        }
        if (stored == count - 1) {
            filled = true; // the character that did not fit is lost
            Consume();
            break;
        }
        dst[stored++] = mCurrent;
        Consume();
        if (!Fetch()) break;
    }
    dst[stored] = 0;
    if (truncated) *truncated = filled;
    return stored;
}

int TAsciiInFilter::GetLine(char* dst, int count, char terminator, bool* truncated) {
    char terminators[2] = {terminator, 0};
    int n = DoRead(dst, count, terminators, truncated);
    if ((terminator == '\n' || terminator == '\r') && n > 0 && (dst[n - 1] == '\r' || dst[n - 1] == '\n')) dst[--n] = 0;
    return n;
}

int TAsciiInFilter::ReadChars(char* dst, int count, bool* truncated) {
    EatWhite();
    return DoRead(dst, count, mWhiteSpace, truncated);
}

void TAsciiInFilter::ReadHexInt(int& value) {
    char token[kTokenSize];
    ExtractInSet(token, kHexSet);
    unsigned int parsed = 0;
    if (std::sscanf(token, "%x", &parsed) == 1)
        value = static_cast<int>(parsed);
    else
        value = 0;
}

int TAsciiInFilter::SeekKeyword(char* buffer, bool anywhere, bool examineBuffer, int count,
                                const char* const* keywords) {
    auto match = [&](const char* line) {
        for (int i = 0; i < count; ++i) {
            if (!keywords[i]) continue;
            if (anywhere ? std::strstr(line, keywords[i]) != nullptr : StringOps::StartsWith(line, keywords[i]))
                return i;
        }
        return -1;
    };
    if (examineBuffer) {
        int found = match(buffer);
        if (found >= 0) return found;
    }
    for (;;) {
        bool read = Peek();
        GetLine(buffer, kLineSize, '\n', nullptr);
        int found = match(buffer);
        if (found >= 0) return found;
        if (!read || !Peek()) return -1;
    }
}

int TAsciiInFilter::SeekString(char* buffer, int count, ...) {
    const char* keywords[kMaxKeywords] = {};
    va_list args;
    va_start(args, count);
    count = CollectKeywords(keywords, count, args);
    va_end(args);
    return SeekKeyword(buffer, false, false, count, keywords);
}

int TAsciiInFilter::SeekStringLine(char* buffer, int count, ...) {
    const char* keywords[kMaxKeywords] = {};
    va_list args;
    va_start(args, count);
    count = CollectKeywords(keywords, count, args);
    va_end(args);
    return SeekKeyword(buffer, true, true, count, keywords);
}

// --- TAsciiInFilter: typed values ---

int64_t TAsciiInFilter::ReadInteger() {
    char token[kTokenSize];
    ExtractInSet(token, kIntSet);
    return TokenToInt(token);
}

double TAsciiInFilter::ReadDouble() {
    char token[kTokenSize];
    ExtractInSet(token, kDoubleSet);
    return std::atof(token);
}

void TAsciiInFilter::ReadFloats(float* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = static_cast<float>(ReadDouble());
}

TIOTypedInput& TAsciiInFilter::operator>>(int& value) {
    value = static_cast<int>(ReadInteger());
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(unsigned int& value) {
    char token[kTokenSize];
    ExtractInSet(token, kUnsignedSet);
    value = static_cast<unsigned int>(TokenToInt(token));
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(short& value) {
    value = static_cast<short>(ReadInteger());
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(unsigned short& value) {
    value = static_cast<unsigned short>(ReadInteger());
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(int64_t& value) {
    value = ReadInteger();
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(uint64_t& value) {
    value = static_cast<uint64_t>(ReadInteger());
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(bool& value) {
    value = ReadInteger() == 1;
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(char& value) {
    Read(&value, 1);
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(signed char& value) {
    Read(&value, 1);
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(unsigned char& value) {
    Read(&value, 1);
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(double& value) {
    value = ReadDouble();
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(float& value) {
    value = static_cast<float>(ReadDouble());
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(TString& value) {
    EatWhite();
    char buffer[kLineSize];
    GetLine(buffer, kLineSize, mAppendChar, nullptr);
    value = buffer;
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(TTime& value) {
    value = TTime(ReadInteger());
    return *this;
}

#define TARN_READ_FLOATS(Type)                                                                                         \
    TIOTypedInput& TAsciiInFilter::operator>>(Type& value) {                                                           \
        int n = 0;                                                                                                     \
        float* f = TypedIOFloats(value, n);                                                                            \
        ReadFloats(f, n);                                                                                              \
        return *this;                                                                                                  \
    }
TARN_READ_FLOATS(TVector2)
TARN_READ_FLOATS(TVector3)
TARN_READ_FLOATS(TVector4)
TARN_READ_FLOATS(TQuaternion)
TARN_READ_FLOATS(TMatrix2)
TARN_READ_FLOATS(TMatrix3)
TARN_READ_FLOATS(TMatrix4)
TARN_READ_FLOATS(TMatrix43)
#undef TARN_READ_FLOATS

TIOTypedInput& TAsciiInFilter::operator>>(TIOBinaryBlock& block) {
    int format = 0;
    unsigned int size = 0;
    *this >> format >> size;
    // The bytes are gathered first, so a size that the text does not back up
    // never reaches the allocator.
    std::vector<unsigned char> bytes;
    while (bytes.size() < size) {
        EatWhite();
        if (!Peek()) break;
        char token[kTokenSize];
        ExtractInSet(token, kHexSet);
        unsigned int group = 0;
        if (std::sscanf(token, "%x", &group) != 1) break;
        for (int shift = 24; shift >= 0 && bytes.size() < size; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(group >> shift));
    }
    if (bytes.size() < size) {
        SetBad(); // the block's data ends early
        block.mData = nullptr;
        block.mSize = 0;
        return *this;
    }
    block.mSize = size;
    block.mData = size ? GetAllocatorInstance().Alloc(size) : nullptr;
    if (size) std::memcpy(block.mData, bytes.data(), size);
    return *this;
}

// --- TAsciiOutFilter ---

bool TAsciiOutFilter::Open(TFileObj* inner) {
    if (!WriteFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagWriteable);
    mLastChar = 0;
    return true;
}

bool TAsciiOutFilter::Write(const void* src, int count) {
    return Write_WithLocalProcessing(static_cast<const char*>(src), count);
}

bool TAsciiOutFilter::Write_WithLocalProcessing(const char* data, int count) {
    if (!mInnerFile || count < 0) return false;
    if (count == 0) return true;
    if (!mWindowsLineEndings && mLinePrefix.IsEmpty()) {
        mLastChar = data[count - 1];
        return mInnerFile->Write(data, count);
    }
    bool ok = true;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (data[i] != '\n') continue;
        char before = i > 0 ? data[i - 1] : mLastChar;
        if (before == '\r') continue;
        if (i > start) ok = mInnerFile->Write(data + start, i - start) && ok;
        ok = mInnerFile->Write("\r\n", 2) && ok;
        if (!mLinePrefix.IsEmpty()) ok = mInnerFile->Write(mLinePrefix.GetData(), mLinePrefix.GetLength()) && ok;
        start = i + 1;
    }
    if (count > start) ok = mInnerFile->Write(data + start, count - start) && ok;
    mLastChar = data[count - 1];
    return ok;
}

TAsciiOutFilter& TAsciiOutFilter::PutScratch() {
    if (mAppendChar != kNoAppendChar) mScratch.Append(mAppendChar);
    Write_WithLocalProcessing(mScratch.GetData(), mScratch.GetLength());
    return *this;
}

// Written straight from the caller's text: a level's save writes tens of
// thousands of lines, and copying each into the scratch string first took
// more time than writing it.
TIOTypedOutput& TAsciiOutFilter::operator<<(const char* text) {
    if (text) Write_WithLocalProcessing(text, static_cast<int>(std::strlen(text)));
    if (mAppendChar != kNoAppendChar) Write_WithLocalProcessing(&mAppendChar, 1);
    return *this;
}

TIOTypedOutput& TAsciiOutFilter::operator<<(const TString& value) {
    mScratch = value;
    return PutScratch();
}

TIOTypedOutput& TAsciiOutFilter::operator<<(char value) {
    char text[2] = {value, mAppendChar};
    Write_WithLocalProcessing(text, mAppendChar != kNoAppendChar ? 2 : 1);
    return *this;
}

TIOTypedOutput& TAsciiOutFilter::operator<<(signed char value) { return *this << static_cast<char>(value); }
TIOTypedOutput& TAsciiOutFilter::operator<<(unsigned char value) { return *this << static_cast<char>(value); }
TIOTypedOutput& TAsciiOutFilter::operator<<(bool value) { return *this << (value ? '1' : '0'); }

// Numbers are formatted on the stack as "%d", "%u", "%f" and "%g" write
// them (a save writes tens of thousands), then go out as text does.
TIOTypedOutput& TAsciiOutFilter::operator<<(short value) { return *this << static_cast<int>(value); }

TIOTypedOutput& TAsciiOutFilter::operator<<(unsigned short value) { return *this << static_cast<unsigned int>(value); }

TIOTypedOutput& TAsciiOutFilter::operator<<(int value) {
    char text[16];
    *FormatPlainInt(text, value) = 0;
    return *this << static_cast<const char*>(text);
}

TIOTypedOutput& TAsciiOutFilter::operator<<(unsigned int value) {
    char text[16];
    *FormatPlainUnsigned(text, value) = 0;
    return *this << static_cast<const char*>(text);
}

TIOTypedOutput& TAsciiOutFilter::operator<<(int64_t value) {
    return *this << static_cast<int>(static_cast<int32_t>(value)); // the low 32 bits
}

TIOTypedOutput& TAsciiOutFilter::operator<<(uint64_t value) {
    return *this << static_cast<unsigned int>(value); // the low 32 bits
}

TIOTypedOutput& TAsciiOutFilter::operator<<(float value) {
    char text[kPlainFixedRoom + 1];
    *FormatPlainFixed(text, static_cast<double>(value)) = 0;
    return *this << static_cast<const char*>(text);
}

TIOTypedOutput& TAsciiOutFilter::operator<<(double value) {
    char text[33];
    *FormatPlainGeneral(text, value) = 0;
    return *this << static_cast<const char*>(text);
}

TIOTypedOutput& TAsciiOutFilter::operator<<(TTime value) {
    return *this << static_cast<int64_t>(value.GetInt64MicroSeconds());
}

TAsciiOutFilter& TAsciiOutFilter::WriteFloats(const float* values, int count) {
    mScratch = "";
    for (int i = 0; i < count; ++i) {
        if (i > 0) mScratch.Append(mDelimiter ? mDelimiter : "");
        char number[kPlainFixedRoom + 1];
        *FormatPlainFixed(number, static_cast<double>(values[i])) = 0;
        mScratch.Append(number);
    }
    return PutScratch();
}

#define TARN_WRITE_FLOATS(Type)                                                                                        \
    TIOTypedOutput& TAsciiOutFilter::operator<<(const Type& value) {                                                   \
        int n = 0;                                                                                                     \
        const float* f = TypedIOFloats(const_cast<Type&>(value), n);                                                   \
        return WriteFloats(f, n);                                                                                      \
    }
TARN_WRITE_FLOATS(TVector2)
TARN_WRITE_FLOATS(TVector3)
TARN_WRITE_FLOATS(TVector4)
TARN_WRITE_FLOATS(TQuaternion)
TARN_WRITE_FLOATS(TMatrix2)
TARN_WRITE_FLOATS(TMatrix3)
TARN_WRITE_FLOATS(TMatrix4)
TARN_WRITE_FLOATS(TMatrix43)
#undef TARN_WRITE_FLOATS

void TAsciiOutFilter::WriteTabs(int count) {
    if (count <= 0) return;
    std::string tabs(static_cast<size_t>(count), '\t');
    *this << tabs.c_str();
}

TIOTypedOutput& TAsciiOutFilter::operator<<(const TIOBinaryBlock& block) {
    WriteTabs(block.mIndent);
    *this << static_cast<int>(mBinaryBlockFormat) << "\r\n";
    WriteTabs(block.mIndent);
    *this << static_cast<unsigned int>(block.mSize) << "\r\n";
    WriteTabs(block.mIndent);
    for (uint32_t i = 0; i < block.mSize; i += 4) {
        char group[9];
        unsigned char b[4] = {0, 0, 0, 0};
        for (uint32_t k = 0; k < 4 && i + k < block.mSize; ++k) b[k] = block.mData[i + k];
        std::snprintf(group, sizeof group, "%.2x%.2x%.2x%.2x", b[0], b[1], b[2], b[3]);
        *this << static_cast<const char*>(group);
        bool more = i + 4 < block.mSize;
        if ((i + 4) % 16 == 0) {
            *this << "\r\n";
            if (more) WriteTabs(block.mIndent);
        } else if (more) {
            *this << " ";
        }
    }
    *this << "\r\n";
    return *this;
}

TAsciiOutFilter& TAsciiOutFilter::SPrintf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int length = FormatPlainText(buffer, sizeof buffer, format, args);
    va_end(args);
    Write_WithLocalProcessing(buffer, length);
    if (mAppendChar != kNoAppendChar) Write_WithLocalProcessing(&mAppendChar, 1);
    return *this;
}

void TAsciiOutFilter::WriteHexInt(int value) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%x", static_cast<unsigned int>(value));
    Write_WithLocalProcessing(text, n);
}

void TAsciiOutFilter::WriteString(TString& text) {
    if (mAppendChar != kNoAppendChar) text.Append(mAppendChar);
    Write_WithLocalProcessing(text.GetData(), text.GetLength());
}
