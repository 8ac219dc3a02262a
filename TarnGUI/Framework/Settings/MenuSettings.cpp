/*
 * Turns menus, menu bars and menu panels into keyword lines and back, and gives them their
 * starting values. Each Read and Write first lets TControlSettings handle the common record, then
 * deals with its own lines up to the closing "---". Read changes just what a line names and
 * appends rows and entries to those already held, so SetupDefaults has to run first if left-out
 * keys are to have known values. Write counts on that order too, since it omits flags that are off
 * and some values equal to their defaults.
 */
#include "TarnGUI/Framework/Settings/MenuSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"

namespace {

typedef TControlSettings::TText TText;

// The text names a font without its ending: "Font=Small" gives "Small.fnt".
TText WithFontEnding(const TText& line) { return line.ReadValue().Plus(".fnt"); }

// Field i of the comma-separated value; empty when the line has fewer.
TText ValueField(const TText& line, int index) {
    TText field;
    line.ReadValue().ReadCSV(&field, index, 0);
    return field;
}

// A colour equal to the default is left out. An object that went through SetupDefaults before Read
// already holds it, as the bar and the panel both take GetDefaultFontColour() there.
void WriteFontAndColour(TAsciiOutFilter& out, const TText& fontName, const TColour& colour) {
    WriteSettingsFont(out, fontName);
    if (colour != GetDefaultFontColour()) WriteSettingsColour(out, "TextColour=", colour);
}

// Index for index the order of mScrollImages, because SetupDefaults copies them straight across;
// the fields of "ScrollButtons" follow the same order.
const char* const kDefaultScrollImages[TCSMenuPanel::kNumScrollImages] = {"redarrowup_o.tga", "redarrowup_x.tga",
                                                                          "redarrowdown_o.tga", "redarrowdown_x.tga"};

} // namespace

// --- TCSMenu ---

void TCSMenu::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    // Both lists are emptied together: element i of mItemEnabled belongs to row i of mItems, and
    // Write indexes both by the size of mItems.
    mItems.clear();
    mItemEnabled.clear();
}

// The source is of this class: the common record and both lists.
void TCSMenu::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSMenu*>(source);
}

// Rows are appended in the order of their lines. When the text ends before "---" the result is
// false, yet the rows read up to then stay in the lists.
bool TCSMenu::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "Item"});
        if (key == -1) return false;
        if (key == 0) return true;
        TText line(buffer);
        int next = 0;
        TText text = line.ReadNextQuotedString(&next, 0);
        // A row without a number is enabled.
        int number = 1;
        // The number is looked for past the comma that follows the closing quote, and only when
        // something is left of the line: Item="Open",0 gives 0, while Item="Open" keeps the 1 set
        // above.
        if (next < static_cast<int>(line.GetLength())) line.ReadNextNumber(&number, nullptr, next + 1);
        mItems.push_back(text);
        // Only 1 enables a row; 0 and 2 both disable it. Each row pushes to both lists, which
        // keeps them the same length.
        mItemEnabled.push_back(number == 1);
    }
}

// Gives one line per row, such as Item="Open",1, with the number written for enabled rows as well.
// The "---" at the end is the line on which Read returns true.
bool TCSMenu::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    for (size_t i = 0; i < mItems.size(); ++i)
        out << "Item=\"" << mItems[i] << "\"," << (mItemEnabled[i] ? 1 : 0) << "\n";
    out << "---\n\n";
    return true;
}

// --- TCSMenuBar ---

void TCSMenuBar::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mFontName = GetDefaultFontName();
    mTextColour = GetDefaultFontColour();
    mNormalBackImage = "BasicMenu";
    mSelectedBackImage = "BasicMenuS";
    mVerticalMenu = mTabStylePullOut = mAlignPanelsWithMenuBarItems = false;
    mPanelPositionGiven = false;
    ClearEntries();
    ClearPanels();
}

