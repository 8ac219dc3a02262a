#pragma once
// TCheckBox: a box picture (one for unchecked, one for checked) and a text
// label; a left-button release on it flips the state and tells the parent
// with a TGuiCheckBoxMessage. TRadioGroup: a row of check boxes it creates
// from its settings and, with "AlwaysOne", keeps exactly one of them
// checked.
#include <memory>

#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

class TCheckBox : public TControl {
public:
    TCheckBox() = default;
    // Member-wise; the copy's box and label are its own children.
    TCheckBox(const TCheckBox& other);
    TCheckBox& operator=(const TCheckBox& other);
    ~TCheckBox() override = default;

    TElementType GetElementType() override { return eCheckBox; }
    TCSType GetSettingsType() override { return eCSCheckBox; }
    bool EventHandler(TGuiMessage* message) override;
    // The bounding box of the box and the label.
    TVector2 GetSize() override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;

    // Sends nothing.
    void SetCheck(bool checked);
    bool GetCheck() const { return mChecked; }
    void SetImages(const TText& unchecked, const TText& checked);
    void SetLabel(const TText& text) { mLabel.SetCaption(text); }
    TStatic* GetStatic() { return &mLabel; }
    TIcon& GetBox() { return mBox; }

protected:
    // The whole picture of the current state, at its own size.
    void BuildBox();

    TIcon mBox;
    TStatic mLabel;
    TText mUncheckedImage;
    TText mCheckedImage;
    bool mChecked = false;
};

class TRadioGroup : public TControl {
public:
    TRadioGroup() = default;
    // Member-wise: a copy shares the boxes of the group it was copied from.
    // The boxes live while any group sharing them does; the last one deletes
    // them, and a box whose group goes first is handed to another sharer.
    TRadioGroup(const TRadioGroup& other);
    TRadioGroup& operator=(const TRadioGroup& other);
    ~TRadioGroup() override;

    TElementType GetElementType() override { return eRadioGroup; }
    TCSType GetSettingsType() override { return eCSRadioGroup; }
    bool EventHandler(TGuiMessage* message) override;
    // The bounding box of the boxes; (0, 0) without boxes.
    TVector2 GetSize() override;
    void ApplySettings(TControlSettings* settings) override;
    void GenerateSettingsHierarchy(TSettingsList& records) override;

    int GetCurrentCheck() const { return mCurrent; }
    int GetNumBoxes() const { return static_cast<int>(mBoxes.size()); }
    TCheckBox* GetBox(int index) const;
    bool IsAlwaysOne() const { return mAlwaysOne; }

private:
    // The groups that share one set of boxes through copying.
    struct TBoxShare {
        TLibVector<TRadioGroup*> mGroups;
    };
    void ShareWith(const TRadioGroup& other);
    // Leaves the share: boxes no other sharer lists are deleted, the rest
    // that had this group as parent go to another sharer.
    void ReleaseBoxes();
    void DeleteBox(TCheckBox* box);

    TLibVector<TCheckBox*> mBoxes;
    int mCurrent = -1;
    bool mAlwaysOne = true;
    mutable std::shared_ptr<TBoxShare> mShare;
};
