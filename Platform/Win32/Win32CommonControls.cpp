/*
 * Keeps the state of headless track bars, progress bars, buttons, list boxes and combo boxes, and
 * answers the messages that read or change it. Registration ties each class name to a procedure,
 * which finds the window's record under one shared mutex and passes messages it doesn't handle to
 * Finish. List and combo boxes first translate their message numbers into one common set, so
 * HandleList serves both. Timers and focus are plain records in the same state, and WM_NCDESTROY
 * drops what is held for a window.
 */
#include "Platform/Win32/Win32CommonControls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Win32/Win32CommonControlsInternal.h"

namespace {

struct Item {
    std::string text;
    LPARAM data = 0;
};

// One record type serves the five classes, each using its own fields. A selection of -1 means that
// no item is selected.
struct Control {
    int check = BST_UNCHECKED;
    int low = 0, high = 100, position = 0, page = 0, ticks = 0, step = 10;
    std::vector<Item> items;
    int selection = -1;
};

struct State {
    std::mutex lock;
    std::map<HWND, Control> controls;
    std::map<std::pair<HWND, UINT_PTR>, UINT> timers;
    HWND focus = nullptr;
};

State& TheState() {
    static State* state = new State; // outlives statics that close windows at exit
    return *state;
}

// Creates a default record on first use, so a window needs no setup message. The caller must hold
// s.lock, since the map may grow.
Control& ControlOf(State& s, HWND window) { return s.controls[window]; }

bool IsSorted(HWND window) {
    Win32WindowInfo info;
    return Win32GetWindowInfo(window, &info) && (info.style & (LBS_SORT | CBS_SORT)) != 0;
}

// Without this, a later window given the same handle value would start with the old one's items,
// timers and check mark.
void Forget(HWND window) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.controls.erase(window);
    // erase returns the element that follows, because an erased iterator can't be advanced.
    for (auto it = s.timers.begin(); it != s.timers.end();)
        it = it->first.first == window ? s.timers.erase(it) : std::next(it);
    if (s.focus == window) s.focus = nullptr;
}

// Must be called without s.lock held: Forget takes that mutex, which isn't recursive. This is why
// the procedures end the guard's block before they come here.
LRESULT Finish(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) Forget(window);
    return Win32PlainControlProc(window, message, wParam, lParam);
}

LRESULT CALLBACK TrackBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = TheState();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        Control& c = ControlOf(s, window);
        switch (message) {
        case TBM_GETPOS: return c.position;
        case TBM_GETRANGEMIN: return c.low;
        case TBM_GETRANGEMAX: return c.high;
        case TBM_GETPAGESIZE: return c.page;
        // std::clamp needs a lower bound that isn't above the upper one. Taking the larger of low
        // and high ensures this for a reversed range: with low 10 and high 5 the position becomes
        // 10.
        case TBM_SETPOS: c.position = std::clamp(int(lParam), c.low, std::max(c.low, c.high)); return 0;
        case TBM_SETRANGE:
            // The casts to short keep negative bounds: a low word of 0xFFF6 becomes -10, not
            // 65526.
            c.low = short(LOWORD(lParam));
            c.high = short(HIWORD(lParam));
            // A narrower range pulls the position in: 80 becomes 50 when the range shrinks to 0 to
            // 50.
            c.position = std::clamp(c.position, c.low, std::max(c.low, c.high));
            return 0;
        case TBM_SETTICFREQ: c.ticks = int(wParam); return 0;
        case TBM_SETPAGESIZE: {
            const int previous = c.page;
            c.page = int(lParam);
            return previous;
        }
        default: break;
        }
    }
    return Finish(window, message, wParam, lParam);
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = TheState();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        Control& c = ControlOf(s, window);
        const int previous = c.position;
        switch (message) {
        case PBM_SETRANGE:
            // The words are read unsigned here, so bounds run from 0 to 65535, while
            // PBM_SETRANGE32 takes full signed values. Neither moves the position; the next
            // PBM_SETPOS is clamped to the new range.
            c.low = LOWORD(lParam);
            c.high = HIWORD(lParam);
            return MAKELPARAM(previous, 0);
        case PBM_SETRANGE32:
            c.low = int(wParam);
            c.high = int(lParam);
            return 0;
        case PBM_SETPOS: c.position = std::clamp(int(wParam), c.low, std::max(c.low, c.high)); return previous;
        case PBM_SETSTEP: c.step = int(wParam); return 0;
        case PBM_GETPOS: return c.position;
        case PBM_GETRANGE: return wParam ? c.low : c.high;
        default: break;
        }
    }
    return Finish(window, message, wParam, lParam);
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = TheState();
    if (message == BM_GETCHECK || message == BM_SETCHECK) {
        std::lock_guard<std::mutex> guard(s.lock);
        Control& c = ControlOf(s, window);
        if (message == BM_GETCHECK) return c.check;
        c.check = int(wParam);
        return 0;
    }
    return Finish(window, message, wParam, lParam);
}

// The messages list boxes and combo boxes share, by list-box number.
enum TListMessage { Add, Insert, Delete, Reset, SetSel, GetSel, GetText, GetTextLength, Count, GetData, SetData, None };

