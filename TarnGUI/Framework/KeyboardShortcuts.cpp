/*
 * Keeps the table that maps a key code and modifier state to a shortcut function, and saves and
 * loads it as text. An entry is a plain pointer at key + 256 * modifier state. Functions reach the
 * table as pointers or as type and function IDs, which the registry behind mFunctionLookup turns
 * into pointers. LoadAscii finds the start of each record and LoadRecord checks the rest before
 * SetShortcut changes the table. Loading does not empty the table first, so bindings that no
 * record touches stay as they were.
 */
#include "TarnGUI/Framework/KeyboardShortcuts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/ShortcutTarget.h"

TKeyboardShortcutsFactory TKeyboardShortcuts::mFactory;

namespace {

typedef TShortcutFunctions::TName TName;

// The attribute lets the compiler check the arguments against the format string. Text beyond 511
// characters is cut off, and vsnprintf still ends it with a null.
__attribute__((format(printf, 3, 4))) void Report(const char* file, int line, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ReportFileError(file, line, message);
}

// The three lines that follow a record's "Function" line, by position.
enum TRecordLine { eTypeLine, eKeyLine, eModifierLine, eNumRecordLines };
// Indexed by TRecordLine, so the order must match the enum. LoadRecord uses these names only in
// its messages and does not compare them with the lines it reads.
const char* const kRecordLineNames[eNumRecordLines] = {"Type=", "Key=", "ModifierState="};

} // namespace

TKeyboardShortcuts::TKeyboardShortcuts() : mFunctionLookup(&GetShortcutFunctions()) {
    // The array has no initialiser of its own, and every lookup takes a non-null entry for a bound
    // function.
    for (TShortcutFunction*& entry : mTable) entry = nullptr;
}

// --- Bindings ---

TShortcutFunction* TKeyboardShortcuts::GetShortcut(int key, int modifierState) const {
    return InTable(key, modifierState) ? mTable[EntryIndex(key, modifierState)] : nullptr;
}

TShortcutFunction* TKeyboardShortcuts::SetShortcut(int key, int modifierState, TShortcutFunction* function) {
    // The range test comes before the removal, so a bad key code cannot cost the function the
    // binding it already has.
    if (!InTable(key, modifierState)) return nullptr;
    if (function) ClearShortcut(function);
    TShortcutFunction*& entry = mTable[EntryIndex(key, modifierState)];
    TShortcutFunction* previous = entry;
    entry = function;
    return previous;
}

TShortcutFunction* TKeyboardShortcuts::SetShortcut(int key, int modifierState, uint32_t typeID, uint32_t functionID) {
    return SetShortcut(key, modifierState, mFunctionLookup->GetShortcut(typeID, functionID));
}

void TKeyboardShortcuts::ClearShortcut(TShortcutFunction* function) {
    if (!function) return;
    for (TShortcutFunction*& entry : mTable)
        if (entry == function) entry = nullptr;
}

void TKeyboardShortcuts::GetShortcutsOfType(int position, TLibVector<TShortcutWithKeypress>& out) const {
    TShortcutType* type = mFunctionLookup->GetType(position);
    if (!type) return;
    for (int modifiers = 0; modifiers < kNumModifierStates; ++modifiers)
        for (int key = 0; key < kNumKeys; ++key) {
            TShortcutFunction* function = mTable[EntryIndex(key, modifiers)];
            if (function && function->mTypeID == type->mID) out.push_back({function, key, modifiers});
        }
}

void TKeyboardShortcuts::ActivateShortcut(const TKeyboardEvent& event, int modifierState) const {
    // GetShortcut checks the range, so an event whose key code lies outside the table ends here as
    // unbound.
    TShortcutFunction* function = GetShortcut(event.mKey, modifierState);
    if (!function || !function->mTarget) return;
    // A function with mFireOnRelease set is called twice for one keystroke, once on the press and
    // once on the release.
    if (event.mPressed || function->mFireOnRelease) function->mTarget->OnShortcut(function->mIndex);
}

// --- Writing ---

