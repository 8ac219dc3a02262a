#include "TarnBase/Files/PlainFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The largest precision taken without vsnprintf: the text of a double with
// it stays within the room the callers give.
constexpr int kMostPrecision = 17;

// A conversion's text copied into the buffer, cut where the buffer ends.
class TPlainOutput {
public:
    TPlainOutput(char* buffer, int size) : mNext(buffer), mStart(buffer), mEnd(buffer + size - 1) {}

    void Put(const char* text, size_t length) {
        size_t room = size_t(mEnd - mNext);
        if (length > room) length = room;
        std::memcpy(mNext, text, length);
        mNext += length;
    }
    // Text up to its terminator or the next '%', copied as it is read (the
    // runs of a format and its strings are mostly a few characters: a
    // search and a copy of each cost more); returns where it stopped. The
    // loops work on a local copy of the next place: kept in the object,
    // every character stored would make the compiler load it again.
    const char* PutUntilPercent(const char* text) {
        char* next = mNext;
        char* end = mEnd;
        while (*text && *text != '%') {
            if (next == end) {
                mNext = next;
                return text + std::strcspn(text, "%");
            }
            *next++ = *text++;
        }
        mNext = next;
        return text;
    }
    // Where a conversion of at most `most` characters can be written in
    // place; null when the buffer has less room left (it goes through a
    // number buffer then, and is cut).
    char* Room(int most) { return mEnd - mNext >= most ? mNext : nullptr; }
    void Advance(char* end) { mNext = end; }
    // A string argument whole.
    void PutString(const char* text) {
        char* next = mNext;
        char* end = mEnd;
        while (*text && next != end) *next++ = *text++;
        mNext = next;
    }
    int Finish() {
        *mNext = 0;
        return int(mNext - mStart);
    }

private:
    char* mNext;
    char* mStart;
    char* mEnd;
};

// Reads ".<digits>" at format into precision; false when there is none or
// it is beyond kMostPrecision.
bool ReadPrecision(const char*& format, int& precision) {
    if (*format != '.') return false;
    ++format;
    precision = 0;
    while (*format >= '0' && *format <= '9') {
        precision = precision * 10 + (*format++ - '0');
        if (precision > kMostPrecision) return false;
    }
    return true;
}

constexpr int kIntegerRoom = 16;
constexpr int kGeneralRoom = 32;

// A number written in place when the buffer has room for the longest the
// conversion writes, else in `number` and copied as far as it fits.
template <class TFormat>
void PutNumber(TPlainOutput& output, char* number, int most, TFormat format) {
    if (char* at = output.Room(most)) {
        output.Advance(format(at));
        return;
    }
    output.Put(number, size_t(format(number) - number));
}

// Formats the plain conversions; false at the first other one (the
// arguments are then partly used).
bool FormatConversions(TPlainOutput& output, const char* format, va_list args) {
    char number[kPlainFixedRoom];
    for (;;) {
        format = output.PutUntilPercent(format);
        if (!*format) return true;
        ++format;
        int precision = 6;
        bool precise = ReadPrecision(format, precision);
        char conversion = *format++;
        if (precise && conversion != 'f' && conversion != 'g') return false;
        switch (conversion) {
        case '%': output.Put("%", 1); break;
        case 'd':
        case 'i':
            PutNumber(output, number, kIntegerRoom,
                      [v = va_arg(args, int)](char* at) { return FormatPlainInt(at, v); });
            break;
        case 'u':
            PutNumber(output, number, kIntegerRoom,
                      [v = va_arg(args, unsigned int)](char* at) { return FormatPlainUnsigned(at, v); });
            break;
        case 'x':
            PutNumber(output, number, kIntegerRoom, [v = va_arg(args, unsigned int)](char* at) {
                return std::to_chars(at, at + kIntegerRoom, v, 16).ptr;
            });
            break;
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text) return false;
            output.PutString(text);
            break;
        }
        case 'f':
            PutNumber(output, number, kPlainFixedRoom,
                      [v = va_arg(args, double), precision](char* at) { return FormatPlainFixed(at, v, precision); });
            break;
        case 'g':
            PutNumber(output, number, kGeneralRoom,
                      [v = va_arg(args, double), precision](char* at) { return FormatPlainGeneral(at, v, precision); });
            break;
        default: return false;
        }
    }
}

