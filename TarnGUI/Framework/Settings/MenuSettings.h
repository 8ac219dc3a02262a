#pragma once
// Settings of the menus: TCSMenu (the rows of a drop-down menu and whether
// each is enabled), TCSMenuBar (its entries, the panels they open, fonts,
// back images and layout flags) and TCSMenuPanel (its entries, images,
// scrolling and layout).
//
// The menu writes its own section, so that a saved bank reads its rows
// back. A menu bar's or menu panel's CSCopy leaves the common record alone:
// a style or default entry changes their looks, not their place or name.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSMenu : public TControlSettings {
public:
    TCSMenu() = default;
    TCSMenu(const TCSMenu&) = default;
    TCSMenu& operator=(const TCSMenu&) = default;

    ~TCSMenu() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSMenu; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    TLibVector<TText> mItems;
    TLibVector<bool> mItemEnabled;
};

struct TCSMenuBarEntry {
    TControlSettings::TText mText;
    TControlSettings::TText mNormalLook;
    TControlSettings::TText mSelectedLook;
    bool operator==(const TCSMenuBarEntry&) const = default;
};

class TCSMenuBar : public TControlSettings {
public:
    TCSMenuBar() = default;
    TCSMenuBar(const TCSMenuBar&) = default;
    TCSMenuBar& operator=(const TCSMenuBar&) = default;

    ~TCSMenuBar() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSMenuBar; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    void ClearEntries() { mEntries.clear(); }
    void ClearPanels() { mPanelNames.clear(); }

    TText mFontName;
    TColour mTextColour{0.0f, 0.0f, 0.0f};
    TText mNormalBackImage;
    TText mSelectedBackImage;
    bool mVerticalMenu = false;
    bool mTabStylePullOut = false;
    bool mAlignPanelsWithMenuBarItems = false;
    bool mPanelPositionGiven = false;
    // (0, 0) until a "PanelPosition" key sets it.
    TVector2 mPanelPosition{0.0f, 0.0f};
    TLibVector<TCSMenuBarEntry> mEntries;
    TLibVector<TText> mPanelNames;
};

struct TCSMenuPanelEntry {
    TControlSettings::TText mIconName;
    TControlSettings::TText mText;
    bool operator==(const TCSMenuPanelEntry&) const = default;
};

class TCSMenuPanel : public TControlSettings {
public:
    static constexpr int kNumScrollImages = 4;

    TCSMenuPanel() = default;
    TCSMenuPanel(const TCSMenuPanel&) = default;
    TCSMenuPanel& operator=(const TCSMenuPanel&) = default;

    ~TCSMenuPanel() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSMenuPanel; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    void ClearEntries() { mEntries.clear(); }

    TText mFontName;
    TColour mTextColour{0.0f, 0.0f, 0.0f};
    TText mBackgroundImage;
    TText mSelectionImage;
    TText mClickedImage;
    TText mTitle;
    TVector2 mSize{200.0f, 500.0f};
    float mPanelRectInImage[4] = {5.0f, 5.0f, 195.0f, 495.0f};
    float mItemSeparation = 5.0f;
    // Scroll up, scroll up pressed, scroll down, scroll down pressed.
    TText mScrollImages[kNumScrollImages];
    TText mDefaultPanelItemIcon;
    TText mDefaultPanelItemIconSelected;
    bool mScrollSingleItems = false;
    bool mNoSelectionIcon = false;
    float mScrollProportionOfPage = 0.5f;
    bool mArrowPositioning = false;
    bool mCloseMenuOnItemClick = false;
    bool mExtraPanelHeightAllowed = false;
    float mExtraPanelHeight = 0.0f;
    TLibVector<TCSMenuPanelEntry> mEntries;

private:
    // Every field of ours, not the common record.
    void CopyPanel(const TCSMenuPanel& source);
};
