#include "DravexGame/System/StringTable.h"

#include "DravexGame/System/KeywordReader.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr char kTypeName[] = "TStringTable";

// Ascii form with a version, no binary form, not compiled.
struct TStringTableTraits {
    typedef TStringTable TResourceClass;
    static const char* TypeName() { return kTypeName; }
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = -1;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

class TStringTableFactory : public TResourceFactoryOf<TStringTableTraits> {};
TStringTableFactory StringTableFactory;

const TString& MissingString() {
    static const TString missing("<No string defined>");
    return missing;
}

TStringTable* g_StringTable = nullptr;

// The tables being read now, outermost first (by resource ID).
std::vector<uint32_t>& TablesBeingRead() {
    static std::vector<uint32_t> tables;
    return tables;
}

bool IsWordEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

// The include's resource name when the line is "#Include <name>", else null.
const char* IncludeName(const char* line) {
    if (line[0] != '#' || line[1] == '#') return nullptr;
    if (strncasecmp(line + 1, "Include", 7) != 0) return nullptr;
    const char* name = line + 8;
    while (*name == ' ' || *name == '\t') ++name;
    return name;
}

} // namespace

TResourceFactory* TStringTable::mFactory = &StringTableFactory;

TStringTable::TStringTable() : mBuckets{} {}

TStringTable::~TStringTable() { Clear(); }

void TStringTable::Clear() {
    for (TEntry*& head : mBuckets) {
        while (head) {
            TEntry* next = head->Next;
            delete head;
            head = next;
        }
    }
}

const TString* TStringTable::Find(uint32_t id) const {
    for (const TEntry* entry = mBuckets[id & (kNumBuckets - 1)]; entry; entry = entry->Next)
        if (entry->ID == id) return &entry->Text;
    return nullptr;
}

void TStringTable::Insert(uint32_t id, const TString& text) {
    TEntry*& head = mBuckets[id & (kNumBuckets - 1)];
    head = new TEntry{id, text, head};
}

int TStringTable::CountEntries() const {
    int count = 0;
    for (const TEntry* head : mBuckets)
        for (const TEntry* entry = head; entry; entry = entry->Next) ++count;
    return count;
}

namespace {

// An entry being read: its ID, name and the line of its ID line, the text so
// far and where the last block line starts in it.
struct TOpenEntry {
    uint32_t ID = 0;
    TString Name;
    int Line = 0;
    TString Text;
    int LastLineStart = -1;
    int LastLine = 0;
};

// Opens an entry from its ID line: the first word names it, the rest of the
// line (when there is any) starts its text after a 0x01 byte.
TOpenEntry OpenEntry(const char* line, int lineNumber) {
    TOpenEntry entry;
    const char* end = line;
    while (!IsWordEnd(*end)) ++end;
    for (const char* at = line; at < end; ++at) entry.Name.Append(*at);
    while (*end && IsWordEnd(*end)) ++end;
    entry.ID = TResource::StrToID(entry.Name.GetData());
    entry.Line = lineNumber;
    if (*end) {
        entry.Text.Append('\x01');
        entry.Text.Append(end);
    }
    return entry;
}

void AppendLine(TOpenEntry& entry, const char* line, int lineNumber) {
    if (!entry.Text.IsEmpty()) entry.Text.Append('\n');
    entry.LastLineStart = entry.Text.GetLength();
    entry.LastLine = lineNumber;
    entry.Text.Append(line);
}

// Takes the last block line off the entry's text (with the line feed before
// it) and returns it.
TString TakeLastLine(TOpenEntry& entry) {
    TString last = entry.Text.From(entry.LastLineStart);
    int keep = entry.LastLineStart > 0 ? entry.LastLineStart - 1 : 0;
    entry.Text = entry.Text.Left(keep);
    return last;
}

} // namespace

