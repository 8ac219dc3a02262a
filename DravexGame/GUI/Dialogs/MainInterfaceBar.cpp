#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/InteractionPending.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cmath>
#include <cstdio>
#include <numbers>

TCVar<float> ButtonFlashPeriod("ButtonFlashPeriod", "Duration of a complete flash (on/off) of a flashing button.",
                               1.0f);
TCVar<float> ObjectiveFeedbackDuration("ObjectiveFeedbackDuration", "How long objective feedback lasts.", 4.0f);

namespace {

TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

bool InTutorialLevel() { return HasWorldGrid() && GetWorldGrid().IsTutorialLevel(); }

} // namespace

// --- State buttons ---

TUIStateButton::TUIStateButton(const char* stateName) : mStateID(TResource::StrToID(stateName)) {}

void TUIStateButton::Update() {
    auto* controller = dynamic_cast<TWorldGuiController*>(mParentGC);
    if (mState != Disabled && controller) {
        TUIState* top = controller->GetUIState(-1);
        const bool open = top && top->GetStateID() == mStateID;
        if (open != (mState == Pressed)) SetState(open ? Pressed : Normal);
    }
    TControl::Update();
}

// --- Pure rules ---

double GetTimeDialAngle(int64_t dateMicroseconds) {
    return double(dateMicroseconds) * 1.1574074e-11 * 2.0 * std::numbers::pi + std::numbers::pi;
}

TPowerDisplay GetPowerDisplay(int32_t supply, int32_t demand, int32_t state) {
    const int32_t spare = supply - demand;
    const int32_t tenth = supply / 10;
    TPowerDisplay display;
    if (spare < 0)
        display.mInImages = "GUI_InGame_Power_Red_";
    else if (spare > tenth)
        display.mInImages = "GUI_InGame_Power_Green_";
    else
        display.mInImages = "GUI_InGame_Power_Yellow_";
    display.mOutImages = state == 2 ? "GUI_InGame_Power_Red_" : "GUI_InGame_Power_Yellow_";
    display.mFlashing = spare < tenth;
    return display;
}

// --- The bar ---

MainInterfaceBarDialog::MainInterfaceBarDialog() = default;

MainInterfaceBarDialog::~MainInterfaceBarDialog() {
    TControl* parts[] = {
        &mGlossaryHighlight, &mGlossaryButton, &mTimeDialIcon,  &mWorldButton,    &mAlert[2],      &mAlert[1],
        &mAlert[0],          &mResearchButton, &mMinionsButton, &mHenchmenButton, &mDravexButton,  &mEmpireStatsButton,
        &mObjectivesButton,  &mShowMessageLog, &mPowerOut,      &mPowerIn,        &mOptionsButton, &mMessageLog};
    for (TControl* part : parts) RemoveControl(part);
}

void MainInterfaceBarDialog::Bind(TControl& control, const char* name) {
    control.Initialize(this, mParentGC, TText(name), true);
}

void MainInterfaceBarDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                        bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mMessageLog, "MessageLog");
    Bind(mOptionsButton, "OptionsButton");
    Bind(mPowerIn, "PowerIn");
    Bind(mPowerOut, "PowerOut");
    Bind(mShowMessageLog, "ShowMessageLog");
    Bind(mObjectivesButton, "ObjectivesButton");
    Bind(mEmpireStatsButton, "EmpireStatsButton");
    Bind(mDravexButton, "DravexButton");
    Bind(mHenchmenButton, "HenchmenButton");
    Bind(mMinionsButton, "MinionsButton");
    Bind(mResearchButton, "ResearchButton");
    for (int i = 0; i < 3; ++i) {
        char alert[16];
        std::snprintf(alert, sizeof(alert), "Alert[%d]", i);
        Bind(mAlert[i], alert);
    }
    Bind(mWorldButton, "World");
    Bind(mTimeDialIcon, "TimeDial");
    Bind(mGlossaryButton, "GlossaryButton");
    Bind(mGlossaryHighlight, "GlossaryButtonHighlight");
    UseSettings(TText("maininterfacebar.csb"), TText("MainInterfaceBarDialog"), TText());
    mMessageLog.PopulateFromLog();
    mPowerIn.GetTitleControl()->SetColour(TPackColour(0xFF000000u));
    mPowerOut.GetTitleControl()->SetColour(TPackColour(0xFF000000u));
    mGlossaryHighlight.SetTangible(false);
}

void MainInterfaceBarDialog::SetCash(int32_t cash, bool avatarAlive) {
    mCash = cash;
    mCashAlive = avatarAlive;
}

void MainInterfaceBarDialog::SetPressedAlert(int32_t index) {
    for (int i = 0; i < 3; ++i) mAlert[i].SetPressed(i == index);
}

