#pragma once
// The options menu and its five option screens (game, graphics, advanced
// graphics, sound, controls). Each screen binds its controls to fields of
// the player's options through option controls, shows the options when it
// is shown, stores and applies them on OK, and can revert to what it showed
// last so that leaving without OK loses nothing.
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/SpinnerComboBox.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/CheckBox.h"
#include "TarnGUI/Controls/ComboBox.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Controls/TrackBar.h"

#include <cstdint>
#include <memory>
#include <vector>

class TGameOptions;

// One control bound to one option field (neither owned); it remembers the
// value it showed last.
class TOptionControl {
public:
    virtual ~TOptionControl() = default;
    bool IsChanged() { return GetControlValue() != mRemembered; }
    void Remember() { mRemembered = GetControlValue(); }
    void Revert() { SetControlValue(mRemembered); }
    virtual void Store() = 0;
    virtual void Load() = 0;
    virtual int32_t GetControlValue() = 0;
    virtual void SetControlValue(int32_t value) = 0;

private:
    int32_t mRemembered = 0;
};

// A screen of options: "m_OK" stores and applies, "m_Back" leaves.
class TFrontEndDialog : public TMovieDialog {
public:
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;
    bool EventHandler(TGuiMessage* message) override;

    void AddComboIndex(TComboBox& control, int32_t& option);
    void AddTrackBar(TTrackBar& control, int32_t& option);
    void AddCheckBox(TCheckBox& control, bool& option);
    // The rows' keys are given in row order.
    void AddKeyedRow(TComboBox& control, int32_t& option, std::vector<int32_t>* keys);
    void AddRadioGroup(TSimpleButton* buttons, int count, const int32_t* keys, int32_t& option);
    void AddNumberText(TTextEdit& control, int32_t& option);

    bool AnyChanged();
    void RememberAll();
    void LoadAll();
    void StoreAll();
    // Every control back to what it showed last, stored and applied.
    int RevertAndApply();
    // OK: store, apply, show again; a message when the change needs a
    // reload or a restart.
    virtual void Accept();

    TButton m_OK, m_Back;

protected:
    // The screen's own binding, between the base binding and its layout.
    virtual void BindControls(TGuiController* controller) = 0;
    // Ties the controls to the options, when the screen is first shown (the
    // options are read and applied on first use).
    virtual void AddOptions(TGameOptions& options) = 0;
    virtual const char* GetBaseName() const = 0;
    void Bind(TControl& control, const char* name);

private:
    std::vector<std::unique_ptr<TOptionControl>> mOptions;
    struct TRadioGroup {
        TSimpleButton* Buttons;
        int Count;
    };
    std::vector<TRadioGroup> mRadioGroups;
    std::vector<TComboBox*> mCombos;
    bool mOptionsAdded = false;
};

class FE_OptionsDialog : public TMovieDialog {
public:
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;

    TStatic m_ScreenTitle, m_VersionNumber;
    TButton m_GraphicsOptions, m_SoundOptions, m_GameOptions, m_Credits, m_ControlOptions, m_Back;
};

class FE_GameOptions : public TFrontEndDialog {
public:
    TStatic m_ScreenTitle, m_LanguageLabel, m_SaveFrequencyLabel;
    TSpinnerComboBox m_Language;
    TCheckBox m_AutoSave, m_WorldDomEventManager, m_VideoHints;
    TTextEdit m_SaveFrequency;
    TSimpleIcon m_LanguageFrame;

protected:
    void BindControls(TGuiController* controller) override;
    void AddOptions(TGameOptions& options) override;
    const char* GetBaseName() const override { return "FE_GameOptions"; }
};

class FE_GraphicsOptions : public TFrontEndDialog {
public:
    void SetHidden(bool hidden) override;
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    // The modes of the renderer that the options accept, as rows
    // "%dx%dx%d" keyed by the mode's index in the renderer's list.
    void FillModeList();
    const std::vector<int32_t>& GetModeKeys() const { return mModeKeys; }

    TStatic m_ScreenTitle, m_ResolutionLabel, m_AdapterLabel, m_SettingsLabel, m_GammaLabel;
    TSimpleIcon m_AdapterBorder, m_ModeBorder;
    TSpinnerComboBox m_AdapterList, m_ModeList;
    TCheckBox m_Fullscreen, m_VSync;
    TSimpleButton m_Detail[4];
    TTrackBar m_Gamma;

protected:
    void BindControls(TGuiController* controller) override;
    void AddOptions(TGameOptions& options) override;
    const char* GetBaseName() const override { return "FE_GraphicsOptions"; }

private:
    std::vector<int32_t> mModeKeys;
};

class FE_AdvancedOptions : public TFrontEndDialog {
public:
    // Any change makes the overall detail custom; no change applies nothing.
    void Accept() override;

    TStatic m_ScreenTitle, m_ParticleLabel, m_TextureLabel, m_ShadowLabel, m_ReflectionLabel;
    TSimpleButton m_ParticleDetail[3], m_ShadowDetail[3], m_ReflectionDetail[3], m_TextureLevel[3];
    TTrackBar m_TextureDetail;

protected:
    void BindControls(TGuiController* controller) override;
    void AddOptions(TGameOptions& options) override;
    const char* GetBaseName() const override { return "FE_AdvancedOptions"; }
};

class FE_SoundOptions : public TFrontEndDialog {
public:
    // The test sound's name and how long it stays after a change of the
    // effects' volume.
    static constexpr const char* kTestSound = "gui-SFXVolume-test";
    static constexpr float kTestWindowSeconds = 4.0f;

    using TFrontEndDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;
    // The test sound follows the effects' bar; the volumes are heard at once.
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    // The chosen speaker configuration's picture, from "SpeakerLookup.txt"
    // and "SpeakerConfig.is"; unchanged when either lacks it.
    void RefreshSpeakerPicture();
    uint32_t GetTestSoundTag() const { return mTestTag; }

    TStatic m_ScreenTitle, m_MusicLabel, m_SFXLabel, m_QualityLabel;
    TTrackBar m_MusicVolume, m_SFXVolume, m_Quality;
    TCheckBox m_24bit, m_96Khz;
    TSpinnerComboBox m_SpeakerConfig;
    TSimpleIcon m_SpeakerImage, m_SpeakerBorder;
    TButton m_SpeakerTest;

protected:
    void BindControls(TGuiController* controller) override;
    void AddOptions(TGameOptions& options) override;
    const char* GetBaseName() const override { return "FE_SoundOptions"; }

private:
    void EffectsVolumeChanged();

    uint32_t mTestTag = 0;
    float mTestStart = 0.0f;
    float mTestUntil = 0.0f;
};

class FE_ControlOptions : public TFrontEndDialog {
public:
    bool EventHandler(TGuiMessage* message) override;

    TButton m_RedefineKeys;
    TStatic m_KeyScrollLabel, m_PushScrollLabel, m_ScrollingLabel, m_ScreenTitle;
    TTrackBar m_KeyScrollSpeed, m_PushScrollSpeed;

protected:
    void BindControls(TGuiController* controller) override;
    void AddOptions(TGameOptions& options) override;
    const char* GetBaseName() const override { return "FE_ControlOptions"; }
};
