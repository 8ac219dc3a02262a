/*
 * Drives the main in-game bar: its buttons, number displays, power readout, time dial and the
 * objective feedback that slides over the screen. Update polls the player, power supply, clock and
 * world map each frame and touches the controls mainly when something has changed. Clicks come in
 * through EventHandler, and HandleButton turns them into direct calls or user messages. The
 * feedback state is a file-level global, so it can be set while no bar exists; the bar's
 * TObjectiveFeedback plays it when updated. Its icons are moved out of the bar to the GUI
 * controller, so they must be attached after the layout is applied and detached before the bar
 * dies.
 */
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Common/ControlAnims.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>

TCVar<float> ButtonFlashPeriod("ButtonFlashPeriod", "Duration of a complete flash (on/off) of a flashing button.",
                               1.0f);
TCVar<float> ObjectiveFeedbackDuration("ObjectiveFeedbackDuration", "How long objective feedback lasts.", 4.0f);

namespace {

// Null when no session is running, so callers check the result before using it.
TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

// HasWorldGrid is asked first because GetWorldGrid returns a reference and so cannot report a
// missing grid.
bool InTutorialLevel() { return HasWorldGrid() && GetWorldGrid().IsTutorialLevel(); }

// The feedback object made last, or null. It is not owned here: the constructor registers it and
// the destructor clears it.
TObjectiveFeedback* g_feedback = nullptr;
int32_t g_feedbackState = TObjectiveFeedback::Idle;
// How far from its resting place a graphic starts, before it slides in along y.
const TVector2 kFeedbackTravel(0.0f, 384.0f);

} // namespace

// --- Objective feedback ---

int32_t GetObjectiveFeedbackState() { return g_feedbackState; }
void ResetObjectiveFeedbackState() { g_feedbackState = TObjectiveFeedback::Idle; }

TObjectiveFeedback::TObjectiveFeedback() {
    g_feedback = this;
    g_feedbackState = Idle;
}

TObjectiveFeedback::~TObjectiveFeedback() {
    // A newer object may have registered before this one is destroyed, and its registration must
    // survive.
    if (g_feedback == this) g_feedback = nullptr;
}

// Enforces the precedence of the states. A sub-objective starts only from Idle, an objective may
// also replace a sub-objective, and a running picture is left alone by both. Passing graphic 0 and
// 0 seconds clears any leftover hold time without changing the picture.
void SetObjectiveFeedbackVisible(bool subObjective) {
    if (subObjective) {
        if (g_feedbackState != TObjectiveFeedback::Idle) return;
        g_feedbackState = TObjectiveFeedback::SubObjective;
    } else {
        if (g_feedbackState == TObjectiveFeedback::Picture) return;
        g_feedbackState = TObjectiveFeedback::Objective;
    }
    if (g_feedback) g_feedback->ShowGraphic(0, 0.0f);
}

// A picture takes over from whatever state is active. The state is recorded even when no feedback
// object exists to load the graphic.
void ShowObjectiveFeedbackGraphic(uint32_t graphicID, float seconds) {
    g_feedbackState = TObjectiveFeedback::Picture;
    if (g_feedback) g_feedback->ShowGraphic(graphicID, seconds);
}

// Takes an array of at least kIcons icons, which the caller keeps alive until DetachIcons. Each
// icon's present position is saved as its resting place before the icon changes parent. An icon
// without a controller keeps its old parent.
void TObjectiveFeedback::AttachIcons(TIcon* icons) {
    mIcons = icons;
    for (int i = 0; i < kIcons; ++i) {
        TIcon& icon = icons[i];
        mBase[i] = icon.GetControlTrans2D();
        TGuiController* controller = icon.GetParentGC();
        if (!controller) continue;
        if (TGuiElement* parent = icon.GetParent()) parent->RemoveControl(&icon);
        icon.SetParent(controller);
        controller->AddControl(&icon);
        controller->SendToBack(&icon);
    }
}

// Unlinks each icon from whatever parent it has now, which after AttachIcons is normally the
// controller and not the bar. Clearing mIcons makes a second call harmless and stops Update from
// touching the icons.
void TObjectiveFeedback::DetachIcons() {
    if (!mIcons) return;
    for (int i = 0; i < kIcons; ++i)
        if (TGuiElement* parent = mIcons[i].GetParent()) parent->RemoveControl(&mIcons[i]);
    mIcons = nullptr;
}