// Copied field by field, because a plain assignment would overwrite the common record as well. A
// field added to the class needs its own line here, or copies will lack it. The cast is unchecked,
// so the source has to be a menu bar; null or the object itself changes nothing.
void TCSMenuBar::CSCopy(const TControlSettings* source) {
    if (!source || source == this) return;
    const TCSMenuBar& bar = *static_cast<const TCSMenuBar*>(source);
    mFontName = bar.mFontName;
    mTextColour = bar.mTextColour;
    mNormalBackImage = bar.mNormalBackImage;
    mSelectedBackImage = bar.mSelectedBackImage;
    mVerticalMenu = bar.mVerticalMenu;
    mTabStylePullOut = bar.mTabStylePullOut;
    mAlignPanelsWithMenuBarItems = bar.mAlignPanelsWithMenuBarItems;
    mPanelPositionGiven = bar.mPanelPositionGiven;
    mPanelPosition = bar.mPanelPosition;
    mEntries = bar.mEntries;
    mPanelNames = bar.mPanelNames;
}

bool TCSMenuBar::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        // A key's place in this list is its case number below, so a key inserted in the middle
        // shifts the cases after it.
        int key = SeekSettingsKey(in, buffer,
                                  {"---", "Font", "TextColour", "NormalBackImage", "SelectedBackImage", "StringEntry",
                                   "IconEntry", "VerticalMenu", "TabStylePullOut", "MenuPanel", "PanelPosition",
                                   "AlignPanelsWithMenuBarItems"});
        // The buffer holds a terminated string even when key is -1: either the empty last line or
        // the "Type=" line that ended the block. The text can therefore be built before the result
        // is looked at.
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mFontName = WithFontEnding(line); break;
        case 2: ReadSettingsColour(line, mTextColour); break;
        case 3: mNormalBackImage = line.ReadValue(); break;
        case 4: mSelectedBackImage = line.ReadValue(); break;
        // The kind of an entry is not stored; it shows in which texts are filled. A string entry
        // has no looks and an icon entry has no text: "IconEntry=a,b" gives an empty text with the
        // looks "a" and "b".
        case 5: mEntries.push_back({line.ReadValue(), TText(), TText()}); break;
        case 6: mEntries.push_back({TText(), ValueField(line, 0), ValueField(line, 1)}); break;
        // The layout flags carry no value: their line turns them on, and no line turns them off
        // again.
        case 7: mVerticalMenu = true; break;
        case 8: mTabStylePullOut = true; break;
        case 9: mPanelNames.push_back(line.ReadValue()); break;
        case 10:
            ReadSettingsPair(line, mPanelPosition);
            // Write looks at this flag, not at the position, so a position of (0, 0) given in the
            // text is still written back.
            mPanelPositionGiven = true;
            break;
        case 11: mAlignPanelsWithMenuBarItems = true; break;
        }
    }
}

bool TCSMenuBar::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    if (mVerticalMenu) out << "VerticalMenu\n";
    if (mTabStylePullOut) out << "TabStylePullOut\n";
    if (mAlignPanelsWithMenuBarItems) out << "AlignPanelsWithMenuBarItems\n";
    WriteFontAndColour(out, mFontName, mTextColour);
    if (mPanelPositionGiven) out << "PanelPosition=" << mPanelPosition.x << "," << mPanelPosition.y << "\n";
    out << "NormalBackImage=" << mNormalBackImage << "\n";
    out << "SelectedBackImage=" << mSelectedBackImage << "\n";
    for (const TCSMenuBarEntry& entry : mEntries) {
        // The text alone decides the kind, so an entry with a text is written without its looks.
        if (!entry.mText.IsEmpty())
            out << "StringEntry=" << entry.mText << "\n";
        else
            out << "IconEntry=" << entry.mNormalLook << "," << entry.mSelectedLook << "\n";
    }
    for (const TText& panel : mPanelNames) out << "MenuPanel=" << panel << "\n";
    out << "---\n\n";
    return true;
}

// --- TCSMenuPanel ---

