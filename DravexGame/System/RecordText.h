#pragma once
// A record's lines gathered in a block of its own and handed to the level
// file's filter in one write. The busiest records (every entity's position,
// orientation and attribute scales) are a dozen pieces a line; written
// piece by piece, each piece went through the filter chain on its own.
// The values are formatted as the filter formats them ("%d", "%u", "%f"),
// so the bytes are those the filter would have written. The filter must
// have no append character (a level file's has none): the pieces are not
// followed by one.
#include <cstddef>
#include <cstdint>
#include <cstring>

class TAsciiOutFilter;

class TRecordText {
public:
    explicit TRecordText(TAsciiOutFilter& out) : mOut(out) {}
    ~TRecordText() { Flush(); }
    TRecordText(const TRecordText&) = delete;
    TRecordText& operator=(const TRecordText&) = delete;

    // Inline, so that the length of a literal key is known when compiled.
    TRecordText& operator<<(const char* text) {
        if (!text) return *this;
        const size_t length = std::strlen(text);
        if (length > kCapacity - mLength) return AppendLong(text, length);
        std::memcpy(mText + mLength, text, length);
        mLength += length;
        return *this;
    }
    TRecordText& operator<<(char c) {
        *Room(1) = c;
        ++mLength;
        return *this;
    }
    TRecordText& operator<<(int value);
    TRecordText& operator<<(unsigned int value);
    // As "%f" writes it (and as the filter writes a float).
    TRecordText& operator<<(float value);
    // A double as "%f" writes it (the filter's own << of a double is "%g").
    TRecordText& Fixed(double value);
    // All 64 bits in decimal, as "%" PRId64 writes them (the filter's own <<
    // of an int64_t writes the low 32 bits).
    TRecordText& Int64(int64_t value);
    // The filter writes these otherwise ("true", the low 32 bits, "%g"):
    // the caller says which form it means.
    TRecordText& operator<<(bool) = delete;
    TRecordText& operator<<(double) = delete;
    TRecordText& operator<<(long) = delete;
    TRecordText& operator<<(unsigned long) = delete;
    TRecordText& operator<<(long long) = delete;
    TRecordText& operator<<(unsigned long long) = delete;
    TRecordText& operator<<(signed char) = delete;
    TRecordText& operator<<(unsigned char) = delete;
    // Hands the gathered text to the filter.
    void Flush();

private:
    static constexpr size_t kCapacity = 2048;
    // Room made for one formatted number ("%f" of the largest double).
    static constexpr size_t kNumberRoom = 340;
    TRecordText& AppendLong(const char* text, size_t length);
    char* Room(size_t needed) {
        if (mLength + needed > kCapacity) Flush();
        return mText + mLength;
    }

    TAsciiOutFilter& mOut;
    size_t mLength = 0;
    char mText[kCapacity];
};
