#pragma once
// TReverbEditDialog: the developer window for tuning the reverb sets of
// "reverb.ini" by ear. It lists the sets of the sound-effect manager's
// reverb bank, shows the seven base values of the selected set on vertical
// faders, plays every fader movement at once through the engine's FX
// reverb, draws the response of the two damping filters, and creates,
// deletes, saves and reverts sets. Static members only; the window lives on
// the thread that opened it.
//
// The set list and the selection name sets by their place in the bank, so
// that neither can point into storage the bank has given up (a new set may
// move the bank's storage, a revert replaces it).
#include <cstdint>

#include "Platform/Win32/windows.h"
#include "TarnBase/General/Strings/StringInt.h"

class TReverbParameters;

struct TReverbEditFaderParams {
    uint32_t mSliderID;
    uint32_t mValueTextID;
    uint32_t mLabelID;
    float mMinimum;
    float mMaximum;
    const char* mLabelText;
    const char* mFormat;
};

class TReverbEditFader {
public:
    static constexpr int kRange = 1000;

    void Setup(HWND dialog, const TReverbEditFaderParams& row);
    // The slider's value, also shown in the value text.
    float GetValue();
    void SetValue(float value);

    HWND mSlider = nullptr;
    HWND mLabel = nullptr;
    HWND mValueText = nullptr;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    float mValue = 1.0f;
    TString mLabelText;
    const char* mFormat = "%.3f";
    uint32_t mSliderID = 0;
    uint32_t mLabelID = 0;
    uint32_t mValueTextID = 0;
};

class TReverbEditDialog {
public:
    static constexpr int kFaders = 12;
    static constexpr int kBaseFaders = 7;
    enum : int {
        SetList = 2047,
        SaveButton = 2048,
        RevertButton = 2049,
        NewButton = 2050,
        DeleteButton = 2051,
        NameEdit = 2060,
        InputResponse = 2081,
        FDNResponse = 2082,
        InputDampingMode = 2083,
        FDNDampingMode = 2084,
        PanicButton = 2085,
    };
    static const TReverbEditFaderParams FaderIDs[kFaders];

    struct LTData {
        HWND mWindow = nullptr;
        uint8_t mCreated = 0;
        uint8_t mOpen = 0;
        uint8_t mUnsaved = 0;
        uint8_t mListDirty = 0;
        TReverbEditFader mFaders[kFaders];
        int mSelected = -1; // the selected set's place in the bank, -1 for none
    };
    static LTData Data;

    static void OpenDialog();
    static void CloseDialog();
    static bool IsOpen() { return Data.mOpen != 0; }
    static void Init();
    static int WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void UpdateReverbFromControls();
    static void UpdateToSelectedReverb();
    static void UpdateFromFaders();
    static void LoadReverbList();
    static void RedrawCustomDisplays();
    static void DrawFilterResponse(int type, float cutoff, float slope, HWND control);
    static void DrawVarianceResponse(int count, const float* values, HWND control);
    static void MakeNewReverb();
    static void DeleteReverb();
    static void Panic();
    static void ExternallySelectReverb(TReverbParameters* set);
    static void GetSelectedReverb();
    static void* GetSelectedCB(HWND control);
    static void* GetSelectedLB(HWND control);
    static void ActivateNameEdit();
    static bool FaderChanged(HWND slider);
    static bool CheckForDuplicateReverbs();
    // The selected set, or null.
    static TReverbParameters* Selected();

private:
    static void Command(int id, int notification);
    static bool Close();
    static void CommitControlsInto(TReverbParameters& set);
};
