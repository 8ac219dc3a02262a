#pragma once
// TGameOptions: the player's settings (detail levels, display, language,
// auto-save, scrolling, sound), read from "Current.opt" (on a first run from
// "High.opt" and then the machine's hardware defaults), applied to the
// renderer, the particle limits and the game audio, and written back to
// "Current.opt" every time they are applied once the display is known.
// Option files are "Key=value" lines; reading stops at the first line that
// is not an option key.
#include <string>
#include <vector>

class TAsciiInFilter;

class TGameOptions {
public:
    enum TDetail { DetailLow, DetailMedium, DetailHigh, DetailCustom };
    enum TApplyResult { ApplyDone = 0, ApplyReloadLevel = 2, ApplyRestart = 3 };
    static constexpr unsigned kLoadFailed = 0x10000;

    TGameOptions();

    unsigned Load(const char* name);
    // A detail preset: only the options its file names change.
    unsigned LoadPreset(const char* name);
    unsigned Save(const char* name);
    void ReadOptions(TAsciiInFilter* filter);
    // Reads option lines held in memory.
    void ReadOptionsText(const std::string& text);
    void InitialiseDisplay();
    int Apply();
    void ApplyDisplay();
    void ApplyVolumes();
    void ResetAppliedShadowDetail() { AppliedShadowDetail = ShadowDetail; }
    void ApplyHardwareDefaults(bool onlyIfPending);
    const char* GetParticleLimitsFile() const;
    // The sound library's speaker configurations, appended in their order;
    // the index of one (1 when it is not listed); the index of the output
    // device's current one into the speaker index (nothing without a device).
    static void ListSpeakerModes(std::vector<std::string>& list);
    static int FindSpeakerMode(const std::string& name);
    void SelectCurrentSpeakerMode();
    std::string ToText() const;
    // Reads the renderer's display once, while it is not yet known; true
    // when it did.
    bool ReadDisplay();

    // Where option files live; by default the configuration's resource path
    // joined with "..\DynamicResources\Config\".
    static void SetDirectory(const std::string& directory);
    // Width from 800 to 1600, and 4:3, or 5:4 with a width of at least 1280.
    static bool IsSupportedDisplayMode(int width, int height);
    // The index of the renderer's first supported mode of that width, a
    // height of width x 300 / 400 and the bit depth; else of its first
    // supported mode; -1 when it has none; 0 without a renderer.
    int FindDisplayMode(int width) const;
    static std::string GetPath(const char* name);
    static bool ReadFileText(const char* name, std::string& text);
    // The locale code the player's "Current.opt" holds; empty without the
    // file or its "Locale" line. Asked at start-up before the options apply.
    static std::string ReadSavedLocale();

    int OverallDetail = DetailLow;
    int ShadowDetail = DetailLow;
    int ParticleDetail = DetailLow;
    int TextureDetail = 4;
    int MaxTextureDetail = 4;
    int ReflectionDetail = DetailLow;
    int LocaleIndex = 0;
    int Adapter = 0;
    bool VSync = false;
    int Gamma = 128;
    int KeyScrollSpeed = 100;
    int PushScrollSpeed = 100;
    bool AutoSaveEnabled = false;
    int MinutesPerAutoSave = 10;
    bool WorldDominationEventManagerEnabled = true;
    bool VideoHintsEnabled = true;
    int MusicVolume = 75;
    int SfxVolume = 75;
    int SoundQuality = 2;
    int SfxBitDepth = 16;
    int SpeakerIndex = -1;
    std::string SpeakerMode = "0.0";
    int EnvironmentMode = 1;
    float MasterVolume = 1.0f;
    float SpeechVolume = 1.0f;
    int AppliedOverallDetail = DetailLow;
    int AppliedShadowDetail = DetailLow;
    std::string Locale;
    bool DefaultsPending = false;
    bool DisplayKnown = false;
    int ScreenWidth = 800;
    // The wanted display mode (an index into the renderer's modes, -1 none)
    // and full screen (at first the configuration's "Start Fullscreen"), and
    // the display as the renderer last had it or was asked for.
    int DisplayMode = -1;
    bool Fullscreen = false;
    int CurrentAdapter = 0;
    int CurrentDisplayMode = -1;
    bool CurrentFullscreen = false;
    bool CurrentVSync = false;
    int BitDepth = 32;
    bool WantsQuality3 = false;
    bool Wants24Bit = false;
};

// The one options object, loaded and applied on first use.
TGameOptions& GetGameOptions();
