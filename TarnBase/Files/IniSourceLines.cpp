/*
 * Finds sections and keys among the lines an INI object keeps, and turns the index of a kept line
 * into a file line for error messages. The search functions work on stored indexes: FindIniHeader
 * gives a header's index, which IniSectionEnd and FindIniKeyLine take as their start.
 * TIniSourceLines works out the file name and the line map only when asked, each guarded by a flag
 * so that it is done once. The report methods all end in Report, which asks for both and counts
 * the error.
 */
#include "TarnBase/Files/IniSourceLines.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/ResourceManager_I.h"

namespace {
constexpr size_t kMaxSectionName = sizeof(TIniSectionRecord::mName) - 1;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool EqualFolded(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// "[abc" without a closing bracket ends a section under AnyBracket but is passed over as an
// ordinary line under HeaderOnly.
bool EndsSection(const char* line, TIniSectionEnd end) {
    return end == TIniSectionEnd::AnyBracket ? line[0] == '[' : IsIniHeader(line);
}
} // namespace

// "[]" passes with an empty name. The length test comes first because length - 1 and length - 2
// would wrap on shorter lines.
bool IsIniHeader(const char* line) {
    size_t length = std::strlen(line);
    return length >= 2 && line[0] == '[' && line[length - 1] == ']' && length - 2 <= kMaxSectionName;
}

bool IsIniHeaderOf(const char* line, const char* name) {
    size_t nameLength = std::strlen(name);
    return IsIniHeader(line) && std::strlen(line) == nameLength + 2 && EqualFolded(line + 1, name, nameLength);
}

// For "Width=5" and the key "width" both lengths are 5 and the line matches; "Width =5" gives 6,
// as a blank before "=" counts.
bool IniLineHasKey(const char* line, const char* key) {
    const char* equals = std::strchr(line, '=');
    if (!equals) return false;
    size_t keyLength = std::strlen(key);
    return static_cast<size_t>(equals - line) == keyLength && EqualFolded(line, key, keyLength);
}

TString IniHeaderName(const char* header) {
    return TString(header + 1, static_cast<unsigned int>(std::strlen(header) - 2));
}

void CollectIniHeaders(const TIniFile& ini, TLibVector<int>& headers) {
    for (int i = 0; i < ini.GetNumLines(); ++i)
        if (IsIniHeader(ini.GetLine(i))) headers.push_back(i);
}

// Trying the current line first lets a caller standing on the second of two sections with the same
// name get that one, where the scan from the top gives the first.
int FindIniHeader(const TIniFile& ini, const char* name) {
    const char* current = ini.GetCurrentLine();
    if (current && IsIniHeaderOf(current, name)) return ini.GetPos();
    for (int i = 0; i < ini.GetNumLines(); ++i)
        if (IsIniHeaderOf(ini.GetLine(i), name)) return i;
    return -1;
}

int IniSectionEnd(const TIniFile& ini, int header, TIniSectionEnd end) {
    int line = header + 1;
    while (line < ini.GetNumLines() && !EndsSection(ini.GetLine(line), end)) ++line;
    return line;
}

int FindIniKeyLine(const TIniFile& ini, int header, const char* key, TIniSectionEnd end) {
    if (header < 0) return -1;
    for (int i = header + 1; i < ini.GetNumLines(); ++i) {
        const char* line = ini.GetLine(i);
        if (EndsSection(line, end)) break;
        if (IniLineHasKey(line, key)) return i;
    }
    return -1;
}

TIniSourceLines::TIniSourceLines(const TIniFile& ini, const char* fallbackName)
    : mIni(ini), mFallbackName(fallbackName), mNamed(false), mMapped(false) {}

// Starting as mapped when numberFromFile is false keeps MapLines from running, so FileLine gives
// the stored index plus one.
TIniSourceLines::TIniSourceLines(const TIniFile& ini, const char* fileName, bool numberFromFile)
    : mIni(ini), mFileName(fileName), mFallbackName(nullptr), mNamed(true), mMapped(!numberFromFile) {}

// Named on first use, so a reader that reports nothing never asks the
// resource manager.
const TString& TIniSourceLines::GetFileName() const {
    if (!mNamed) {
        mNamed = true;
        mFileName = mIni.GetFilename();
        if (mFileName.IsEmpty() && mIni.GetID() != 0) GetResourceManager().GetResourceFullPath(mFileName, mIni.GetID());
        if (mFileName.IsEmpty()) mFileName = mFallbackName;
    }
    return mFileName;
}

int TIniSourceLines::FileLine(int stored) {
    if (!mMapped) MapLines();
    return static_cast<size_t>(stored) < mFileLines.size() ? mFileLines[static_cast<size_t>(stored)] : stored + 1;
}

// Reads the file as TIniFile::LoadAscii does and notes the file line of every
// line it keeps (it drops the empty ones).
void TIniSourceLines::MapLines() {
    // Set before the file is tried, so a failure is not repeated at each report; the empty map
    // then makes FileLine count from 1.
    mMapped = true;
    TRealFile file;
    if (!file.Open(TFileObj::TFileName(GetFileName().GetData()), TFileObj::FlagReadable)) return;
    TAsciiInFilter in;
    if (in.Open(&file)) {
        char line[TIniFile::LineBufferSize + 1];
        int physical = 0;
        while (!in.AtEOF() && !in.IsBad()) {
            bool truncated = false;
            int length = in.GetLine(line, sizeof(line), '\n', &truncated);
            ++physical;
            if (length > 0) mFileLines.push_back(physical);
        }
        in.CloseLayer();
    }
    file.Close();
    if (static_cast<int>(mFileLines.size()) != mIni.GetNumLines()) mFileLines.clear(); // not the same text
}

void TIniSourceLines::Report(int stored, const char* what) {
    ReportFileError(GetFileName(), FileLine(stored), what);
    ++mErrors;
}

void TIniSourceLines::ReportFormat(int stored, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportFormatV(stored, format, args);
    va_end(args);
}

void TIniSourceLines::ReportFormatV(int stored, const char* format, va_list args) {
    char what[512];
    std::vsnprintf(what, sizeof(what), format, args);
    Report(stored, what);
}
