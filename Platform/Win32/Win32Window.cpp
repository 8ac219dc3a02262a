/*
 * Keeps an in-memory model of window classes, windows, display size, cursor and resource handles,
 * and answers the Win32 window calls from it. The shared state sits in one Desktop behind a single
 * non-recursive mutex, which the API functions take for themselves while the small lookup helpers
 * expect it to be held already. A class is registered first, CreateWindowExA copies its procedure
 * into a window record, and later calls find that record by handle. Calls that send messages copy
 * the procedure out and drop the lock first, because a procedure that called back in would
 * otherwise deadlock on the same mutex.
 */
#include "Platform/Win32/Win32Window.h"
#include "Platform/Win32/Win32Message.h"
#include "Platform/Win32/Win32WindowInternal.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Frame sizes of the headless display, in pixels.
constexpr int kCaptionHeight = 19;
constexpr int kMenuHeight = 19;
constexpr int kSizingFrame = 4;
constexpr int kFixedFrame = 3;
constexpr int kBorder = 1;
constexpr int kDefaultDisplayWidth = 1280;
constexpr int kDefaultDisplayHeight = 960;

// The name is held apart from info because registration clears the text pointers inside info.
// Entries live in a vector, so a pointer to one is good only until the next registration or
// removal, and must not be kept after the lock is released.
struct WindowClass {
    std::string name;
    WNDCLASSEXA info{};
};

// One row of the window table. The procedure is copied from the class at creation, so message
// delivery needs no class lookup. The visible flag and the WS_VISIBLE bit of style carry the same
// fact, and ShowWindow changes them together. The rect is the outer frame; the client area is
// derived from it on request.
struct Window {
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};
    bool visible = false;
    bool hasMenu = false;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    WNDPROC proc = nullptr;
    std::shared_ptr<win32::MessageQueue> queue;
};

struct Desktop {
    std::mutex lock;
    std::vector<WindowClass> classes;
    std::map<HWND, Window> windows;
    // Grows by 4 per window and is not wound back, so the handle of a destroyed window does not
    // come to mean a newer one.
    uintptr_t nextHandle = 0x10000;
    int displayWidth = kDefaultDisplayWidth;
    int displayHeight = kDefaultDisplayHeight;
    // Number of coming CreateWindowExA calls that are still to fail; each failure counts it down.
    int failCreations = 0;
    int menuOpens = 0;
    HCURSOR cursor = nullptr;
    int cursorCount = 0;
    std::map<std::string, uintptr_t> resourceHandles;
    uintptr_t nextResource = 0x20000;
};

Desktop& TheDesktop() {
    static Desktop* desktop = new Desktop; // outlives statics that close windows at exit
    return *desktop;
}

// Class names compare without regard to case, as in Windows. b must not be null.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Local classes are per module; a class of the same name in another module is
// a different class. A null instance stands for the executable.
HINSTANCE Module(HINSTANCE instance) { return instance ? instance : win32::ExecutableModule(); }

// Both sides go through Module, so a class registered with a null instance is found by the
// executable's own handle and the other way round. The caller holds the desktop lock.
WindowClass* FindClass(Desktop& desktop, const char* name, HINSTANCE instance) {
    for (WindowClass& entry : desktop.classes)
        if (SameName(entry.name, name) && Module(entry.info.hInstance) == Module(instance)) return &entry;
    return nullptr;
}

// CreateWindowExA takes a class of the given module, else one of any module.
WindowClass* FindClassForWindow(Desktop& desktop, const char* name, HINSTANCE instance) {
    // The module's own class has to win over one of the same name elsewhere; only when there is
    // none does registration order decide.
    if (WindowClass* own = FindClass(desktop, name, instance)) return own;
    for (WindowClass& entry : desktop.classes)
        if (SameName(entry.name, name)) return &entry;
    return nullptr;
}

Window* FindWindow(Desktop& desktop, HWND window) {
    auto found = desktop.windows.find(window);
    return found == desktop.windows.end() ? nullptr : &found->second;
}

