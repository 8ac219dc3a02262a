/*
 * Compares a printf-like formatter with the C library, treating the library's output as the
 * correct answer. Plain and Libc run one format through each of them, and the EXPECT_AS_LIBC macro
 * compares the results in a roomy buffer and in one small enough to cut the text. The tests go
 * from integers and strings through chosen and random floating-point values to conversions with
 * flags and widths. The last one calls the number routines directly.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "TarnBase/Files/PlainFormat.h"

namespace {

// The text and length FormatPlainText gives in a buffer of `size`.
std::string Plain(int size, int* length, const char* format, ...) {
    // Filled with '#' so that text left without its terminating zero would run on into the filler
    // and fail the comparison.
    std::string buffer(size_t(size), '#');
    va_list args;
    va_start(args, format);
    *length = FormatPlainText(buffer.data(), size, format, args);
    va_end(args);
    return std::string(buffer.c_str());
}

// The library's return value is dropped because it counts the uncut text, while FormatPlainText
// must return the length of what it stored.
std::string Libc(int size, const char* format, ...) {
    std::string buffer(size_t(size), '#');
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), size_t(size), format, args);
    va_end(args);
    return std::string(buffer.c_str());
}

// Both formatters on one format and its arguments, in a buffer of 512 and
// of `cut`; the length returned is the text's.
#define EXPECT_AS_LIBC(cut, format, ...)                                                                               \
    do {                                                                                                               \
        for (int size : {512, cut}) {                                                                                  \
            int length = -1;                                                                                           \
            std::string plain = Plain(size, &length, format, __VA_ARGS__);                                             \
            EXPECT_EQ(plain, Libc(size, format, __VA_ARGS__)) << format << " in " << size;                             \
            EXPECT_EQ(length, int(plain.size())) << format << " in " << size;                                          \
        }                                                                                                              \
    } while (0)

TEST(PlainFormat, IntegersStringsAndLiteralTextAsTheCLibrary) {
    // A buffer of 4 holds three characters and the zero, so both sides must give "Ent".
    EXPECT_AS_LIBC(4, "EntityID=%u\n", 4294967295u);
    EXPECT_AS_LIBC(4, "%d,%i,%d,%d", INT_MIN, INT_MAX, 0, -1);
    EXPECT_AS_LIBC(3, "Flags=%x %u%%", 0xBEEFu, 0u);
    EXPECT_AS_LIBC(6, "Name=%s/%s.", "Keeper", "");
    // A buffer of 1 has room for the zero alone, so the text is empty and the length is 0.
    EXPECT_AS_LIBC(1, "%s", "no room at all");
    // No conversion uses the 0. It is there because the macro passes on at least one argument.
    EXPECT_AS_LIBC(5, "100%% plain", 0);
}

// Among them floats whose sixth decimal is a tie (k / 128), and floats at
// either side of the largest whose digits are made from the float exactly.
TEST(PlainFormat, FloatingPointAsTheCLibraryWithAndWithoutAPrecision) {
    // 0.0078125 is 1/128 and lies exactly between 0.007812 and 0.007813, so the formatter must
    // break the tie to the same side as the library. The list also takes in signed zeros, the
    // smallest and largest doubles, infinities and NaNs.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             -1.25,
                             1e-7,
                             0.0000005,
                             0.0000015,
                             2.5,
                             123456.7890125,
                             1e30,
                             double(FLT_MAX),
                             DBL_MAX,
                             DBL_MIN,
                             5e-324,
                             0.1f,
                             1.0 / 3,
                             1e15,
                             1e16,
                             123456789.0,
                             -4e-5,
                             0.0078125,
                             0.0234375,
                             -0.0390625,
                             8999999488.0,
                             9499999232.0,
                             -1e-7f,
                             INFINITY,
                             -INFINITY,
                             NAN,
                             -NAN};
    for (double value : values) {
        EXPECT_AS_LIBC(8, "Position=%f", value);
        // Nine significant digits are enough to tell any two floats apart, and 17 do the same for
        // doubles.
        EXPECT_AS_LIBC(8, "%g|%.9g|%.0f|%.2f|%.f|%.0g|%.17g", value, value, value, value, value, value, value);
    }
}

TEST(PlainFormat, RandomFloatsAsTheCLibrary) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(85);
    for (int i = 0; i < 20000; ++i) {
        uint32_t bits = random();
        float value;
        // Copying random bits instead of converting a number reaches the whole range of exponents,
        // and infinities and NaNs as well.
        std::memcpy(&value, &bits, sizeof value);
        double wide = value;
        // Gives values within 524288 of zero that have up to twelve binary places, so their
        // decimals end and exact ties in the rounding can occur.
        double scaled = double(int32_t(random())) / 4096.0;
        EXPECT_AS_LIBC(16, "%f,%g,%.9g", wide, wide, wide);
        EXPECT_AS_LIBC(16, "%f,%g,%.3f", scaled, scaled, scaled);
    }
}

// Flags, widths, length modifiers, %c and the like take the C library's
// own route, whole.
TEST(PlainFormat, OtherConversionsAsTheCLibrary) {
    EXPECT_AS_LIBC(6, "%5d|%-4s|%08x|%X", 42, "ab", 0xABu, 0xABu);
    // The first conversion is a plain one, but the library must still receive the arguments from
    // the start, with "first" among them.
    EXPECT_AS_LIBC(6, "%s then %ld and %lld", "first", 7L, -8LL);
    EXPECT_AS_LIBC(6, "%.3s %e %4.2f %05u", "abcdef", 1.5, 3.14159, 7u);
    EXPECT_AS_LIBC(6, "%d %.18f", 1, 0.1);
    EXPECT_AS_LIBC(6, "%s", static_cast<const char*>(nullptr));
    EXPECT_AS_LIBC(2, "a%cb", 'x');
}

TEST(PlainFormat, NumberRoutinesWriteWithoutATerminator) {
    // The extra character is for the zero that this test writes itself.
    char text[kPlainFixedRoom + 1];
    std::memset(text, '#', sizeof text);
    // Among finite doubles this gives the longest fixed text: a sign, 309 digits, the point and
    // six decimals, 317 characters in all.
    char* end = FormatPlainFixed(text, -DBL_MAX);
    EXPECT_LE(end - text, kPlainFixedRoom);
    // The routines return the position after their last character and write nothing there, so the
    // filler must still be in place.
    EXPECT_EQ(*end, '#');
    *end = 0;
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", -DBL_MAX);
    EXPECT_STREQ(text, expected);
    *FormatPlainInt(text, INT_MIN) = 0;
    EXPECT_STREQ(text, "-2147483648");
    *FormatPlainUnsigned(text, UINT_MAX) = 0;
    EXPECT_STREQ(text, "4294967295");
    *FormatPlainGeneral(text, 1e-5) = 0;
    EXPECT_STREQ(text, "1e-05");
}

} // namespace
