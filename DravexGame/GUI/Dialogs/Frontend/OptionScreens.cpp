/*
 * Connects the widgets of the options screens to the fields of the shared game options. A screen
 * registers small adapters, each tying one control, or one group of radio buttons, to one option
 * field, and the base class then loads, stores, remembers or reverts them as a set. Showing a
 * screen loads the options into the controls and remembers that state; OK stores the controls,
 * applies the options and loads them back. The adapters hold references, so the controls and the
 * options object must outlive them. The graphics and sound screens also preview some settings
 * live, before OK is pressed.
 */
#include "DravexGame/GUI/Dialogs/Frontend/OptionScreens.h"

#include "DravexGame/GUI/Dialogs/Frontend/FrontEndScreens.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/TypedResource.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

extern TCVar<bool> df_EnableDebugCommands;

namespace {

bool IsClickOn(TGuiMessage* message, const TGuiElement& control) {
    return message && message->GetMessageID() == TGuiButtonClickMessage::Type && message->IsFrom(&control);
}

void PostUser(TGuiElement* source, TGuiController* controller, uint32_t type) {
    if (!controller) return;
    TGuiUserMessage message(source, type, nullptr);
    controller->ProcessImmediateMessage(&message);
}

// Without a game controller the request is dropped.
void Push(TUIState& state) {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PushUIState(&state, -1);
}

typedef TControl::TText TText;
TText Text(const std::string& text) { return TText(text.c_str()); }

// --- The kinds of option control ---

class TComboIndexOption : public TOptionControl {
public:
    // The option is the row number itself, so the rows must be added in the order the option
    // counts them, and before Load selects one.
    TComboIndexOption(TComboBox& control, int32_t& option) : mControl(control), mOption(option) {}
    void Store() override { mOption = GetControlValue(); }
    void Load() override { SetControlValue(mOption); }
    int32_t GetControlValue() override { return mControl.GetList().GetSelectedRow(); }
    void SetControlValue(int32_t value) override { mControl.SelectRow(value); }

private:
    TComboBox& mControl;
    int32_t& mOption;
};

class TTrackBarOption : public TOptionControl {
public:
    TTrackBarOption(TTrackBar& control, int32_t& option) : mControl(control), mOption(option) {}
    void Store() override { mOption = GetControlValue(); }
    void Load() override { SetControlValue(mOption); }
    int32_t GetControlValue() override { return mControl.GetValue(); }
    void SetControlValue(int32_t value) override { mControl.SetValue(value); }

private:
    TTrackBar& mControl;
    int32_t& mOption;
};

class TCheckBoxOption : public TOptionControl {
public:
    TCheckBoxOption(TCheckBox& control, bool& option) : mControl(control), mOption(option) {}
    void Store() override { mOption = GetControlValue() != 0; }
    void Load() override { SetControlValue(mOption ? 1 : 0); }
    int32_t GetControlValue() override { return mControl.GetCheck() ? 1 : 0; }
    void SetControlValue(int32_t value) override { mControl.SetCheck(value != 0); }

private:
    TCheckBox& mControl;
    bool& mOption;
};

// For lists whose row numbers are not the option's values: mKeys gives the value of each row. With
// keys 2, 5 and 7, selecting row 1 stores 5, and loading 5 selects row 1. The vector is held by
// pointer because its owner refills it together with the list.
class TKeyedRowOption : public TOptionControl {
public:
    TKeyedRowOption(TComboBox& control, int32_t& option, std::vector<int32_t>* keys)
        : mControl(control), mOption(option), mKeys(keys) {}
    void Store() override { mOption = GetControlValue(); }
    void Load() override { SetControlValue(mOption); }
    int32_t GetControlValue() override {
        int row = mControl.GetList().GetSelectedRow();
        // No selected row, or a row without a key, reads as -1.
        return row >= 0 && size_t(row) < mKeys->size() ? (*mKeys)[size_t(row)] : -1;
    }
    void SetControlValue(int32_t value) override {
        // A value that has no row leaves the selection alone, so a row chosen beforehand stays as
        // the fallback.
        for (size_t row = 0; row < mKeys->size(); ++row)
            if ((*mKeys)[row] == value) {
                mControl.SelectRow(int(row));
                return;
            }
    }

private:
    TComboBox& mControl;
    int32_t& mOption;
    std::vector<int32_t>* mKeys;
};

// One option spread over several buttons, where button i stands for mKeys[i]. The keys are copied,
// but the buttons are used in place and must be one contiguous array of at least count elements.
class TRadioGroupOption : public TOptionControl {
public:
    TRadioGroupOption(TSimpleButton* buttons, int count, const int32_t* keys, int32_t& option)
        : mButtons(buttons), mKeys(keys, keys + count), mOption(option) {}
    void Store() override { mOption = GetControlValue(); }
    void Load() override { SetControlValue(mOption); }
    int32_t GetControlValue() override {
        for (size_t i = 0; i < mKeys.size(); ++i)
            if (mButtons[i].IsPressed()) return mKeys[i];
        // With no button pressed the group reads as -1, and Store writes that into the option.
        return -1;
    }
    void SetControlValue(int32_t value) override {
        // Sets every button of the group, so the old choice is released in the same pass. With
        // keys 2, 1, 0 and 3, the value 0 presses the third button; a value outside the keys
        // leaves none pressed.
        for (size_t i = 0; i < mKeys.size(); ++i) mButtons[i].SetPressed(mKeys[i] == value);
    }

private:
    TSimpleButton* mButtons;
    std::vector<int32_t> mKeys;
    int32_t& mOption;
};

class TNumberTextOption : public TOptionControl {
public:
    TNumberTextOption(TTextEdit& control, int32_t& option) : mControl(control), mOption(option) {}
    void Store() override { mOption = GetControlValue(); }
    void Load() override { SetControlValue(mOption); }
    int32_t GetControlValue() override {
        TText text;
        mControl.GetString(text);
        // Skips to the first digit or minus sign, and strtol stops at the first character after
        // the number, so "every 15 min" reads as 15. Text without a number, or no text, gives 0.
        const char* p = text.GetData() ? text.GetData() : "";
        while (*p && !(*p >= '0' && *p <= '9') && *p != '-') ++p;
        return int32_t(std::strtol(p, nullptr, 10));
    }
    void SetControlValue(int32_t value) override { mControl.SetString(Text(std::to_string(value)), false); }

private:
    TTextEdit& mControl;
    int32_t& mOption;
};

} // namespace

