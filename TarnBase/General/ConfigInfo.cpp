/*
 * Reads the library's start-up settings from a TConfigFile and keeps them in one TConfigInfo,
 * reachable through TConfigInfo::Config. Initialise picks the source, then ReadLibraryKeys walks
 * the sections; every typed read goes through ReadString, which supplies the default and expands
 * placeholders. Reading also acts on other parts: it opens the debug log, sets the message filters
 * and alert options and can install the exception filter. The order of the reads matters, because
 * later keys build on paths read earlier. The rest finds the game's root directory, makes names
 * for temporary files and reports fatal exceptions.
 */
#include "TarnBase/General/ConfigInfo.h"

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/General/DebugLogger.h"
#include "TarnBase/General/Strings/SplitString.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnBase/Resources/ResourceConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Set by both the constructor and Initialise, so the object constructed or initialised last is the
// current one. It is null before the first and after a destructor has run, and users must check
// for that.
TConfigInfo* TConfigInfo::Config = nullptr;

namespace {

constexpr int kMegabyte = 1048576;
// Guards against an Expand that keeps producing placeholders.
constexpr int kMaxExpansions = 1024;

bool EndsInSeparator(const TString& text) {
    int length = text.GetLength();
    if (!length) return false;
    char last = text.GetCharacter(length - 1);
    return last == '/' || last == '\\';
}

void EnsureTrailingSeparator(TString& text) {
    if (!EndsInSeparator(text)) text.Append('/');
}

bool HoldsSeparator(const TString& text) { return text.FindAny("/\\") >= 0; }

bool IsExistingFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    // The call reports a missing path as INVALID_FILE_ATTRIBUTES, which has all bits set, so it
    // must be ruled out before the directory bit means anything.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// --- Construction ---

TConfigInfo::TConfigInfo()
    : m_pResourceConfig(nullptr), m_iMemoryCacheSize(0), m_bYieldWhenInactive(false), m_bDebugFlushLog(false),
      m_bAllowNormalInput(true), m_bStartFullscreen(false), m_iVertexCacheSize(0), m_pDefaultFontColour(nullptr),
      m_iTextInputCodePage(0), m_bMouseExclusive(true), m_iNetworkTimeout(0), m_pConfigFile(nullptr),
      m_pOwnConfigFile(nullptr), m_pDebugLogger(nullptr) {
    Config = this;
}

TConfigInfo::TConfigInfo(const TString& iniFileName, const TString& commandLine) : TConfigInfo() {
    Initialise(iniFileName, commandLine);
}

TConfigInfo::~TConfigInfo() {
    Config = nullptr;
    delete m_pResourceConfig;
    delete[] m_pDefaultFontColour;
    if (m_pDebugLogger) {
        // The logger leaves the list of debug copies before it is deleted; otherwise the next
        // debug message would go to a dead object.
        GetFormatDebugCopies().RemoveCopy(m_pDebugLogger);
        delete m_pDebugLogger;
    }
    // Only the source built by Initialise from two strings is deleted. One handed in directly
    // remains the caller's.
    delete m_pOwnConfigFile;
}

void TConfigInfo::Initialise(const TString& iniFileName, const TString& commandLine) {
    // The command line stands before the INI file because the layered source takes the first
    // answer: a "--cfg" override beats the same key in the file.
    TConfigFile* sources[] = {CreateCommandLineFile(commandLine), CreateIniFile(iniFileName), nullptr};
    delete m_pOwnConfigFile;
    m_pOwnConfigFile = CreateLayeredFile(sources);
    Initialise(m_pOwnConfigFile);
}

// Keeps the pointer without owning it, so the source has to outlive all further reads. Calling it
// again reads all the library keys anew.
void TConfigInfo::Initialise(TConfigFile* source) {
    Config = this;
    m_pConfigFile = source;
    ReadLibraryKeys();
}

TConfigFile* TConfigInfo::CreateIniFile(const TString& fileName) { return new TIniConfigFile(fileName); }

TConfigFile* TConfigInfo::CreateCommandLineFile(const TString& commandLine) {
    return new TCommandLineConfigFile(commandLine);
}

TConfigFile* TConfigInfo::CreateLayeredFile(TConfigFile** sources) { return new TLayeredConfigFile(sources); }

// --- Reading ---

TString TConfigInfo::Expand(const TString& name) { return name; }

// Each round replaces the first {name} and searches again from the start, so braces produced by
// Expand are expanded too. With the Expand above, "{Root}/a" becomes "Root/a". A '{' without a
// later '}' ends the loop and stays in the text.
TString TConfigInfo::ExpandPlaceholders(TString value) {
    for (int round = 0; round < kMaxExpansions; ++round) {
        int open = value.FindSubstring("{");
        if (open < 0) break;
        int close = value.FindSubstring("}", open);
        if (close < 0) break;
        TString expanded = Expand(value.Middle(open + 1, close - open - 1));
        value.ReplaceSubstring(open, close - open + 1, expanded.GetData());
    }
    return value;
}

TString TConfigInfo::ReadString(const char* key, const char* defaultText) {
    TString value;
    // A null default counts as empty text. The default passes through the placeholder expansion
    // just like a value that was read.
    if (!m_pConfigFile || !m_pConfigFile->ReadValue(m_CurrentSection, TString(key), value))
        value = defaultText ? defaultText : "";
    return ExpandPlaceholders(value);
}

bool TConfigInfo::ReadBool(const char* key, const char* defaultText) {
    // Only a text equal to "true" counts; "1" and "yes" both read as false.
    return ReadString(key, defaultText).Compare("true", false) == 0;
}

// Text that does not start with a number gives 0, not the default, which applies only when the key
// is not found.
int TConfigInfo::ReadInt(const char* key, const char* defaultText) { return std::atoi(ReadString(key, defaultText)); }

float TConfigInfo::ReadFloat(const char* key, const char* defaultText) {
    return static_cast<float>(std::atof(ReadString(key, defaultText)));
}

// atof stops at the comma, so each component can be read in place from the full text. A component
// whose comma is missing takes the first number: "2" gives (2, 2, 2).
TVector3 TConfigInfo::ReadVector(const char* key, const char* defaultText) {
    TString text = ReadString(key, defaultText);
    const char* all = text.GetData();
    const char* firstComma = std::strchr(all, ',');
    const char* secondComma = firstComma ? std::strchr(firstComma + 1, ',') : nullptr;
    float x = static_cast<float>(std::atof(all));
    float y = static_cast<float>(std::atof(firstComma ? firstComma + 1 : all));
    float z = static_cast<float>(std::atof(secondComma ? secondComma + 1 : all));
    return TVector3(x, y, z);
}

TLibVector<int> TConfigInfo::ReadIntArray(const char* key, const char* defaultText) {
    TLibVector<int> values;
    TString text = ReadString(key, defaultText);
    // An empty value gives an empty array without going through the splitter.
    if (text.IsEmpty()) return values;
    TSplitString split(',');
    split.FillBuffer(text.GetData());
    split.Split(text.GetLength());
    for (int i = 0; i < split.GetNumFields(); ++i)
        values.push_back(std::atoi(reinterpret_cast<const char*>(split.StrPtr(i))));
    return values;
}

void TConfigInfo::ReadIntArray(const char* key, const char* defaultText, int*& values, int& count) {
    TLibVector<int> read = ReadIntArray(key, defaultText);
    count = static_cast<int>(read.size());
    // Room for at least one int is requested, so an empty array still asks for a non-empty block;
    // count is what tells the caller that it holds nothing. The block comes from the library
    // allocator and must go back to it.
    size_t bytes = sizeof(int) * (read.empty() ? 1 : read.size());
    values = reinterpret_cast<int*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(bytes)));
    if (count) std::memcpy(values, read.data(), sizeof(int) * read.size());
}

