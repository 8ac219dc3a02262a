// The reverb editing window.
#include "TarnSound/Managers/ReverbEditDialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/Managers/SoundDialogs.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/ReverbParameters.h"
#include "TarnSound/SubBand/SoundLibrary.h"
#include "TarnSound/SubBand/SubBandFilter.h"

// The window's state is static and shared by the methods and the helpers below, so there is one
// reverb window at a time.
TReverbEditDialog::LTData TReverbEditDialog::Data;

// The first kBaseFaders rows must stay in the order of kBaseValues, which pairs them with the
// set's values by index; RedrawCustomDisplays also picks faders 2 and 3 by number. The later rows
// are set up and show their value when moved, but are not read into a set.
const TReverbEditFaderParams TReverbEditDialog::FaderIDs[kFaders] = {
    {2033, 2040, 2053, 2.0f, 100.0f, "Room\nSize", "%.1f\nMetres"},
    {2034, 2041, 2054, 0.0f, 60.0f, "Decay\nTime", "%.2f\nSeconds"},
    {2037, 2044, 2055, 0.0f, 1.0f, "Input\nDamping", "%.3f\n"},
    {2035, 2042, 2056, 0.0f, 1.0f, "FDN\nDamping", "%.3f\n"},
    {2036, 2043, 2057, 0.0f, 10.0f, "Channel\nSpread", "%.1f\n"},
    {2038, 2045, 2058, 0.0f, 1.0f, "Early\nLevel", "%.3f\n"},
    {2039, 2046, 2059, 0.0f, 1.0f, "Tail\nLevel", "%.3f\n"},
    {2052, 2074, 2061, 0.0f, 1.0f, "Room\nSize", "%.1f"},
    {2062, 2075, 2063, 0.0f, 1.0f, "Decay\nTime", "%.2f"},
    {2066, 2077, 2067, 0.0f, 1.0f, "Channel\nSpread", "%.1f"},
    {2070, 2079, 2071, 0.0f, 1.0f, "Early\nLevel", "%.3f"},
    {2072, 2080, 2073, 0.0f, 1.0f, "Tail\nLevel", "%.3f"},
};

namespace {
// The seven base values of a set, in fader order.
float TReverbParameters::*const kBaseValues[TReverbEditDialog::kBaseFaders] = {
    &TReverbParameters::mRoomSize,   &TReverbParameters::mReverbTime, &TReverbParameters::mInputDamping,
    &TReverbParameters::mFDNDamping, &TReverbParameters::mSpread,     &TReverbParameters::mEarlyLevel,
    &TReverbParameters::mTailLevel};

TReverbBank& Bank() { return SfxManager.GetReverbBank(); }

HWND Control(int id) { return GetDlgItem(TReverbEditDialog::Data.mWindow, id); }

// A set with the default values and the base faders' values, recomputed.
TReverbParameters FaderSet() {
    // Starting from the defaults gives the values without a base fader a defined state. Recompute
    // comes last, once the fader values are in.
    TReverbParameters set;
    set.SetDefaults();
    // GetValue also rewrites the fader's value text, so building a set refreshes the numbers in
    // the window.
    for (int i = 0; i < TReverbEditDialog::kBaseFaders; ++i)
        set.*kBaseValues[i] = TReverbEditDialog::Data.mFaders[i].GetValue();
    set.Recompute();
    return set;
}

// Compares addresses, not names: a set with equal contents stored outside the bank gives -1, and
// so does null.
int IndexOf(const TReverbParameters* set) {
    TReverbBank& bank = Bank();
    for (int i = 0; i < bank.GetReverbCount(); ++i)
        if (&bank.GetReverb(i) == set) return i;
    return -1;
}

// Item data is the set's place in the bank plus one, so that 0 means none.
int PlaceOfItem(void* data) { return int(reinterpret_cast<intptr_t>(data)) - 1; }
} // namespace

// --- Faders ---

