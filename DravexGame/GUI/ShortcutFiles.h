#pragma once
// The two text files of the shortcut manager, both resources:
// - key bindings (".ksb", TKeyboardShortcutBindings): a header line, one
//   "name:key text" line per bound key in key order, then "---";
// - shortcut scripts (".con", TConsoleShortcutBank): console lines run as
//   they are read, and "DefineShortcut" blocks that add console shortcuts.
// Loading either applies it to the shortcut manager; the resource object
// itself keeps nothing.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

class TAsciiInFilter;

// The shortcut files are text only: no binary form is read or written.
class TShortcutTextResource : public TResource {
public:
    TError LoadBinary(TFileObj*) override { return TError(kErrFail); }
    TError SaveBinary(TFileObj*) override { return TError(kErrFail); }
    bool IsValidVersion(uint32_t, bool) override { return true; }
};

class TKeyboardShortcutBindings : public TShortcutTextResource {
public:
    static TResourceFactory* mFactory;
    TResourceFactory* GetFactory() override { return mFactory; }
    // Reads the file's bindings; they replace every binding only once the
    // file was read (0x10000 when it cannot be opened, bindings unchanged).
    TError LoadAscii(TFileObj* file) override;
};

class TConsoleShortcutBank : public TShortcutTextResource {
public:
    static TResourceFactory* mFactory;
    TResourceFactory* GetFactory() override { return mFactory; }
    TError LoadAscii(TFileObj* file) override;
};

// The readers, on an open text filter.
void ReadKeyBindings(TAsciiInFilter* filter);
void ReadShortcutScript(TAsciiInFilter* filter);

// Writes the key table to the path; false when the file cannot be made.
// The resource manager is told of the file so that it loads by name.
bool SaveBindings(const char* path);

// "<resource path as a folder>../DynamicResources/Config/<name>", where
// the player's and the default bindings live, made absolute with ".."
// folded away.
TString GetBindingsPath(const char* name);

// Registers and unregisters the two resource types.
void RegisterShortcutResourceTypes();
void UnregisterShortcutResourceTypes();

// A name that is one file-name component: no folder separators, no "..",
// no drive or device name, no control characters.
bool IsPlainFileName(const char* name);
