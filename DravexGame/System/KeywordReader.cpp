/*
 * Reads text resources line by line and matches, converts and reports on them through one shared
 * state. ReadLine fills in the line, file name and line number; MatchListed compares that line
 * with the listed keywords and either consumes it or keeps it for the next call; the value readers
 * and error reports then work on whatever line is current. Opening a file does not clear this
 * state, so without ResetKeywordLine a line kept from an earlier file would be offered to the new
 * one's reader.
 */
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/KeywordLineEnd.h"

#include "DravexGame/System/GameConfig.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/WindowsOpenFileDialog.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The whole file is read at open.
constexpr uint32_t kResourceReadMode = 0x20002;

// The reader's state; one for the program, used on the game thread only.
struct TKeywordReaderState {
    TKeywordString line;
    // Set when the line matched no keyword; the next match call then compares it again instead of
    // reading.
    bool keep = false;
    bool endOfInput = false;
    // One more than the longest line, for the terminating zero.
    char buffer[kMaxKeywordLineLength + 1] = {};
    // Borrowed pointers, filled in anew by each match call; entries past that call's count may be
    // left over from earlier ones.
    const char* keywords[kMaxKeywords] = {};
    // Where the keyword line came from. The name is copied only when the
    // filter changes (or after a reset), not for every line.
    const TAsciiInFilter* source = nullptr;
    TKeywordString fileName;
    int lineNumber = 0;
    // The filter counts the line ends it reads: a line that took none ran
    // into the end of the file.
    bool lineEnded = true;
};

TKeywordReaderState& State() {
    static TKeywordReaderState state;
    return state;
}

// Skips white space and reads one line into the buffer; false at the end.
bool ReadLine(TAsciiInFilter* filter) {
    TKeywordReaderState& state = State();
    if (!filter) return false;
    filter->EatWhite();
    // Taken after the white space is skipped and before the line is read, so that reports name the
    // line on which the text begins.
    int lineNumber = filter->GetLineNumber();
    bool truncated = false;
    int length = filter->GetLine(state.buffer, sizeof state.buffer, '\n', &truncated);
    // At the end of the file the line, its number and the file name stay those of the last line
    // read, so a later report still has a place to point to.
    if (length <= 0) return false;
    if (filter != state.source) {
        state.source = filter;
        state.fileName = filter->GetFileName();
    }
    state.lineNumber = lineNumber;
    // If the count goes from 12 to 13, the line had its end; if it stays at 12, the file stopped
    // first. A line cut for its length counts as ended.
    state.lineEnded = truncated || filter->GetLineNumber() > lineNumber;
    // Everything is stored before the report below, which takes its file name and line number from
    // the state.
    state.line = state.buffer;
    if (truncated)
        ReportKeywordError("the line is longer than %d characters; it is cut and its rest read as a new line",
                           kMaxKeywordLineLength);
    return true;
}

// The shared core of both match calls. With a count of 0 it still fetches a line if none is kept,
// and keeps it.
int MatchListed(TAsciiInFilter* filter, int count) {
    TKeywordReaderState& state = State();
    state.endOfInput = false;
    if (!state.keep) {
        if (!ReadLine(filter)) {
            state.endOfInput = true;
            return -1;
        }
    }
    const char* line = state.line.GetData();
    for (int i = 0; i < count; ++i) {
        const char* keyword = state.keywords[i];
        // Only the keyword's own length is compared, so "Size" also matches "SizeX=3" when it is
        // listed before "SizeX".
        if (keyword && _strnicmp(line, keyword, std::strlen(keyword)) == 0) {
            // The line is consumed but its text stays, so that the caller can read the value from
            // it.
            state.keep = false;
            return i;
        }
    }
    state.keep = true;
    return -1;
}

int ClampCount(int count) { return count < 0 ? 0 : (count > kMaxKeywords ? kMaxKeywords : count); }

// The text of the value: after the first "=", else after the first blank.
TKeywordString KeywordValue() { return State().line.ReadValue(); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

} // namespace

int MatchKeyword(TAsciiInFilter* filter, int count, ...) {
    TKeywordReaderState& state = State();
    int listed = ClampCount(count);
    va_list args;
    // At least count arguments of type const char* must follow; those past kMaxKeywords are not
    // fetched.
    va_start(args, count);
    for (int i = 0; i < listed; ++i) state.keywords[i] = va_arg(args, const char*);
    va_end(args);
    return MatchListed(filter, listed);
}

int MatchKeywordArray(const char* const* keywords, TAsciiInFilter* filter, int count) {
    TKeywordReaderState& state = State();
    // A null array counts as an empty list, so the call returns -1.
    int listed = keywords ? ClampCount(count) : 0;
    for (int i = 0; i < listed; ++i) state.keywords[i] = keywords[i];
    return MatchListed(filter, listed);
}

TKeywordString& GetKeywordLine() { return State().line; }

const char* GetKeywordText() { return State().line.GetData(); }

// With no line kept, the next match call reads past this line; with one kept, that call compares
// this line and the kept text is lost.
bool ReadKeywordLine(TAsciiInFilter* filter) { return ReadLine(filter); }

void ResetKeywordLine() {
    TKeywordReaderState& state = State();
    state.line = "";
    state.keep = false;
    state.endOfInput = false;
    // Makes the next line copy the file name again, even if a new filter happens to have the same
    // address as the last one.
    state.source = nullptr;
    state.fileName = "";
    state.lineNumber = 0;
    state.lineEnded = true;
}

