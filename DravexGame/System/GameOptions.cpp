/*
 * Holds the player's options and carries them between the options files, the hardware and the
 * running game. Text from a saved file, a detail preset or the hardware defaults goes through
 * ReadOptions into the fields; Apply then pushes them to display, textures, particles and audio,
 * and saves them once the display is known. The Current and Applied fields record what is in
 * force, and Apply compares the wanted values with them to decide what to change and whether a
 * restart or level reload is due. GetGameOptions loads and applies everything on its first call.
 */
#include "DravexGame/System/GameOptions.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/GameApplication.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/HardwareDefaults.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

namespace {

// The position is the stored detail value, 0 for Low to 3 for Custom. The preset list in Apply and
// the switch in GetParticleLimitsFile rely on the same order.
const char* const kDetailNames[] = {"Low", "Medium", "High", "Custom"};

// The position of a keyword is its case number in ReadOptions, so a new one goes at the end;
// inserting it earlier would shift the cases after it.
const char* const kKeywords[] = {"OverallDetail",
                                 "ShadowDetail",
                                 "ParticleDetail",
                                 "TextureDetail",
                                 "Reflections",
                                 "Locale",
                                 "ReflectionDetail",
                                 "MinutesPerAutoSave",
                                 "AutoSaveEnabled",
                                 "SoundQuality",
                                 "SpeakerMode",
                                 "EnvironmentMode",
                                 "MasterVolume",
                                 "MusicVolume",
                                 "SpeechVolume",
                                 "SfxVolume",
                                 "SfxBitDepth",
                                 "KeyScrollSpeed",
                                 "PushScrollSpeed",
                                 "Adapter",
                                 "Fullscreen",
                                 "VSync",
                                 "ScreenWidth",
                                 "BitDepth",
                                 "WorldDominationEventManagerEnabled",
                                 "Gamma",
                                 "MaxTextureDetail",
                                 "VideoHintsEnabled"};
constexpr int kKeywordCount = int(sizeof kKeywords / sizeof kKeywords[0]);

std::string g_Directory;
bool g_DirectorySet = false;

// This and the readers below take their value from the shared keyword line, so they have a meaning
// only just after MatchKeywordArray has matched a keyword.
std::string Value() { return std::string(GetKeywordLine().ReadValue().GetData()); }

// The comparison is exact, case included, and text that matches no name gives 0: "High" is 2, but
// "high" is Low.
int Detail() {
    std::string value = Value();
    for (int i = 0; i < 4; ++i)
        if (value == kDetailNames[i]) return i;
    return 0;
}

int Int() {
    int value = 0, next = 0;
    GetKeywordLine().ReadNextNumber(&value, &next, 0);
    return value;
}

float Float() {
    float value = 0.0f;
    int next = 0;
    GetKeywordLine().ReadNextNumber(&value, &next, 0);
    return value;
}

// "true" in any case is true; all other text, "1" and "yes" included, is false.
bool Flag() { return strcasecmp(Value().c_str(), "true") == 0; }

const char* FlagText(bool flag) { return flag ? "true" : "false"; }

const char* DetailText(int detail) { return detail >= 0 && detail < 4 ? kDetailNames[detail] : kDetailNames[0]; }

} // namespace

TGameOptions::TGameOptions() {
    // Full screen starts from the configuration because ReadOptions ignores the saved "Fullscreen"
    // keyword. Without a configuration the member keeps its initial value.
    if (TGameConfig* config = GetGameConfig()) Fullscreen = config->m_bStartFullscreen;
}

void TGameOptions::SetDirectory(const std::string& directory) {
    g_Directory = directory;
    // An empty directory cancels the override, and GetPath goes back to the resource path.
    g_DirectorySet = !directory.empty();
}

std::string TGameOptions::GetPath(const char* name) {
    if (g_DirectorySet) return g_Directory + "/" + name;
    TGameConfig* config = GetGameConfig();
    std::string base = config ? std::string(config->m_ResourcePath.GetData()) : std::string();
    // The saved language is asked for while the configuration is read, before
    // the resource path gets its closing "/".
    if (!base.empty() && base.back() != '/') base += '/';
    // A resource path of "data" gives "data/../dynamicresources/config/Current.opt"; without a
    // configuration the path starts at "../".
    return base + "../dynamicresources/config/" + name;
}

std::string TGameOptions::ReadSavedLocale() {
    // A separate object is used, not GetGameOptions, because the configuration is still being read
    // and the first GetGameOptions call would apply the options to the audio and the display.
    TGameOptions saved;
    return saved.Load("Current.opt") == 0 ? saved.Locale : std::string();
}