void TReverbEditFader::Setup(HWND dialog, const TReverbEditFaderParams& row) {
    mSliderID = row.mSliderID;
    mValueTextID = row.mValueTextID;
    mLabelID = row.mLabelID;
    mMinimum = row.mMinimum;
    mMaximum = row.mMaximum;
    mFormat = row.mFormat;
    // An ID of 0 means the row has no such control. The handle is then null, and the methods below
    // skip it.
    mSlider = mSliderID ? GetDlgItem(dialog, int(mSliderID)) : nullptr;
    if (mSlider) {
        SendMessageA(mSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, kRange));
        SendMessageA(mSlider, TBM_SETPAGESIZE, 0, 100);
        SendMessageA(mSlider, TBM_SETTICFREQ, 100, 0);
    }
    mLabel = mLabelID ? GetDlgItem(dialog, int(mLabelID)) : nullptr;
    mValueText = mValueTextID ? GetDlgItem(dialog, int(mValueTextID)) : nullptr;
    mLabelText = row.mLabelText;
    if (mLabel) SetWindowTextA(mLabel, mLabelText.GetData());
}

float TReverbEditFader::GetValue() {
    const int position = mSlider ? int(SendMessageA(mSlider, TBM_GETPOS, 0, 0)) : 0;
    // A vertical slider has position 0 at the top, so the position is turned round to make up mean
    // more. On the 0 to 60 decay fader, a quarter of the way down gives 60 x 0.75 = 45.
    const float value = (mMaximum - mMinimum) * float(kRange - position) / float(kRange);
    if (mValueText) {
        char text[64];
        std::snprintf(text, sizeof(text), mFormat, double(value));
        SetWindowTextA(mValueText, text);
    }
    return value;
}

void TReverbEditFader::SetValue(float value) {
    if (mSlider) {
        float p = float(kRange) - value / (mMaximum - mMinimum) * float(kRange);
        // The clamp keeps the slider inside its range: 75 on the 0 to 60 decay fader gives p =
        // -0.25 x kRange, which becomes 0, the top. The negated test matters because a NaN fails
        // every ordered comparison and would otherwise reach the conversion to int.
        if (!(p >= 0.0f)) p = 0.0f; // below 0 or not a number
        if (p > float(kRange)) p = float(kRange);
        // The fraction is dropped, so GetValue can read back a slightly different value from the
        // one set. TBM_SETPOS sends no WM_VSCROLL, so moving a slider from code does not mark the
        // settings as unsaved.
        SendMessageA(mSlider, TBM_SETPOS, TRUE, LPARAM(int(p)));
    }
    if (mValueText) {
        char text[64];
        std::snprintf(text, sizeof(text), mFormat, double(value + mMinimum));
        SetWindowTextA(mValueText, text);
    }
}

// --- Window ---

void TReverbEditDialog::OpenDialog() {
    // mCreated is set once creation has succeeded, so a failed attempt can be repeated, while a
    // second call with the window open does nothing.
    if (Data.mCreated) return;
    if (TSoundDialogs::CreateToolDialog(TSoundDialogs::ReverbEditTemplate, [](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return INT_PTR(WinProc(w, m, wp, lp));
        }))
        Data.mCreated = 1;
}

void TReverbEditDialog::CloseDialog() {
    // Goes through WM_CLOSE so that Close can ask about unsaved changes; the window therefore
    // stays open if the user answers No.
    if (Data.mCreated && Data.mWindow) SendMessageA(Data.mWindow, WM_CLOSE, 0, 0);
}

// Needs Data.mWindow to be set already, as the faders and combo boxes are looked up through it.
void TReverbEditDialog::Init() {
    for (int i = 0; i < kFaders; ++i) Data.mFaders[i].Setup(Data.mWindow, FaderIDs[i]);
    static const char* const kModes[] = {"LowPass", "HighPass", "BandPass", "NotchReject"};
    for (int id : {int(InputDampingMode), int(FDNDampingMode)}) {
        HWND combo = Control(id);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        for (int mode = 0; mode < 4; ++mode) {
            // CB_ADDSTRING returns where the string ended up, which in a sorted combo box need not
            // be the end. The mode is attached to that item, so it stays right in either case.
            const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kModes[mode]));
            TSoundDialogs::SetComboBoxData(combo, int(at), reinterpret_cast<void*>(intptr_t(mode)));
        }
    }
}

