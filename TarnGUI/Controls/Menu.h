#pragma once
// TMenu: a drop-down menu. Its header opens and closes a one-column list of
// items; moving onto an item and choosing one are reported to the parent
// with the menu's ID, the hash of its control name. Disabled items are grey
// and cannot be chosen.
//
// Copies: the header and the list, held by value, are copied into the copy's
// own (see TStatic and TListBox), which take the copy as their parent and
// replace the source's in its children; the items are copied; parent and
// controller links are copied as they are.
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/Static.h"

struct TMenuItem {
    int32_t mData = 0; // the caller's; the menu never reads it
    bool mEnabled = true;
    bool mSpare = false;

    TMenuItem() = default;
    TMenuItem(int32_t data, bool enabled) : mData(data), mEnabled(enabled) {}
};

class TMenu : public TControl {
public:
    TMenu() = default;
    TMenu(const TMenu& other);
    TMenu& operator=(const TMenu& other);
    // Gives up the modal focus an open menu holds.
    ~TMenu() override;

    TElementType GetElementType() override { return eMenu; }
    TCSType GetSettingsType() override { return eCSMenu; }
    bool EventHandler(TGuiMessage* message) override;
    // A part under the point, never the menu itself.
    TControl* GetPointOver(TVector2& point) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // The list stays closed.
    void ShowControl(bool show) override;
    void ApplySettings(TControlSettings* settings) override;

    // Rows keep the list's colour until UpdateDisplay.
    void AddItem(const TText& text, const TMenuItem& item);
    void Clear();
    // Enabled rows in the list's text colour, disabled ones grey.
    void UpdateDisplay();
    int GetSelectedItem() const { return mList.GetSelectedRow(); }
    void SetHeaderActive(bool active);
    uint32_t GetMenuID() const { return TResource::StrToID(mControlName); }
    TStatic& GetHeader() { return mHeader; }
    TListBox& GetList() { return mList; }
    int GetNumItems() const { return static_cast<int>(mItems.size()); }

    static const TColour kDisabledColour;
    static const TColour kActiveColour;

private:
    // Rows without an item count as disabled.
    bool IsEnabled(int row) const;

    TStatic mHeader;
    TListBox mList;
    TLibVector<TMenuItem> mItems;
};