// --- The library keys ---

void TConfigInfo::ReadLibraryKeys() {
    // Resources come first because ReadDisplayKeys builds the sound path from m_ResourcePath.
    ReadResourceKeys();
    ReadDebugKeys();
    ReadDisplayKeys();
}

void TConfigInfo::ReadResourceKeys() {
    BeginSectionRead("ResourceSystem");
    // Replaced as a whole, so a second read starts from a fresh TResourceConfig.
    delete m_pResourceConfig;
    m_pResourceConfig = new TResourceConfig;
    m_pResourceConfig->Initialise(this);
    // The key is in megabytes and the member in bytes: 64 becomes 67108864. The product fits an
    // int up to 2047.
    m_iMemoryCacheSize = ReadInt("MemoryCacheSize", "0") * kMegabyte;

    BeginSectionRead("Resources");
    Read("Resource path", "../Resource/", m_ResourcePath);
}

TString TConfigInfo::InDebugOutputPath(const TString& fileName) const {
    // An empty name stays empty, so an unset key does not turn into the bare directory. A name
    // with a separator is taken as a complete path; only a plain name such as "run.log" is placed
    // in the debug directory.
    if (fileName.IsEmpty() || HoldsSeparator(fileName)) return fileName;
    return m_DebugOutputPath.Plus(fileName);
}

