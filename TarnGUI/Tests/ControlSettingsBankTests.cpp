// Settings banks: loading blocks and linking them, saving them back, the
// lookups, removal, and the shared style and defaults banks served by the
// resource manager.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"

namespace {

typedef TControlSettings::TText TText;
typedef TControlSettings::TSettingsList TList;

// The hash ignores letter case: the tests find "Ok" with ID("ok") and "P2" with ID("p2").
uint32_t ID(const char* name) { return TResource::StrToID(name); }

// A settings class with a section of its own ("Caption=", ended by "---"),
// standing for the settings classes of the controls.
class TCaptionSettings : public TControlSettings {
public:
    explicit TCaptionSettings(TCSType type) : mType(type) {}
    TCSType GetType() const override { return mType; }
    // A caption record also answers to eCSControl, so code that asks for a control's common
    // settings accepts it as well as code that asks for its own type.
    bool CheckType(TCSType type) const override { return type == mType || type == eCSControl; }
    // The common fields are reset first, then the one field this class adds. The caption must be
    // cleared here too, because Read leaves it alone when a block has no "Caption=" line.
    void SetupDefaults(TCSType parentType) override {
        TControlSettings::SetupDefaults(parentType);
        mCaption = "";
    }
    // The cast is unchecked, so the source must really be a TCaptionSettings. Passing a plain
    // TControlSettings would read a caption that is not there.
    void CSCopy(const TControlSettings* source) override {
        TControlSettings::CSCopy(source);
        mCaption = static_cast<const TCaptionSettings*>(source)->mCaption;
    }
    // The base class reads up to and including the first "---", and this loop goes on from there
    // to the second. A block of this class therefore needs two end marks; if the file ends before
    // the second one, the answer is false.
    bool Read(TAsciiInFilter& in) override {
        if (!TControlSettings::Read(in)) return false;
        char buffer[kSettingsLineSize];
        for (;;) {
            // The result is the index of the matched key in the list, or -1 when the input ends
            // first. The order of the list therefore fixes the case labels: "---" is 0 and
            // "Caption=" is 1.
            switch (SeekSettingsKey(in, buffer, {"---", "Caption="})) {
            case -1: return false;
            case 0: return true;
            // "Caption=OK" stores "OK". The loop then goes on, so a second "Caption=" line in the
            // same section would replace the first.
            default: mCaption = TText(buffer).ReadValue();
            }
        }
    }
    // This mirrors Read: the common section with its own "---" goes out first, then the caption
    // and a second "---". Changing the order here without changing Read would break the round
    // trip.
    bool Write(TAsciiOutFilter& out) override {
        if (!TControlSettings::Write(out)) return false;
        out << "Caption=" << mCaption << "\n---\n";
        return true;
    }

    TText mCaption;
    TCSType mType;
};

// Buttons read into TCaptionSettings; a UV track bar into a track bar's
// settings, whose type is 19.
class TTestClassifier : public TCSClassifier {
public:
    TControlSettings* CreateSettings(TCSType type) override {
        if (type == eCSButton) return new TCaptionSettings(eCSButton);
        // Both type names give a record whose GetType is eCSTrackBar. The type written in the file
        // is thus lost once the block is loaded, which shows in style lookups and in what is
        // saved.
        if (type == eCSTrackBar || type == eCSUVTrackBar) return new TCaptionSettings(eCSTrackBar);
        return TCSClassifier::CreateSettings(type);
    }
};

class TControlSettingsBankTest : public testing::Test {
protected:
    // The classifier is static state of TControlSettings and points at a member of this fixture.
    // TearDown has to put the library's own classifier back, or later tests would use a pointer to
    // a destroyed object.
    void SetUp() override { TControlSettings::SetClassifier(&mClassifier); }
    void TearDown() override { TControlSettings::SetClassifier(&TControlSettings::LibraryClassifier); }

    // Loading adds to what the bank already holds, so a test may call this more than once. Broken
    // blocks do not make it fail: the code stays kErrOk and the messages go to the debug output.
    void Load(const std::string& text) {
        TMemoryText file(text);
        EXPECT_EQ(mBank.LoadAscii(file.Get()).GetCode(), kErrOk);
    }
    std::string Saved() {
        TMemorySink sink;
        EXPECT_EQ(mBank.SaveAscii(sink.Get()).GetCode(), kErrOk);
        return sink.Text();
    }
    // The records come in the order of their blocks in the file, so the tests address them by
    // index. They are the bank's own objects, not copies, and must not be deleted by the test.
    TList All() {
        TList all;
        mBank.GetAllSettings(all);
        return all;
    }
    // Gives null for a plain TControlSettings, which lets a test check the class of a record as
    // well as its caption.
    TCaptionSettings* Caption(TControlSettings* settings) { return dynamic_cast<TCaptionSettings*>(settings); }

