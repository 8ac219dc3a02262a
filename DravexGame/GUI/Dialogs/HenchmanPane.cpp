#include "DravexGame/GUI/Dialogs/HenchmanPane.h"

#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/GUI/Common/ControlAnims.h"
#include "DravexGame/System/StringTable.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstdio>
#include <string>

namespace {

THenchmanPane* g_pane = nullptr;

constexpr float kSlideSpeed = 0.5f;
const char kBlankAbility[] = "GUI_SpecAbility_Blank_";

} // namespace

THenchmanPane* GetHenchmanPane() { return g_pane; }
void SetHenchmanPane(THenchmanPane* pane) { g_pane = pane; }

// --- Ability buttons ---

TAbilityButton::~TAbilityButton() { RemoveControl(&mProgress); }

void TAbilityButton::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TButton::Initialize(parent, controller, name, addToParent);
    mProgress.Initialize(this, controller, TText("m_progress"), true);
    BringToFront(&mCaption);
}

void TAbilityButton::ApplySettings(TControlSettings* settings) {
    TButton::ApplySettings(settings);
    ApplyChildSettings(settings);
    SetSize(GetSize());
}

void TPressedRevealTrackBar::ApplySettings(TControlSettings* settings) {
    TTrackBar::ApplySettings(settings);
    mNeedle.SetPressed(true);
}

// --- The pane ---

THenchmanPane::~THenchmanPane() {
    if (g_pane == this) g_pane = nullptr;
    if (mCharacter) mCharacter->Release();
    RemoveControl(&mPortrait);
    RemoveControl(&mAbilityFrame);
    for (TAbilityButton& row : mAbility) RemoveControl(&row);
}

void THenchmanPane::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mPortrait.Initialize(this, controller, TText("m_char"), true);
    mAbilityFrame.Initialize(this, controller, TText("m_abilityFrame"), true);
    for (int i = 0; i < kAbilities; ++i) {
        char row[16];
        std::snprintf(row, sizeof(row), "m_ability[%d]", i);
        mAbility[i].Initialize(this, controller, TText(row), true);
    }
    UseSettings(TText("henchmanpane.csb"), TText("HenchmanPane"), TText());
    GetBackground().SetSize(TVector2(0.0f, 0.0f));
    mHome = GetControlTrans2D();
    SetHidden(true);
}

void THenchmanPane::ShowAbility(int row, int32_t ability, float rechargeSeconds) {
    TAbilityButton& button = mAbility[row];
    TTrackBar& bar = button.GetProgress();
    const char* stem = ability < 0 ? kBlankAbility : GetHenchmanAbilityIconPrefix(ability);
    button.SetImages(TText(stem));
    bar.GetNeedle().SetImages(TText(stem));
    bar.GetBackground().Create(TText((std::string(stem) + "I").c_str()), GetImageSet());
    if (ability < 0) {
        bar.SetValue(0);
    } else {
        button.SetToolTip(LookupString(GetStringTable(), GetHenchmanAbilityDisplayName(ability)));
        bar.SetMinMax(0, int(rechargeSeconds * 100.0f));
    }
    button.SetHidden(false);
}

void THenchmanPane::ShowHenchman() {
    auto* henchman = static_cast<TEntHenchman*>(mCharacter);
    const TEntHenchmanDescription* description = henchman->GetHenchmanDescription();
    if (description) mPortrait.SetImages(GetImageSet(), description->mPortrait);
    mAbilityFrame.SetHidden(false);
    for (int i = 0; i < kAbilities; ++i) {
        const THenchmanAbilitySlot& slot = henchman->GetSlot(i);
        ShowAbility(i, slot.GetAbilityIndex(), slot.GetAbilityIndex() < 0 ? 0.0f : slot.GetRechargeTime());
    }
}

void THenchmanPane::SetSelectedCharacter(TEntity* character) {
    if (character) character->AddRef();
    if (mCharacter) mCharacter->Release();
    mCharacter = character;
    if (mCharacter) {
        if (dynamic_cast<TEntHenchman*>(mCharacter)) {
            ShowHenchman();
        } else {
            if (auto* description = dynamic_cast<TEntBuildingBlockDescription*>(mCharacter->GetDescription()))
                mPortrait.SetImages(GetImageSet(), description->GetIconName());
            mAbilityFrame.SetHidden(true);
            for (TAbilityButton& row : mAbility) row.SetHidden(true);
        }
        mPortrait.SetVisibleState(TSimpleButton::Normal);
    }
    Slide();
}

void THenchmanPane::SetSuppressed(bool suppressed) {
    mSuppressed = suppressed;
    Slide();
}

void THenchmanPane::Slide() {
    if (mCharacter) {
        const bool henchman = dynamic_cast<TEntHenchman*>(mCharacter) != nullptr;
        const TVector2 target = henchman ? TVector2(0.0f, 0.0f) : TVector2(GetSize().x - mPortrait.GetSize().x, 0.0f);
        if (IsHidden())
            mPortrait.SetControlTrans(target, true);
        else
            mPortrait.SetAnimation(new TPositionAnim(target, kSlideSpeed));
    }
    TVector2 target = mHome;
    if (mCharacter && !mSuppressed) {
        target.y = mHome.y - GetSize().y;
        SetHidden(false);
    }
    SetAnimation(new TPositionAnim(target, kSlideSpeed));
}

void THenchmanPane::Update() {
    TDialog::Update();
    if (mCharacter && !mSuppressed) {
        if (IsHidden()) SetHidden(false);
        auto* henchman = dynamic_cast<TEntHenchman*>(mCharacter);
        for (int i = 0; henchman && i < kAbilities; ++i) {
            const THenchmanAbilitySlot& slot = henchman->GetSlot(i);
            if (slot.GetAbilityIndex() < 0) continue;
            const float left = slot.mTimeUntilNextUse;
            mAbility[i].GetProgress().SetValue(left > 0.0f ? int((slot.GetRechargeTime() - left) * 100.0f) : 0);
        }
    } else if (!GetAnimation() && !IsHidden()) {
        SetHidden(true);
    }
}

bool THenchmanPane::EventHandler(TGuiMessage* message) {
    if (mCharacter && message->GetMessageID() == TGuiButtonClickMessage::Type) {
        TGuiElement* source = message->GetFrom();
        if (source == &mPortrait) {
            TGuiUserMessage focus(this, kFocusCharacter, mCharacter);
            if (mParentGC) mParentGC->ProcessImmediateMessage(&focus);
            return false;
        }
        for (int i = 0; i < kAbilities; ++i)
            if (source == &mAbility[i]) {
                if (auto* henchman = dynamic_cast<TEntHenchman*>(mCharacter)) henchman->UseSpecialAbility(i);
                return false;
            }
    }
    return TDialog::EventHandler(message);
}