// --- The screen base ---

void TFrontEndDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    // The base name picks both files and the settings section: "X" leads to "X.md", "X.csb" and
    // "XDialog". The order matters: the base Initialize comes before Bind, which passes mParentGC
    // on, and the settings come after all controls are bound so that they reach them by name.
    std::string base = GetBaseName();
    GetDescription().Load((base + ".md").c_str());
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    Bind(m_OK, "m_OK");
    Bind(m_Back, "m_Back");
    BindControls(controller);
    UseSettings(Text(base + ".csb"), Text(base + "Dialog"), TText(""));
    // A combo's list starts closed even without a layout: an open one takes
    // every click.
    // Closing a list asks for the key and scroll focus, which a screen that
    // is still hidden must not take.
    TMouseState* mouse = GetMouseState();
    for (TComboBox* combo : mCombos) {
        combo->GetList().SetHidden(true);
        // A focus request is withdrawn only if it names this combo's own text or list, so a
        // request made by another control survives.
        if (mouse && mouse->mKeyFocusRequest == combo->GetTextEdit()) mouse->mKeyFocusRequest = nullptr;
        if (mouse && mouse->mScrollFocusRequest == &combo->GetList()) mouse->mScrollFocusRequest = nullptr;
    }
}

// Besides initializing the control as a child, this collects the combo boxes so that Initialize
// can close their lists afterwards. A combo set up without Bind would miss that.
void TFrontEndDialog::Bind(TControl& control, const char* name) {
    control.Initialize(this, mParentGC, TText(name), true);
    if (auto* combo = dynamic_cast<TComboBox*>(&control)) mCombos.push_back(combo);
}

void TFrontEndDialog::SetHidden(bool hidden) {
    // Worked out before the base call, which changes the hidden state. Showing a screen that is
    // already shown must not reload the options, as that would discard what the player has set.
    const bool showing = !hidden && IsHidden();
    // Options are added on the first show only. AddOptions also appends rows to combo lists, so a
    // second run would double both the rows and the adapters.
    if (showing && !std::exchange(mOptionsAdded, true)) AddOptions(GetGameOptions());
    TMovieDialog::SetHidden(hidden);
    if (showing) {
        // Load comes before Remember, so the remembered values are those of the options and not
        // whatever the controls held before.
        LoadAll();
        RememberAll();
    }
}

