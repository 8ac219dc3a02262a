/*
 * Reads an INI text forward, one line at a time, without keeping its sections or entries in memory
 * as a list. The source is either a named file, copied whole into mBuffer first, or a file object
 * the caller has opened; both are read through mReader. SeekSection or SeekNextSection places the
 * reader just behind a header, and GetNextEntry then returns entries until the next header. The
 * read position is the only state these calls share, so their order decides what is found.
 */
#include "TarnBase/Files/IniFileScanner.h"

#include <cstdlib>
#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/RealFile.h"

namespace {
// One byte more than the longest line, so that a line of the longest length
// is never taken for a cut one.
constexpr int kBufferSize = TIniFileScanner::MaxLineLength + 1;
} // namespace

TIniFileScanner::~TIniFileScanner() { Close(); }

bool TIniFileScanner::Open(const TString& fileName) {
    if (mOpen) return false;
    TRealFile file;
    if (!file.Open(fileName, TFileObj::FlagReadable)) return false;
    bool copied = mBuffer.Open(TFileObj::FlagWriteable, 0);
    char chunk[16384];
    for (int got; copied && (got = file.Read(chunk, static_cast<int>(sizeof(chunk)))) > 0;) {
        copied = mBuffer.Write(chunk, got);
    }
    // The copy loop ends the same way at the end of the file and on a read error; IsBad tells them
    // apart, so a partial copy is not accepted.
    copied = copied && !file.IsBad();
    file.Close();
    // The buffer was opened for writing and has to be closed before it can be opened again for
    // reading.
    if (mBuffer.IsOpen()) mBuffer.Close();
    if (!copied || !mBuffer.Open(TFileObj::FlagReadable, 0) || !mReader.Open(&mBuffer)) {
        mBuffer.Resize(0);
        return false;
    }
    mOpen = true;
    return true;
}

bool TIniFileScanner::Open(TFileObj* file) {
    if (mOpen || !mReader.Open(file)) return false;
    mOpen = true;
    return true;
}

// Also closes the file under the reader, even one passed in by the caller. Call CloseLayer first
// to keep that file open; the destructor then does nothing.
void TIniFileScanner::Close() {
    if (!mOpen) return;
    mReader.Close();
    mOpen = false;
}

void TIniFileScanner::CloseLayer() {
    if (!mOpen) return;
    mReader.CloseLayer();
    mOpen = false;
}

void TIniFileScanner::Reset() {
    if (mOpen) mReader.Seek(0, TFileObj::SeekStart);
}

// The line must have room for kBufferSize bytes. An empty line counts as read; false means not
// open, at the end, bad input or a line that is too long.
bool TIniFileScanner::ReadLine(char* line) {
    if (!mOpen || mReader.AtEOF() || mReader.IsBad()) return false;
    int length = mReader.GetLine(line, kBufferSize, '\n', nullptr);
    if (length <= MaxLineLength - 1) return true;
    ReportFileError(mReader.GetFileName(), mReader.GetLineNumber(), "line longer than 4094 characters");
    return false;
}

bool TIniFileScanner::SeekNextSection(TString& name) {
    char line[kBufferSize];
    bool found = false;
    while (!found) {
        if (!ReadLine(line)) return false;
        found = line[0] == '[' || std::strchr(line, ']');
    }
    // A header with nothing after it is not reported as a section.
    if (mReader.AtEOF() || mReader.IsBad()) return false;
    // From the second character up to the first "]" (or the line's end).
    const char* close = std::strchr(line, ']');
    // For "[Video]" the "]" is at 6, so five characters are taken from index 1. With end at 1 or
    // less the name is empty.
    int end = close ? static_cast<int>(close - line) : static_cast<int>(std::strlen(line));
    name = end > 1 ? TString(line + 1, static_cast<unsigned int>(end - 1)) : TString();
    return true;
}

bool TIniFileScanner::SeekSection(const TString& name) {
    // Every search starts from the top, so the order of sections does not matter and the first of
    // several with the same name is found.
    Reset();
    TString found;
    while (SeekNextSection(found)) {
        if (_stricmp(found, name) == 0) return true;
    }
    return false;
}

bool TIniFileScanner::GetNextEntry(TIniNameValuePair& pair) {
    char line[kBufferSize];
    for (;;) {
        // Taken before the line is read, so that a header can be given back by seeking to its
        // start.
        int position = mOpen ? mReader.GetPos() : 0;
        if (!ReadLine(line)) return false;
        if (line[0] == '[' && std::strchr(line, ']')) {
            mReader.Seek(position, TFileObj::SeekStart); // the header is read again by SeekNextSection
            return false;
        }
        char* equals = std::strchr(line, '=');
        if (!equals) continue;
        if (equals != line) {
            TString name(line, static_cast<unsigned int>(equals - line));
            pair.mName = name.TrimRight(" \t\r\n");
            TString value(equals + 1);
            // Only the left side of the value is trimmed: "Speed = 1.5 " gives the name "Speed",
            // the value "1.5 ", the integer 1 and the float 1.5.
            pair.mValue = value.TrimLeft(" \t\r\n");
            pair.mIntValue = std::atoi(pair.mValue);
            pair.mFloatValue = static_cast<float>(std::atof(pair.mValue));
        }
        return true;
    }
}

bool TIniFileScanner::GetEntry(const TString& section, const TString& key, TIniNameValuePair& pair) {
    if (!SeekSection(section)) return false;
    return GetEntry(key, pair);
}

// Searches from the current position to the end of the section, so entries already read are not
// seen again. On failure pair is left unchanged.
bool TIniFileScanner::GetEntry(const TString& key, TIniNameValuePair& pair) {
    TIniNameValuePair entry;
    while (GetNextEntry(entry)) {
        if (_stricmp(entry.mName, key) == 0) {
            pair = entry;
            return true;
        }
    }
    return false;
}
