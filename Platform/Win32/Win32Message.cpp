/*
 * Keeps per-thread message queues and key state, and the accelerator tables shared by the process.
 * Posted messages go into a locked queue, and PeekMessageA and GetMessageA both draw from it
 * through Take; a key message that is removed then updates the thread's key-down table.
 * TranslateMessage, GetKeyState and accelerator matching read that table, so a key message has to
 * be taken from the queue before they can reflect it. Toggle states and recorded key strokes are
 * common to all threads behind one lock, the accelerator tables behind another.
 */
#include "Platform/Win32/Win32Message.h"
#include "Platform/Win32/Win32Time.h"
#include "Platform/Win32/Win32WindowInternal.h"

#include <strings.h>

#include <array>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shared, so whoever else holds the queue can still use it after the owning thread has ended.
thread_local std::shared_ptr<win32::MessageQueue> t_queue;
// Indexed by virtual-key code. It follows the messages this thread has removed, not the keyboard
// itself, and being thread-local it needs no lock.
thread_local std::array<bool, 256> t_keyDown{};

// Toggle keys belong to the keyboard, not to a thread's queue.
struct TKeyboardToggles {
    std::mutex lock;
    std::array<bool, 256> toggled{};
    // Grows with each keybd_event call until Win32TakeKeyEvents empties it.
    std::vector<Win32KeyEvent> events;
};
TKeyboardToggles& Toggles() {
    static TKeyboardToggles toggles;
    return toggles;
}
// The header defines no VK_ constants for the last two toggle keys, so they are given by number.
bool IsToggleKey(int virtualKey) { return virtualKey == VK_NUMLOCK || virtualKey == 0x14 || virtualKey == 0x91; }

// A range of 0 to 0 means no filter; otherwise both ends are included, so 0x0100 to 0x0102 lets
// WM_KEYUP (0x0101) through.
bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
    if (window && message.hwnd != window) return false;
    return InRange(message.message, first, last);
}

// Call this only for messages that leave the queue: a key press that was merely peeked at must not
// count as taken. The mask keeps the index within the 256 entries.
void NoteKeyState(const MSG& message) {
    bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (down || up) t_keyDown[message.wParam & 0xFF] = down;
}

// Takes the first message that matches, else WM_QUIT when one is due.
// Called with the queue locked.
bool Take(win32::MessageQueue& queue, MSG* out, HWND window, UINT first, UINT last, bool remove) {
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (!Matches(*it, window, first, last)) continue;
        *out = *it;
        // The copy to out has to come first, as erasing destroys the message and invalidates the
        // iterator.
        if (remove) queue.posted.erase(it);
        return true;
    }
    // Only the message range is tested here, since WM_QUIT belongs to no window: a window filter
    // does not hold it back.
    if (queue.quitPosted && InRange(WM_QUIT, first, last)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), {0, 0}};
        // Without removal the mark stays, so a peek can see WM_QUIT again and again; once taken,
        // it is gone until the next PostQuitMessage.
        if (remove) queue.quitPosted = false;
        return true;
    }
    return false;
}

void Post(win32::MessageQueue& queue, const MSG& message, bool atFront) {
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (atFront)
            queue.posted.push_front(message);
        else
            queue.posted.push_back(message);
    }
    // Notified after the lock is released, so a woken GetMessageA does not run straight into a
    // held lock.
    queue.ready.notify_all();
}

// The character a key types, or 0.
int CharacterOf(WPARAM key) {
    // Letter keys carry upper-case codes: 'A' (65) with Shift up gives 65 - 65 + 97 = 97, 'a'.
    // Caps Lock plays no part.
    if (key >= 'A' && key <= 'Z') return t_keyDown[VK_SHIFT] ? int(key) : int(key) - 'A' + 'a';
    if (key >= '0' && key <= '9') return int(key);
    // Key 0x65 gives 0x65 - 0x60 + '0', which is '5'.
    if (key >= 0x60 && key <= 0x69) return int(key) - 0x60 + '0'; // number pad
    switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
    }
}

