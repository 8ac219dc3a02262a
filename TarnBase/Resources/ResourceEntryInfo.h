#pragma once
// TResourceEntryInfo: the description of one bank entry: name, type, the
// source and compiled paths (directory parts and type names interned in the
// bank's string table), import parameters and where its files lie. A plain
// record, used by the entries, by scans and by the list file.
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"

class TAsciiInFilter;
class TAsciiOutFilter;
class TParameterList;
class TResourceBank;
class TResourceStorage_I;

class TResourceEntryInfo {
public:
    typedef TString TText;
    enum TEntryFlags : uint8_t {
        FlagSource = 0x1,                    // the entry has a source file
        FlagCompiled = 0x2,                  // the entry has a compiled file
        FlagCompiledInCompiledStorage = 0x4, // ... lying in the compiled storage
    };
    static constexpr uint32_t kNoHash = 0xFFFFFFFFu;
    static constexpr uint16_t kNoParameters = 0xFFFF;

    explicit TResourceEntryInfo(TResourceBank* bank = nullptr) : mBank(bank) {}

    const TText& GetName() const { return mName; }
    void SetName(const TText& name) { mName = name; }
    uint32_t GetID() const;
    const TText& GetTypeName() const;
    void SetType(const TText& type);
    TResourceBank* GetBank() const { return mBank; }
    // The entry's parameters; null without any.
    TParameterList* GetParameterList() const;
    bool HasFlags(uint8_t flags) const { return (mFlags & flags) != 0; }

    // Splits at the last "/", interns the directory part and, for a
    // non-empty path, stores its hash and registers it with the storages.
    void SetSourcePath(const TText& path);
    void SetCompiledPath(const TText& path);
    TText GetSourceFilePath() const;   // directory + file
    TText GetCompiledFilePath() const; // directory + file; "" when none
    // Assigns the default compiled path (source + "." + type + ".bin") when
    // the entry has none, then returns it.
    TText GetCompiledPath(const char* type);
    // 1 "convertfrom", 2 "sourcefiletype", 0 neither; value gets the option.
    int GetConversionMode(TText* value) const;

    // The list-file record: name, source path, compiled path (":" for none),
    // type, parameters, flags.
    void WriteAscii(TAsciiOutFilter& out) const;
    // Reads one record; false (reported with `where`) for a record that
    // cannot be used.
    bool ReadAscii(TAsciiInFilter& in, const char* where);

    TText mName;
    TText mSourceFile;
    TText mCompiledFile;
    uint16_t mSourceDirectory = 0;
    uint16_t mCompiledDirectory = 0;
    uint32_t mSourceHash = kNoHash;
    uint32_t mCompiledHash = kNoHash;
    uint16_t mType = 0;
    TResourceBank* mBank = nullptr;
    uint16_t mParameters = kNoParameters;
    uint8_t mFlags = 0;
};
