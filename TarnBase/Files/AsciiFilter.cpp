/*
 * Reads and writes typed values as text on top of another file object. The input side keeps one
 * character of lookahead in mCurrent: extraction peeks, consumes what belongs to the token and
 * leaves the first foreign character for the next call. The output side formats an item straight
 * into the block of the file below when that file is a TBlockSink and no line processing is on;
 * otherwise it formats on the stack and passes the text through Write_WithLocalProcessing. An item
 * may be followed by mAppendChar, which the string reader also takes as its end mark, so both
 * sides need matching settings.
 */
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/BlockSink.h"
#include "TarnBase/Files/PlainFormat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TarnBase/General/Time.h"

namespace {

// Includes the terminator, so a token has at most 63 characters. Buffers handed to ExtractInSet
// must be this large.
constexpr int kTokenSize = 64;
// Also the size that buffers passed to the Seek functions must have, since lines are read into
// them with this limit.
constexpr int kLineSize = 256;
constexpr int kMaxKeywords = 32;
// The sets test membership only, not the place of a sign or point; the conversion afterwards
// decides how much of the token counts.
constexpr const char* kIntSet = "-0123456789";
constexpr const char* kUnsignedSet = "0123456789";
constexpr const char* kDoubleSet = "-+.eE0123456789";
constexpr const char* kHexSet = "-0123456789aAbBcCdDeEfF";

// atoi without its undefined overflow: the value wraps to 32 bits.
int32_t TokenToInt(const char* token) {
    // strtoll stops at the first character that is no digit and gives 0 for a token without a
    // number. The low 32 bits are kept, so "4294967295" becomes -1 and "4294967297" becomes 1.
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
    // A character left over from an earlier file must not turn up as the first one of this file.
    mLookahead = false;
    mLineNumber = 1;
    return true;
}

// Line feeds are counted as they leave the inner file, so one that is only peeked at already
// counts. The other reads come through here, which keeps the line number right for raw and typed
// reading alike.
int TAsciiInFilter::LowLevelRead(void* dst, int count) {
    if (!mInnerFile || count <= 0) return 0;
    int got = mInnerFile->Read(dst, count);
    const char* bytes = static_cast<const char*>(dst);
    for (int i = 0; i < got; ++i)
        if (bytes[i] == '\n') ++mLineNumber;
    return got;
}

// Overwrites mCurrent without looking, so it may be called only when the lookahead is empty;
// otherwise a character is lost. Peek is the form to use when that is not certain.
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
    // The lookahead has already left the inner file, so it must be delivered first to keep the
    // bytes in order. It counts as one of the bytes returned.
    static_cast<char*>(dst)[0] = mCurrent;
    Consume();
    return 1 + LowLevelRead(static_cast<char*>(dst) + 1, count - 1);
}

// Refreshes the member from the inner file on each call. The reference is to that member, so its
// text can change with the next call.
const TFileObj::TFileName& TAsciiInFilter::GetFileName() {
    if (mInnerFile)
        mFileName = mInnerFile->GetFileName();
    else
        mFileName = "";
    return mFileName;
}

