#pragma once
// TKeyboardShortcuts: a resource mapping every combination of a key code
// (0 to 255) and a modifier state (0 to 15: 1 Ctrl, 2 Shift, 4 Alt, 8 Win)
// to at most one registered shortcut function, and firing the bound
// function's target when a key event reaches the table.
//
// A function occupies at most one entry: binding it first removes it from
// every entry. Tables are kept as ascii text, one record per bound entry:
//
//   Function=<function name>
//   Type=<type name>
//   Key=<key code>
//   ModifierState=<modifier state>
//   <empty line>
//
// followed by "----------KEY MAPPINGS----------", a listing for people
// ("Ctrl+Shift+P: Pause" ...) and "---------END MAPPINGS----------". The
// reader stops at the KEY MAPPINGS line. Names are resolved through the
// registry when the file is read: a record naming a function no target has
// registered yet clears its entry.
#include <cstdint>

#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnGUI/Framework/ShortcutFunctions.h"

class TKeyboardShortcuts;
class TSettingsReader;

struct TShortcutWithKeypress {
    TShortcutFunction* mFunction;
    int mKey;
    int mModifierState;
};

struct TKeyboardShortcutsTraits {
    typedef TKeyboardShortcuts TResourceClass;
    static const char* TypeName() { return "TKeyboardShortcuts"; }
    static constexpr int AsciiVersion = 0;
    static constexpr int BinaryVersion = 0;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

class TKeyboardShortcutsFactory : public TResourceFactoryOf<TKeyboardShortcutsTraits> {};

class TKeyboardShortcuts : public TResource {
public:
    static constexpr int kNumKeys = 256;
    static constexpr int kNumModifierStates = 16;
    static constexpr int kNumEntries = kNumKeys * kNumModifierStates;
    static constexpr const char* kKeyMappingsLine = "----------KEY MAPPINGS----------";
    static constexpr const char* kEndMappingsLine = "---------END MAPPINGS----------";

    TKeyboardShortcuts();
    TKeyboardShortcuts(const TKeyboardShortcuts& other) = default;
    TKeyboardShortcuts& operator=(const TKeyboardShortcuts& other) = default;

    ~TKeyboardShortcuts() override = default;
    TError LoadAscii(TFileObj* file) override;
    TError SaveAscii(TFileObj* file) override;
    // The table has no binary form.
    TError LoadBinary(TFileObj*) override { return kErrFail; }
    TError SaveBinary(TFileObj*) override { return kErrFail; }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    // The entry of the key under the modifier state; null when unbound or
    // outside the table.
    TShortcutFunction* GetShortcut(int key, int modifierState) const;
    // Moves the function to the entry and returns what the entry held after
    // the function was removed everywhere (null when it was already there).
    // A null function clears the entry. Outside the table nothing changes
    // and the answer is null.
    TShortcutFunction* SetShortcut(int key, int modifierState, TShortcutFunction* function);
    // The same with the registered function of those IDs (null when none is
    // registered, which clears the entry).
    TShortcutFunction* SetShortcut(int key, int modifierState, uint32_t typeID, uint32_t functionID);
    void ClearShortcut(TShortcutFunction* function);
    // Appends a record for every binding of a function of the registry's
    // type at that position, modifier state outer, key inner.
    void GetShortcutsOfType(int position, TLibVector<TShortcutWithKeypress>& out) const;
    // Calls the bound function's target for a press, and for a release when
    // the function fires on release; does nothing for an unbound entry or a
    // function without a target.
    void ActivateShortcut(const TKeyboardEvent& event, int modifierState) const;

    TShortcutFunctions* GetFunctionLookup() const { return mFunctionLookup; }

    static bool InTable(int key, int modifierState) {
        return key >= 0 && key < kNumKeys && modifierState >= 0 && modifierState < kNumModifierStates;
    }

    static TKeyboardShortcutsFactory mFactory;

private:
    // Reads the three lines after a "Function" line and applies the record;
    // a broken record is reported and skipped.
    void LoadRecord(TSettingsReader& in, const char* functionLine, int functionLineNumber);
    static int EntryIndex(int key, int modifierState) { return key + kNumKeys * modifierState; }

    TShortcutFunction* mTable[kNumEntries];
    TShortcutFunctions* mFunctionLookup;
};
