/*
 * Shows or hides a group of dialog controls from one check box, and in the auto variant resizes
 * the dialog as well. A click and SetState both set the check mark and then call the virtual
 * DefaultAction, so the two routes run the same steps. ApplySettings looks the controls up by name
 * in the enclosing dialog, so they must already be there when it runs. The collapser holds bare
 * pointers to them and registers with its controller as a watcher, so that ControlDestroyed can
 * drop a pointer when its control goes.
 */
#include "TarnGUI/Controls/Collapser.h"

#include <algorithm>
#include <cstdarg>

#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/Settings/CollapserSettings.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

// --- TCollapser ---

TCollapser::TCollapser(const TCollapser& other)
    : TCheckBox(other), TControlWatcher(), mControls(other.mControls), mAction(other.mAction),
      mActionData(other.mActionData) {
    // Registration belongs to one object and does not come with the copied members. Without this
    // call the copied pointers would stay in the list after their controls were destroyed.
    Watch(true);
}

TCollapser& TCollapser::operator=(const TCollapser& other) {
    if (this == &other) return *this;
    // The watch comes off the current controller first, in case the base assignment changes
    // mParentGC; Watch(true) then registers with whichever controller is set afterwards.
    Watch(false);
    TCheckBox::operator=(other);
    mControls = other.mControls;
    mAction = other.mAction;
    mActionData = other.mActionData;
    Watch(true);
    return *this;
}

TCollapser::~TCollapser() { Watch(false); }

void TCollapser::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    // The same order as in assignment: leave the old controller, if there is one, before the base
    // call can replace it.
    Watch(false);
    TCheckBox::Initialize(parent, controller, name, addToParent);
    Watch(true);
}

void TCollapser::Watch(bool on) {
    if (!mParentGC) return;
    if (on)
        mParentGC->AddControlWatcher(this);
    else
        mParentGC->RemoveControlWatcher(this);
}

void TCollapser::ControlDestroyed(TControl* control) {
    // Only addresses are compared, so the dying control is not touched. A control that was added
    // twice loses both entries.
    mControls.erase(std::remove(mControls.begin(), mControls.end(), control), mControls.end());
}

void TCollapser::SetState(bool expanded) {
    SetCheck(expanded);
    DefaultAction(expanded);
}

void TCollapser::SetECControls(int count, ...) {
    mControls.clear();
    va_list args;
    va_start(args, count);
    // va_arg reads each argument as a TControl*, so a caller converts derived pointers first and
    // passes at least count of them. A count of 0 just empties the list.
    for (int i = 0; i < count; ++i) mControls.push_back(va_arg(args, TControl*));
    va_end(args);
}

void TCollapser::AddECControl(TControl* control) { mControls.push_back(control); }

TControl* TCollapser::GetECControl(int index) const {
    return index >= 0 && index < GetNumECControls() ? mControls[static_cast<size_t>(index)] : nullptr;
}

void TCollapser::ShowControlled(bool expanded) {
    for (TControl* control : mControls)
        if (control) control->SetHidden(!expanded);
}

void TCollapser::CallAction(bool expanded) {
    if (mAction) mAction(expanded, mActionData);
}

void TCollapser::DefaultAction(bool expanded) {
    ShowControlled(expanded);
    CallAction(expanded);
}

TDialog* TCollapser::FindDialog() { return dynamic_cast<TDialog*>(FindParent(eDialog)); }

void TCollapser::ApplySettings(TControlSettings* settings) {
    TCheckBox::ApplySettings(settings);
    auto* collapser = dynamic_cast<TCSCollapser*>(settings);
    if (!collapser) return;
    if (collapser->mStandardIcons) SetImages(kCollapsedImage, kExpandedImage);
    mControls.clear();
    TDialog* dialog = FindDialog();
    for (const TText& name : collapser->GetSetControls()) {
        // A name the dialog lacks controls nothing; it is reported.
        TControl* control = dialog ? dialog->GetControlByName(name) : nullptr;
        if (control)
            mControls.push_back(control);
        else
            settings->ReportProblem("the collapser '%s' finds no control '%s' in its dialog",
                                    settings->GetControlName().GetData(), name.GetData());
    }
}

bool TCollapser::EventHandler(TGuiMessage* message) {
    // This calls the TGuiElement handler and passes over the one in TCheckBox, so a click flips
    // the state once, here.
    if (!TGuiElement::EventHandler(message)) return false;
    TMouseState* mouse = GetMouseState();
    if (message->GetMessageID() == TGuiMouseClickMessage::Type && mouse && mouse->LeftButtonUp()) {
        SetCheck(!GetCheck());
        DefaultAction(GetCheck());
    }
    return true;
}

// --- TAutoCollapser ---

void TAutoCollapseInfo::CopySettingInf(const TCSAutoCollapseInfo& settings, TDialog* dialog) {
    mOffset = TVector2(settings.mOffsetX, settings.mOffsetY);
    mFlags = settings.mResizeFlags;
    mControl = dialog ? dialog->GetControlByName(settings.mControlName) : nullptr;
}

void TAutoCollapser::ApplySettings(TControlSettings* settings) {
    TCollapser::ApplySettings(settings);
    auto* collapser = dynamic_cast<TCSAutoCollapser*>(settings);
    if (!collapser) return;
    TDialog* dialog = FindDialog();
    mExpand.CopySettingInf(collapser->mExpandInfo, dialog);
    mCollapse.CopySettingInf(collapser->mCollapseInfo, dialog);
    // An empty name means that the layout has no sizing control, which is not a problem to report;
    // DoResize then leaves the dialog as it is.
    for (const TCSAutoCollapseInfo* info : {&collapser->mExpandInfo, &collapser->mCollapseInfo})
        if (!info->mControlName.IsEmpty() && !(dialog && dialog->GetControlByName(info->mControlName)))
            settings->ReportProblem("the auto collapser '%s' finds no control '%s' in its dialog",
                                    settings->GetControlName().GetData(), info->mControlName.GetData());
}

void TAutoCollapser::ControlDestroyed(TControl* control) {
    TCollapser::ControlDestroyed(control);
    mExpand.Forget(control);
    mCollapse.Forget(control);
}

void TAutoCollapser::DoResize(TAutoCollapseInfo& info) {
    TDialog* dialog = FindDialog();
    // Without a dialog or a control there is nothing to size against.
    if (!dialog || !info.mControl) return;
    dialog->ResizeRelative(info.mControl, info.mOffset, info.mFlags);
}

// The action runs last, so it finds the controls already switched and the dialog already resized.
void TAutoCollapser::DefaultAction(bool expanded) {
    ShowControlled(expanded);
    DoResize(expanded ? mExpand : mCollapse);
    CallAction(expanded);
}