void TConfigInfo::ReadDebugKeys() {
    BeginSectionRead("Debug");
    Read("Debug output path", kDefaultDebugOutputPath, m_DebugOutputPath);
    // Has to happen before the first InDebugOutputPath call below, which joins path and name
    // without adding a separator.
    EnsureTrailingSeparator(m_DebugOutputPath);
    TString logFile = ReadString("Debug output log file", "");
    if (!logFile.IsEmpty()) OpenDebugLog(InDebugOutputPath(logFile));
    Read("DebugFlushLog", "false", m_bDebugFlushLog);
    m_SaveFileForInputs = InDebugOutputPath(ReadString("Save file for inputs", ""));
    m_InputPlaybackFile = InDebugOutputPath(ReadString("Input playback file", ""));
    Read("Allow normal input", "true", m_bAllowNormalInput);
    // Installs the filter but never removes it: reading the keys again with "false" leaves an
    // earlier one in place.
    if (ReadBool("No unhandled exceptions", "false")) SetUnhandledExceptionFilter(ConfigFatalExceptionFilter);

    TString printFilter = ReadString("Print filter", "");
    GetDbgMsgSelector().Initialise(printFilter);
    TString assertFilter = ReadString("Assert filter", "undefined");
    // The default "undefined" marks a missing key, in which case asserts follow the print filter.
    if (assertFilter.Compare("undefined", false) == 0) assertFilter = printFilter;
    GetAssertMsgSelector().Initialise(assertFilter);

    Read("CRT Report File", "", m_CRTReportFile);
    TTracewell::SetViewCulprits(ReadBool("View Culprits", "false"));
    TTracewell::SetViewAssertCulprits(ReadBool("View Assert Culprits", "false"));
    TTracewell::SetIgnoreDuplicateAsserts(ReadBool("Ignore duplicate asserts", "false"));
    int viewAlerts = ReadInt("DebugViewAlerts", "1");
    // Accepts 0 to 2; anything else, such as 5 or -1, falls back to 1.
    TTracewell::SetViewAlerts(viewAlerts < 0 || viewAlerts > 2 ? 1 : viewAlerts);
    Read("Yield When Inactive", "false", m_bYieldWhenInactive);
    GetWindowSystem().SetYieldWhenInactive(m_bYieldWhenInactive);
}

