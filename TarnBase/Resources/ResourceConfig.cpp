/*
 * Turns a configuration section into settings and a table of bank descriptions. Initialise reads
 * the plain settings, then hands each numbered bank line to AddBankLine, which scans it, checks it
 * and stores an owned object under the ID of its name. A stored bank also carries an index,
 * counted from 0 in order of acceptance, and the lookups translate between name, index and
 * description. Constructing an object makes it the one that the singleton accessors return.
 */
#include "TarnBase/Resources/ResourceConfig.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/Resources/Resource.h"

#include <cstdio>
#include <cstring>

TResourceConfig* TResourceConfig::m_pMe = nullptr;

namespace {

// Each field of a bank line holds at most this many characters.
constexpr int kFieldWidth = 256;
constexpr const char kReadOnlySuffix[] = "ReadOnly";
constexpr int kReadOnlyLength = 8;

struct TBankLineFields {
    // The extra byte holds the terminator that sscanf writes after 256 characters, and the zero
    // fill leaves fields the scan never reached as empty strings.
    char kind[kFieldWidth + 1] = {};
    char path[kFieldWidth + 1] = {};
    char compiledKind[kFieldWidth + 1] = {};
    char compiledPath[kFieldWidth + 1] = {};
    char ruleFile[kFieldWidth + 1] = {};
    char listFile[kFieldWidth + 1] = {};
    char name[kFieldWidth + 1] = {};
};

// kind "path" compiledKind "compiled path" "rule file" "list file" "name";
// the scan stops at the first field that does not match.
int ScanBankLine(const char* line, TBankLineFields& f) {
    return std::sscanf(line, " %256s \"%256[^\"]\" %256s \"%256[^\"]\" \"%256[^\"]\" \"%256[^\"]\" \"%256[^\"]\"",
                       f.kind, f.path, f.compiledKind, f.compiledPath, f.ruleFile, f.listFile, f.name);
}

// Cuts a trailing "ReadOnly" (any case) off a longer kind word.
bool TakeReadOnlySuffix(char* kind) {
    size_t length = std::strlen(kind);
    // A bare "ReadOnly" is not cut, so it stays an unknown kind and the line is refused.
    // "ZipFileReadOnly" has 15 characters, is cut at 15 - 8 = 7 and leaves "ZipFile".
    if (length <= static_cast<size_t>(kReadOnlyLength)) return false;
    char* suffix = kind + length - kReadOnlyLength;
    if (_stricmp(suffix, kReadOnlySuffix) != 0) return false;
    *suffix = 0;
    return true;
}

} // namespace

TResourceConfig::TResourceConfig() { m_pMe = this; }

TResourceConfig::~TResourceConfig() {
    for (auto& entry : m_BankConfigs) delete entry.second;
    m_BankConfigs.clear();
    // A newer object may have taken over the pointer, which then has to stay.
    if (m_pMe == this) m_pMe = nullptr;
}

int TResourceConfig::StorageKindFromName(const char* name) {
    // The position in this table is the returned value, so the order must match TStorageKind.
    static const char* const kNames[] = {"FileSystem", "PackedFile", "ZipFile"};
    for (int i = 0; i < 3; ++i)
        if (_stricmp(name, kNames[i]) == 0) return i;
    return TResourceBankConfig::StorageNone;
}

int TResourceConfig::CheckDependenciesFromText(const char* text) {
    if (_stricmp(text, "Always") == 0) return CheckAlways;
    if (_stricmp(text, "Never") == 0 || _stricmp(text, "false") == 0) return CheckNever;
    // Any other text, "true" included, ends up here as the cached check.
    return CheckCached;
}

void TResourceConfig::Initialise(TConfigInfo* config) {
    config->Read("StoreAutocompiledResources", "true", m_bStoreAutocompiledResources);
    config->Read("UsePrecompiledResources", "true", m_bUsePrecompiledResources);
    config->Read("UseSourceResources", "true", m_bUseSourceResources);
    m_CheckDependencies = CheckDependenciesFromText(config->ReadString("CheckDependencies", "Cached"));
    config->Read("DefaultRuleFilePath", "../resource/prog/config/library_resources.rre", m_DefaultRuleFilePath);
    config->Read("DefResourceListLocation", "ResourceList.erl", m_DefaultListFile);
    config->Read("TagRuleFile", "", m_TagRuleFile);
    // The tag rule file is the default here, so it has to be read first.
    config->Read("TypeRuleFile", m_TagRuleFile, m_TypeRuleFile);
    uint32_t count = config->ReadString("NumberOfResourceBanks", "0").GetUnsignedInteger();
    for (uint32_t i = 0; i < count; ++i) {
        TString key("ResourceBank");
        key.Append(static_cast<int>(i));
        // A missing key gives an empty line, which is ignored. Ignored lines use up no index: if
        // only ResourceBank1 of two is usable, it gets index 0.
        AddBankLine(config->ReadString(key, ""));
    }
}

bool TResourceConfig::AddBankLine(const char* line) {
    TBankLineFields fields;
    // Kind and path are the minimum; an empty pair of quotes matches nothing and ends the scan
    // there.
    if (ScanBankLine(line, fields) < 2) return false;
    bool readOnly = TakeReadOnlySuffix(fields.kind);
    int kind = StorageKindFromName(fields.kind);
    int compiledKind = StorageKindFromName(fields.compiledKind);
    // Compiled path and compiled kind must agree: a path needs a known kind, and a known kind
    // needs a path.
    bool compiledOk = fields.compiledPath[0] ? compiledKind != TResourceBankConfig::StorageNone
                                             : compiledKind == TResourceBankConfig::StorageNone;
    if (kind == TResourceBankConfig::StorageNone || !fields.path[0] || !compiledOk) return false;

    TString name(fields.name);
    if (name.IsEmpty()) name.SPrintf("%d", static_cast<int>(m_BankConfigs.size()));
    auto* bank = new TResourceBankConfig;
    bank->m_StorageKind = kind;
    bank->m_Path = fields.path;
    bank->m_CompiledStorageKind = compiledKind;
    bank->m_CompiledPath = fields.compiledPath;
    bank->m_RuleFile = fields.ruleFile;
    bank->m_ListFile = fields.listFile;
    bank->m_bReadOnly = readOnly;
    // Taken before the map access below, which inserts the key and would raise the count by one.
    bank->m_Index = static_cast<int>(m_BankConfigs.size());

    // A name used twice: the later line replaces the earlier one and takes
    // its place in the order, so the indexes stay 0 to count - 1.
    TResourceBankConfig*& slot = m_BankConfigs[TResource::StrToID(name)];
    if (slot) {
        bank->m_Index = slot->m_Index;
        delete slot;
    }
    slot = bank;
    return true;
}

const TResourceBankConfig& TResourceConfig::GetResBankSpecification(uint32_t index) const {
    // The map is ordered by name ID, not by index, hence the search through the entries.
    for (const auto& entry : m_BankConfigs)
        if (entry.second->m_Index == static_cast<int>(index)) return *entry.second;
    static const TResourceBankConfig kNone;
    return kNone;
}

int TResourceConfig::GetResBankIndexFromName(const char* name) const {
    auto found = m_BankConfigs.find(TResource::StrToID(name));
    return found == m_BankConfigs.end() ? -1 : found->second->m_Index;
}