// The named tables can be replaced or cleared, while a handle points to a private copy in loaded.
// Nothing is removed from loaded, so a handle outlives the resource it came from.
struct AcceleratorResources {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<std::vector<ACCEL>>> tables;
    std::list<std::shared_ptr<std::vector<ACCEL>>> loaded; // handles stay valid
};

// Never deleted, so the lock and the handles stay usable while other statics are destroyed at
// exit.
AcceleratorResources& Accelerators() {
    static AcceleratorResources* resources = new AcceleratorResources;
    return *resources;
}

// Joins module and table name into one key. For the executable (0x400000), "Main" becomes
// "4194304:main" and resource number 101 becomes "4194304:#101", the same key as the text name
// "#101".
std::string AcceleratorKey(HINSTANCE instance, LPCSTR name) {
    if (!instance) instance = win32::ExecutableModule();
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(instance)) + ":";
    if (IS_INTRESOURCE(name)) return key + "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    for (const char* p = name; *p; ++p) key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return key;
}

bool AcceleratorMatches(const ACCEL& entry, const MSG& message) {
    bool altDown = (HIWORD(message.lParam) & KF_ALTDOWN) != 0;
    bool virtualKey = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool character = message.message == WM_CHAR || message.message == WM_SYSCHAR;
    // Virtual-key entries look only at key presses and character entries only at typed characters,
    // so a release never triggers a command.
    if ((entry.fVirt & FVIRTKEY) ? !virtualKey : !character) return false;
    if (entry.key != message.wParam) return false;
    // Alt has to agree both ways: an entry without FALT is refused while Alt is held.
    if (((entry.fVirt & FALT) != 0) != altDown) return false;
    // Character entries ignore Shift and Control.
    if (!(entry.fVirt & FVIRTKEY)) return true;
    return ((entry.fVirt & FSHIFT) != 0) == t_keyDown[VK_SHIFT] &&
           ((entry.fVirt & FCONTROL) != 0) == t_keyDown[VK_CONTROL];
}

} // namespace

std::shared_ptr<win32::MessageQueue> win32::CurrentThreadQueue() {
    if (!t_queue) t_queue = std::make_shared<MessageQueue>();
    return t_queue;
}

BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT removeFlags) {
    if (!message) return FALSE;
    auto queue = win32::CurrentThreadQueue();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        // When nothing matches, the caller's message is left untouched.
        if (!Take(*queue, message, window, first, last, remove)) return FALSE;
    }
    if (remove) NoteKeyState(*message);
    return TRUE;
}

BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last) {
    if (!message) return -1;
    auto queue = win32::CurrentThreadQueue();
    {
        std::unique_lock<std::mutex> guard(queue->lock);
        // Take serves as the wait condition and removes the message under the lock. A wake-up
        // without a match, such as a post outside the filter, just goes back to waiting.
        queue->ready.wait(guard, [&] { return Take(*queue, message, window, first, last, true); });
    }
    NoteKeyState(*message);
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* message) {
    if (!message) return FALSE;
    UINT kind = message->message;
    if (kind != WM_KEYDOWN && kind != WM_SYSKEYDOWN && kind != WM_KEYUP && kind != WM_SYSKEYUP) return FALSE;
    if (kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN) {
        int character = CharacterOf(message->wParam);
        if (character != 0) {
            // The copy keeps the window and lParam, so the Alt flag is still there when an
            // accelerator is matched against the character.
            MSG typed = *message;
            typed.message = kind == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            typed.wParam = static_cast<WPARAM>(character);
            // Goes to the front so that the character comes before keys already waiting: with A
            // and B both pressed, A's WM_CHAR is read before B's WM_KEYDOWN.
            Post(*win32::CurrentThreadQueue(), typed, true);
        }
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (!message || !message->hwnd) return 0;
    WNDPROC proc = win32::WindowProcOf(message->hwnd);
    return proc ? proc(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window's queue may belong to another thread; Post does the locking and wakes that thread
    // if it is waiting.
    auto queue = window ? win32::WindowQueue(window) : win32::CurrentThreadQueue();
    if (!queue) return FALSE;
    Post(*queue, MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}}, false);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = win32::WindowProcOf(window);
    return proc ? proc(window, message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    auto queue = win32::CurrentThreadQueue();
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        // A second call before the quit message is taken only replaces the exit code.
        queue->quitPosted = true;
        queue->quitCode = exitCode;
    }
    queue->ready.notify_all();
}

short GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 0xFF) return 0;
    // 0x8000 as a short is negative, which is what callers test; a toggle key that is both down
    // and on gives 0x8001.
    short state = t_keyDown[virtualKey] ? static_cast<short>(0x8000) : 0;
    TKeyboardToggles& toggles = Toggles();
    std::lock_guard<std::mutex> guard(toggles.lock);
    if (toggles.toggled[virtualKey]) state = static_cast<short>(state | 1);
    return state;
}

void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR) {
    TKeyboardToggles& toggles = Toggles();
    std::lock_guard<std::mutex> guard(toggles.lock);
    toggles.events.push_back({virtualKey, scanCode, flags});
    // Pressing and releasing Num Lock records two events but flips the toggle once.
    if (!(flags & KEYEVENTF_KEYUP) && IsToggleKey(virtualKey))
        toggles.toggled[virtualKey] = !toggles.toggled[virtualKey];
}

void Win32SetKeyToggled(int virtualKey, bool on) {
    if (virtualKey < 0 || virtualKey > 0xFF) return;
    TKeyboardToggles& toggles = Toggles();
    std::lock_guard<std::mutex> guard(toggles.lock);
    toggles.toggled[virtualKey] = on;
}

std::vector<Win32KeyEvent> Win32TakeKeyEvents() {
    TKeyboardToggles& toggles = Toggles();
    std::lock_guard<std::mutex> guard(toggles.lock);
    // Reads and empties the list under one lock, so no event recorded in between is lost.
    return std::exchange(toggles.events, {});
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR tableName) {
    if (!tableName) return nullptr;
    AcceleratorResources& resources = Accelerators();
    std::lock_guard<std::mutex> guard(resources.lock);
    auto found = resources.tables.find(AcceleratorKey(instance, tableName));
    if (found == resources.tables.end()) return nullptr;
    // Each load makes a new copy and so a new handle, even for the same table; later changes to
    // the resource do not reach it.
    resources.loaded.push_back(std::make_shared<std::vector<ACCEL>>(*found->second));
    return resources.loaded.back().get();
}

int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG message) {
    if (!table || !message || !IsWindow(window)) return 0;
    WORD command = 0;
    bool matched = false;
    {
        AcceleratorResources& resources = Accelerators();
        std::lock_guard<std::mutex> guard(resources.lock);
        for (const ACCEL& entry : *static_cast<std::vector<ACCEL>*>(table)) {
            if (!AcceleratorMatches(entry, *message)) continue;
            command = entry.cmd;
            matched = true;
            break;
        }
    }
    // The lock is released before the command is sent: the window procedure may itself load or
    // translate accelerators, which would deadlock on this non-recursive mutex.
    if (!matched) return 0;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
}

void Win32SetAcceleratorResource(HINSTANCE instance, LPCSTR tableName, const ACCEL* entries, int count) {
    AcceleratorResources& resources = Accelerators();
    std::lock_guard<std::mutex> guard(resources.lock);
    // Replaces a table of the same name; a count of zero or less stores an empty table.
    resources.tables[AcceleratorKey(instance, tableName)] =
        std::make_shared<std::vector<ACCEL>>(entries, entries + (count > 0 ? count : 0));
}

void Win32ClearAcceleratorResources() {
    AcceleratorResources& resources = Accelerators();
    std::lock_guard<std::mutex> guard(resources.lock);
    // Leaves loaded alone, so handles already given out keep working.
    resources.tables.clear();
}

int Win32PendingMessageCount() {
    auto queue = win32::CurrentThreadQueue();
    std::lock_guard<std::mutex> guard(queue->lock);
    return static_cast<int>(queue->posted.size());
}

void Win32ResetMessageQueue() {
    auto queue = win32::CurrentThreadQueue();
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->posted.clear();
        queue->quitPosted = false;
        queue->quitCode = 0;
    }
    // Toggle states and recorded key events belong to all threads and are not reset here.
    t_keyDown.fill(false);
}
