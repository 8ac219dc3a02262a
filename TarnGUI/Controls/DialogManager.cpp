/*
 * Runs a column of buttons, one to an entry, that show and hide other controls, and also provides
 * a plain dialog with just a background picture. An entry pairs a button the manager owns with a
 * control it does not own. Opening and add messages append or insert entries; closing messages,
 * remove messages and the controller's reports of destroyed controls take them out, and the rows
 * below move and the manager resizes to fit. Watching for destroyed controls has to be off while
 * the manager deletes its own buttons in bulk.
 */
#include "TarnGUI/Controls/DialogManager.h"

#include <algorithm>

#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnGUI/Controls/ResourceFetch.h"
#include "TarnGUI/Framework/Settings/DialogSettings.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

TDialogManager::~TDialogManager() {
    // Stops the reports first: the buttons deleted below would otherwise be reported to a manager
    // that is being taken down.
    Watch(false);
    ShowControl(false);
    DeleteButtons();
}

void TDialogManager::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    // Unregisters from the controller held so far, before the base class sets the new one; on a
    // fresh manager there is none and this does nothing.
    Watch(false);
    TDialog::Initialize(parent, controller, name, addToParent);
    Watch(true);
}

void TDialogManager::Watch(bool on) {
    if (!mParentGC) return;
    if (on)
        mParentGC->AddControlWatcher(this);
    else
        mParentGC->RemoveControlWatcher(this);
}

// Two cases: a managed control has gone, and its entry and button go with it; or a button itself
// has gone, and only the entry is dropped, since deleting the button here would destroy it twice.
void TDialogManager::ControlDestroyed(TControl* control) {
    if (ContainsControl(control)) {
        RemoveControl(control, false);
        return;
    }
    auto isButton = [control](const TEntry& entry) { return static_cast<TControl*>(entry.first) == control; };
    auto found = std::find_if(mEntries.begin(), mEntries.end(), isButton);
    if (found == mEntries.end()) return;
    const int index = static_cast<int>(found - mEntries.begin());
    // The rows below move up while the old indices still hold. With four entries and index 1 gone,
    // entries 2 and 3 rise by one step before the erase.
    if (index + 1 < GetNumEntries()) {
        TVector2 up(0.0f, -Step());
        AdjustLayout(index + 1, up);
    }
    mEntries.erase(mEntries.begin() + index);
    DoAutoSize();
}

// Call this with watching off: a report for a deleted button would erase from mEntries in the
// middle of this loop.
void TDialogManager::DeleteButtons() {
    for (TEntry& entry : mEntries) {
        mSubControls.RemoveControl(entry.first);
        delete entry.first;
    }
    mEntries.clear();
}

TDialogManager::TDialogManager(const TDialogManager& other) : TDialogManager() { *this = other; }

TDialogManager& TDialogManager::operator=(const TDialogManager& other) {
    if (this == &other) return *this;
    // Done before the base assignment, which replaces the controller link; the manager then
    // registers with the controller it has taken over.
    Watch(false);
    DeleteButtons();
    TDialog::operator=(other);
    Watch(true);
    mSpacing = other.mSpacing;
    mButtonSize = other.mButtonSize;
    mAutoSize = other.mAutoSize;
    TChildren& children = *mSubControls.GetChildren();
    for (const TEntry& entry : other.mEntries) {
        // After the base assignment the container lists the source's buttons. Each is swapped in
        // place for a copy, so that the two managers do not delete the same button; the managed
        // controls stay shared.
        auto* button = new TButton(*entry.first);
        std::replace(children.begin(), children.end(), static_cast<TControl*>(entry.first),
                     static_cast<TControl*>(button));
        if (button->GetParent() == &other.mSubControls) button->SetParent(&mSubControls);
        mEntries.push_back(TEntry(button, entry.second));
    }
    return *this;
}

// --- Entries ---

void TDialogManager::AddNewControl(TControl*, TIcon&, int, bool) {}