void TFrontEndDialog::AddComboIndex(TComboBox& control, int32_t& option) {
    mOptions.push_back(std::make_unique<TComboIndexOption>(control, option));
}
void TFrontEndDialog::AddTrackBar(TTrackBar& control, int32_t& option) {
    mOptions.push_back(std::make_unique<TTrackBarOption>(control, option));
}
void TFrontEndDialog::AddCheckBox(TCheckBox& control, bool& option) {
    mOptions.push_back(std::make_unique<TCheckBoxOption>(control, option));
}
void TFrontEndDialog::AddKeyedRow(TComboBox& control, int32_t& option, std::vector<int32_t>* keys) {
    mOptions.push_back(std::make_unique<TKeyedRowOption>(control, option, keys));
}
void TFrontEndDialog::AddRadioGroup(TSimpleButton* buttons, int count, const int32_t* keys, int32_t& option) {
    mOptions.push_back(std::make_unique<TRadioGroupOption>(buttons, count, keys, option));
    // The group is recorded a second time for EventHandler, which needs the buttons to release the
    // others on a click; the adapter serves only the value.
    mRadioGroups.push_back({buttons, count});
}
void TFrontEndDialog::AddNumberText(TTextEdit& control, int32_t& option) {
    mOptions.push_back(std::make_unique<TNumberTextOption>(control, option));
}

bool TFrontEndDialog::AnyChanged() {
    for (auto& option : mOptions)
        if (option->IsChanged()) return true;
    return false;
}
void TFrontEndDialog::RememberAll() {
    for (auto& option : mOptions) option->Remember();
}
void TFrontEndDialog::LoadAll() {
    for (auto& option : mOptions) option->Load();
}
void TFrontEndDialog::StoreAll() {
    for (auto& option : mOptions) option->Store();
}

// Undoes the player's changes by way of the controls: they are reverted first, then stored, so the
// options receive the remembered values. Apply is needed because a screen may already have put its
// changes into effect. The result is that of Apply.
int TFrontEndDialog::RevertAndApply() {
    for (auto& option : mOptions) option->Revert();
    StoreAll();
    return GetGameOptions().Apply();
}

// After Apply the controls are loaded again, so they show what the options hold now, should Apply
// have adjusted a value. RememberAll then makes this the new starting point, and AnyChanged
// compares against it from here on.
void TFrontEndDialog::Accept() {
    StoreAll();
    const int result = GetGameOptions().Apply();
    LoadAll();
    RememberAll();
    const char* text = result == TGameOptions::ApplyReloadLevel ? "GUI_RELOAD_REQUIRED_FOR_OPTIONS"
                       : result == TGameOptions::ApplyRestart   ? "GUI_RESTART_REQUIRED_FOR_OPTIONS"
                                                                : nullptr;
    TWorldGuiController* controller = GetGameGuiController();
    auto* top = controller ? dynamic_cast<TFrontEndUIState*>(controller->GetUIState(-1)) : nullptr;
    // A message box appears just for the two results that need a level reload or a restart. It
    // belongs to the top state if that is a front-end state; otherwise the free function shows it.
    if (text && top)
        top->ShowMessageBox(text);
    else if (text)
        ShowFrontEndMessageBox(TResource::StrToID(text));
}

bool TFrontEndDialog::EventHandler(TGuiMessage* message) {
    if (IsClickOn(message, m_Back)) {
        PostUser(this, mParentGC, UserBack);
        return false;
    }
    if (IsClickOn(message, m_OK)) {
        // OK applies but sends no message to leave, so closing the screen remains the task of
        // Back.
        Accept();
        return false;
    }
    if (message && message->GetMessageID() == TGuiButtonClickMessage::Type)
        for (const TRadioGroup& group : mRadioGroups)
            for (int i = 0; i < group.Count; ++i)
                if (message->IsFrom(&group.Buttons[i])) {
                    // Presses the clicked button and releases the rest of its group. The click
                    // still goes on to the base handler.
                    for (int j = 0; j < group.Count; ++j) group.Buttons[j].SetPressed(i == j);
                    return TMovieDialog::EventHandler(message);
                }
    return TMovieDialog::EventHandler(message);
}