// The frame around the client area, left/top/right/bottom insets.
RECT FrameInsets(DWORD style, bool menu) {
    // The frame styles are tested from thickest to thinnest and the first match sets all four
    // sides. WS_OVERLAPPEDWINDOW has both the sizing and the caption bits, so it gets 4, not 3.
    int side = 0;
    if (style & WS_THICKFRAME)
        side = kSizingFrame;
    else if (style & WS_DLGFRAME)
        side = kFixedFrame;
    else if (style & WS_BORDER)
        side = kBorder;
    RECT insets{side, side, side, side};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain test for
    // non-zero would give a caption to a window that only has a border. An overlapped window with
    // a menu ends with 4 + 19 + 19 = 42 at the top and 4 on the other sides.
    if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaptionHeight;
    if (menu) insets.top += kMenuHeight;
    return insets;
}

// Both registration calls end here. A null procedure is refused, and the rest of the code relies
// on that: a null result from WindowProcOf can then only mean that there is no such window.
ATOM RegisterClassRecord(const WNDCLASSEXA& info) {
    if (!info.lpszClassName || !info.lpfnWndProc) return 0;
    if (IS_INTRESOURCE(info.lpszClassName)) return 0; // atoms as names are not offered
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    if (FindClass(desktop, info.lpszClassName, info.hInstance)) return 0; // already registered
    WindowClass entry;
    entry.name = info.lpszClassName;
    entry.info = info;
    entry.info.lpszClassName = nullptr; // the caller's text need not outlive the call
    entry.info.lpszMenuName = nullptr;
    desktop.classes.push_back(std::move(entry));
    // The first class yields 0xC001, so success is never 0. The atom is not stored, and lookups go
    // by name only.
    return static_cast<ATOM>(0xC000 + desktop.classes.size());
}

// Builds a key from kind, module and name, and hands out one handle per distinct key. Icon number
// 32512 with a null instance becomes "icon:0:#32512", while the cursor of the same number has
// another key and so another handle. The name must not be null; the two callers check that.
HANDLE ResourceHandle(const char* kind, HINSTANCE instance, LPCSTR name) {
    std::string key = std::string(kind) + ":" + std::to_string(reinterpret_cast<uintptr_t>(instance)) + ":";
    // A numeric name is not a readable address, so it must be told apart before the loop walks the
    // text. Lowering the letters makes text names match in any case.
    if (IS_INTRESOURCE(name))
        key += "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    else
        for (const char* p = name; *p; ++p) key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    // try_emplace leaves an existing entry alone, so a repeated load returns the first handle and
    // uses up no number. New handles run 0x20000, 0x20010 and so on.
    auto [entry, added] = desktop.resourceHandles.try_emplace(key, desktop.nextResource);
    if (added) desktop.nextResource += 16;
    return reinterpret_cast<HANDLE>(entry->second);
}

} // namespace

// The shared pointer is copied under the lock, so the queue stays alive for the caller even if the
// window is destroyed right afterwards.
std::shared_ptr<win32::MessageQueue> win32::WindowQueue(HWND window) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    Window* entry = FindWindow(desktop, window);
    return entry ? entry->queue : nullptr;
}