bool TAsciiInFilter::CharInSet(char c, const char* set) {
    // The zero that ends the set is not a member of it, so a zero byte in the file never matches.
    if (!set || c == 0) return false;
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

void TAsciiInFilter::EatAll(const char* set) {
    if (!set || !*set) return;
    while (Peek() && CharInSet(mCurrent, set)) Consume();
}

// Skips white space, then gathers characters of the set. For "12;" with the integer set, dst gets
// "12" and the semicolon stays as lookahead. At the end of input dst is an empty string, which the
// numeric readers turn into 0.
void TAsciiInFilter::ExtractInSet(char* dst, const char* set) {
    EatWhite();
    int n = 0;
    if (Peek()) {
        // This guarantees progress: a reader facing text that is no number uses up at least one
        // character, so a loop of reads cannot stand still on it.
        dst[n++] = mCurrent; // the first character is taken whatever it is
        Consume();
        // The room test comes before Fetch, so a full token takes no further character from the
        // file. Fetch is right here because the line before has just consumed the lookahead.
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
        // The terminator is consumed but not stored. It is tested before the room, so "abc" and
        // its line feed fit a count of 4 without being reported as truncated.
        if (CharInSet(mCurrent, terminators)) {
            Consume();
            break;
        }
        // One place is kept for the final zero. With count 4, "abcdef" stores "abc", drops the
        // 'd', and the next read begins at 'e'.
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
    // In a file with "\r\n" ends, reading up to '\n' leaves the '\r' as the last character; it is
    // cut so that callers see the same line for both kinds of ending. Only one such character is
    // removed.
    if ((terminator == '\n' || terminator == '\r') && n > 0 && (dst[n - 1] == '\r' || dst[n - 1] == '\n')) dst[--n] = 0;
    return n;
}

// Reads one word: leading white space is skipped and the white space character that ends the word
// is consumed.
int TAsciiInFilter::ReadChars(char* dst, int count, bool* truncated) {
    EatWhite();
    return DoRead(dst, count, mWhiteSpace, truncated);
}

void TAsciiInFilter::ReadHexInt(int& value) {
    char token[kTokenSize];
    ExtractInSet(token, kHexSet);
    unsigned int parsed = 0;
    // "%x" reads into an unsigned value and the cast keeps its bits, so "ffffffff" gives -1, the
    // form WriteHexInt writes for it.
    if (std::sscanf(token, "%x", &parsed) == 1)
        value = static_cast<int>(parsed);
    else
        value = 0;
}

// Reads lines until one matches and returns the index of the keyword, with the matching line left
// in buffer. When several keywords fit the same line, the one listed first wins. Null entries are
// skipped, and -1 means the input ended without a match.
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
        // Whether there was input is noted before the line is read, and the end is tested only
        // after matching. A last line without a line feed is therefore still examined.
        bool read = Peek();
        GetLine(buffer, kLineSize, '\n', nullptr);
        int found = match(buffer);
        if (found >= 0) return found;
        if (!read || !Peek()) return -1;
    }
}

// Matches only at the start of a line and ignores what buffer held before, so each call moves at
// least one line on.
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
    // Matches anywhere in a line and tries the text already in buffer first, so buffer must hold a
    // valid string on entry. Repeating the call with the same keyword returns the same line again
    // without reading; change the buffer to move on.
    return SeekKeyword(buffer, true, true, count, keywords);
}

// --- TAsciiInFilter: typed values ---

int64_t TAsciiInFilter::ReadInteger() {
    char token[kTokenSize];
    ExtractInSet(token, kIntSet);
    return TokenToInt(token);
}

// The set accepts an exponent and both signs because large or small doubles are written as in
// 1.5e+10. Text that is no number gives 0.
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

// Has a set of its own without the minus sign. "4294967295" passes through TokenToInt as -1, and
// the cast turns it back into 4294967295.
TIOTypedInput& TAsciiInFilter::operator>>(unsigned int& value) {
    char token[kTokenSize];
    ExtractInSet(token, kUnsignedSet);
    value = static_cast<unsigned int>(TokenToInt(token));
    return *this;
}

TIOTypedInput& TAsciiInFilter::operator>>(short& value) {
    // Keeps the low 16 bits: 70000 becomes 4464.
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
    // Only 1 counts as true; 0, 2 or text that is no number give false.
    value = ReadInteger() == 1;
    return *this;
}

// Takes the next character raw, without skipping white space, so a blank or a line feed is a value
// like any other.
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

// Leading white space is skipped, then the text runs up to mAppendChar, so blanks inside it
// survive when the append character is something else. At most 255 characters are kept, and the
// one after them is dropped when the text is longer.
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

// TypedIOFloats gives the value's floats as an array and sets n to their number, so one body
// serves vectors, quaternions and matrices. Each float is read as a token of its own.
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
    // The format number is read only to get past it; the data that follows is taken as groups of
    // hex digits in any case.
    int format = 0;
    unsigned int size = 0;
    *this >> format >> size;
    // The bytes are gathered first, so a size that the text does not back up
    // never reaches the allocator.
    std::vector<unsigned char> bytes;
    while (bytes.size() < size) {
        // Trailing white space is skipped before Peek, so that blanks after the last group are not
        // mistaken for more data.
        EatWhite();
        if (!Peek()) break;
        char token[kTokenSize];
        ExtractInSet(token, kHexSet);
        unsigned int group = 0;
        if (std::sscanf(token, "%x", &group) != 1) break;
        // A group holds four bytes, the first in the highest bits: "0a0b0c0d" gives 0a, 0b, 0c,
        // 0d. The size test drops the padding of the last group, so a block of 6 bytes takes four
        // from the first group and two from the second.
        for (int shift = 24; shift >= 0 && bytes.size() < size; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(group >> shift));
    }
    // A block cut short is reported through the bad state and comes out empty, never half filled.
    // A size of 0 passes this test and gives null data without marking the stream bad.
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
    // Null when the file below offers no block access; PlaceFor then returns the local buffer each
    // time.
    mSink = dynamic_cast<TBlockSink*>(inner);
    // With no character before it, a line feed at the very start of the file counts as a lone one.
    mLastChar = 0;
    return true;
}

