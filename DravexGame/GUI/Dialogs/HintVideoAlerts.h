#pragma once
// The hint-video alerts of the HUD: when the scripts announce a hint video
// without playing it, its event ID waits in the local player's pending list
// and a small pulsing icon in the "m_pHintVideoAlerts" strip shows how many
// wait; a click on it opens the newest through the glossary. Watching a
// video (from anywhere) drops it from the list at the next refresh.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/Static.h"

#include <cstdint>

class TVideoAlertIcon : public TDialog {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // The pulse: the icon fades in and out once a second of real time.
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    // The name of the hint video of the stored ID.
    void GetToolTip(TText& out) override;

    // Opens the ID on a click; the number shows the count waiting.
    void Show(uint32_t eventID, size_t count);
    uint32_t GetVideoID() const { return mVideoID; }
    float GetPulse() const { return mPulse; }
    TButton& GetIcon() { return mIcon; }
    TStatic& GetNumber() { return mNumber; }

private:
    TButton mIcon;
    TStatic mNumber;
    uint32_t mVideoID = 0;
    float mPulse = 1.0f;
};

class THintVideoAlertContainer : public TControl {
public:
    ~THintVideoAlertContainer() override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;

    // Appends the event ID to the local player's pending list and refreshes.
    void AddPendingHintVideo(uint32_t eventID);
    // Drops the IDs without an unwatched hint video; the icon exists exactly
    // while some wait.
    void Refresh();
    TVideoAlertIcon* GetIcon() const { return mIcon; }

private:
    void DeleteIcon();

    TVideoAlertIcon* mIcon = nullptr;
    size_t mShownCount = 0;
};

// The scripts' hint-video alert: through the game controller's strip, or
// straight into the local player's list while there is none.
void AddHintVideoAlert(uint32_t eventID);
