#include "DravexGame/Entities/EntityDescriptionSet.h"

#include "DravexGame/Entities/BankFiles.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/World/PatternSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Strings/QuotedSplitString.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

TEntityDescriptionSet* g_set = nullptr;

bool HasDescExtension(const char* name) {
    size_t length = std::strlen(name);
    return length >= 5 && _stricmp(name + length - 5, ".desc") == 0;
}

const TStringTable* g_heldShortNames = nullptr;
const TStringTable* g_heldTextDescriptions = nullptr;

// A string-table resource of that name, with one reference; null when the
// sources have none or it is of another type.
TStringTable* GetNameTable(const char* name) {
    TResource* resource = GetResourceManager().GetResource(name, 0);
    TStringTable* table = dynamic_cast<TStringTable*>(resource);
    if (resource && !table) {
        TracewellDebugPrintf("%s is not a string table: the descriptions' names are missing\n", name);
        resource->ReleaseRef();
    }
    return table;
}

// The name tables, held while descriptions are read.
class TNameTablesHeld {
public:
    TNameTablesHeld()
        : mTextDescriptions(GetNameTable("EntTextDescs.txt")), mShortNames(GetNameTable("EntShortNames.txt")) {
        g_heldShortNames = mShortNames;
        g_heldTextDescriptions = mTextDescriptions;
    }
    ~TNameTablesHeld() {
        g_heldShortNames = g_heldTextDescriptions = nullptr;
        if (mShortNames) mShortNames->ReleaseRef();
        if (mTextDescriptions) mTextDescriptions->ReleaseRef();
    }
    TNameTablesHeld(const TNameTablesHeld&) = delete;
    TNameTablesHeld& operator=(const TNameTablesHeld&) = delete;

private:
    TStringTable* mTextDescriptions;
    TStringTable* mShortNames;
};

} // namespace

TEntityDescriptionSet::TEntityDescriptionSet() : TIDHashTable(1, kEntityTableLog2Size, kEntityTableLog2Size, false) {}

TEntityDescriptionSet::~TEntityDescriptionSet() {
    TLibVector<TEntityDescription*> all;
    ForEach([&](TEntityDescription* description) { all.push_back(description); });
    Clear();
    for (TEntityDescription* description : all) delete description;
}

uint32_t DescriptionIDFromFileName(const char* fileName) {
    TString name(BankFileName(fileName));
    uint32_t id = 0;
    return name.ReadNextNumber(&id, nullptr, 0) ? id : 0;
}

TEntityDescription* ReadEntityDescription(TAsciiInFilter& filter, const char* fileName) {
    ResetKeywordLine();
    if (MatchKeyword(&filter, 1, "ObjType") != 0) {
        ReportKeywordError("a description file starts with \"ObjType=<type>\"; the file is left out");
        return nullptr;
    }
    TString typeName = GetKeywordLine().ReadValue();
    typeName.Trim(" \t\r\n");
    TEntityDescription* description = CreateEntityDescription(TypeFromName(typeName.GetData()));
    if (!description) {
        ReportKeywordError("\"%.100s\" is not a type descriptions can be made of; the file is left out",
                           typeName.GetData());
        return nullptr;
    }
    description->SetDescriptionID(DescriptionIDFromFileName(fileName));
    if (!description->ReadAscii(filter)) {
        ReportKeywordError("the description's block is broken; the file is left out");
        delete description;
        return nullptr;
    }
    return description;
}

bool TEntityDescriptionSet::AddDescriptionFile(TAsciiInFilter& filter, const char* fileName) {
    if (!fileName || !HasDescExtension(fileName)) return false;
    if (Find(DescriptionIDFromFileName(fileName))) return false;
    PumpLoadingScreen();
    TEntityDescription* description = ReadEntityDescription(filter, fileName);
    if (!description) return false;
    Insert(description);
    return true;
}

void TEntityDescriptionSet::AddAllDescriptionFiles() {
    ForEachBankFile([this](TResourceStorage_I* storage, const char* path) {
        const char* name = BankFileName(path);
        if (!HasDescExtension(name) || Find(DescriptionIDFromFileName(name))) return true;
        UseStorageFile(storage, path, [&](TFileObj& file) {
            TAsciiInFilter filter;
            if (!filter.Open(&file)) return;
            AddDescriptionFile(filter, name);
            filter.CloseLayer();
        });
        return true;
    });
}

const TStringTable* GetHeldShortNames() { return g_heldShortNames; }
const TStringTable* GetHeldTextDescriptions() { return g_heldTextDescriptions; }

TEntityDescriptionSet* GetEntityDescriptions() {
    if (g_set) return g_set;
    g_set = new TEntityDescriptionSet;
    {
        TNameTablesHeld held;
        g_set->AddAllDescriptionFiles();
    }
    // Every pattern set writes its facts into the descriptions it names (their
    // tile set, walls and floors) as it is read. All are read now, before any
    // level: a set read only when some level or save names it would leave a
    // game loaded from a save that no longer names it without those facts.
    // Descriptions first looked up by a set being read (a tool reading one
    // set alone) leave the others to the next request of them all.
    if (!IsPatternSetBeingRead()) GetAllPatternSets();
    return g_set;
}

namespace {

// The description reads the lines as a file of its own.
void ReadPatchLines(TEntityDescription* description, const std::string& lines) {
    TManagedFileBuf file;
    file.Open(4, 0);
    file.Write(lines.data(), int(lines.size()));
    file.Close();
    file.Open(2, 0);
    TAsciiInFilter filter;
    if (!filter.Open(&file)) return;
    ResetKeywordLine();
    description->ReadAscii(filter);
    filter.CloseLayer();
}

} // namespace

int PatchEntityDescriptions(const char* tableText) {
    if (!tableText) return 0;
    TNameTablesHeld held;
    TLibVector<TString> rows = TString(tableText).Split("\n");
    TQuotedSplitString headings(TQuotedSplitString::SyntaxCSV, 256, 32);
    TQuotedSplitString cells(TQuotedSplitString::SyntaxCSV, 256, 32);
    int patched = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        TString line = rows[row];
        line.TrimRight("\r");
        if (row == 0) {
            headings.Split(line.GetData());
            continue;
        }
        if (!cells.Split(line.GetData()) || cells.GetNumFields() == 0) continue;
        TString first(cells.GetField(0));
        if (!first.IsNumeric(0)) continue;
        TEntityDescription* description = GetEntityDescriptions()->Find(first.GetUnsignedInteger());
        if (!description) continue;
        std::string lines;
        unsigned int columns = std::min(cells.GetNumFields(), headings.GetNumFields());
        for (unsigned int column = 1; column < columns; ++column) {
            if (!*headings.GetField(column) || !*cells.GetField(column)) continue;
            lines += std::string(headings.GetField(column)) + "=" + cells.GetField(column) + "\n";
        }
        ReadPatchLines(description, lines);
        ++patched;
    }
    return patched;
}

void ReleaseEntityDescriptions() {
    // The sets taught these descriptions; a set built anew is taught by
    // reading them anew.
    ReleaseAllPatternSets();
    delete g_set;
    g_set = nullptr;
}

TEntityDescription* FindEntityDescription(uint32_t descriptionID) {
    return GetEntityDescriptions()->Find(descriptionID);
}
