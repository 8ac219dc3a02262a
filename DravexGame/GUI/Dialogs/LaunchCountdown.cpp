/*
 * Runs two sliding panels from values that a script changes, read afresh on each update. The
 * launch panel turns a stage number into lit lights and, after the last one, enables a button
 * whose click writes a stage back into the same object. The countdown panel turns a timer's
 * elapsed time into two pairs of digits. Both keep their child controls as members, initialize
 * them by name before applying the layout, and unlink them in the destructor.
 */
#include "DravexGame/GUI/Dialogs/LaunchCountdown.h"

#include "DravexGame/GUI/Common/ControlAnims.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "TarnGUI/Framework/ControlAnim.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnBase/Resources/TypedResource.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shrinks the cover one step a frame; gone, it uncovers the launch button.
class TLaunchCoverAnim : public TControlAnim {
public:
    // The control must be a TTrackBar. Returns 0 while some of the value is left and 1 once the
    // cover is hidden, so a value of 3 takes three updates.
    int Update(TControl* control) override {
        auto* bar = static_cast<TTrackBar*>(control);
        bar->SetValue(bar->GetValue() - 1);
        if (bar->GetValue() > 0) return 0;
        bar->SetHidden(true);
        return 1;
    }
};

} // namespace

// Dividing by -1000 flips the sign and truncates toward zero: -5500 gives 5, -999 gives 0, and
// 3000 gives -3, which the max raises to 0.
int32_t GetCountdownSecondsLeft(int32_t elapsedMilliseconds) { return std::max(elapsedMilliseconds / -1000, 0); }

// --- Launch ---

LaunchDialog::~LaunchDialog() {
    // Members are destroyed before the base class destructor runs, so the controls are unlinked
    // here while they still exist.
    RemoveControl(&mCover);
    RemoveControl(&mLaunch);
    for (int i = kLights - 1; i >= 0; --i) RemoveControl(&mGo[i]);
    RemoveControl(&mAllGo);
}

void LaunchDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mAllGo.Initialize(this, controller, TText("allGo"), true);
    for (int i = 0; i < kLights; ++i) {
        char light[16];
        std::snprintf(light, sizeof(light), "go[%d]", i);
        mGo[i].Initialize(this, controller, TText(light), true);
    }
    mLaunch.Initialize(this, controller, TText("launch"), true);
    mCover.Initialize(this, controller, TText("launchCover"), true);
    UseSettings(TText("launch.csb"), TText("LaunchDialog"), TText());
    mAllGo.SetTangible(false);
}

void LaunchDialog::Update() {
    TCNumberATNResource* stageObject = GetCountdownStage();
    // With no stage object, or a stage of 0 or less, the panel neither slides nor changes its
    // lights.
    if (!stageObject || stageObject->mValue <= 0) return;
    Slide(mHideRequest);
    SlidingDialog::Update();
    const int32_t stage = stageObject->mValue;
    // Only a change of stage goes further, so the animations are not restarted every frame.
    // mLastStage starts at the largest int32_t so that the first ordinary stage counts as a
    // change.
    if (stage == mLastStage) return;
    mLastStage = stage;
    LightUp(stage);
}

// Presses stage - 1 lights: stage 1 lights none, stage 4 lights go[0] to go[2], and stage 11 or
// above lights all ten and opens the button. Below 11 the remaining lights return to Normal, so a
// falling stage puts lights out again.
void LaunchDialog::LightUp(int32_t stage) {
    int i = 0;
    for (; i < stage - 1 && i < kLights; ++i) mGo[i].SetState(TSimpleButton::Pressed);
    if (i == kLights) {
        mAllGo.SetState(TSimpleButton::Pressed);
        mCover.SetAnimation(new TLaunchCoverAnim);
        mLaunch.SetEnabled(true);
        mLaunch.SetAnimation(new TButtonFlashAnim(1.4f, -2, TSimpleButton::Disabled, TSimpleButton::Normal));
        return;
    }
    for (; i < kLights; ++i) mGo[i].SetState(TSimpleButton::Normal);
}

bool LaunchDialog::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiButtonClickMessage::Type && message->IsFrom(&mLaunch)) {
        if (TCNumberATNResource* stage = GetCountdownStage()) stage->mValue = kLaunchPressed;
        mLaunch.SetPressed(true);
    }
    return TDialog::EventHandler(message);
}

// --- Countdown ---

CountdownDialog::~CountdownDialog() {
    RemoveControl(&mAssemblyDone);
    for (int i = 1; i >= 0; --i) {
        RemoveControl(&mSecondDigits[i]);
        RemoveControl(&mMinuteDigits[i]);
    }
}

void CountdownDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < 2; ++i) {
        char digit[20];
        std::snprintf(digit, sizeof(digit), "LaunchMins[%d]", i);
        mMinuteDigits[i].Initialize(this, controller, TText(digit), true);
    }
    for (int i = 0; i < 2; ++i) {
        char digit[20];
        std::snprintf(digit, sizeof(digit), "LaunchSecs[%d]", i);
        mSecondDigits[i].Initialize(this, controller, TText(digit), true);
    }
    mAssemblyDone.Initialize(this, controller, TText("AssemblyDone"), true);
    // Both displays share this image set and pad with zeros, so 5 is drawn as 05. Our reference is
    // released only after both have been given the set.
    TImageSet* numbers = GetResourceAs<TImageSet>("Numbers_Big.is");
    for (auto [display, icons] : {std::pair{&mMinuteDisplay, mMinuteIcons}, std::pair{&mSecondDisplay, mSecondIcons}}) {
        display->mLeadingZeros = true;
        display->SetIcons(icons, 2);
        display->SetImageSet(numbers);
    }
    if (numbers) numbers->ReleaseRef();
    UseSettings(TText("countdown.csb"), TText("CountdownDialog"), TText());
    mHideRequest = false;
}

bool CountdownDialog::WantsShown() const { return GetCountdownTimer() && !mHideRequest; }

void CountdownDialog::Update() {
    Slide(!WantsShown());
    SlidingDialog::Update();
    if (TCTimerATNResource* timer = GetCountdownTimer()) {
        // With 125 seconds left, 125 / 60 gives 2 minutes and 125 % 60 gives 5 seconds. Without a
        // timer this block is skipped and the digits stay as they were while the panel slides
        // away.
        const int32_t seconds = GetCountdownSecondsLeft(timer->GetElapsedMilliseconds());
        if (mSecondDisplay.GetValue() != seconds % 60) mSecondDisplay.SetValue(seconds % 60);
        if (mMinuteDisplay.GetValue() != seconds / 60) mMinuteDisplay.SetValue(seconds / 60);
        // The seconds are truncated, so this already shows Pressed during the last 999
        // milliseconds.
        mAssemblyDone.SetVisibleState(seconds == 0 ? TSimpleButton::Pressed : TSimpleButton::Normal);
    }
}