// Returns the bare pointer with the lock already released, which is what lets DestroyWindow call
// the procedure directly.
WNDPROC win32::WindowProcOf(HWND window) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    Window* entry = FindWindow(desktop, window);
    return entry ? entry->proc : nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass) return 0;
    // Widens the older record to the extended one. Value initialisation leaves hIconSm null, the
    // one handle the older record has no field for.
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    info.style = windowClass->style;
    info.lpfnWndProc = windowClass->lpfnWndProc;
    info.cbClsExtra = windowClass->cbClsExtra;
    info.cbWndExtra = windowClass->cbWndExtra;
    info.hInstance = windowClass->hInstance;
    info.hIcon = windowClass->hIcon;
    info.hCursor = windowClass->hCursor;
    info.hbrBackground = windowClass->hbrBackground;
    info.lpszMenuName = windowClass->lpszMenuName;
    info.lpszClassName = windowClass->lpszClassName;
    return RegisterClassRecord(info);
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    // The size must match exactly; a caller that forgets to set cbSize gets 0.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA)) return 0;
    return RegisterClassRecord(*windowClass);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (!className || IS_INTRESOURCE(className)) return FALSE;
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    WindowClass* entry = FindClass(desktop, className, instance);
    if (!entry) return FALSE;
    // The lock is held from this scan to the erase, so no window of the class can be created in
    // between.
    for (const auto& [handle, window] : desktop.windows)
        if (SameName(window.className, className) && Module(window.instance) == Module(instance))
            return FALSE; // a window of the class still exists
    // The distance from the start of the vector turns the pointer into an index. Erasing shifts
    // the later entries down.
    desktop.classes.erase(desktop.classes.begin() + (entry - desktop.classes.data()));
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className || IS_INTRESOURCE(className)) return nullptr;
    Desktop& desktop = TheDesktop();
    HWND handle = nullptr;
    Window window;
    {
        std::lock_guard<std::mutex> guard(desktop.lock);
        // A forced failure is used up before the class is looked up, so it counts even for a call
        // that would have failed anyway. A null or numeric class name returned earlier and does
        // not use one up.
        if (desktop.failCreations > 0) {
            --desktop.failCreations;
            return nullptr;
        }
        WindowClass* windowClass = FindClassForWindow(desktop, className, instance);
        if (!windowClass) return nullptr;
        if (parent && !FindWindow(desktop, parent)) return nullptr;
        // CW_USEDEFAULT is the smallest int, so it has to be replaced before the rectangle is
        // summed. A default x also overrides y, and a default width also overrides height. On the
        // 1280 x 960 display the default size is 960 x 720.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = desktop.displayWidth * 3 / 4;
            height = desktop.displayHeight * 3 / 4;
        }
        window.className = windowClass->name;
        window.title = windowName ? windowName : "";
        // The window starts hidden whatever the caller asked for. If the bit and flag were set
        // here, the ShowWindow call at the end would see no change and send no WM_SHOWWINDOW.
        window.style = style & ~static_cast<DWORD>(WS_VISIBLE);
        window.exStyle = exStyle;
        window.rect = RECT{x, y, x + width, y + height};
        // For a child window the menu argument carries a control identifier in Win32, so it must
        // not add a menu bar to the frame.
        window.hasMenu = menu != nullptr && !(style & WS_CHILD);
        window.instance = instance;
        window.parent = parent;
        window.proc = windowClass->info.lpfnWndProc;
        window.queue = win32::CurrentThreadQueue();
        handle = reinterpret_cast<HWND>(desktop.nextHandle);
        desktop.nextHandle += 4;
        // The record enters the table before any message is sent, because the procedure may use
        // the handle while it handles WM_NCCREATE. The local copy stays valid for reading proc
        // once the lock is gone.
        desktop.windows.emplace(handle, window);
    }
    // Holds the position and size after defaults were filled in, but the caller's own style,
    // including WS_VISIBLE. It lives on this stack frame, so a procedure must copy what it wants
    // to keep.
    CREATESTRUCTA create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // A 0 from WM_NCCREATE ends the test at once, so WM_CREATE is not sent. Either refusal goes
    // through DestroyWindow, so the procedure still gets WM_DESTROY and WM_NCDESTROY to release
    // what it had set up.
    if (!window.proc(handle, WM_NCCREATE, 0, createParam) || window.proc(handle, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    WNDPROC proc = win32::WindowProcOf(window);
    if (!proc) return FALSE;
    // Both messages go out while the record is still in the table, so the procedure can still ask
    // for the title, rectangle or queue. Only then is the lock taken and the record erased. A
    // second call for the same handle finds no procedure and returns FALSE.
    proc(window, WM_DESTROY, 0, 0);
    proc(window, WM_NCDESTROY, 0, 0);
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    desktop.windows.erase(window);
    return TRUE;
}

BOOL IsWindow(HWND window) { return win32::WindowProcOf(window) != nullptr; }

// The value lies below 0x10000, where window handles begin, so it cannot collide with one.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x8000)); }

BOOL IsWindowVisible(HWND window) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    Window* entry = FindWindow(desktop, window);
    return entry && entry->visible;
}

