#pragma once
// TResourceConfig: the resource system's settings from the start-up
// configuration's section "ResourceSystem": which resource forms may be
// used, how dependencies are tested, the default rule and list files, and
// the banks the resource manager adds by itself. The start-up configuration
// makes the one object and deletes it; GetSingleton reaches it meanwhile.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TConfigInfo;

// One bank that the manager adds when it is initialised.
class TResourceBankConfig {
public:
    enum TStorageKind : int { StorageNone = -1, StorageFileSystem = 0, StoragePackedFile = 1, StorageZipFile = 2 };

    int m_StorageKind = StorageNone;
    TString m_Path;
    int m_CompiledStorageKind = StorageNone; // StorageNone: no separate compiled storage
    TString m_CompiledPath;
    TString m_RuleFile; // empty: the default rule file path
    TString m_ListFile; // empty: the default list file
    int m_Index = 0;    // the order in which the manager adds the bank
    bool m_bReadOnly = false;
};

class TResourceConfig {
public:
    enum TCheckDependencies : int { CheckNever = 0, CheckCached = 1, CheckAlways = 2 };

    TResourceConfig();
    ~TResourceConfig();
    TResourceConfig(const TResourceConfig&) = delete;
    TResourceConfig& operator=(const TResourceConfig&) = delete;

    static TResourceConfig& GetSingleton() { return *m_pMe; }
    static TResourceConfig* GetSingletonPtr() { return m_pMe; }

    // Reads the keys from the configuration's current section.
    void Initialise(TConfigInfo* config);

    uint32_t GetNumResourceBanks() const { return static_cast<uint32_t>(m_BankConfigs.size()); }
    // The bank whose index is the argument; the index must be stored.
    const TResourceBankConfig& GetResBankSpecification(uint32_t index) const;
    // -1 when no bank was configured under that name.
    int GetResBankIndexFromName(const char* name) const;

    bool m_bStoreAutocompiledResources = true;
    bool m_bUsePrecompiledResources = true;
    bool m_bUseSourceResources = true;
    int m_CheckDependencies = CheckCached;
    TString m_DefaultRuleFilePath;
    TString m_DefaultListFile;
    TString m_TagRuleFile;
    TString m_TypeRuleFile;

    // "FileSystem", "PackedFile", "ZipFile" (any case) as 0, 1, 2; else -1.
    static int StorageKindFromName(const char* name);
    static int CheckDependenciesFromText(const char* text);

private:
    // Parses and stores one "ResourceBank<n>" line; false when it is ignored.
    bool AddBankLine(const char* line);

    TLibMap<uint32_t, TResourceBankConfig*> m_BankConfigs;
    static TResourceConfig* m_pMe;
};
