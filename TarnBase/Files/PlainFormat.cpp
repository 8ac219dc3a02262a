#include "TarnBase/Files/PlainFormat.h"

#include <charconv>
#include <cmath>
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

// Formats the plain conversions; false at the first other one (the
// arguments are then partly used).
bool FormatConversions(TPlainOutput& output, const char* format, va_list args) {
    char number[kPlainFixedRoom];
    for (;;) {
        const char* percent = std::strchr(format, '%');
        if (!percent) {
            output.Put(format, std::strlen(format));
            return true;
        }
        output.Put(format, size_t(percent - format));
        format = percent + 1;
        int precision = 6;
        bool precise = ReadPrecision(format, precision);
        char conversion = *format++;
        if (precise && conversion != 'f' && conversion != 'g') return false;
        switch (conversion) {
        case '%': output.Put("%", 1); break;
        case 'd':
        case 'i': output.Put(number, size_t(FormatPlainInt(number, va_arg(args, int)) - number)); break;
        case 'u': output.Put(number, size_t(FormatPlainUnsigned(number, va_arg(args, unsigned int)) - number)); break;
        case 'x': {
            char* end = std::to_chars(number, number + sizeof number, va_arg(args, unsigned int), 16).ptr;
            output.Put(number, size_t(end - number));
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text) return false;
            output.Put(text, std::strlen(text));
            break;
        }
        case 'f': output.Put(number, size_t(FormatPlainFixed(number, va_arg(args, double), precision) - number)); break;
        case 'g':
            output.Put(number, size_t(FormatPlainGeneral(number, va_arg(args, double), precision) - number));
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
    bool plain = FormatConversions(output, format, args);
    int length = output.Finish();
    if (!plain) {
        std::vsnprintf(buffer, size_t(size), format, again);
        length = int(std::strlen(buffer));
    }
    va_end(again);
    return length;
}

char* FormatPlainInt(char* out, int value) { return std::to_chars(out, out + 16, value).ptr; }

char* FormatPlainUnsigned(char* out, unsigned int value) { return std::to_chars(out, out + 16, value).ptr; }

// std::to_chars with a precision writes what printf writes in the "C" locale.
char* FormatPlainFixed(char* out, double value, int precision) {
    if (!std::isfinite(value)) return FormatThroughPrintf(out, "%.*f", precision, value);
    return std::to_chars(out, out + kPlainFixedRoom, value, std::chars_format::fixed, precision).ptr;
}

char* FormatPlainGeneral(char* out, double value, int precision) {
    if (!std::isfinite(value)) return FormatThroughPrintf(out, "%.*g", precision, value);
    return std::to_chars(out, out + 32, value, std::chars_format::general, precision).ptr;
}
