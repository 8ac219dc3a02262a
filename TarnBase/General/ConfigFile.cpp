/*
 * Supplies start-up values by section and key from an INI file, from the command line, or from a
 * list of such sources. The INI and command-line sources do their parsing in the constructor, so
 * later reads only search what is already in memory. The layered source forwards each read to its
 * sources in order and stops at the first that answers, which makes their order the order of
 * priority.
 */
#include "TarnBase/General/ConfigFile.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniSourceLines.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A line the INI reader would silently keep but never give a value from.
bool IsUnreadableLine(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t' || line[length - 1] == '\r')) --length;
    if (length == 0 || line[0] == ';' || line[0] == '#') return false;
    // A section header must close on its own line: "[Debug" is reported, "[Debug]" is not.
    if (line[0] == '[') return line[length - 1] != ']';
    // Searches only the trimmed length. The presence of '=' is enough, whatever stands on either
    // side of it.
    return std::memchr(line, '=', length) == nullptr;
}

void ReportConfigLine(const char* fileName, int lineNumber, const char* line) {
    char what[160];
    // The cap of 100 characters keeps the closing quote inside the 160-byte buffer: 51 characters
    // before the line, 100 of it and the quote make 152.
    std::snprintf(what, sizeof(what), "configuration line cannot be read and is ignored: \"%.100s\"", line);
    ReportFileError(fileName, lineNumber, what);
    // The debug output reaches standard error only when asked to; this
    // message must always be seen.
    if (!std::getenv("DRAVEX_DEBUG_STDERR"))
        std::fprintf(stderr, "Error in %s at line %d: %s\n", fileName, lineNumber, what);
}

} // namespace

TIniConfigFile::TIniConfigFile(const TString& fileName) {
    TRealFile file;
    if (!file.Open(fileName, TFileObj::FlagReadable)) return;
    TError loaded = m_IniFile.LoadAscii(&file);
    file.Close();
    if (!loaded) {
        std::fprintf(stderr, "Error in %s: the configuration file cannot be read; its values are not used\n",
                     fileName.GetData());
        return;
    }
    m_IniFile.SetFilename(fileName);
    // Set only after a successful load, so an empty name tells that the file gave no values.
    m_Name = fileName;
    ReportBadLines(fileName);
}

// The INI object keeps every line but the empty ones, so its lines are the
// ones to check; their numbers are those of the file.
void TIniConfigFile::ReportBadLines(const TString& fileName) {
    TIniSourceLines source(m_IniFile, fileName, true);
    for (int i = 0; i < m_IniFile.GetNumLines(); ++i) {
        const char* line = m_IniFile.GetLine(i);
        if (IsUnreadableLine(line)) {
            ReportConfigLine(fileName, source.FileLine(i), line);
            ++m_NumBadLines;
        }
    }
}

bool TIniConfigFile::ReadValue(const TString& section, const TString& key, TString& value) {
    return m_IniFile.GetIniString(section, key, value);
}

TCommandLineConfigFile::TCommandLineConfigFile(const char* commandLine) {
    TCommandLine parsed;
    parsed.Parse(commandLine, '-', " \t");
    for (int i = 0; i < parsed.GetNumArgs(); ++i) {
        const TCommandLineArg& arg = parsed.GetArg(i);
        // Values beyond the third are ignored. Since a word starting with '-' or '/' opens a new
        // argument, "--cfg Network Timeout -1" has only two values and is skipped.
        if (_stricmp(arg.m_Name, "--cfg") != 0 || arg.m_Values.size() < 3) continue;
        m_Overrides.push_back({arg.m_Values[0], arg.m_Values[1], arg.m_Values[2]});
    }
}

bool TCommandLineConfigFile::ReadValue(const TString& section, const TString& key, TString& value) {
    for (const TOverride& entry : m_Overrides) {
        if (_stricmp(entry.m_Section, section) == 0 && _stricmp(entry.m_Key, key) == 0) {
            value = entry.m_Value;
            return true;
        }
    }
    return false;
}

TLayeredConfigFile::TLayeredConfigFile(TConfigFile** sources) {
    // Takes over the sources but not the array, which may be a local of the caller. A null array
    // gives a layer without sources.
    for (; sources && *sources; ++sources) m_Sources.push_back(*sources);
}

TLayeredConfigFile::~TLayeredConfigFile() {
    for (TConfigFile* source : m_Sources) delete source;
}

TString TLayeredConfigFile::GetName() {
    TString name;
    for (size_t i = 0; i < m_Sources.size(); ++i) {
        if (i) name.Append(" + ");
        name.Append(m_Sources[i]->GetName());
    }
    return name;
}

bool TLayeredConfigFile::ReadValue(const TString& section, const TString& key, TString& value) {
    for (TConfigFile* source : m_Sources)
        if (source->ReadValue(section, key, value)) return true;
    return false;
}
