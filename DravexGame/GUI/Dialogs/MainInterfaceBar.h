#pragma once
// MainInterfaceBarDialog: the head-up display of a running game. It shows
// the cash, minion and henchman counts that the controller's refresh step
// writes, the power balance (flashing while the spare power is short), the
// time of day on a dial, and holds the message bar and the buttons that
// open the screens. Laid out from "maininterfacebar.csb".
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Common/RotatedIcon.h"
#include "DravexGame/GUI/Dialogs/MessageBar.h"
#include "DravexGame/GUI/Dialogs/MiniMapControl.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/Icon.h"

#include <cstdint>
#include <string>

class TCheerOrder;

// The icons that slide up onto the screen when an objective is completed,
// or a script's picture, each eased in over two seconds, held (pictures
// only) and faded out over two more. The icons float on the controller's
// top level, above the dialogs.
class TObjectiveFeedback {
public:
    enum TState : int32_t { Idle = 0, SubObjective = 1, Objective = 2, Picture = 3 };
    static constexpr int kIcons = 4;

    TObjectiveFeedback();
    ~TObjectiveFeedback();
    TObjectiveFeedback(const TObjectiveFeedback&) = delete;
    TObjectiveFeedback& operator=(const TObjectiveFeedback&) = delete;

    // Takes the icons out of the bar onto their controller's top level,
    // remembering their layout places.
    void AttachIcons(TIcon* icons);
    // Gives them back to their parent's keeping (the bar deletes them).
    void DetachIcons();
    void Update();
    void HideAll();
    // The picture of the graphic's name ID from "MainInterfaceBar.is",
    // centred on the controller's origin.
    void ShowGraphic(uint32_t graphicID, float seconds);

    float GetPhase() const { return mPhase; }
    float GetHold() const { return mHold; }
    const TVector2& GetBasePosition(int index) const { return mBase[index]; }

private:
    void Animate(int index, float slide, float c);

    float mPhase = 2.0f;
    float mHold = 0.0f;
    TIcon* mIcons = nullptr;
    TVector2 mBase[kIcons];
    TCheerOrder* mCheerOrder = nullptr; // made once an animation; not owned
};

// The bar's feedback, null without a bar.
int32_t GetObjectiveFeedbackState();
// Back to idle at once (a new game's bar starts without feedback).
void ResetObjectiveFeedbackState();
// The objective list's completion: true for a sub-objective (only from
// idle), false for a top-level one (unless a picture shows).
void SetObjectiveFeedbackVisible(bool subObjective);
// A script's picture for a time, whatever shows.
void ShowObjectiveFeedbackGraphic(uint32_t graphicID, float seconds);

// A button that stands for a UI state: pressed while that state is on top.
class TUIStateButton : public TSimpleButton {
public:
    explicit TUIStateButton(const char* stateName);
    void Update() override;
    uint32_t GetStateID() const { return mStateID; }

private:
    uint32_t mStateID;
};

// The time dial's angle in radians for a game date in microseconds: one
// turn a game day, half a turn on at midnight.
double GetTimeDialAngle(int64_t dateMicroseconds);

// What the power buttons show for a supply and a demand.
struct TPowerDisplay {
    const char* mInImages;
    const char* mOutImages;
    bool mFlashing; // the spare power is below a tenth of the supply
};
TPowerDisplay GetPowerDisplay(int32_t supply, int32_t demand, int32_t state);

// Starts the bar's endless flash (the current ButtonFlashPeriod, pressed and
// normal looks) on the button.
void StartButtonFlash(TSimpleButton& button);

class MainInterfaceBarDialog : public TDialog {
public:
    MainInterfaceBarDialog();
    MainInterfaceBarDialog(const MainInterfaceBarDialog&) = delete;
    MainInterfaceBarDialog& operator=(const MainInterfaceBarDialog&) = delete;
    ~MainInterfaceBarDialog() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    TControl* GetPointOver(TVector2& point) override;
    // The open tutorial pop-ups hide and show with the bar.
    void SetHidden(bool hidden) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    // The controller's refresh step writes these. A number shows nothing
    // until its first value is written.
    void SetCash(int32_t cash, bool avatarAlive);
    void SetMinionCount(int32_t count);
    void SetHenchmanCount(int32_t count);
    // After a refresh: one log line of the digits drawn when they changed,
    // once all three numbers have their values.
    void LogNumbers();
    // The alert button of the index is shown pressed, the others not.
    void SetPressedAlert(int32_t index);

