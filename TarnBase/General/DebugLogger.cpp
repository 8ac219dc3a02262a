/*
 * Copies debug text into a file through a text filter layered on the file object. The constructor
 * opens both and writes two opening lines; only then does the logger count as open. Later text
 * arrives through OutputFDString, which trims it and hands it to WriteLine, where the line ending
 * is added.
 */
#include "TarnBase/General/DebugLogger.h"

#include "TarnBase/Files/Directory.h"
#include "TarnBase/General/BuildTime.h"

#include <cstring>

const char* const TDebugLogger::EndLine = "\r\n";

namespace {
constexpr uint32_t kModeReplace = TFileObj::FlagWriteable;
constexpr uint32_t kModeAppend = TFileObj::FlagWriteable | TFileObj::FlagAppend;
} // namespace

TDebugLogger::TDebugLogger(const TString& fileName, const TString* header, bool flushEachLine, bool append)
    : m_bOpen(false), m_bFlushEachLine(flushEachLine), m_Filename(fileName) {
    tnfs::CreateDirectoryOf(fileName);
    // Either early return leaves m_bOpen false, so later text is dropped and the destructor skips
    // Close.
    if (!m_File.Open(fileName, append ? kModeAppend : kModeReplace)) return;
    if (!m_Writer.Open(&m_File)) return; // a failed filter closes the file
    // A generated header is a temporary that lives until this call ends, long enough for
    // WriteLine.
    WriteLine(header ? header->GetData() : MakeHeader(nullptr).GetData());
    TString flushed("Output is ");
    flushed.Append(m_bFlushEachLine ? "" : "NOT").Append(" flushed.");
    WriteLine(flushed);
    m_Writer.Flush();
    m_bOpen = true;
}

TDebugLogger::~TDebugLogger() {
    if (m_bOpen) m_Writer.Close();
}

void TDebugLogger::WriteLine(const char* text) {
    m_Writer.Write(text, static_cast<int>(std::strlen(text)));
    m_Writer.Write(EndLine, 2);
}

void TDebugLogger::OutputFDString(const char* text) {
    if (!m_bOpen || !m_Writer.IsOpen() || !text) return;
    TString line(text);
    int length = line.GetLength();
    // Just one line feed goes: of two at the end, the first stays.
    if (length > 0 && line.GetCharacter(length - 1) == '\n') line.DeleteSubstring(length - 1, 1);
    WriteLine(line);
    if (m_bFlushEachLine) m_Writer.Flush();
}

TString TDebugLogger::MakeHeader(const char* configName) {
    TString exePath;
    GetExePath(exePath);
    TString buildTime = GetBuildTimeString(nullptr);
    TString header;
    header.SPrintf("Running %s built at %s with config %s", exePath.GetData(), buildTime.GetData(),
                   configName ? configName : "Unknown");
    return header;
}
