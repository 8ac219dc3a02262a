/*
 * Builds and searches the process-wide table of shortcut types and their functions. Register walks
 * a target's specifiers, turns both names into IDs, and finds or creates the matching type and
 * function; DeRegister walks the same list and clears the target pointer where it is still this
 * one. Lookups go through the same two linear searches, type first and then function. Since
 * entries are heap objects that are not removed, a pointer handed out earlier stays usable while
 * targets come and go.
 */
#include "TarnGUI/Framework/ShortcutFunctions.h"

#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/ShortcutTarget.h"

// A function-local static is built on the first call, so a target registering from a static
// constructor in another source file still finds a finished registry.
TShortcutFunctions& NotInlinedSingletonTShortcutFunctions() {
    // Deliberately kept to the end: still reachable, so no leak, and safe
    // for targets whose destructors run after static destruction began.
    static TShortcutFunctions* registry = new TShortcutFunctions;
    return *registry;
}

TShortcutFunction* TShortcutType::FindFunction(uint32_t nameID) const {
    for (TShortcutFunction* function : mFunctions)
        if (function->mNameID == nameID) return function;
    return nullptr;
}

TShortcutType* TShortcutFunctions::FindType(uint32_t typeID) const {
    for (TShortcutType* type : mTypes)
        if (type->mID == typeID) return type;
    return nullptr;
}

void TShortcutFunctions::Register(TShortcutTarget* target) {
    if (!target) return;
    int count = target->GetNumShortcuts();
    // With the cap at 256 the last index is 255, the largest a uint8_t holds, so the casts to
    // mIndex below lose nothing.
    if (count > kMaxShortcutsPerTarget) count = kMaxShortcutsPerTarget;
    for (int i = 0; i < count; ++i) {
        const TShortcutSpecifier* specifier = target->GetShortcut(i);
        // GetShortcut also returns null when a count is set but no array was allocated, so the
        // walk stops here instead of reading through null.
        if (!specifier) break;
        uint32_t typeID = TResource::StrToID(specifier->mTypeName);
        uint32_t functionID = TResource::StrToID(specifier->mFunctionName);
        TShortcutType* type = FindType(typeID);
        if (!type) {
            type = new TShortcutType;
            type->mName = specifier->mTypeName;
            type->mID = typeID;
            mTypes.push_back(type);
        }
        // A known function is not added twice. If it has a holder, this offer is passed over; if
        // it has none, the target takes over the existing object, so pointers kept in key tables
        // go on working.
        if (TShortcutFunction* function = type->FindFunction(functionID)) {
            if (!function->mTarget) {
                // The index must be this target's: OnShortcut reads it
                // against this target's own list.
                function->mTarget = target;
                function->mIndex = static_cast<uint8_t>(i);
            }
            continue;
        }
        TShortcutFunction* function = new TShortcutFunction;
        function->mName = specifier->mFunctionName;
        function->mNameID = functionID;
        // Copies the type's stored spelling, not the specifier's, so functions of one type show
        // the same type name.
        function->mTypeName = type->mName;
        function->mTypeID = typeID;
        function->mTarget = target;
        function->mIndex = static_cast<uint8_t>(i);
        function->mFireOnRelease = specifier->mFireOnRelease;
        type->mFunctions.push_back(function);
    }
}

void TShortcutFunctions::DeRegister(TShortcutTarget* target) {
    if (!target) return;
    for (int i = 0; i < target->GetNumShortcuts(); ++i) {
        const TShortcutSpecifier* specifier = target->GetShortcut(i);
        if (!specifier) break;
        TShortcutFunction* function =
            GetShortcut(TResource::StrToID(specifier->mTypeName), TResource::StrToID(specifier->mFunctionName));
        // A function some other target holds stays with that target.
        if (function && function->mTarget == target) function->mTarget = nullptr;
    }
}

TShortcutFunction* TShortcutFunctions::GetShortcut(uint32_t typeID, uint32_t functionID) const {
    TShortcutType* type = FindType(typeID);
    return type ? type->FindFunction(functionID) : nullptr;
}

TShortcutType* TShortcutFunctions::GetType(int position) const {
    if (position < 0 || position >= GetNumTypes()) return nullptr;
    return mTypes[static_cast<size_t>(position)];
}

uint32_t TShortcutFunctions::GetTypeID(int position) const {
    TShortcutType* type = GetType(position);
    return type ? type->mID : 0;
}

// The result points at the type's own list, not a copy. It survives growth of mTypes, which moves
// pointers and not the types themselves, but a later Register may add to the list while a caller
// walks it.
TLibVector<TShortcutFunction*>* TShortcutFunctions::GetFunctionsByType(int position) const {
    TShortcutType* type = GetType(position);
    return type ? &type->mFunctions : nullptr;
}

// The prefixes come in a fixed order whatever the bits: MOD_ALT with MOD_CTRL gives "Ctrl+Alt+"
// and then the key name. Text already in the argument is kept in front.
void TShortcutFunctions::CreateShortcutString(TName& text, int key, int modifierState) {
    if (modifierState & MOD_CTRL) text.Append("Ctrl+");
    if (modifierState & MOD_SHIFT) text.Append("Shift+");
    if (modifierState & MOD_ALT) text.Append("Alt+");
    if (modifierState & MOD_WIN) text.Append("Win+");
    text.Append(TKeyboardBuffer::GetKeyName(key).c_str());
}
