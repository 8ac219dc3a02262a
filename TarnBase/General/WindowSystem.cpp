/*
 * Runs the main window on Win32: registers its class, creates and centres it, and pumps the
 * thread's messages. Initialise has to come first, because its instance handle goes into the class
 * registration. ProcessWindow takes messages from the queue and dispatches them, Windows calls
 * WindowProc, and that passes them through the one global object to the registered handlers, with
 * DefWindowProcA as the last resort. Key presses and characters are also copied to a bounded
 * queue, which the caller empties at its own pace.
 */
#include "TarnBase/General/WindowSystem.h"

#include <algorithm>
#include <cmath>

namespace TWindowSystemSingleton {
TWindowSystem* rObject = nullptr;
bool bInitialised = false;
} // namespace TWindowSystemSingleton

TWindowSystem& NotInlinedSingletonTWindowSystem() {
    static TWindowSystem windowSystem;
    return windowSystem;
}

namespace {

constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Two 4:3 displays side by side report one desktop of this aspect ratio.
constexpr double kDualDisplayAspect = 2.6666667;

} // namespace

TOpenWindowParameters::TOpenWindowParameters()
    : m_Title("Morvik Application"), m_hWnd(nullptr), m_pIconName(nullptr), m_nWidth(800), m_nHeight(600),
      m_bSizeable(true) {}

// m_bActive starts true so that the pump does not block before the first activation message
// arrives, even with yielding on.
TWindowSystem::TWindowSystem()
    : m_bInitialised(0), m_pCommandLine(nullptr), m_hInstance(nullptr), m_hLastWindow(nullptr),
      m_hAccelerators(nullptr), m_bActive(true), m_bYieldWhenInactive(false) {}

void TWindowSystem::Initialise(HINSTANCE instance, char* commandLine) {
    m_hInstance = instance;
    m_pCommandLine = commandLine;
    m_bInitialised = 1;
}

void TWindowSystem::Terminate() { m_bInitialised = 0; }

TError TWindowSystem::CreateMorvikWindow(TOpenWindowParameters* parameters) {
    m_hAccelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(kAcceleratorTableID));

    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = m_hInstance;
    windowClass.hIcon =
        parameters->m_pIconName ? LoadIconA(m_hInstance, parameters->m_pIconName) : LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    // Registration fails while a class of this name is still registered for the instance, so
    // creating a second window needs KillWindow first.
    if (!RegisterClassA(&windowClass)) return TError(kErrRegisterClass);

    DWORD style = kWindowStyle | (parameters->m_bSizeable ? WS_THICKFRAME : 0);
    RECT rect{0, 0, parameters->m_nWidth, parameters->m_nHeight};
    AdjustWindowRect(&rect, style, FALSE);
    // Windows calls WindowProc for the creation messages before this call returns, so handlers can
    // see a window that m_hLastWindow does not hold yet.
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, kWindowClassName, parameters->m_Title.GetData(), style,
                                  CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                  nullptr, m_hInstance, nullptr);
    if (!window) return TError(kErrCreateWindow);
    parameters->m_hWnd = window;
    m_hLastWindow = window;
    return TError(kErrOk);
}