void TDialogManager::AddNewControl(TControl* control, TText& name, int index, bool unique) {
    if (unique && ContainsControl(control)) return;
    // An index just past the end means appending, and -1 is the form LayoutPosition recognises as
    // needing no rows moved.
    if (index == GetNumEntries()) index = -1;
    auto* button = new TButton;
    button->Initialize(this, mParentGC, TText(), true);
    // The entry's name is its caption, so that the column can be read.
    button->SetTitle(name);
    TVector2 position;
    // Must run before the entry goes in: it counts the present entries and, for an insertion,
    // moves those from index on down by a step.
    LayoutPosition(index, position);
    button->SetControlTrans(position, TVector2(1.0f, 1.0f), true);
    button->SetSize(mButtonSize);
    button->ShowControl(IsVisible());
    if (index < 0 || index >= GetNumEntries())
        mEntries.push_back(TEntry(button, control));
    else
        mEntries.insert(mEntries.begin() + index, TEntry(button, control));
    DoAutoSize();
}

void TDialogManager::RemoveControl(TControl* control, bool onlyIfManaged) {
    const int index = FindControl2(control, nullptr);
    // Without an entry there is nothing to remove, whatever onlyIfManaged says.
    if (index == -1) return;
    (void)onlyIfManaged;
    // Shifts the following rows before the erase, while index + 1 still names the first of them.
    if (index + 1 < GetNumEntries()) {
        TVector2 up(0.0f, -Step());
        AdjustLayout(index + 1, up);
    }
    // Out of the entries before it goes: its destruction is reported back.
    TButton* button = mEntries[static_cast<size_t>(index)].first;
    mEntries.erase(mEntries.begin() + index);
    mSubControls.RemoveControl(button);
    if (mParentGC) mParentGC->ClearControlDependencies(button);
    delete button;
    DoAutoSize();
}

// Returns the index, or -1 with entry left untouched. The pointer given out reaches into the
// vector, so it holds only until the entries change.
int TDialogManager::FindControl1(TButton* button, TEntry** entry) const {
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].first == button) {
            if (entry) *entry = const_cast<TEntry*>(&mEntries[i]);
            return static_cast<int>(i);
        }
    return -1;
}

// If a control has been entered more than once, this finds the first entry.
int TDialogManager::FindControl2(TControl* control, TEntry** entry) const {
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].second == control) {
            if (entry) *entry = const_cast<TEntry*>(&mEntries[i]);
            return static_cast<int>(i);
        }
    return -1;
}

int TDialogManager::FindControlNth(int n, TEntry** entry) const {
    if (n < 0 || n >= GetNumEntries()) return -1;
    if (entry) *entry = const_cast<TEntry*>(&mEntries[static_cast<size_t>(n)]);
    return n;
}

// --- Layout ---

void TDialogManager::LayoutPosition(int index, TVector2& position) {
    // With mSpacing.y at 4 and a step of 24, row 2 lies at y = 52. An insertion also moves the
    // later rows down, so this must be called once per new entry.
    if (index == -1) {
        index = GetNumEntries();
    } else {
        TVector2 down(0.0f, Step());
        AdjustLayout(index, down);
    }
    position = TVector2(mSpacing.x, static_cast<float>(index) * Step() + mSpacing.y);
}

void TDialogManager::AdjustLayout(int first, TVector2& delta) {
    // A negative start means the whole column, and a start past the end moves nothing.
    for (int i = first < 0 ? 0 : first; i < GetNumEntries(); ++i) {
        TButton* button = mEntries[static_cast<size_t>(i)].first;
        const TVector2 at = button->GetControlTrans2D();
        button->SetControlTrans(TVector2(at.x + delta.x, at.y + delta.y), *button->GetControlScale(), true);
    }
}

void TDialogManager::DoAutoSize() {
    if (!mAutoSize) return;
    // With spacing (4, 4), buttons 100 wide and a step of 24, three entries give 108 x 76.
    SetSize(TVector2(2.0f * mSpacing.x + mButtonSize.x, mSpacing.y + static_cast<float>(GetNumEntries()) * Step()));
}

// --- Messages ---

bool TDialogManager::HandleButtonClick(TGuiButtonClickMessage* message) {
    TEntry* entry = nullptr;
    // A click from a button that is not in the column is left to the dialog's general handling.
    if (FindControl1(static_cast<TButton*>(static_cast<TControl*>(message->GetFrom())), &entry) == -1) return false;
    TControl* control = entry->second;
    if (!control) return true;
    // A hidden control is raised, and a dialog gets its focus back, before it is shown. For a
    // visible one the toggle below just hides it.
    if (control->IsHidden()) {
        if (TGuiElement* parent = control->GetParent()) parent->BringToFront(control);
        if (control->GetElementType() == eDialog)
            if (auto* dialog = dynamic_cast<TDialog*>(control)) dialog->ClaimFocus();
    }
    control->SetHidden(!control->IsHidden());
    return true;
}

