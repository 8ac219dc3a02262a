#pragma once
// TDebugLogger: a copy of the process's debug output in a text file. Once
// registered with GetFormatDebugCopies().AddCopy it receives every debug
// text; each becomes one line ending in EndLine. The file starts with a
// header line naming the program, its build time and the configuration, and
// a line saying whether every line is flushed. Takes no lock.
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/Strings/StringInt.h"

class TDebugLogger : public TFormatDebugCopy {
public:
    static const char* const EndLine; // "\r\n"

    // Creates the file's directories, opens the file (appending or replacing
    // it) and writes the header: the given one, or MakeHeader(nullptr). A
    // file that cannot be opened leaves the logger closed; it then drops
    // everything it is given.
    TDebugLogger(const TString& fileName, const TString* header, bool flushEachLine, bool append);
    // Closes the file. The owner unregisters the logger first.
    ~TDebugLogger() override;
    TDebugLogger(const TDebugLogger&) = delete;
    TDebugLogger& operator=(const TDebugLogger&) = delete;

    // Writes text as one line; one trailing line feed is dropped first.
    void OutputFDString(const char* text) override;

    // "Running <exe> built at <time> with config <name or Unknown>".
    static TString MakeHeader(const char* configName);

    // The file name the logger was given, open or not.
    TString GetFilename() const { return m_Filename; }
    bool IsOpen() const { return m_bOpen; }

private:
    void WriteLine(const char* text);

    bool m_bOpen;
    bool m_bFlushEachLine;
    TString m_Filename;
    TRealFile m_File;
    TAsciiOutFilter m_Writer;
};
