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

TRecordText& TRecordText::operator<<(const char* text) {
    if (!text) return *this;
    const size_t length = std::strlen(text);
    if (length > kCapacity) {
        Flush();
        mOut.Write(text, static_cast<int>(length));
        return *this;
    }
    std::memcpy(Room(length), text, length);
    mLength += length;
    return *this;
}

TRecordText& TRecordText::operator<<(char c) {
    *Room(1) = c;
    ++mLength;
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
