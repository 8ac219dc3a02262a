#include "DravexGame/System/RecordText.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/PlainFormat.h"

#include <charconv>
#include <cstring>

static_assert(kPlainFixedRoom <= 340, "a number must fit the room kept for it");

void TRecordText::Flush() {
    if (mLength == 0) return;
    mOut.Write(mText, static_cast<int>(mLength));
    mLength = 0;
}

// Text that does not fit what is left of the block: the block is handed
// on first, and text longer than a whole block goes straight through.
TRecordText& TRecordText::AppendLong(const char* text, size_t length) {
    Flush();
    if (length > kCapacity) {
        mOut.Write(text, static_cast<int>(length));
        return *this;
    }
    std::memcpy(mText, text, length);
    mLength = length;
    return *this;
}

TRecordText& TRecordText::operator<<(int value) {
    char* at = Room(kNumberRoom);
    mLength += size_t(FormatPlainInt(at, value) - at);
    return *this;
}

TRecordText& TRecordText::operator<<(unsigned int value) {
    char* at = Room(kNumberRoom);
    mLength += size_t(FormatPlainUnsigned(at, value) - at);
    return *this;
}

TRecordText& TRecordText::operator<<(float value) { return Fixed(static_cast<double>(value)); }

TRecordText& TRecordText::Fixed(double value) {
    char* at = Room(kNumberRoom);
    mLength += size_t(FormatPlainFixed(at, value) - at);
    return *this;
}

TRecordText& TRecordText::Int64(int64_t value) {
    char* at = Room(kNumberRoom);
    mLength += size_t(std::to_chars(at, at + kNumberRoom, value).ptr - at);
    return *this;
}
