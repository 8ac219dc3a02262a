#include "DravexGame/System/RecordText.h"

#include <cinttypes>

TRecordText& TRecordText::Fixed(double value) {
    mOut.SPrintf("%f", value);
    return *this;
}

TRecordText& TRecordText::Int64(int64_t value) {
    mOut.SPrintf("%" PRId64, value);
    return *this;
}
