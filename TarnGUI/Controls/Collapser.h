#pragma once
// Collapsers: check boxes that expand and collapse a part of a dialog.
// Checked means expanded; toggling shows or hides the controlled controls
// and calls an optional action. TAutoCollapser also resizes its dialog to
// end at a chosen control, with one layout for each state.
#include "TarnGUI/Controls/CheckBox.h"
#include "TarnGUI/Framework/ControlWatcher.h"

class TDialog;
struct TCSAutoCollapseInfo;

// A collapser watches its controller: a controlled control (or an auto
// collapser's sizing control) that is destroyed is dropped, so toggling
// never reaches it.
class TCollapser : public TCheckBox, private TControlWatcher {
public:
    typedef void (*TAction)(bool expanded, void* data);
    static constexpr const char* kCollapsedImage = "more.tga";
    static constexpr const char* kExpandedImage = "less.tga";

    TCollapser() = default;
    TCollapser(const TCollapser& other);
    TCollapser& operator=(const TCollapser& other);
    ~TCollapser() override;

    bool EventHandler(TGuiMessage* message) override;
    using TCheckBox::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;

    void SetState(bool expanded);
    bool GetState() const { return GetCheck(); }
    void SetAction(TAction action, void* data) {
        mAction = action;
        mActionData = data;
    }
    void SetActionData(void* data) { mActionData = data; }
    void* GetActionData() const { return mActionData; }
    // count controls, given after it.
    void SetECControls(int count, ...);
    void AddECControl(TControl* control);
    int GetNumECControls() const { return static_cast<int>(mControls.size()); }
    TControl* GetECControl(int index) const;

protected:
    virtual void DefaultAction(bool expanded);
    void ControlDestroyed(TControl* control) override;
    void ClearControls() { mControls.clear(); }
    void ShowControlled(bool expanded);
    void CallAction(bool expanded);
    // The nearest enclosing dialog, or null.
    TDialog* FindDialog();

    // The controlled controls; not owned.
    TLibVector<TControl*> mControls;
    TAction mAction = nullptr;
    void* mActionData = nullptr;

private:
    void Watch(bool on);
};

struct TAutoCollapseInfo {
    TControl* mControl = nullptr;
    TVector2 mOffset{0.0f, 0.0f};
    int mFlags = 0;

    TAutoCollapseInfo() = default;
    TAutoCollapseInfo(TControl* control, TVector2& offset, int flags)
        : mControl(control), mOffset(offset), mFlags(flags) {}
    void Forget(const TControl* control) {
        if (mControl == control) mControl = nullptr;
    }
    // Offset and flags from the settings, the control by name in the dialog.
    void CopySettingInf(const TCSAutoCollapseInfo& settings, TDialog* dialog);
};

class TAutoCollapser : public TCollapser {
public:
    TAutoCollapser() = default;
    ~TAutoCollapser() override = default;

    TCSType GetSettingsType() override { return eCSAutoCollapser; }
    void ApplySettings(TControlSettings* settings) override;
    void SetInfo(TAutoCollapseInfo& expand, TAutoCollapseInfo& collapse) {
        mExpand = expand;
        mCollapse = collapse;
    }
    const TAutoCollapseInfo& GetExpandInfo() const { return mExpand; }
    const TAutoCollapseInfo& GetCollapseInfo() const { return mCollapse; }

protected:
    void DefaultAction(bool expanded) override;
    void ControlDestroyed(TControl* control) override;
    // The enclosing dialog ends against the information's control.
    void DoResize(TAutoCollapseInfo& info);

private:
    TAutoCollapseInfo mExpand;
    TAutoCollapseInfo mCollapse;
};
