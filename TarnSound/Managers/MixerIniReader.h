#pragma once
// TMixerIniReader: the sections and values of "mixer.ini" as the mixer reads
// them, and the check of their lines. Sections come in file order; a value is
// the text after the "=" of the section's first line whose key (the text
// before the "=") equals the asked one, letters A to Z folded, exactly as
// TIniFile looks keys up. Each section is read from its own lines, so two
// sections of one name stay apart.
//
// The checks find the lines the mixer would drop or misread (no "=", unknown
// keys and channel names, strips beyond the count, values that are not
// numbers or not true/false) and report each one on the debug output with
// the file and line. The values are still read as before: the check only
// tells.
#include <cstdarg>

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/IniSourceLines.h"
#include "TarnBase/General/LibContainers.h"

class TVirtualChannels;

class TMixerIniReader {
public:
    // path: the plain file the lines came from, used to count lines as the
    // file has them (blank ones included); empty to count stored lines.
    TMixerIniReader(const TIniFile& ini, const TString& path);

    int GetSectionCount() const { return static_cast<int>(mHeaders.size()); }
    // The name between the brackets of the index-th section header.
    TString GetSectionName(int index) const;
    // The value of the key in the index-th section, or the default.
    void GetValue(int index, const char* key, const char* defaultValue, TString& value) const;

    void CheckStrips(int index, int stripCount);
    void CheckSnapshot(int index, const TVirtualChannels& channels, int strips);

    int GetErrorCount() const { return mSource.GetErrorCount(); }

private:
    template <class TCheck>
    void CheckEntries(int index, TCheck check);
    void CheckStripsLine(int line, const char* key, const char* value, int stripCount);
    void CheckSnapshotLine(int line, const char* key, const char* value, const TVirtualChannels& channels, int strips);
    void CheckValue(int line, const char* key, const char* value, char kind);
    void Report(int stored, const char* format, ...) __attribute__((format(printf, 3, 4)));

    const TIniFile& mIni;
    TIniSourceLines mSource;
    TLibVector<int> mHeaders; // stored index of every indexed section header
};
