// The settings classes of static text, text edits, dialogs, dialog
// managers, file selectors, colour pickers, number fields and line graphs:
// their defaults by parent type, the keys they read and write, their copies,
// and a bank of them saved and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/Tests/SettingsTestSupport.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnGUI/Framework/Settings/DialogSettings.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"
#include "TarnGUI/Framework/Settings/ValueControlSettings.h"

namespace {

using namespace settingstest;

// The types covered here; the first test runs the same checks on each, so a new settings class of
// this group belongs in the list.
const TCSType kTypes[] = {eCSStatic,       eCSTextEdit,     eCSDialog,      eCSDialogManager,
                          eCSFileSelector, eCSColourPicker, eCSNumberField, eCSLineGraph};

TEST(TextDialogValueSettings, TypesAndTheEndOfTheFile) {
    for (TCSType type : kTypes) {
        std::unique_ptr<TControlSettings> settings(TControlSettings::CreateSettings(type));
        ASSERT_NE(settings, nullptr) << type;
        EXPECT_EQ(settings->GetType(), type);
        EXPECT_TRUE(settings->CheckType(eCSControl));
        // CheckType accepts the common control type but not the object's own type, so it cannot
        // replace a comparison with GetType.
        EXPECT_FALSE(settings->CheckType(type));
        settings->SetupDefaults(eCSUnknown);
        // A section cut short fails; the dialog manager has no section to read.
        EXPECT_EQ(ReadText(*settings, kCommon), type == eCSDialogManager) << type;
    }
}

// --- Static text ---

TEST(TCSStatic, DefaultsWriteOnlyTheCaption) {
    auto text = Fresh<TCSStatic>();
    EXPECT_EQ(text->mFontName, TText("Book20.fnt"));
    EXPECT_EQ(text->mTextColour, TColour(0.25f, 0.125f, 0.0f));
    EXPECT_EQ(text->mBackplateAlpha, 128);
    EXPECT_EQ(text->mPosition, TVector3(0, 0, 0));
    // Values still at their default are left out when writing, except the caption, which is
    // written even then.
    EXPECT_EQ(OwnSections(*text), "Caption=Empty\n---\n\n");
}

TEST(TCSStatic, InACheckBoxItSitsBesideTheBoxUnlessPlaced) {
    auto label = Fresh<TCSStatic>(eCSCheckBox);
    // Fresh hands the parent type to SetupDefaults, which picks this offset for a check box label.
    EXPECT_EQ(label->mPosition, TVector3(25, -5, 0));
    // The position is read from the common section after the defaults are set, so a given one
    // wins. The second section is empty but its end line is still needed.
    EXPECT_TRUE(ReadText(*label, "Name=L\nPosition=7,8,0\n---\n---\n"));
    EXPECT_EQ(label->mPosition, TVector3(7, 8, 0));
}

TEST(TCSStatic, KeysReadAndWriteBack) {
    auto text = Fresh<TCSStatic>();
    EXPECT_TRUE(ReadText(*text, std::string(kCommon) +
                                    "Caption=Hello there\nFont=Arial\nBackplatePosition=1,2,3,4\n"
                                    "TextPosition=5,6\nTextColour=1,0.5\nVerticalJustification=2\n"
                                    "BackplateAlpha=64\nSize=30,10\nJustification=1\nStyle=SHADOWED\n"
                                    "ShadowOffset=2,2\nShadowColour=0,0,0\n---\n"));
    EXPECT_EQ(text->mCaption, TText("Hello there"));
    // A font name without an extension gets .fnt added on reading, and is written back without it.
    EXPECT_EQ(text->mFontName, TText("Arial.fnt"));
    // The backplate's numbers go to its first, fourth, third and second value.
    const float backplate[4] = {1, 4, 3, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(text->mBackplatePosition[i], backplate[i]) << i;
    EXPECT_EQ(text->mTextColour, TColour(1.0f, 0.5f, 0.0f)); // blue kept from the default
    EXPECT_TRUE(text->mSizeGiven);
    EXPECT_EQ(text->mShadowColour.GetWord(), 0xFF000000u); // a missing alpha is opaque
    // Lines come out in a fixed order, whatever order they were read in. The backplate's numbers
    // are put back into file order, the style's spelling is normalised and the assumed alpha is
    // spelled out, so another read gives the same values.
    EXPECT_EQ(OwnSections(*text),
              "Font=Arial\nCaption=Hello there\nBackplatePosition=1.000000,2.000000,3.000000,4.000000\n"
              "TextPosition=5.000000,6.000000\nTextColour=1.000000,0.500000,0.000000\n"
              "Justification=1\nVerticalJustification=2\nBackplateAlpha=64\n"
              "Size=30.000000,10.000000\nStyle=Shadowed\nShadowOffset=2.000000,2.000000\n"
              "ShadowColour=0.000000,0.000000,0.000000,1.000000\n---\n\n");
}

// --- Text edit ---

TEST(TCSTextEdit, DefaultsByParentType) {
    // One row per parent type, with the fields that SetupDefaults varies.
    struct Case {
        TCSType parent;
        TVector2 size;
        bool singleLine, readOnly, paneGiven;
        float pane[4];
    };
    // Inside a file selector, number field or combo box the edit is a single line with its own
    // narrow pane; the combo box also makes it read-only. A dialog gets the same plain defaults as
    // an unknown parent.
    const Case cases[] = {
        {eCSFileSelector, TVector2(150, 25), true, false, true, {3, 1, 3, 1}},
        {eCSNumberField, TVector2(80, 25), true, false, true, {3, 1, 3, 1}},
        {eCSComboBox, TVector2(95, 25), true, true, true, {3, 1, 3, 1}},
        {eCSDialog, TVector2(200, 200), false, false, false, {6, 6, 6, 6}},
        {eCSUnknown, TVector2(200, 200), false, false, false, {6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        auto edit = Fresh<TCSTextEdit>(c.parent);
        EXPECT_EQ(edit->mSize, c.size) << c.parent;
        EXPECT_EQ(edit->mSingleLineOnly, c.singleLine) << c.parent;
        EXPECT_EQ(edit->mReadOnly, c.readOnly) << c.parent;
        EXPECT_EQ(edit->mPaneDimensionsGiven, c.paneGiven) << c.parent;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(edit->mTextPaneDimensions[i], c.pane[i]) << c.parent << " " << i;
        // The plain pane of 6 is twice this border width; the narrow panes do not follow it.
        EXPECT_EQ(edit->mBorderWidth, 3.0f);
        EXPECT_EQ(edit->mMaxCharacters, 4095);
        EXPECT_EQ(edit->mCursorTexture, TText("black.tga"));
    }
    // These lines are written even at their defaults. The pane dimensions are missing because they
    // were not given but follow from the border width.
    EXPECT_EQ(OwnSections(*Fresh<TCSTextEdit>()),
              "BorderRect=0.062500,0.937500,0.062500,0.937500\nSize=200.000000,200.000000\n"
              "BackImg=panewhite.tga\nBackBorder=borderinv.tga\nBorderWidth=3.000000\n---\n\n");
}

TEST(TCSTextEdit, BorderWidthSetsThePaneOnlyWhenNotGiven) {
    auto edit = Fresh<TCSTextEdit>();
    EXPECT_TRUE(ReadText(*edit, std::string(kCommon) + "BorderWidth=4\n---\n"));
    // Twice the border width, 2 * 4 = 8, on each of the four sides.
    for (float d : edit->mTextPaneDimensions) EXPECT_EQ(d, 8.0f);

    edit = Fresh<TCSTextEdit>();
    // BorderWidth comes after the dimensions here, so this also shows that it does not overwrite a
    // pane already given.
    EXPECT_TRUE(ReadText(*edit, std::string(kCommon) + "TextPaneDimensions=1,2,3,4\nBorderWidth=4\nSize=9,9\n---\n"));
    // The numbers go to the first, third, second and fourth dimension.
    const float pane[4] = {1, 3, 2, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(edit->mTextPaneDimensions[i], pane[i]) << i;
    // Writing undoes the reordering, so the file shows the numbers as they were typed. Without
    // that, the second and third would swap on each save.
    EXPECT_TRUE(Contains(OwnSections(*edit), "TextPaneDimensions=1.000000,2.000000,3.000000,4.000000\n"));
}

TEST(TCSTextEdit, KeysReadAndWriteBack) {
    const std::string text = std::string(kCommon) +
                             "Font=Mono\nTextColour=0,0,1\nNoBorder\nBorderRect=1,2,3,4\nReadOnly\nSingleLineOnly\n"
                             "InitialString=type here\nCursorTexture=caret.tga\nMaxCharacters=12\nMaxLines=3\n---\n";
    auto edit = Fresh<TCSTextEdit>();
    EXPECT_TRUE(ReadText(*edit, text));
    // NoBorder also drops the background image, border image and border width lines from the
    // written text below.
    EXPECT_FALSE(edit->mHasBorder);
    // The constructor's order: x1, x2, y1, y2.
    EXPECT_EQ(edit->mBorderRect.XMax, 2.0f);
    EXPECT_EQ(edit->mBorderRect.YMin, 3.0f);
    EXPECT_TRUE(edit->mMaxLinesGiven);
    std::string own = OwnSections(*edit);
    EXPECT_EQ(own, "Font=Mono\nTextColour=0.000000,0.000000,1.000000\n"
                   "BorderRect=1.000000,2.000000,3.000000,4.000000\nReadOnly\nSingleLineOnly\n"
                   "Size=200.000000,200.000000\nNoBorder\nInitialString=type here\nCursorTexture=caret.tga\n"
                   "MaxCharacters=12\nMaxLines=3\n---\n\n");

    // Starting from combo box defaults, with another size, a given pane and a single read-only
    // line, shows that the copy replaces them: a field left out would appear as a difference in
    // the text.
    auto copy = Fresh<TCSTextEdit>(eCSComboBox);
    copy->CSCopy(edit.get());
    EXPECT_EQ(OwnSections(*copy), own);
}

// --- Dialog ---

TEST(TCSDialog, DefaultsWriteNoFlagLines) {
    auto dialog = Fresh<TCSDialog>();
    EXPECT_EQ(dialog->mDialogFlags, 0x30Fu);
    EXPECT_EQ(dialog->GetSoundName(), TText("gui-dialog"));
    // Flag lines are written only where a flag differs from the default 0x30F, so there are none
    // here.
    EXPECT_EQ(OwnSections(*dialog),
              "TitleBarHeight=20.000000\nImageSetName=Everything.is\nBackground=gamedialogbg\n---\n\n");
}

TEST(TCSDialog, FlagKeysWriteBackExactlyThemselves) {
    struct Case {
        const char* keys;
        uint32_t flags;
    };
    // Keys beginning with No clear a default bit and the others add one. NoTitleBar takes 0x1 from
    // 0x30F and Resize adds 0x10, giving 0x31E. In the second row four keys clear 0x10E and three
    // add 0xE0, giving 0x2E1. NoBackground clears 0x200.
    const Case cases[] = {
        {"NoTitleBar\nResize\n", 0x31E},
        {"NoCloseBox\nNoLowerIcon\nNoTitle\nVertScroll\nHorizScroll\nCoolTitle\nNoMinimizer\n", 0x2E1},
        // A cleared background is written too, so that it survives a save.
        {"NoBackground\n", 0x10F},
    };
    for (const Case& c : cases) {
        auto dialog = Fresh<TCSDialog>();
        EXPECT_TRUE(ReadText(*dialog, std::string(kCommon) + c.keys + "---\n"));
        EXPECT_EQ(dialog->mDialogFlags, c.flags) << c.keys;
        // The keys are compared as one string, so each row has to list them in the order in which
        // they are written.
        EXPECT_EQ(OwnSections(*dialog), std::string("TitleBarHeight=20.000000\n") + c.keys +
                                            "ImageSetName=Everything.is\nBackground=gamedialogbg\n---\n\n");
    }
}

TEST(TCSDialog, KeysReadAndWriteBack) {
    auto dialog = Fresh<TCSDialog>();
    EXPECT_TRUE(ReadText(*dialog, std::string(kCommon) +
                                      "Compressed=TRUE\nSize=300,200\nExtent=1,2,3,4\nDefaultKeyFocus=Edit\n"
                                      "DefaultScrollFocus=List\nShortName=Opts\nUnmanaged\nTitleBarHeight=24\n"
                                      "TitleBarOffset=2\nImageSetName=Gui.is\nBackground=bg\n"
                                      "SuppressTitleBarFunctions\nVertScroll\n---\n"));
    // TRUE is accepted in capitals and written back in lower case.
    EXPECT_TRUE(dialog->mCompressed);
    EXPECT_TRUE(dialog->mSizeGiven);
    // Unlike the pane dimensions of a text edit, the extent is not reordered between the file and
    // the array.
    EXPECT_EQ(dialog->mExtent[1], 2.0f); // stored order
    EXPECT_FALSE(dialog->mManaged);
    std::string own = OwnSections(*dialog);
    // The title bar and flag lines come before the extent, although VertScroll was read last.
    EXPECT_EQ(own, "Compressed=true\nSize=300.000000,200.000000\nTitleBarHeight=24.000000\n"
                   "TitleBarOffset=2.000000\nVertScroll\nExtent=1.000000,2.000000,3.000000,4.000000\n"
                   "DefaultKeyFocus=Edit\nDefaultScrollFocus=List\nShortName=Opts\nUnmanaged\n"
                   "ImageSetName=Gui.is\nBackground=bg\nSuppressTitleBarFunctions\n---\n\n");

    auto copy = Fresh<TCSDialog>();
    copy->CSCopy(dialog.get());
    EXPECT_EQ(OwnSections(*copy), own);
}

TEST(TCSDialog, SetFlagsClearsTheMaskThenTogglesTheValue) {
    auto dialog = Fresh<TCSDialog>();
    // The mask's bits are cleared first and the value is then combined by exclusive or: 0x30F
    // without 0x3 is 0x30C, and with 0x2 it becomes 0x30E.
    dialog->SetFlags(0x3, 0x2);
    EXPECT_EQ(dialog->mDialogFlags, 0x30Eu);
    // Nothing is cleared this time, and bit 0x8 is already set, so it is switched off: 0x30E
    // becomes 0x306. To set a bit for certain, name it in the mask as well.
    dialog->SetFlags(0x0, 0x8);
    EXPECT_EQ(dialog->mDialogFlags, 0x306u);
}

TEST(TCSDialogManager, ReadsOnlyTheCommonSectionButWritesTheDialogs) {
    auto manager = Fresh<TCSDialogManager>();
    // Reading stops after the common section and still succeeds, so the title bar flag and the
    // short name keep their defaults.
    EXPECT_TRUE(ReadText(*manager, std::string(kCommon) + "NoTitleBar\nShortName=Mgr\n---\n"));
    EXPECT_EQ(manager->mDialogFlags, 0x30Fu);
    EXPECT_EQ(manager->mShortName, TText("NoShortName"));
    EXPECT_EQ(OwnSections(*manager),
              "TitleBarHeight=20.000000\nImageSetName=Everything.is\nBackground=gamedialogbg\n---\n\n");

    auto dialog = Fresh<TCSDialog>();
    dialog->mShortName = "Mgr";
    dialog->SetFlags(TCSDialog::eTitleBar, 0);
    // The source is a plain dialog: the manager takes its dialog values but keeps its own type.
    manager->CSCopy(dialog.get());
    EXPECT_EQ(manager->mShortName, TText("Mgr"));
    EXPECT_EQ(manager->mDialogFlags, 0x30Eu);
    EXPECT_EQ(manager->GetType(), eCSDialogManager);
}

// --- Value controls ---

TEST(TCSFileSelector, DefaultsAndKeys) {
    auto selector = Fresh<TCSFileSelector>();
    EXPECT_EQ(OwnSections(*selector), "Pattern=*\nTitle=Please select a file\nSaver=false\nFullPath=false\n---\n\n");
    EXPECT_TRUE(
        ReadText(*selector, std::string(kCommon) + "Pattern=*.map\nTitle=Pick a map\nSaver=True\nFullPath=yes\n---\n"));
    EXPECT_TRUE(selector->mSaver);
    // "True" counts whatever its case, but "yes" is not taken as true and leaves the flag false.
    EXPECT_FALSE(selector->mFullPath);
    EXPECT_EQ(OwnSections(*selector), "Pattern=*.map\nTitle=Pick a map\nSaver=true\nFullPath=false\n---\n\n");
}

TEST(TCSColourPicker, DefaultsAndKeys) {
    auto picker = Fresh<TCSColourPicker>();
    EXPECT_EQ(OwnSections(*picker), "Colour=1.000000,0.000000,0.000000\n---\n\n");
    EXPECT_TRUE(ReadText(*picker, std::string(kCommon) + "Colour=0,0.5\n---\n"));
    // Only two numbers are given, so blue stays at the default of 0, while red is replaced.
    EXPECT_EQ(picker->mColour, TColour(0.0f, 0.5f, 0.0f));
}

TEST(TCSNumberField, DefaultsAndKeys) {
    auto field = Fresh<TCSNumberField>();
    EXPECT_EQ(OwnSections(*field), "Min=0.000000\nMax=255.000000\nValue=0.000000\n---\n\n");
    EXPECT_TRUE(ReadText(*field, std::string(kCommon) +
                                     "Min=-5\nMax=5\nStepsizes=0.1,0.5\nUseInts\nValue=2.5\nSigDigits=3\n---\n"));
    EXPECT_EQ(field->mStepSizes[1], 0.5f);
    EXPECT_EQ(field->mStepSizes[2], 5.0f); // missing numbers keep their sizes
    // The step sizes are missing from the default text, but once changed all five are written,
    // including the three the file did not mention.
    EXPECT_EQ(OwnSections(*field), "Min=-5.000000\nMax=5.000000\nValue=2.500000\nUseInts\n"
                                   "Stepsizes=0.100000,0.500000,5.000000,10.000000,100.000000\nSigDigits=3\n---\n\n");
}

TEST(TCSLineGraph, SizeReadsAndWritesBack) {
    auto graph = Fresh<TCSLineGraph>();
    EXPECT_EQ(graph->mSize, TVector2(0, 0));
    // The size is zero until the file gives one, so the default alone does not describe a visible
    // area.
    EXPECT_TRUE(ReadText(*graph, std::string(kCommon) + "Size=120,40\n---\n"));
    EXPECT_EQ(graph->mSize, TVector2(120, 40));
    EXPECT_EQ(OwnSections(*graph), "Size=120.000000,40.000000\n---\n\n");
}

// --- A bank of them ---

const char* const kBank =
    "Type=Dialog\nName=Options\n---\nSize=300,200\nNoTitleBar\nNoBackground\nShortName=Opts\n---\n"
    "Type=Static\nName=Title\nParent=Options\n---\nCaption=Options\nStyle=Shadowed\nShadowColour=1,0,0,0.5\n---\n"
    "Type=TextEdit\nName=Player\nParent=Options\n---\nBorderWidth=2\nMaxLines=1\nInitialString=Anna\n---\n"
    "Type=DialogManager\nName=Dialogs\nParent=Options\n---\n"
    "Type=FileSelector\nName=Map\nParent=Options\n---\nPattern=*.map\nSaver=true\n---\n"
    "Type=ColourPicker\nName=Tint\nParent=Options\n---\nColour=0,1,0\n---\n"
    "Type=NumberField\nName=Volume\nParent=Options\n---\nMax=10\nUseInts\nStepsizes=1,1,1,1,1\n---\n"
    "Type=LineGraph\nName=Fps\nParent=Options\n---\nSize=100,50\n---\n";

// Saves the bank into memory and expects success, so the returned text can be loaded again or
// compared.
std::string Save(TControlSettingsBank& bank) {
    TMemorySink sink;
    EXPECT_EQ(bank.SaveAscii(sink.Get()).GetCode(), kErrOk);
    return sink.Text();
}

// Expects loading to succeed; a failure is reported here, and the caller's checks on the number of
// settings then show what is missing.
void Load(TControlSettingsBank& bank, const std::string& text) {
    TMemoryText file(text);
    EXPECT_EQ(bank.LoadAscii(file.Get()).GetCode(), kErrOk);
}

TEST(TextDialogValueSettings, ABankOfThemSavesAndReadsBackEqual) {
    // Collects the debug output for the whole test, so that a complaint during any load or save
    // shows up in the check below.
    TDebugCapture capture;
    TControlSettingsBank bank;
    Load(bank, kBank);
    TList all;
    bank.GetAllSettings(all);
    ASSERT_EQ(all.size(), 8u);

    std::string saved = Save(bank);
    TControlSettingsBank again;
    Load(again, saved);
    // The hand-written text leaves out defaults and uses its own order, so it is not compared
    // itself. The first save is the reference: loading it and saving again must give the same
    // text.
    EXPECT_EQ(Save(again), saved);
    EXPECT_EQ(capture.Text(), "");

    TList read;
    again.GetAllSettings(read);
    // The loop below indexes both lists, so a difference in length has to end the test first.
    ASSERT_EQ(read.size(), all.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->GetType(), all[i]->GetType()) << i;
        // A copy holds everything its source writes.
        std::unique_ptr<TControlSettings> copy(TControlSettings::CreateSettings(read[i]->GetType()));
        // The copy has had no defaults set up, so whatever the source writes must come from
        // CSCopy.
        copy->CSCopy(read[i]);
        EXPECT_EQ(WriteText(*copy), WriteText(*read[i])) << i;
    }
    // The index is the position in kBank, as the bank returns the settings in the order they were
    // read.
    auto* options = dynamic_cast<TCSDialog*>(read[0]);
    ASSERT_NE(options, nullptr);
    // The default 0x30F less 0x1 for the title bar and 0x200 for the background.
    EXPECT_EQ(options->mDialogFlags, 0x10Eu);
    auto* title = dynamic_cast<TCSStatic*>(read[1]);
    ASSERT_NE(title, nullptr);
    // An alpha of 0.5 becomes 127.5 and rounds to 0x80; it is the top byte, followed by red, green
    // and blue.
    EXPECT_EQ(title->mShadowColour.GetWord(), 0x80FF0000u);
    auto* player = dynamic_cast<TCSTextEdit*>(read[2]);
    ASSERT_NE(player, nullptr);
    // Twice the border width of 2, still right after the bank was saved and read again.
    EXPECT_EQ(player->mTextPaneDimensions[0], 4.0f);
    EXPECT_EQ(player->mMaxLines, 1);
    EXPECT_EQ(player->mInitialString, TText("Anna"));
    auto* graph = dynamic_cast<TCSLineGraph*>(read[7]);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->mSize, TVector2(100, 50));
}

} // namespace
