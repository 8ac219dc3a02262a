#pragma once
// TIniFileScanner: reads an INI file section by section and entry by entry
// without keeping its lines. An entry's name is the text before its first
// "=" without trailing blanks, its value the text after it without leading
// blanks, also read as an integer and a float.
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Strings/StringInt.h"

class TIniFileScanner {
public:
    static constexpr int MaxLineLength = 4095;

    struct TIniNameValuePair {
        TString mName;
        TString mValue;
        int mIntValue = 0;
        float mFloatValue = 0.0f;
    };

    TIniFileScanner() = default;
    TIniFileScanner(const TIniFileScanner&) = delete;
    TIniFileScanner& operator=(const TIniFileScanner&) = delete;
    ~TIniFileScanner();

    // Reads the whole file into memory and scans it there.
    bool Open(const TString& fileName);
    // Scans an open file in place.
    bool Open(TFileObj* file);
    void Close();
    // Detaches from the file, which stays open.
    void CloseLayer();
    void Reset();

    bool SeekNextSection(TString& name);
    bool SeekSection(const TString& name);
    // False at the next section header (left for SeekNextSection) or the end.
    bool GetNextEntry(TIniNameValuePair& pair);
    bool GetEntry(const TString& section, const TString& key, TIniNameValuePair& pair);
    bool GetEntry(const TString& key, TIniNameValuePair& pair);

private:
    // One line; false at the end, when the reader is bad, or for a line too
    // long for the buffer (reported with the file and line).
    bool ReadLine(char* line);

    bool mOpen = false;
    TManagedFileBuf mBuffer;
    TAsciiInFilter mReader;
};
