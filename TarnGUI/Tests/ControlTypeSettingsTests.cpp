// The settings classes of icons, buttons, borders, check boxes, radio
// groups and collapsers: their defaults by parent type, the keys they read
// and write, their copies, and a bank of them saved and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/Tests/SettingsTestSupport.h"
#include "TarnGUI/Framework/Settings/BorderSettings.h"
#include "TarnGUI/Framework/Settings/ButtonSettings.h"
#include "TarnGUI/Framework/Settings/CheckBoxSettings.h"
#include "TarnGUI/Framework/Settings/CollapserSettings.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnGUI/Framework/Settings/IconSettings.h"
#include "TarnGUI/Framework/Settings/RadioGroupSettings.h"

namespace {

using namespace settingstest;

// Each case lists the types CheckType must say yes to; every other value below eCSNumTypes must be
// refused. A settings type need not accept itself: eCSIcon reports itself from GetType but accepts
// only eCSControl, while eCSButton accepts itself, eCSSimpleButton and eCSControl.
TEST(ControlTypeSettings, TypesAndTheTypesTheyAccept) {
    struct Case {
        TCSType type;
        std::vector<TCSType> accepted;
    };
    const Case cases[] = {
        {eCSSimpleIcon, {eCSControl}},
        {eCSIcon, {eCSControl}},
        {eCSBorder, {eCSControl}},
        {eCSBorderRegion, {eCSControl}},
        {eCSCheckBox, {eCSControl}},
        {eCSRadioGroup, {eCSControl}},
        {eCSCollapser, {eCSControl}},
        {eCSAutoCollapser, {eCSControl}},
        {eCSSimpleButton, {eCSSimpleButton, eCSControl}},
        {eCSButton, {eCSButton, eCSSimpleButton, eCSControl}},
    };
    for (const Case& c : cases) {
        // CreateSettings hands over a raw pointer, so the unique_ptr owns the object and frees it
        // at the end of each pass, also when the ASSERT leaves the test early.
        std::unique_ptr<TControlSettings> settings(TControlSettings::CreateSettings(c.type));
        ASSERT_NE(settings, nullptr) << c.type;
        EXPECT_EQ(settings->GetType(), c.type);
        // Trying the whole range, and not just the listed types, is what catches a CheckType that
        // accepts too much.
        for (int t = 0; t < eCSNumTypes; ++t) {
            bool expected = std::find(c.accepted.begin(), c.accepted.end(), t) != c.accepted.end();
            EXPECT_EQ(settings->CheckType(static_cast<TCSType>(t)), expected) << c.type << " accepts " << t;
        }
    }
}

// The text ends right after kCommon, before the section that belongs to the type itself. The two
// icon types must take that as a success and the other eight as a failure, so one comparison with
// the icon flag covers both outcomes.
TEST(ControlTypeSettings, AtTheEndOfTheFileOnlyIconsSucceed) {
    for (int t : {eCSSimpleIcon, eCSIcon, eCSBorder, eCSBorderRegion, eCSCheckBox, eCSRadioGroup, eCSCollapser,
                  eCSAutoCollapser, eCSSimpleButton, eCSButton}) {
        std::unique_ptr<TControlSettings> settings(TControlSettings::CreateSettings(static_cast<TCSType>(t)));
        settings->SetupDefaults(eCSUnknown);
        bool icon = t == eCSSimpleIcon || t == eCSIcon;
        EXPECT_EQ(ReadText(*settings, kCommon), icon) << t;
    }
}

// --- Icons ---

TEST(TCSIcon, DefaultsInACheckBoxAndElsewhere) {
    // The argument of Fresh is the type of the parent, and it picks the defaults: a check box
    // gives its icon a 16 x 16 box picture, a dialog gives it the 32 x 32 blank one.
    auto inBox = Fresh<TCSIcon>(eCSCheckBox);
    EXPECT_EQ(inBox->mImage, TText("checkbox_o.tga"));
    EXPECT_EQ(inBox->mRectangle[2], 16.0f);
    EXPECT_EQ(inBox->mRectangle[3], 16.0f);
    auto plain = Fresh<TCSIcon>(eCSDialog);
    EXPECT_EQ(plain->mImage, TText("BlankIcon.tga"));
    EXPECT_EQ(plain->mRectangle[2], 32.0f);
    // The whole text is compared, so it also shows that an untouched UV rectangle is left out. The
    // next test sees the UV line appear once a number in it has changed.
    EXPECT_EQ(OwnSections(*plain), "Image=BlankIcon.tga\nRectangle=0.000000,0.000000,32.000000,32.000000\n---\n\n");
}

// An icon keeps its rectangles as plain arrays in the order of the text: "Rectangle=1,2,3,4" ends
// as elements 0 to 3. The rectangles of TCSButton go through a constructor with another order, so
// the two must not be mixed up.
TEST(TCSIcon, RectanglesAreReadInStoredOrder) {
    auto icon = Fresh<TCSIcon>();
    EXPECT_TRUE(ReadText(*icon, std::string(kCommon) + "Rectangle=1,2,3,4\nUV=0,0,0.5\n---\n"));
    const float expected[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(icon->mRectangle[i], expected[i]);
    // The missing fourth number keeps its 1.
    EXPECT_EQ(icon->mUVRectangle[2], 0.5f);
    EXPECT_EQ(icon->mUVRectangle[3], 1.0f);
    // A changed rectangle is written with all four numbers, the kept one included: 0,0,0.5 was
    // read and 0,0,0.5,1 goes out.
    EXPECT_TRUE(Contains(OwnSections(*icon), "UV=0.000000,0.000000,0.500000,1.000000\n"));
}

// Whether a size was given is stored apart from the size itself. A fresh icon measures 10 x 10 and
// still writes no Size line; after a section with Size it writes one, even for a number that was
// kept from the default.
TEST(TCSSimpleIcon, SizeIsWrittenOnlyWhenTheSectionGaveIt) {
    auto icon = Fresh<TCSSimpleIcon>();
    EXPECT_EQ(icon->mSize, TVector2(10, 10));
    EXPECT_EQ(OwnSections(*icon), "---\n\n");
    EXPECT_TRUE(
        ReadText(*icon, std::string(kCommon) + "ImageSetName=Set\nImage=Pic\nSize=4\nDontUseHitTestMap\n---\n"));
    EXPECT_EQ(icon->mImageSetName, TText("Set"));
    EXPECT_EQ(icon->mImage, TText("Pic"));
    // One number sets x alone and y keeps its default, so "Size=4" gives (4, 10) and is written
    // back as both numbers.
    EXPECT_EQ(icon->mSize, TVector2(4, 10));
    // This key carries no value; its presence alone clears the flag, and the cleared flag brings
    // the key back in the output.
    EXPECT_FALSE(icon->mUseHitTestMap);
    EXPECT_EQ(OwnSections(*icon), "ImageSetName=Set\nImage=Pic\nSize=4.000000,10.000000\nDontUseHitTestMap\n---\n\n");
    // A later section without "Size" turns it off again.
    EXPECT_TRUE(ReadText(*icon, std::string(kCommon) + "---\n"));
    EXPECT_FALSE(icon->mSizeGiven);
}

// --- Buttons ---

TEST(TCSButton, DefaultsByParentType) {
    // One row per parent type. The single size stands for both axes, as it is compared with
    // TVector2(size, size).
    struct Case {
        TCSType parent;
        const char* stem;
        const char* caption;
        float size;
        TVector3 position;
        float borderWidth;
    };
    // Four parents have a stem, size, position and border width of their own and no caption. The
    // last two rows share the general defaults, with the caption "Empty" and size 0; eCSDialog is
    // there to show that an ordinary parent gets the same as eCSUnknown.
    const Case cases[] = {
        {eCSComboBox, "DropBox_", "", 14, TVector3(100, 6, 0), 3},
        {eCSNumberField, "DragBox_", "", 14, TVector3(85, 6, 0), 3},
        {eCSMenuPanel, "", "", 20, TVector3(0, 0, 0), 6},
        {eCSFileSelector, "Browse_", "", 14, TVector3(150, 6, 0), 3},
        {eCSUnknown, "Button_", "Empty", 0, TVector3(0, 0, 0), 0},
        {eCSDialog, "Button_", "Empty", 0, TVector3(0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        auto button = Fresh<TCSButton>(c.parent);
        EXPECT_EQ(button->mImageNameStem, TText(c.stem)) << c.parent;
        EXPECT_EQ(button->mCaption, TText(c.caption)) << c.parent;
        EXPECT_EQ(button->mSize, TVector2(c.size, c.size)) << c.parent;
        EXPECT_EQ(button->mPosition, c.position) << c.parent;
        EXPECT_EQ(button->mBorderWidth, c.borderWidth) << c.parent;
        // From here on the expected values are the same for all the parents in the table, so they
        // are constants and not columns.
        EXPECT_EQ(button->GetSoundName(), TText("gui-button"));
        EXPECT_EQ(button->mFontName, TText("Book20.fnt"));
        EXPECT_EQ(button->mShadowOffset, TVector2(-3, -3));
        // The top byte of the word is alpha, so this is opaque black.
        EXPECT_EQ(button->mShadowColour.GetWord(), 0xFF000000u);
        EXPECT_TRUE(button->mToggleButton);
    }
}

// A button reads two sections, each closed by its own "---": the image names and the toggle key
// come first, then the caption, font, pictures and text style. A key may be read from one section
// and written to the other: Size stands in the second section here and comes out in the first.
TEST(TCSButton, KeysOfBothSections) {
    auto button = Fresh<TCSButton>();
    EXPECT_TRUE(ReadText(*button, std::string(kCommon) +
                                      "ImageNameStem=Big_\nImageSetName=Gui\nNotToggleButton\n---\n"
                                      "Caption=Go on\nFont=Arial\nNormalRect=1,2,3,4\nPressedFocusRect=5,6,7,8\n"
                                      "NormalFocusImage=nf.tga\nTextColour=0.5,0.25\nBorderWidth=2\n"
                                      "Style=shadowed\nShadowOffset=1,2\nShadowColour=0,0,0\nSize=7,8\n---\n"));
    EXPECT_EQ(button->mImageNameStem, TText("Big_"));
    EXPECT_EQ(button->mImageSetName, TText("Gui"));
    EXPECT_FALSE(button->mToggleButton);
    EXPECT_EQ(button->mCaption, TText("Go on"));
    // The extension is added on reading and dropped on writing: "Font=Arial" is held as
    // "Arial.fnt" and saved as "Font=Arial".
    EXPECT_EQ(button->mFontName, TText("Arial.fnt"));
    // The button's rectangles take the constructor's order: x1, x2, y1, y2.
    EXPECT_EQ(button->mNormalRect.XMin, 1.0f);
    EXPECT_EQ(button->mNormalRect.YMin, 3.0f);
    EXPECT_EQ(button->mNormalRect.XMax, 2.0f);
    EXPECT_EQ(button->mNormalRect.YMax, 4.0f);
    EXPECT_EQ(button->mNormalFocusImage, TText("nf.tga"));
    EXPECT_EQ(button->mTextColour.r, 0.5f);
    EXPECT_EQ(button->mTextColour.g, 0.25f);
    // Only red and green were given, and the missing blue ends as 0, whereas a missing alpha below
    // ends as 1.
    EXPECT_EQ(button->mTextColour.b, 0.0f);
    EXPECT_EQ(button->mBorderWidth, 2.0f);
    // The style name is matched without regard to case: "shadowed" is read here and "Shadowed" is
    // written below.
    EXPECT_EQ(button->mTextStyle, TCSButton::eShadowed);
    EXPECT_EQ(button->mShadowOffset, TVector2(1, 2));
    EXPECT_EQ(button->mShadowColour.GetWord(), 0xFF000000u); // a missing alpha is 1
    EXPECT_EQ(button->mSize, TVector2(7, 8));

    std::string own = OwnSections(*button);
    // With a start position of 0, rfind can match only at the very beginning, so a result of 0
    // means "starts with". This pins the order of the keys up to ShadowColour and leaves the order
    // of those after it open.
    EXPECT_EQ(own.rfind("ImageNameStem=Big_\nImageSetName=Gui\nSize=7.000000,8.000000\nNotToggleButton\n---\n\n"
                        "Caption=Go on\nFont=Arial\nTextColour=0.500000,0.250000,0.000000\nStyle=Shadowed\n"
                        "ShadowOffset=1.000000,2.000000\nShadowColour=0.000000,0.000000,0.000000,1.000000\n",
                        0),
              0u)
        << own;
    // The numbers go out as XMin, XMax, YMin, YMax, the order they are read in. Writing them as
    // corner pairs would give 1,3,2,4 and swap YMin and XMax on the next load.
    EXPECT_TRUE(Contains(own, "NormalRect=1.000000,2.000000,3.000000,4.000000\n")) << own;
}

// The font name equals the default apart from its case, so no Font line may appear. The shadow
// offset does differ from the default of (-3, -3), but it is left out because the style is not
// shadowed.
TEST(TCSButton, TheDefaultFontAndPlainStyleAreNotWritten) {
    auto button = Fresh<TCSButton>();
    button->mFontName = "BOOK20.FNT";
    button->mShadowOffset = TVector2(9, 9);
    EXPECT_EQ(OwnSections(*button), "ImageNameStem=Button_\n---\n\nCaption=Empty\n---\n\n");
}

// --- Borders ---

TEST(TCSBorder, DefaultsAndWhatTheyWrite) {
    auto border = Fresh<TCSBorder>();
    // Even untouched values such as InnerRect are written for a border, unlike for TCSBorderRegion
    // below. SingleTextureBorder is the key that, when read, leaves the border without an image of
    // its own.
    EXPECT_EQ(OwnSections(*border), "Size=100.000000,100.000000\nImage=panebg.tga\nSingleTextureBorder\n"
                                    "BorderWidth=5.000000,5.000000\nInnerRect=0.000000,0.000000,1.000000,1.000000\n"
                                    "---\n\n");
    // A colour picker as parent changes the look altogether: a tiled black pane with a border
    // image of its own, 24 x 24 with borders 2 wide in place of 100 x 100 with borders of 5.
    auto picker = Fresh<TCSBorder>(eCSColourPicker);
    EXPECT_TRUE(picker->mBorderImageGiven);
    EXPECT_TRUE(picker->mTilePane);
    EXPECT_EQ(picker->mImage, TText("black.tga"));
    EXPECT_EQ(picker->mBorderImage, TText("black.tga"));
    EXPECT_EQ(picker->mSize, TVector2(24, 24));
    EXPECT_EQ(picker->mBorderWidth, TVector2(2, 2));
}

TEST(TCSBorder, KeysAndTheBorderImageReadBack) {
    auto border = Fresh<TCSBorder>();
    EXPECT_TRUE(ReadText(*border, std::string(kCommon) +
                                      "BorderWidth=4\nBorderImg=edge.tga\nRectangle=1,2,3,4\nTilePane\n"
                                      "InnerRect=0.0625,0.0625,0.9375,0.9375\n---\n"));
    // A single number fills both axes here: "BorderWidth=4" gives (4, 4) and not (4, 5). This
    // differs from Size of the simple icon, where the second axis keeps its default.
    EXPECT_EQ(border->mBorderWidth, TVector2(4, 4));
    EXPECT_TRUE(border->mBorderImageGiven);
    EXPECT_TRUE(border->mRectangleGiven);
    // A border's Rectangle is read as x1, y1, x2, y2, so 1,2,3,4 puts 2 in YMin and 3 in XMax. The
    // rectangles of a button would put those two the other way round.
    EXPECT_EQ(border->mRectangle.YMin, 2.0f);
    EXPECT_EQ(border->mRectangle.XMax, 3.0f);
    // The values 0.0625 and 0.9375 are exact in binary and fit in six decimals, so they can be
    // compared with == and survive being written and read.
    EXPECT_EQ(border->mInnerRect[0], 0.0625f);

    auto again = Fresh<TCSBorder>();
    EXPECT_TRUE(ReadText(*again, WriteText(*border)));
    EXPECT_TRUE(again->mBorderImageGiven);
    EXPECT_EQ(again->mBorderImage, TText("edge.tga"));
    // Comparing the two texts covers the fields that have no check of their own here: whatever the
    // writer puts out must have been read back unchanged.
    EXPECT_EQ(WriteText(*again), WriteText(*border));

    // "SingleTextureBorder" after "BorderImg" drops the border image.
    EXPECT_TRUE(ReadText(*again, std::string(kCommon) + "BorderImg=edge.tga\nSingleTextureBorder\n---\n"));
    EXPECT_FALSE(again->mBorderImageGiven);
}

TEST(TCSBorderRegion, DefaultsAndKeys) {
    auto region = Fresh<TCSBorderRegion>();
    // No InnerRect line appears, although the region has a default for it; the line comes only
    // after the rectangle was changed, as the end of this test shows.
    EXPECT_EQ(OwnSections(*region), "Size=100.000000,100.000000\nImage=panebg.tga\nBorderWidth=5.000000\n---\n\n");
    EXPECT_TRUE(ReadText(*region, std::string(kCommon) + "BorderWidth=3,9\nInnerRect=0,0,1\nTilePane\n---\n"));
    // The region has one border width for both axes, so of "3,9" the first number counts and the 9
    // has no effect.
    EXPECT_EQ(region->mBorderWidth, 3.0f);
    EXPECT_TRUE(region->mTilePane);
    EXPECT_EQ(region->mInnerRect.XMax, 1.0f);
    // Only three numbers were given, so YMax still holds its default of 0.9375, and all four are
    // written out below.
    EXPECT_EQ(region->mInnerRect.YMax, 0.9375f);
    EXPECT_TRUE(Contains(OwnSections(*region), "TilePane\nInnerRect=0.000000,0.000000,1.000000,0.937500\n"));
}

// --- Check boxes and radio groups ---

TEST(TCSCheckBox, ImagesAreWrittenOnlyWhenTheyDifferInMoreThanCase) {
    auto box = Fresh<TCSCheckBox>();
    // State and Label are written even when they are 0 and empty, while the two default image
    // names are left out.
    EXPECT_EQ(OwnSections(*box), "State=0\nLabel=\n---\n\n");
    EXPECT_TRUE(ReadText(*box, std::string(kCommon) + "UncheckedImage=CHECKBOX_o.tga\nCheckedImage=on.tga\n"
                                                      "State=1\nLabel=Sound on\n---\n"));
    EXPECT_EQ(box->mState, 1);
    // "CHECKBOX_o.tga" differs from the default name in case alone and counts as unchanged, so
    // only the checked image gets a line.
    EXPECT_EQ(OwnSections(*box), "CheckedImage=on.tga\nState=1\nLabel=Sound on\n---\n\n");
}

TEST(TCSRadioGroup, KeysAndNoBoxChecked) {
    auto group = Fresh<TCSRadioGroup>();
    // A CurrentChecked of -1 means that no box is checked; 0 would not do, as it is a valid index.
    EXPECT_EQ(OwnSections(*group), "NumBoxes=0\nCurrentChecked=-1\nAlwaysOne=true\n---\n\n");
    EXPECT_TRUE(ReadText(*group, std::string(kCommon) + "NumBoxes=3\nCurrentChecked=2\nAlwaysOne=yes\n---\n"));
    EXPECT_EQ(group->mNumBoxes, 3);
    EXPECT_EQ(group->mCurrentChecked, 2);
    // The flag starts as true, so this shows that "yes" is not skipped as unknown but turns the
    // flag off. Only the word "true" is seen to turn it on, in any case.
    EXPECT_FALSE(group->mAlwaysOne);
    // The same group is read again with the flag off from the read above, so the true below must
    // come from this text.
    EXPECT_TRUE(ReadText(*group, std::string(kCommon) + "AlwaysOne=TRUE\n---\n"));
    EXPECT_TRUE(group->mAlwaysOne);
}

// --- Collapsers ---

const char* const kCheckSection = "State=1\n---\n";

// The section of the check box comes first and must be closed before the collapser's own section,
// which is why kCheckSection stands in front of the keys under test.
TEST(TCSCollapser, KeysOfItsSection) {
    auto collapser = Fresh<TCSCollapser>();
    EXPECT_TRUE(ReadText(*collapser, std::string(kCommon) + kCheckSection +
                                         "StandardIcons=false\nSetControls=3,Alpha,Beta, Gamma\n---\n"));
    EXPECT_EQ(collapser->mState, 1);
    EXPECT_TRUE(collapser->mStandardIcons); // the key acts by its presence
    // The leading 3 is the number of names to follow and not a name itself. The names are split at
    // the commas and nothing is trimmed, so the third keeps its leading space and is written back
    // with it.
    ASSERT_EQ(collapser->GetNumSetControls(), 3);
    EXPECT_EQ(collapser->GetSetControls()[0], TText("Alpha"));
    EXPECT_EQ(collapser->GetSetControls()[2], TText(" Gamma"));
    EXPECT_TRUE(Contains(OwnSections(*collapser),
                         "State=1\nLabel=\n---\n\nStandardIcons\nSetControls=3,Alpha,Beta, Gamma\n---\n\n"));
}

TEST(TCSCollapser, AShortListIsReportedAndKeepsWhatItHas) {
    // The capture has to stand before the read, since the report is made while the section is
    // being read.
    TDebugCapture capture;
    auto collapser = Fresh<TCSCollapser>();
    // The read fails, yet the two names that were found stay in the list, so a failed read does
    // not mean an empty collapser.
    EXPECT_FALSE(ReadText(*collapser, std::string(kCommon) + kCheckSection + "SetControls=4,Alpha,Beta\n---\n"));
    EXPECT_EQ(collapser->GetNumSetControls(), 2);
    // The 5 depends on the lines of kCommon and kCheckSection in front of the key; a line added to
    // either moves it.
    EXPECT_TRUE(Contains(capture.Text(), "at line 5: \"SetControls\" of 'A' announces 4 names but holds 2"))
        << capture.Text();
}

TEST(TCSCollapser, CopiesKeepTheirOwnNames) {
    auto source = Fresh<TCSCollapser>();
    source->SetSetControls({TText("One"), TText("Two")});
    TCSCollapser constructed(*source);
    auto copied = Fresh<TCSCollapser>();
    copied->CSCopy(source.get());
    // The source goes before the copies are looked at. A copy that only pointed at the source's
    // names would be left with freed memory, so both the copy constructor and CSCopy must
    // duplicate the list.
    source.reset();
    for (TCSCollapser* copy : {&constructed, copied.get()}) {
        ASSERT_EQ(copy->GetNumSetControls(), 2);
        EXPECT_EQ(copy->GetSetControls()[1], TText("Two"));
    }
}

TEST(TCSAutoCollapser, ResizeInformationReadsAndWritesBack) {
    auto collapser = Fresh<TCSAutoCollapser>();
    // Three sections are needed here: the check box's, the collapser's, empty but still closed by
    // its "---", and the one with the resize information. Leaving out the empty one would put the
    // keys in the wrong section.
    EXPECT_TRUE(ReadText(*collapser, std::string(kCommon) + kCheckSection +
                                         "---\n"
                                         "ExpandInf=Panel2,10,-20,3\nCollapseInf=Top,5\n---\n"));
    EXPECT_EQ(collapser->mExpandInfo.mControlName, TText("Panel2"));
    EXPECT_EQ(collapser->mExpandInfo.mOffsetX, 10.0f);
    EXPECT_EQ(collapser->mExpandInfo.mOffsetY, -20.0f);
    EXPECT_EQ(collapser->mExpandInfo.mResizeFlags, 3);
    // "Top,5" gives the name and the x offset only; the y offset and the flags that are missing
    // end as 0.
    EXPECT_EQ(collapser->mCollapseInfo.mOffsetX, 5.0f);
    EXPECT_EQ(collapser->mCollapseInfo.mOffsetY, 0.0f);
    EXPECT_EQ(collapser->mCollapseInfo.mResizeFlags, 0);

    // This copy never had its defaults set up, so what it holds afterwards comes from CSCopy.
    TCSAutoCollapser copy;
    copy.CSCopy(collapser.get());
    EXPECT_EQ(copy.mExpandInfo, collapser->mExpandInfo);
    auto again = Fresh<TCSAutoCollapser>();
    EXPECT_TRUE(ReadText(*again, WriteText(*collapser)));
    EXPECT_EQ(again->mExpandInfo, collapser->mExpandInfo);
    EXPECT_EQ(again->mCollapseInfo, collapser->mCollapseInfo);
}

// --- A bank of them ---

const char* const kBank =
    "Type=Control\nName=Frame\n---\n"
    "Type=SimpleIcon\nName=Logo\nParent=Frame\n---\nImageSetName=Gui\nImage=logo\nSize=64,32\n---\n"
    "Type=Icon\nName=Pic\nParent=Frame\n---\nImage=pic.tga\nUV=0,0,0.5,0.5\n---\n"
    "Type=SimpleButton\nName=Close\nParent=Frame\n---\nImageNameStem=Close_\nSize=16,16\nNotToggleButton\n---\n"
    "Type=Button\nName=Ok\nParent=Frame\n---\nImageNameStem=Button_\n---\nCaption=OK\nFont=Arial\n"
    "NormalImage=n.tga\nPressedRect=1,2,3,4\nBorderWidth=3\nStyle=Shadowed\nShadowColour=1,0,0,0.5\n---\n"
    "Type=Border\nName=Edge\nParent=Frame\n---\nSize=50,60\nBorderImg=rim.tga\nRectangle=1,2,3,4\n---\n"
    "Type=BorderRegion\nName=Region\nParent=Frame\n---\nImage=r.tga\nBorderWidth=2\nTilePane\n---\n"
    "Type=CheckBox\nName=Music\nParent=Frame\n---\nState=1\nLabel=Music\n---\n"
    "Type=RadioGroup\nName=Level\nParent=Frame\n---\nNumBoxes=3\nCurrentChecked=1\nAlwaysOne=false\n---\n"
    "Type=Collapser\nName=More\nParent=Frame\n---\nLabel=More\n---\nStandardIcons\nSetControls=2,Music,Level\n---\n"
    "Type=AutoCollapser\nName=Auto\nParent=Frame\n---\n---\n---\nExpandInf=Level,0,8,1\n---\n";

std::string Save(TControlSettingsBank& bank) {
    TMemorySink sink;
    // A check with EXPECT is used because the ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    EXPECT_EQ(bank.SaveAscii(sink.Get()).GetCode(), kErrOk);
    return sink.Text();
}

void Load(TControlSettingsBank& bank, const std::string& text) {
    TMemoryText file(text);
    EXPECT_EQ(bank.LoadAscii(file.Get()).GetCode(), kErrOk);
}

// The text is loaded, saved, loaded into a second bank and saved again. The two saved texts are
// compared with each other and not with kBank, because the writer has its own form: a "Size=64,32"
// comes out as "Size=64.000000,32.000000".
TEST(ControlTypeSettings, ABankOfThemSavesAndReadsBackEqual) {
    TDebugCapture capture;
    TControlSettingsBank bank;
    Load(bank, kBank);
    TList all;
    bank.GetAllSettings(all);
    // One entry for each of the 11 blocks, in the order of the text. The indices below rest on
    // that order: 1 is Logo, 4 is Ok, 5 is Edge, 9 is More and 10 is Auto.
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all[0]->GetChild(TResource::StrToID("Auto")), all[10]);

    std::string saved = Save(bank);
    TControlSettingsBank again;
    Load(again, saved);
    EXPECT_EQ(Save(again), saved);
    // The capture has been open since before the first load, so neither of the loads nor the saves
    // may have reported anything.
    EXPECT_EQ(capture.Text(), "");

    TList read;
    again.GetAllSettings(read);
    ASSERT_EQ(read.size(), all.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->GetType(), all[i]->GetType()) << i;
        EXPECT_EQ(read[i]->GetControlName(), all[i]->GetControlName()) << i;
    }
    // The cast succeeds only if the second bank built the right class for the type name, which the
    // comparison of the types above does not prove.
    auto* logo = dynamic_cast<TCSSimpleIcon*>(read[1]);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->mSize, TVector2(64, 32));
    auto* ok = dynamic_cast<TCSButton*>(read[4]);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->mFontName, TText("Arial.fnt"));
    EXPECT_EQ(ok->mNormalImage, TText("n.tga"));
    EXPECT_EQ(ok->mPressedRect.YMin, 3.0f);
    EXPECT_EQ(ok->mBorderWidth, 3.0f);
    // ShadowColour=1,0,0,0.5 packs as alpha, red, green, blue: 0.5 becomes 0x80 and 1 becomes
    // 0xFF.
    EXPECT_EQ(ok->mShadowColour.GetWord(), 0x80FF0000u);
    auto* edge = dynamic_cast<TCSBorder*>(read[5]);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->mBorderImage, TText("rim.tga"));
    EXPECT_TRUE(edge->mBorderImageGiven);
    auto* more = dynamic_cast<TCSCollapser*>(read[9]);
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->mStandardIcons);
    EXPECT_EQ(more->GetNumSetControls(), 2);
    auto* autoCollapser = dynamic_cast<TCSAutoCollapser*>(read[10]);
    ASSERT_NE(autoCollapser, nullptr);
    EXPECT_EQ(autoCollapser->mExpandInfo.mControlName, TText("Level"));
    EXPECT_EQ(autoCollapser->mExpandInfo.mResizeFlags, 1);
}

} // namespace
