#pragma once
// TIniFile: an INI text file held in memory as its lines plus an index of
// its sections. Section names and keys compare without regard to case; a key
// is everything before the first "=" of a line, the value everything after
// it, spaces included. There is no comment syntax: lines without "=" are kept
// and written back untouched. The binary form is the text deflated.
//
// The static members below the resource part read and write one value at
// the current position of a text stream (the positional key-value lines).
#include <cstdint>
#include <iosfwd>

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

class TAsciiInFilter;
class TAsciiOutFilter;
class TVector2;

struct TIniSectionRecord {
    char mName[256];
    int mFirstLine; // index of the line after the header
};

class TIniFile;

struct TIniFileTraits {
    typedef TIniFile TResourceClass;
    static const char* TypeName() { return "TIniFile"; }
    static constexpr int AsciiVersion = 0;
    static constexpr int BinaryVersion = 1;
    static constexpr bool AsciiVersioned = false;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

class TIniFileFactory : public TResourceFactoryOf<TIniFileTraits> {};

class TIniFile : public TResource {
public:
    // The longest line the reader takes, and the reader's buffer size.
    static constexpr int MaxLineLength = 4094;
    static constexpr int LineBufferSize = 4095;

    TIniFile();
    ~TIniFile() override;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    TError LoadAscii(TFileObj* file) override;
    TError SaveAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj* file) override;
    TError SaveBinary(TFileObj* file) override;
    bool IsValidVersion(uint32_t version, bool ascii) override;
    TResourceFactory* GetFactory() override { return &mFactory; }

    static void AcceptVersion(int asciiVersion, int binaryVersion);

    bool GetIniString(const char* section, const char* key, TString& value);
    void GetIniString(const char* section, const char* key, const char* defaultValue, TString& value);
    void GetIniString(const char* section, const char* key, const char* defaultValue, char* buffer, int length);
    int GetIniInt(const char* section, const char* key, int defaultValue);
    char* GetNextSection();

    // Sets or adds an entry. A section name, key or value that the reader
    // would not give back unchanged (a line break, "=" in the key, a line or
    // name too long) is refused: nothing changes and false is returned.
    bool WriteIniString(const char* section, const char* key, const char* value);
    void RenameSection(const char* oldName, const char* newName);
    void RemoveUnneededSections(const char* names);
    void RemoveUnneededSections(const TLibVector<char*>& keep);

    TError Save();
    void SetFilename(const char* name);
    // The name given to SetFilename; empty until then.
    const char* GetFilename() const { return mFilename ? mFilename : ""; }
    void FreeMemory();

    int GetNumLines() const { return static_cast<int>(mLines.size()); }
    char* GetLine(int index) const {
        return (index < 0 || index >= GetNumLines()) ? nullptr : mLines[static_cast<size_t>(index)];
    }
    void ResetPos() { mPos = 0; }
    void Next() { ++mPos; }
    void SetPos(int pos) { mPos = pos; }
    int GetPos() const { return mPos; }
    char* GetCurrentLine() const { return GetLine(mPos); }
    // Line edits; a text holding a line break is refused (nothing changes).
    void SetCurrentLine(const char* text);
    void AppendLine(const char* text);

    // --- Positional key-value lines over the text filters ---
    static TError GetNextIniString(TString& value, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniString(char* value, int length, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniInt(int* value, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniInt(uint32_t* value, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniFloat(float* value, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniBool(bool* value, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniStringVec(TLibVector<TString>& values, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniVector2(TVector2* value, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniIntVec(TLibVector<int>& values, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextIniFloatVec(TLibVector<float>& values, TAsciiInFilter& in, char* keyBuffer = nullptr);
    static TError GetNextSectionHeader(TString& name, TAsciiInFilter& in);

    static TError CheckNextIniString(const TString& key, TString& value, TAsciiInFilter& in);
    static TError CheckNextIniInt(const TString& key, int& value, TAsciiInFilter& in);
    static TError CheckNextIniInt(const TString& key, uint32_t& value, TAsciiInFilter& in);
    static TError CheckNextIniFloat(const TString& key, float& value, TAsciiInFilter& in);
    static TError CheckNextIniBool(const TString& key, bool& value, TAsciiInFilter& in);
    static TError CheckNextIniStringVec(const TString& key, TLibVector<TString>& values, TAsciiInFilter& in);
    static TError CheckNextIniIntVec(const TString& key, TLibVector<int>& values, TAsciiInFilter& in);
    static TError CheckNextIniFloatVec(const TString& key, TLibVector<float>& values, TAsciiInFilter& in);
    static TError CheckNextSectionHeader(const TString& name, TAsciiInFilter& in);

    // Writers. A key or value that would not read back unchanged (a line
    // break, "=" in the key, a vector element holding "{", "," or "}") is
    // written cut at the offending character and the out filter is marked
    // Bad, so the position of later values stays intact and the caller sees
    // the failure.
    static void WriteNextIniString(const TString& key, const TString& value, TAsciiOutFilter& out);
    static void WriteNextIniInt(const TString& key, int value, TAsciiOutFilter& out);
    static void WriteNextIniFloat(const TString& key, float value, TAsciiOutFilter& out);
    static void WriteNextIniBool(const TString& key, bool value, TAsciiOutFilter& out);
    static void WriteNextIniStringVec(const TString& key, const TLibVector<TString>& values, TAsciiOutFilter& out);
    static void WriteNextIniIntVec(const TString& key, const TLibVector<int>& values, TAsciiOutFilter& out);
    static void WriteNextIniFloatVec(const TString& key, const TLibVector<float>& values, TAsciiOutFilter& out);
    static TError WriteNextSectionHeader(const TString& name, TAsciiOutFilter& out);

    // Over the standard file streams.
    static TError GetNextIniString(TString& value, std::ifstream& in, char* keyBuffer = nullptr);
    static TError GetNextIniString(char* value, int length, std::ifstream& in, char* keyBuffer = nullptr);
    static TError GetNextIniInt(int* value, std::ifstream& in, char* keyBuffer = nullptr);
    static TError GetNextIniInt(uint32_t* value, std::ifstream& in, char* keyBuffer = nullptr);
    static TError GetNextIniFloat(float* value, std::ifstream& in, char* keyBuffer = nullptr);
    static void WriteNextIniString(const TString& key, const TString& value, std::ofstream& out);
    static void WriteNextIniInt(const TString& key, int value, std::ofstream& out);
    static void WriteNextIniFloat(const TString& key, float value, std::ofstream& out);

    static bool GotVersion;
    static int GivenAsciiVersion;
    static int GivenBinaryVersion;
    static TIniFileFactory mFactory;

private:
    bool TestForEntry(int index, const char* key) const;
    void WriteEntry(int index, const char* key, const char* value);
    int InternalGetIniString(const char* section, const char* key);
    int FindSection(const char* section) const;
    int ScanSection(int section, const char* key, int* stop) const;
    void RebuildSections();
    static char* CopyText(const char* text);
    static void FreeText(char* text);

    TLibVector<char*> mLines;
    char* mFilename;
    bool mLoaded;
    int mPos;
    TLibVector<TIniSectionRecord> mSections;
    int mCurrentSection;
};