LRESULT HandleList(HWND window, TListMessage kind, WPARAM wParam, LPARAM lParam) {
    // Asked before the lock is taken, so the window lookup doesn't run with this state locked.
    const bool sorted = kind == Add && IsSorted(window);
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Control& c = ControlOf(s, window);
    // Taken before the switch, so count and valid describe the list as it was before any change.
    const int count = int(c.items.size());
    const int index = int(wParam);
    const bool valid = index >= 0 && index < count;
    switch (kind) {
    case Add: {
        Item item{lParam ? reinterpret_cast<const char*>(lParam) : "", 0};
        // An item goes after those that compare equal, ignoring case: adding "b" to "A", "B", "C"
        // gives index 2. The search relies on the items already being in that order.
        auto at = c.items.end();
        if (sorted)
            at = std::upper_bound(c.items.begin(), c.items.end(), item, [](const Item& a, const Item& b) {
                return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
            });
        const auto inserted = c.items.insert(at, item);
        return LRESULT(inserted - c.items.begin());
    }
    case Insert: {
        Item item{lParam ? reinterpret_cast<const char*>(lParam) : "", 0};
        // An index of -1 or one beyond the end appends: with 3 items, 7 becomes 3.
        const int at = index < 0 || index > count ? count : index;
        c.items.insert(c.items.begin() + at, item);
        return at;
    }
    case Delete:
        if (!valid) return LB_ERR;
        c.items.erase(c.items.begin() + index);
        // The selection follows its item: with 3 selected, deleting 1 makes it 2, and deleting 3
        // itself leaves none.
        if (c.selection == index)
            c.selection = -1;
        else if (c.selection > index)
            --c.selection;
        return count - 1;
    case Reset:
        c.items.clear();
        c.selection = -1;
        return 0;
    // An invalid index, -1 included, clears the selection and still answers LB_ERR.
    case SetSel: c.selection = valid ? index : -1; return valid ? index : LB_ERR;
    case GetSel: return c.selection;
    case GetText:
        if (!valid) return LB_ERR;
        // Copies the terminator as well, so the caller's buffer must hold one more than the length
        // returned below.
        if (lParam) std::strcpy(reinterpret_cast<char*>(lParam), c.items[size_t(index)].text.c_str());
        return LRESULT(c.items[size_t(index)].text.size());
    case GetTextLength: return valid ? LRESULT(c.items[size_t(index)].text.size()) : LB_ERR;
    case Count: return count;
    case GetData: return valid ? c.items[size_t(index)].data : LB_ERR;
    case SetData:
        if (!valid) return LB_ERR;
        c.items[size_t(index)].data = lParam;
        return 0;
    case None: break;
    }
    return 0;
}

// None sends a message on to Finish instead of to the list.
TListMessage ListBoxKind(UINT message) {
    switch (message) {
    case LB_ADDSTRING: return Add;
    case LB_INSERTSTRING: return Insert;
    case LB_DELETESTRING: return Delete;
    case LB_RESETCONTENT: return Reset;
    case LB_SETCURSEL: return SetSel;
    case LB_GETCURSEL: return GetSel;
    case LB_GETTEXT: return GetText;
    case LB_GETTEXTLEN: return GetTextLength;
    case LB_GETCOUNT: return Count;
    case LB_GETITEMDATA: return GetData;
    case LB_SETITEMDATA: return SetData;
    default: return None;
    }
}

TListMessage ComboBoxKind(UINT message) {
    switch (message) {
    case CB_ADDSTRING: return Add;
    case CB_DELETESTRING: return Delete;
    case CB_RESETCONTENT: return Reset;
    case CB_SETCURSEL: return SetSel;
    case CB_GETCURSEL: return GetSel;
    case CB_GETLBTEXT: return GetText;
    case CB_GETCOUNT: return Count;
    case CB_GETITEMDATA: return GetData;
    case CB_SETITEMDATA: return SetData;
    default: return None;
    }
}

LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const TListMessage kind = ListBoxKind(message);
    return kind != None ? HandleList(window, kind, wParam, lParam) : Finish(window, message, wParam, lParam);
}

LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const TListMessage kind = ComboBoxKind(message);
    return kind != None ? HandleList(window, kind, wParam, lParam) : Finish(window, message, wParam, lParam);
}

} // namespace

void Win32RegisterCommonControlClasses() {
    const std::pair<const char*, WNDPROC> classes[] = {{TRACKBAR_CLASSA, TrackBarProc},
                                                       {PROGRESS_CLASSA, ProgressProc},
                                                       {"Button", ButtonProc},
                                                       {"ListBox", ListBoxProc},
                                                       {"ComboBox", ComboBoxProc}};
    // Must run before a window of one of these classes is created, as creation looks the class up
    // by name.
    for (const auto& entry : classes) {
        WNDCLASSA info{};
        info.lpfnWndProc = entry.second;
        info.lpszClassName = entry.first;
        RegisterClassA(&info);
    }
}

void InitCommonControls() {}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void*) {
    if (!window) return 0;
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Setting the same window and id again replaces the interval instead of adding a timer. The
    // interval is just recorded: nothing here counts it down or sends WM_TIMER.
    s.timers[{window, id}] = milliseconds;
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Killing the same timer twice gives TRUE, then FALSE.
    return s.timers.erase({window, id}) ? TRUE : FALSE;
}

// 0 means no such timer, though one set with an interval of 0 reads the same.
UINT Win32TimerInterval(HWND window, UINT_PTR id) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto found = s.timers.find({window, id});
    return found == s.timers.end() ? 0 : found->second;
}

// Records the handle unchecked and sends no focus messages; null clears the focus. Forget clears
// it too when the focused window is destroyed.
HWND SetFocus(HWND window) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    HWND previous = s.focus;
    s.focus = window;
    return previous;
}

HWND GetFocus() {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.focus;
}
