#pragma once
// TWindowSystem: the process's one main window and its message pump. It
// registers the window class "MorvikWindow", creates, centres, shows and
// destroys the main window, empties the thread's message queue once a frame,
// hands every message of the window to a chain of handlers that other
// deliverables register, and keeps a short queue of key presses and typed
// characters for text input. Everything belongs to the thread that made the
// window; nothing is locked.
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <deque>

// What CreateMorvikWindow, OpenMorvikWindow and KillWindow are given.
class TOpenWindowParameters {
public:
    TOpenWindowParameters();

    TString m_Title;
    HWND m_hWnd;             // filled in by CreateMorvikWindow
    const char* m_pIconName; // an icon of the application instance; null: the standard icon
    int m_nWidth;            // client size
    int m_nHeight;
    bool m_bSizeable; // gives the window a sizing border
};

// What ProcessWindow reports back: the quit request, set once and never
// cleared by the pump.
class TProcessWindowParameters {
public:
    bool m_bQuit = false;
};

class TWindowSystem {
public:
    // A message handler returns kNotHandled to pass the message on. The
    // parameters are the window message's own, at full width.
    typedef LRESULT (*TMessageHandler)(HWND window, unsigned int message, WPARAM wParam, LPARAM lParam);
    static constexpr LRESULT kNotHandled = -1;
    static constexpr size_t kMaxKeyMessages = 32;
    static constexpr int kAcceleratorTableID = 113;
    static constexpr const char* kWindowClassName = "MorvikWindow";

    // A key press (virtual-key code) or a typed character.
    class TKeyMessage {
    public:
        TKeyMessage() = default;
        TKeyMessage(int key, bool virtualKey) : m_Key(key), m_bVKey(virtualKey) {}
        int GetKey() const { return m_Key; }
        bool IsVKey() const { return m_bVKey; }
        bool IsChar() const { return !m_bVKey; }

    private:
        int m_Key = 0;
        bool m_bVKey = false;
    };

    TWindowSystem();

    void Initialise(HINSTANCE instance, char* commandLine);
    void Terminate();
    bool IsInitialised() const { return m_bInitialised != 0; }

    HINSTANCE GetApplicationInstance() const { return m_hInstance; }
    char* GetCommandLineA() const { return m_pCommandLine; }
    HWND GetLastWindow() const { return m_hLastWindow; }
    void SetLastWindow(HWND window) { m_hLastWindow = window; }
    bool IsActive() const { return m_bActive; }
    // Set from the start-up configuration ("Yield When Inactive").
    void SetYieldWhenInactive(bool yield) { m_bYieldWhenInactive = yield; }

    TError CreateMorvikWindow(TOpenWindowParameters* parameters);
    void OpenMorvikWindow(TOpenWindowParameters* parameters);
    void KillWindow(TOpenWindowParameters* parameters);
    void ProcessWindow(TProcessWindowParameters* parameters);

    LRESULT HandleWindowsMessage(HWND window, unsigned int message, WPARAM wParam, LPARAM lParam);
    void RegisterMessageHandler(TMessageHandler handler);
    void UnregisterMessageHandler(TMessageHandler handler);

    bool DequeueKeyMessage(TKeyMessage& message);
    void FlushKeyMessages();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void QueueKeyMessage(int key, bool virtualKey);
    // Takes the next message for the pump; false when there is none to take.
    bool NextMessage(MSG& message, const TProcessWindowParameters& parameters);

    TLibVector<TMessageHandler> m_Handlers;
    int32_t m_bInitialised;
    char* m_pCommandLine;
    HINSTANCE m_hInstance;
    HWND m_hLastWindow;
    HACCEL m_hAccelerators;
    bool m_bActive;
    bool m_bYieldWhenInactive;
    std::deque<TKeyMessage, TLibSTLAllocator<TKeyMessage>> m_KeyMessages;
};

TWindowSystem& NotInlinedSingletonTWindowSystem();

// Shared by every deliverable: the stored reference and its first-use flag.
namespace TWindowSystemSingleton {
extern TWindowSystem* rObject;
extern bool bInitialised;
} // namespace TWindowSystemSingleton

inline TWindowSystem& GetWindowSystem() {
    if (!TWindowSystemSingleton::bInitialised) {
        TWindowSystemSingleton::rObject = &NotInlinedSingletonTWindowSystem();
        TWindowSystemSingleton::bInitialised = true;
    }
    return *TWindowSystemSingleton::rObject;
}
