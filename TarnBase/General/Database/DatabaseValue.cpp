/*
 * Holds one field value under a type tag and converts it to the other types. The factories set the
 * tag and the one member that belongs to it, and the converters switch on the tag to choose what
 * to read. Text goes through a single parser that trims it, checks its shape and yields an exact
 * integer or a double. The narrower conversions build on the wider ones, 32-bit on 64-bit and
 * float on double, and ChangeType wraps them to produce a new value.
 */
#include "TarnBase/General/Database/DatabaseValue.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text between leading and trailing white space.
void TrimmedRange(const char* text, const char*& begin, const char*& end) {
    // For text made only of white space both pointers meet at the terminator, so the range is
    // empty and the number check refuses it.
    begin = text;
    while (IsSpace(*begin)) ++begin;
    end = begin + std::strlen(begin);
    while (end > begin && IsSpace(end[-1])) --end;
}

// A decimal number, optionally signed, with an optional fraction and
// exponent; no hexadecimal, infinity or NaN.
bool LooksDecimal(const char* begin, const char* end) {
    // Digits may stand on either side of the point: "5.", ".5" and "-1.5e3" pass, while ".", "1e"
    // and an empty range do not. Checking the shape first keeps out forms strtod would accept,
    // such as "0x10" or "inf".
    const char* p = begin;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    bool digits = false;
    while (p < end && *p >= '0' && *p <= '9') {
        ++p;
        digits = true;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && *p >= '0' && *p <= '9') {
            ++p;
            digits = true;
        }
    }
    if (!digits) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        bool exponent = false;
        while (p < end && *p >= '0' && *p <= '9') {
            ++p;
            exponent = true;
        }
        if (!exponent) return false;
    }
    // Anything left over, as in "12abc", makes the text no number.
    return p == end;
}

// Text read as a number: an exact integer where it is one, else a real.
bool ParseNumber(const char* text, bool& isInteger, int64_t& integer, double& real) {
    const char* begin;
    const char* end;
    TrimmedRange(text, begin, end);
    if (!LooksDecimal(begin, end)) return false;
    // The copy ends where the trimmed range ends, so reaching its terminator proves that the whole
    // number was consumed.
    TString number(begin, static_cast<unsigned int>(end - begin));
    // strtoll reports overflow through errno and does not clear it on success, so an old error
    // would be mistaken for a new one.
    errno = 0;
    char* stop = nullptr;
    long long whole = std::strtoll(number, &stop, 10);
    // "42" ends here as an integer. "12.0" stops at the point and "9223372036854775808" overflows,
    // so both are read as reals below.
    if (*stop == 0 && errno == 0) {
        isInteger = true;
        integer = whole;
        return true;
    }
    errno = 0;
    real = std::strtod(number, &stop);
    // A number too large for a double, such as "1e400", comes back infinite and is refused.
    if (*stop != 0 || std::isinf(real)) return false;
    isInteger = false;
    return true;
}

bool RealToInt64(double value, int64_t& out) {
    if (std::isnan(value)) return false;
    // Round half to even, as the variant conversion does.
    double rounded = std::nearbyint(value);
    // The upper bound is 2 to the 63rd and is excluded, because the largest 64-bit integer has no
    // exact double. Casting a value outside this range would be undefined. Before this test 2.5
    // has become 2 and 3.5 has become 4.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return false;
    out = static_cast<int64_t>(rounded);
    return true;
}

bool TextToBool(const char* text, bool& out) {
    const char* begin;
    const char* end;
    TrimmedRange(text, begin, end);
    size_t length = static_cast<size_t>(end - begin);
    // Comparing the length first keeps longer words that merely begin with "true" from matching.
    if (length == 4 && strncasecmp(begin, "true", 4) == 0) {
        out = true;
        return true;
    }
    if (length == 5 && strncasecmp(begin, "false", 5) == 0) {
        out = false;
        return true;
    }
    bool isInteger = false;
    int64_t integer = 0;
    double real = 0.0;
    if (!ParseNumber(text, isInteger, integer, real)) return false;
    // Without one of the two words the text must be a number: "-1" and "0.5" are true, "0" is
    // false and "yes" fails.
    out = isInteger ? integer != 0 : real != 0.0;
    return true;
}

} // namespace

TDatabaseValue TDatabaseValue::FromInteger(int64_t value) {
    TDatabaseValue result;
    result.mType = Integer;
    result.mInteger = value;
    return result;
}

TDatabaseValue TDatabaseValue::FromBool(bool value) {
    TDatabaseValue result;
    result.mType = Boolean;
    result.mBool = value;
    return result;
}

TDatabaseValue TDatabaseValue::FromReal(double value) {
    TDatabaseValue result;
    result.mType = Real;
    result.mReal = value;
    return result;
}

