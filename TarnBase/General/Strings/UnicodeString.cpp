/*
 * Implements a UTF-16 string whose objects point to a reference-counted record owning a
 * zero-terminated buffer. Copying an object shares the record, and the last holder to let go frees
 * buffer and record. Appending, inserting and deleting build the new text in a separate buffer and
 * then switch this object to a new record, so other holders keep the old text. Narrow text is
 * converted through an encoding on construction.
 */
#include "TarnBase/General/Strings/UnicodeString.h"

#include "TarnBase/General/Strings/Encoding.h"
#include "TarnBase/General/Strings/EncodingManager.h"

#include <cstring>

namespace {

// Counts 16-bit units, not characters: a surrogate pair counts as two. A null text has length 0.
int UnitLength(const char16_t* text) {
    int n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// The count is in units and must include the terminator. The buffer has to be released with
// FreeUnits.
char16_t* AllocUnits(int count) {
    return reinterpret_cast<char16_t*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(count * sizeof(char16_t))));
}

void FreeUnits(char16_t* buffer) { GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(buffer)); }

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

} // namespace

// Even an empty string gets a record, so the other methods can use mRecord without testing it.
TUnicodeString::TUnicodeString() : mRecord(nullptr) { NewRefString(u"", 0, -1); }

TUnicodeString::TUnicodeString(const char16_t* text) : mRecord(nullptr) { NewRefString(text ? text : u"", 0, -1); }

TUnicodeString::TUnicodeString(const char* text, const TEncoding* encoding) : mRecord(nullptr) {
    NewRefString(text, encoding);
}

TUnicodeString::TUnicodeString(const TString& text) : mRecord(nullptr) { NewRefString(text.GetData(), nullptr); }

TUnicodeString::TUnicodeString(const TUnicodeString& other) : mRecord(other.mRecord) { ++mRecord->mRefCount; }

TUnicodeString& TUnicodeString::operator=(const TUnicodeString& other) {
    if (this == &other) return *this;
    ++other.mRecord->mRefCount; // before the release: other may share our record
    ReleaseRefString();
    mRecord = other.mRecord;
    return *this;
}

TUnicodeString::~TUnicodeString() { ReleaseRefString(); }

void TUnicodeString::ReleaseRefString() {
    if (!mRecord) return;
    if (--mRecord->mRefCount == 0) {
        FreeUnits(mRecord->mText);
        delete mRecord;
    }
    // Until a new record is set the object may only be released, assigned or destroyed; GetLength,
    // for example, would go through the null pointer.
    mRecord = nullptr;
}

// Takes ownership of buffer, which must come from AllocUnits and be terminated. Releasing the old
// record may free the old text, so everything needed from it must already have been copied.
void TUnicodeString::Adopt(char16_t* buffer) {
    TRefString* record = new TRefString;
    record->mText = buffer;
    record->mRefCount = 1;
    ReleaseRefString();
    mRecord = record;
}

// Sets mRecord without releasing an earlier one, so the object must hold none when this is called.
// A negative size takes all from start, which must lie within the text.
void TUnicodeString::NewRefString(const char16_t* text, int start, int size) {
    int available = UnitLength(text + start);
    int count = size < 0 ? available : (size < available ? size : available);
    // A size beyond the text reserves room without filling it: three units with size 10 get 11
    // units of space, and the terminator goes to index 3.
    int room = (size > available ? size : available) + 1;
    char16_t* buffer = AllocUnits(room);
    std::memcpy(buffer, text + start, count * sizeof(char16_t));
    buffer[count] = 0;
    mRecord = new TRefString;
    mRecord->mText = buffer;
    mRecord->mRefCount = 1;
}

void TUnicodeString::NewRefString(const char* text, const TEncoding* encoding) {
    if (!encoding) encoding = GetEncodingManager().GetDefaultEncoding();
    if (!text) text = "";
    int n = encoding->GetStringLength(text);
    char16_t* buffer = AllocUnits(n + 1);
    // Terminates the buffer in advance, so it is a valid empty text even if the conversion writes
    // nothing.
    buffer[0] = 0;
    encoding->ToUnicode(text, buffer, n + 1); // malformed input keeps what came before the fault
    mRecord = new TRefString;
    mRecord->mText = buffer;
    mRecord->mRefCount = 1;
}

