#pragma once
// The text filters. TAsciiInFilter reads text with a one-character
// lookahead: it skips white space, cuts tokens by character sets, counts
// lines, reads lines, searches for keyword lines and extracts typed values.
// TAsciiOutFilter writes typed values as text, with an optional character
// after every item, a delimiter between the numbers of vectors and
// matrices, optional Windows line endings and an optional prefix after
// every line break. When the file below gathers writes in a block of its
// own (TBlockSink), items are formatted straight into that block.
#include "TarnBase/Files/Filter.h"
#include "TarnBase/Files/TypedIO.h"
#include "TarnBase/General/Strings/StringInt.h"

class TBlockSink;

class TAsciiInFilter : public TFilter, public TIOTypedInput {
public:
    static constexpr char kNoAppendChar = static_cast<char>(0xFF);
    static const char* const kWhiteSpace; // " \t\n\r"

    TAsciiInFilter() = default;
    TAsciiInFilter(const TAsciiInFilter&) = default;
    TAsciiInFilter& operator=(const TAsciiInFilter&) = default;

    virtual bool Open(TFileObj* inner);
    // The held lookahead first, then the inner file.
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override { return false; }
    // Copies the inner file's name into the filter's own; "" without one.
    const TFileName& GetFileName() override;

    TIOTypedInput& operator>>(TIOBinaryBlock& value) override;
    TIOTypedInput& operator>>(TMatrix43& value) override;
    TIOTypedInput& operator>>(TMatrix4& value) override;
    TIOTypedInput& operator>>(TMatrix3& value) override;
    TIOTypedInput& operator>>(TMatrix2& value) override;
    TIOTypedInput& operator>>(TVector4& value) override;
    TIOTypedInput& operator>>(TVector3& value) override;
    TIOTypedInput& operator>>(TVector2& value) override;
    TIOTypedInput& operator>>(TQuaternion& value) override;
    TIOTypedInput& operator>>(TTime& value) override;
    TIOTypedInput& operator>>(TString& value) override;
    TIOTypedInput& operator>>(float& value) override;
    TIOTypedInput& operator>>(double& value) override;
    TIOTypedInput& operator>>(bool& value) override;
    TIOTypedInput& operator>>(uint64_t& value) override;
    TIOTypedInput& operator>>(int64_t& value) override;
    TIOTypedInput& operator>>(short& value) override;
    TIOTypedInput& operator>>(unsigned short& value) override;
    TIOTypedInput& operator>>(unsigned char& value) override;
    TIOTypedInput& operator>>(signed char& value) override;
    TIOTypedInput& operator>>(char& value) override;
    TIOTypedInput& operator>>(unsigned int& value) override;
    TIOTypedInput& operator>>(int& value) override;
    bool IsAscii() const override { return true; }

    // Skips characters of set; the first other character stays as lookahead.
    void EatAll(const char* set);
    void EatWhite() { EatAll(mWhiteSpace); }
    // Whether c occurs in the zero-terminated set (a zero byte never does).
    static bool CharInSet(char c, const char* set);

    // Reads up to a terminator (consumed, not stored) or count - 1 characters
    // and terminates dst. When the buffer fills, the next character is
    // consumed and lost and truncated becomes true (false when that
    // character was a terminator). Returns the number stored.
    int DoRead(char* dst, int count, const char* terminators, bool* truncated);
    // DoRead up to `terminator`; for a line end, one final CR or LF is removed.
    int GetLine(char* dst, int count, char terminator, bool* truncated);
    // One word: white space skipped, then up to the next white space.
    int ReadChars(char* dst, int count, bool* truncated);
    TAsciiInFilter& ReadCharsInl(char* dst, int count) {
        ReadChars(dst, count, nullptr);
        return *this;
    }
    void ReadHexInt(int& value);
    // Reads lines (buffer of 256 bytes) until one starts with one of the
    // keywords (at most 32); returns its index, -1 at the end of the file.
    int SeekString(char* buffer, int count, ...);
    // As SeekString, looking first in the line already in buffer, and for the
    // keywords anywhere in a line.
    int SeekStringLine(char* buffer, int count, ...);

    int GetLineNumber() const { return mLineNumber; }
    char SetAppendChar(char c) {
        char previous = mAppendChar;
        mAppendChar = c;
        return previous;
    }

private:
    // Reads one byte into the current character; false at the end.
    bool Fetch();
    // The lookahead, reading one when none is held; false at the end.
    bool Peek();
    void Consume() { mLookahead = false; }
    int LowLevelRead(void* dst, int count);
    // A token: white space skipped, the first character whatever it is, then
    // characters of set, at most 63.
    void ExtractInSet(char* dst, const char* set);
    int64_t ReadInteger();
    double ReadDouble();
    void ReadFloats(float* values, int count);
    int SeekKeyword(char* buffer, bool anywhere, bool examineBuffer, int count, const char* const* keywords);