void TWindowSystem::OpenMorvikWindow(TOpenWindowParameters* parameters) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    int displayWidth = static_cast<int>(mode.dmPelsWidth);
    int displayHeight = static_cast<int>(mode.dmPelsHeight);
    // With 2560 by 960 the ratio is 2.667 and the width becomes 1280, so a window 800 wide starts
    // at 640 - 400 = 240. The height test keeps a failed mode query, which leaves zeros, from
    // dividing by zero.
    if (displayHeight > 0 && std::fabs(static_cast<double>(displayWidth) / displayHeight - kDualDisplayAspect) < 0.1)
        displayWidth /= 2; // centre on the first of the two screens

    RECT rect{};
    GetWindowRect(parameters->m_hWnd, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    SetWindowPos(parameters->m_hWnd, HWND_TOP, displayWidth / 2 - width / 2, displayHeight / 2 - height / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(parameters->m_hWnd, SW_SHOWNORMAL);
    UpdateWindow(parameters->m_hWnd);
}

void TWindowSystem::KillWindow(TOpenWindowParameters* parameters) {
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(parameters->m_hWnd);
    UnregisterClassA(kWindowClassName, m_hInstance);
}

bool TWindowSystem::NextMessage(MSG& message, const TProcessWindowParameters& parameters) {
    // While this holds the pump sleeps in GetMessageA, and ProcessWindow keeps looping unless a
    // quit message arrives.
    if (!m_bActive && m_bYieldWhenInactive) {
        // Waiting would never end once the quit message has been taken.
        if (parameters.m_bQuit) return false;
        GetMessageA(&message, nullptr, 0, 0);
        return true;
    }
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return false;
    GetMessageA(&message, nullptr, 0, 0);
    return true;
}

void TWindowSystem::ProcessWindow(TProcessWindowParameters* parameters) {
    MSG message{};
    while (NextMessage(message, *parameters)) {
        if (message.message == WM_QUIT) {
            parameters->m_bQuit = true;
            return;
        }
        if (message.message == WM_ACTIVATE) {
            m_bActive = LOWORD(message.wParam) != 0;
            continue;
        }
        // An accelerator key stops here, so the key itself reaches neither the handlers nor the
        // key queue. For other keys TranslateMessage posts the WM_CHAR that a later turn of the
        // loop picks up.
        if (!TranslateAcceleratorA(m_hLastWindow, m_hAccelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

void TWindowSystem::QueueKeyMessage(int key, bool virtualKey) {
    // When 32 entries are waiting, new ones are dropped and the old ones stay.
    if (m_KeyMessages.size() < kMaxKeyMessages) m_KeyMessages.emplace_back(key, virtualKey);
}

LRESULT TWindowSystem::HandleWindowsMessage(HWND window, unsigned int message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: PostQuitMessage(0); break;
    case WM_KEYDOWN: QueueKeyMessage(static_cast<int>(wParam), true); break;
    case WM_CHAR: QueueKeyMessage(static_cast<int>(wParam), false); break;
    // Windows uses the low four bits of wParam itself, so they are masked off before the
    // comparison.
    case WM_SYSCOMMAND:
        // The keyboard never opens the window menu; no handler sees it.
        if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    default: break;
    }
    // A handler may register or unregister handlers while it runs.
    for (size_t index = 0; index < m_Handlers.size(); ++index) {
        LRESULT result = m_Handlers[index](window, message, wParam, lParam);
        // The first answer ends the chain, so handlers registered earlier take precedence.
        if (result != kNotHandled) return result;
    }
    return kNotHandled;
}

void TWindowSystem::RegisterMessageHandler(TMessageHandler handler) { m_Handlers.push_back(handler); }

void TWindowSystem::UnregisterMessageHandler(TMessageHandler handler) {
    // Removes one entry: a handler registered twice is still called once per message afterwards,
    // and an unknown one is ignored.
    auto found = std::find(m_Handlers.begin(), m_Handlers.end(), handler);
    if (found != m_Handlers.end()) m_Handlers.erase(found);
}

bool TWindowSystem::DequeueKeyMessage(TKeyMessage& message) {
    if (m_KeyMessages.empty()) return false;
    message = m_KeyMessages.front();
    m_KeyMessages.pop_front();
    return true;
}

void TWindowSystem::FlushKeyMessages() { m_KeyMessages.clear(); }

LRESULT CALLBACK TWindowSystem::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // -1 marks an unhandled message, so a handler cannot return -1 to Windows as its own result.
    LRESULT result = GetWindowSystem().HandleWindowsMessage(window, message, wParam, lParam);
    return result == kNotHandled ? DefWindowProcA(window, message, wParam, lParam) : result;
}
