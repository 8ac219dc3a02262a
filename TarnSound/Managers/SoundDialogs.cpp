// The sound toolbar and the control utilities of the tool dialogs.
#include "TarnSound/Managers/SoundDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TarnBase/General/Thread.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/SubBand/RealTimeSoundView.h"
#include "TarnSound/SubBand/SoundLibrary.h"

// Both fields start cleared. The flag goes up before the toolbar's thread exists and the window
// handle arrives later, in WM_INITDIALOG, so for a moment the toolbar can be open with a null
// window.
TSoundDialogs::LTData TSoundDialogs::Data;

namespace {
// One bar or fader position is 0.0001 of full scale, and 10000 still fits the 16-bit halves that
// PBM_SETRANGE packs its limits into.
constexpr int kFaderRange = 10000;

void SetText(HWND window, int id, const char* text) { SetDlgItemTextA(window, id, text); }

int TruncateToInt(double value) {
    if (!(value > -2147483648.0 && value < 2147483647.0)) return 0;
    return int(value);
}
} // namespace

HINSTANCE TSoundDialogs::Module() { return SfxManager.GetHMod(); }

// Registration comes first because the dialog is looked up by ID in the library's module. The
// error text is fetched straight after the failed call, before another system call can replace the
// last error.
HWND TSoundDialogs::CreateToolDialog(int templateID, DLGPROC procedure) {
    RegisterTemplates();
    HWND window = CreateDialogParamA(Module(), MAKEINTRESOURCEA(templateID), nullptr, procedure, 0);
    if (!window) FormatLastWindowsError();
    return window;
}

// --- Toolbar ---

bool TSoundDialogs::ToolbarWindowOpen() {
    // True from this function means only that the manager was initialised. The window itself
    // appears later, on the toolbar's thread, so a caller can't count on a window handle yet.
    if (!SfxManager.IsInitialised()) {
        MessageBoxA(nullptr, "SfxManager isn't initialised, probably sound isn't enabled..\nHave a nice day",
                    "Sound Toolbar!", MB_OK);
        return false;
    }
    if (Data.mToolbarOpen) return true;
    // Set before the thread starts: a thread that ends at once clears it.
    Data.mToolbarOpen = 1;
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID parameter) { return DWORD(ToolbarDialogThread(parameter)); }, nullptr, 0, nullptr);
    if (!thread)
        Data.mToolbarOpen = 0;
    else
        CloseHandle(thread); // the handle is not kept
    return true;
}

// The handle is loaded once, so the test and the send use the same window. SendMessage waits until
// the toolbar's thread has handled WM_CLOSE, but the open flag falls a little later, when the
// dialog's loop has ended. The sound view is stopped even when no toolbar is open.
void TSoundDialogs::ToolbarWindowClose() {
    HWND window = Data.mToolbarWindow.load();
    if (Data.mToolbarOpen && window) SendMessageA(window, WM_CLOSE, 0, 0);
    rtsoundview.Stop();
}

unsigned long TSoundDialogs::ToolbarDialogThread(void*) {
    SetThreadName(-1, "AudioTBar");
    CoInitialize(nullptr);
    RegisterTemplates();
    // This call runs the dialog's own message loop and returns after EndDialog, or at once if the
    // dialog can't be created. Either way the next line clears the flag, so the toolbar can be
    // opened again. The lambda only adapts the int result to the type Windows expects.
    DialogBoxParamA(
        Module(), MAKEINTRESOURCEA(ToolbarTemplate), nullptr,
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return INT_PTR(ToolbarWinProc(w, m, wp, lp)); }, 0);
    Data.mToolbarOpen = 0;
    return 0;
}

