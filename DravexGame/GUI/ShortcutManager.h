#pragma once
// Keyboard shortcuts: named commands in categories, each bound to at most
// one key combination. The one TShortcutManager owns every shortcut, the
// table from key combinations to shortcuts, the categories with their
// enabled flags and the progress of the hidden cheat-mode key sequence.
// Once a frame the GUI controller hands it the keyboard buffer and it runs
// the first shortcut whose bound key was typed.
//
// Game thread only.
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>
#include <map>
#include <vector>

class TKeyboardBuffer;

// A key and the modifiers held with it. The text form is "Shift+", "Ctrl+",
// "Alt+" (those set, in this order) and the input library's key name.
struct TKeyCombination {
    int32_t key = 0; // scan code; 0 for none
    uint8_t Shift = 0;
    uint8_t Ctrl = 0;
    uint8_t Alt = 0;

    TKeyCombination() = default;
    TKeyCombination(int32_t keyCode, bool shift, bool ctrl, bool alt)
        : key(keyCode), Shift(shift), Ctrl(ctrl), Alt(alt) {}

    void Clear() { *this = TKeyCombination(); }
    bool IsEmpty() const { return key == 0 && !Shift && !Ctrl && !Alt; }

    TString GetText() const;
    // Parses a key text: modifier words ("Shift", "Control", "Ctrl", "Alt",
    // case ignored) joined by blanks or "+", then a key name, which may hold
    // blanks. key stays 0 when no key name is recognised.
    void SetFromText(const char* text);

    // The key is held now (or went down this frame) and the modifiers held
    // are exactly these, asked of the game's keyboard buffer.
    bool IsDown() const;
    bool WasPressed() const;

    bool operator==(const TKeyCombination& other) const {
        return key == other.key && Shift == other.Shift && Ctrl == other.Ctrl && Alt == other.Alt;
    }
    bool operator!=(const TKeyCombination& other) const { return !(*this == other); }
    // Smaller scan code first; then Shift, Alt, Ctrl: the one with the flag
    // set sorts first.
    bool operator<(const TKeyCombination& other) const;
};

// The keyboard buffer IsDown and WasPressed ask: the game input's, unless
// one is set here (tests).
TKeyboardBuffer* GetShortcutKeyboardBuffer();
void SetShortcutKeyboardBuffer(TKeyboardBuffer* buffer);

class TShortcut {
public:
    TShortcut(const char* name, uint32_t category) : mName(name), mCategory(category) {}
    virtual ~TShortcut() = default;
    TShortcut(const TShortcut&) = delete;
    TShortcut& operator=(const TShortcut&) = delete;

    // Told the combination whenever the binding changes.
    virtual void SetKey(const TKeyCombination&) {}
    virtual void Execute() = 0;

    const TString& GetName() const { return mName; }
    uint32_t GetCategory() const { return mCategory; }

private:
    TString mName;
    uint32_t mCategory;
};

// Runs console lines (joined by line feeds), one after the other.
class TConsoleShortcut : public TShortcut {
public:
    TConsoleShortcut(const char* name, uint32_t category, const char* text) : TShortcut(name, category), mText(text) {}
    void Execute() override;
    const TString& GetText() const { return mText; }

private:
    TString mText;
};

class TCallbackShortcut : public TShortcut {
public:
    typedef void (*TFunction)();
    TCallbackShortcut(const char* name, uint32_t category, TFunction function)
        : TShortcut(name, category), mFunction(function) {}
    void Execute() override {
        if (mFunction) mFunction();
    }

private:
    TFunction mFunction;
};

// Does nothing when run: its owner polls the combination it was told.
class TPolledShortcut : public TShortcut {
public:
    using TShortcut::TShortcut;
    void SetKey(const TKeyCombination& key) override { mKey = key; }
    void Execute() override {}
    const TKeyCombination& GetKey() const { return mKey; }

private:
    TKeyCombination mKey;
};

struct TShortcutCategory {
    TString name;
    bool enabled = true;
};

class TShortcutManager {
public:
    TShortcutManager();
    ~TShortcutManager();
    TShortcutManager(const TShortcutManager&) = delete;
    TShortcutManager& operator=(const TShortcutManager&) = delete;

    typedef std::map<TKeyCombination, TShortcut*> TKeyTable;

    // Takes ownership. A default key moves silently from whatever held it.
    void AddShortcut(const TKeyCombination& defaultKey, const char* category, TShortcut* shortcut);
    TCallbackShortcut* AddCallbackShortcut(const char* name, const char* category,
                                           TCallbackShortcut::TFunction function, const TKeyCombination& defaultKey);
    // Binds the shortcut to the key (an empty key only unbinds it); report
    // prints what moved on the console.
    void BindKey(TShortcut* shortcut, const TKeyCombination& key, bool report);
    // Unbinds every shortcut, each told the empty combination.
    void UnbindAll();
    // Runs at most one shortcut of the buffer's keys; true when one ran.
    bool ProcessKeys(TKeyboardBuffer& buffer);

    void SetCategoryEnabled(const char* category, bool enabled);
    bool IsCategoryEnabled(uint32_t category) const;
    const TShortcutCategory* GetCategory(uint32_t category) const;

    TShortcut* GetShortcutForKey(const TKeyCombination& key) const;
    TKeyCombination GetKeyForShortcut(const TShortcut* shortcut) const;
    TShortcut* FindShortcut(const char* name) const;
    void GetShortcutsAndKeys(std::vector<TShortcut*>& shortcuts, std::vector<TKeyCombination>& keys) const;
    TString GetShortcutDisplayName(const TShortcut& shortcut) const;

    const std::vector<TShortcut*>& GetShortcuts() const { return mShortcuts; }
    const TKeyTable& GetKeyTable() const { return mKeyTable; }
    void SortShortcutsByName();
    int GetCheatProgress() const { return mCheatProgress; }
    // The sequence that unlocks "Cheat" (the string table's at start-up).
    void SetCheatCode(const char* code) { mCheatCode = code; }

private:
    void AdvanceCheat(char typed);

    std::vector<TShortcut*> mShortcuts;
    TKeyTable mKeyTable;
    std::map<uint32_t, TShortcut*> mNameTable;
    std::map<uint32_t, TShortcutCategory> mCategories;
    TString mCheatCode;
    int mCheatProgress = -1;
};

TShortcutManager& GetShortcutManager();
// Deletes the manager and every shortcut (program exit and tests).
void DestroyShortcutManager();
// Counts the managers made: pointers to shortcuts of an older one are gone.
uint32_t GetShortcutManagerGeneration();