// --- The options menu ---

void FE_OptionsDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    GetDescription().Load("FE_Options.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    for (auto [control, label] : {std::pair<TControl*, const char*>{&m_ScreenTitle, "m_ScreenTitle"},
                                  {&m_VersionNumber, "m_VersionNumber"},
                                  {&m_GraphicsOptions, "m_GraphicsOptions"},
                                  {&m_SoundOptions, "m_SoundOptions"},
                                  {&m_GameOptions, "m_GameOptions"},
                                  {&m_Credits, "m_Credits"},
                                  {&m_ControlOptions, "m_ControlOptions"},
                                  {&m_Back, "m_Back"}})
        control->Initialize(this, controller, TText(label), true);
    char version[64];
    // The build number is cut off if the text would exceed 63 characters.
    std::snprintf(version, sizeof version, "V1_01_%s", GetBuildNumber());
    m_VersionNumber.SetCaption(TText(version));
    UseSettings(TText("FE_Options.csb"), TText("FE_OptionsDialog"), TText(""));
}

bool FE_OptionsDialog::EventHandler(TGuiMessage* message) {
    // Pairs each button with the state it opens, so a further option screen needs one more entry
    // here. A false return marks the click as dealt with.
    const std::pair<TButton*, TFrontEndOptionsUIState*> screens[] = {{&m_GraphicsOptions, &GetGraphicsOptionsUIState()},
                                                                     {&m_SoundOptions, &GetSoundOptionsUIState()},
                                                                     {&m_GameOptions, &GetGameOptionsUIState()},
                                                                     {&m_ControlOptions, &GetControlOptionsUIState()}};
    for (auto [button, state] : screens)
        if (IsClickOn(message, *button)) {
            Push(*state);
            return false;
        }
    if (IsClickOn(message, m_Credits)) {
        // Set before the push, since these credits are opened from the menu and not by the end of
        // a game.
        GetCreditsUIState().SetEndOfGame(false);
        Push(GetCreditsUIState());
        return false;
    }
    if (IsClickOn(message, m_Back)) {
        PostUser(this, mParentGC, UserBack);
        return false;
    }
    return TMovieDialog::EventHandler(message);
}

// --- Game options ---

void FE_GameOptions::BindControls(TGuiController*) {
    Bind(m_ScreenTitle, "m_ScreenTitle");
    Bind(m_Language, "m_Language");
    Bind(m_LanguageLabel, "m_LanguageLabel");
    Bind(m_SaveFrequencyLabel, "m_SaveFrequencyLabel");
    Bind(m_AutoSave, "m_AutoSave");
    Bind(m_SaveFrequency, "m_SaveFrequency");
    Bind(m_WorldDomEventManager, "m_WorldDomEventManager");
    Bind(m_LanguageFrame, "m_LanguageFrame");
    Bind(m_VideoHints, "m_VideoHints");
}

void FE_GameOptions::AddOptions(TGameOptions& options) {
    // Row 0 is the player's own locale, row n the configuration's locale n - 1.
    TText own = TText(LookupString("GUI_LOCALE_USE_USER_LOCALE").GetData());
    m_Language.GetList().AddRow(1, &own);
    // Without a configuration the list keeps just the first row. The rows have to be complete
    // before LoadAll selects one by LocaleIndex.
    if (TGameConfig* config = GetGameConfig())
        for (const auto& locale : config->AvailableLocales) {
            TText name(LookupString(GetStringTable(), locale.DisplayNameID).GetData());
            m_Language.GetList().AddRow(1, &name);
        }
    AddComboIndex(m_Language, options.LocaleIndex);
    AddCheckBox(m_AutoSave, options.AutoSaveEnabled);
    AddCheckBox(m_WorldDomEventManager, options.WorldDominationEventManagerEnabled);
    AddCheckBox(m_VideoHints, options.VideoHintsEnabled);
    AddNumberText(m_SaveFrequency, options.MinutesPerAutoSave);
}

// --- Graphics options ---