// Runs on the toolbar's thread. A result of 1 means the message was handled and 0 leaves it to the
// dialog manager; for WM_INITDIALOG, 1 lets the system set the initial focus.
int TSoundDialogs::ToolbarWinProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // Four refreshes a second; every text and bar is filled in by the timer, so they show the
        // template's contents until the first tick.
        SetTimer(window, 0, 250, nullptr);
        Data.mToolbarWindow = window;
        for (int bar : {FillBar, PeakBar}) {
            SendMessageA(GetDlgItem(window, bar), PBM_SETRANGE, 0, MAKELPARAM(0, kFaderRange));
            SendMessageA(GetDlgItem(window, bar), PBM_SETSTEP, 1, 0);
        }
        return 1;
    case WM_CLOSE:
        // EndDialog only marks the dialog to end once this procedure returns. The handle is
        // cleared here so that a later close request finds no window to send to.
        EndDialog(window, 0);
        Data.mToolbarWindow = nullptr;
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case RTViewButton: rtsoundview.Toggle(); return 1;
        case SpeakerTestButton: SfxManager.StartSpeakerTest(); return 1;
        case ResourceDumpButton: {
            // The dump runs inside this message, so the toolbar doesn't refresh until it returns;
            // the wait cursor covers that time and the earlier one is then put back.
            HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            SfxManager.ResourceDump();
            SetCursor(previous);
            return 1;
        }
        default: return 0;
        }
    case WM_TIMER: {
        char text[256];
        const int pending = SfxManager.GetPendingSoundsSize();
        // Channels is the difference of the other two counts. With a tags size of 11 and 4 pending
        // sounds the line reads "Sounds 4 Tags 10 Channels 6". Without an output device the rate
        // shows as 0.
        const int tags = SfxManager.GetTagsSize() - 1;
        TSubBandManagerOutputDevice* device = SubBandManager.GetOutputDevice();
        std::snprintf(text, sizeof(text), "Sounds %d Tags %d Channels %d Hz: %d", pending, tags, tags - pending,
                      device ? device->GetRealUpdateRate() : 0);
        SetText(window, ActiveText, text);
        if (TMixerSnapshot* snapshot = TMixer::LastSelectedSnapshot)
            std::snprintf(text, sizeof(text), "Mixer: %s", snapshot->mName.GetData());
        else
            std::snprintf(text, sizeof(text), "Mixer: None");
        SetText(window, MixerText, text);
        if (TMusicSegment* segment = SfxManager.GetMusic().GetCurrentPlayingSegment())
            std::snprintf(text, sizeof(text), "Music: %s", segment->mName.GetData());
        else
            std::snprintf(text, sizeof(text), "Music: None");
        SetText(window, MusicText, text);
        const TVector3& listener = SfxManager.GetListenerPosition();
        std::snprintf(text, sizeof(text), "Listener: %.2f,%.2f,%.2f", double(listener.x), double(listener.y),
                      double(listener.z));
        SetText(window, ListenerText, text);

        // This text stands unless both reverb IDs are non-zero and both are found in the bank. An
        // ID of 0 is not looked up, and one missing reverb is enough to keep the placeholder.
        std::snprintf(text, sizeof(text), "RVB0: <unknown>\nRVB1: <unknown>");
        if (TFXReverb* reverb = SubBandManager.GetEAXOutput()) {
            TReverbBank& bank = SfxManager.GetReverbBank();
            const TReverbParameters* first = reverb->GetFirstID() ? bank.FindReverb(reverb->GetFirstID()) : nullptr;
            const TReverbParameters* second = reverb->GetSecondID() ? bank.FindReverb(reverb->GetSecondID()) : nullptr;
            if (first && second)
                std::snprintf(text, sizeof(text), "Amount: %.3f RVB0: %s RVB1: %s", double(reverb->GetBlend()),
                              first->GetName().GetData(), second->GetName().GetData());
        }
        SetText(window, ReverbText, text);

        // The fill time is scaled to a fraction of one: 250000 becomes 0.25, which sets the bar to
        // 2500 and prints as 25.00 below.
        const double fill = double(SubBandManager.GetTimeSpentInFill_LastSecond()) / 1000000.0;
        SendMessageA(GetDlgItem(window, FillBar), PBM_SETPOS, WPARAM(TruncateToInt(fill * kFaderRange)), 0);
        const double peak = double(SubBandManager.GetTimeSpentInFill_PeakLastSecond()) / 1000000.0;
        // A peak of 0.0001 or less, at most one bar position, leaves the bar where it last stood.
        if (peak > 0.0001)
            SendMessageA(GetDlgItem(window, PeakBar), PBM_SETPOS, WPARAM(TruncateToInt(peak * kFaderRange)), 0);
        // The second line shows bytes in units of 1024, rounded down: 204800 prints as 200.
        std::snprintf(text, sizeof(text), "%.2f\n%d", fill * 100.0,
                      int(TBitStreamCache::GetStatistics().mBytesLastSecond.load() >> 10));
        SetText(window, FillText, text);
        return 0;
    }
    default: return 0;
    }
}