int TReverbEditDialog::WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetTimer(window, 0, 500, nullptr);
        Data.mWindow = window;
        Data.mOpen = 1;
        Init();
        Data.mUnsaved = Data.mListDirty = 0;
        Data.mSelected = -1;
        // The selection starts on the set the mixer's reverb output refers to, and stays -1 when
        // there is no output or the bank does not hold that set.
        if (TFXReverb* reverb = SubBandManager.GetEAXOutput())
            Data.mSelected = IndexOf(Bank().FindReverb(reverb->GetSecondID()));
        UpdateToSelectedReverb();
        // Without a selection the sliders hold no set's values, and sending them would replace the
        // reverb being heard.
        if (Selected()) UpdateFromFaders();
        LoadReverbList();
        return 1;
    }
    case WM_TIMER: return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint marks the window's area as painted; without it the system would keep sending
        // WM_PAINT. The curves are drawn through the device contexts of their own controls.
        BeginPaint(window, &paint);
        RedrawCustomDisplays();
        EndPaint(window, &paint);
        return 1;
    }
    case WM_CLOSE: Close(); return 1;
    case WM_VSCROLL: {
        // For a slider lParam is its window handle. Scrolling that comes from no known fader
        // changes nothing and leaves the unsaved flag alone.
        if (!FaderChanged(reinterpret_cast<HWND>(lParam))) return 0;
        Data.mUnsaved = 1;
        UpdateFromFaders();
        RedrawCustomDisplays();
        return 0;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // A control handled in Command must also be listed here, or its messages never get there.
        if (id != SetList && id != SaveButton && id != RevertButton && id != NewButton && id != DeleteButton &&
            id != NameEdit && id != InputDampingMode && id != FDNDampingMode && id != PanicButton)
            return 0;
        Command(id, HIWORD(wParam));
        return 1;
    }
    default: return 0;
    }
}

bool TReverbEditDialog::Close() {
    if (Data.mUnsaved &&
        MessageBoxA(Data.mWindow,
                    "You've changed some settings that haven't been saved yet.. Do you wish to discard the changes?",
                    "Unsaved changes!", MB_YESNO) == IDNO)
        return false;
    // Kept in a local because Data.mWindow is cleared before DestroyWindow, so messages that
    // arrive during the destruction no longer find a window in Data.
    HWND window = Data.mWindow;
    EndDialog(window, 0);
    Data.mOpen = Data.mCreated = 0;
    Data.mWindow = nullptr;
    DestroyWindow(window);
    return true;
}