void FE_GraphicsOptions::BindControls(TGuiController*) {
    for (auto [control, label] : {std::pair<TControl*, const char*>{&m_ScreenTitle, "m_ScreenTitle"},
                                  {&m_AdapterBorder, "m_AdapterBorder"},
                                  {&m_ModeBorder, "m_ModeBorder"},
                                  {&m_AdapterList, "m_AdapterList"},
                                  {&m_ResolutionLabel, "m_ResolutionLabel"},
                                  {&m_ModeList, "m_ModeList"},
                                  {&m_Fullscreen, "m_Fullscreen"},
                                  {&m_AdapterLabel, "m_AdapterLabel"},
                                  {&m_VSync, "m_VSync"},
                                  {&m_SettingsLabel, "m_SettingsLabel"},
                                  {&m_Gamma, "m_Gamma"},
                                  {&m_GammaLabel, "m_GammaLabel"}})
        Bind(*control, label);
    // The array elements are bound under names with an index, such as "m_Detail[2]", which the
    // layout has to use as well.
    for (int i = 0; i < 4; ++i) Bind(m_Detail[i], ("m_Detail[" + std::to_string(i) + "]").c_str());
    m_Gamma.SetMinMax(0, 255);
    // Adapters are listed in the renderer's order, since the row number is stored as
    // options.Adapter. Without a renderer the list stays empty.
    if (CD3DApplication* renderer = DXShell_GetD3DApp())
        for (const std::string& adapter : renderer->GetAvailableAdapters()) {
            TText name(adapter.c_str());
            m_AdapterList.GetList().AddRow(1, &name);
        }
}

void FE_GraphicsOptions::AddOptions(TGameOptions& options) {
    // The buttons run in another order than the option's values: button 0 stands for 2, button 1
    // for 1, button 2 for 0 and button 3 for 3.
    static const int32_t kDetailKeys[4] = {2, 1, 0, 3};
    AddComboIndex(m_AdapterList, options.Adapter);
    // The adapter keeps the address of mModeKeys, so FillModeList may refill the vector later
    // without registering the option again.
    AddKeyedRow(m_ModeList, options.DisplayMode, &mModeKeys);
    AddCheckBox(m_Fullscreen, options.Fullscreen);
    AddCheckBox(m_VSync, options.VSync);
    AddTrackBar(m_Gamma, options.Gamma);
    AddRadioGroup(m_Detail, 4, kDetailKeys, options.OverallDetail);
}

// Rebuilds the mode rows with mModeKeys beside them. The keys are needed because unsupported sizes
// are skipped: if modes 0 and 2 pass and mode 1 does not, the keys are 0 and 2, and row 1 means
// mode 2. Without a renderer or a selected adapter both end up empty.
void FE_GraphicsOptions::FillModeList() {
    m_ModeList.GetList().Clear();
    mModeKeys.clear();
    CD3DApplication* renderer = DXShell_GetD3DApp();
    if (!renderer || m_AdapterList.GetList().GetSelectedRow() < 0) return;
    const std::vector<TDisplayMode>& modes = renderer->GetAvailableModes();
    for (size_t i = 0; i < modes.size(); ++i) {
        if (!TGameOptions::IsSupportedDisplayMode(modes[i].Width, modes[i].Height)) continue;
        char row[48];
        // Three ints of up to 11 characters, two separators and the terminator take 36 bytes, so
        // 48 suffice.
        std::snprintf(row, sizeof row, "%dx%dx%d", modes[i].Width, modes[i].Height, modes[i].Bits);
        TText text(row);
        m_ModeList.GetList().AddRow(1, &text);
        mModeKeys.push_back(int32_t(i));
    }
}

// The mode list must be filled before the base call, whose LoadAll looks for the stored mode among
// the keys. Row 0 is selected first and remains the choice if the stored mode is not listed.
void FE_GraphicsOptions::SetHidden(bool hidden) {
    if (!hidden && IsHidden()) {
        if (CD3DApplication* renderer = DXShell_GetD3DApp()) m_AdapterList.SelectRow(renderer->GetCurrentAdapter());
        FillModeList();
        if (!mModeKeys.empty()) m_ModeList.SelectRow(0);
    }
    TFrontEndDialog::SetHidden(hidden);
    // The flag is read whenever the screen is shown, so a change of it counts from the next show.
    // The hidden check box stays registered and still loads and stores its option.
    if (!hidden) m_Fullscreen.SetHidden(!df_EnableDebugCommands);
}

