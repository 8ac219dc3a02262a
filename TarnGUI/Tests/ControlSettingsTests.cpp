// The common settings record: reading and writing its section, its
// hierarchy of children and the classifier of settings types.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

namespace {

typedef TControlSettings::TText TText;

// With no argument the record stays unnamed, so that a "Name=" line can supply the name. The
// caller owns the result; parents and children refer to each other by plain pointers, so records
// that are linked have to live side by side.
std::unique_ptr<TControlSettings> Fresh(const char* name = "") {
    std::unique_ptr<TControlSettings> settings(new TControlSettings);
    settings->SetupDefaults(eCSUnknown);
    if (*name) settings->SetControlName(name);
    return settings;
}

// Reads the text into a fresh settings object; returns Read's answer.
bool ReadText(TControlSettings& settings, const std::string& text) {
    // The text has to stay alive as long as the filter reads from it, so both are local here and
    // the filter is closed before the function returns.
    TMemoryText file(text);
    TAsciiInFilter in;
    EXPECT_TRUE(in.Open(file.Get()));
    bool result = settings.Read(in);
    in.CloseLayer();
    return result;
}

std::string WriteText(TControlSettings& settings) {
    TMemorySink sink;
    TAsciiOutFilter out;
    EXPECT_TRUE(out.Open(sink.Get()));
    EXPECT_TRUE(settings.Write(out));
    // The filter is closed before the text is taken from the sink, so the result is what a
    // finished file would hold.
    out.CloseLayer();
    return sink.Text();
}

TEST(TControlSettings, DefaultsAndTheShortestBlock) {
    auto s = Fresh("Ok");
    // Even with eCSUnknown passed to SetupDefaults, a plain record reports eCSControl.
    EXPECT_EQ(s->GetType(), eCSControl);
    EXPECT_TRUE(s->CheckType(eCSControl));
    EXPECT_FALSE(s->CheckType(eCSButton));
    EXPECT_TRUE(s->mEnabled && s->mAcceptKeys && s->mClipped);
    EXPECT_FALSE(s->mHidden || s->mWantFocus);
    // The sound name is written even when empty; nothing else that is at
    // its default value is.
    EXPECT_EQ(WriteText(*s), "Type=Control\nName=Ok\nSoundName=\n---\n");
}

// The lines go into a block between "Name=A" and "---", and the check then looks at the record. It
// is a plain function pointer, so the lambdas in the table cannot capture anything.
struct TReadCase {
    const char* lines;
    bool (*check)(const TControlSettings&);
};

TEST(TControlSettings, KeysOfTheCommonSection) {
    // "Hidden=false" still hides, because the value after such a key is not looked at. "Enabled"
    // does read its value: "TRUE" counts in any letter case, while "yes" turns the flag off.
    // Numbers may be separated by a comma or a blank. "Parent" loses its trailing blanks, but
    // "ToolTipID" keeps them.
    const TReadCase cases[] = {
        // Flags that act by their presence alone.
        {"Hidden=false", [](const TControlSettings& s) { return s.mHidden; }},
        {"Unclipped 0", [](const TControlSettings& s) { return !s.mClipped; }},
        {"DontAcceptKeys=whatever", [](const TControlSettings& s) { return !s.mAcceptKeys; }},
        {"Enabled=TRUE", [](const TControlSettings& s) { return s.mEnabled; }},
        {"Enabled=yes", [](const TControlSettings& s) { return !s.mEnabled; }},
        {"WantFocus=True", [](const TControlSettings& s) { return s.mWantFocus; }},
        {"Position=1,2,3", [](const TControlSettings& s) { return s.mPosition == TVector3(1, 2, 3); }},
        {"Scale=0.5, -2", [](const TControlSettings& s) { return s.mScale == TVector2(0.5f, -2); }},
        {"OriginInParent=0.25 0.75",
         [](const TControlSettings& s) { return s.mOriginInParent == TVector2(0.25f, 0.75f); }},
        {"Parent=Frame \t", [](const TControlSettings& s) { return s.mParentName == TText("Frame"); }},
        {"ToolTipID=TIP_OK ", [](const TControlSettings& s) { return s.mToolTipID == TText("TIP_OK "); }},
        {"SoundName=click", [](const TControlSettings& s) { return s.GetSoundName() == TText("click"); }},
        // Lines that match no key are skipped, letter case counts.
        {"hidden\nPositionless\nSize=4", [](const TControlSettings& s) { return !s.mHidden && s.mPosition.x == 0; }},
    };
    // Each case gets a new record, so a flag set by one line cannot make a later case pass.
    for (const TReadCase& c : cases) {
        auto s = Fresh();
        EXPECT_TRUE(ReadText(*s, std::string("Name=A\n") + c.lines + "\n---\n")) << c.lines;
        EXPECT_TRUE(c.check(*s)) << c.lines;
    }
}

TEST(TControlSettings, NamesAreTrimmedAndHashed) {
    auto s = Fresh();
    // The line before "Name=" is skipped. The blank and the carriage return at the end of the name
    // are cut off, while the blank inside it stays.
    EXPECT_TRUE(ReadText(*s, "junk before\nName=Ok Button \r\n---\n"));
    EXPECT_EQ(s->GetControlName(), TText("Ok Button"));
    EXPECT_EQ(s->GetId(), TResource::StrToID("ok button"));
}

TEST(TControlSettings, MissingNumbersKeepTheirFieldsButTheThirdPositionBecomesZero) {
    auto s = Fresh();
    // These starting values differ from the defaults, so a field that was kept can be told from
    // one that was reset.
    s->mPosition = TVector3(7, 8, 9);
    s->mScale = TVector2(3, 4);
    EXPECT_TRUE(ReadText(*s, "Name=A\nPosition=5\nScale=\n---\n"));
    // "Position=5" gives x alone: y keeps its 8, and z becomes 0 instead of keeping 9. The empty
    // "Scale=" leaves both of its numbers as they were.
    EXPECT_EQ(s->mPosition, TVector3(5, 8, 0));
    EXPECT_EQ(s->mScale, TVector2(3, 4));
}

// 1e39 does not fit a float: read as infinity it was saved as "inf" and
// dropped on the next load. It is refused with a message instead.
TEST(TControlSettings, NumbersBeyondAFloatAreRefusedWithAMessage) {
    TDebugCapture capture;
    auto s = Fresh();
    s->mPosition = TVector3(7, 8, 9);
    EXPECT_TRUE(ReadText(*s, "Name=A\nPosition=1e39,2\n---\n"));
    // The refused first number ends the reading of the line, so y keeps 8 and does not become 2.
    // The third component is set to 0 all the same.
    EXPECT_EQ(s->mPosition, TVector3(7, 8, 0));
    EXPECT_NE(capture.Text().find("Position=1e39,2"), std::string::npos) << capture.Text();
}

TEST(TControlSettings, ReadStopsFalseAtTheEndKeepingWhatItRead) {
    auto s = Fresh();
    // Without "---" the answer is false, yet the fields read so far stay in the record. A caller
    // that gets false must not expect an untouched object.
    EXPECT_FALSE(ReadText(*s, "Name=A\nHidden\nPosition=4,5"));
    EXPECT_TRUE(s->mHidden);
    EXPECT_EQ(s->mPosition, TVector3(4, 5, 0)); // a last line without a line break is read
    auto nameless = Fresh();
    // Here the end mark is present but the name is missing, and that alone makes Read fail.
    EXPECT_FALSE(ReadText(*nameless, "Hidden\n---\n"));
}

TEST(TControlSettings, OverlongLinesAreCutAndTheirRestIgnored) {
    TDebugCapture capture;
    auto s = Fresh();
    // Without the cut, the rest of the line would read as a "Hidden" line.
    std::string longLine = "ToolTipID=" + std::string(245, 'x') + "Hidden";
    // "ToolTipID=" has 10 characters and the x's add 245, which fills the limit of 255 exactly.
    // "Hidden" starts at character 256 and has to be thrown away with the rest of its line.
    EXPECT_TRUE(ReadText(*s, "Name=A\n" + longLine + "\n---\n"));
    EXPECT_FALSE(s->mHidden);
    // 245 is what remains of the 255 characters after the 10 of the key.
    EXPECT_EQ(s->mToolTipID.GetLength(), 245);
    EXPECT_NE(capture.Text().find("Error in ManagedFileBuf at line 2: line longer than 255"), std::string::npos)
        << capture.Text();
}

TEST(TControlSettings, WriteDropsTheThirdComponentAndDefaultValues) {
    auto s = Fresh("Box");
    s->mPosition = TVector3(1, 2, 3);
    s->mScale = TVector2(2, 1);
    EXPECT_EQ(WriteText(*s), "Type=Control\nName=Box\nPosition=1.000000,2.000000\nScale=2.000000,1.000000\n"
                             "SoundName=\n---\n");
    // x and y alone decide whether the position is written. With 0,0,7 they are at their default,
    // so the line is left out and the 7 is lost.
    s->mPosition = TVector3(0, 0, 7);
    s->mScale = TVector2(1, 1);
    EXPECT_EQ(WriteText(*s).find("Position"), std::string::npos);
}

TEST(TControlSettings, WhatIsWrittenReadsBackEqual) {
    auto s = Fresh("Panel");
    s->mParentName = "Frame";
    // The numbers in this test are exact both as floats and with six decimals, so the comparisons
    // below can ask for equality. z is 0 because the file does not hold it.
    s->mPosition = TVector3(-12.5f, 30, 0);
    s->mScale = TVector2(0.5f, 2);
    s->mOriginInParent = TVector2(1, 0.25f);
    // The five flags are set against their defaults here and on the next line, so a flag that was
    // not written or not read back would show up.
    s->mHidden = s->mWantFocus = true;
    s->mEnabled = s->mAcceptKeys = s->mClipped = false;
    s->mToolTipID = "TIP_PANEL";
    s->SetSoundName("menu");
    std::string text = WriteText(*s);

    auto back = Fresh();
    EXPECT_TRUE(ReadText(*back, text));
    EXPECT_EQ(back->GetControlName(), s->GetControlName());
    EXPECT_EQ(back->GetId(), s->GetId());
    EXPECT_EQ(back->mParentName, s->mParentName);
    EXPECT_EQ(back->mPosition, s->mPosition);
    EXPECT_EQ(back->mScale, s->mScale);
    EXPECT_EQ(back->mOriginInParent, s->mOriginInParent);
    EXPECT_EQ(back->mHidden, true);
    EXPECT_EQ(back->mWantFocus, true);
    EXPECT_EQ(back->mEnabled, false);
    EXPECT_EQ(back->mAcceptKeys, false);
    EXPECT_EQ(back->mClipped, false);
    EXPECT_EQ(back->mToolTipID, s->mToolTipID);
    EXPECT_EQ(back->GetSoundName(), s->GetSoundName());
    // Writing the copy again must give the same text, which also covers the order of the lines.
    EXPECT_EQ(WriteText(*back), text);
}

TEST(TControlSettings, ChildrenByNameAndInOrder) {
    auto parent = Fresh("Frame");
    auto a = Fresh("A"), b = Fresh("B"), c = Fresh("C");
    // A link has two halves that are set separately: the child's pointer to its parent and the
    // parent's entry for the child. Neither call does the work of the other.
    for (auto* child : {a.get(), b.get(), c.get()}) {
        child->SetParent(parent.get());
        parent->AddChild(child);
    }
    auto grandchild = Fresh("G");
    // The grandchild gets no parent pointer, which is enough here because CollectSettings walks
    // downwards.
    b->AddChild(grandchild.get());

    TControlSettings::TSettingsList all;
    parent->CollectSettings(all);
    // The walk is depth first with each parent before its children: G comes right after B and
    // before C. The record it starts from is included.
    EXPECT_EQ(all, (TControlSettings::TSettingsList{parent.get(), a.get(), b.get(), grandchild.get(), c.get()}));

    parent->RemoveChild(a.get());
    // The second call finds no such child and must leave B and C in place.
    parent->RemoveChild(a.get()); // absent: nothing happens to the list
    TControlSettings::TSettingsList children;
    parent->GetAllChildren(children);
    EXPECT_EQ(children, (TControlSettings::TSettingsList{b.get(), c.get()}));
    EXPECT_EQ(parent->GetChild(TResource::StrToID("a")), nullptr);
    EXPECT_EQ(parent->GetChild(TResource::StrToID("b")), b.get());
    // RemoveChild changes the parent's side alone. Whoever removes a child has to reset its parent
    // pointer if it is to be cleared.
    EXPECT_EQ(a->GetParent(), parent.get()); // removing does not unlink
}

TEST(TControlSettings, RenamingMovesTheChildInItsParentsMap) {
    auto parent = Fresh("Frame");
    auto child = Fresh("Old");
    auto grandchild = Fresh("Leaf");
    // The renamed record needs this pointer to find its parent, where it is registered under the
    // hash of its old name.
    child->SetParent(parent.get());
    parent->AddChild(child.get());
    grandchild->mParentName = "Old";
    child->AddChild(grandchild.get());

    // One rename has three effects: the parent's entry moves to the new hash, the old hash finds
    // nothing, and the children's mParentName follows. Without the last one, a saved file would
    // name a parent that no longer exists.
    child->SetControlName("New");
    EXPECT_EQ(parent->GetChild(TResource::StrToID("old")), nullptr);
    EXPECT_EQ(parent->GetChild(TResource::StrToID("NEW")), child.get());
    EXPECT_EQ(grandchild->mParentName, TText("New"));
    TControlSettings::TSettingsList children;
    parent->GetAllChildren(children);
    // A second entry here would mean that the child had been added under its new name without
    // being taken out under the old one.
    EXPECT_EQ(children.size(), 1u);

    child->SetControlName("");
    // An empty name has the ID 0 instead of a hash.
    EXPECT_EQ(child->GetId(), 0u);
}

TEST(TControlSettings, CopiesShareTheLinksButForeignCopiesKeepTheirOwn) {
    auto source = Fresh("Src");
    auto sourceParent = Fresh("SrcParent");
    auto sourceChild = Fresh("SrcChild");
    source->SetParent(sourceParent.get());
    source->AddChild(sourceChild.get());
    source->mHidden = true;
    source->SetSoundName("beep");

    auto copy = Fresh("Mine");
    // CSCopy takes over everything checked here, including the name, the parent pointer and the
    // children. The children are not cloned: source and copy point to the same objects, and the
    // child's own parent pointer is not a sign of which record holds it.
    copy->CSCopy(source.get());
    EXPECT_EQ(copy->GetParent(), sourceParent.get());
    EXPECT_EQ(copy->GetChild(TResource::StrToID("SrcChild")), sourceChild.get());
    EXPECT_EQ(copy->GetControlName(), TText("Src"));

    auto mine = Fresh("Mine");
    auto myParent = Fresh("MyParent");
    mine->SetParent(myParent.get());
    // This takes over values such as the hidden flag and the sound, but leaves the record at its
    // own place in the hierarchy. It suits a source that belongs to another tree.
    mine->CopyFromForeign(source.get());
    EXPECT_TRUE(mine->mHidden);
    EXPECT_EQ(mine->GetSoundName(), TText("beep"));
    EXPECT_EQ(mine->GetParent(), myParent.get());
    TControlSettings::TSettingsList children;
    mine->GetAllChildren(children);
    EXPECT_TRUE(children.empty());
}

// A settings class of a derived control, to reach the flag readers.
class TFlagSettings : public TControlSettings {
public:
    // Passes the mask 4 and gives back SetFlag's answer, which is the new state of the flag.
    static bool Flag(const char* line, uint32_t& flags) { return SetFlag(TText(line), 4, flags); }
};

TEST(TControlSettings, FlagLinesAreTrueUnlessTheySayFalse) {
    // Bit 1 is set beforehand to show that other bits survive: setting the flag gives 1 + 4 = 5,
    // and clearing it gives 1 again.
    uint32_t flags = 1;
    EXPECT_TRUE(TFlagSettings::Flag("Sticky", flags));
    EXPECT_EQ(flags, 5u);
    // "no" is not "false", so the flag stays set. This is the opposite of "Enabled=", where
    // anything the reader does not take for true, such as "yes", turns the flag off.
    EXPECT_TRUE(TFlagSettings::Flag("Sticky=no", flags));
    EXPECT_FALSE(TFlagSettings::Flag("Sticky=FALSE", flags));
    EXPECT_EQ(flags, 1u);
}

TEST(TCSClassifier, TypeNamesAreWholeAndCaseSensitive) {
    // The loop covers each type below eCSNumTypes, so a type added without a name of its own fails
    // here.
    for (int i = 0; i < eCSNumTypes; ++i) {
        TCSType type = static_cast<TCSType>(i);
        EXPECT_EQ(TControlSettings::GetCSType(TControlSettings::GetTypeName(type)), type) << i;
    }
    EXPECT_EQ(TControlSettings::GetTypeName(eCSUVTrackBar), TText("UVTrackBar"));
    // These are near misses of real names: wrong letter case, a trailing blank, a name cut short,
    // an empty one and one with a letter too many. A comparison by prefix would let some of them
    // through.
    for (const char* name : {"button", "Button ", "Butto", "", "Controls"})
        EXPECT_EQ(TControlSettings::GetCSType(name), eCSUnknown) << name;
}

TEST(TCSClassifier, CreatesSettingsAndControlsByType) {
    std::unique_ptr<TControlSettings> settings(
        TControlSettings::CreateSettings(TControlSettings::GetCSType("Control")));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetType(), eCSControl);
    EXPECT_EQ(TControlSettings::CreateSettings(eCSUnknown), nullptr);
    // eCSNumTypes is one past the last type. Like eCSUnknown it gives null, so callers have to
    // check the result before using it.
    EXPECT_EQ(TControlSettings::CreateSettings(eCSNumTypes), nullptr);

    std::unique_ptr<TControl> control(TControlSettings::CreateControl(eCSControl));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetElementType(), TGuiElement::eControl);
    EXPECT_EQ(TControl::DefaultFileName, TText("Defaults.dlg"));
}

} // namespace
