#pragma once
// The item list pane: the sliding panel from which the player picks what
// to buy and place, a grid of item buttons (columns of 4) that scrolls by
// one item and toggles between a collapsed (4 items) and an expanded (16
// items) width. TDescriptionListPane binds it to a description list; the
// room types pane derives from the pane as well.
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/Dialogs/SecurityIDSelector.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

#include <cstdint>
#include <string>
#include <vector>

class TEntityDescription;
class TEntityDescriptionList;
class TImageSet;

template <class T>
class TCVar;

// Level design: a click on an item makes the entity at the origin at once.
extern TCVar<bool> DF_RegenPat;

// The stem of a description's button pictures ("<stem>_Button_..."): a
// building block's icon name, a room's own stem, else empty.
TString GetDescriptionButtonStem(TEntityDescription* description);

// A button that shows a description: its picture, name and cost, the
// "Unique" and "New" markers, a highlight, a help button and, for security
// objects, the network a new one would join.
class TItemButton : public TSimpleButton {
public:
    enum : uint8_t {
        FlagHideUniqueWhenAvailable = 0x01,
        FlagHideNewWhenSeen = 0x02,
        FlagHelp = 0x04,
        FlagSecurityID = 0x10,
        FlagNameAndCost = 0x20,
    };

    TItemButton() = default;
    TItemButton(const TItemButton&) = delete;
    TItemButton& operator=(const TItemButton&) = delete;
    ~TItemButton() override;

    // Binds "Overlay", "Unique", "New", "HelpButton" and "Name" and makes
    // the security-ID selector.
    using TSimpleButton::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;
    bool EventHandler(TGuiMessage* message) override;
    // The control update, then the selector follows the default security ID.
    void Update() override;

    void SetDescription(TEntityDescription* description);
    TEntityDescription* GetDescription() const { return mDescription; }
    void SetFlags(uint8_t flags) { mFlags = flags; }
    uint8_t GetFlags() const { return mFlags; }
    // With the name-and-cost flag and a cost of 0 or more, "\n$<cost>"
    // follows the name.
    void AppendCost(int32_t cost);
    const std::string& GetCaption() const { return mCaption; }
    // Whether this description can be bought now: a unique one not owned
    // yet, a security desk while a network is free.
    bool IsAvailable() const { return mAvailable; }

    TSimpleIcon mOverlay, mUnique, mNew;
    TSimpleButton mHelp;
    TStatic mName;
    TSecurityIDSelector mSelector;

protected:
    // The picture, the highlight and the help button follow the look.
    void UpdateIcon() override;

private:
    void UpdateMarkers();

    TEntityDescription* mDescription = nullptr;
    uint8_t mFlags = 0xFF;
    std::string mCaption;
    bool mAvailable = true;
    // A security desk while a network is free, a camera or a tannoy.
    bool mWantsSelector = false;
};

class TItemListPane : public SlidingDialog {
public:
    static constexpr int ItemsPerColumn = 4;
    static constexpr float ColumnWidth = 108.0f;
    static constexpr float RowHeight = 126.0f;
    static constexpr int CollapsedCount = 4;
    static constexpr int ExpandedCount = 16;
    static constexpr int kExtraColumns = 3;

    ~TItemListPane() override;

    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Update() override;
    // While the pointer is over the pane it takes the wheel.
    bool EventHandler(TGuiMessage* message) override;
    void SetHidden(bool hidden) override;

    // Operations of the pane, in the order subclasses extend them.
    virtual void SetPaneSize(const TVector2& size);
    // Each frame while shown; relayouts when what it shows changed.
    virtual void RefreshPane() {}
    virtual bool HasItems() { return GetItemCount() > 0; }
    virtual int GetItemCount() = 0;
    virtual void SetupItem(int index, TItemButton* button) = 0;
    virtual void ItemClicked(int index, TItemButton* button) = 0;

    void Relayout();
    // By the given number of items within 0 .. items - visible count; a
    // change plays the selection sound and relayouts.
    void ScrollBy(int items);
    void ToggleSize();
    int GetVisibleCount() const { return mExpanded ? ExpandedCount : CollapsedCount; }
    int GetOffset() const { return mOffset; }
    bool IsExpanded() const { return mExpanded; }
    const std::vector<TItemButton*>& GetButtons() const { return mButtons; }
    void SetButtonImageSet(TImageSet* set);
    TImageSet* GetButtonImageSet() const { return mButtonImages; }

    // The two widths, shared by every pane (the last initialised sets them).
    static float CollapsedWidth;
    static float ExpandedWidth;

protected:
    int MaxOffset() { return std::max(GetItemCount() - GetVisibleCount(), 0); }
    void SetOffset(int offset) { mOffset = offset; }
    void ReleaseScrollFocus(bool always);

    TSimpleIcon mExtraColumns[kExtraColumns];
    TSimpleIcon mFakeBackground;
    TSimpleIcon mRightBorder;
    std::vector<TItemButton*> mButtons;
    int mOffset = 0;
    bool mExpanded = false;
    TImageSet* mButtonImages = nullptr;
    TControl* mScrollUp = nullptr;
    TControl* mScrollDown = nullptr;
    TControl* mToggleSize = nullptr;
    TControl* mClose = nullptr;
    TControl* mButtonGroup = nullptr;
};

// The pane of the controller's description list: what may be placed.
class TDescriptionListPane : public TItemListPane {
public:
    // Binding loads the item pictures; none releases them.
    void Bind(TEntityDescriptionList* list);
    TEntityDescriptionList* GetList() const { return mList; }
    void RefreshPane() override;
    int GetItemCount() override;
    void SetupItem(int index, TItemButton* button) override;
    void ItemClicked(int index, TItemButton* button) override;
    // Selects the item of that description the same way as a click.
    void SelectDescription(uint32_t descriptionID);

private:
    TEntityDescriptionList* mList = nullptr;
    uint64_t mSeenStamp = ~uint64_t(0);
};

// Whether the local player may choose the description now: a unique one
// only while none is owned, a security desk only while a network is free.
bool CanChooseDescription(const TEntityDescription* description);
