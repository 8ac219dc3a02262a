#pragma once
// The ascii keyword reader behind the game's text records (levels, saved
// games, entity records and descriptions, the string table, options, ...).
//
// MatchKeyword reads the next line of a text filter (white space skipped, at
// most 4095 characters) into the one program-wide keyword line and says which
// of the given keywords the line begins with (ignoring case; the first listed
// keyword that matches wins, so a keyword that is the prefix of another must
// come after it). A line that matches none is kept and offered to the next
// call, so nested readers hand lines on without seeking back. Values are then
// read from GetKeywordLine with the string's own readers.
//
// Record conventions: "key=value" lines; a class's block of keys ends with
// "---", a nested record ends with "-----" ("---" matches both); a reader
// returns at the first line it does not know and leaves it for the next.
//
// There is one keyword line, so one record file is read at a time, on the
// game thread. Start every file with ResetKeywordLine (ReadTextLines does).
//
// Bad records: the reader remembers the file and line of the keyword line so
// that readers can report "Error in <file> at line <n>: ..." on the debug
// output (ReportKeywordError and the checked readers below).
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TFileObj;
class TResourceStorage_I;

typedef TString TKeywordString;

// The most keywords one call compares; further ones are ignored.
constexpr int kMaxKeywords = 48;
// The longest line, in characters.
constexpr int kMaxKeywordLineLength = 4095;

// count keywords (const char*) follow. The index of the first one the line
// begins with, or -1: no line left (the keyword line keeps its text), or the
// line matched none (it is kept for the next call).
int MatchKeyword(TAsciiInFilter* filter, int count, ...);
int MatchKeywordArray(const char* const* keywords, TAsciiInFilter* filter, int count);

TKeywordString& GetKeywordLine();
const char* GetKeywordText();

// Reads the next line into the keyword line, even when one is kept, and
// leaves the keep flag as it is. False at the end of the file.
bool ReadKeywordLine(TAsciiInFilter* filter);

// Empties the keyword line and clears the keep flag; a new file starts here.
void ResetKeywordLine();

// Three numbers of the keyword line, each read from where the last ended.
// True when the third was found; otherwise reported as an error (the
// components found are written, the rest stay).
bool ReadKeywordVector(TVector3* vector);

// Opens a resource's file through the resource manager (the whole file read
// at open) and attaches filter to it. False when there is no such resource
// or it cannot be opened; a file object that came back unopened is closed
// and file is null then.
bool OpenResourceFile(const char* name, TResourceStorage_I*& source, TFileObj*& file, TAsciiInFilter* filter);
// Takes the filter off the file, then has the source close the file.
void CloseResourceFile(TResourceStorage_I* source, TFileObj* file, TAsciiInFilter* filter);

// Appends every line of a resource (white space before it skipped, empty
// lines left out) to lines as a new zero-terminated copy from the library
// allocator, which the caller frees. False (lines unchanged) when the file
// was not found or not opened.
bool ReadTextLines(const char* name, TLibVector<char*>& lines);

// The open-file dialog starts in the configuration's resource path joined
// with the relative directory.
void SetFileDialogDirectory(const char* relativeDirectory);

// --- Errors in records ---

// The file and line the keyword line came from ("" and 0 before any line of
// the current file).
const char* GetKeywordFileName();
int GetKeywordLineNumber();
// True when the last MatchKeyword found no line left to read.
bool KeywordAtEndOfInput();

// "Error in <file> at line <n>: <text>" on the debug output, for the
// keyword line.
void ReportKeywordError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For a reader whose MatchKeyword loop ended with -1 where the record needed
// its closing line (a nested record's "-----"): reports the line that ended
// the record early, or that the file ended first. Returns false.
bool ReportKeywordBlockNotClosed(const char* record);

// The number after the keyword line's "=" (or first blank). A value that is
// missing or not a number, or an integer outside the 32-bit range, is
// reported and value stays as it was.
bool ReadKeywordInteger(int32_t& value);
bool ReadKeywordFloat(float& value);