void TConfigInfo::ReadDisplayKeys() {
    BeginSectionRead("Graphics");
    Read("Start Fullscreen", "false", m_bStartFullscreen);
    Read("VertexCacheSize", "16", m_iVertexCacheSize);

    BeginSectionRead("Gui");
    Read("Default font", "Book20.fnt", m_DefaultFont);
    // The colour array is allocated on each read, so the previous one is released first. It is
    // null before the first read, which delete[] accepts.
    delete[] m_pDefaultFontColour;
    m_pDefaultFontColour = new float[3];
    ParseColour(ReadString("Default font colour", "0.25, 0.125, 0"), m_pDefaultFontColour);

    BeginSectionRead("Mouse");
    Read("Mouse exclusive", "true", m_bMouseExclusive);

    BeginSectionRead("Keyboard");
    Read("Text Input Code Page", "0", m_iTextInputCodePage);

    BeginSectionRead("Sound");
    // Starts from the resource path and closes both parts with a separator: "../Resource/" and
    // "Sound" give "../Resource/Sound/".
    m_SoundPath = m_ResourcePath;
    EnsureTrailingSeparator(m_SoundPath);
    m_SoundPath.Append(ReadString("subdirectory", "Sound"));
    EnsureTrailingSeparator(m_SoundPath);
    Read("properties file", "Effects.spb", m_SoundPropertiesFile);

    BeginSectionRead("Network");
    Read("Timeout", "36000", m_iNetworkTimeout);
}

void TConfigInfo::ParseColour(const TString& text, float colour[3]) {
    // Components without a number keep 1.0, so "0.5, 0.2" gives 0.5, 0.2 and 1.0. next carries the
    // position from one number to the following one.
    colour[0] = colour[1] = colour[2] = 1.0f;
    int next = 0;
    for (int i = 0; i < 3; ++i) {
        float value;
        if (!text.ReadNextNumber(&value, &next, next)) break;
        colour[i] = value;
    }
}

// Needs m_pConfigFile to be set, because the log's header names the source of the configuration.
void TConfigInfo::OpenDebugLog(const TString& fileName) {
    if (m_pDebugLogger) { // read a second time: the new log replaces the old
        GetFormatDebugCopies().RemoveCopy(m_pDebugLogger);
        delete m_pDebugLogger;
    }
    TString header = TDebugLogger::MakeHeader(m_pConfigFile->GetName());
    m_pDebugLogger = new TDebugLogger(fileName, &header, true, false);
    GetFormatDebugCopies().AddCopy(m_pDebugLogger);
}

// --- Files and directories ---

TString TConfigInfo::FullTempFilename(const TString& fileName) {
    // Works before any TConfigInfo exists by using the default path.
    TString full(Config ? Config->m_DebugOutputPath.GetData() : kDefaultDebugOutputPath);
    full.Append(fileName);
    // Creates the directory at once, so the caller can open the returned name for writing without
    // preparing it.
    tnfs::CreateDirectoryOf(full);
    return full;
}

// Tries the current directory and then up to three levels above it, and the nearest match wins.
// The result is the directory that relativeFile is relative to, not the one the file lies in:
// finding "../Data/a.ini" for "Data/a.ini" returns the absolute form of "../". If no level has the
// file, the program shows an alert and exits, so callers need no failure path.
TString TConfigInfo::FindGameRootDirectory(const TString& relativeFile) {
    static const char* const kPrefixes[] = {"./", "../", "../../", "../../../"};
    for (const char* prefix : kPrefixes) {
        TString candidate(prefix);
        candidate.Append(relativeFile);
        if (!IsExistingFile(candidate)) continue;
        char absolute[MAX_PATH * 4];
        // If no absolute path can be made, the relative prefix is returned; it already ends in
        // '/', so callers can append to it either way.
        if (!_fullpath(absolute, prefix, sizeof(absolute))) return TString(prefix);
        TString result(absolute);
        EnsureTrailingSeparator(result);
        return result;
    }
    TDbgMsgPriority priority = {8, 3, 4};
    char title[] = "Fatal Error";
    PopupAlert(priority, title, _MorvikExpandMsg("Bad install: %s not found", relativeFile.GetData()));
    std::exit(1);
}