void TObjectiveFeedback::ShowGraphic(uint32_t graphicID, float seconds) {
    // The hold is stored before the early return, so a call with graphic 0 still resets it.
    mHold = seconds;
    if (graphicID == 0 || !mIcons) return;
    TImageSet* set = GetResourceAs<TImageSet>("MainInterfaceBar.is");
    if (!set) return;
    for (int i = 0; i < set->GetNumImages(); ++i) {
        const TImageRecord& record = set->GetImageRecord(i);
        if (record.mNameID != graphicID) continue;
        // The last icon is reserved for pictures. Its resting place is minus half its size, which
        // centres the image on its origin: a 200 by 100 image gets (-100, -50). If no record
        // matches, the previous image and position stay.
        TIcon& icon = mIcons[kIcons - 1];
        icon.Create(record);
        const TVector2 size = icon.GetSize();
        mBase[kIcons - 1] = TVector2(-size.x / 2.0f, -size.y / 2.0f);
        break;
    }
    // Balances GetResourceAs; the returns above it happen before a reference is held.
    set->ReleaseRef();
}

void TObjectiveFeedback::HideAll() {
    if (!mIcons) return;
    for (int i = 0; i < kIcons; ++i) mIcons[i].SetHidden(true);
}

// The parameter c runs from 1 to -1 over a showing, and slide is c with negative values cut to 0.
// At c = 1 the icon is 384 units along y from its base and opaque; at c = 0 it rests on its base.
// From there alpha falls with c: -0.5 gives int(127.5) = 127, and -1 gives 0.
void TObjectiveFeedback::Animate(int index, float slide, float c) {
    TIcon& icon = mIcons[index];
    const TVector2& base = mBase[index];
    icon.SetControlTrans(TVector2(base.x + kFeedbackTravel.x * slide, base.y + kFeedbackTravel.y * slide), true);
    TPackColour colour(0xFFFFFFFFu);
    colour.SetAlpha(int(255.0f * std::min(c + 1.0f, 1.0f)));
    icon.SetBlendColour(colour);
}

// Plays the current state one frame further: slide in, optional hold, fade out, then back to Idle.
// It works on a copy of the state, so the frame that ends the showing still animates the right
// icons, and the next call hides them.
void TObjectiveFeedback::Update() {
    const int32_t state = g_feedbackState;
    if (mIcons) {
        mIcons[0].SetHidden(state != Objective);
        mIcons[1].SetHidden(state != SubObjective);
        mIcons[2].SetHidden(state != SubObjective && state != Objective);
        mIcons[3].SetHidden(state != Picture);
    }
    if (state == Idle) {
        // Rewinds the phase, so a showing that starts from Idle begins with the slide.
        mPhase = 2.0f;
        return;
    }
    // The order manager keeps the order; without one (no level) none is made.
    if (state == Objective && !mCheerOrder && GetMinionOrderManager()) {
        // The cheer is aimed at the point the camera looks at, or at the origin without a
        // controller. mCheerOrder keeps this from making another order each frame and is cleared
        // when the showing ends.
        TVector3 point(0.0f, 0.0f, 0.0f);
        if (TWorldGuiController* controller = GetGameGuiController()) point = controller->GetCamera().GetTo();
        mCheerOrder = new TCheerOrder(point, ObjectiveFeedbackDuration, FLT_MAX, 6, false);
    }
    // The phase counts down from 2 to -2 seconds. Phase 2 gives cos(0) = 1, phase 0 gives
    // cos(pi/2) = 0 and phase -2 gives cos(pi) = -1, so a showing lasts about four seconds plus
    // the hold.
    float c = std::cos((2.0f - mPhase) * float(std::numbers::pi) / 4.0f);
    // Pictures advance on the real-time timer, the objective states on game time.
    const float step =
        state == Picture ? GetRealTimeTimer().GetFrameStepSeconds() : GetGameTimer().GetFrameStepSeconds();
    // The hold begins once the slide has finished. The phase stands still while mHold runs down,
    // and c is pinned to 0 so that the icon stays in place and fully opaque.
    if (c < 0.0f && mHold > 0.0f) {
        mHold -= step;
        c = 0.0f;
    } else {
        mPhase -= step;
        if (mPhase < -2.0f) {
            g_feedbackState = Idle;
            // Only the pointer is dropped; the order is not deleted here.
            mCheerOrder = nullptr;
        }
    }
    if (!mIcons) return;
    const float slide = std::max(c, 0.0f);
    // Rows are indexed by the state's number, so the enum's order has to match this table. Each
    // row lists the icons to move, with -1 for an empty slot, and must agree with the icons shown
    // at the top of this method.
    static const int kAnimated[4][2] = {{-1, -1}, {1, 2}, {0, 2}, {3, -1}};
    for (int index : kAnimated[state])
        if (index >= 0) Animate(index, slide, c);
}