void MainInterfaceBarDialog::UpdatePowerDisplay(int32_t supply, int32_t demand, int32_t state) {
    if (supply == mLastSupply && demand == mLastDemand) return;
    char text[16];
    std::snprintf(text, sizeof(text), "%+03d", int(supply));
    mPowerIn.SetTitle(TText(text));
    std::snprintf(text, sizeof(text), "%+03d", int(-demand));
    mPowerOut.SetTitle(TText(text));
    const TPowerDisplay display = GetPowerDisplay(supply, demand, state);
    mPowerIn.SetImages(TText(display.mInImages));
    mPowerOut.SetImages(TText(display.mOutImages));
    // The flash itself is the buttons' animation; while the balance is
    // short the buttons keep whatever look the animation gives them.
    mPowerFlashing = display.mFlashing;
    if (!display.mFlashing) {
        mPowerIn.StopAnimation();
        mPowerOut.StopAnimation();
        mPowerIn.SetPressed(true);
        mPowerOut.SetPressed(demand > 0);
    }
    mLastSupply = supply;
    mLastDemand = demand;
}

void MainInterfaceBarDialog::Update() {
    const bool tutorial = InTutorialLevel();
    if (mAlert[0].IsEnabled() == tutorial)
        for (TSimpleButton& alert : mAlert) alert.SetEnabled(!tutorial);
    if (TPowerSupply* power = GetPowerSupply())
        UpdatePowerDisplay(power->GetGeneratedSupply() + power->GetBaseSupply(), power->GetDemand(), power->GetState());
    TDate& date = GetGameClock().GetDate();
    const int64_t days = int64_t(date.GetYearDay() - 1);
    mTimeDial = GetTimeDialAngle(days * 86400000000LL + date.GetExactTimeToday().GetInt64MicroSeconds());
    if (!mGlossaryHighlight.IsHidden() && !mGlossaryHighlight.GetAnimation()) mGlossaryHighlight.SetHidden(true);
    TDialog::Update();
}

void MainInterfaceBarDialog::SendUserMessage(uint32_t code) {
    TGuiUserMessage message(this, code, nullptr);
    if (GetParent()) GetParent()->EventHandler(&message);
}

bool MainInterfaceBarDialog::HandleButton(TControl* source) {
    if (source == &mShowMessageLog) {
        if (mMessageLog.GetState() == TMessageBar::StateHistory)
            mMessageLog.ShowSummary();
        else if (mMessageLog.GetNumRows() > 0)
            mMessageLog.ShowHistory(true);
    } else if (source == &mOptionsButton) {
        if (InTutorialLevel()) InteractionPending::AskLeaveTutorial();
    } else if (source == &mObjectivesButton) {
        mObjectivesButton.StopAnimation();
        SendUserMessage(UserInfo);
    } else if (source == &mEmpireStatsButton) {
        mEmpireStatsButton.StopAnimation();
        SendUserMessage(UserEmpireStats);
    } else if (source == &mMinionsButton) {
        if (mParentGC) {
            TGuiUserMessage open(this, UserMinionManagement, nullptr);
            mParentGC->ProcessImmediateMessage(&open);
        }
    } else if (source == &mResearchButton) {
        mResearchButton.StopAnimation();
        SendUserMessage(UserResearch);
    } else if (source == &mWorldButton) {
        SendUserMessage(UserWorldMap);
    } else if (source == &mGlossaryButton) {
        if (TGlossaryManager* glossary = GetGlossaryManager()) {
            if (glossary->IsOpen())
                glossary->Close();
            else
                glossary->OpenEntry(TResource::StrToID("GLOSSARY_HOMEPAGE"));
        }
    } else {
        for (int i = 0; i < 3; ++i)
            if (source == &mAlert[i])
                if (TPlayer* player = LocalPlayer()) player->SetAlertStatus(i);
    }
    return true;
}

bool MainInterfaceBarDialog::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiButtonClickMessage::Type) {
        HandleButton(dynamic_cast<TControl*>(message->GetFrom()));
    } else if (message->GetMessageID() == TGuiMouseClickMessage::Type) {
        if (mMessageLog.GetState() == TMessageBar::StateHistory && mParentGC) {
            TControl* under = mParentGC->GetLastGuiControlUnderMouse();
            if (!under || !mMessageLog.Contains(under)) mMessageLog.ShowSummary();
        }
    }
    return TDialog::EventHandler(message);
}

TControl* MainInterfaceBarDialog::GetPointOver(TVector2& point) {
    if (TControl* over = mMessageLog.GetPointOver(point)) return over;
    if (mMessageLog.GetState() == TMessageBar::StateHistory) return this;
    return TControl::GetPointOver(point);
}
