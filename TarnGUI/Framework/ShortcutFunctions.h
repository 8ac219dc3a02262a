#pragma once
// The registry of shortcut functions: every function some target has
// offered, grouped by type, in order of first registration. Names are
// compared by TResource::StrToID and so match without regard to case; the
// stored names keep the spelling in which they were first registered.
//
// Types and functions are only ever added and live until the process ends,
// so keyboard-shortcut tables may hold plain pointers to functions. A
// function whose target went away stays registered (and bound) with a null
// target until some target offers it again.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TShortcutTarget;

struct TShortcutFunction : public TBaseAllocator {
    typedef TString TName;

    TName mName;
    uint32_t mNameID = 0;
    TName mTypeName;
    uint32_t mTypeID = 0;
    // The object that offers the function now; null while none does.
    TShortcutTarget* mTarget = nullptr;
    // The position of the function's specifier in the target's list.
    uint8_t mIndex = 0;
    bool mFireOnRelease = false;
};

struct TShortcutType : public TBaseAllocator {
    typedef TString TName;

    // The first function of that name ID; null when none.
    TShortcutFunction* FindFunction(uint32_t nameID) const;

    TName mName;
    uint32_t mID = 0;
    TLibVector<TShortcutFunction*> mFunctions;
};

class TShortcutFunctions : public TBaseAllocator {
public:
    typedef TString TName;
    // A target's functions beyond this many cannot be told apart by the
    // 8-bit index OnShortcut receives; they are not registered.
    static constexpr int kMaxShortcutsPerTarget = 256;

    TShortcutFunctions() = default;
    TShortcutFunctions(const TShortcutFunctions&) = delete;
    TShortcutFunctions& operator=(const TShortcutFunctions&) = delete;

    // Adds the target's functions, creating types and functions on first
    // sight. A function another live target already offers stays with it.
    void Register(TShortcutTarget* target);
    // The target's functions lose their target (only where it is this one).
    void DeRegister(TShortcutTarget* target);

    // The function of that name ID in the type of that ID; null when either
    // is absent.
    TShortcutFunction* GetShortcut(uint32_t typeID, uint32_t functionID) const;
    TShortcutType* FindType(uint32_t typeID) const;

    int GetNumTypes() const { return static_cast<int>(mTypes.size()); }
    // By position in the registry; null (or 0) for a position outside it.
    TShortcutType* GetType(int position) const;
    uint32_t GetTypeID(int position) const;
    TLibVector<TShortcutFunction*>* GetFunctionsByType(int position) const;

    // Appends "Ctrl+", "Shift+", "Alt+", "Win+" for the modifier bits 1, 2,
    // 4, 8 and then the key's name.
    static void CreateShortcutString(TName& text, int key, int modifierState);

private:
    TLibVector<TShortcutType*> mTypes;
};

// The one registry, built on first use. It is never torn down, so targets
// destroyed during process exit can still deregister.
TShortcutFunctions& NotInlinedSingletonTShortcutFunctions();
inline TShortcutFunctions& GetShortcutFunctions() { return NotInlinedSingletonTShortcutFunctions(); }