void FE_GraphicsOptions::Update() {
    TFrontEndDialog::Update();
    // Previews the gamma in every shown frame without storing it. The bar's 0 to 255 becomes -128
    // to 127, so 128 means no correction.
    if (!IsHidden()) TScreen::SetGamma(m_Gamma.GetValue() - 128);
}

bool FE_GraphicsOptions::EventHandler(TGuiMessage* message) {
    // Another adapter: its modes, the first chosen.
    if (message->GetMessageID() == TGuiComboListMessage::Type && message->GetFrom() == &m_AdapterList) {
        FillModeList();
        if (!mModeKeys.empty()) m_ModeList.SelectRow(0);
        return false;
    }
    if (IsClickOn(message, m_Detail[3])) {
        // The base handler runs first so that the button is pressed and its group released before
        // the advanced screen covers this one.
        TFrontEndDialog::EventHandler(message);
        Push(GetAdvancedOptionsUIState());
        return false;
    }
    return TFrontEndDialog::EventHandler(message);
}

// --- Advanced graphics options ---

void FE_AdvancedOptions::BindControls(TGuiController*) {
    for (auto [control, label] : {std::pair<TControl*, const char*>{&m_ScreenTitle, "m_ScreenTitle"},
                                  {&m_ParticleLabel, "m_ParticleLabel"},
                                  {&m_TextureLabel, "m_TextureLabel"},
                                  {&m_TextureDetail, "m_TextureDetail"},
                                  {&m_ShadowLabel, "m_ShadowLabel"},
                                  {&m_ReflectionLabel, "m_ReflectionLabel"}})
        Bind(*control, label);
    // Four groups of three buttons are bound under indexed names, for example "m_ShadowDetail[1]".
    for (int i = 0; i < 3; ++i) {
        std::string index = "[" + std::to_string(i) + "]";
        Bind(m_ParticleDetail[i], ("m_ParticleDetail" + index).c_str());
        Bind(m_ShadowDetail[i], ("m_ShadowDetail" + index).c_str());
        Bind(m_ReflectionDetail[i], ("m_ReflectionDetail" + index).c_str());
        Bind(m_TextureLevel[i], ("m_TextureLevel" + index).c_str());
    }
}

void FE_AdvancedOptions::AddOptions(TGameOptions& options) {
    static const int32_t kKeys[3] = {0, 1, 2};
    AddRadioGroup(m_ParticleDetail, 3, kKeys, options.ParticleDetail);
    AddRadioGroup(m_ShadowDetail, 3, kKeys, options.ShadowDetail);
    AddRadioGroup(m_ReflectionDetail, 3, kKeys, options.ReflectionDetail);
    // The range must be set before LoadAll puts the stored value into the bar.
    m_TextureDetail.SetMinMax(0, options.MaxTextureDetail);
    // Each step of the bar is a quarter of its length.
    m_TextureDetail.SetMaxPos(float(options.MaxTextureDetail) * m_TextureDetail.GetSize().x * 0.25f);
    AddTrackBar(m_TextureDetail, options.TextureDetail);
}

// Pressing OK without a change must not turn a preset into a custom detail level, hence the early
// return. DetailCustom is set before the base Accept so that Apply already sees it.
void FE_AdvancedOptions::Accept() {
    if (!AnyChanged()) return;
    GetGameOptions().OverallDetail = TGameOptions::DetailCustom;
    TFrontEndDialog::Accept();
}

// --- Sound options ---

void FE_SoundOptions::BindControls(TGuiController*) {
    for (auto [control, label] : {std::pair<TControl*, const char*>{&m_ScreenTitle, "m_ScreenTitle"},
                                  {&m_MusicLabel, "m_MusicLabel"},
                                  {&m_MusicVolume, "m_MusicVolume"},
                                  {&m_SFXLabel, "m_SFXLabel"},
                                  {&m_SFXVolume, "m_SFXVolume"},
                                  {&m_QualityLabel, "m_QualityLabel"},
                                  {&m_Quality, "m_Quality"},
                                  {&m_24bit, "m_24bit"},
                                  {&m_96Khz, "m_96Khz"},
                                  {&m_SpeakerConfig, "m_SpeakerConfig"},
                                  {&m_SpeakerImage, "m_SpeakerImage"},
                                  {&m_SpeakerBorder, "m_SpeakerBorder"},
                                  {&m_SpeakerTest, "m_SpeakerTest"}})
        Bind(*control, label);
}