void TCSMenuPanel::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mFontName = GetDefaultFontName();
    mTextColour = GetDefaultFontColour();
    mSize = TVector2(200.0f, 500.0f);
    mBackgroundImage = "panewhite.tga";
    // The rectangle lies 5 inside the size on each side, here 5, 5, 195, 495, so mSize has to be
    // set first. It is worked out only once: a later "Size" line leaves it alone, and a panel of
    // another size needs its own "PanelRectInImage".
    const float rect[4] = {5.0f, 5.0f, mSize.x - 5.0f, mSize.y - 5.0f};
    for (int i = 0; i < 4; ++i) mPanelRectInImage[i] = rect[i];
    mItemSeparation = 5.0f;
    mSelectionImage = "green.tga";
    mClickedImage = "purple.tga";
    for (int i = 0; i < kNumScrollImages; ++i) mScrollImages[i] = kDefaultScrollImages[i];
    mScrollSingleItems = false;
    mScrollProportionOfPage = 0.5f;
    mDefaultPanelItemIcon = "";
    mDefaultPanelItemIconSelected = "";
    mNoSelectionIcon = false;
    mTitle = "";
    mArrowPositioning = false;
    mCloseMenuOnItemClick = false;
    mExtraPanelHeightAllowed = false;
    mExtraPanelHeight = 0.0f;
    ClearEntries();
}

// Lists each field by hand so that the common record of the target survives. A new field has to be
// added here too, or CSCopy will leave the target's old value in place. Entries are replaced, not
// appended.
void TCSMenuPanel::CopyPanel(const TCSMenuPanel& source) {
    mFontName = source.mFontName;
    mTextColour = source.mTextColour;
    mBackgroundImage = source.mBackgroundImage;
    mSelectionImage = source.mSelectionImage;
    mClickedImage = source.mClickedImage;
    mTitle = source.mTitle;
    mSize = source.mSize;
    for (int i = 0; i < 4; ++i) mPanelRectInImage[i] = source.mPanelRectInImage[i];
    mItemSeparation = source.mItemSeparation;
    for (int i = 0; i < kNumScrollImages; ++i) mScrollImages[i] = source.mScrollImages[i];
    mDefaultPanelItemIcon = source.mDefaultPanelItemIcon;
    mDefaultPanelItemIconSelected = source.mDefaultPanelItemIconSelected;
    mScrollSingleItems = source.mScrollSingleItems;
    mNoSelectionIcon = source.mNoSelectionIcon;
    mScrollProportionOfPage = source.mScrollProportionOfPage;
    mArrowPositioning = source.mArrowPositioning;
    mCloseMenuOnItemClick = source.mCloseMenuOnItemClick;
    mExtraPanelHeightAllowed = source.mExtraPanelHeightAllowed;
    mExtraPanelHeight = source.mExtraPanelHeight;
    mEntries = source.mEntries;
}

void TCSMenuPanel::CSCopy(const TControlSettings* source) {
    if (source && source != this) CopyPanel(*static_cast<const TCSMenuPanel*>(source));
}

bool TCSMenuPanel::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        // The first key that the line begins with wins, so "DefaultPanelItemIconSelected" has to
        // stand before "DefaultPanelItemIcon"; the other way round, the shorter key would take
        // both lines. The places are the case numbers below.
        int key = SeekSettingsKey(in, buffer,
                                  {"---",
                                   "Font",
                                   "TextColour",
                                   "Size",
                                   "BackgroundImage",
                                   "PanelRectInImage",
                                   "ItemSeparation",
                                   "IconStringEntry",
                                   "StringEntry",
                                   "IconEntry",
                                   "SelectionImage",
                                   "ClickedImage",
                                   "ScrollButtons",
                                   "ScrollSingleItems",
                                   "ScrollProportionOfPage",
                                   "DefaultPanelItemIconSelected",
                                   "DefaultPanelItemIcon",
                                   "NoSelectionIcon",
                                   "Title",
                                   "BrisklampMenuArrowPositioning",
                                   "CloseMenuOnItemClick",
                                   "ExtraPanelHeightAllowed"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mFontName = WithFontEnding(line); break;
        case 2: ReadSettingsColour(line, mTextColour); break;
        case 3: ReadSettingsPair(line, mSize); break;
        case 4: mBackgroundImage = line.ReadValue(); break;
        case 5: ReadSettingsNumbers(line, mPanelRectInImage, 4); break;
        case 6: ReadSettingsNumbers(line, &mItemSeparation, 1); break;
        // Field 0 is the icon and field 1 the text; the two cases after this one leave one of them
        // empty, which is how Write tells the three kinds apart.
        case 7: mEntries.push_back({ValueField(line, 0), ValueField(line, 1)}); break;
        case 8: mEntries.push_back({TText(), line.ReadValue()}); break;
        case 9: mEntries.push_back({line.ReadValue(), TText()}); break;
        case 10: mSelectionImage = line.ReadValue(); break;
        case 11: mClickedImage = line.ReadValue(); break;
        case 12:
            // All four images are replaced: a line with two fields leaves the last two empty, not
            // at their defaults. Scrolling by single items is switched on as well, until a later
            // "ScrollProportionOfPage" switches it off.
            for (int i = 0; i < kNumScrollImages; ++i) mScrollImages[i] = ValueField(line, i);
            mScrollSingleItems = true;
            break;
        case 13: mScrollSingleItems = true; break;
        case 14:
            ReadSettingsNumbers(line, &mScrollProportionOfPage, 1);
            // The two ways of scrolling exclude each other, and the last line read decides between
            // them.
            mScrollSingleItems = false;
            break;
        case 15: mDefaultPanelItemIconSelected = line.ReadValue(); break;
        case 16: mDefaultPanelItemIcon = line.ReadValue(); break;
        case 17: mNoSelectionIcon = true; break;
        case 18: mTitle = line.ReadValue(); break;
        case 19: mArrowPositioning = true; break;
        case 20: mCloseMenuOnItemClick = true; break;
        case 21:
            ReadSettingsNumbers(line, &mExtraPanelHeight, 1);
            // One line carries both the height and the permission, so Write emits the height only
            // while the flag is set.
            mExtraPanelHeightAllowed = true;
            break;
        }
    }
}

