#pragma once
// TSplitString: cuts a line in place at one separator character. The caller
// fills the buffer, Split writes a zero over every separator and records
// where each field starts. No quoting, no allocation.
//
// The buffer holds 8191 characters and a terminator, and there is room for
// 128 fields: a longer length is cut to the buffer, and separators after the
// 127th stay in the last field.
class TSplitString {
public:
    static constexpr int kBufferSize = 8192;
    static constexpr int kMaxFields = 128;

    TSplitString();
    explicit TSplitString(char separator);

    unsigned char* GetBufferPtr() { return reinterpret_cast<unsigned char*>(mBuffer); }
    // Copies text with its terminator, cut to the buffer.
    void FillBuffer(const unsigned char* text);
    void FillBuffer(const char* text) { FillBuffer(reinterpret_cast<const unsigned char*>(text)); }

    void Init(int length, char separator);
    void Split(int length);

    // -1 before the first split.
    int GetNumFields() const { return mNumFields; }
    // Fields with at least one character.
    int GetNumFilled() const { return mNumFilled; }
    // Outside 0 .. GetNumFields() - 1: an empty text and a length of 0.
    unsigned char* StrPtr(int index);
    int StrLen(int index) const;

private:
    bool IsField(int index) const { return index >= 0 && index < mNumFields; }

    char mSeparator;
    char mBuffer[kBufferSize];
    int mFieldStarts[kMaxFields + 1];
    int mNumFields;
    int mNumFilled;
};