    TTestClassifier mClassifier;
    TControlSettingsBank mBank;
};

// The first line belongs to no block and has to be skipped. The button has two "---" lines because
// its class reads a second section, and Leaf sits two levels below Frame to test nested links.
const char* const kDialog = "A bank of one dialog\n"
                            "Type=Control\nName=Frame\nPosition=10,20\nSoundName=\n---\n"
                            "\n"
                            "Type=Button\nName=Ok\nParent=Frame\nSoundName=click\n---\nCaption=OK\n---\n"
                            "Type=Control\nName=Inner\nParent=Frame\nSoundName=\n---\n"
                            "Type=Control\nName=Leaf\nParent=Inner\nHidden\nSoundName=\n---\n";

TEST_F(TControlSettingsBankTest, LoadsBlocksLinksParentsAndSavesThemBack) {
    Load(kDialog);
    TList all = All();
    ASSERT_EQ(all.size(), 4u);
    TControlSettings* frame = all[0];
    // The file gives two numbers, so the third component ends up as 0.
    EXPECT_EQ(frame->mPosition, TVector3(10, 20, 0));
    ASSERT_NE(Caption(all[1]), nullptr);
    EXPECT_EQ(Caption(all[1])->mCaption, TText("OK"));
    EXPECT_EQ(all[1]->GetParent(), frame);
    EXPECT_EQ(frame->GetChild(ID("ok")), all[1]);
    EXPECT_EQ(all[3]->GetParent(), all[2]);
    TList children;
    frame->GetAllChildren(children);
    // Just the direct children are listed: Leaf hangs below Inner and does not appear here.
    EXPECT_EQ(children, (TList{all[1], all[2]}));

    std::string saved = Saved();
    // rfind with a start of 0 can match at the very beginning and nowhere else, so this checks
    // that the saved text starts with these two blocks. The line of free text and the blank line
    // from the input are gone, and numbers carry six decimals.
    EXPECT_EQ(saved.rfind("Type=Control\nName=Frame\nPosition=10.000000,20.000000\nSoundName=\n---\n"
                          "Type=Button\nName=Ok\nParent=Frame\nSoundName=click\n---\nCaption=OK\n---\n",
                          0),
              0u)
        << saved;
    // What is saved reads back equal.
    TControlSettingsBank again;
    TMemoryText file(saved);
    EXPECT_EQ(again.LoadAscii(file.Get()).GetCode(), kErrOk);
    TMemorySink sink;
    EXPECT_EQ(again.SaveAscii(sink.Get()).GetCode(), kErrOk);
    EXPECT_EQ(sink.Text(), saved);
    TList reread;
    again.GetAllSettings(reread);
    ASSERT_EQ(reread.size(), 4u);
    EXPECT_TRUE(reread[3]->mHidden);
    EXPECT_EQ(reread[3]->GetParent(), reread[2]);
}

TEST_F(TControlSettingsBankTest, EmptyFilesAndFilesThatDoNotOpen) {
    // Without a "Type=" line no block begins, so the "Name=" and "---" lines are passed over like
    // any other text and the load still succeeds.
    Load("no blocks here\nName=Stray\n---\n");
    EXPECT_TRUE(All().empty());
    EXPECT_EQ(Saved(), "");
    // A null file stands for one that could not be opened. Each of the four calls must answer with
    // an error code instead of using the pointer.
    EXPECT_EQ(mBank.LoadAscii(nullptr).GetCode(), kErrFail);
    EXPECT_EQ(mBank.SaveAscii(nullptr).GetCode(), kErrFail);
    EXPECT_EQ(mBank.LoadBinary(nullptr).GetCode(), kErrFail);
    EXPECT_EQ(mBank.SaveBinary(nullptr).GetCode(), kErrFail);
}

TEST_F(TControlSettingsBankTest, BrokenBlocksAreReportedAndSpareTheBlocksAfterThem) {
    // The capture has to exist before the load, since the messages are given while the blocks are
    // read.
    TDebugCapture capture;
    Load("Type=button\nName=Lower\n---\n"                 // lines 1-3: unknown type
         "Type=Control\nName=Open\nHidden\n"              // lines 4-6: no "---"
         "Type=Control\nName=After\nParent=Nobody\n---\n" // lines 7-10: no such parent
         "Type=Control\nName=Self\nParent=self\n---\n"    // lines 11-14: its own parent
         "Type=Control\nHidden\n---\n"                    // lines 15-17: no name
         "Type=Control\nName=Last\n---\n");
    const std::string& text = capture.Text();
    for (const char* expected :
         {"Error in ManagedFileBuf at line 1: unknown settings type 'button'",
          "at line 4: the block of type 'Control' named 'Open'", "at line 7: the parent 'Nobody' of 'After'",
          "at line 11: 'Self' names itself as its parent", "at line 15: the block of type 'Control' named ''"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    TList all = All();
    // Six blocks give five records. The one with the unknown type creates nothing, while the
    // unfinished one, the two with bad parents and the nameless one are reported but kept.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0]->GetControlName(), TText("Open"));
    // The block without "---" ends where the next "Type=" line begins. It keeps what it had read,
    // and "After" still gets a record of its own.
    EXPECT_TRUE(all[0]->mHidden);
    EXPECT_EQ(all[1]->GetControlName(), TText("After"));
    EXPECT_EQ(all[1]->GetParent(), nullptr);
    EXPECT_EQ(all[2]->GetParent(), nullptr);
    EXPECT_FALSE(all[3]->mHidden); // the nameless block does not read into the next one
    EXPECT_EQ(all[4]->GetControlName(), TText("Last"));
    // Had the record been linked as its own child, collecting it would recurse without end. One
    // entry shows that the link was refused.
    TList collected;
    all[2]->CollectSettings(collected); // no loop through itself
    EXPECT_EQ(collected.size(), 1u);
}

TEST_F(TControlSettingsBankTest, TypeLinesWithBlankStylesAndUnknownTypes) {
    TDebugCapture capture;
    // The library's classifier replaces the test's one for this test, so that "Bogus" is judged by
    // the real list of types. TearDown sets the same classifier again, which does no harm.
    TControlSettings::SetClassifier(&TControlSettings::LibraryClassifier);
    // The first line has a comma but nothing except a blank and a tab after it. That counts as no
    // style, so no message about a missing style may appear.
    Load("Type=Control, \t\nName=A\n---\nType=Bogus\nName=B\n---\nType=Control\nName=C\n---\n");
    EXPECT_EQ(capture.Text().find("style"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("at line 4: unknown settings type 'Bogus'"), std::string::npos) << capture.Text();
    EXPECT_EQ(All().size(), 2u);
}

TEST_F(TControlSettingsBankTest, LookupsByNameParentAndType) {
    Load("Type=Control\nName=P1\n---\nType=Control\nName=P2\n---\n"
         "Type=Button\nName=Item\nParent=P1\n---\n---\n"
         "Type=Button\nName=Item\nParent=P2\n---\n---\n"
         "Type=UVTrackBar\nName=Item\n---\n---\n");
    TList all = All();
    ASSERT_EQ(all.size(), 5u);
    // A parent ID of 0 means that the parent does not matter, and the first record of that name in
    // file order is returned: the button under P1.
    EXPECT_EQ(mBank.GetSettingsWithIDs(ID("item"), 0), all[2]);
    EXPECT_EQ(mBank.GetSettingsWithIDs(ID("item"), ID("p2")), all[3]);
    EXPECT_EQ(mBank.GetSettingsWithIDs(ID("p1"), ID("p2")), nullptr); // no parent never matches
    // Style lookups compare the type of the record, not the one written in the file. The
    // "UVTrackBar" block became a track bar's record, so it is found as eCSTrackBar and not as
    // eCSUVTrackBar.
    EXPECT_EQ(mBank.GetStyleSettings(ID("item"), eCSTrackBar), all[4]);
    EXPECT_EQ(mBank.GetStyleSettings(ID("item"), eCSUVTrackBar), nullptr);
    TList buttons;
    mBank.GetSettingsOfType(eCSButton, buttons);
    EXPECT_EQ(buttons, (TList{all[2], all[3]}));
    // A UV track bar's settings save as a track bar's.
    EXPECT_NE(Saved().find("Type=TrackBar\nName=Item\n"), std::string::npos);
}

TEST_F(TControlSettingsBankTest, RemovingAParentRemovesItsDescendants) {
    Load(kDialog);
    // This second load appends, so Other becomes all[4], behind the four records of the dialog.
    Load("Type=Control\nName=Other\n---\n");
    TList all = All();
    TControlSettings* frame = all[0];
    // The list was taken before the removal, so all[2] and all[3] must not be used after this
    // line. The checks below touch just the records that stay.
    mBank.RemoveSettings(all[2]); // Inner and Leaf
    EXPECT_EQ(All(), (TList{frame, all[1], all[4]}));
    EXPECT_EQ(frame->GetChild(ID("inner")), nullptr);
    TList children;
    frame->GetAllChildren(children);
    EXPECT_EQ(children, (TList{all[1]}));

    TControlSettings* added = new TControlSettings;
    added->SetupDefaults(eCSUnknown);
    added->SetControlName("Added");
    // The parent's name has to be set before AddSettings, which is where the record is linked. The
    // lower-case "frame" still finds "Frame".
    added->mParentName = "frame";
    mBank.AddSettings(added);
    EXPECT_EQ(added->GetParent(), frame);
    EXPECT_EQ(frame->GetChild(ID("added")), added);
}

TEST(TControlSettingsBankFactory, AnswersOfTheFactory) {
    TControlSettingsBankFactory& factory = TControlSettingsBank::mFactory;
    EXPECT_EQ(factory.GetTypeID(), ID("TControlSettingsBank"));
    EXPECT_EQ(factory.GetTypeName(), TText("TControlSettingsBank"));
    EXPECT_EQ(factory.GetVersion(true), 0);
    EXPECT_EQ(factory.GetVersion(false), 0);
    EXPECT_TRUE(factory.IsAsciiVersioned());
    EXPECT_TRUE(factory.HasAsciiForm());
    EXPECT_FALSE(factory.IsCompilable());
    EXPECT_FALSE(factory.HasDependencies());
    TResource* bank = factory.Create();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetFactory(), &factory);
    // Version 7 is accepted although the factory reports version 0, so a differing number does not
    // make a bank invalid.
    EXPECT_TRUE(bank->IsValidVersion(7, false));
    // What the factory created goes back through the factory instead of being deleted directly.
    factory.Destroy(bank);
}

// The library's manager over a scratch directory of ".csb" files.
class TSharedBankTest : public TControlSettingsBankTest {
protected:
    typedef TResourceManager_I::TName TName;

    void SetUp() override {
        TControlSettingsBankTest::SetUp();
        // Shared banks outlive a single test. Letting go of them here makes each test load
        // Styles.csb and Defaults.csb from its own directory.
        TControlSettingsBank::ReleaseSharedBanks();
        mManager.Initialise();
        mManager.RegisterFactory(&TControlSettingsBank::mFactory);
        mManager.SetUseSourceResources(true);
        // The rule turns each ".csb" file into a resource whose tag is its file name, such as
        // "Styles.csb", and whose type selects the factory registered above.
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*>.csb\" Tag=\"$1.csb\" Type=\"TControlSettingsBank\"\n");
        std::filesystem::create_directories(mDir / "src");
    }
    // Steps are undone in an order that matters: the shared banks come from the manager, so they
    // are released while it still runs, and the factory is unregistered after the shutdown.
    void TearDown() override {
        TControlSettingsBank::ReleaseSharedBanks();
        mManager.Shutdown();
        mManager.UnregisterFactory(&TControlSettingsBank::mFactory);
        TControlSettingsBankTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) { mDir.WriteFile("src/" + name, text); }
    // Tests write their files first and mount afterwards. A failed ASSERT_NE leaves this helper
    // but not the test that called it.
    void Mount() {
        ASSERT_NE(
            mManager.AddBank(0, TName((mDir / "src").c_str()), TName((mDir / "rules.rre").c_str()), true, TName()),
            nullptr);
    }

    TScratchDir mDir;
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
};

TEST_F(TSharedBankTest, StylesAreTheStartingPointOfABlock) {
    // Two styles share the name Fancy and differ in type, so a lookup that ignored the type would
    // hand the wrong one to one of the blocks below.
    Write("Styles.csb", "Type=Button\nName=Fancy\nScale=2,2\nSoundName=fancy\n---\nCaption=Styled\n---\n"
                        "Type=Control\nName=Fancy\nHidden\n---\n");
    Mount();
    TDebugCapture capture;
    // The style name is trimmed and its letter case is ignored: both "  Fancy " and "fancy" are
    // found. The last two blocks ask for styles that do not exist for their type.
    Load("Type=Button,  Fancy \nName=Ok\nSoundName=ok\n---\n---\n"
         "Type=Control,fancy\nName=Plain\n---\n"
         "Type=Button,Missing\nName=Cancel\n---\n---\n"
         "Type=UVTrackBar,Fancy\nName=Slider\n---\n---\n");
    TList all = All();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->mScale, TVector2(2, 2));
    EXPECT_EQ(all[0]->GetSoundName(), TText("ok")); // the block overrides its style
    EXPECT_EQ(Caption(all[0])->mCaption, TText("Styled"));
    EXPECT_EQ(all[0]->GetControlName(), TText("Ok"));
    EXPECT_TRUE(all[1]->mHidden); // the style of the block's own type
    // A scale of 2,2 here would mean that the button's Fancy had been used for a plain control.
    EXPECT_EQ(all[1]->mScale, TVector2(1, 1));
    EXPECT_NE(capture.Text().find("at line 9: no style 'Missing' of type 'Button' in Styles.csb"), std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("at line 13: no style 'Fancy' of type 'UVTrackBar'"), std::string::npos);
    EXPECT_EQ(TControlSettingsBank::GetSharedBank(TControlSettingsBank::eStyleBank),
              TControlSettingsBank::GetSharedBank(TControlSettingsBank::eStyleBank));
}

TEST_F(TSharedBankTest, DefaultsReplaceWhatCameBeforeAndYieldToWhatFollows) {
    // The entry is found by the record's name, whose letter case differs on purpose: "Ok" here and
    // "OK" in the block.
    Write("Defaults.csb", "Type=Control\nName=Ok\nPosition=5,6\nScale=3,3\nSoundName=default\n---\n");
    Mount();
    auto s = std::make_unique<TControlSettings>();
    s->SetupDefaults(eCSUnknown);
    // "Defaults" acts at the point where it stands. It overwrites the position 1,1 and the sound
    // "mine" read before it, and the later "Scale=4,4" then overwrites the default of 3,3. The
    // name has to come first, since it selects the entry.
    TMemoryText file("Name=OK\nPosition=1,1\nSoundName=mine\nDefaults\nScale=4,4\n---\n");
    TAsciiInFilter in;
    ASSERT_TRUE(in.Open(file.Get()));
    EXPECT_TRUE(s->Read(in));
    EXPECT_EQ(s->mPosition, TVector3(5, 6, 0));
    EXPECT_EQ(s->GetSoundName(), TText("default"));
    EXPECT_EQ(s->mScale, TVector2(4, 4));
}

TEST_F(TSharedBankTest, MissingSharedBanksAndCyclesAreReportedNotFollowed) {
    TDebugCapture capture;
    // Nothing is mounted yet, so neither shared bank can be found. The block is still kept,
    // without a style and without defaults.
    Load("Type=Control,Fancy\nName=A\nDefaults\n---\n");
    EXPECT_NE(capture.Text().find("at line 1: style 'Fancy': Styles.csb cannot be loaded"), std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("at line 3: \"Defaults\" of 'A': Defaults.csb cannot be loaded"), std::string::npos);
    EXPECT_EQ(All().size(), 1u);

    // Each shared bank leads back to the other, and the style bank to itself.
    Write("Styles.csb", "Type=Control\nName=Base\n---\nType=Control,Base\nName=Fancy\nDefaults\n---\n");
    Write("Defaults.csb", "Type=Control,Fancy\nName=Fancy\nDefaults\nHidden\n---\n");
    Mount();
    TControlSettingsBank* defaults = TControlSettingsBank::GetSharedBank(TControlSettingsBank::eDefaultsBank);
    ASSERT_NE(defaults, nullptr);
    const std::string& text = capture.Text();
    EXPECT_NE(text.find("Styles.csb at line 4: style 'Base': Styles.csb cannot name styles of its own"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Styles.csb at line 6: \"Defaults\" of 'Fancy': Defaults.csb is itself being loaded"),
              std::string::npos);
    EXPECT_NE(text.find("Defaults.csb at line 3: \"Defaults\" of 'Fancy': Defaults.csb is itself being loaded"),
              std::string::npos);
    TList entries;
    defaults->GetAllSettings(entries);
    ASSERT_EQ(entries.size(), 1u);
    // "Hidden" follows the refused "Defaults" line, so reading went on after the message.
    EXPECT_TRUE(entries[0]->mHidden);
}

} // namespace