// --- State buttons ---

TUIStateButton::TUIStateButton(const char* stateName) : mStateID(TResource::StrToID(stateName)) {}

// Keeps the button pressed exactly while its own UI state is on top of the stack, whichever way
// that state was opened or closed. A disabled button is left alone, and SetState is called only
// when the look disagrees.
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
    // The factor is 1 / 86,400,000,000, the microseconds in a day, so a day is one full turn.
    // Midnight at the start gives pi and noon gives pi + pi = 2 pi. Later days add whole turns;
    // the angle is not wrapped.
    return double(dateMicroseconds) * 1.1574074e-11 * 2.0 * std::numbers::pi + std::numbers::pi;
}

// Rates the spare power against a tenth of the supply. With a supply of 100, a demand of 80 is
// green, 90 is yellow and steady because 10 is neither above nor below the tenth, 95 is yellow and
// flashing, and 110 is red and flashing. The outgoing side takes its colour from the state alone.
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

// Replaces the button's animation, so callers that poll each frame check GetAnimation first to
// avoid restarting the flash.
void StartButtonFlash(TSimpleButton& button) {
    button.SetAnimation(new TButtonFlashAnim(ButtonFlashPeriod, -2, TSimpleButton::Pressed, TSimpleButton::Normal));
}

// --- The bar ---

MainInterfaceBarDialog::MainInterfaceBarDialog() = default;

MainInterfaceBarDialog::~MainInterfaceBarDialog() {
    // The feedback icons are members of this bar but hang on the controller, so they must be
    // unlinked before they are destroyed.
    mFeedback.DetachIcons();
    TControl* parts[] = {
        &mGlossaryHighlight, &mGlossaryButton, &mTimeDialIcon,  &mWorldButton,    &mAlert[2],      &mAlert[1],
        &mAlert[0],          &mResearchButton, &mMinionsButton, &mHenchmenButton, &mDravexButton,  &mEmpireStatsButton,
        &mObjectivesButton,  &mShowMessageLog, &mPowerOut,      &mPowerIn,        &mOptionsButton, &mMessageLog};
    for (TControl* part : parts) RemoveControl(part);
    for (TSimpleIcon& icon : mCashDigits) RemoveControl(&icon);
    for (TSimpleIcon& icon : mMinionDigits) RemoveControl(&icon);
    for (TSimpleIcon& icon : mHenchmanDigits) RemoveControl(&icon);
}