// A null pointer gives empty text, which is still of type Text and not a Null value.
TDatabaseValue TDatabaseValue::FromText(const char* text) {
    TDatabaseValue result;
    result.mType = Text;
    result.mText = text ? text : "";
    return result;
}

// Text "2.5" gives 2 by way of the real conversion. The words "True" and "False" are not numbers
// and fail here; only ToBool reads them.
bool TDatabaseValue::ToInt64(int64_t& out) const {
    switch (mType) {
    case Integer: out = mInteger; return true;
    case Boolean: out = mBool ? -1 : 0; return true;
    case Real: return RealToInt64(mReal, out);
    case Text: {
        bool isInteger = false;
        int64_t integer = 0;
        double real = 0.0;
        if (!ParseNumber(mText, isInteger, integer, real)) return false;
        if (isInteger) {
            out = integer;
            return true;
        }
        return RealToInt64(real, out);
    }
    case Null: break;
    }
    return false;
}

bool TDatabaseValue::ToInt32(int32_t& out) const {
    int64_t wide = 0;
    // A value such as 3000000000 fails instead of wrapping round to a negative number.
    if (!ToInt64(wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
    out = static_cast<int32_t>(wide);
    return true;
}

// Reals are not rounded first, so 0.4 is true here although ToInt64 turns it into 0.
bool TDatabaseValue::ToBool(bool& out) const {
    switch (mType) {
    case Integer: out = mInteger != 0; return true;
    case Boolean: out = mBool; return true;
    case Real:
        if (std::isnan(mReal)) return false;
        out = mReal != 0.0;
        return true;
    case Text: return TextToBool(mText, out);
    case Null: break;
    }
    return false;
}

bool TDatabaseValue::ToReal(double& out) const {
    switch (mType) {
    // Integers beyond 2 to the 53rd may be rounded to the nearest double.
    case Integer: out = static_cast<double>(mInteger); return true;
    case Boolean: out = mBool ? -1.0 : 0.0; return true;
    case Real: out = mReal; return true;
    case Text: {
        bool isInteger = false;
        int64_t integer = 0;
        double real = 0.0;
        if (!ParseNumber(mText, isInteger, integer, real)) return false;
        out = isInteger ? static_cast<double>(integer) : real;
        return true;
    }
    case Null: break;
    }
    return false;
}

bool TDatabaseValue::ToFloat(float& out) const {
    double wide = 0.0;
    if (!ToReal(wide)) return false;
    // A finite value that a float cannot hold, such as 1e39, fails, while infinity and NaN pass
    // through as they are.
    if (std::isfinite(wide) && std::fabs(wide) > FLT_MAX) return false;
    out = static_cast<float>(wide);
    return true;
}

bool TDatabaseValue::ToText(TString& out) const {
    char buffer[64];
    switch (mType) {
    case Integer:
        std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(mInteger));
        out = buffer;
        return true;
    case Boolean: out = mBool ? "-1" : "0"; return true;
    case Real:
        // Fifteen significant digits, the precision the variant conversion
        // promises for a double.
        std::snprintf(buffer, sizeof(buffer), "%.15G", mReal);
        // 0.1 gives "0.1" and 1e20 gives "1E+20".
        out = buffer;
        return true;
    case Text: out = mText; return true;
    case Null: break;
    }
    return false;
}

bool TDatabaseValue::ChangeType(TType type, TDatabaseValue& out) const {
    if (mType == Null || type == Null) {
        // A null converts to null for each requested type and succeeds. Asking for Null from a
        // value that is not null clears the output and fails.
        out = TDatabaseValue();
        return mType == Null;
    }
    switch (type) {
    case Integer: {
        int64_t value = 0;
        if (!ToInt64(value)) return false;
        out = FromInteger(value);
        return true;
    }
    case Boolean: {
        bool value = false;
        if (!ToBool(value)) return false;
        out = FromBool(value);
        return true;
    }
    case Real: {
        double value = 0.0;
        if (!ToReal(value)) return false;
        out = FromReal(value);
        return true;
    }
    case Text: {
        TString value;
        if (!ToText(value)) return false;
        out = FromText(value);
        return true;
    }
    case Null: break;
    }
    return false;
}

// Nothing is converted for the comparison: the integer 1, the boolean true and the text "1" all
// differ. Two nulls are equal, unlike in SQL, and a NaN does not equal itself.
bool TDatabaseValue::operator==(const TDatabaseValue& other) const {
    if (mType != other.mType) return false;
    switch (mType) {
    case Integer: return mInteger == other.mInteger;
    case Boolean: return mBool == other.mBool;
    case Real: return mReal == other.mReal;
    case Text: return mText == other.mText;
    case Null: return true;
    }
    return false;
}
