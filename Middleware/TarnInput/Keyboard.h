#pragma once
// Headless stand-in for the input library's keyboard: the device state
// (TKeyboard), the frame's typed keys with the modifier state
// (TKeyboardBuffer) and the frame's press and release events
// (TKeyboardEvents). Key codes are DirectInput key codes (keyboard scan
// codes, set 1). Tests script the keyboard with KeyDown / KeyUp / TypeKey.
#include <cstdint>
#include <string>
#include <vector>

using TKey = int;

// DirectInput codes of the keys the GUI names; every code 1 to 255 is a key.
enum : TKey {
    KEY_ESCAPE = 1,
    KEY_BACK = 14,
    KEY_TAB = 15,
    KEY_RETURN = 28,
    KEY_LCONTROL = 29,
    KEY_LSHIFT = 42,
    KEY_RSHIFT = 54,
    KEY_LMENU = 56,
    KEY_BACKSLASH = 43, // "#" on a UK layout
    KEY_SPACE = 57,
    KEY_ADD = 78, // the keypad's "+"
    KEY_RCONTROL = 157,
    KEY_SYSRQ = 183,
    KEY_RMENU = 184,
    KEY_HOME = 199,
    KEY_UP = 200,
    KEY_PRIOR = 201,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_END = 207,
    KEY_DOWN = 208,
    KEY_NEXT = 209,
    KEY_INSERT = 210,
    KEY_DELETE = 211,
    KEY_LWIN = 219,
    KEY_RWIN = 220,
};

// The keyboard modifier state is a 4-bit mask of these.
enum TModifier : uint32_t { MOD_NONE = 0, MOD_CTRL = 1, MOD_SHIFT = 2, MOD_ALT = 4, MOD_WIN = 8 };

struct TKeyboardEvent {
    TKey mKey = 0;
    bool mPressed = false;
};

class TKeyboard {
public:
    static constexpr int NumKeys = 256;

    bool IsKeyDown(TKey key) const { return Valid(key) && mDown[key]; }
    // The key went down between the last two polls (this frame).
    bool WentDown(TKey key) const { return Valid(key) && mWentDown[key]; }
    // The modifier mask of the keys held now (either Ctrl, Shift, Alt, Win).
    uint32_t GetModifierState() const;

    // Test seams. KeyDown holds the key, types it and records a press;
    // KeyUp releases it and records a release. TypeKey types a key without
    // changing what is held (an auto-repeat).
    void KeyDown(TKey key);
    void KeyUp(TKey key);
    void TypeKey(TKey key);

    // Used by the buffer and the events: each takes its own copy of what
    // happened since it last looked.
    std::vector<TKey> TakeTypedKeys();
    std::vector<TKeyboardEvent> TakeEvents();

    // The device's frame, as the input object polls it: AnyPressed tells
    // whether a key went down between the last two polls.
    void Poll();
    bool AnyPressed() const { return mAnyPressed; }
    // Releases every key held (the window went to the background).
    void ResetStatus();

    static bool Valid(TKey key) { return key > 0 && key < NumKeys; }
    // Either Ctrl, Shift, Alt or Win key.
    static bool IsModifierKey(TKey key);

private:
    bool mDown[NumKeys] = {};
    bool mDownSincePoll[NumKeys] = {};
    bool mWentDown[NumKeys] = {};
    std::vector<TKey> mTyped;
    std::vector<TKeyboardEvent> mEvents;
    bool mPressedSincePoll = false;
    bool mAnyPressed = false;
};

class TKeyboardBuffer {
public:
    static constexpr int Capacity = 64;

    // The two times are the library's key-repeat interval and delay, in
    // milliseconds (the game asks for 100 and 300); headless no key repeats.
    explicit TKeyboardBuffer(TKeyboard* keyboard, uint32_t repeatIntervalMs = 100, uint32_t repeatDelayMs = 300)
        : mKeyboard(keyboard), mRepeatIntervalMs(repeatIntervalMs), mRepeatDelayMs(repeatDelayMs) {}

    TKeyboard* GetKeyboard() const { return mKeyboard; }
    uint32_t GetRepeatIntervalMs() const { return mRepeatIntervalMs; }
    uint32_t GetRepeatDelayMs() const { return mRepeatDelayMs; }

    // Collects the keys typed since the last call; the read position
    // starts again at the first of them. Keys beyond Capacity are lost, as
    // with any fixed device buffer.
    void GetBufferedInput();
    // Reads the modifier keys held now into the buffer's modifier state.
    void SetModifierState();
    uint32_t GetModifierState() const { return mModifiers; }
    // exact: the modifier state must be exactly the given mask; otherwise
    // every bit of the mask must be held (other modifiers may be too).
    bool CheckModifier(TModifier modifier, bool exact) const;

    int GetNumKeys() const { return mNumKeys; }
    int GetReadPosition() const { return mReadPosition; }
    // The key at the read position, advancing past it; 0 once the frame's
    // keys are used up.
    TKey ReadKey();

    // The character of the key on a US layout, 0 for keys without one.
    static char ToAscii(TKey key, bool shifted);
    // A printable name: "A", "1", "Return", "Up", "F5", or "Key 123".
    static std::string GetKeyName(TKey key);
    // The key of that whole name, exactly as GetKeyName writes it; 0 when no
    // key has it.
    static TKey GetKeyFromName(const std::string& name);

private:
    TKeyboard* mKeyboard;
    TKey mKeys[Capacity] = {};
    int mNumKeys = 0;
    int mReadPosition = 0;
    uint32_t mModifiers = 0;
    uint32_t mRepeatIntervalMs;
    uint32_t mRepeatDelayMs;
};

class TKeyboardEvents {
public:
    explicit TKeyboardEvents(TKeyboard* keyboard) : mKeyboard(keyboard) {}

    // Fills the frame's press and release events and the modifier state.
    void GetEventInput();
    int GetNumEvents() const { return static_cast<int>(mEvents.size()); }
    const TKeyboardEvent& GetEvent(int index) const { return mEvents[static_cast<size_t>(index)]; }
    uint32_t GetModifierState() const { return mModifiers; }

private:
    TKeyboard* mKeyboard;
    std::vector<TKeyboardEvent> mEvents;
    uint32_t mModifiers = 0;
};