// Gives this object a record of its own, copying even when nobody shares the old one. A smaller
// size cuts the text, a larger one leaves room: length 5 with size 8 allocates 9 units and keeps
// 5. A negative size keeps the current length.
void TUnicodeString::CopyOnWrite(int size) {
    int length = GetLength();
    if (size < 0) size = length;
    int keep = size < length ? size : length;
    char16_t* buffer = AllocUnits(size + 1);
    std::memcpy(buffer, mRecord->mText, keep * sizeof(char16_t));
    buffer[keep] = 0;
    Adopt(buffer);
}

int TUnicodeString::GetLength() const { return UnitLength(mRecord->mText); }

void TUnicodeString::SetText(const char16_t* text) {
    // The new text is complete before the old record is released, so text may point into this
    // string's own buffer. Null gives an empty string.
    TUnicodeString fresh(text);
    *this = fresh;
}

void TUnicodeString::Append(const char16_t* text) {
    // The source may lie in our own buffer: it is copied before the old
    // record goes.
    int length = GetLength();
    int extra = UnitLength(text);
    char16_t* buffer = AllocUnits(length + extra + 1);
    std::memcpy(buffer, mRecord->mText, length * sizeof(char16_t));
    if (extra) std::memcpy(buffer + length, text, extra * sizeof(char16_t));
    buffer[length + extra] = 0;
    Adopt(buffer);
}

void TUnicodeString::Append(const TUnicodeString& text) { Append(text.GetData()); }

void TUnicodeString::Insert(int pos, const char16_t* text, int count) {
    int length = GetLength();
    // A position before the start inserts at the front, one past the end appends.
    pos = Clamp(pos, 0, length);
    if (count < 0 || !text) count = 0;
    char16_t* scratch = AllocUnits(length + count + 1);
    std::memcpy(scratch, mRecord->mText, pos * sizeof(char16_t));
    // Copies exactly count units without looking for a terminator, so the caller must make sure
    // that many are readable.
    if (count) std::memcpy(scratch + pos, text, count * sizeof(char16_t));
    std::memcpy(scratch + pos + count, mRecord->mText + pos, (length - pos) * sizeof(char16_t));
    scratch[length + count] = 0;
    TUnicodeString built(scratch); // copied up to its first zero unit
    FreeUnits(scratch);
    *this = built;
}

// The explicit count of 1 makes a terminator after ch unnecessary. A zero ch cuts the text at pos,
// because the result is copied only up to its first zero unit.
void TUnicodeString::Insert(int pos, char16_t ch) { Insert(pos, &ch, 1); }

void TUnicodeString::Prepend(const char16_t* text) { Insert(0, text, UnitLength(text)); }

void TUnicodeString::DeleteSubstring(int pos, int count) {
    int length = GetLength();
    pos = Clamp(pos, 0, length);
    // Limits the count to what follows pos: with length 6 and pos 4 a count of 10 becomes 2. A
    // negative count removes nothing.
    count = Clamp(count, 0, length - pos);
    char16_t* scratch = AllocUnits(length - count + 1);
    std::memcpy(scratch, mRecord->mText, pos * sizeof(char16_t));
    std::memcpy(scratch + pos, mRecord->mText + pos + count, (length - pos - count) * sizeof(char16_t));
    scratch[length - count] = 0;
    TUnicodeString built(scratch);
    FreeUnits(scratch);
    *this = built;
}

TUnicodeString TUnicodeString::MiddleRange(int first, int last) const {
    int length = GetLength();
    first = Clamp(first, 0, length);
    // Both ends are included, and first is clamped before counting: -2 to 2 becomes 0 to 2, three
    // units. A last before first gives an empty text.
    int count = Clamp(last - first + 1, 0, length - first);
    TUnicodeString result;
    // The default constructor has already made a record, which would leak if NewRefString replaced
    // it unreleased.
    result.ReleaseRefString();
    result.NewRefString(mRecord->mText, first, count);
    return result;
}

int TUnicodeString::FindAny(const char16_t* set, int start) const {
    if (!set) return -1;
    int length = GetLength();
    // A negative start searches from the beginning; one at or past the length finds nothing. Units
    // are compared singly, so half of a surrogate pair in the set can match on its own.
    for (int i = start < 0 ? 0 : start; i < length; ++i)
        for (const char16_t* s = set; *s; ++s)
            if (*s == mRecord->mText[i]) return i;
    return -1;
}

void TUnicodeString::PopChar() const {
    int length = GetLength();
    if (length > 0) mRecord->mText[length - 1] = 0;
}