// Any command but SW_HIDE counts as showing, SW_MINIMIZE included; size and position stay as they
// are. WM_SHOWWINDOW goes out only when visibility changes, so showing a visible window twice
// sends it once.
BOOL ShowWindow(HWND window, int command) {
    bool wasVisible = false;
    bool show = command != SW_HIDE;
    WNDPROC proc = nullptr;
    {
        Desktop& desktop = TheDesktop();
        std::lock_guard<std::mutex> guard(desktop.lock);
        Window* entry = FindWindow(desktop, window);
        if (!entry) return FALSE;
        wasVisible = entry->visible;
        entry->visible = show;
        if (show)
            entry->style |= WS_VISIBLE;
        else
            entry->style &= ~static_cast<DWORD>(WS_VISIBLE);
        proc = entry->proc;
    }
    if (wasVisible != show) proc(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    return wasVisible ? TRUE : FALSE;
}

// Nothing is painted, so this only reports whether the window exists.
BOOL UpdateWindow(HWND window) { return IsWindow(window); }

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
    bool show = false;
    bool hide = false;
    {
        Desktop& desktop = TheDesktop();
        std::lock_guard<std::mutex> guard(desktop.lock);
        Window* entry = FindWindow(desktop, window);
        if (!entry) return FALSE;
        RECT& rect = entry->rect;
        // The size is taken before the corner moves, since right and bottom are rebuilt from it.
        // Moving {10, 20, 110, 70} to 0, 0 with SWP_NOSIZE gives {0, 0, 100, 50}.
        LONG width = rect.right - rect.left;
        LONG height = rect.bottom - rect.top;
        if (!(flags & SWP_NOSIZE)) {
            width = cx;
            height = cy;
        }
        if (!(flags & SWP_NOMOVE)) {
            rect.left = x;
            rect.top = y;
        }
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        show = (flags & SWP_SHOWWINDOW) != 0;
        hide = (flags & SWP_HIDEWINDOW) != 0;
    }
    // ShowWindow takes the lock itself, so it has to wait until the block above has released it.
    // With both flags set the window ends hidden.
    if (show) ShowWindow(window, SW_SHOW);
    if (hide) ShowWindow(window, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    if (!rect) return FALSE;
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    Window* entry = FindWindow(desktop, window);
    if (!entry) return FALSE;
    *rect = entry->rect;
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    if (!rect) return FALSE;
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    Window* entry = FindWindow(desktop, window);
    if (!entry) return FALSE;
    RECT insets = FrameInsets(entry->style, entry->hasMenu);
    // The client area starts at 0, 0 and is the outer size less the frame. An overlapped window of
    // 960 x 720 with a menu has 960 - 8 = 952 by 720 - 42 - 4 = 674. A window smaller than its
    // frame gives 0, not a negative size.
    LONG width = entry->rect.right - entry->rect.left - insets.left - insets.right;
    LONG height = entry->rect.bottom - entry->rect.top - insets.top - insets.bottom;
    *rect = RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// The reverse of GetClientRect, built on the same insets so that the two agree. For a 640 x 480
// client area at the origin, an overlapped style without menu gives {-4, -23, 644, 484}.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD) {
    if (!rect) return FALSE;
    RECT insets = FrameInsets(style, menu != FALSE);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    if (!text || maxCount <= 0) return 0;
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    Window* entry = FindWindow(desktop, window);
    if (!entry) {
        text[0] = '\0';
        return 0;
    }
    // maxCount includes the terminator. A title "Editor" read with maxCount 4 gives "Edi" and
    // returns 3.
    size_t length = std::min(entry->title.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(text, entry->title.data(), length);
    text[length] = '\0';
    return static_cast<int>(length);
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    Window* entry = FindWindow(desktop, window);
    if (!entry) return FALSE;
    entry->title = text ? text : "";
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // CreateWindowExA takes 0 here as a refusal, so a procedure that passes everything on needs
    // TRUE to get its window.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F10) SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_MENU) SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR: SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam)); return 0;
    case WM_SYSCOMMAND:
        // Win32 reserves the low four bits of the command for itself, so they are masked off
        // before comparing. Closing goes through WM_CLOSE, which lets the window's own procedure
        // decide whether to be destroyed.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageA(window, WM_CLOSE, 0, 0);
        } else if ((wParam & 0xFFF0) == SC_KEYMENU) {
            // Headless, the menu opens and closes at once; tests count it.
            Desktop& desktop = TheDesktop();
            std::lock_guard<std::mutex> guard(desktop.lock);
            ++desktop.menuOpens;
        }
        return 0;
    default: (void)lParam; return 0;
    }
}