bool TDialogManager::HandleCloseClick(TGuiDialogClosingMessage* message) {
    auto* dialog = dynamic_cast<TDialog*>(message->GetFrom());
    // A closing dialog without an entry does no harm, since RemoveControl returns when it finds
    // none.
    if (dialog && dialog->IsManaged()) RemoveControl(dialog, false);
    return true;
}

bool TDialogManager::HandleMinimize(TGuiDialogMinimizingMessage* message) {
    // The entry stays, so its button can bring the control back.
    if (auto* control = dynamic_cast<TControl*>(message->GetFrom())) control->SetHidden(true);
    return true;
}

bool TDialogManager::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiButtonClickMessage::Type:
        if (HandleButtonClick(static_cast<TGuiButtonClickMessage*>(message))) return false;
        return TDialog::EventHandler(message);
    case TGuiDialogClosingMessage::Type: HandleCloseClick(static_cast<TGuiDialogClosingMessage*>(message)); return true;
    case TGuiDialogOpeningMessage::Type: {
        auto* dialog = dynamic_cast<TDialog*>(message->GetFrom());
        // The manager is a dialog too and announces its own opening; the comparison keeps it from
        // listing itself.
        if (dialog && dialog != this && dialog->IsManaged()) {
            TText name = dialog->GetShortName();
            AddNewControl(dialog, name, -1, false);
        }
        return false;
    }
    case TGuiDialogMinimizingMessage::Type:
        HandleMinimize(static_cast<TGuiDialogMinimizingMessage*>(message));
        return false;
    case TGuiDMAddControlMessage::Type: {
        auto* add = static_cast<TGuiDMAddControlMessage*>(message);
        TText name = add->GetName();
        AddNewControl(add->GetControl(), name, add->GetIndex(), add->GetUnique());
        return false;
    }
    case TGuiDMRemoveControlMessage::Type:
        RemoveControl(static_cast<TGuiDMRemoveControlMessage*>(message)->GetControl(), false);
        return true;
    default: return TDialog::EventHandler(message);
    }
}

// --- TSimpleDialog ---

TSimpleDialog::~TSimpleDialog() {
    if (mImageSet) mImageSet->ReleaseRef();
}

TSimpleDialog::TSimpleDialog(const TSimpleDialog& other)
    : TControl(other), mBackground(other.mBackground), mImageSet(other.mImageSet) {
    // The pointer was copied above, so the copy takes a reference of its own for its destructor to
    // release.
    if (mImageSet) mImageSet->AcquireRef();
    AdoptCopiedPart(other, other.mBackground, mBackground);
}

TSimpleDialog& TSimpleDialog::operator=(const TSimpleDialog& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mBackground = other.mBackground;
    // Taken before the old one is released: if both dialogs share the set, releasing first could
    // destroy it.
    if (other.mImageSet) other.mImageSet->AcquireRef();
    if (mImageSet) mImageSet->ReleaseRef();
    mImageSet = other.mImageSet;
    AdoptCopiedPart(other, other.mBackground, mBackground);
    return *this;
}

void TSimpleDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mBackground.Initialize(this, controller, "Background", true);
}

void TSimpleDialog::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    ApplyChildSettings(settings);
    if (mImageSet) mImageSet->ReleaseRef();
    // Cleared at once, so that the early return below does not leave a released set for the
    // destructor to release again.
    mImageSet = nullptr;
    auto* dialog = dynamic_cast<TCSDialog*>(settings);
    if (!dialog) return;
    // The reference that comes with the fetch is kept as this dialog's own, so there is no release
    // here, unlike in TDialog::ApplySettings.
    mImageSet = FetchResource<TImageSet>(dialog->mImageSetName);
    if (!mImageSet || !(dialog->mDialogFlags & TCSDialog::eBackground)) {
        mBackground.SetHidden(true);
        return;
    }
    const int index = mImageSet->GetLabelID(dialog->mBackground.GetData());
    // An unknown picture name is reported and the background is left as it was.
    if (index == TImageSet::NotFound) {
        settings->ReportProblem("no background '%s' in the image set of '%s'", dialog->mBackground.GetData(),
                                settings->GetControlName().GetData());
        return;
    }
    mBackground.Create(mImageSet->GetImageRecord(index));
    mBackground.SetHidden(false);
}
