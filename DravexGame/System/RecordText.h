#pragma once
// The typed front the level file's record writers write through. The text
// filter formats each item straight into the file's block; this front only
// fixes which form a value takes: the filter writes a bool as "true", a
// double as "%g" and only the low 32 bits of a 64-bit number, so those are
// refused here and the caller says what it means (Fixed, Int64). Integers go
// out as "%d" and "%u" write them, a float so that it reads back to itself
// (see Exact): a loaded game plays on from the saved values, not from values
// a few bits off.
#include <cstdint>

#include "TarnBase/Files/AsciiFilter.h"

class TRecordText {
public:
    explicit TRecordText(TAsciiOutFilter& out) : mOut(out) {}
    TRecordText(const TRecordText&) = delete;
    TRecordText& operator=(const TRecordText&) = delete;

    TRecordText& operator<<(const char* text) {
        if (text) mOut << text;
        return *this;
    }
    TRecordText& operator<<(char c) {
        mOut << c;
        return *this;
    }
    TRecordText& operator<<(int value) {
        mOut << value;
        return *this;
    }
    TRecordText& operator<<(unsigned int value) {
        mOut << value;
        return *this;
    }
    // As Exact writes it.
    TRecordText& operator<<(float value) { return Exact(value); }
    // A double as "%f" writes it.
    TRecordText& Fixed(double value);
    // A float that reads back to itself: as "%f" writes it when that text
    // reads back to the same float, else with as many significant digits as
    // it takes ("%f" keeps six decimals, a few bits of a value below 16
    // and most of one below 1).
    TRecordText& Exact(float value);
    // All 64 bits in decimal.
    TRecordText& Int64(int64_t value);
    TRecordText& operator<<(bool) = delete;
    TRecordText& operator<<(double) = delete;
    TRecordText& operator<<(long) = delete;
    TRecordText& operator<<(unsigned long) = delete;
    TRecordText& operator<<(long long) = delete;
    TRecordText& operator<<(unsigned long long) = delete;
    TRecordText& operator<<(signed char) = delete;
    TRecordText& operator<<(unsigned char) = delete;

private:
    TAsciiOutFilter& mOut;
};

// The text Exact writes, for records written with SPrintf ("%s").
struct TExactFloatText {
    char text[64];
};
TExactFloatText ExactFloatText(float value);