// Makes a member control a child of this bar under the given name. mParentGC must be set, so
// TDialog::Initialize has to run first.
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
    struct TDigitRow {
        const char* mName;
        TSimpleIcon* mIcons;
        TSimpleIcon** mPointers;
        int mCount;
    };
    // Each name is a format string filled with the digit's index, so the third cash icon becomes
    // CashDigit[2]. The pointer arrays filled alongside list the icons in the same order.
    const TDigitRow rows[] = {{"CashDigit[%d]", mCashDigits, mCashIcons, kCashDigits},
                              {"MinionsDigit[%d]", mMinionDigits, mMinionIcons, kMinionDigits},
                              {"HenchmenDigit[%d]", mHenchmanDigits, mHenchmanIcons, kHenchmanDigits}};
    for (const TDigitRow& row : rows)
        for (int i = 0; i < row.mCount; ++i) {
            char digit[24];
            std::snprintf(digit, sizeof(digit), row.mName, i);
            Bind(row.mIcons[i], digit);
            row.mPointers[i] = &row.mIcons[i];
        }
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
    for (int i = 0; i < TObjectiveFeedback::kIcons; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "m_ObjectiveCompleted[%d]", i);
        Bind(mFeedbackIcons[i], name);
    }
    Bind(mMiniMap, "MiniMap");
    // Applied once the children exist. The steps below adjust what the layout has set, so they
    // must stay after it.
    UseSettings(TText("maininterfacebar.csb"), TText("MainInterfaceBarDialog"), TText());
    mMessageLog.PopulateFromLog();
    mPowerIn.GetTitleControl()->SetColour(TPackColour(0xFF000000u));
    mPowerOut.GetTitleControl()->SetColour(TPackColour(0xFF000000u));
    // Blank until the first refresh: the displays' first value is only a
    // placeholder.
    for (TIconNumberDisplay* display : {&mCashDisplay, &mMinionDisplay, &mHenchmanDisplay}) display->SetBlank(true);
    if (TImageSet* numbers = GetResourceAs<TImageSet>("Numbers_Small.is")) {
        for (TIconNumberDisplay* display : {&mCashDisplay, &mMinionDisplay, &mHenchmanDisplay})
            display->SetImageSet(numbers);
        numbers->ReleaseRef();
    }
    // The avatar chosen for this game (1 to 3; 0 keeps the layout's look).
    if (TGameConfig* config = GetGameConfig(); config && config->AvatarChoice >= 1 && config->AvatarChoice <= 3) {
        char stem[32];
        // Choices count from 1 but the image names from 0, so choice 3 uses DV_Avatar2_Button_.
        std::snprintf(stem, sizeof(stem), "DV_Avatar%d_Button_", config->AvatarChoice - 1);
        mDravexButton.SetImages(TText(stem));
    }
    mGlossaryHighlight.SetTangible(false);
    // AttachIcons takes the icons' current positions as their resting places, so it has to follow
    // the layout.
    mFeedback.AttachIcons(mFeedbackIcons);
}

// The display uses style 1 once the avatar is dead. The first call also ends the blank state set
// in Initialize, as do the two count setters below.
void MainInterfaceBarDialog::SetCash(int32_t cash, bool avatarAlive) {
    mCash = cash;
    mCashAlive = avatarAlive;
    mCashDisplay.SetStyle(avatarAlive ? 0 : 1);
    mCashDisplay.SetValue(cash);
    mCashDisplay.SetBlank(false);
}

void MainInterfaceBarDialog::SetMinionCount(int32_t count) {
    mMinionCount = count;
    mMinionDisplay.SetValue(count);
    mMinionDisplay.SetBlank(false);
}

void MainInterfaceBarDialog::SetHenchmanCount(int32_t count) {
    mHenchmanCount = count;
    mHenchmanDisplay.SetValue(count);
    mHenchmanDisplay.SetBlank(false);
}

// Display 0 is cash and 1 is minions; other values give the henchmen.
const TIconNumberDisplay& MainInterfaceBarDialog::GetNumberDisplay(int display) const {
    return display == 0 ? mCashDisplay : display == 1 ? mMinionDisplay : mHenchmanDisplay;
}

std::string MainInterfaceBarDialog::GetShownDigits(int display) const {
    return GetNumberDisplay(display).GetDrawnText();
}

// Uses the same numbering as GetNumberDisplay. The position must be below the digit count of the
// chosen row.
TSimpleIcon& MainInterfaceBarDialog::GetDigitIcon(int display, int position) {
    return display == 0 ? mCashDigits[position] : display == 1 ? mMinionDigits[position] : mHenchmanDigits[position];
}

// Waits until all three displays have received a value, then writes a line only when the drawn
// text differs from the last one logged.
void MainInterfaceBarDialog::LogNumbers() {
    for (const TIconNumberDisplay* display : {&mCashDisplay, &mMinionDisplay, &mHenchmanDisplay})
        if (display->IsBlank()) return;
    const std::string shown =
        "cash " + GetShownDigits(0) + ", minions " + GetShownDigits(1) + ", henchmen " + GetShownDigits(2);
    if (shown == mLoggedNumbers) return;
    mLoggedNumbers = shown;
    TracewellDebugPrintf("Bar: %s\n", shown.c_str());
}

// The three buttons act as a group: an index outside 0 to 2 releases them all.
void MainInterfaceBarDialog::SetPressedAlert(int32_t index) {
    for (int i = 0; i < 3; ++i) mAlert[i].SetPressed(i == index);
}

