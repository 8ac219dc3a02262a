/*
 * Turns typed keys into shortcut calls and keeps the tables behind that. ProcessKeys builds a
 * TKeyCombination from each buffered scan code and the current modifiers, looks it up in the key
 * table and executes the shortcut found if its category is enabled. AddShortcut fills the list,
 * name table and categories that the lookups read, while BindKey and UnbindAll change the key
 * table and pass the new combination on through SetKey. The console commands at the end work on
 * the same manager, which the first GetShortcutManager call makes.
 */
#include "DravexGame/GUI/ShortcutManager.h"

#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

// --- Key combinations ---

namespace {

// Borrowed, not owned; null means the game input's buffer is used.
TKeyboardBuffer* g_ShortcutBuffer = nullptr;

bool IsShiftKey(int32_t key) { return key == KEY_LSHIFT || key == KEY_RSHIFT; }
bool IsCtrlKey(int32_t key) { return key == KEY_LCONTROL || key == KEY_RCONTROL; }
bool IsAltKey(int32_t key) { return key == KEY_LMENU || key == KEY_RMENU; }

// Compares only the first count letters, so "Control" with 5 accepts any word starting with
// "contr". The size test turns down shorter words.
bool BeginsNoCase(const std::string& word, const char* prefix, size_t count) {
    return word.size() >= count && strncasecmp(word.c_str(), prefix, count) == 0;
}

// Every modifier must agree both ways: a binding of plain F does not match while Ctrl is held.
bool ModifiersMatch(const TKeyboardBuffer& buffer, const TKeyCombination& key) {
    return buffer.CheckModifier(MOD_SHIFT, false) == (key.Shift != 0) &&
           buffer.CheckModifier(MOD_CTRL, false) == (key.Ctrl != 0) &&
           buffer.CheckModifier(MOD_ALT, false) == (key.Alt != 0);
}

} // namespace

// Null when no buffer was set and there is no game input yet; IsDown and WasPressed then answer
// false.
TKeyboardBuffer* GetShortcutKeyboardBuffer() {
    if (g_ShortcutBuffer) return g_ShortcutBuffer;
    TGameInput* input = GetGameInput();
    return input ? input->mKeyboardBuffer : nullptr;
}

void SetShortcutKeyboardBuffer(TKeyboardBuffer* buffer) { g_ShortcutBuffer = buffer; }

TString TKeyCombination::GetText() const {
    TString text;
    // A modifier key bound by itself carries its own flag, so the prefix is left out; otherwise
    // the left shift key would read as "Shift+" followed by its own name.
    if (Shift && !IsShiftKey(key)) text.Append("Shift+");
    if (Ctrl && !IsCtrlKey(key)) text.Append("Ctrl+");
    if (Alt && !IsAltKey(key)) text.Append("Alt+");
    text.Append(TKeyboardBuffer::GetKeyName(key).c_str());
    return text;
}

// Takes one word at a time from the front. "Ctrl+Page Up" first sets Ctrl and leaves "Page Up",
// which is then looked up whole, so key names with blanks work. A word that is neither a modifier
// nor the start of a key name is skipped. Null or empty text leaves the combination empty.
void TKeyCombination::SetFromText(const char* source) {
    Clear();
    std::string text = source ? source : "";
    while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.pop_back();
    while (!text.empty()) {
        size_t end = text.find_first_of(" +");
        std::string word = text.substr(0, end);
        if (BeginsNoCase(word, "Shift", 5)) {
            Shift = 1;
        } else if (BeginsNoCase(word, "Control", 5) || BeginsNoCase(word, "Ctrl", 4)) {
            Ctrl = 1;
        } else if (BeginsNoCase(word, "Alt", 3)) {
            Alt = 1;
        } else if (TKey found = TKeyboardBuffer::GetKeyFromName(text)) {
            key = found;
            // While a modifier key is down its own modifier is reported as held too. Without these
            // flags the exact comparison in ModifiersMatch and the key table lookup would miss
            // such a binding.
            if (IsShiftKey(key)) Shift = 1;
            if (IsCtrlKey(key)) Ctrl = 1;
            if (IsAltKey(key)) Alt = 1;
            return;
        }
        // With no separator left the text becomes empty and the loop ends, key still being 0.
        text = end == std::string::npos ? std::string() : text.substr(end + 1);
    }
}

bool TKeyCombination::IsDown() const {
    const TKeyboardBuffer* buffer = GetShortcutKeyboardBuffer();
    const TKeyboard* keyboard = buffer ? buffer->GetKeyboard() : nullptr;
    return keyboard && keyboard->IsKeyDown(key) && ModifiersMatch(*buffer, *this);
}

