#pragma once
// TGameConfig: the game's start-up configuration. Built once from
// "concept.cfg" and the command line (whose "--cfg" overrides win), it reads
// the game's own sections into the typed fields below and then serves the
// whole run as the game's settings and as the home of the application-state
// fields through which any part of the game asks the main loop to switch
// state or load a level (StartLevel, then RequestedState 1, then
// StatePending). Reached through GetGameConfig; game thread only.
//
// Numbers that are not numbers or lie outside their range fall back to
// their defaults with a message naming the key.
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TSystemInfo;
struct TAppState;

struct TLocaleEntry {
    uint32_t DisplayNameID = 0; // StrToID of the string-table ID of its name
    TString Code;
};

// One camera's limits and starting view.
struct TCameraConfig {
    float MinHeight = 0.0f;
    float MaxHeight = 0.0f;
    float MinAngle = 0.0f;
    float MaxAngle = 0.0f;
    TVector3 InitialFrom{0.0f, 0.0f, 0.0f};
    TVector3 InitialTo{0.0f, 0.0f, 0.0f};
};

class TGameConfig : public TConfigInfo {
public:
    // Application states.
    enum : int { StateIntroMovies = 0, StateGame = 1, StateNull = 4 };
    // Backdrops: the loading screen's by avatar (0 none), then the exit's.
    enum : int { BackdropLoading = 0, BackdropDravex1, BackdropDravex2, BackdropDravex3, BackdropExit, NumBackdrops };
    static constexpr int kNoPendingDifficulty = 3;

    TGameConfig(const TString& fileName, const TString& commandLine);
    ~TGameConfig() override;

    // "{User}" is the network user name and "{Host}" the host name (any
    // abbreviation, in any case); other names as the base class has them.
    TString Expand(const TString& name) override;

    // Reads the game's sections; sets the C run-time locale first.
    void ReadConfig();

    // Built and initialised on first request.
    TSystemInfo& GetSystemInfo();

    // Where the player's options keep their locale; asked first when the
    // Locale key is empty. Empty text: the options hold none.
    typedef TString (*TOptionsLocaleQuery)();
    static void SetOptionsLocaleQuery(TOptionsLocaleQuery query);

    // --- Read from the file ---
    // [Debug]
    bool YieldEachFrame;
    int FramesToRun;
    // Every this many frames the run reports its resident memory (0: never).
    int MemoryReportFrames = 0;
    // Scripted input lines at or after this frame are left out (0: none),
    // so that a long run goes on playing where the script would end it.
    int ScriptedInputEndFrame = 0;
    TString SetDebugFlags;
    TString ClearDebugFlags;
    // [Localisation]
    TString Locale;
    TLibVector<TLocaleEntry> AvailableLocales;
    TString LocaleDefault;
    // [Saving]
    int NumberOfAutoSaves;
    // [Music]
    bool IMusicOn;
    bool SuperSecretStingModeOn;
    // [ERBs]
    int ERBPolicy;
    TLibVector<TString> ERBIgnore;
    // [Sound]
    bool SoundOn;
    float ListenerBoomAltitudeScale;
    bool Subtitles;
    // [Game Data]
    TString CampaignLevel;
    TString SecondLevel;
    TString SandboxLevel;
    TString UserLayoutPath;
    TString BuildDate;
    TLibVector<uint32_t> EndObjectives; // StrToID of each objective's name
    // [Backdrops]
    TString Copyright;
    TString Backdrops[NumBackdrops];
    // [State]
    int StartupState;
    // [Camera]
    float ScrollSpeed;
    float ZoomSpeed;
    float KeyLookSpeed;
    float FreeLookSpeed_LeftRight;
    float FreeLookSpeed_UpDown;
    bool InvertMouse;
    float MouseSensitivity;
    float MouseScrollTopRegion;
    float MouseScrollBottomRegion;
    float MouseScrollLeftRightRegion;
    float RotationHardness;
    float ScrollHardness;
    float HeightAccelerationMinHeight;
    float HeightAccelerationPerMetre;
    // [GameCamera], [Dialog3DCamera]
    TCameraConfig GameCamera;
    TCameraConfig Dialog3DCamera;
    // [LevelSetup]
    TString StartLevel;
    // [Mouse]
    bool ForceSpriteCursor;
    bool EnableToolTips;
    int ToolTipDelayMillis;
    // [Transitions]
    float MenuDialogFadeTime;
    float LoadingScreenWipeTime;
    float MainGameFadeInTime;
    int SecsBetweenLoadingHints;
    int CopyrightScreenDuration;

    // --- Application state (no file sets these) ---
    int State;          // current state: 0 intro movies, 1-3 game, 4 null
    int RequestedState; // entered at the next switch
    bool StatePending;  // a switch to RequestedState is due
    TAppState* CurrentState;
    int PendingDifficulty; // 0-2 for the next level, 3 none
    bool QuitRequested;
    bool GameTeardown; // the game state is being left, or shutdown runs
    int AvatarChoice;  // 0 unknown (loading a save), 1-3

private:
    void ReadDebugSection();
    void ReadLocalisationSection();
    void ReadAvailableLocales();
    TString ChooseLocale();
    TString LocaleFromIsoMapping();
    void ReadGameDataSections();
    void ReadCameraSections();
    void ReadCameraRecord(const char* section, TCameraConfig& camera);
    void ReadFrontEndSections();
    void ApplyDebugFlags();

    // Checked reads: text that is not a number, or a value outside
    // [lowest, highest], is reported and the default used.
    int ReadCheckedInt(const char* key, const char* defaultText, int lowest, int highest);
    float ReadCheckedFloat(const char* key, const char* defaultText, float lowest, float highest);
    TVector3 ReadCheckedVector(const char* key, const char* defaultText);
    void ReportBadValue(const char* key, const TString& value, const char* problem, const char* defaultText);

    TSystemInfo* m_pSystemInfo;
};

// The global configuration: null before SetGameConfig and after
// ReleaseGameConfig. SetGameConfig destroys one installed before.
TGameConfig* GetGameConfig();
void SetGameConfig(TGameConfig* config);
void ReleaseGameConfig();

// The build shown in the splash caption and written into saved layouts.
const char* GetBuildNumber();
extern const char* const kDefaultBuildDate; // "Nov  5 2004"
