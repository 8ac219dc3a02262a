#pragma once
// TMenuBar: a row (or column) of tab-like entries; clicking an entry opens
// the menu panel that belongs to it, clicking it again or another entry
// closes it. An entry is a caption over a back image or an icon alone; the
// looks of entries are named settings blocks of the bank "menubaricons.csb".
#include "TarnGUI/Controls/MenuPanel.h"

class TCSMenuBar;

class TMenuBarItem : public TControl {
public:
    static constexpr const char* kIconBank = "menubaricons.csb";

    explicit TMenuBarItem(int index = 0) : mIndex(index) {}
    TMenuBarItem(const TMenuBarItem&) = delete;
    TMenuBarItem& operator=(const TMenuBarItem&) = delete;
    ~TMenuBarItem() override;

    TElementType GetElementType() override { return eMenuBarItem; }
    // Every click on the entry or its parts is the entry's own.
    bool EventHandler(TGuiMessage* message) override;

    void Create(const TText& text, const TColour& colour, TFont* font, const TText& normalLook,
                const TText& selectedLook);
    void Create(const TText& normalLook, const TText& selectedLook);
    void SetSelected(bool selected);
    bool IsSelected() const { return mSelected; }
    int GetIndex() const { return mIndex; }
    TIcon& GetImage() { return mImage; }
    TStatic* GetCaption() const { return mCaption; }

private:
    bool mSelected = false;
    int mIndex;
    TIcon mImage;
    TStatic* mCaption = nullptr;
    TText mNormalLook;
    TText mSelectedLook;
};

class TMenuBar : public TControl {
public:
    TMenuBar() = default;
    TMenuBar(const TMenuBar&) = delete;
    TMenuBar& operator=(const TMenuBar&) = delete;
    ~TMenuBar() override;

    TElementType GetElementType() override { return eMenuBar; }
    TCSType GetSettingsType() override { return eCSMenuBar; }
    bool EventHandler(TGuiMessage* message) override;
    void ApplySettings(TControlSettings* settings) override;
    virtual void AddMenuPanels(TCSMenuBar* settings);

    void AddMenuPanel(TMenuPanel* panel);
    TMenuBarItem* AddEntry(const TText& text);
    TMenuBarItem* AddEntry(const TText& normalLook, const TText& selectedLook);
    void SetFont(const TText& name);
    void SetFont(TFont* font);
    void SetTextColour(const TColour& colour) { mTextColour = colour; }
    void SetVertical(bool vertical) { mVertical = vertical; }
    void SetAlignPanels(bool align) { mAlignPanels = align; }
    void SetTabPullOut(bool pullOut) { mTabPullOut = pullOut; }
    void SetFixedPanelPosition(bool fixed, const TVector2& position) {
        mFixedPanelPosition = fixed;
        mPanelPosition = position;
    }
    void CloseOpenMenuPanel();
    void BarClick(TMenuBarItem* entry);
    const TVector2& GetExtent() const { return mExtent; }
    TMenuPanel* GetOpenPanel() const { return mOpenPanel; }
    TMenuBarItem* GetSelectedEntry() const { return mSelectedEntry; }
    TMenuPanel* GetPanel(int index) const;

private:
    TMenuBarItem* NewEntry();
    void CompleteAddEntry(TMenuBarItem* entry);
    void InsertPanel(TMenuPanel* panel);

    bool mVertical = false;
    bool mTabPullOut = false;
    bool mAlignPanels = false;
    bool mFixedPanelPosition = false;
    TVector2 mPanelPosition{0.0f, 0.0f};
    int mNextIndex = 0;
    TVector2 mExtent{0.0f, 0.0f};
    TFont* mFont = nullptr;
    TColour mTextColour{1.0f, 1.0f, 1.0f};
    TText mNormalBackImage;
    TText mSelectedBackImage;
    TLibVector<TMenuPanel*> mPanels;
    TMenuPanel* mOpenPanel = nullptr;
    TMenuBarItem* mSelectedEntry = nullptr;
};
