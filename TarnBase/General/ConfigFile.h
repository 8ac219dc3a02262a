#pragma once
// Sources of start-up configuration values. TConfigFile is the abstract
// source; the three kinds are made only through TConfigInfo's factories
// (CreateIniFile, CreateCommandLineFile, CreateLayeredFile) and the caller
// owns what they return.
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TConfigFile {
public:
    virtual ~TConfigFile() = default;
    // How the source is named in the debug log's header.
    virtual TString GetName() = 0;
    // True and the value when the source has the key in the section (both
    // without regard to case); false and value untouched otherwise.
    virtual bool ReadValue(const TString& section, const TString& key, TString& value) = 0;
};

// An INI file read when the source is made. A file that cannot be opened is
// an empty source with an empty name. Lines that are neither a [section], a
// key=value pair, a comment (';' or '#') nor blank are reported with the
// file name and line number and otherwise ignored.
class TIniConfigFile : public TConfigFile {
public:
    explicit TIniConfigFile(const TString& fileName);
    TString GetName() override { return m_Name; }
    bool ReadValue(const TString& section, const TString& key, TString& value) override;

    // The number of lines reported when the file was read.
    int GetNumBadLines() const { return m_NumBadLines; }

private:
    void ReportBadLines(const TString& fileName);

    TIniFile m_IniFile;
    TString m_Name;
    int m_NumBadLines = 0;
};

// The "--cfg Section Key Value" overrides of a command line, in order; the
// first one of a section and key wins.
class TCommandLineConfigFile : public TConfigFile {
public:
    explicit TCommandLineConfigFile(const char* commandLine);
    TString GetName() override { return TString("Command line"); }
    bool ReadValue(const TString& section, const TString& key, TString& value) override;

    struct TOverride {
        TString m_Section;
        TString m_Key;
        TString m_Value;
    };
    const TLibVector<TOverride>& GetOverrides() const { return m_Overrides; }

private:
    TLibVector<TOverride> m_Overrides;
};

// Asks its sources in order; the first that has the key answers. Owns them.
class TLayeredConfigFile : public TConfigFile {
public:
    // sources: an array ended by a null pointer.
    explicit TLayeredConfigFile(TConfigFile** sources);
    ~TLayeredConfigFile() override;
    TLayeredConfigFile(const TLayeredConfigFile&) = delete;
    TLayeredConfigFile& operator=(const TLayeredConfigFile&) = delete;

    // The sources' names joined with " + ".
    TString GetName() override;
    bool ReadValue(const TString& section, const TString& key, TString& value) override;

private:
    TLibVector<TConfigFile*> m_Sources;
};