TError TStringTable::LoadAscii(TFileObj* file) {
    TAsciiInFilter filter;
    if (!file || !filter.Open(file)) return TError(kErrFail);
    TablesBeingRead().push_back(GetID());
    ResetKeywordLine();
    bool open = false;
    bool skipNext = false;
    TOpenEntry entry;
    while (ReadKeywordLine(&filter)) {
        const char* line = GetKeywordText();
        if (skipNext) {
            skipNext = false; // the "<BEGIN>" line
        } else if (open) {
            if (std::strcmp(line, "<END>") == 0) {
                Insert(entry.ID, entry.Text);
                open = false;
            } else if (std::strcmp(line, "<BEGIN>") == 0 && entry.LastLineStart >= 0) {
                // The line before was the ID line of the next entry: this one
                // lacks its "<END>". It keeps the text it had, and the next
                // entries are read as they are written.
                int idLineNumber = entry.LastLine;
                TString idLine = TakeLastLine(entry);
                ReportKeywordError("the entry \"%.100s\" of line %d has no \"<END>\" before \"%.100s\"; it ends there",
                                   entry.Name.GetData(), entry.Line, idLine.GetData());
                Insert(entry.ID, entry.Text);
                entry = OpenEntry(idLine.GetData(), idLineNumber);
            } else {
                AppendLine(entry, line, GetKeywordLineNumber());
            }
        } else if (line[0] == '#') {
            if (const char* name = IncludeName(line)) Include(name);
        } else {
            entry = OpenEntry(line, GetKeywordLineNumber());
            open = true;
            skipNext = true;
        }
    }
    if (open) {
        char what[160];
        std::snprintf(what, sizeof what, "the entry \"%.100s\" has no \"<END>\"; it is left out", entry.Name.GetData());
        ReportFileError(GetKeywordFileName(), entry.Line, what);
    }
    TablesBeingRead().pop_back();
    filter.CloseLayer();
    return TError(kErrOk);
}

// Copies the entries of another table in, bucket by bucket from bucket 0
// and in chain order.
void TStringTable::Include(const char* name) {
    TString fileName(GetKeywordFileName());
    int lineNumber = GetKeywordLineNumber();
    std::vector<uint32_t>& reading = TablesBeingRead();
    uint32_t includeID = TResource::StrToID(name);
    for (uint32_t table : reading) {
        if (table != includeID) continue;
        ReportKeywordError("\"%s\" is skipped: it includes itself", name);
        return;
    }
    if (int(reading.size()) >= kMaxIncludeDepth) {
        ReportKeywordError("\"%s\" is skipped: includes nest more than %d deep", name, kMaxIncludeDepth);
        return;
    }
    TResource* resource = GetResourceManager().GetResource(name, 0);
    if (!resource) return;
    if (TStringTable* included = dynamic_cast<TStringTable*>(resource)) {
        for (const TEntry* head : included->mBuckets)
            for (const TEntry* entry = head; entry; entry = entry->Next) Insert(entry->ID, entry->Text);
    } else {
        TracewellDebugPrintf("Error in %s at line %d: \"%s\" is not a string table\n", fileName.GetData(), lineNumber,
                             name);
    }
    resource->ReleaseRef();
}

void LoadStringTable() {
    ReleaseStringTable();
    TResource* resource = GetResourceManager().GetResource("Strings.txt", 0);
    g_StringTable = dynamic_cast<TStringTable*>(resource);
    if (resource && !g_StringTable) resource->ReleaseRef();
}

void ReleaseStringTable() {
    if (g_StringTable) g_StringTable->ReleaseRef();
    g_StringTable = nullptr;
}

void SetStringTable(TStringTable* table) {
    ReleaseStringTable();
    g_StringTable = table;
}

const TStringTable* GetStringTable() { return g_StringTable; }

const TString& LookupString(const TStringTable* table, uint32_t id) {
    const TString* text = FindString(table, id);
    return text ? *text : MissingString();
}

const TString& LookupString(const char* name) {
    return LookupString(g_StringTable, TResource::StrToID(name ? name : ""));
}

const TString* FindString(const TStringTable* table, uint32_t id) { return table ? table->Find(id) : nullptr; }
