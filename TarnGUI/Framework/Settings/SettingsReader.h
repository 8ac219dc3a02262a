#pragma once
// Line reading for settings text. Settings sections are read by keyword: a
// line matches a keyword when it begins with it (case-sensitively), lines
// that match none are skipped. Lines are at most 255 characters; a longer
// line is reported (file and line) and its rest dropped, so that the rest
// is never taken for a line of its own.
//
// A bank reads its file through a TSettingsReader, which also treats every
// "Type=" line as the end of the block before it: a block that lacks its
// "Name=" or "---" line ends there, and the line is held back for the bank,
// so a broken block never swallows the blocks after it.
#include <initializer_list>

#include "TarnBase/Files/AsciiFilter.h"

constexpr int kSettingsLineSize = 256;

class TSettingsReader : public TAsciiInFilter {
public:
    TSettingsReader() = default;

    // The next line (held back or read); false at the end of the file.
    bool NextLine(char* buffer, int* lineNumber);
    // Keeps the last line read for the next NextLine.
    void HoldBack(const char* line, int lineNumber);
    // The next line that begins "Type="; -1 at the end of the file.
    int SeekBlock(char* buffer, int* lineNumber);

private:
    bool mHeld = false;
    int mHeldLineNumber = 0;
    char mHeldLine[kSettingsLineSize] = {};
};

// Reads lines into buffer (kSettingsLineSize bytes) until one begins with
// one of the keys, the first matching key in the order given winning, and
// returns its index; -1 at the end of the file (or of the block, when `in`
// is a TSettingsReader). lineNumber, when given, is the matched line's.
int SeekSettingsKey(TAsciiInFilter& in, char* buffer, std::initializer_list<const char*> keys,
                    int* lineNumber = nullptr);