bool TKeyCombination::WasPressed() const {
    const TKeyboardBuffer* buffer = GetShortcutKeyboardBuffer();
    const TKeyboard* keyboard = buffer ? buffer->GetKeyboard() : nullptr;
    return keyboard && keyboard->WentDown(key) && ModifiersMatch(*buffer, *this);
}

// The key table is a map, so this must stay a strict order that agrees with operator==: a field
// left out would make two different combinations share one entry. Shift+A sorts before plain A.
bool TKeyCombination::operator<(const TKeyCombination& other) const {
    if (key != other.key) return key < other.key;
    if (Shift != other.Shift) return Shift > other.Shift;
    if (Alt != other.Alt) return Alt > other.Alt;
    if (Ctrl != other.Ctrl) return Ctrl > other.Ctrl;
    return false;
}

// --- Shortcuts ---

void TConsoleShortcut::Execute() {
    TString line;
    line.SPrintf("Executing: %s\n", GetName().GetData());
    ConsolePrint(line.GetData());
    // The loop cuts lines from a local copy. "a\nb" makes two calls; an empty text, or the end
    // after a final line feed, still makes one call with an empty line.
    std::string text = mText.GetData() ? mText.GetData() : "";
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        ExecuteConsoleLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// --- The manager ---

namespace {
TShortcutManager* g_Manager = nullptr;
// Goes up with each manager made and is not reset on destruction, so a stored number tells an old
// manager from its successor.
uint32_t g_Generation = 0;
} // namespace

TShortcutManager& GetShortcutManager() {
    if (!g_Manager) {
        g_Manager = new TShortcutManager;
        ++g_Generation;
    }
    return *g_Manager;
}

// 0 means no manager exists at the moment; the first one made has 1.
uint32_t GetShortcutManagerGeneration() { return g_Manager ? g_Generation : 0; }

void DestroyShortcutManager() {
    delete g_Manager;
    g_Manager = nullptr;
}

TShortcutManager::TShortcutManager() {
    if (const TString* code = FindString(GetStringTable(), TResource::StrToID("CHEAT_MODE_CODE"))) mCheatCode = *code;
}

TShortcutManager::~TShortcutManager() {
    // mShortcuts is the owning list; the key and name tables hold the same pointers and must not
    // delete them.
    for (TShortcut* shortcut : mShortcuts) delete shortcut;
}

void TShortcutManager::AddShortcut(const TKeyCombination& defaultKey, const char* category, TShortcut* shortcut) {
    mShortcuts.push_back(shortcut);
    if (!defaultKey.IsEmpty()) {
        mKeyTable[defaultKey] = shortcut;
        shortcut->SetKey(defaultKey);
    }
    // Names are found by their ID, so a later shortcut of the same name takes over the lookup,
    // though both stay in mShortcuts.
    mNameTable[TResource::StrToID(shortcut->GetName().GetData())] = shortcut;
    uint32_t id = TResource::StrToID(category);
    // Only the first shortcut of a category creates it, enabled. Later ones leave the flag alone,
    // so a category that was switched off stays off.
    if (!mCategories.count(id)) mCategories[id] = TShortcutCategory{TString(category), true};
}

TCallbackShortcut* TShortcutManager::AddCallbackShortcut(const char* name, const char* category,
                                                         TCallbackShortcut::TFunction function,
                                                         const TKeyCombination& defaultKey) {
    // The category ID is made the same way as in AddShortcut, which is what lets ProcessKeys find
    // the category again. The manager owns the returned shortcut.
    auto* shortcut = new TCallbackShortcut(name, TResource::StrToID(category), function);
    AddShortcut(defaultKey, category, shortcut);
    return shortcut;
}

// Keeps one key per shortcut and one shortcut per key. With F1 on A and F2 on B, binding B to F1
// tells A the empty combination, erases the F2 entry and points F1 at B. A null shortcut, or one
// that already holds the key, changes nothing.
void TShortcutManager::BindKey(TShortcut* shortcut, const TKeyCombination& key, bool report) {
    if (!shortcut) return;
    auto held = mKeyTable.find(key);
    TShortcut* old = held == mKeyTable.end() ? nullptr : held->second;
    if (old == shortcut) return;
    TString line;
    if (old) {
        if (report)
            ConsoleMsg(line.SPrintf("Key %s was bound to %s - now bound to %s.", key.GetText().GetData(),
                                    old->GetName().GetData(), shortcut->GetName().GetData()));
        old->SetKey(TKeyCombination());
    } else if (report) {
        ConsoleMsg(line.SPrintf("Key %s now bound to %s.", key.GetText().GetData(), shortcut->GetName().GetData()));
    }
    // Drops the shortcut's previous key. This has to run before the new entry is stored, or the
    // search could meet and erase that one. The break is needed too, as erase invalidates the
    // iterator.
    for (auto entry = mKeyTable.begin(); entry != mKeyTable.end(); ++entry) {
        if (entry->second != shortcut) continue;
        if (entry->first.key != 0) {
            if (report)
                ConsoleMsg(line.SPrintf("Shortcut %s was bound to %s.", shortcut->GetName().GetData(),
                                        entry->first.GetText().GetData()));
            mKeyTable.erase(entry);
        }
        break;
    }
    if (!key.IsEmpty()) mKeyTable[key] = shortcut;
    shortcut->SetKey(key);
}

void TShortcutManager::UnbindAll() {
    // SetKey is called while the table is being walked, so an override must not bind or unbind
    // keys.
    for (auto& entry : mKeyTable) entry.second->SetKey(TKeyCombination());
    mKeyTable.clear();
}

// mCheatProgress is the index of the last matched character, -1 for none. With the code "abc",
// typing a, a, b, c gives 0, 0, 1 and then the unlock, since repeating the last matched character
// is tolerated. Any other character resets to -1 and is not itself tried as a new start. An empty
// code never matches.
void TShortcutManager::AdvanceCheat(char typed) {
    const char* code = mCheatCode.GetData() ? mCheatCode.GetData() : "";
    int length = static_cast<int>(std::strlen(code));
    if (mCheatProgress + 1 < length && typed == code[mCheatProgress + 1]) {
        if (++mCheatProgress == length - 1) {
            SetCategoryEnabled("Cheat", true);
            SetObjectiveFeedbackVisible(true);
            mCheatProgress = -1;
        }
    } else if (mCheatProgress != -1 && typed != code[mCheatProgress]) {
        mCheatProgress = -1;
    }
}

bool TShortcutManager::ProcessKeys(TKeyboardBuffer& buffer) {
    // The modifiers are sampled once, before the keys are fetched, and apply to all keys read in
    // this call.
    buffer.SetModifierState();
    const uint32_t modifiers = buffer.GetModifierState();
    buffer.GetBufferedInput();
    for (TKey code = buffer.ReadKey(); code != 0; code = buffer.ReadKey()) {
        TKeyCombination key(code, modifiers & MOD_SHIFT, modifiers & MOD_CTRL, modifiers & MOD_ALT);
        TString text = key.GetText();
        // Only the first character of the key text counts, so a key typed with Shift held counts
        // as "S". This comes before the table lookup: bound keys also advance the code, and the
        // key that completes it already finds the category enabled.
        if (!text.IsEmpty()) AdvanceCheat(text.GetData()[0]);
        auto bound = mKeyTable.find(key);
        if (bound != mKeyTable.end() && IsCategoryEnabled(bound->second->GetCategory())) {
            bound->second->Execute();
            // Leaves at once, so the iterator is not used again after a shortcut that may have
            // changed the table. A key whose category is disabled does not stop the loop.
            return true;
        }
    }
    return false;
}

// An unknown category is ignored, so the call has an effect only after AddShortcut has created it.
void TShortcutManager::SetCategoryEnabled(const char* category, bool enabled) {
    auto found = mCategories.find(TResource::StrToID(category));
    if (found != mCategories.end()) found->second.enabled = enabled;
}

bool TShortcutManager::IsCategoryEnabled(uint32_t category) const {
    const TShortcutCategory* found = GetCategory(category);
    return found && found->enabled;
}

// The pointer stays good when categories are added, because map entries do not move.
const TShortcutCategory* TShortcutManager::GetCategory(uint32_t category) const {
    auto found = mCategories.find(category);
    return found == mCategories.end() ? nullptr : &found->second;
}

TShortcut* TShortcutManager::GetShortcutForKey(const TKeyCombination& key) const {
    auto found = mKeyTable.find(key);
    return found == mKeyTable.end() ? nullptr : found->second;
}

// Searches the whole table, which is ordered by key and not by shortcut; an unbound shortcut gives
// the empty combination.
TKeyCombination TShortcutManager::GetKeyForShortcut(const TShortcut* shortcut) const {
    for (const auto& entry : mKeyTable)
        if (entry.second == shortcut) return entry.first;
    return TKeyCombination();
}

TShortcut* TShortcutManager::FindShortcut(const char* name) const {
    auto found = mNameTable.find(TResource::StrToID(name ? name : ""));
    return found == mNameTable.end() ? nullptr : found->second;
}

void TShortcutManager::GetShortcutsAndKeys(std::vector<TShortcut*>& shortcuts,
                                           std::vector<TKeyCombination>& keys) const {
    // Appends without clearing. Entries of the two vectors pair up by index if both had the same
    // size on entry.
    for (TShortcut* shortcut : mShortcuts) {
        shortcuts.push_back(shortcut);
        keys.push_back(GetKeyForShortcut(shortcut));
    }
}

TString TShortcutManager::GetShortcutDisplayName(const TShortcut& shortcut) const {
    TString name("SHORTCUT_");
    name.Append(shortcut.GetName().GetData());
    const TString* text = FindString(GetStringTable(), TResource::StrToID(name.GetData()));
    // Without a translation the lookup key itself is shown: a shortcut "Pause" appears as
    // "SHORTCUT_Pause".
    return text ? *text : name;
}

// Reorders the manager's own list, so positions taken earlier from GetShortcuts no longer hold.
// Capitals sort before small letters.
void TShortcutManager::SortShortcutsByName() {
    std::stable_sort(mShortcuts.begin(), mShortcuts.end(), [](const TShortcut* a, const TShortcut* b) {
        return std::strcmp(a->GetName().GetData(), b->GetName().GetData()) < 0;
    });
}

// --- Console commands ---

namespace {

void ExecuteShortcutCommand(const TCCmd::TText& arguments) {
    // The category's enabled flag is not asked here, unlike in ProcessKeys.
    TShortcut* shortcut = arguments.IsEmpty() ? nullptr : GetShortcutManager().FindShortcut(arguments.GetData());
    if (shortcut)
        shortcut->Execute();
    else
        ConsoleMsg(TString("Use ListShortcuts to see a list of available shortcuts"));
}

void ListShortcutsCommand(const TCCmd::TText&) {
    TShortcutManager& manager = GetShortcutManager();
    manager.SortShortcutsByName();
    for (const TShortcut* shortcut : manager.GetShortcuts()) ConsoleMsg(shortcut->GetName());
}

void ListBoundShortcutsCommand(const TCCmd::TText&) {
    TString line;
    for (const auto& entry : GetShortcutManager().GetKeyTable())
        ConsoleMsg(line.SPrintf("%s - %s", entry.first.GetText().GetData(), entry.second->GetName().GetData()));
}

// Splits at the first blank: "Fire Ctrl+F" gives the name "Fire" and the key text "Ctrl+F". A
// shortcut name with a blank therefore cannot be given, but a key name may hold one.
void BindShortcutCommand(const TCCmd::TText& arguments) {
    std::string text = arguments.GetData() ? arguments.GetData() : "";
    size_t blank = text.find(' ');
    TString line;
    if (blank == std::string::npos) {
        ConsoleMsg(TString("Syntax: BindShortcut <Shortcut> <KeyDescription>"));
        return;
    }
    std::string name = text.substr(0, blank), keyText = text.substr(blank + 1);
    TKeyCombination key;
    key.SetFromText(keyText.c_str());
    // Modifiers alone, such as "Ctrl+", leave key at 0 and are turned down here, before the
    // shortcut name is looked up.
    if (key.key == 0) {
        ConsoleMsg(line.SPrintf("Key %s not recognised", keyText.c_str()));
        return;
    }
    TShortcut* shortcut = GetShortcutManager().FindShortcut(name.c_str());
    if (!shortcut)
        ConsoleMsg(line.SPrintf("Unknown shortcut: %s", name.c_str()));
    else
        GetShortcutManager().BindKey(shortcut, key, true);
}

TGameCommand ExecuteShortcut("ExecuteShortcut", "Executes the named shortcutSyntax: ExecuteShortcut <Shortcut>",
                             ExecuteShortcutCommand);
TGameCommand ListShortcuts("ListShortcuts", "Lists available shortcutsSyntax: ListShortcuts", ListShortcutsCommand);
TGameCommand ListBoundShortcuts("ListBoundShortcuts",
                                "Lists shortcuts that are bound to keysSyntax: ListBoundShortcuts",
                                ListBoundShortcutsCommand);
TGameCommand
    BindShortcut("BindShortcut",
                 "Binds the named shortcut to the specified key.Syntax: BindShortcut <Shortcut> <KeyDescription>",
                 BindShortcutCommand);

} // namespace
