#pragma once
// The sound library's developer windows: the sound toolbar (TSoundDialogs),
// the levels view (TLevelsDialog) and the control utilities the tool
// dialogs share. Plain dialogs built from the library's own templates; each
// class has static members only, its state in the static record Data.
//
// The toolbar runs on a thread of its own ("AudioTBar"); the levels view
// lives on the thread that opened it, which dispatches its messages. Neither
// ever waits for a person: a modal dialog ends when its procedure does.
#include <atomic>
#include <cstdint>

#include "Platform/Win32/windows.h"
#include "TarnBase/General/Strings/StringInt.h"

class TSoundDialogs {
public:
    // Dialog templates and control IDs of the toolbar.
    enum : int { ToolbarTemplate = 173, LevelsTemplate = 197, ReverbEditTemplate = 199 };
    enum : int {
        RTViewButton = 1747,
        SpeakerTestButton = 1756,
        ResourceDumpButton = 1758,
        ActiveText = 1808,
        MixerText = 1809,
        MusicText = 1810,
        ListenerText = 1812,
        ReverbText = 1813,
        FillBar = 2082,
        FillText = 2083,
        PeakBar = 2084,
    };

    // Written by the toolbar's thread and read by others: whole, atomic.
    struct LTData {
        std::atomic<uint8_t> mToolbarOpen{0};
        std::atomic<HWND> mToolbarWindow{nullptr};
    };
    static LTData Data;

    static bool ToolbarWindowOpen();
    static void ToolbarWindowClose();
    static unsigned long ToolbarDialogThread(void* parameter);
    static int ToolbarWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // --- Control utilities; each takes the control's window first ---
    static float GetEditBoxFloat(HWND control);
    static void SetEditBoxFloat(HWND control, float value);
    static int GetEditBoxInt(HWND control);
    static void SetEditBoxInt(HWND control, int value);
    // Copies at most 64 characters, the terminator included.
    static void GetEditBoxString(HWND control, char* buffer);
    static void SetEditBoxString(HWND control, const char* text);
    // A track bar of 0 to 10000 with 1.0 at the top.
    static float GetFaderFloat(HWND control);
    static void SetFaderFloat(HWND control, float value);
    static bool GetCheckBoxBool(HWND control);
    static void SetCheckBoxBool(HWND control, bool checked);
    static void* GetComboBoxData(HWND control, int index);
    static void SetComboBoxData(HWND control, int index, void* data);
    static void SelectComboBoxIndex(HWND control, int index);
    static void* GetListBoxData(HWND control, int index);
    static void SetListBoxData(HWND control, int index, void* data);
    static void RemoveListBoxItem(HWND control, int index);
    static void MoveListBoxItemUp(HWND control, int index);
    static void MoveListBoxItemDown(HWND control, int index);
    static void AddEditBoxInt(HWND control, int step, int minimum, int maximum);
    static void AddEditBoxFloat(HWND control, int step, float minimum, float maximum);

    // The system's file chooser for PCM files; true when one was chosen.
    static bool UserSelectFilename(char* buffer, int size, TString initialDirectory);

    // Registers the library's dialog templates with its module (once).
    static void RegisterTemplates();
    // A modeless tool window of one of those templates, without owner; on
    // failure the system's error text is shown and null comes back.
    static HWND CreateToolDialog(int templateID, DLGPROC procedure);
    static HINSTANCE Module();
};

class TLevelsDialog {
public:
    static constexpr int kChannels = 64;
    static constexpr int kBands = 32;
    static const uint32_t ChannelLevelDebug_idc[kChannels];
    static const uint32_t ChannelActiveDebug_idc[kChannels];
    static const uint32_t Spectrum_idc[kBands];

    struct LTData {
        HWND mWindow = nullptr;
        uint8_t mCreated = 0;
        uint8_t mOpen = 0;
        HWND mLevelBars[kChannels] = {};
        HWND mCheckBoxes[kChannels] = {};
        HWND mSpectrumBars[kBands] = {};
        uint8_t mShownPlaying[kChannels] = {};
    };
    static LTData Data;
    static short ShownLevels[kChannels];
    static int32_t BandAttenuation[kBands]; // dB below full scale

    static void OpenDialog();
    static void CloseDialog();
    static int WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static void Initialise(HWND window);
    static void Tick();
    static void UpdateSpectrum();
};