// --- Control utilities ---

namespace {
// The buffer is terminated before anything else, so a null control yields an empty string, which
// the number readers turn into 0. Size counts the terminator.
void ReadText(HWND control, char* buffer, int size) {
    buffer[0] = 0;
    if (control) GetWindowTextA(control, buffer, size);
}
} // namespace

// At most 19 characters are parsed. Parsing stops at the first character that doesn't fit a
// number, and text without a leading number gives 0.
float TSoundDialogs::GetEditBoxFloat(HWND control) {
    char text[20];
    ReadText(control, text, sizeof(text));
    return float(std::atof(text));
}

// The box keeps two decimals, so a value does not survive the round trip exactly: 0.126 is shown,
// and read back, as 0.13.
void TSoundDialogs::SetEditBoxFloat(HWND control, float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", double(value));
    SetWindowTextA(control, text);
}

int TSoundDialogs::GetEditBoxInt(HWND control) {
    char text[20];
    ReadText(control, text, sizeof(text));
    return std::atoi(text);
}

void TSoundDialogs::SetEditBoxInt(HWND control, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d", value);
    SetWindowTextA(control, text);
}

// No size is passed, so the caller's buffer must have room for 64 bytes. A null buffer is ignored.
void TSoundDialogs::GetEditBoxString(HWND control, char* buffer) {
    if (buffer) ReadText(control, buffer, 64);
}

void TSoundDialogs::SetEditBoxString(HWND control, const char* text) { SetWindowTextA(control, text); }

// A vertical track bar counts from the top down, so the position is turned over: position 2500
// gives 7500 * 0.0001 = 0.75.
float TSoundDialogs::GetFaderFloat(HWND control) {
    const int position = int(SendMessageA(control, TBM_GETPOS, 0, 0));
    return float(kFaderRange - position) * 0.0001f;
}

// The inverse of GetFaderFloat: 0.75 becomes 7500 and then position 2500. A value of 1.5 is held
// at 10000, the top, and not-a-number goes to the bottom as 0. TRUE makes the control redraw its
// slider.
void TSoundDialogs::SetFaderFloat(HWND control, float value) {
    const int p = std::clamp(TruncateToInt(double(value) * kFaderRange), 0, kFaderRange);
    SendMessageA(control, TBM_SETPOS, TRUE, LPARAM(kFaderRange - p));
}