// Raw bytes get the line processing but no append character.
bool TAsciiOutFilter::Write(const void* src, int count) {
    return Write_WithLocalProcessing(static_cast<const char*>(src), count);
}

bool TAsciiOutFilter::Write_WithLocalProcessing(const char* data, int count) {
    if (!mInnerFile || count < 0) return false;
    if (count == 0) return true;
    // With both settings off the data goes through in one call. Either one alone turns on the scan
    // below, so a line prefix by itself also brings "\r\n" endings.
    if (!mWindowsLineEndings && mLinePrefix.IsEmpty()) {
        mLastChar = data[count - 1];
        return mInnerFile->Write(data, count);
    }
    bool ok = true;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (data[i] != '\n') continue;
        // mLastChar carries the end of the previous call over, so a '\r' and a '\n' written in two
        // calls are still seen as one pair. A line feed that already has its '\r' passes unchanged
        // and gets no prefix after it.
        char before = i > 0 ? data[i - 1] : mLastChar;
        if (before == '\r') continue;
        // Text is sent in runs between lone line feeds. With prefix "> ", "ab\ncd" goes out as
        // "ab", "\r\n", "> " and "cd". Each write stands before the && so that it is still tried
        // after an earlier one failed.
        if (i > start) ok = mInnerFile->Write(data + start, i - start) && ok;
        ok = mInnerFile->Write("\r\n", 2) && ok;
        if (!mLinePrefix.IsEmpty()) ok = mInnerFile->Write(mLinePrefix.GetData(), mLinePrefix.GetLength()) && ok;
        start = i + 1;
    }
    if (count > start) ok = mInnerFile->Write(data + start, count - start) && ok;
    mLastChar = data[count - 1];
    return ok;
}

// A level save writes tens of thousands of items: each is formatted where
// it goes, in the block of the file below, instead of on the stack and then
// copied there through a call per item. Line processing needs the whole
// text first, so with it on the item is formatted at local and processed.
char* TAsciiOutFilter::PlaceFor(char* local, int most, int* room) {
    if (!mSink || !mInnerFile || mWindowsLineEndings || !mLinePrefix.IsEmpty()) return local;
    int free = 0;
    char* place = mSink->ReserveBlock(most, free);
    if (!place) return local;
    if (room) *room = free;
    return place;
}

// Finishes an item begun with PlaceFor; one byte at end must still be free. In the block case the
// text skips Write_WithLocalProcessing, so mLastChar is updated here, or a later switch to line
// processing would judge its first line feed wrongly.
bool TAsciiOutFilter::PutItem(char* local, char* place, char* end) {
    if (mAppendChar != kNoAppendChar) *end++ = mAppendChar;
    if (place == local) return Write_WithLocalProcessing(local, int(end - local));
    if (end != place) mLastChar = end[-1];
    return mSink->CommitBlock(end);
}

bool TAsciiOutFilter::PutText(const char* text) {
    char local[2];
    int room = 2;
    char* place = PlaceFor(local, 2, &room);
    if (place == local) {
        // Here the text goes out from where it lies, without a copy, and the append character
        // follows in a second write. A null text writes only the append character.
        bool ok = !text || Write_WithLocalProcessing(text, static_cast<int>(std::strlen(text)));
        if (mAppendChar != kNoAppendChar) ok = Write_WithLocalProcessing(&mAppendChar, 1) && ok;
        return ok;
    }
    // Copied as it is read (most texts are a few characters); when the
    // block fills, what is copied goes and the rest starts a new block.
    // One byte is always kept for the append character.
    char* out = place;
    // last marks the byte kept back. With a room of 10, nine characters are copied before the
    // block is committed and a new one is reserved.
    char* last = out + room - 1;
    while (text && *text) {
        if (out == last) {
            if (out != place) mLastChar = out[-1];
            mSink->CommitBlock(out);
            place = out = mSink->ReserveBlock(2, room);
            last = out + room - 1;
        }
        *out++ = *text++;
    }
    // place is not null here, so passing null as local makes PutItem commit the block instead of
    // writing from a stack buffer.
    return PutItem(nullptr, place, out);
}

