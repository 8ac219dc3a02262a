/*
 * Reads text tables into entries keyed by the hashed ID of their name and hands out their texts.
 * Read finds and opens the file, Parse builds the entries and FindString looks them up. Two tables
 * can be held in globals, so that code elsewhere reaches them without being passed a pointer.
 */
#include "DravexGame/Entities/StringTablePending.h"

#include "DravexGame/Entities/BankFiles.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <string>

namespace {

// Neither pointer owns its table: whoever calls HoldEntityNameTables keeps the tables alive and
// passes null before they go.
TEntityNameTable* g_shortNames = nullptr;
TEntityNameTable* g_textDescriptions = nullptr;

} // namespace

TEntityNameTable::TEntityNameTable() : mEntries(1, kEntityTableLog2Size, kEntityTableLog2Size, false) {}

TEntityNameTable::~TEntityNameTable() {
    TLibVector<TEntry*> entries;
    // The entries are gathered first and deleted after the table is cleared, so neither the walk
    // nor Clear touches a freed entry.
    mEntries.ForEach([&](TEntry* entry) { entries.push_back(entry); });
    mEntries.Clear();
    for (TEntry* entry : entries) delete entry;
}

bool TEntityNameTable::Read(const char* fileName) {
    TResourceStorage_I* storage = nullptr;
    std::string path;
    if (!FindBankFile(fileName, storage, path)) return false;
    return UseStorageFile(storage, path.c_str(), [this](TFileObj& file) {
        TAsciiInFilter filter;
        if (!filter.Open(&file)) return;
        Parse(filter);
        filter.CloseLayer();
    });
}

// Reads line by line, with open holding the entry under construction. "SWORD Long blade", a
// skipped line, "Sharp" and "<END>" give the entry SWORD the text "\x01Long blade\nSharp".
void TEntityNameTable::Parse(TAsciiInFilter& filter) {
    ResetKeywordLine();
    TEntry* open = nullptr;
    bool skipNext = false;
    while (ReadKeywordLine(&filter)) {
        const TKeywordString& line = GetKeywordLine();
        if (open) {
            // The line after the ID is dropped whatever it says.
            if (skipNext) {
                skipNext = false;
            } else if (line == "<END>") {
                mEntries.Insert(open);
                open = nullptr;
            } else {
                // The newline goes between lines, not after the last. Blank lines before the first
                // text add nothing, as the text is still empty then.
                if (!open->mText.IsEmpty()) open->mText.Append('\n');
                open->mText.Append(line.GetData());
            }
            continue;
        }
        // Blank and "#" lines are skipped only between entries; inside one they are text.
        if (line.IsEmpty() || line.GetData()[0] == '#') continue;
        TString name = line.GetFirstWord(" \t\r\n");
        TString rest = line.From(name.GetLength());
        rest.TrimLeft(" \t\r\n");
        open = new TEntry;
        open->mID = TResource::StrToID(name.GetData());
        if (!rest.IsEmpty()) {
            // Text on the ID line itself is marked by a leading \x01 character.
            open->mText = "\x01";
            open->mText.Append(rest.GetData());
        }
        skipNext = true;
    }
    delete open; // never closed: dropped
}

// The pointer leads into the table's own entry, so it must not outlive the table.
const TString* TEntityNameTable::FindString(uint32_t id) const {
    const TEntry* entry = mEntries.Find(id);
    return entry ? &entry->mText : nullptr;
}

TEntityNameTable* GetHeldShortNames() { return g_shortNames; }
TEntityNameTable* GetHeldTextDescriptions() { return g_textDescriptions; }

void HoldEntityNameTables(TEntityNameTable* shortNames, TEntityNameTable* textDescriptions) {
    g_shortNames = shortNames;
    g_textDescriptions = textDescriptions;
}
