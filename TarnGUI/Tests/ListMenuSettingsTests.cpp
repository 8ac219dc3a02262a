// The settings of scroll bars, list boxes, combo boxes, track bars, menus,
// menu bars and menu panels: defaults, the keys read and written, copies.
#include "TarnGUI/Tests/SettingsTestSupport.h"

#include "TarnGUI/Framework/Settings/ListBoxSettings.h"
#include "TarnGUI/Framework/Settings/MenuSettings.h"
#include "TarnGUI/Framework/Settings/ScrollBarSettings.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"
#include "TarnGUI/Framework/Settings/TrackBarSettings.h"

namespace {

using namespace settingstest;

// Two reads go into the same object. The first text holds just the common section and the read
// reports false; the second adds the scroll bar's own section, closed by its --- line, and
// succeeds. A missing end is therefore a failed read, even when no key of the control's own was
// expected.
TEST(TCSScrollBar, TheFlagIsReadAndWrittenBack) {
    auto bar = Fresh<TCSVertScroll>();
    EXPECT_EQ(bar->GetType(), eCSVertScroll);
    EXPECT_EQ(Fresh<TCSHorizScroll>()->GetType(), eCSHorizScroll);
    EXPECT_FALSE(ReadText(*bar, kCommon)); // the section never ends
    EXPECT_TRUE(ReadText(*bar, std::string(kCommon) + "GenerateGuiMessages\n---\n"));
    EXPECT_TRUE(bar->mGenerateGuiMessages);
    EXPECT_EQ(OwnSections(*bar), "GenerateGuiMessages\n---\n\n");
}

TEST(TCSListBox, DefaultsUnderAComboBoxOrAMenuStartHiddenBelow) {
    auto list = Fresh<TCSListBox>();
    EXPECT_EQ(list->mSize, TVector2(200, 120));
    EXPECT_EQ(list->mColumns, 1);
    EXPECT_EQ(list->mTextColour, GetDefaultFontColour());
    EXPECT_FALSE(list->mHidden);
    // Fresh takes the parent's type, and the defaults depend on it. The list above was made
    // without one and is visible, while under either of these two parents it starts hidden at y
    // 30.
    for (TCSType parent : {eCSComboBox, eCSMenu}) {
        auto dropped = Fresh<TCSListBox>(parent);
        EXPECT_TRUE(dropped->mHidden);
        EXPECT_EQ(dropped->mPosition.y, 30.0f);
    }
}

TEST(TCSListBox, FlagLinesUseSetFlagWhileNoBorderActsByPresence) {
    auto list = Fresh<TCSListBox>();
    EXPECT_TRUE(
        ReadText(*list, std::string(kCommon) + "VertScroll\nSelectRow\nVertScroll=false\nNoBorder=false\n---\n"));
    // The bare VertScroll line sets its flag and VertScroll=false clears it again, so eSelectRow
    // is the one flag left. Comparing the whole mask also catches a flag set by mistake.
    EXPECT_EQ(list->mListFlags, TCSListBox::eSelectRow);
    // NoBorder=false still counts as NoBorder, since that key works by being there and the text
    // after it is ignored.
    EXPECT_FALSE(list->mBackImageGiven || list->mBorderImageGiven || list->mBackRectGiven);
}

// The order of the lines matters. Entry=a,b is read while the list still has one column, so it
// keeps just "a", and the later Columns=2 does not widen it. Entry=x comes after the count and is
// padded to two cells, as the single width 30 is padded to 30, 0.
TEST(TCSListBox, ColumnsComeFirstAndHeadersReadBackWithTheirSpace) {
    auto list = Fresh<TCSListBox>();
    EXPECT_TRUE(ReadText(*list, std::string(kCommon) + "Entry=a,b\nColumns=2\nHeaders=Name,Size\nColumnWidths=30\n"
                                                       "Entry=x\n---\n"));
    ASSERT_EQ(list->mEntries.size(), 2u);
    EXPECT_EQ(list->mEntries[0].size(), 1u); // read with one column
    EXPECT_EQ(list->mEntries[1], (TCSListBox::TRow{"x", ""}));
    EXPECT_EQ(list->mColumnWidths, (TLibVector<float>{30, 0}));
    std::string own = OwnSections(*list);
    // Columns has to be written ahead of the rows and widths, because reading cuts or pads them to
    // the count known so far.
    EXPECT_TRUE(Contains(own, "Columns=2\nHeaders=Name, Size\n")) << own;
    EXPECT_TRUE(Contains(own, "ColumnWidths=30.000000,0.000000\nEntry=a\nEntry=x,\n")) << own;
    auto again = Fresh<TCSListBox>();
    EXPECT_TRUE(ReadText(*again, WriteText(*list)));
    // Headers are written with ", " between them but split at the comma alone, so the space stays
    // with the second name and "Size" comes back as " Size".
    EXPECT_EQ(again->mHeaders, (TCSListBox::TRow{"Name", " Size"}));
    // A count no list can have leaves the count alone.
    EXPECT_TRUE(ReadText(*again, std::string(kCommon) + "Columns=100000000\n---\n"));
    // The 2 is left from the round trip above. Refusing the value does not fail the read, which
    // still reports true.
    EXPECT_EQ(again->mColumns, 2);
}

TEST(TCSComboBox, WritesAnEmptySectionThatReadingSkips) {
    auto combo = Fresh<TCSComboBox>();
    // The closing --- is written although a combo box has no keys of its own, and the read below
    // has to get past it.
    EXPECT_EQ(OwnSections(*combo), "---\n\n");
    EXPECT_TRUE(ReadText(*combo, WriteText(*combo)));
}

TEST(TCSTrackBar, DefaultsKeysAndEverythingWritten) {
    auto bar = Fresh<TCSTrackBar>();
    EXPECT_EQ(bar->mMaxPos, 256.0f);
    EXPECT_TRUE(bar->CheckType(eCSTrackBar));
    EXPECT_FALSE(bar->CheckType(eCSUVTrackBar));
    EXPECT_TRUE(
        ReadText(*bar, std::string(kCommon) + "Min=-5\nMax=5\nValue=2\nMinPos=10\nMaxPos=110\nVertical\n---\n"));
    // Size, NeedleOffset and the image names were not in the text, so their defaults are written
    // out too. Min, Max and Value print as whole numbers, the positions with six decimals.
    EXPECT_EQ(OwnSections(*bar), "Size=256.000000,16.000000\nNeedleOffset=8.000000,8.000000\nImageSetName=\n"
                                 "BackgroundIconName=titlebar.tga\nNeedleButtonNameStem=dragbox_\nMin=-5\nMax=5\n"
                                 "Value=2\nMinPos=10.000000\nMaxPos=110.000000\nVertical\n---\n\n");
    // Both track bar types share one settings class, so the object made for eCSUVTrackBar reports
    // eCSTrackBar and its type cannot tell which control was asked for.
    std::unique_ptr<TControlSettings> uv(TControlSettings::CreateSettings(eCSUVTrackBar));
    EXPECT_EQ(uv->GetType(), eCSTrackBar);
}

TEST(TCSMenu, ItemsAreQuotedTextsEnabledByTheNumberOne) {
    auto menu = Fresh<TCSMenu>();
    EXPECT_TRUE(ReadText(*menu, std::string(kCommon) + "Item=\"Open, file\" 1\nItem=\"Save\" 0\nItem=\"Quit\",2\n"
                                                       "Item=plain\n---\n"));
    // Quotes keep the comma inside "Open, file", and either a space or a comma may stand before
    // the number. Only 1 enables an item, so 0 and 2 both disable it. The unquoted line still adds
    // an item, with no text but enabled, which keeps the two lists the same length.
    EXPECT_EQ(menu->mItems, (TLibVector<TText>{"Open, file", "Save", "Quit", ""}));
    EXPECT_EQ(menu->mItemEnabled, (TLibVector<bool>{true, false, false, true}));
    auto again = Fresh<TCSMenu>();
    EXPECT_TRUE(ReadText(*again, WriteText(*menu)));
    EXPECT_EQ(again->mItems, menu->mItems);
    EXPECT_EQ(again->mItemEnabled, menu->mItemEnabled);
}

TEST(TCSMenuBar, EntriesAndPanelsWriteBackAsRead) {
    auto bar = Fresh<TCSMenuBar>();
    EXPECT_EQ(bar->mNormalBackImage, TText("BasicMenu"));
    EXPECT_TRUE(ReadText(*bar, std::string(kCommon) + "StringEntry=File\nIconEntry=a.tga,b.tga\nMenuPanel=FilePanel\n"
                                                      "PanelPosition=4,5\nVerticalMenu\n---\n"));
    // The writer has its own order: the flag, position and images come first and the entries and
    // panels last, though the text read had them the other way round.
    EXPECT_EQ(OwnSections(*bar), "VerticalMenu\nPanelPosition=4.000000,5.000000\nNormalBackImage=BasicMenu\n"
                                 "SelectedBackImage=BasicMenuS\nStringEntry=File\nIconEntry=a.tga,b.tga\n"
                                 "MenuPanel=FilePanel\n---\n\n");
}

TEST(TCSMenuPanel, EntryKindsAndTheScrollFlag) {
    auto panel = Fresh<TCSMenuPanel>();
    EXPECT_TRUE(ReadText(*panel, std::string(kCommon) +
                                     "IconStringEntry=i.tga,Text\nIconEntry=j.tga\nStringEntry=Only\n"
                                     "ScrollButtons=a,b,c,d\n---\n"));
    EXPECT_TRUE(panel->mScrollSingleItems);
    EXPECT_EQ(panel->mScrollImages[3], TText("d"));
    std::string own = OwnSections(*panel);
    // The three kinds of entry come back in the order read, each under the key that fits what it
    // holds: image and text, image alone, or text alone.
    EXPECT_TRUE(Contains(own, "IconStringEntry=i.tga,Text\nIconEntry=j.tga\nStringEntry=Only\n")) << own;
    EXPECT_TRUE(Contains(own, "ScrollButtons=a,b,c,d\nScrollSingleItems\n")) << own;
    EXPECT_TRUE(ReadText(*panel, std::string(kCommon) + "ScrollSingleItems\nScrollProportionOfPage=0.25\n---\n"));
    // The flag was true after the first text, which had no such line; reading the bare
    // ScrollSingleItems line leaves it false.
    EXPECT_FALSE(panel->mScrollSingleItems);
    EXPECT_EQ(panel->mScrollProportionOfPage, 0.25f);
}

TEST(TCSMenuPanel, StylesAndDefaultsLeaveTheCommonRecordAlone) {
    auto style = Fresh<TCSMenuPanel>();
    style->mPosition = TVector3(9, 9, 0);
    style->mTitle = "Styled";
    style->mEntries.push_back({"i", "t"});
    auto panel = Fresh<TCSMenuPanel>();
    panel->SetControlName("Mine");
    // A style passes on what belongs to the control type, here the title and entries. The name and
    // position stay the panel's own, so x is still 0 and not the style's 9.
    panel->CSCopy(style.get());
    EXPECT_EQ(panel->mTitle, TText("Styled"));
    EXPECT_EQ(panel->mEntries.size(), 1u);
    EXPECT_EQ(panel->mPosition.x, 0.0f);
    EXPECT_EQ(panel->GetControlName(), TText("Mine"));
    auto bar = Fresh<TCSMenuBar>();
    auto barStyle = Fresh<TCSMenuBar>();
    barStyle->mScale = TVector2(3, 3);
    barStyle->mVerticalMenu = true;
    bar->CSCopy(barStyle.get());
    EXPECT_TRUE(bar->mVerticalMenu);
    // The scale is part of the common record as well: it stays 1 although the style has 3, while
    // the menu bar's own flag is copied.
    EXPECT_EQ(bar->mScale, TVector2(1, 1));
}

} // namespace
