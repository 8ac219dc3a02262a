#pragma once
// TEntityDescriptionSet: every entity description by description ID (64
// buckets, never grown), read once at application initialise from the
// ".desc" files of all mounted resource sources, in the resource manager's
// bank order. The first file met for an ID wins. A file whose first line is
// not "ObjType=<type>", whose type has no description class, or whose
// reader fails is left out and reported as "Error in <file> at line <n>:".
// The set owns its descriptions.
#include "DravexGame/Entities/IDHashTable.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TAsciiInFilter;
class TEntityDescription;
class TStringTable;

class TEntityDescriptionSet : public TIDHashTable<TEntityDescription> {
public:
    TEntityDescriptionSet();
    ~TEntityDescriptionSet();

    // Reads one file when its name ends with ".desc" and its ID is free;
    // true when a description was added.
    bool AddDescriptionFile(TAsciiInFilter& filter, const char* fileName);
    // Reads every ".desc" file of the mounted sources.
    void AddAllDescriptionFiles();
};

// The set, built on first use (the short-name and text tables are held while
// it is read).
TEntityDescriptionSet* GetEntityDescriptions();
// The string tables "EntShortNames.txt" and "EntTextDescs.txt", held while
// the set (or a patch table) is read; null otherwise.
const TStringTable* GetHeldShortNames();
const TStringTable* GetHeldTextDescriptions();
// Deletes the set and its descriptions (program exit); the next
// GetEntityDescriptions reads the files again.
void ReleaseEntityDescriptions();

TEntityDescription* FindEntityDescription(uint32_t descriptionID);

// The number at the start of a file name (directories left out); 0 when
// there is none.
uint32_t DescriptionIDFromFileName(const char* fileName);

// Patches descriptions from a comma-separated table whose first row holds
// column headings: each later row whose first field begins with a digit
// names a description ID; when the set holds it, every later cell under a
// non-empty heading that is itself not empty is read by the description as
// a line "<heading>=<cell>". Rows of unknown IDs are skipped. Returns the
// number of descriptions patched.
int PatchEntityDescriptions(const char* tableText);

// Reads a description from a file's text: the "ObjType" line, then the
// blocks of its classes. Null, reported, when the file is not a
// description.
TEntityDescription* ReadEntityDescription(TAsciiInFilter& filter, const char* fileName);