bool TCSMenuPanel::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    WriteFontAndColour(out, mFontName, mTextColour);
    if (mExtraPanelHeightAllowed) out << "ExtraPanelHeightAllowed=" << mExtraPanelHeight << "\n";
    out << "BackgroundImage=" << mBackgroundImage << "\n";
    out << "SelectionImage=" << mSelectionImage << "\n";
    out << "ClickedImage=" << mClickedImage << "\n";
    out << "Size=" << mSize.x << "," << mSize.y << "\n";
    out << "PanelRectInImage=";
    WriteSettingsNumbers(out, mPanelRectInImage, 4);
    out << "\n";
    out << "ItemSeparation=" << mItemSeparation << "\n";
    // Has to come before the scrolling mode below. Reading this line turns mScrollSingleItems on,
    // and for a panel that scrolls by a proportion only the "ScrollProportionOfPage" line after it
    // turns the flag off again.
    out << "ScrollButtons=" << mScrollImages[0] << "," << mScrollImages[1] << "," << mScrollImages[2] << ","
        << mScrollImages[3] << "\n";
    if (mNoSelectionIcon) out << "NoSelectionIcon\n";
    if (mScrollSingleItems)
        out << "ScrollSingleItems\n";
    else
        out << "ScrollProportionOfPage=" << mScrollProportionOfPage << "\n";
    // Empty icons and an empty title are left out, since empty is what SetupDefaults gives them.
    if (!mDefaultPanelItemIconSelected.IsEmpty())
        out << "DefaultPanelItemIconSelected=" << mDefaultPanelItemIconSelected << "\n";
    if (!mDefaultPanelItemIcon.IsEmpty()) out << "DefaultPanelItemIcon=" << mDefaultPanelItemIcon << "\n";
    if (!mTitle.IsEmpty()) out << "Title=" << mTitle << "\n";
    for (const TCSMenuPanelEntry& entry : mEntries) {
        // An entry without text becomes an "IconEntry", one with both parts an "IconStringEntry"
        // such as "a.tga,Open", and one with text alone a "StringEntry".
        if (entry.mText.IsEmpty())
            out << "IconEntry=" << entry.mIconName << "\n";
        else if (!entry.mIconName.IsEmpty())
            out << "IconStringEntry=" << entry.mIconName << "," << entry.mText << "\n";
        else
            out << "StringEntry=" << entry.mText << "\n";
    }
    if (mArrowPositioning) out << "BrisklampMenuArrowPositioning\n";
    if (mCloseMenuOnItemClick) out << "CloseMenuOnItemClick\n";
    out << "---\n\n";
    return true;
}
