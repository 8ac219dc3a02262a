#pragma once
// TConfigInfo: the start-up configuration. Built once from an INI file and
// the command line ("--cfg Section Key Value" overrides the file), it reads
// the library's own keys, applies the debug ones at once (debug log, message
// and assertion filters, Tracewell switches, crash filter, the window
// system's yield flag) and keeps the rest for later readers. Anything may
// read further keys through BeginSectionRead and the Read functions; the
// game derives its own configuration from this class.
//
// TConfigInfo::Config names the configuration built last (null once it is
// destroyed). Used on the game thread only.
#include "Platform/Win32/windows.h"
#include "TarnBase/General/ConfigFile.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

class TDebugLogger;
class TResourceConfig;

class TConfigInfo {
public:
    static constexpr const char* kDefaultDebugOutputPath = "C:/dev/main/temp/";

    TConfigInfo(const TString& iniFileName, const TString& commandLine);
    virtual ~TConfigInfo();
    TConfigInfo(const TConfigInfo&) = delete;
    TConfigInfo& operator=(const TConfigInfo&) = delete;

    // The text that replaces a placeholder "{name}" in values; here the name.
    virtual TString Expand(const TString& name);

    void BeginSectionRead(const char* section) { m_CurrentSection = section; }
    const TString& GetCurrentSection() const { return m_CurrentSection; }

    // The key's value in the current section, else the default text, with
    // placeholders expanded. Every other read converts this text.
    TString ReadString(const char* key, const char* defaultText);
    bool ReadBool(const char* key, const char* defaultText);   // "true" in any case
    int ReadInt(const char* key, const char* defaultText);     // atoi
    float ReadFloat(const char* key, const char* defaultText); // atof
    TVector3 ReadVector(const char* key, const char* defaultText);
    // Comma-separated; empty text: no elements; an empty field: 0.
    TLibVector<int> ReadIntArray(const char* key, const char* defaultText);
    // As above into a new array from the library allocator, which the caller
    // frees with Unalloc (allocated even for no elements).
    void ReadIntArray(const char* key, const char* defaultText, int*& values, int& count);

    void Read(const char* key, const char* defaultText, TString& value) { value = ReadString(key, defaultText); }
    void Read(const char* key, const char* defaultText, bool& value) { value = ReadBool(key, defaultText); }
    void Read(const char* key, const char* defaultText, int& value) { value = ReadInt(key, defaultText); }
    void Read(const char* key, const char* defaultText, float& value) { value = ReadFloat(key, defaultText); }
    void Read(const char* key, const char* defaultText, TVector3& value) { value = ReadVector(key, defaultText); }

    TDebugLogger* GetDebugLogger() const { return m_pDebugLogger; }
    TConfigFile* GetConfigFile() const { return m_pConfigFile; }

    static TConfigFile* CreateIniFile(const TString& fileName);
    static TConfigFile* CreateCommandLineFile(const TString& commandLine);
    // sources: ended by a null pointer; the new source owns them.
    static TConfigFile* CreateLayeredFile(TConfigFile** sources);

    // The name placed in the debug output directory, whose directories are
    // created on disk.
    static TString FullTempFilename(const TString& fileName);
    // The absolute directory ("./" to "../../../") under which the relative
    // file exists; without one an alert "Bad install" and exit code 1.
    static TString FindGameRootDirectory(const TString& relativeFile);
    static void FindGameRootDirectory(const char* file, const char* directory, TString& out);

    // Reads text as up to three numbers; missing ones stay 1.0.
    static void ParseColour(const TString& text, float colour[3]);

    static TConfigInfo* Config;

    TResourceConfig* m_pResourceConfig;
    TString m_ResourcePath;
    int m_iMemoryCacheSize;
    bool m_bYieldWhenInactive;
    TString m_DebugOutputPath;
    bool m_bDebugFlushLog;
    TString m_CRTReportFile;
    TString m_SaveFileForInputs;
    TString m_InputPlaybackFile;
    bool m_bAllowNormalInput;
    bool m_bStartFullscreen;
    int m_iVertexCacheSize;
    TString m_DefaultFont;
    float* m_pDefaultFontColour;
    int m_iTextInputCodePage;
    bool m_bMouseExclusive;
    TString m_SoundPath;
    TString m_SoundPropertiesFile;
    int m_iNetworkTimeout;

protected:
    // Reads nothing: the subclass calls an Initialise itself.
    TConfigInfo();
    // Builds the layered source of the command line over the file, owns it
    // and reads the library keys.
    void Initialise(const TString& iniFileName, const TString& commandLine);
    // Reads the library keys from a source the caller keeps.
    void Initialise(TConfigFile* source);

private:
    void ReadLibraryKeys();
    void ReadResourceKeys();
    void ReadDebugKeys();
    void ReadDisplayKeys();
    void OpenDebugLog(const TString& fileName);
    TString InDebugOutputPath(const TString& fileName) const;
    TString ExpandPlaceholders(TString value);

    TConfigFile* m_pConfigFile;
    TConfigFile* m_pOwnConfigFile;
    TDebugLogger* m_pDebugLogger;
    TString m_CurrentSection;
};

// The unhandled-exception filter that "No unhandled exceptions" installs:
// writes "Fatal exception: <name>: <description>" to the debug log and the
// debugger, and lets the process end (EXCEPTION_EXECUTE_HANDLER).
LONG ConfigFatalExceptionFilter(EXCEPTION_POINTERS* pointers);