void TReverbEditDialog::Command(int id, int notification) {
    switch (id) {
    case SetList:
        if (notification == CBN_DROPDOWN) {
            // Commits the edits first, so that a list refilled here shows the name as it now
            // stands in the edit box.
            UpdateReverbFromControls();
            if (Data.mListDirty) LoadReverbList();
        } else if (notification == CBN_SELCHANGE) {
            // The edits must go into the old set before GetSelectedReverb moves the selection. The
            // other way round, the old name and fader values would overwrite the set just chosen.
            UpdateReverbFromControls();
            GetSelectedReverb();
            UpdateToSelectedReverb();
            UpdateFromFaders();
            RedrawCustomDisplays();
        }
        break;
    case SaveButton:
        // WriteReverbs saves the bank, so what the controls show has to be in it first.
        UpdateReverbFromControls();
        if (Bank().WriteReverbs()) {
            UpdateToSelectedReverb();
            UpdateFromFaders();
            // Cleared last: writing the name edit in UpdateToSelectedReverb sends EN_CHANGE, which
            // sets the flag again.
            Data.mUnsaved = 0;
        } else {
            MessageBoxA(Data.mWindow,
                        "Something stopped us saving out reverb.ini. You must have it checked out of perforce if you "
                        "are going to save it.",
                        "Save reverb settings", MB_OK);
        }
        break;
    case RevertButton: {
        Data.mUnsaved = 0;
        // The bank's storage is replaced: find the selection again by name.
        const TReverbParameters* selected = Selected();
        const TString name = selected ? selected->GetName() : TString();
        Bank().ReadReverbs();
        // After ReadReverbs the old pointer is good for nothing but this null test; the name was
        // taken while the set still existed.
        Data.mSelected = selected ? IndexOf(Bank().FindReverb(name)) : -1;
        LoadReverbList();
        UpdateToSelectedReverb();
        UpdateFromFaders();
        RedrawCustomDisplays();
        break;
    }
    case NewButton:
        // The combo box does not hold the new set yet. With mListDirty set, it is refilled when
        // the name edit, which gets the focus here, loses it again, or when the list is dropped
        // down.
        Data.mUnsaved = Data.mListDirty = 1;
        MakeNewReverb();
        ActivateNameEdit();
        break;
    case DeleteButton:
        Data.mUnsaved = 1;
        DeleteReverb();
        break;
    case NameEdit:
        if (notification == EN_CHANGE) {
            Data.mUnsaved = Data.mListDirty = 1;
        } else if (notification == EN_KILLFOCUS && Data.mListDirty) {
            LoadReverbList();
        }
        break;
    case InputDampingMode:
    case FDNDampingMode:
        if (notification == CBN_SELCHANGE) {
            Data.mUnsaved = 1;
            UpdateFromFaders();
            RedrawCustomDisplays();
        }
        break;
    case PanicButton:
        Data.mUnsaved = 1;
        Panic();
        RedrawCustomDisplays();
        break;
    default: break;
    }
}

// Checks the index against the bank on each call, so a selection of -1 or one past the end gives
// null. The pointer leads into the bank's storage and must not be kept across a call that changes
// the bank.
TReverbParameters* TReverbEditDialog::Selected() {
    return Data.mSelected >= 0 && Data.mSelected < Bank().GetReverbCount() ? &Bank().GetReverb(Data.mSelected)
                                                                           : nullptr;
}

void TReverbEditDialog::CommitControlsInto(TReverbParameters& set) {
    char name[255];
    name[0] = 0;
    // Takes at most 254 characters and cuts off the rest. The buffer starts out empty, so a failed
    // read gives an empty name.
    GetDlgItemTextA(Data.mWindow, NameEdit, name, sizeof(name));
    set.SetName(name);
    for (int i = 0; i < kBaseFaders; ++i) set.*kBaseValues[i] = Data.mFaders[i].GetValue();
    set.Recompute();
}

void TReverbEditDialog::UpdateReverbFromControls() {
    if (TReverbParameters* set = Selected()) CommitControlsInto(*set);
}

void TReverbEditDialog::UpdateToSelectedReverb() {
    TReverbParameters* set = Selected();
    // With nothing selected, the controls keep what they show.
    if (!set) return;
    SetDlgItemTextA(Data.mWindow, NameEdit, set->GetName().GetData());
    for (int i = 0; i < kBaseFaders; ++i) Data.mFaders[i].SetValue(set->*kBaseValues[i]);
}

// Makes an edit audible at once without touching the bank; the selected set gets the values when
// UpdateReverbFromControls commits them. Without a reverb output nothing is sent.
void TReverbEditDialog::UpdateFromFaders() {
    const TReverbParameters set = FaderSet();
    if (TFXReverb* reverb = SubBandManager.GetEAXOutput()) reverb->SetReverb(set);
}

// Puts the default set on the output and the faders but leaves the bank alone: the selected set
// takes these values at the next commit.
void TReverbEditDialog::Panic() {
    TReverbParameters set;
    set.SetDefaults();
    set.Recompute();
    if (TFXReverb* reverb = SubBandManager.GetEAXOutput()) reverb->SetReverb(set);
    for (int i = 0; i < kBaseFaders; ++i) Data.mFaders[i].SetValue(set.*kBaseValues[i]);
}

