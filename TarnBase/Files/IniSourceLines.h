#pragma once
// Helpers for readers that walk the lines a TIniFile keeps section by section
// and report broken ones where a reader of the file sees them.
//
// A header is "[name]" with a name of at most 255 characters. A key is the
// text before a line's first "=", compared with letters A to Z folded, as
// TIniFile compares them.
//
// TIniSourceLines names the file the lines came from and turns the index of
// a kept line back into that file's line number (the INI object keeps no
// blank lines), reporting "Error in <file> at line <n>: <what>" there.
#include <cstdarg>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TIniFile;

bool IsIniHeader(const char* line);
// A header whose name equals name, without regard to case.
bool IsIniHeaderOf(const char* line, const char* name);
bool IniLineHasKey(const char* line, const char* key);
// The text between the brackets of a header line.
TString IniHeaderName(const char* header);

// Stored index of every header, in file order.
void CollectIniHeaders(const TIniFile& ini, TLibVector<int>& headers);
// The INI's current line when it heads a section of that name, else the
// first header of that name; -1 when none.
int FindIniHeader(const TIniFile& ini, const char* name);

// Where the lines of a section stop: at any line starting with "[" (as
// TIniFile's own lookups stop), or only at a header.
enum class TIniSectionEnd { AnyBracket, HeaderOnly };
// Index of the line that ends the section headed at `header` (the line
// count when the file ends first).
int IniSectionEnd(const TIniFile& ini, int header, TIniSectionEnd end);
// The first entry of key in the section headed at `header`, or -1 (also for
// a header of -1).
int FindIniKeyLine(const TIniFile& ini, int header, const char* key, TIniSectionEnd end);

class TIniSourceLines {
public:
    // Named after the INI object: its file name, else the path the resource
    // manager has for it, else fallbackName; numbered from that file.
    TIniSourceLines(const TIniFile& ini, const char* fallbackName);
    // Named fileName; numbered from that file when numberFromFile is set.
    TIniSourceLines(const TIniFile& ini, const char* fileName, bool numberFromFile);

    const TString& GetFileName() const;
    // The file line of a stored line. The file is read at the first call the
    // way the INI loader reads it; when it can't be read or holds other
    // lines than the INI object, the stored index counts from 1.
    int FileLine(int stored);

    void Report(int stored, const char* what);
    void ReportFormat(int stored, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void ReportFormatV(int stored, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    int GetErrorCount() const { return mErrors; }

private:
    void MapLines();

    const TIniFile& mIni;
    mutable TString mFileName;
    const char* mFallbackName;
    mutable bool mNamed;
    bool mMapped;
    TLibVector<int> mFileLines;
    int mErrors = 0;
};