    int32_t GetCash() const { return mCash; }
    bool IsCashAlive() const { return mCashAlive; }
    int32_t GetMinionCount() const { return mMinionCount; }
    int32_t GetHenchmanCount() const { return mHenchmanCount; }
    bool IsPowerFlashing() const { return mPowerFlashing; }
    double GetTimeDial() const { return mTimeDial; }
    TRotatedIcon& GetTimeDialIcon() { return mTimeDialIcon; }
    // The digits the displays drew, highest first ("" before any).
    std::string GetShownDigits(int display) const;
    TSimpleIcon& GetDigitIcon(int display, int position);
    const TIconNumberDisplay& GetNumberDisplay(int display) const;
    TSimpleButton& GetResearchButton() { return mResearchButton; }
    TSimpleButton& GetObjectivesButton() { return mObjectivesButton; }
    TSimpleButton& GetWorldButton() { return mWorldButton; }
    TSimpleButton& GetDravexButton() { return mDravexButton; }
    TSimpleButton& GetHenchmenButton() { return mHenchmenButton; }
    TSimpleButton& GetOptionsButton() { return mOptionsButton; }
    TMessageBar& GetMessageBar() { return mMessageLog; }
    TButton& GetPowerIn() { return mPowerIn; }
    TButton& GetPowerOut() { return mPowerOut; }
    TSimpleButton& GetAlertButton(int index) { return mAlert[index]; }
    TIcon& GetFeedbackIcon(int index) { return mFeedbackIcons[index]; }
    TMiniMap& GetMiniMap() { return mMiniMap; }

    // Redraws the power buttons when supply or demand changed.
    void UpdatePowerDisplay(int32_t supply, int32_t demand, int32_t state);

private:
    void Bind(TControl& control, const char* name);
    void SendUserMessage(uint32_t code);
    bool HandleButton(TControl* source);
    bool HandleRightClick();
    void UpdateResearchButton();
    void UpdateObjectivesButton();
    void UpdateWorldButton();

    static constexpr int kCashDigits = 10, kMinionDigits = 3, kHenchmanDigits = 1;

    TMessageBar mMessageLog;
    TSimpleButton mOptionsButton;
    TButton mPowerIn;
    TButton mPowerOut;
    TSimpleButton mShowMessageLog;
    TUIStateButton mObjectivesButton{"Info"};
    TUIStateButton mEmpireStatsButton{"EmpireStats"};
    TSimpleButton mDravexButton;
    TSimpleButton mHenchmenButton;
    TUIStateButton mMinionsButton{"MinionManagement"};
    TUIStateButton mResearchButton{"Research"};
    TSimpleButton mAlert[3];
    TUIStateButton mWorldButton{"WorldMap"};
    TSimpleIcon mCashDigits[kCashDigits];
    TSimpleIcon mMinionDigits[kMinionDigits];
    TSimpleIcon mHenchmanDigits[kHenchmanDigits];
    TSimpleIcon* mCashIcons[kCashDigits] = {};
    TSimpleIcon* mMinionIcons[kMinionDigits] = {};
    TSimpleIcon* mHenchmanIcons[kHenchmanDigits] = {};
    TIconNumberDisplay mCashDisplay{mCashIcons, kCashDigits};
    TIconNumberDisplay mMinionDisplay{mMinionIcons, kMinionDigits};
    TIconNumberDisplay mHenchmanDisplay{mHenchmanIcons, kHenchmanDigits};
    TRotatedIcon mTimeDialIcon;
    TUIStateButton mGlossaryButton{"Glossary"};
    TSimpleIcon mGlossaryHighlight;
    TIcon mFeedbackIcons[TObjectiveFeedback::kIcons];
    TObjectiveFeedback mFeedback;
    TMiniMap mMiniMap;
    int32_t mLastSupply = 2147483647;
    int32_t mLastDemand = 2147483647;
    bool mPowerFlashing = false;
    int32_t mCash = 0;
    bool mCashAlive = true;
    int32_t mMinionCount = 0;
    int32_t mHenchmanCount = 0;
    double mTimeDial = 0.0;
    int32_t mLoggedHour = -1; // the hour of the day the log last showed
    std::string mLoggedNumbers;
};