void MainInterfaceBarDialog::UpdatePowerDisplay(int32_t supply, int32_t demand, int32_t state) {
    // The titles and images are rebuilt only when supply or demand has moved.
    if (supply == mLastSupply && demand == mLastDemand) return;
    char text[16];
    // Prints a sign and pads with zeros to three characters: 5 becomes +05 and 120 becomes +120.
    // Demand is negated, so 12 shows as -12, while a demand of 0 shows as +00.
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
    if (display.mFlashing) {
        for (TButton* button : {&mPowerIn, &mPowerOut})
            if (!button->GetAnimation()) StartButtonFlash(*button);
    } else {
        // The flash is stopped before the steady look is set, so it cannot overwrite it. The
        // outgoing button stays up when nothing is drawn.
        mPowerIn.StopAnimation();
        mPowerOut.StopAnimation();
        mPowerIn.SetPressed(true);
        mPowerOut.SetPressed(demand > 0);
    }
    mLastSupply = supply;
    mLastDemand = demand;
}

void MainInterfaceBarDialog::UpdateResearchButton() {
    TPlayer* player = LocalPlayer();
    TResearchManager* research = player ? player->GetResearch() : nullptr;
    const bool suggestions = research && !research->GetSuggestions().empty();
    if (suggestions != mResearchButton.IsEnabled()) {
        // Ends a running flash before the button is disabled.
        if (!suggestions) mResearchButton.StopAnimation();
        mResearchButton.SetEnabled(suggestions);
        mResearchButton.SetToolTip(TText(suggestions ? "TT_RESEARCH" : "TT_RESEARCH_UNAVAILABLE"));
    }
    // The notice is asked for only while there are suggestions, when the button is enabled, so a
    // disabled button is not set flashing.
    if (suggestions && research->TakeSuggestionNotice()) StartButtonFlash(mResearchButton);
}

void MainInterfaceBarDialog::UpdateObjectivesButton() {
    TPlayer* player = LocalPlayer();
    TObjectiveList* objectives = player ? player->GetObjectives() : nullptr;
    // The flash starts again whenever it is missing and new objectives remain. The click handler
    // therefore clears the new objectives as well as stopping the animation.
    if (objectives && objectives->HasNewObjectives() && !mObjectivesButton.GetAnimation())
        StartButtonFlash(mObjectivesButton);
}

void MainInterfaceBarDialog::UpdateWorldButton() {
    TEntWorldDominationManager* world = GetWorldDominationManager();
    const bool available = world && world->IsEnabled();
    if (available != mWorldButton.IsEnabled()) mWorldButton.SetEnabled(available);
}

void MainInterfaceBarDialog::Update() {
    UpdateResearchButton();
    UpdateObjectivesButton();
    const bool tutorial = InTutorialLevel();
    // The first alert button stands for all three. Being enabled in a tutorial, or disabled
    // outside one, means that the group needs switching.
    if (mAlert[0].IsEnabled() == tutorial)
        for (TSimpleButton& alert : mAlert) alert.SetEnabled(!tutorial);
    UpdateWorldButton();
    if (TPowerSupply* power = GetPowerSupply())
        UpdatePowerDisplay(power->GetGeneratedSupply() + power->GetBaseSupply(), power->GetDemand(), power->GetState());
    TDate& date = GetGameClock().GetDate();
    // Year days count from 1, so one is taken off to get whole days elapsed. Day 2 at 06:00 is
    // 1.25 days, which turns the dial to 2.5 pi + pi = 3.5 pi.
    const int64_t days = int64_t(date.GetYearDay() - 1);
    mTimeDial = GetTimeDialAngle(days * 86400000000LL + date.GetExactTimeToday().GetInt64MicroSeconds());
    mTimeDialIcon.SetAngle(float(mTimeDial));
    // Limits the log to one line for each change of hour.
    if (date.GetHour() != mLoggedHour) {
        mLoggedHour = date.GetHour();
        TracewellDebugPrintf("Bar: time of day %02d:%02d, dial at %.3f rad\n", int(mLoggedHour), int(date.GetMinute()),
                             double(mTimeDialIcon.GetAngle()));
    }
    // The highlight lasts as long as its animation; once that is gone, it is hidden.
    if (!mGlossaryHighlight.IsHidden() && !mGlossaryHighlight.GetAnimation()) mGlossaryHighlight.SetHidden(true);
    // While the bar is out of sight the feedback is hidden and its phase does not advance, so a
    // showing resumes where it stopped.
    if (IsVisible())
        mFeedback.Update();
    else
        mFeedback.HideAll();
    TDialog::Update();
}