void TReverbEditDialog::LoadReverbList() {
    HWND list = Control(SetList);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    TReverbBank& bank = Bank();
    for (int i = 0; i < bank.GetReverbCount(); ++i) {
        const LRESULT at =
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bank.GetReverb(i).GetName().GetData()));
        // The item carries its place plus one, because its position in the box may differ from its
        // place in the bank. Place 2 is stored as 3 and PlaceOfItem turns it back into 2.
        TSoundDialogs::SetComboBoxData(list, int(at), reinterpret_cast<void*>(intptr_t(i + 1)));
    }
    Data.mListDirty = 0;
    const int count = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
    // When no item matches, as with a selection of -1, the first one is shown while Data.mSelected
    // stays as it is. An empty box gets -1.
    int item = 0;
    for (int i = 0; i < count; ++i)
        if (PlaceOfItem(TSoundDialogs::GetComboBoxData(list, i)) == Data.mSelected) item = i;
    TSoundDialogs::SelectComboBoxIndex(list, count ? item : -1);
}

void TReverbEditDialog::MakeNewReverb() {
    TReverbParameters set;
    CommitControlsInto(set);
    Bank().AddReverb(set);
    // Relies on AddReverb putting the set at the end of the bank.
    Data.mSelected = Bank().GetReverbCount() - 1;
}

void TReverbEditDialog::DeleteReverb() {
    TReverbParameters* selected = Selected();
    TReverbBank& bank = Bank();
    if (selected && bank.GetReverbCount() > 0) {
        int found = -1;
        for (int i = 0; i < bank.GetReverbCount() && found < 0; ++i)
            if (std::strcmp(bank.GetReverb(i).GetName().GetData(), selected->GetName().GetData()) == 0) found = i;
        if (found < 0) {
            LoadReverbList();
            UpdateToSelectedReverb();
            UpdateFromFaders();
            return;
        }
        bank.RemoveReverb(found);
        // Removing a set shifts the places behind it, so the old index could now mean another set.
        // With -1 the controls keep their values, and UpdateFromFaders below goes on sending them
        // to the output.
        Data.mSelected = -1;
    }
    LoadReverbList();
    UpdateToSelectedReverb();
    UpdateFromFaders();
}

void TReverbEditDialog::ExternallySelectReverb(TReverbParameters* set) {
    const uint8_t unsaved = Data.mUnsaved;
    // Pending edits belong to the set selected until now, so they are committed before the
    // selection moves.
    if (unsaved) UpdateReverbFromControls();
    Data.mSelected = IndexOf(set);
    LoadReverbList();
    UpdateToSelectedReverb();
    UpdateFromFaders();
    // Filling the name edit sends EN_CHANGE, which marks the settings as unsaved. Merely selecting
    // a set is no edit, so the flag goes back to what it was.
    Data.mUnsaved = unsaved;
}

void TReverbEditDialog::GetSelectedReverb() {
    const int place = PlaceOfItem(GetSelectedCB(Control(SetList)));
    // No current item, or one without data, comes out as place -1 and leaves the selection
    // unchanged.
    if (place >= 0 && place < Bank().GetReverbCount()) Data.mSelected = place;
}

void* TReverbEditDialog::GetSelectedCB(HWND control) {
    const LRESULT current = SendMessageA(control, CB_GETCURSEL, 0, 0);
    return current == CB_ERR ? nullptr : TSoundDialogs::GetComboBoxData(control, int(current));
}

void* TReverbEditDialog::GetSelectedLB(HWND control) {
    const LRESULT current = SendMessageA(control, LB_GETCURSEL, 0, 0);
    return current == LB_ERR ? nullptr : TSoundDialogs::GetListBoxData(control, int(current));
}

void TReverbEditDialog::ActivateNameEdit() { SetFocus(Control(NameEdit)); }

