#pragma once
// TGameApplication: the program's one application object. The program entry
// calls its operations in slot order: ApplicationPrepare (configuration and
// resource sources), ApplicationInitialise (window-dependent services and
// the first application state), ApplicationTick once a pass of the main
// loop, ApplicationShutdown, DestroyLoadingTaskManager after the window is
// gone; ForwardWindowMessage hands a window message to the window system.
//
// The tick runs the current application state (AppStates.h) and performs a
// switch that anyone requested by setting the game configuration's
// RequestedState and then StatePending. It also holds the splash backdrop
// and at most one pending display-mode change.
#include "DravexGame/Game/ResourceSources.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/System.h"

#include <cstdint>

class T2DWorld;
class TGameConfig;
class TImageSet;
class TSplashSprite;

// A change of display mode that waits for the game state to settle.
struct TDisplayModeRequest {
    int32_t Width;
    int32_t Height;
    bool Fullscreen;
    bool Flag;
};

class TGameApplication {
public:
    // The first application object made becomes the global one.
    TGameApplication();
    virtual ~TGameApplication();
    TGameApplication(const TGameApplication&) = delete;
    TGameApplication& operator=(const TGameApplication&) = delete;

    // Virtual operations, in slot order.
    virtual bool ApplicationPrepare(HINSTANCE instance, const char* commandLine);
    virtual bool ApplicationInitialise(HWND window);
    // False when the main loop must end.
    virtual bool ApplicationTick();
    virtual void ApplicationShutdown();
    virtual void DestroyLoadingTaskManager();
    virtual LRESULT ForwardWindowMessage(HWND window, unsigned int message, WPARAM wParam, LPARAM lParam);

    // Replaces any change still pending. It is applied at the start of a
    // tick once the game state has run four frames.
    void RequestDisplayMode(int32_t width, int32_t height, bool fullscreen, bool flag);
    const TDisplayModeRequest* GetPendingDisplayMode() const { return m_pDisplayMode; }
    // How many display-mode changes were applied (there is no device to
    // change headless; the count shows that one was).
    int GetDisplayModesApplied() const { return m_DisplayModesApplied; }

    // The full-screen backdrop of that name from "SplashScreens.is" (the
    // splash world is made first, at order 7.0); an empty name or one the
    // image set lacks shows nothing new.
    void ShowSplashScreen(const char* backdropName);
    // Takes the splash world out of the render list and drops it, the image
    // set and the sprite.
    void ReleaseSplashScreen();
    // The exit screen's backdrop: the splash backdrop of that name, its
    // world moved below everything else in the render list (order 1.0).
    void ShowExitBackdrop(const char* backdropName);
    // The backdrop shown last; empty when none is.
    const TString& GetSplashBackdrop() const { return m_SplashBackdrop; }
    // The splash world; made (and added to the render list) when asked to.
    T2DWorld* GetSplashWorld(bool create);
    TSplashSprite* GetSplashSprite() const { return m_pSplashSprite; }
    // The splash sprite, made and put into the splash world when missing.
    TSplashSprite* EnsureSplashSprite();

    // Seconds the last tick spent in the state's frame, in the game audio and
    // in all (for the information overlay).
    struct TTickTimes {
        float StateFrame = 0.0f;
        float Audio = 0.0f;
        float Tick = 0.0f;
    };
    const TTickTimes& GetTickTimes() const { return m_TickTimes; }

    TSystem& GetSystem() { return m_System; }
    HINSTANCE GetInstance() const { return m_hInstance; }
    HWND GetWindow() const { return m_hWindow; }
    HCURSOR GetCursor() const { return m_hCursor; }
    TResourceSources& GetResourceSources() { return m_ResourceSources; }

    // The physical memory in use when the application was made.
    static uint32_t GetStartupMemoryInUse();

private:
    void ApplyPendingDisplayMode();
    void PerformStateSwitch();
    void LoadIntroMovieList();
    bool StartServices(TGameConfig& config, class TProgressBar& bar);
    void SizeCaches(TGameConfig& config);
    void BringWindowToTop();

    TSystem m_System;
    HINSTANCE m_hInstance;
    HWND m_hWindow;
    HCURSOR m_hCursor;
    TString m_SplashBackdrop;
    T2DWorld* m_pSplashWorld;
    TImageSet* m_pSplashImageSet;
    TSplashSprite* m_pSplashSprite;
    TDisplayModeRequest* m_pDisplayMode;
    TTickTimes m_TickTimes;
    int m_DisplayModesApplied;
    TResourceSources m_ResourceSources;
    bool m_bHandlerRegistered;
};

// The application object from its construction to its destruction; else null.
TGameApplication* GetGameApplication();

// The hook of the game window: -1 when the message is not handled here.
LRESULT GameWindowProc(HWND window, unsigned int message, WPARAM wParam, LPARAM lParam);

// What a power broadcast's suspend question is answered with.
constexpr LRESULT kBroadcastQueryDeny = 0x424D5144;