unsigned TGameOptions::Load(const char* name) {
    std::string text;
    if (!ReadFileText(name, text)) return kLoadFailed;
    // Cleared before reading, so a file that does not name the keyword leaves auto-save off. Other
    // options that the file leaves out keep their present values. When the file cannot be read,
    // nothing changes.
    AutoSaveEnabled = false;
    ReadOptionsText(text);
    return 0;
}

// A detail preset changes only what its file names: the player's auto-save
// choice, which no preset names, stays as it was.
unsigned TGameOptions::LoadPreset(const char* name) {
    std::string text;
    if (!ReadFileText(name, text)) return kLoadFailed;
    ReadOptionsText(text);
    return 0;
}

bool TGameOptions::ReadFileText(const char* name, std::string& text) {
    std::ifstream in(GetPath(name), std::ios::binary);
    if (!in) return false;
    std::stringstream read;
    read << in.rdbuf();
    text = read.str();
    return true;
}

void TGameOptions::ReadOptionsText(const std::string& text) {
    // The file object works on a writable buffer, so the text is copied; the copy has to live
    // until the filter is closed.
    std::string buffer = text;
    TFixedFileBuf file;
    file.Open(reinterpret_cast<unsigned char*>(buffer.data()), int(buffer.size()), 0x2);
    TAsciiInFilter filter;
    filter.Open(&file);
    // The keyword line is shared by all readers, so what an earlier parse left in it is dropped
    // first.
    ResetKeywordLine();
    ReadOptions(&filter);
    filter.Close();
}

void TGameOptions::ReadOptions(TAsciiInFilter* filter) {
    while (true) {
        int key = MatchKeywordArray(kKeywords, filter, kKeywordCount);
        if (key < 0) break;
        switch (key) {
        case 0: OverallDetail = Detail(); break;
        case 1: ShadowDetail = Detail(); break;
        case 2: ParticleDetail = Detail(); break;
        case 3: TextureDetail = Int(); break;
        case 4: break; // "Reflections": recognised, not used
        case 5: {
            Locale = Value();
            // LocaleIndex counts from 1, with 0 for no language: a code that matches the second
            // available locale gives 2. Apply turns the index back into a code.
            if (Locale.empty()) {
                LocaleIndex = 0;
            } else if (TGameConfig* config = GetGameConfig()) {
                for (size_t i = 0; i < config->AvailableLocales.size(); ++i)
                    if (strcasecmp(config->AvailableLocales[i].Code.GetData(), Locale.c_str()) == 0) {
                        LocaleIndex = int(i) + 1;
                        break;
                    }
            }
            break;
        }
        case 6: ReflectionDetail = Detail(); break;
        case 7: MinutesPerAutoSave = Int(); break;
        case 8: AutoSaveEnabled = Flag(); break;
        case 9:
            SoundQuality = Int();
            WantsQuality3 = SoundQuality == 3;
            break;
        case 10:
            SpeakerMode = Value();
            // With -1, Apply keeps the name just read; any other index would replace it with an
            // entry of the speaker mode list.
            SpeakerIndex = -1;
            break;
        case 11: EnvironmentMode = Int(); break;
        case 12: MasterVolume = Float(); break;
        case 13: MusicVolume = Int(); break;
        case 14: SpeechVolume = Float(); break;
        case 15: SfxVolume = Int(); break;
        case 16:
            SfxBitDepth = Int();
            if (SfxBitDepth == 24) Wants24Bit = true;
            break;
        case 17: KeyScrollSpeed = Int(); break;
        case 18: PushScrollSpeed = Int(); break;
        case 19: Adapter = Int(); break;
        case 20: break; // "Fullscreen": written for information only
        case 21: VSync = Flag(); break;
        case 22: ScreenWidth = Int(); break;
        case 23: BitDepth = Int(); break;
        case 24: WorldDominationEventManagerEnabled = Flag(); break;
        case 25: Gamma = Int(); break;
        case 26: MaxTextureDetail = Int(); break;
        case 27: VideoHintsEnabled = Flag(); break;
        }
    }
    // These steps wait for the end of the text because keywords may come in any order: the mode
    // search needs both ScreenWidth and BitDepth, and the texture limit may follow the texture
    // detail.
    if (DisplayKnown) DisplayMode = FindDisplayMode(ScreenWidth);
    // Marks the overall detail as already taken over, so that the next Apply does not load a
    // preset over the single values just read.
    AppliedOverallDetail = OverallDetail;
    if (TextureDetail > MaxTextureDetail) TextureDetail = MaxTextureDetail;
}

