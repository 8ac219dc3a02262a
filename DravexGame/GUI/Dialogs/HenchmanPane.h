#pragma once
// THenchmanPane: the HUD panel of the selected avatar or henchman. A
// portrait that sends the camera to the character and, for a henchman,
// three special-ability buttons with recharge bars. It slides up from the
// bottom of the screen while such a character is selected (and no
// full-screen dialog suppresses it) and slides home and hides otherwise.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/TrackBar.h"

#include <cstdint>

class TEntity;

// A special-ability button with its own recharge bar drawn under its title.
class TAbilityButton : public TButton {
public:
    TAbilityButton() = default;
    TAbilityButton(const TAbilityButton&) = delete;
    TAbilityButton& operator=(const TAbilityButton&) = delete;
    ~TAbilityButton() override;

    using TButton::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;
    // The tooltip holds display text, not a text ID.
    void GetToolTip(TText& out) override { out = GetToolTipID(); }

    TTrackBar& GetProgress() { return mProgress; }

private:
    TTrackBar mProgress;
};

// A reveal bar of the world-map dialogs whose slider always shows pressed.
class TPressedRevealTrackBar : public TRevealTrackBar {
public:
    void ApplySettings(TControlSettings* settings) override;
    // The tooltip holds display text, not a text ID.
    void GetToolTip(TText& out) override { out = GetToolTipID(); }
};

class THenchmanPane : public TDialog {
public:
    static constexpr int kAbilities = 3;
    // The controller's user message that moves the camera to the character.
    static constexpr uint32_t kFocusCharacter = 35;

    THenchmanPane() = default;
    THenchmanPane(const THenchmanPane&) = delete;
    THenchmanPane& operator=(const THenchmanPane&) = delete;
    ~THenchmanPane() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    // The selected avatar or henchman, or null when the selection went.
    void SetSelectedCharacter(TEntity* character);
    // A full-screen dialog is up: the pane slides home.
    void SetSuppressed(bool suppressed);

    TEntity* GetCharacter() const { return mCharacter; }
    bool IsSuppressed() const { return mSuppressed; }
    const TVector2& GetHomePosition() const { return mHome; }
    TSimpleButton& GetPortrait() { return mPortrait; }
    TSimpleIcon& GetAbilityFrame() { return mAbilityFrame; }
    TAbilityButton& GetAbility(int index) { return mAbility[index]; }

private:
    void Slide();
    void ShowHenchman();
    void ShowAbility(int row, int32_t ability, float rechargeSeconds);

    TSimpleButton mPortrait;
    TSimpleIcon mAbilityFrame;
    TAbilityButton mAbility[kAbilities];
    bool mSuppressed = false;
    TVector2 mHome{0.0f, 0.0f};
    TEntity* mCharacter = nullptr; // counted
};

// The controller's pane, null when there is none; the selection tells it
// what is selected.
THenchmanPane* GetHenchmanPane();
void SetHenchmanPane(THenchmanPane* pane);