bool TAsciiOutFilter::PutBytes(const char* data, int count) {
    constexpr int kMostInPlace = 4096;
    char local[2];
    // Large data is written directly rather than asking the sink for one long stretch. The extra
    // byte in the request is for the append character.
    char* place = count < kMostInPlace ? PlaceFor(local, count + 1) : local;
    if (place == local) {
        bool ok = Write_WithLocalProcessing(data, count);
        if (mAppendChar != kNoAppendChar) ok = Write_WithLocalProcessing(&mAppendChar, 1) && ok;
        return ok;
    }
    if (count > 0) std::memcpy(place, data, size_t(count));
    return PutItem(local, place, place + count);
}

TIOTypedOutput& TAsciiOutFilter::operator<<(const char* text) {
    PutText(text);
    return *this;
}

// Goes by length, not by a terminator, so zero bytes inside the string are written too.
TIOTypedOutput& TAsciiOutFilter::operator<<(const TString& value) {
    PutBytes(value.GetData(), value.GetLength());
    return *this;
}

TIOTypedOutput& TAsciiOutFilter::operator<<(char value) {
    char local[2];
    char* place = PlaceFor(local, 2);
    *place = value;
    PutItem(local, place, place + 1);
    return *this;
}

// The small character types are written as characters, not numbers: 65 comes out as 'A'.
TIOTypedOutput& TAsciiOutFilter::operator<<(signed char value) { return *this << static_cast<char>(value); }
TIOTypedOutput& TAsciiOutFilter::operator<<(unsigned char value) { return *this << static_cast<char>(value); }
// Written as a digit, which the reading side takes as an integer and compares with 1.
TIOTypedOutput& TAsciiOutFilter::operator<<(bool value) { return *this << (value ? '1' : '0'); }

// Numbers are formatted as "%d", "%u", "%f" and "%g" write them.
TIOTypedOutput& TAsciiOutFilter::operator<<(short value) { return *this << static_cast<int>(value); }

TIOTypedOutput& TAsciiOutFilter::operator<<(unsigned short value) { return *this << static_cast<unsigned int>(value); }

TIOTypedOutput& TAsciiOutFilter::operator<<(int value) {
    char local[17];
    char* place = PlaceFor(local, sizeof local);
    // The formatter returns the end of what it wrote, and PutItem takes it from there. The longest
    // value, -2147483648, needs 11 characters and one for the append character, well within the
    // 17.
    PutItem(local, place, FormatPlainInt(place, value));
    return *this;
}

TIOTypedOutput& TAsciiOutFilter::operator<<(unsigned int value) {
    char local[17];
    char* place = PlaceFor(local, sizeof local);
    PutItem(local, place, FormatPlainUnsigned(place, value));
    return *this;
}

// 4294967298 is written as 2. The cast to int also selects the signed overload, so a negative
// value keeps its minus sign.
TIOTypedOutput& TAsciiOutFilter::operator<<(int64_t value) {
    return *this << static_cast<int>(static_cast<int32_t>(value)); // the low 32 bits
}

TIOTypedOutput& TAsciiOutFilter::operator<<(uint64_t value) {
    return *this << static_cast<unsigned int>(value); // the low 32 bits
}

// Written with six decimals, 1.5 as 1.500000, whereas a double uses the shorter "%g" form with six
// significant digits. The extra byte in local is for the append character.
TIOTypedOutput& TAsciiOutFilter::operator<<(float value) {
    char local[kPlainFixedRoom + 1];
    char* place = PlaceFor(local, sizeof local);
    PutItem(local, place, FormatPlainFixed(place, static_cast<double>(value)));
    return *this;
}

TIOTypedOutput& TAsciiOutFilter::operator<<(double value) {
    char local[33];
    char* place = PlaceFor(local, sizeof local);
    PutItem(local, place, FormatPlainGeneral(place, value));
    return *this;
}