bool TReverbEditDialog::FaderChanged(HWND slider) {
    // A fader without a slider holds a null handle, which a null argument would match in the loop
    // below.
    if (!slider) return false;
    for (TReverbEditFader& fader : Data.mFaders)
        if (fader.mSlider == slider) {
            fader.mValue = fader.GetValue();
            return true;
        }
    return false;
}

bool TReverbEditDialog::CheckForDuplicateReverbs() {
    const TReverbParameters* selected = Selected();
    TReverbBank& bank = Bank();
    if (!selected || bank.GetReverbCount() == 0) return false;
    for (int i = 0; i < bank.GetReverbCount(); ++i)
        if (std::strcmp(bank.GetReverb(i).GetName().GetData(), selected->GetName().GetData()) == 0) return true;
    return false;
}

// --- Drawing ---

void TReverbEditDialog::RedrawCustomDisplays() {
    float values[kBaseFaders];
    for (int i = 0; i < kBaseFaders; ++i) values[i] = Data.mFaders[i].GetValue();
    // More damping means a lower cutoff: a damping of 0.25 draws the curve for a cutoff of 0.75.
    DrawFilterResponse(0, 1.0f - values[2], 1.0f, Control(InputResponse));
    DrawFilterResponse(0, 1.0f - values[3], 1.0f, Control(FDNResponse));
}

namespace {
// Clears the control's area to white and leaves the pen black; returns its
// device context and size.
HDC ClearArea(HWND control, int& w, int& h) {
    RECT rect{};
    GetWindowRect(control, &rect);
    w = rect.right - rect.left;
    h = rect.bottom - rect.top;
    HDC dc = GetDC(control);
    // With R2_WHITE the rectangle comes out white whatever pen and brush are selected, and with
    // R2_BLACK the lines that follow come out black. The caller must give the device context back
    // with ReleaseDC.
    SetROP2(dc, R2_WHITE);
    Rectangle(dc, 1, 1, w - 1, h - 1);
    SetROP2(dc, R2_BLACK);
    return dc;
}
} // namespace

void TReverbEditDialog::DrawFilterResponse(int type, float cutoff, float slope, HWND control) {
    if (!control) return;
    TSubBandFilter filter;
    filter.SetType(type);
    TSubBandFilter::SetBandCount(TSubBandFilter::kMaxBands);
    filter.SetCutoff(cutoff < 0.0f ? 0.0f : cutoff);
    filter.SetSlope(slope < 0.0f ? 0.0f : slope);
    filter.Update();
    const float* gains = filter.GetBandGains();
    int w = 0, h = 0;
    HDC dc = ClearArea(control, w, h);
    // The factor is about 1/31, so band 0 is drawn at x 1 and band 31 at about the right edge.
    const float xs = float(w - 1) * 0.032258064f;
    const float ys = float(h - 3);
    for (int i = 0; i < TSubBandFilter::kMaxBands; ++i) {
        const int x = int(float(i) * xs) + 1;
        // Screen y grows downwards, so the gain is subtracted. At a height of 103, ys is 100: gain
        // 1 gives y 1, gain 0.25 gives 76 and gain 0 gives 101.
        const int y = int(ys - ys * gains[i]) + 1;
        if (i == 0)
            MoveToEx(dc, x, y, nullptr);
        else
            LineTo(dc, x, y);
    }
    ReleaseDC(control, dc);
}

void TReverbEditDialog::DrawVarianceResponse(int count, const float* values, HWND control) {
    if (!control || !values || count <= 0) return;
    int w = 0, h = 0;
    HDC dc = ClearArea(control, w, h);
    // Each value gets an equal share of the width and is drawn as a level line, not joined to its
    // neighbours. With a width of 101 and four values the step is 25, so value 1 runs from x 26 to
    // 51.
    const float step = float(w - 1) / float(count);
    const float ys = float(h - 3);
    for (int i = 0; i < count; ++i) {
        const int y = int(ys - ys * values[i]) + 1;
        MoveToEx(dc, int(float(i) * step + 1.0f), y, nullptr);
        LineTo(dc, int(float(i) * step + step + 1.0f), y);
    }
    ReleaseDC(control, dc);
}
