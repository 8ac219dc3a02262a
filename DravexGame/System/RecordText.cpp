#include "DravexGame/System/RecordText.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

TRecordText& TRecordText::Fixed(double value) {
    mOut.SPrintf("%f", value);
    return *this;
}

TExactFloatText ExactFloatText(float value) {
    TExactFloatText result;
    char* text = result.text;
    // "%f" of the largest float takes 47 characters with its sign: it fits.
    std::snprintf(text, sizeof result.text, "%f", double(value));
    // Read back as the level file's reader reads a number (atof, then float).
    for (int digits = 9; static_cast<float>(std::atof(text)) != value && digits <= 17; ++digits)
        std::snprintf(text, sizeof result.text, "%.*g", digits, double(value));
    return result;
}

TRecordText& TRecordText::Exact(float value) {
    mOut << ExactFloatText(value).text;
    return *this;
}

TRecordText& TRecordText::Int64(int64_t value) {
    mOut.SPrintf("%" PRId64, value);
    return *this;
}