// Reports the same constants that FrameInsets uses, so sizes a caller works out from the metrics
// agree with GetClientRect. An index without a case gives 0.
int GetSystemMetrics(int index) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    switch (index) {
    case SM_CXSCREEN: return desktop.displayWidth;
    case SM_CYSCREEN: return desktop.displayHeight;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CYMENU: return kMenuHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kFixedFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    default: return 0;
    }
}

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* devMode) {
    if (device || !devMode) return FALSE;
    // Mode 0 is the single entry of the mode list; asking for 1 returns FALSE, which ends a loop
    // that counts modes upward.
    if (mode != ENUM_CURRENT_SETTINGS && mode != ENUM_REGISTRY_SETTINGS && mode != 0) return FALSE;
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    // The caller sets dmSize before the call, so it is carried across the clearing of the record.
    WORD size = devMode->dmSize;
    std::memset(devMode, 0, sizeof *devMode);
    devMode->dmSize = size;
    std::strcpy(devMode->dmDeviceName, "DISPLAY");
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    devMode->dmBitsPerPel = 32;
    devMode->dmPelsWidth = static_cast<DWORD>(desktop.displayWidth);
    devMode->dmPelsHeight = static_cast<DWORD>(desktop.displayHeight);
    devMode->dmDisplayFrequency = 60;
    return TRUE;
}

HGDIOBJ GetStockObject(int object) {
    // Only the addresses matter: each element gives one stock object a distinct, non-null handle
    // that lasts as long as the program. The contents are constant and must not be written through
    // the handle.
    static const int stock[NULL_BRUSH + 1] = {};
    if (object < 0 || object > NULL_BRUSH) return nullptr;
    return const_cast<int*>(&stock[object]);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    return ResourceHandle("icon", instance, name);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    return ResourceHandle("cursor", instance, name);
}

HCURSOR SetCursor(HCURSOR cursor) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    return std::exchange(desktop.cursor, cursor);
}

HCURSOR GetCursor() {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    return desktop.cursor;
}

// The count starts at 0 and may go below it; calls have to balance for the cursor to return to its
// earlier state.
int ShowCursor(BOOL show) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    return show ? ++desktop.cursorCount : --desktop.cursorCount;
}

// Takes effect for later metrics, mode queries and default window sizes. Existing windows keep
// their rectangles and get no message.
void Win32SetDisplaySize(int width, int height) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    desktop.displayWidth = width;
    desktop.displayHeight = height;
}

void Win32ResetDisplaySize() { Win32SetDisplaySize(kDefaultDisplayWidth, kDefaultDisplayHeight); }

bool Win32GetWindowInfo(HWND window, Win32WindowInfo* info) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    Window* entry = FindWindow(desktop, window);
    if (!entry || !info) return false;
    info->className = entry->className;
    info->title = entry->title;
    info->style = entry->style;
    info->exStyle = entry->exStyle;
    info->rect = entry->rect;
    info->visible = entry->visible;
    info->instance = entry->instance;
    info->parent = entry->parent;
    info->proc = entry->proc;
    return true;
}

// Looks only in the given module, without the fallback that window creation has. The name and menu
// pointers in the result are null because registration cleared them. A null info just asks whether
// the class exists.
bool Win32GetClassInfo(LPCSTR className, HINSTANCE instance, WNDCLASSEXA* info) {
    if (!className || IS_INTRESOURCE(className)) return false;
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    WindowClass* entry = FindClass(desktop, className, instance);
    if (!entry) return false;
    if (info) *info = entry->info;
    return true;
}

int Win32WindowCount() {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    return static_cast<int>(desktop.windows.size());
}

// Replaces the remaining count rather than adding to it, so 0 cancels failures not yet used.
void Win32FailWindowCreation(int count) {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    desktop.failCreations = count;
}

int Win32WindowMenuOpenCount() {
    Desktop& desktop = TheDesktop();
    std::lock_guard<std::mutex> guard(desktop.lock);
    return desktop.menuOpens;
}