bool KeywordLineHadLineEnd() { return State().lineEnded; }

bool ReadKeywordVector(TVector3* vector) {
    const TKeywordString& line = State().line;
    float values[3];
    int next = 0;
    int found = 0;
    for (; found < 3; ++found) {
        // A line with only 1 and 2 writes the first two components, leaves the third and reports 2
        // found. A null vector still has the numbers checked.
        if (!line.ReadNextNumber(&values[found], &next, next)) break;
        // A number too large for a float reads as an infinity, which would
        // spread through every position worked out from it.
        if (!std::isfinite(values[found])) {
            ReportKeywordError("number %d is out of range", found + 1);
            return false;
        }
        if (vector) (*vector)[found] = values[found];
    }
    if (found == 3) return true;
    ReportKeywordError("three numbers were expected, %d found", found);
    return false;
}

// --- Resource files ---

bool OpenResourceFile(const char* name, TResourceStorage_I*& source, TFileObj*& file, TAsciiInFilter* filter) {
    source = nullptr;
    file = nullptr;
    if (!name || !filter) return false;
    TResourceManager_I::TName path;
    GetResourceManager().GetResourceFile(path, TResourceManager_I::TName(name), &source);
    if (!source) return false;
    file = source->OpenFile(path, kResourceReadMode);
    if (!file) return false;
    if (!file->IsOpen() || !filter->Open(file)) {
        // Nobody could close it later: the caller sees a failure.
        source->CloseFile(file);
        file = nullptr;
        return false;
    }
    return true;
}

void CloseResourceFile(TResourceStorage_I* source, TFileObj* file, TAsciiInFilter* filter) {
    // The filter reads through the file, so it must let go before the file is closed. Null
    // arguments are skipped.
    if (filter && filter->IsOpen()) filter->CloseLayer();
    if (source && file) source->CloseFile(file);
}

bool ReadTextLines(const char* name, TLibVector<char*>& lines) {
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    if (!OpenResourceFile(name, source, file, &filter)) return false;
    // This uses the shared keyword line, so a call in the middle of another file's records loses
    // that file's line.
    ResetKeywordLine();
    while (ReadKeywordLine(&filter)) {
        const TKeywordString& line = GetKeywordLine();
        if (line.IsEmpty()) continue;
        // The terminating zero is copied too: "abc" takes 4 bytes.
        uint32_t size = uint32_t(line.GetLength()) + 1;
        char* copy = reinterpret_cast<char*>(GetAllocatorInstance().Alloc(size));
        std::memcpy(copy, line.GetData(), size);
        lines.push_back(copy);
    }
    CloseResourceFile(source, file, &filter);
    return true;
}

void SetFileDialogDirectory(const char* relativeDirectory) {
    TKeywordString directory;
    if (TGameConfig* config = GetGameConfig()) directory = config->m_ResourcePath.GetData();
    directory.Append(relativeDirectory ? relativeDirectory : "");
    TWindowsOpenFileDialog::SetInitialFileDirectory(directory.GetData());
}

// --- Errors in records ---

const char* GetKeywordFileName() { return State().fileName.GetData(); }

int GetKeywordLineNumber() { return State().lineNumber; }

bool KeywordAtEndOfInput() { return State().endOfInput; }

void ReportKeywordError(const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut.
    std::vsnprintf(what, sizeof what, format ? format : "", args);
    va_end(args);
    ReportFileError(GetKeywordFileName(), GetKeywordLineNumber(), what);
}

bool ReportKeywordBlockNotClosed(const char* record) {
    // This looks at the outcome of the last match call, so no other match may come between the
    // failed one and this report.
    if (KeywordAtEndOfInput())
        ReportKeywordError("the file ends inside the %s record, which has no closing \"-----\"", record);
    else
        ReportKeywordError("unexpected line in the %s record: \"%.200s\"", record, GetKeywordText());
    return false;
}

bool ReadKeywordInteger(int32_t& value) {
    TKeywordString text = KeywordValue();
    const char* start = text.GetData();
    while (IsBlank(*start)) ++start;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    long long parsed = std::strtoll(start, &end, 10);
    while (end && IsBlank(*end)) ++end;
    // Only blanks may follow the digits: "12 " gives 12, while "12.5" stops at the point and is
    // refused. 3000000000 fits the long long but exceeds 2147483647, so it is refused as well.
    if (end == start || !end || *end || errno == ERANGE || parsed < std::numeric_limits<int32_t>::min() ||
        parsed > std::numeric_limits<int32_t>::max()) {
        ReportKeywordError("\"%.200s\" is not a whole number", start);
        return false;
    }
    value = int32_t(parsed);
    return true;
}

bool ReadKeywordFloat(float& value) {
    TKeywordString text = KeywordValue();
    const char* start = text.GetData();
    while (IsBlank(*start)) ++start;
    char* end = nullptr;
    double parsed = std::strtod(start, &end);
    while (end && IsBlank(*end)) ++end;
    // strtod also accepts "inf" and "nan", which are refused here. 1e39 is a finite double but
    // beyond the largest float, about 3.4e38, and must not reach the cast below.
    if (end == start || !end || *end || !std::isfinite(parsed) ||
        std::fabs(parsed) > double(std::numeric_limits<float>::max())) {
        ReportKeywordError("\"%.200s\" is not a number", start);
        return false;
    }
    value = float(parsed);
    return true;
}
