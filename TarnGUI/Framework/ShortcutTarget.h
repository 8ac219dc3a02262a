#pragma once
// Objects that offer named functions the player can bind to keys.
//
// A target declares each function by a type name (the group it belongs to),
// a function name and whether it also fires on key release, then registers
// itself with the process-wide registry (ShortcutFunctions.h). When a bound
// key is pressed the table calls OnShortcut with the position of the
// function's specifier in the target's list.
//
// A derived class allocates its specifier array (new TShortcutSpecifier[n]),
// sets mNumShortcuts, fills each entry with Initialize and then calls
// GetShortcutFunctions().Register(this). The base destructor deregisters the
// target and frees the array.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"

struct TShortcutSpecifier : public TBaseAllocator {
    typedef TString TName;

    // Appends the two names to the specifier's own and sets the flag.
    void Initialize(const char* typeName, const char* functionName, bool fireOnRelease);

    TName mTypeName;
    TName mFunctionName;
    // Set: the function runs for every key event of its binding, releases
    // included; clear: for key presses only.
    bool mFireOnRelease = false;
};

class TShortcutTarget : public TBaseAllocator {
public:
    TShortcutTarget() = default;
    // The target owns its specifier array: a copy would share and free it
    // twice, and the registry knows targets by address.
    TShortcutTarget(const TShortcutTarget&) = delete;
    TShortcutTarget& operator=(const TShortcutTarget&) = delete;

    // Virtual operations, in slot order.
    virtual ~TShortcutTarget();
    // The function of specifier `index` was activated by its key.
    virtual void OnShortcut(uint8_t index) = 0;

    int GetNumShortcuts() const { return mNumShortcuts; }
    // Null for an index outside the list.
    TShortcutSpecifier* GetShortcut(int index) const;

protected:
    int32_t mNumShortcuts = 0;
    TShortcutSpecifier* mShortcuts = nullptr;
};