std::string TGameOptions::ToText() const {
    std::ostringstream out;
    out << "OverallDetail=" << DetailText(OverallDetail) << "\n"
        << "ShadowDetail=" << DetailText(ShadowDetail) << "\n"
        << "ParticleDetail=" << DetailText(ParticleDetail) << "\n"
        << "TextureDetail=" << TextureDetail << "\n"
        << "ReflectionDetail=" << DetailText(ReflectionDetail) << "\n"
        << "Locale=" << Locale << "\n"
        << "MinutesPerAutoSave=" << MinutesPerAutoSave << "\n"
        << "AutoSaveEnabled=" << FlagText(AutoSaveEnabled) << "\n"
        << "WorldDominationEventManagerEnabled=" << FlagText(WorldDominationEventManagerEnabled) << "\n"
        << "VideoHintsEnabled=" << FlagText(VideoHintsEnabled) << "\n"
        << "KeyScrollSpeed=" << KeyScrollSpeed << "\n"
        << "PushScrollSpeed=" << PushScrollSpeed << "\n"
        << "MaxTextureDetail=" << MaxTextureDetail << "\n"
        << "SoundQuality=" << SoundQuality << "\n"
        << "SpeakerMode=" << SpeakerMode << "\n"
        << "EnvironmentMode=" << EnvironmentMode << "\n"
        << "MasterVolume=" << MasterVolume << "\n"
        << "MusicVolume=" << MusicVolume << "\n"
        << "SpeechVolume=" << SpeechVolume << "\n"
        << "SfxVolume=" << SfxVolume << "\n"
        << "SfxBitDepth=" << SfxBitDepth << "\n";
    // Before the display has been read the Current fields mean nothing, so the display lines are
    // left out.
    if (DisplayKnown) {
        // The display as it is, not as it is wanted.
        int width = ScreenWidth, depth = BitDepth;
        if (CD3DApplication* renderer = DXShell_GetD3DApp()) {
            const std::vector<TDisplayMode>& modes = renderer->GetAvailableModes();
            // CurrentDisplayMode is -1 when the running mode was not found in the list; the wanted
            // width and depth are then written.
            if (CurrentDisplayMode >= 0 && size_t(CurrentDisplayMode) < modes.size()) {
                width = modes[size_t(CurrentDisplayMode)].Width;
                depth = modes[size_t(CurrentDisplayMode)].Bits;
            }
        }
        out << "Adapter=" << CurrentAdapter << "\n"
            << "Fullscreen=" << FlagText(CurrentFullscreen) << "\n"
            << "VSync=" << FlagText(CurrentVSync) << "\n"
            << "ScreenWidth=" << width << "\n"
            << "BitDepth=" << depth << "\n"
            << "Gamma=" << Gamma << "\n";
    }
    return out.str();
}

