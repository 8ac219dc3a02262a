/*
 * Records key changes in three forms: the keys held now, queues of typed keys and events, and
 * flags gathered between polls. Poll turns the flags into the frame's answers and leaves the
 * queues alone; the buffer and the event reader empty those when they collect input. Both readers
 * come up empty without a keyboard. The static functions translate between key codes, characters
 * and names.
 */
#include "Middleware/TarnInput/Keyboard.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace {

// Scan-code rows of a US layout: the first code of the row, unshifted and
// shifted characters.
struct TKeyRow {
    TKey first;
    const char* plain;
    const char* shifted;
};

// A character's place in its string is the key code less the row's first code, so the order must
// follow the scan codes: key 35 is offset 5 in the row from 30, "h".
constexpr TKeyRow KeyRows[] = {
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

struct TKeyName {
    TKey key;
    const char* name;
};

// Searched before the layout rows, so key 43 is named "#" and not by its character there. Names
// must stay unique, or GetKeyFromName would find just the lowest code.
constexpr TKeyName KeyNames[] = {
    {KEY_ESCAPE, "Escape"},
    {KEY_BACK, "Backspace"},
    {KEY_TAB, "Tab"},
    {KEY_RETURN, "Return"},
    {KEY_LCONTROL, "Ctrl"},
    {KEY_LSHIFT, "Shift"},
    {KEY_RSHIFT, "Right Shift"},
    {KEY_LMENU, "Alt"},
    {KEY_SPACE, "Space"},
    {KEY_RCONTROL, "Right Ctrl"},
    {KEY_RMENU, "Right Alt"},
    {KEY_HOME, "Home"},
    {KEY_UP, "Up Arrow"},
    {KEY_PRIOR, "Page Up"},
    {KEY_LEFT, "Left Arrow"},
    {KEY_RIGHT, "Right Arrow"},
    {KEY_END, "End"},
    {KEY_DOWN, "Down Arrow"},
    {KEY_NEXT, "Page Down"},
    {KEY_INSERT, "Insert"},
    {KEY_DELETE, "Delete"},
    {KEY_LWIN, "Win"},
    {KEY_BACKSLASH, "#"},
    {KEY_ADD, "+"},
    {KEY_SYSRQ, "Print Screen"},
    {KEY_RWIN, "Right Win"},
};

// F1 to F10 are codes 59 to 68; F11 and F12 are 87 and 88.
int FunctionKeyNumber(TKey key) {
    // Code 59 gives 1 and 68 gives 10; code 87 gives 11 and 88 gives 12. 0 means no function key.
    if (key >= 59 && key <= 68) return key - 58;
    if (key == 87 || key == 88) return key - 76;
    return 0;
}

} // namespace

uint32_t TKeyboard::GetModifierState() const {
    uint32_t state = 0;
    if (mDown[KEY_LCONTROL] || mDown[KEY_RCONTROL]) state |= MOD_CTRL;
    if (mDown[KEY_LSHIFT] || mDown[KEY_RSHIFT]) state |= MOD_SHIFT;
    if (mDown[KEY_LMENU] || mDown[KEY_RMENU]) state |= MOD_ALT;
    if (mDown[KEY_LWIN] || mDown[KEY_RWIN]) state |= MOD_WIN;
    return state;
}

void TKeyboard::KeyDown(TKey key) {
    if (!Valid(key)) return;
    mDown[key] = true;
    // There is no check for a key already down, so a repeated KeyDown types the key and queues a
    // press again.
    mTyped.push_back(key);
    mEvents.push_back({key, true});
    mPressedSincePoll = true;
    mDownSincePoll[key] = true;
}

void TKeyboard::Poll() {
    mAnyPressed = mPressedSincePoll;
    mPressedSincePoll = false;
    // KeyUp leaves these flags alone, so a key tapped and released between two polls still counts
    // as having gone down.
    std::copy(std::begin(mDownSincePoll), std::end(mDownSincePoll), std::begin(mWentDown));
    std::fill(std::begin(mDownSincePoll), std::end(mDownSincePoll), false);
}

