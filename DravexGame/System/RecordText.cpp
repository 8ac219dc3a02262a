#include "DravexGame/System/RecordText.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

TRecordText& TRecordText::Fixed(double value) {
    mOut.SPrintf("%f", value);
    return *this;
}

TRecordText& TRecordText::Exact(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    // Read back as the level file's reader reads a number (atof, then float).
    for (int digits = 9; static_cast<float>(std::atof(text)) != value && digits <= 17; ++digits)
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    mOut << text;
    return *this;
}

TRecordText& TRecordText::Int64(int64_t value) {
    mOut.SPrintf("%" PRId64, value);
    return *this;
}