// Fills the speaker rows in the order of ListSpeakerModes, which SpeakerModeName relies on to turn
// a row back into a name. All ranges and rows are set before the options load.
void FE_SoundOptions::AddOptions(TGameOptions& options) {
    std::vector<std::string> modes;
    TGameOptions::ListSpeakerModes(modes);
    // The mode is a copy, so its spaces can be replaced to form the text key: "A B" is looked up
    // as "GUI_SPEAKERCONFIG_A_B".
    for (std::string mode : modes) {
        for (char& c : mode)
            if (c == ' ') c = '_';
        TText text(LookupString(("GUI_SPEAKERCONFIG_" + mode).c_str()).GetData());
        m_SpeakerConfig.GetList().AddRow(1, &text);
    }
    m_MusicVolume.SetMinMax(0, 100);
    m_SFXVolume.SetMinMax(0, 100);
    m_Quality.SetMinMax(0, 3);
    AddTrackBar(m_MusicVolume, options.MusicVolume);
    AddTrackBar(m_SFXVolume, options.SfxVolume);
    AddTrackBar(m_Quality, options.SoundQuality);
    AddCheckBox(m_24bit, options.Wants24Bit);
    AddCheckBox(m_96Khz, options.WantsQuality3);
    AddComboIndex(m_SpeakerConfig, options.SpeakerIndex);
}

namespace {

float RealSeconds() { return GetRealTimeTimer().GetFrameTimeSeconds(); }

std::string SpeakerModeName(int32_t index) {
    std::vector<std::string> modes;
    TGameOptions::ListSpeakerModes(modes);
    // An index outside the list gives an empty name, on which RefreshSpeakerPicture keeps the
    // present picture.
    if (index < 0 || size_t(index) >= modes.size()) return "";
    std::string name = modes[size_t(index)];
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

} // namespace

void FE_SoundOptions::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TFrontEndDialog::Initialize(parent, controller, name, addToParent);
    // The speaker rows are not added until the first show, so at this point the picture follows
    // the stored SpeakerIndex.
    RefreshSpeakerPicture();
}

// Goes from the selected row to a mode name, from the name to an image label in the lookup table,
// and from the label to a picture in the image set. A missing label ends this without touching the
// picture.
void FE_SoundOptions::RefreshSpeakerPicture() {
    const int32_t row = m_SpeakerConfig.GetList().GetSelectedRow();
    const std::string name = SpeakerModeName(row >= 0 ? row : GetGameOptions().SpeakerIndex);
    if (name.empty()) return;
    TStringTable* lookup = GetResourceAs<TStringTable>("SpeakerLookup.txt");
    const TString* label = FindString(lookup, TResource::StrToID(name.c_str()));
    TImageSet* images = label ? GetResourceAs<TImageSet>("SpeakerConfig.is") : nullptr;
    if (images) m_SpeakerImage.Create(TText(label->GetData()), images);
    if (images) images->ReleaseRef();
    // Released last, because label comes from this table and is still read when the picture is
    // created.
    if (lookup) lookup->ReleaseRef();
}

// A change of the effects' volume plays the test sound, or lets one that
// is playing come back up, and keeps it for the window; a change of
// another bar ends the window.
void FE_SoundOptions::EffectsVolumeChanged() {
    TGameAudioSound& sound = GetGameAudioSound();
    if (!mTestTag || !sound.IsStillPlaying(mTestTag)) {
        mTestTag = sound.Play(TResource::StrToID(kTestSound));
        // The start time is taken only when a new sound begins, so dragging the bar on does not
        // throw the panning back to its start.
        mTestStart = RealSeconds();
    } else if (!sound.IsFading(mTestTag)) {
        sound.StartFadeOut(mTestTag, 2.0f, 1.0f, false);
    }
    // Each further change moves the end of the window, so the sound keeps going while the player
    // drags the bar.
    mTestUntil = RealSeconds() + kTestWindowSeconds;
}