    bool mLookahead = false;
    char mAppendChar = kNoAppendChar;
    const char* mWhiteSpace = kWhiteSpace;
    char mCurrent = 0;
    int mLineNumber = 1;
    TFileName mFileName;
};

class TAsciiOutFilter : public TFilter, public TIOTypedOutput {
public:
    enum TBinaryBlockFormat { BinaryBlockHex = 1 };
    static constexpr char kNoAppendChar = static_cast<char>(0xFF);
    static const char* const ms_pszDelimEmpty;
    static const char* const ms_pszDelimComma;

    TAsciiOutFilter() = default;
    TAsciiOutFilter(const TAsciiOutFilter&) = default;
    TAsciiOutFilter& operator=(const TAsciiOutFilter&) = default;

    virtual bool Open(TFileObj* inner);
    int Read(void* dst, int count) override { return 0; }
    // Raw bytes through the line processing, without the append character.
    bool Write(const void* src, int count) override;

    TIOTypedOutput& operator<<(const TIOBinaryBlock& value) override;
    TIOTypedOutput& operator<<(const TMatrix43& value) override;
    TIOTypedOutput& operator<<(const TMatrix4& value) override;
    TIOTypedOutput& operator<<(const TMatrix3& value) override;
    TIOTypedOutput& operator<<(const TMatrix2& value) override;
    TIOTypedOutput& operator<<(const TVector4& value) override;
    TIOTypedOutput& operator<<(const TVector3& value) override;
    TIOTypedOutput& operator<<(const TVector2& value) override;
    TIOTypedOutput& operator<<(const TQuaternion& value) override;
    TIOTypedOutput& operator<<(TTime value) override;
    TIOTypedOutput& operator<<(const TString& value) override;
    TIOTypedOutput& operator<<(float value) override;
    TIOTypedOutput& operator<<(double value) override;
    TIOTypedOutput& operator<<(bool value) override;
    TIOTypedOutput& operator<<(uint64_t value) override;
    TIOTypedOutput& operator<<(int64_t value) override;
    TIOTypedOutput& operator<<(short value) override;
    TIOTypedOutput& operator<<(unsigned short value) override;
    TIOTypedOutput& operator<<(unsigned char value) override;
    TIOTypedOutput& operator<<(signed char value) override;
    TIOTypedOutput& operator<<(char value) override;
    TIOTypedOutput& operator<<(unsigned int value) override;
    TIOTypedOutput& operator<<(int value) override;
    TIOTypedOutput& operator<<(const char* text) override;
    bool IsAscii() const override { return true; }

    // Formats into 512 bytes and writes it as one item.
    TAsciiOutFilter& SPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "%x", without the append character.
    void WriteHexInt(int value);
    // Adds the append character to the caller's string itself, then writes it.
    void WriteString(TString& text);

    char SetAppendChar(char c) {
        char previous = mAppendChar;
        mAppendChar = c;
        return previous;
    }
    // The text is kept by pointer and must outlive its use.
    void SetDelimiter(const char* text) { mDelimiter = text; }
    const char* Delimiter() const { return mDelimiter; }
    void SetLinePrefix(const char* text) { mLinePrefix = text; }
    const TFileName& GetLinePrefix() const { return mLinePrefix; }
    void SetWindowsStyleLineEndings(bool on) { mWindowsLineEndings = on; }
    void SetBinaryBlockFormat(TBinaryBlockFormat format) { mBinaryBlockFormat = format; }

private:
    bool Write_WithLocalProcessing(const char* data, int count);
    // Where an item of at most `most` bytes is formatted: in the block of
    // the file below when it offers one and no line processing is on, else
    // at local (which has room for `most`). room, when given, gets the
    // bytes free in the block.
    char* PlaceFor(char* local, int most, int* room = nullptr);
    // The item formatted at place (from PlaceFor) up to end, the append
    // character added when there is one, goes to the file.
    bool PutItem(char* local, char* place, char* end);
    // A zero-terminated text plus the append character.
    bool PutText(const char* text);
    // Bytes plus the append character.
    bool PutBytes(const char* data, int count);
    TAsciiOutFilter& WriteFloats(const float* values, int count);
    void WriteTabs(int count);

    TBlockSink* mSink = nullptr; // the file below, when it offers a block
    char mAppendChar = kNoAppendChar;
    const char* mDelimiter = ms_pszDelimEmpty;
    bool mWindowsLineEndings = false;
    char mLastChar = 0;
    TBinaryBlockFormat mBinaryBlockFormat = BinaryBlockHex;
    TFileName mLinePrefix;
};