// A value the shortest routes do not write as printf does (infinities and
// not-a-number), through snprintf.
char* FormatThroughPrintf(char* out, const char* format, int precision, double value) {
    return out + std::snprintf(out, 32, format, precision, value);
}

} // namespace

int FormatPlainText(char* buffer, int size, const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    TPlainOutput output(buffer, size);
    int length = FormatConversions(output, format, args) ? output.Finish() : -1;
    if (length < 0) {
        std::vsnprintf(buffer, size_t(size), format, again);
        length = int(std::strlen(buffer));
    }
    va_end(again);
    return length;
}

char* FormatPlainInt(char* out, int value) { return std::to_chars(out, out + kIntegerRoom, value).ptr; }

char* FormatPlainUnsigned(char* out, unsigned int value) { return std::to_chars(out, out + kIntegerRoom, value).ptr; }

namespace {

constexpr int kMostExactFloatPrecision = 6;
constexpr double kPowersOfTen[kMostExactFloatPrecision + 1] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// x (0 <= x < 2^53) rounded to an integer in the current rounding mode, as
// std::nearbyint does, without the call: at 2^52 and above a double has no
// bits below the units, so adding 2^52 rounds and taking it away is exact.
double RoundToInteger(double x) { return x < 0x1p52 ? (x + 0x1p52) - 0x1p52 : x; }

// The digits of scaled / 10^kPrecision with kPrecision decimals. A
// precision known when compiling makes every division a multiplication.
template <int kPrecision>
char* PutScaled(char* out, uint64_t scaled) {
    constexpr uint64_t kUnit = uint64_t(kPowersOfTen[kPrecision]);
    out = std::to_chars(out, out + 20, scaled / kUnit).ptr;
    if constexpr (kPrecision == 0) return out;
    *out++ = '.';
    uint32_t fraction = uint32_t(scaled % kUnit);
    for (int digit = kPrecision - 1; digit >= 0; --digit) {
        out[digit] = char('0' + fraction % 10);
        fraction /= 10;
    }
    return out + kPrecision;
}

// A float's value times 10^precision, for a precision of at most 6, is exact
// in a double (24 bits of the float times 5^6, under 2^14, times a power of
// two): rounded to an integer as printf rounds (to the nearest, ties to
// even, in the default rounding mode) it gives printf's digits. Most numbers
// a save writes are floats; this is much quicker than the general routine.
// Null when the value is not such a float or too large.
char* FormatFloatFixed(char* out, double value, int precision) {
    if (precision < 0 || precision > kMostExactFloatPrecision) return nullptr;
    double magnitude = std::fabs(value);
    if (!(magnitude < 0x1p53 / kPowersOfTen[precision]) || double(float(value)) != value) return nullptr;
    uint64_t scaled = uint64_t(RoundToInteger(magnitude * kPowersOfTen[precision]));
    if (std::signbit(value)) *out++ = '-';
    switch (precision) {
    case 0: return PutScaled<0>(out, scaled);
    case 1: return PutScaled<1>(out, scaled);
    case 2: return PutScaled<2>(out, scaled);
    case 3: return PutScaled<3>(out, scaled);
    case 4: return PutScaled<4>(out, scaled);
    case 5: return PutScaled<5>(out, scaled);
    default: return PutScaled<6>(out, scaled);
    }
}

} // namespace

// std::to_chars with a precision writes what printf writes in the "C" locale.
char* FormatPlainFixed(char* out, double value, int precision) {
    if (!std::isfinite(value)) return FormatThroughPrintf(out, "%.*f", precision, value);
    if (char* end = FormatFloatFixed(out, value, precision)) return end;
    return std::to_chars(out, out + kPlainFixedRoom, value, std::chars_format::fixed, precision).ptr;
}

char* FormatPlainGeneral(char* out, double value, int precision) {
    if (!std::isfinite(value)) return FormatThroughPrintf(out, "%.*g", precision, value);
    return std::to_chars(out, out + kGeneralRoom, value, std::chars_format::general, precision).ptr;
}