// The third, indeterminate state of a check box reads as false.
bool TSoundDialogs::GetCheckBoxBool(HWND control) { return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TSoundDialogs::SetCheckBoxBool(HWND control, bool checked) {
    SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// An index of -1 is what the control reports when nothing is selected, so a caller can pass the
// selection straight in. Null also comes back for an item whose data is null.
void* TSoundDialogs::GetComboBoxData(HWND control, int index) {
    if (index == -1) return nullptr;
    const LRESULT data = SendMessageA(control, CB_GETITEMDATA, WPARAM(index), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<void*>(data);
}

// The control stores just the pointer value. The object stays the caller's and has to outlive its
// use through GetComboBoxData.
void TSoundDialogs::SetComboBoxData(HWND control, int index, void* data) {
    SendMessageA(control, CB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(data));
}

// An index of -1 clears the selection. The control sends no selection-change notice for a change
// made this way.
void TSoundDialogs::SelectComboBoxIndex(HWND control, int index) {
    SendMessageA(control, CB_SETCURSEL, WPARAM(index), 0);
}

void* TSoundDialogs::GetListBoxData(HWND control, int index) {
    if (index == -1) return nullptr;
    const LRESULT data = SendMessageA(control, LB_GETITEMDATA, WPARAM(index), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<void*>(data);
}

// For this message the control takes an index of -1 as every item in the list.
void TSoundDialogs::SetListBoxData(HWND control, int index, void* data) {
    SendMessageA(control, LB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(data));
}

// After the deletion the following item has the same index, so it becomes the selected one:
// removing item 2 of five selects the former item 3. Removing the last item leaves no item at that
// index to select.
void TSoundDialogs::RemoveListBoxItem(HWND control, int index) {
    if (index == -1) return;
    SendMessageA(control, LB_DELETESTRING, WPARAM(index), 0);
    SendMessageA(control, LB_SETCURSEL, WPARAM(index), 0);
}

namespace {
// The item's text, or empty when there is none.
std::string ItemText(HWND control, int index) {
    const LRESULT length = SendMessageA(control, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR || length < 0) return std::string();
    // The reported length leaves out the terminator that LB_GETTEXT writes, hence the extra byte,
    // which is trimmed off again afterwards.
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(control, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    return text;
}

// The text is read before the deletion destroys it. The target index counts positions in the list
// as it is after the deletion, and -1 appends. The selection uses the index the insertion returns,
// since -1 doesn't tell where the item landed.
void MoveItem(HWND control, int index, int to) {
    const std::string text = ItemText(control, index);
    SendMessageA(control, LB_DELETESTRING, WPARAM(index), 0);
    const LRESULT at = SendMessageA(control, LB_INSERTSTRING, WPARAM(to), reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(control, LB_SETCURSEL, WPARAM(at), 0);
}
} // namespace

void TSoundDialogs::MoveListBoxItemUp(HWND control, int index) {
    if (index == -1) return;
    // The first item goes back in at 0 and so stays first.
    MoveItem(control, index, index == 0 ? 0 : index - 1);
}

void TSoundDialogs::MoveListBoxItemDown(HWND control, int index) {
    if (index == -1) return;
    const int count = int(SendMessageA(control, LB_GETCOUNT, 0, 0));
    // With five items, item 2 is reinserted at 3, below the former item 3, which has moved up to
    // 2. Items 3 and 4 both end up last, so they are appended with -1.
    MoveItem(control, index, index < count - 2 ? index + 1 : -1);
}

void TSoundDialogs::AddEditBoxInt(HWND control, int step, int minimum, int maximum) {
    int value = GetEditBoxInt(control) + step;
    // Comparing with the larger of value and minimum lets the maximum win if the two limits cross.
    // With limits 0 and 100, a box at 98 stepped by 5 gives 103 and is written as 100.
    if (maximum < std::max(value, minimum))
        value = maximum;
    else if (value < minimum)
        value = minimum;
    SetEditBoxInt(control, value);
}

void TSoundDialogs::AddEditBoxFloat(HWND control, int step, float minimum, float maximum) {
    float value = GetEditBoxFloat(control) + float(step);
    // The maximum is applied last, so it wins over a larger minimum, as in AddEditBoxInt.
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    SetEditBoxFloat(control, value);
}

bool TSoundDialogs::UserSelectFilename(char* buffer, int size, TString initialDirectory) {
    if (!buffer || size <= 0) return false;
    // The chooser reads this buffer as its initial file name, so it has to start out empty.
    buffer[0] = 0;
    // The dialog record keeps a pointer into this string, which therefore has to live until the
    // chooser returns.
    const TFileObj::TFileName directory = ConvertPath(TFileObj::TFileName(initialDirectory.GetData()));
    // Pairs of label and pattern, each ended by a null. The list needs one more null at its end,
    // which the literal's own terminator supplies.
    static const char kFilters[] = "pcm files (*.pcm)\0*.pcm\0All files (*.*)\0*.*\0";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = nullptr;
    dialog.hInstance = Module();
    dialog.lpstrFilter = kFilters;
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = DWORD(size);
    dialog.lpstrInitialDir = directory.GetData();
    dialog.lpstrTitle = "Select PCM file";
    // Several files may be picked. One file comes back as a full path; several come back as the
    // directory followed by the bare names, separated by nulls and ended by two.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
    // False covers both a cancelled dialog and an error, such as a buffer too small for the
    // selection.
    return GetOpenFileNameA(&dialog) != FALSE;
}
