/*
 * Cuts the text in mBuffer into fields that StrPtr and StrLen then read in place. The buffer must
 * be filled before Init or Split, and filled again before another split, because the separators
 * are overwritten. Until the first split mNumFields is -1, so no index counts as a field.
 */
#include "TarnBase/General/Strings/SplitString.h"

#include <cstring>

TSplitString::TSplitString() : TSplitString(0) {}

TSplitString::TSplitString(char separator) : mSeparator(separator), mNumFields(-1), mNumFilled(0) {
    mBuffer[0] = 0;
    mFieldStarts[0] = 0;
}

void TSplitString::FillBuffer(const unsigned char* text) {
    const char* source = text ? reinterpret_cast<const char*>(text) : "";
    size_t length = strnlen(source, kBufferSize - 1);
    std::memmove(mBuffer, source, length);
    mBuffer[length] = 0;
}

void TSplitString::Init(int length, char separator) {
    mSeparator = separator;
    Split(length);
}

void TSplitString::Split(int length) {
    if (length < 0) length = 0;
    if (length > kBufferSize - 1) length = kBufferSize - 1;
    mBuffer[length] = 0; // the last field always ends inside the buffer

    int fields = 1;
    mFieldStarts[0] = 0;
    mNumFilled = 0;
    for (int i = 0; i < length && fields < kMaxFields; ++i) {
        if (mBuffer[i] != mSeparator) continue;
        mBuffer[i] = 0;
        if (i > mFieldStarts[fields - 1]) ++mNumFilled;
        mFieldStarts[fields++] = i + 1;
    }
    if (length > mFieldStarts[fields - 1]) ++mNumFilled;
    // One extra start, as if a separator followed the text, lets StrLen treat the last field like
    // the others: ab,,c has starts 0, 3, 4 and then 6, so field 2 has length 6 - 4 - 1 = 1.
    mFieldStarts[fields] = length + 1;
    mNumFields = fields;
}

unsigned char* TSplitString::StrPtr(int index) {
    static unsigned char empty[1] = {0};
    if (!IsField(index)) return empty;
    return reinterpret_cast<unsigned char*>(mBuffer + mFieldStarts[index]);
}

int TSplitString::StrLen(int index) const {
    if (!IsField(index)) return 0;
    return mFieldStarts[index + 1] - mFieldStarts[index] - 1;
}
