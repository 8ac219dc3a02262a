/*
 * Reads settings text line by line and finds the next line that begins with a wanted key. With a
 * TSettingsReader, lines come through NextLine, which hands out a held-back line before reading
 * on; other filters are read directly.
 */
#include "TarnGUI/Framework/Settings/SettingsReader.h"

#include <cstring>

#include "TarnBase/Files/FileError.h"

namespace {

// One line without its line break; false when the file had nothing left.
// A line too long for the buffer is cut, reported, and its rest dropped.
bool ReadTextLine(TAsciiInFilter& in, char* buffer, int* lineNumber) {
    *lineNumber = in.GetLineNumber();
    int stored = 0;
    bool any = false, overlong = false;
    char c;
    while (in.Read(&c, 1) == 1) {
        // Set for a bare line break too, so an empty line counts as read and only the end of the
        // file gives false.
        any = true;
        if (c == '\n') break;
        // Keeps the last byte for the terminating zero: 255 characters fit, and the rest is still
        // consumed up to the line break.
        if (stored < kSettingsLineSize - 1)
            buffer[stored++] = c;
        else
            overlong = true;
    }
    // Drops the carriage return of a line that ends in "\r\n".
    if (stored > 0 && buffer[stored - 1] == '\r') --stored;
    buffer[stored] = 0;
    if (overlong)
        ReportFileError(in.GetFileName(), *lineNumber, "line longer than 255 characters; the rest is ignored");
    return any;
}

int MatchKey(const char* line, std::initializer_list<const char*> keys) {
    int index = 0;
    for (const char* key : keys) {
        if (StringOps::StartsWith(line, key)) return index;
        ++index;
    }
    return -1;
}

} // namespace

bool TSettingsReader::NextLine(char* buffer, int* lineNumber) {
    if (mHeld) {
        mHeld = false;
        // Copies the whole array, so the buffer needs kSettingsLineSize bytes.
        std::memcpy(buffer, mHeldLine, kSettingsLineSize);
        *lineNumber = mHeldLineNumber;
        return true;
    }
    return ReadTextLine(*this, buffer, lineNumber);
}

// There is room for one line; a second call before NextLine replaces the first.
void TSettingsReader::HoldBack(const char* line, int lineNumber) {
    std::strncpy(mHeldLine, line, kSettingsLineSize - 1);
    mHeldLine[kSettingsLineSize - 1] = 0;
    mHeldLineNumber = lineNumber;
    mHeld = true;
}

int TSettingsReader::SeekBlock(char* buffer, int* lineNumber) {
    while (NextLine(buffer, lineNumber))
        if (StringOps::StartsWith(buffer, "Type=")) return 0;
    return -1;
}

int SeekSettingsKey(TAsciiInFilter& in, char* buffer, std::initializer_list<const char*> keys, int* lineNumber) {
    TSettingsReader* reader = dynamic_cast<TSettingsReader*>(&in);
    int line = 0;
    for (;;) {
        bool read = reader ? reader->NextLine(buffer, &line) : ReadTextLine(in, buffer, &line);
        if (!read) return -1;
        // Tested before the keys. The line stays held, so further searches also return -1 until
        // SeekBlock takes it.
        if (reader && StringOps::StartsWith(buffer, "Type=")) {
            reader->HoldBack(buffer, line);
            return -1;
        }
        int found = MatchKey(buffer, keys);
        if (found >= 0) {
            if (lineNumber) *lineNumber = line;
            return found;
        }
    }
}