void TKeyboard::ResetStatus() {
    // Going through KeyUp queues a release event for each held key, so event readers learn of it
    // too.
    for (TKey key = 1; key < NumKeys; ++key)
        if (mDown[key]) KeyUp(key);
    mAnyPressed = false;
}

void TKeyboard::KeyUp(TKey key) {
    if (!Valid(key)) return;
    mDown[key] = false;
    mEvents.push_back({key, false});
}

void TKeyboard::TypeKey(TKey key) {
    if (Valid(key)) mTyped.push_back(key);
}

// The exchange empties the queue, so two buffers on one keyboard would split the keys between
// them.
std::vector<TKey> TKeyboard::TakeTypedKeys() { return std::exchange(mTyped, {}); }
std::vector<TKeyboardEvent> TKeyboard::TakeEvents() { return std::exchange(mEvents, {}); }

void TKeyboardBuffer::GetBufferedInput() {
    mNumKeys = 0;
    mReadPosition = 0;
    if (!mKeyboard) return;
    for (TKey key : mKeyboard->TakeTypedKeys()) {
        if (mNumKeys == Capacity) break;
        mKeys[mNumKeys++] = key;
    }
}

void TKeyboardBuffer::SetModifierState() { mModifiers = mKeyboard ? mKeyboard->GetModifierState() : 0; }

bool TKeyboardBuffer::CheckModifier(TModifier modifier, bool exact) const {
    // With Ctrl and Shift held the state is 3: asking for MOD_CTRL fails when exact and passes
    // otherwise, as 3 & 1 is 1. MOD_NONE passes any state when not exact.
    if (exact) return mModifiers == modifier;
    return (mModifiers & modifier) == modifier;
}

TKey TKeyboardBuffer::ReadKey() {
    if (mReadPosition >= mNumKeys) return 0;
    return mKeys[mReadPosition++];
}

char TKeyboardBuffer::ToAscii(TKey key, bool shifted) {
    if (key == KEY_SPACE) return ' ';
    if (key == KEY_RETURN) return '\r';
    if (key == KEY_TAB) return '\t';
    for (const TKeyRow& row : KeyRows) {
        const char* text = shifted ? row.shifted : row.plain;
        int offset = key - row.first;
        if (offset >= 0 && text[0] && offset < static_cast<int>(std::char_traits<char>::length(text)))
            return text[offset];
    }
    return 0;
}

std::string TKeyboardBuffer::GetKeyName(TKey key) {
    for (const TKeyName& entry : KeyNames)
        if (entry.key == key) return entry.name;
    if (int f = FunctionKeyNumber(key)) return "F" + std::to_string(f);
    char c = ToAscii(key, false);
    // Letters are named by their capitals, "A" for key 30. A key without a visible character falls
    // through to its number.
    if (c > ' ') return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return "Key " + std::to_string(key);
}

TKey TKeyboardBuffer::GetKeyFromName(const std::string& name) {
    // Inverts GetKeyName by trying each code, so the two cannot drift apart; the match is
    // case-sensitive.
    for (TKey key = 1; key < TKeyboard::NumKeys; ++key)
        if (GetKeyName(key) == name) return key;
    return 0;
}

bool TKeyboard::IsModifierKey(TKey key) {
    switch (key) {
    case KEY_LCONTROL:
    case KEY_RCONTROL:
    case KEY_LSHIFT:
    case KEY_RSHIFT:
    case KEY_LMENU:
    case KEY_RMENU:
    case KEY_LWIN:
    case KEY_RWIN: return true;
    default: return false;
    }
}

void TKeyboardEvents::GetEventInput() {
    mEvents.clear();
    mModifiers = 0;
    if (!mKeyboard) return;
    mEvents = mKeyboard->TakeEvents();
    // These are the modifiers held at the time of this call, not at the time of each event.
    mModifiers = mKeyboard->GetModifierState();
}