// The message lives on the stack and is handed straight to the parent, so a receiver must not keep
// its address.
void MainInterfaceBarDialog::SendUserMessage(uint32_t code) {
    TGuiUserMessage message(this, code, nullptr);
    if (GetParent()) GetParent()->EventHandler(&message);
}

// Finds the action by comparing addresses. A null source, from a sender that is not a TControl,
// matches no button and does nothing.
bool MainInterfaceBarDialog::HandleButton(TControl* source) {
    if (source == &mShowMessageLog) {
        // Toggles between summary and history, and opens the history only if the log has rows.
        if (mMessageLog.GetState() == TMessageBar::StateHistory)
            mMessageLog.ShowSummary();
        else if (mMessageLog.GetNumRows() > 0)
            mMessageLog.ShowHistory(true);
    } else if (source == &mOptionsButton) {
        // In a tutorial the player is asked about leaving, instead of going directly to the main
        // menu state.
        if (InTutorialLevel()) {
            if (auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
                controller->AskLeaveTutorial();
        } else if (TWorldGuiController* controller = GetGameGuiController()) {
            controller->PopToUIState(&GetMainMenuUIState());
        }
    } else if (source == &mDravexButton || source == &mHenchmenButton) {
        if (TPlayer* player = LocalPlayer())
            SelectNextEntityOfType(source == &mDravexButton ? ET_Dravex : ET_Henchman, true, player, true);
    } else if (source == &mObjectivesButton) {
        mObjectivesButton.StopAnimation();
        if (TPlayer* player = LocalPlayer(); player && player->GetObjectives())
            player->GetObjectives()->ClearNewObjectives();
        SendUserMessage(UserInfo);
    } else if (source == &mEmpireStatsButton) {
        mEmpireStatsButton.StopAnimation();
        SendUserMessage(UserEmpireStats);
    } else if (source == &mMinionsButton) {
        // This request goes through the controller, unlike the panel requests that SendUserMessage
        // gives to the parent.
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
        // The result is ignored, and the click still goes on to TDialog below.
        HandleButton(dynamic_cast<TControl*>(message->GetFrom()));
    } else if (message->GetMessageID() == TGuiMouseClickMessage::Type) {
        // A click outside the open log folds it back to the summary; having no control under the
        // mouse counts as outside.
        if (mMessageLog.GetState() == TMessageBar::StateHistory && mParentGC) {
            TControl* under = mParentGC->GetLastGuiControlUnderMouse();
            if (!under || !mMessageLog.Contains(under)) mMessageLog.ShowSummary();
        }
        // A right click that was used stops here and does not reach TDialog.
        if (HandleRightClick()) return false;
    }
    return TDialog::EventHandler(message);
}

// A right click on the avatar or henchmen button selects the next one
// without moving the camera.
bool MainInterfaceBarDialog::HandleRightClick() {
    TMouseState* mouse = mParentGC ? &mParentGC->GetMouseState() : nullptr;
    if (!mouse || !mouse->RightButtonClick()) return false;
    for (TSimpleButton* button : {&mDravexButton, &mHenchmenButton}) {
        // GetPointOver takes the point by non-const reference, so each button is tested with a
        // fresh copy.
        TVector2 at = mouse->GetPosition();
        if (!button->GetPointOver(at)) continue;
        if (TPlayer* player = LocalPlayer())
            SelectNextEntityOfType(button == &mDravexButton ? ET_Dravex : ET_Henchman, true, player, false);
        return true;
    }
    return false;
}

// The tutorial pop-ups are hidden and shown together with the bar.
void MainInterfaceBarDialog::SetHidden(bool hidden) {
    TDialog::SetHidden(hidden);
    SetTutorialPopUpsHidden(hidden);
}

// The message log gets the first claim on a point. While its history is open the bar claims the
// remaining points too, so that a click elsewhere reaches EventHandler, which closes the history.
TControl* MainInterfaceBarDialog::GetPointOver(TVector2& point) {
    if (TControl* over = mMessageLog.GetPointOver(point)) return over;
    if (mMessageLog.GetState() == TMessageBar::StateHistory) return this;
    return TControl::GetPointOver(point);
}