TIOTypedOutput& TAsciiOutFilter::operator<<(TTime value) {
    return *this << static_cast<int64_t>(value.GetInt64MicroSeconds());
}

// The numbers of a vector or matrix (at most 16) with the delimiter
// between them, as one item.
TAsciiOutFilter& TAsciiOutFilter::WriteFloats(const float* values, int count) {
    constexpr int kMostValues = 16;
    constexpr int kMostDelimiter = 8;
    const char* delimiter = mDelimiter ? mDelimiter : "";
    size_t delimiterLength = std::strlen(delimiter);
    // The stack buffer below is sized for 16 numbers and 8 delimiter characters. Anything larger
    // is built in a string first, with the same text as a result.
    if (count > kMostValues || delimiterLength > size_t(kMostDelimiter)) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += delimiter;
            char number[kPlainFixedRoom];
            text.append(number, FormatPlainFixed(number, static_cast<double>(values[i])));
        }
        PutBytes(text.data(), static_cast<int>(text.size()));
        return *this;
    }
    char local[kMostValues * (kPlainFixedRoom + kMostDelimiter) + 1];
    // Asks for one delimiter per number, one more than is written, plus a byte for the append
    // character. That character comes once after the last number: three floats with "," give
    // 1.000000,2.000000,3.000000 and then the append character.
    char* place = PlaceFor(local, count * (kPlainFixedRoom + int(delimiterLength)) + 1);
    char* end = place;
    for (int i = 0; i < count; ++i) {
        if (i > 0) end = std::copy(delimiter, delimiter + delimiterLength, end);
        end = FormatPlainFixed(end, static_cast<double>(values[i]));
    }
    PutItem(local, place, end);
    return *this;
}

// The const_cast is there because TypedIOFloats takes a reference that is not const; the floats
// are only read.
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

// Writes the format number, the size and then the data in hex, each part starting on an indented
// line. The line ends are spelled "\r\n", so line processing finds the '\r' and adds neither a
// second one nor a prefix. Each piece is an item of its own and is followed by the append
// character if one is set.
TIOTypedOutput& TAsciiOutFilter::operator<<(const TIOBinaryBlock& block) {
    WriteTabs(block.mIndent);
    *this << static_cast<int>(mBinaryBlockFormat) << "\r\n";
    WriteTabs(block.mIndent);
    *this << static_cast<unsigned int>(block.mSize) << "\r\n";
    WriteTabs(block.mIndent);
    for (uint32_t i = 0; i < block.mSize; i += 4) {
        char group[9];
        // A short last group is filled up with zeros to eight digits; the size written before
        // tells the reader how many bytes count.
        unsigned char b[4] = {0, 0, 0, 0};
        for (uint32_t k = 0; k < 4 && i + k < block.mSize; ++k) b[k] = block.mData[i + k];
        std::snprintf(group, sizeof group, "%.2x%.2x%.2x%.2x", b[0], b[1], b[2], b[3]);
        *this << static_cast<const char*>(group);
        bool more = i + 4 < block.mSize;
        // Four groups, 16 bytes, make a line. The indentation follows only when more data comes,
        // so a block of exactly 16 bytes leaves no stray tabs. A block of 20 bytes has four groups
        // on the first line and one on the second.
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

// At most 511 characters, as a 512-byte buffer holds, then the append
// character.
TAsciiOutFilter& TAsciiOutFilter::SPrintf(const char* format, ...) {
    constexpr int kMostText = 512;
    char local[kMostText + 1];
    char* place = PlaceFor(local, sizeof local);
    va_list args;
    va_start(args, format);
    int length = FormatPlainText(place, kMostText, format, args);
    va_end(args);
    // The end is given by length, so a terminator behind the text is not sent; the append
    // character takes its place.
    PutItem(local, place, place + length);
    return *this;
}

// Writes no append character, so the caller must put something after the number that ReadHexInt
// will not take for a digit.
void TAsciiOutFilter::WriteHexInt(int value) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%x", static_cast<unsigned int>(value));
    Write_WithLocalProcessing(text, n);
}

void TAsciiOutFilter::WriteString(TString& text) {
    // The append character is added to the caller's own string, which is why the parameter is not
    // const. Writing the same string twice therefore sends two of them the second time.
    if (mAppendChar != kNoAppendChar) text.Append(mAppendChar);
    Write_WithLocalProcessing(text.GetData(), text.GetLength());
}
