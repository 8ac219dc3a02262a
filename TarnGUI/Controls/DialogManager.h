#pragma once
// TDialogManager: a dialog keeping a column of buttons, one for each
// managed control. A managed dialog that opens gets a button; the button
// shows or hides its dialog; minimising a dialog hides it; closing a
// managed dialog removes its button. TGuiDMAddControlMessage and
// TGuiDMRemoveControlMessage add and remove entries from anywhere.
//
// TSimpleDialog: a light panel, one background picture from an image set,
// without frame, focus handling or dialog messages.
//
// Copies: a copied manager copies the dialog (see TDialog) and gives every
// entry a button of its own, a copy of the source's in the same place among
// the copy's sub-controls; the managed controls are shared, as they are not
// the manager's. A copied simple dialog has its own background icon and a
// reference of its own on the shared image set. Parent and controller links
// are copied as they are.
#include <utility>

#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Framework/ControlWatcher.h"

class TGuiButtonClickMessage;
class TGuiDialogClosingMessage;
class TGuiDialogMinimizingMessage;

// The manager watches its controller for destroyed controls: a managed
// control destroyed without a closing message (or inside another control)
// loses its entry and button, and an entry button destroyed by someone else
// loses its entry.
class TDialogManager : public TDialog, private TControlWatcher {
public:
    // An entry: its button (owned) and the control it manages.
    typedef std::pair<TButton*, TControl*> TEntry;

    TDialogManager() = default;
    TDialogManager(const TDialogManager& other);
    TDialogManager& operator=(const TDialogManager& other);
    ~TDialogManager() override;

    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    // Operations of the manager, in the order subclasses extend them.
    virtual void AddNewControl(TControl* control, TIcon& icon, int index, bool unique);
    // A button for the control at index (-1 or the count: at the end); with
    // unique, nothing when the control is managed already.
    virtual void AddNewControl(TControl* control, TText& name, int index, bool unique);
    using TDialog::RemoveControl;
    // Removes the control's entry and its button; with onlyIfManaged a
    // control without an entry is left alone (without it too: there is
    // nothing to remove).
    virtual void RemoveControl(TControl* control, bool onlyIfManaged);

    bool ContainsControl(TControl* control) const { return FindControl2(control, nullptr) != -1; }
    int FindControl1(TButton* button, TEntry** entry) const;
    int FindControl2(TControl* control, TEntry** entry) const;
    int FindControlNth(int n, TEntry** entry) const;
    int GetNumEntries() const { return static_cast<int>(mEntries.size()); }

    bool GetAutoSize() const { return mAutoSize; }
    void SetAutoSize(bool on) { mAutoSize = on; }
    const TVector2& GetSpacing() const { return mSpacing; }
    void SetSpacing(TVector2& spacing) { mSpacing = spacing; }
    const TVector2& GetButSize() const { return mButtonSize; }
    void SetButSize(TVector2& size) { mButtonSize = size; }

private:
    virtual bool HandleCloseClick(TGuiDialogClosingMessage* message);
    virtual bool HandleMinimize(TGuiDialogMinimizingMessage* message);
    virtual bool HandleButtonClick(TGuiButtonClickMessage* message);
    // Where the button at index goes; the buttons from index on move down.
    virtual void LayoutPosition(int index, TVector2& position);
    virtual void AdjustLayout(int first, TVector2& delta);
    virtual void DoAutoSize();

    void ControlDestroyed(TControl* control) override;
    void Watch(bool on);
    float Step() const { return mButtonSize.y + mSpacing.y; }
    void DeleteButtons();

    TLibVector<TEntry> mEntries;
    TVector2 mSpacing{16.0f, 16.0f};
    TVector2 mButtonSize{98.0f, 20.0f};
    bool mAutoSize = false;
};

class TSimpleDialog : public TControl {
public:
    TSimpleDialog() = default;
    TSimpleDialog(const TSimpleDialog& other);
    TSimpleDialog& operator=(const TSimpleDialog& other);
    ~TSimpleDialog() override;

    TElementType GetElementType() override { return eSimpleDialog; }
    TCSType GetSettingsType() override { return eCSDialog; }
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;

    TSimpleIcon& GetBackground() { return mBackground; }
    TImageSet* GetImageSet() const { return mImageSet; }

private:
    TSimpleIcon mBackground;
    TImageSet* mImageSet = nullptr;
};