// Written to a temporary file that then replaces the old one, so a failed
// write never leaves a half-written options file.
unsigned TGameOptions::Save(const char* name) {
    std::string path = GetPath(name);
    std::string temporary = path + ".tmp";
    {
        // The block around the stream closes the file before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return kLoadFailed;
        out << ToText();
        out.flush();
        // Tested after the flush, so that a failure to write out buffered text, as on a full disk,
        // is noticed while the old file is still in place.
        if (!out) {
            std::remove(temporary.c_str());
            return kLoadFailed;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return kLoadFailed;
    }
    return 0;
}

void TGameOptions::InitialiseDisplay() {
    ReadDisplay();
    DisplayKnown = true; // without a renderer there is nothing more to read
    // DisplayKnown is set by now, so reading the defaults also picks the display mode, and Apply
    // runs without a second pass and saves the result.
    ApplyHardwareDefaults(true);
    Apply();
}

// Returns true at most once per object, on the call that finds a renderer while DisplayKnown is
// unset; Apply relies on this to end its recursion.
bool TGameOptions::ReadDisplay() {
    CD3DApplication* renderer = DXShell_GetD3DApp();
    if (!renderer || DisplayKnown) return false;
    CurrentAdapter = renderer->GetCurrentAdapter();
    CurrentFullscreen = TScreen::IsFullscreen();
    TDisplayMode current = renderer->GetCurrentMode();
    // In a window the current mode is taken as 800x600 at 32 bits. The search below then matches
    // width and depth, while in full screen it matches width and height and ignores the depth.
    if (!CurrentFullscreen) current = TDisplayMode{800, 600, 32};
    CurrentDisplayMode = -1;
    const std::vector<TDisplayMode>& modes = renderer->GetAvailableModes();
    for (size_t i = 0; i < modes.size() && CurrentDisplayMode < 0; ++i)
        if (modes[i].Width == current.Width &&
            (CurrentFullscreen ? modes[i].Height == current.Height : modes[i].Bits == current.Bits))
            CurrentDisplayMode = int(i);
    CurrentVSync = renderer->IsVSync();
    // ReadOptions skipped this search while the display was unknown, so it is made up for here.
    DisplayMode = FindDisplayMode(ScreenWidth);
    DisplayKnown = true;
    return true;
}

// Looks for the 4:3 mode of this width at the wanted BitDepth, so 1024 needs a height of 768.
// Failing that, it returns the first supported mode, or -1 when the list has none; without a
// renderer it returns 0.
int TGameOptions::FindDisplayMode(int width) const {
    CD3DApplication* renderer = DXShell_GetD3DApp();
    if (!renderer) return 0;
    const std::vector<TDisplayMode>& modes = renderer->GetAvailableModes();
    int first = -1;
    for (size_t i = 0; i < modes.size(); ++i) {
        const TDisplayMode& mode = modes[i];
        if (!IsSupportedDisplayMode(mode.Width, mode.Height)) continue;
        if (first < 0) first = int(i);
        if (mode.Width == width && mode.Height == width * 300 / 400 && mode.Bits == BitDepth) return int(i);
    }
    return first;
}

void TGameOptions::ApplyHardwareDefaults(bool onlyIfPending) {
    // DefaultsPending is set when no saved options could be loaded, so with onlyIfPending a
    // player's own settings are not overwritten. Passing false applies the defaults regardless.
    if (onlyIfPending && !DefaultsPending) return;
    ReadOptionsText(BuildHardwareDefaults(Adapter));
    DefaultsPending = false;
}

const char* TGameOptions::GetParticleLimitsFile() const {
    switch (ParticleDetail) {
    case 0: return "Minimum.psl";
    case 2: return "Maximum.psl";
    default: return "Default.psl";
    }
}

void TGameOptions::ApplyVolumes() {
    TGameAudio& audio = GetGameAudio();
    // Music and effects volumes are stored as percentages, so 75 is passed as 0.75; the speech
    // volume is passed as it is.
    audio.SetMusicVolume(float(MusicVolume) * 0.01f);
    audio.SetSpeechVolume(SpeechVolume);
    audio.SetSfxVolume(float(SfxVolume) * 0.01f);
}

bool TGameOptions::IsSupportedDisplayMode(int width, int height) {
    if (width < 800 || width > 1600) return false;
    // Accepts 4:3 at any width in the range, such as 1024x768, and 5:4 from a width of 1280, such
    // as 1280x1024.
    return width * 3 == height * 4 || (width * 4 == height * 5 && width >= 1280);
}

// The display part of Apply: another adapter, a switch between window and
// full screen, or in full screen another mode or vertical sync becomes the
// current display and is requested from the application; the gamma goes to
// the renderer.
void TGameOptions::ApplyDisplay() {
    CD3DApplication* renderer = DXShell_GetD3DApp();
    if (!renderer) return;
    // In a window, a different mode or vertical sync alone requests nothing; it is compared again
    // once full screen is wanted.
    const bool change = Adapter != CurrentAdapter || Fullscreen != CurrentFullscreen ||
                        (Fullscreen && (DisplayMode != CurrentDisplayMode || VSync != CurrentVSync));
    if (change) {
        CurrentAdapter = Adapter;
        CurrentFullscreen = Fullscreen;
        CurrentDisplayMode = DisplayMode;
        CurrentVSync = VSync;
        const std::vector<TDisplayMode>& modes = renderer->GetAvailableModes();
        TDisplayMode mode = renderer->GetCurrentMode();
        // An index outside the list, such as -1 for no supported mode, keeps the renderer's
        // present mode.
        if (DisplayMode >= 0 && size_t(DisplayMode) < modes.size()) mode = modes[size_t(DisplayMode)];
        if (TGameApplication* application = GetGameApplication())
            application->RequestDisplayMode(mode.Width, mode.Height, Fullscreen, VSync);
    }
    // Sent on each call, changed or not. The stored gamma is centred on 128, which gives 0.
    TScreen::SetGamma(Gamma - 128);
}

int TGameOptions::Apply() {
    // A changed overall detail loads its preset, and reading that preset updates
    // AppliedOverallDetail. This comes first so that the steps below already work with the
    // preset's values. Custom has no preset file and leaves the single settings alone.
    if (OverallDetail != AppliedOverallDetail) {
        static const char* const kPresets[] = {"Low.opt", "Medium.opt", "High.opt"};
        if (OverallDetail >= 0 && OverallDetail < 3)
            LoadPreset(kPresets[OverallDetail]);
        else
            AppliedOverallDetail = DetailCustom;
    }

    bool languageChanged = false;
    std::string code;
    TGameConfig* config = GetGameConfig();
    if (config && LocaleIndex > 0 && size_t(LocaleIndex) <= config->AvailableLocales.size())
        code = config->AvailableLocales[size_t(LocaleIndex - 1)].Code.GetData();
    // With index 0 or without a configuration the code is empty, so a stored Locale is cleared and
    // counts as a change. A difference in case alone does not.
    if (strcasecmp(code.c_str(), Locale.c_str()) != 0) {
        Locale = code;
        languageChanged = true;
    }

    // The display is read once, the renderer open: then the hardware
    // defaults that waited for it, and everything again from the start.
    if (ReadDisplay()) {
        ApplyHardwareDefaults(true);
        // The second pass finds the display known and does not recurse again. It also finds Locale
        // already updated and would miss the language change, so this pass's languageChanged
        // decides the result.
        const int again = Apply();
        return languageChanged ? int(ApplyRestart) : again;
    }
    ApplyDisplay();
    if (IsLevelInPlay()) LoadParticleLimits(GetParticleLimitsFile());
    // A higher texture detail gives a lower mip limit: 1 gives 3, and 4 or more gives 0. The test
    // keeps the unsigned value from wrapping.
    TTexManager::SetDefaultMaxMipLevel(uint32_t(TextureDetail < 4 ? 4 - TextureDetail : 0));

    TGameAudio& audio = GetGameAudio();
    SfxBitDepth = Wants24Bit ? 24 : 16;
    if (WantsQuality3) SoundQuality = 3;
    audio.SetSoundQuality(SoundQuality);
    audio.SetEnvironmentMode(EnvironmentMode);
    audio.SetBitDepth(SfxBitDepth);
    ApplyVolumes();
    // An index that is set overrides the stored name, and one outside the list gives "Stereo".
    if (SpeakerIndex != -1) {
        std::vector<std::string> modes;
        ListSpeakerModes(modes);
        SpeakerMode = SpeakerIndex >= 0 && size_t(SpeakerIndex) < modes.size() ? modes[size_t(SpeakerIndex)] : "Stereo";
    }
    audio.SetSpeakerMode(SpeakerMode);
    audio.ApplyOutputOptions();
    // Runs after the output options are applied, so the index follows the mode the audio reports
    // as current.
    SelectCurrentSpeakerMode();

    if (DisplayKnown) Save("Current.opt");
    // With no level in play there is nothing to reload, so the shadow detail counts as applied at
    // once. During a level a difference remains, and ApplyReloadLevel is returned until the two
    // agree; a language change outranks it.
    if (!IsLevelInPlay()) AppliedShadowDetail = ShadowDetail;
    if (languageChanged) return ApplyRestart;
    return AppliedShadowDetail == ShadowDetail ? ApplyDone : ApplyReloadLevel;
}

void TGameOptions::ListSpeakerModes(std::vector<std::string>& list) { GetGameAudioSound().ListSpeakerModes(list); }

int TGameOptions::FindSpeakerMode(const std::string& name) {
    std::vector<std::string> modes;
    ListSpeakerModes(modes);
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i] == name) return int(i);
    // A name that is not in the list selects index 1.
    return 1;
}

void TGameOptions::SelectCurrentSpeakerMode() {
    std::string current;
    if (GetGameAudioSound().GetCurrentSpeakerMode(current)) SpeakerIndex = FindSpeakerMode(current);
}

TGameOptions& GetGameOptions() {
    static TGameOptions* options = [] {
        static TGameOptions made;
        if (made.Load("Current.opt") != 0) {
            // Without saved options the high preset fills the fields, and the hardware defaults
            // stay pending until a display can be read.
            made.Load("High.opt");
            made.DefaultsPending = true;
        }
        made.AppliedOverallDetail = made.OverallDetail;
        made.Apply();
        // The shadow detail present at start-up counts as applied, so a later Apply does not ask
        // for a level reload because of it.
        made.AppliedShadowDetail = made.ShadowDetail;
        return &made;
    }();
    return *options;
}