void TConfigInfo::FindGameRootDirectory(const char* file, const char* directory, TString& out) {
    // Null for either part counts as empty. Without a directory no separator is added, since a
    // leading '/' would spoil the search relative to the prefixes.
    TString joined(directory ? directory : "");
    if (!joined.IsEmpty()) EnsureTrailingSeparator(joined);
    joined.Append(file ? file : "");
    out = FindGameRootDirectory(joined);
}

// --- The fatal-exception filter ---

namespace {

struct TExceptionText {
    DWORD code;
    const char* name;
    const char* description;
};

// Searched from top to bottom by code. A code without an entry is reported as UNKNOWN_EXCEPTION
// with no description.
const TExceptionText kExceptionTexts[] = {
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT",
     "The thread tried to read or write data that is misaligned on hardware that does not provide alignment. "
     "For example, 16-bit values must be aligned on 2-byte boundaries; 32-bit values on 4-byte boundaries, "
     "and so on. "},
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT", "A breakpoint was encountered. "},
    {EXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP",
     "A trace trap or other single-instruction mechanism signaled that one instruction has been executed. "},
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION",
     "The thread tried to read from or write to a virtual address for which it does not have the appropriate "
     "access. "},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR",
     "The thread tried to access a page that was not present, and the system was unable to load the page. "},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION",
     "The thread tried to execute an invalid instruction. "},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION",
     "The thread tried to continue execution after a noncontinuable exception occurred. "},
    {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION",
     "An exception handler returned an invalid disposition to the exception dispatcher. "},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED",
     "The thread tried to access an array element that is out of bounds and the underlying hardware supports "
     "bounds checking. "},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND",
     "One of the operands in a floating-point operation is denormal. "},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO",
     "The thread tried to divide a floating-point value by a floating-point divisor of zero. "},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT",
     "The result of a floating-point operation cannot be represented exactly as a decimal fraction. "},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION",
     "This exception represents any floating-point exception not included in this list. "},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW",
     "The exponent of a floating-point operation is greater than the magnitude allowed by the corresponding "
     "type. "},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK",
     "The stack overflowed or underflowed as the result of a floating-point operation. "},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW",
     "The exponent of a floating-point operation is less than the magnitude allowed by the corresponding type. "},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO",
     "The thread tried to divide an integer value by an integer divisor of zero. "},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW",
     "The result of an integer operation caused a carry out of the most significant bit of the result. "},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION",
     "The thread tried to execute an instruction whose operation is not allowed in the current machine mode. "},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW", "The thread used up its stack. "},
};

} // namespace

LONG ConfigFatalExceptionFilter(EXCEPTION_POINTERS* pointers) {
    // Missing exception data gives code 0, which matches no entry in the table.
    DWORD code = (pointers && pointers->ExceptionRecord) ? pointers->ExceptionRecord->ExceptionCode : 0;
    const char* name = "UNKNOWN_EXCEPTION";
    const char* description = "";
    for (const TExceptionText& entry : kExceptionTexts) {
        if (entry.code != code) continue;
        name = entry.name;
        description = entry.description;
        break;
    }
    // A fixed buffer on the stack avoids allocating while the process is failing; a longer text
    // would be cut by snprintf.
    char text[512];
    std::snprintf(text, sizeof(text), "Fatal exception: %s: %s\n", name, description);
    // The exception can strike before the configuration or its log exists, so both are checked.
    // The debugger output below happens in either case.
    if (TConfigInfo::Config && TConfigInfo::Config->GetDebugLogger())
        TConfigInfo::Config->GetDebugLogger()->OutputFDString(text);
    OutputDebugStringA(text);
    // Tells Windows that the exception has been dealt with here, which normally ends the process
    // instead of resuming the failed code.
    return EXCEPTION_EXECUTE_HANDLER;
}
