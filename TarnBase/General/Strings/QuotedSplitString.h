#pragma once
// TQuotedSplitString: copies the fields of a line into its own storage,
// honouring quotes, in one of two syntaxes:
// - SyntaxCSV: comma-separated values; a field in double quotes may hold
//   commas, and a doubled quote inside it stands for one quote;
// - SyntaxCommandLine: words separated by blanks; double quotes keep blanks
//   in a word and a backslash escapes a blank, a quote or a backslash.
// A malformed line makes Split return false with a message in GetLastError.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TQuotedSplitString {
public:
    enum TSyntax : int { SyntaxCSV = 0, SyntaxCommandLine = 1 };

    // Reserves room for that many characters and fields.
    TQuotedSplitString(TSyntax syntax, unsigned int characters, unsigned int fields);

    bool Split(const char* line);

    unsigned int GetNumFields() const { return static_cast<unsigned int>(mFieldStarts.size()); }
    // The field's text, valid until the next Split; an empty text outside
    // 0 .. GetNumFields() - 1.
    const char* GetField(unsigned int index) const;
    unsigned int GetFieldLength(unsigned int index) const;
    // Fields with at least one character after the last successful split.
    unsigned int GetNumFilled() const { return mNumFilled; }
    const TString& GetLastError() const { return mLastError; }

private:
    void push_char(char c) { mCharacters.push_back(c); }
    void push_offset(unsigned int offset) { mFieldStarts.push_back(offset); }
    void StartField() { push_offset(static_cast<unsigned int>(mCharacters.size())); }
    void CloseField() { push_char(0); }

    bool SplitCSV(const char* line);
    bool SplitCommandLine(const char* line);
    // Records the message and closes the field being read, so every field
    // gathered before the error stays readable. Returns false.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    TSyntax mSyntax;
    TLibVector<char> mCharacters;
    TLibVector<unsigned int> mFieldStarts;
    TString mLastError;
    unsigned int mNumFilled;
};