bool FE_SoundOptions::EventHandler(TGuiMessage* message) {
    if (IsClickOn(message, m_SpeakerTest)) {
        GetGameAudioSound().StartSpeakerTest();
        return false;
    }
    // The speaker box reports a new selection as a user message, so both the sender and the
    // message's own id have to match.
    if (message->GetMessageID() == TGuiUserMessage::Type && message->IsFrom(&m_SpeakerConfig) &&
        static_cast<TGuiUserMessage*>(message)->GetUserMessageID() == TSpinnerComboBox::kSelectionMessage) {
        RefreshSpeakerPicture();
        return false;
    }
    if (message->GetMessageID() == TGuiTrackBarMessage::Type) {
        if (message->IsFrom(&m_SFXVolume))
            EffectsVolumeChanged();
        else
            mTestUntil = RealSeconds();
    }
    return TFrontEndDialog::EventHandler(message);
}

// Looks after the test sound, then puts the current settings into effect while the screen is
// shown. The sound is handled before the hidden test, so it does not depend on the screen being
// visible.
void FE_SoundOptions::Update() {
    TFrontEndDialog::Update();
    TGameAudioSound& sound = GetGameAudioSound();
    // A sound that has ended by itself gives up its tag, so the next change of the volume starts a
    // new one.
    if (mTestTag && !sound.IsStillPlaying(mTestTag)) mTestTag = 0;
    if (mTestTag) {
        const float now = RealSeconds();
        if (now > mTestUntil) {
            if (!sound.IsFading(mTestTag)) sound.StartFadeOut(mTestTag, 2.0f, 0.0f, false);
        } else {
            // The bar's percentage is shaped by a curve that lifts the middle: 50 gives about
            // 0.59, while 0 and 100 stay 0 and 1. It is set in every frame within the window, so
            // the sound follows the bar.
            sound.SetVolume(mTestTag, std::pow(float(m_SFXVolume.GetValue()) * 0.01f, 0.75f));
            // Round the listener once every 4 seconds.
            if (sound.GetSpeakerCount() > 2) {
                // The whole turns are cut off to keep the pan from 0 up to 1: 5 seconds after the
                // start make 1.25 turns, hence a pan of 0.25.
                const float turns = (now - mTestStart) * 1000.0f * 0.00025f;
                sound.SetPan(mTestTag, turns - std::floor(turns));
            }
        }
    }
    if (IsHidden()) return;
    // The controls are written into the options in every shown frame so that volume changes are
    // heard at once. The options therefore differ before OK is pressed, and going back to the
    // remembered values takes RevertAndApply.
    StoreAll();
    GetGameOptions().ApplyVolumes();
}

void FE_SoundOptions::SetHidden(bool hidden) {
    // Acts once, on the change from shown to hidden. Dropping the tag makes Update leave the sound
    // alone, so the one-second fade runs out undisturbed.
    if (hidden && !IsHidden()) {
        TGameAudioSound& sound = GetGameAudioSound();
        sound.StopSpeakerTest();
        if (mTestTag) sound.StartFadeOut(mTestTag, 1.0f, 0.0f, true);
        mTestTag = 0;
    }
    TFrontEndDialog::SetHidden(hidden);
}

// --- Control options ---

void FE_ControlOptions::BindControls(TGuiController*) {
    for (auto [control, label] : {std::pair<TControl*, const char*>{&m_RedefineKeys, "m_RedefineKeys"},
                                  {&m_KeyScrollLabel, "m_KeyScrollLabel"},
                                  {&m_KeyScrollSpeed, "m_KeyScrollSpeed"},
                                  {&m_PushScrollLabel, "m_PushScrollLabel"},
                                  {&m_PushScrollSpeed, "m_PushScrollSpeed"},
                                  {&m_ScrollingLabel, "m_ScrollingLabel"},
                                  {&m_ScreenTitle, "m_ScreenTitle"}})
        Bind(*control, label);
}

void FE_ControlOptions::AddOptions(TGameOptions& options) {
    // The ranges come before the track bars are registered and loaded, so a stored speed up to 200
    // fits the bar.
    m_KeyScrollSpeed.SetMinMax(0, 200);
    m_PushScrollSpeed.SetMinMax(0, 200);
    AddTrackBar(m_KeyScrollSpeed, options.KeyScrollSpeed);
    AddTrackBar(m_PushScrollSpeed, options.PushScrollSpeed);
}

bool FE_ControlOptions::EventHandler(TGuiMessage* message) {
    // Key bindings are edited on a screen of their own with its own changed flag; they are not
    // among the options stored here.
    if (IsClickOn(message, m_RedefineKeys)) {
        Push(GetEditKeysUIState());
        return false;
    }
    return TFrontEndDialog::EventHandler(message);
}