TError TKeyboardShortcuts::SaveAscii(TFileObj* file) {
    TAsciiOutFilter out;
    if (!file || !out.Open(file)) return kErrFail;
    // The index is split back into its two parts: entry 848 gives Key=80 and ModifierState=3, and
    // loading rebuilds 80 + 256 * 3 = 848.
    for (int index = 0; index < kNumEntries; ++index) {
        const TShortcutFunction* function = mTable[index];
        if (!function) continue;
        out << "Function=" << function->mName << "\n";
        out << "Type=" << function->mTypeName << "\n";
        out << "Key=" << index % kNumKeys << "\n";
        out << "ModifierState=" << index / kNumKeys << "\n\n";
    }
    out << kKeyMappingsLine << "\n";
    for (int index = 0; index < kNumEntries; ++index) {
        const TShortcutFunction* function = mTable[index];
        if (!function) continue;
        TName text;
        TShortcutFunctions::CreateShortcutString(text, index % kNumKeys, index / kNumKeys);
        out << text << ": " << function->mName << "\n";
    }
    out << kEndMappingsLine << "\n";
    // A write that failed on the way is a failed save, not a short file
    // passed off as a whole one.
    bool written = !out.IsBad() && !file->IsBad();
    out.CloseLayer();
    return written ? kErrOk : kErrFail;
}

// --- Reading ---

TError TKeyboardShortcuts::LoadAscii(TFileObj* file) {
    TSettingsReader in;
    if (!file || !in.Open(file)) return kErrFail;
    char line[kSettingsLineSize];
    int lineNumber = 0;
    while (in.NextLine(line, &lineNumber)) {
        if (StringOps::StartsWith(line, kKeyMappingsLine)) break;
        if (StringOps::StartsWith(line, "Function")) LoadRecord(in, line, lineNumber);
    }
    in.CloseLayer();
    // Skipped records do not fail the load, and neither does a missing KEY MAPPINGS line. Only a
    // null file or one that cannot be opened does.
    return kErrOk;
}

void TKeyboardShortcuts::LoadRecord(TSettingsReader& in, const char* functionLine, int functionLineNumber) {
    TName name = TName(functionLine).ReadValue();
    char lines[eNumRecordLines][kSettingsLineSize];
    int lineNumbers[eNumRecordLines];
    for (int i = 0; i < eNumRecordLines; ++i) {
        if (!in.NextLine(lines[i], &lineNumbers[i])) {
            Report(in.GetFileName(), functionLineNumber,
                   "the record of function '%s' ends before its \"%s\" line; the record is skipped", name.GetData(),
                   kRecordLineNames[i]);
            return;
        }
        // The lines are taken by position, but a record cut short must not
        // swallow the start of the next one.
        if (StringOps::StartsWith(lines[i], "Function") || StringOps::StartsWith(lines[i], kKeyMappingsLine)) {
            Report(in.GetFileName(), lineNumbers[i],
                   "the record of function '%s' has no \"%s\" line before this one; the record is skipped",
                   name.GetData(), kRecordLineNames[i]);
            // The line goes back to the reader for LoadAscii's loop, which then starts the next
            // record with it or stops at the mappings line.
            in.HoldBack(lines[i], lineNumbers[i]);
            return;
        }
    }
    TName typeName = TName(lines[eTypeLine]).ReadValue();
    int key = -1;
    // Setting the key back to -1 lets one range test catch both a line without a number and a
    // number such as 256.
    if (!TName(lines[eKeyLine]).ReadNextNumber(&key, nullptr, 0)) key = -1;
    if (key < 0 || key >= kNumKeys) {
        Report(in.GetFileName(), lineNumbers[eKeyLine],
               "'%s' gives no key code from 0 to 255 for function '%s'; the record is skipped", lines[eKeyLine],
               name.GetData());
        return;
    }
    TName modifierText = TName(lines[eModifierLine]).ReadValue();
    // The number counts only if IsInteger accepts the text, which the test below checks before the
    // range.
    int modifiers = modifierText.GetInteger();
    if (!modifierText.IsInteger() || modifiers < 0 || modifiers >= kNumModifierStates) {
        Report(in.GetFileName(), lineNumbers[eModifierLine],
               "'%s' gives no modifier state from 0 to 15 for function '%s'; the record is skipped",
               lines[eModifierLine], name.GetData());
        return;
    }
    // The table changes only here, after all checks, so a skipped record leaves it alone. Later
    // records win: a function listed under key 80 and then under key 81 ends up on 81 alone.
    SetShortcut(key, modifiers, TResource::StrToID(typeName), TResource::StrToID(name));
}
