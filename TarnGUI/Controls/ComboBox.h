#pragma once
// TComboBox: a text field with a drop-down list. The button opens and
// closes the list; choosing a row copies its first cell into the field and
// reports the choice. While the list is open the combo holds the modal
// mouse focus, so a click anywhere outside its parts closes the list.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/TextEdit.h"

class TComboBox : public TControl {
public:
    // Input-library key codes the combo acts on.
    enum : int { KeyEscape = 1, KeyReturn = 28 };

    TComboBox() = default;
    // Member-wise; the copy's list, field and button are its own children.
    TComboBox(const TComboBox& other);
    TComboBox& operator=(const TComboBox& other);
    ~TComboBox() override;

    TElementType GetElementType() override { return eComboBox; }
    TCSType GetSettingsType() override { return eCSComboBox; }
    bool EventHandler(TGuiMessage* message) override;
    TControl* GetPointOver(TVector2& point) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool MouseButton(TVector2& point) override;
    void ShowControl(bool show) override;
    void ApplySettings(TControlSettings* settings) override;
    virtual void SelectRow(int row);

    // Opening selects the row matching the field (ignoring case), else row 0.
    void ShowList(bool show);
    bool IsListOpen() const { return mList.IsVisible(); }
    void Clear() { mField.SetString(TText(), false); }
    void ClearList() { mList.Clear(); }
    TTextEdit* GetTextEdit() { return &mField; }
    TListBox& GetList() { return mList; }
    TButton& GetButton() { return mButton; }

private:
    void AdoptParts(const TComboBox& other);
    void SelectEntry(TControl* row);
    void ToggleState();

    TListBox mList;
    TTextEdit mField;
    TButton mButton;
};
