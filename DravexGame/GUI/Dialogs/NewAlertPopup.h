#pragma once
// TNewAlertPopup: the "now available" announcements of new rooms, objects,
// minions, henchmen and research results. Three small sliding panes stacked
// at the side of the screen (title, status line, buttons) show the local
// player's queued alerts one at a time, each for NewAlert_ShowTime seconds
// of game time once fully in; a dialog mode hides them and the timer waits.
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "TarnGUI/Controls/Static.h"

#include <cstdint>

class TEntityDescription;
class TNewAlertPopup;

class TNewAlertPane : public SlidingDialog {
public:
    // Nothing happens for a null description.
    virtual void SetAlert(TEntityDescription* description, uint32_t type) = 0;
};

class TNewAlertTitlePane : public TNewAlertPane {
public:
    ~TNewAlertTitlePane() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetAlert(TEntityDescription* description, uint32_t type) override;

    TSimpleIcon& GetCategoryIcon() { return mCategIcon; }
    TStatic& GetName() { return mName; }
    TItemButton& GetButton() { return mButton; }

private:
    TSimpleIcon mCategIcon;
    TStatic mName;
    TItemButton mButton;
    int32_t mTitleImages[6] = {};
    bool mTitleImagesFound = false;
};

class TNewAlertStatusPane : public TNewAlertPane {
public:
    ~TNewAlertStatusPane() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetAlert(TEntityDescription* description, uint32_t type) override;
    TStatic& GetStatus() { return mStatus; }

private:
    TStatic mStatus;
};

class TNewAlertButtonsPane : public TNewAlertPane {
public:
    explicit TNewAlertButtonsPane(TNewAlertPopup& popup) : mPopup(popup) {}
    ~TNewAlertButtonsPane() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetAlert(TEntityDescription* description, uint32_t type) override;
    bool EventHandler(TGuiMessage* message) override;

    TSimpleButton& GetClose() { return mClose; }
    TSimpleButton& GetGlossary() { return mGlossary; }
    uint32_t GetGlossaryID() const { return mGlossaryID; }

private:
    TNewAlertPopup& mPopup;
    TSimpleButton mClose;
    TSimpleButton mGlossary;
    uint32_t mGlossaryID = 0;
};

class TNewAlertPopup {
public:
    enum : int { kPanes = 3 };

    TNewAlertPopup() = default;
    TNewAlertPopup(const TNewAlertPopup&) = delete;
    TNewAlertPopup& operator=(const TNewAlertPopup&) = delete;
    ~TNewAlertPopup() { Destroy(); }

    // Builds the panes under the parent, parked left of their layout places.
    void Create(TGuiElement* parent, TGuiController* controller);
    void Destroy();
    void Update();
    void SetAlert(TEntityDescription* description, uint32_t type);
    void Show();
    void Hide();
    void Close();

    TEntityDescription* GetCurrent() const { return mCurrent; }
    float GetTimer() const { return mTimer; }
    TNewAlertPane* GetPane(int index) const { return mPanes[index]; }

private:
    TNewAlertPane* mPanes[kPanes] = {nullptr, nullptr, nullptr};
    TEntityDescription* mCurrent = nullptr;
    float mTimer = 0.0f;
};

// The controller's pop-up, null when there is none.
TNewAlertPopup* GetNewAlertPopup();
void SetNewAlertPopup(TNewAlertPopup* popup);
// Shows the pop-up when it has an announcement (the normal view's modes
// call it every frame).
void ShowNewAlertPopupIfActive();
