// Controls taking their settings: a record applied to a control and to its
// children, records fetched from banks through the resource manager and
// from the shared defaults bank, children created from a bank, and records
// generated from a tree of controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Tests/ControlTestSupport.h"

namespace {

typedef TControl::TText TText;

// Stands in for a control class that has settings. Returning a settings type makes it produce a
// record of its own, which a plain TControl does not do.
class TSettled : public TControl {
public:
    void SetSoundName(const TText& name) override { mSound = name; }
    TCSType GetSettingsType() override { return mSettingsType; }
    // "unset" differs from the empty sound name of a default record, so a test can tell a control
    // that got empty settings from one that got none.
    TText mSound = "unset";
    TCSType mSettingsType = eCSControl;
};

std::unique_ptr<TControlSettings> Record(const char* name) {
    auto record = std::make_unique<TControlSettings>();
    record->SetupDefaults(eCSUnknown);
    record->SetControlName(name);
    return record;
}

// The parent is any GUI element, so the controller itself can serve as the top of the tree.
void Attach(TControl& c, TGuiElement& parent, TGuiController* gc, const char* name) {
    c.Initialize(&parent, gc, name, true);
}

// A controller, and the library's resource manager over a scratch directory
// of ".csb" banks.
class ControlSettingsUse : public controltest::ControlTest {
protected:
    void Write(const std::string& name, const std::string& text) { WriteBank(name, text); }
};

TEST_F(ControlSettingsUse, ApplySettingsSetsPlaceFlagsSoundAndTooltip) {
    TSettled parent, control;
    Attach(parent, gc, &gc, "Parent");
    Attach(control, parent, &gc, "Control");
    // The origin in the parent is a fraction of this size: 0.5 of 200 by 100 puts the control's
    // origin at 100,50.
    parent.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(200, 100));
    auto record = Record("Control");
    record->mOriginInParent = TVector2(0.5f, 0.5f);
    // The fractions show how positions are rounded: 10.7 becomes 10, -3.2 becomes -4 and 4.9
    // becomes 4. That is rounding down, not towards zero.
    record->mPosition = TVector3(10.7f, -3.2f, 4.9f);
    record->mScale = TVector2(2, 3);
    record->mWantFocus = true;
    record->mAcceptKeys = false;
    record->mClipped = false;
    record->mEnabled = false;
    record->mToolTipID = "TIP";
    record->SetSoundName("click");
    control.ApplySettings(record.get());

    EXPECT_EQ(control.GetOriginInParent(), TVector2(0.5f, 0.5f));
    EXPECT_EQ(control.GetControlTrans(), TVector3(10, -4, 4));
    EXPECT_EQ(*control.GetControlScale(), TVector2(2, 3));
    // 100 from the origin in the parent plus 10 from the rounded position.
    EXPECT_EQ(control.GetWorldTrans()->GetTranslate().x, 110); // half the parent's width in
    EXPECT_TRUE(control.WantsFocus());
    EXPECT_FALSE(control.GetAcceptKeys());
    EXPECT_FALSE(control.GetClipped());
    EXPECT_FALSE(control.GetEnabled());
    EXPECT_TRUE(control.IsVisible());
    EXPECT_EQ(control.GetToolTipID(), TText("TIP"));
    EXPECT_EQ(control.mSound, TText("click"));

    // Defaults turn the flags back; a hidden parent keeps the control unseen.
    parent.SetHidden(true);
    auto defaults = Record("Control");
    // Applying a record overwrites the earlier state instead of adding to it, so a record at its
    // defaults undoes the flags and the sound set above.
    control.ApplySettings(defaults.get());
    EXPECT_FALSE(control.WantsFocus());
    EXPECT_TRUE(control.GetAcceptKeys());
    EXPECT_TRUE(control.GetClipped());
    EXPECT_TRUE(control.GetEnabled());
    EXPECT_FALSE(control.IsHidden());
    // The control is not hidden itself. Its parent is, and that is enough to make it invisible.
    EXPECT_FALSE(control.IsVisible());
    EXPECT_EQ(control.mSound, TText(""));

    record->mHidden = true;
    // The parent is shown again first, so that the control can now be invisible through its own
    // flag alone.
    parent.SetHidden(false);
    control.ApplySettings(record.get());
    EXPECT_TRUE(control.IsHidden());
    EXPECT_FALSE(control.IsVisible());
}

TEST_F(ControlSettingsUse, ChildSettingsByNameThenFromTheDefaultsBank) {
    // Title has an entry here as well, with a position no other record uses. If 99,99 turned up,
    // the shared bank would have been asked before the dialog's own record.
    Write("Defaults.csb", "Type=Control\nName=Extra\nPosition=7,7\n---\n"
                          "Type=Control\nName=Title\nPosition=99,99\n---\n");
    Mount();
    TSettled dialog, title, extra, unknown, sub, nested;
    Attach(dialog, gc, &gc, "Dialog");
    Attach(title, dialog, &gc, "title");
    Attach(extra, dialog, &gc, "Extra");
    Attach(unknown, dialog, &gc, "Unknown");
    Attach(sub, dialog, &gc, "SubControls");
    // Box hangs below title, while its record below is a direct child of the dialog's record. A
    // search through the whole tree of controls would wrongly move it.
    Attach(nested, title, &gc, "Box");

    auto record = Record("Dialog");
    auto titleRecord = Record("Title");
    titleRecord->mPosition = TVector3(1, 2, 0);
    auto boxRecord = Record("Box");
    boxRecord->mPosition = TVector3(3, 4, 0);
    auto subRecord = Record("SubControls");
    subRecord->mPosition = TVector3(5, 6, 0);
    for (TControlSettings* child : {titleRecord.get(), boxRecord.get(), subRecord.get()}) {
        child->SetParent(record.get());
        record->AddChild(child);
    }
    // For each direct child the record is looked up by name under the given record, and then in
    // the defaults bank. The dialog itself is not changed.
    dialog.ApplyChildSettings(record.get());

    EXPECT_EQ(title.GetControlTrans2D(), TVector2(1, 2)); // its own block wins over the default
    EXPECT_EQ(extra.GetControlTrans2D(), TVector2(7, 7));
    // Neither place knows this name, so no settings were applied at all and the sound was never
    // touched.
    EXPECT_EQ(unknown.mSound, TText("unset"));
    // A record for this name exists with position 5,6, and still the control does not move: a
    // child called "SubControls" is passed over.
    EXPECT_EQ(sub.GetControlTrans2D(), TVector2(0, 0));
    EXPECT_EQ(nested.GetControlTrans2D(), TVector2(0, 0)); // grandchildren are not visited
    EXPECT_EQ(dialog.GetControlTrans2D(), TVector2(0, 0));
}

TEST_F(ControlSettingsUse, UseSettingsFindsABlockByNameAndParent) {
    Write("dialog.csb", "Type=Control\nName=Frame\nPosition=1,1\n---\n"
                        "Type=Control\nName=Other\n---\n"
                        "Type=Control\nName=Ok\nParent=Frame\nPosition=2,2\n---\n"
                        "Type=Control\nName=Ok\nParent=Other\nPosition=3,3\n---\n");
    Write("Defaults.csb", "Type=Control\nName=Ok\nPosition=4,4\n---\n");
    Mount();
    TSettled ok;
    Attach(ok, gc, &gc, "Ok");
    struct Case {
        const char* bank;
        const char* name;
        const char* parent;
        TVector2 expected;
    };
    // The cases run in order on one control. The second one moves it to 3,3, and the next two find
    // nothing and have to leave it there. Reordering them would change the expected values.
    const Case cases[] = {
        {"dialog.csb", "OK", "", {2, 2}},                                              // the first of that name
        {"dialog.csb", "ok", "other", {3, 3}}, {"dialog.csb", "Ok", "Nobody", {3, 3}}, // no block: unchanged
        {"missing.csb", "Ok", "", {3, 3}},                                             // no bank: unchanged
        {"Dialog.CSB", "Frame", "", {1, 1}},
    };
    for (const Case& c : cases) {
        // An empty parent name accepts a block under any parent, so the first "Ok" in the file is
        // used. The last case shows that the bank's name ignores letter case too.
        ok.UseSettings(c.bank, c.name, c.parent);
        EXPECT_EQ(ok.GetControlTrans2D(), c.expected) << c.bank << " " << c.name << " " << c.parent;
    }
    // Here the control's own name selects the entry, in contrast to UseSettings, which is given a
    // name.
    ok.UseDefaultSettings();
    EXPECT_EQ(ok.GetControlTrans2D(), TVector2(4, 4));
    // The new name has no entry in the defaults bank, so the position stays at 4,4.
    ok.SetControlName("NotADefault");
    ok.UseDefaultSettings();
    EXPECT_EQ(ok.GetControlTrans2D(), TVector2(4, 4));
}

TEST_F(ControlSettingsUse, ChildrenAreCreatedForTheBlocksOfAParent) {
    Write("dialog.csb", "Type=Control\nName=Frame\n---\n"
                        "Type=Control\nName=Ok\nParent=Frame\nPosition=2,2\n---\n"
                        "Type=Control\nName=Deep\nParent=Ok\n---\n"
                        "Type=Control\nName=Cancel\nParent=frame\n---\n");
    Mount();
    TSettled frame;
    Attach(frame, gc, &gc, "Frame");
    // The frame is hidden before its children exist, which is why they are expected to be
    // invisible from the start.
    frame.SetHidden(true);
    // Blocks that name this parent directly give children, with letter case ignored: Ok and
    // Cancel. Deep belongs to Ok and is left out. The call with the missing bank below adds
    // nothing.
    frame.CreateChildrenFromSettings("dialog.csb", "FRAME");
    frame.CreateChildrenFromSettings("missing.csb", "Frame");
    // A copy of the list, because the loop below deletes the children it walks over.
    TGuiElement::TChildren children = *frame.GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->GetControlName(), TText("Ok"));
    EXPECT_EQ(children[1]->GetControlName(), TText("Cancel"));
    for (TControl* child : children) {
        EXPECT_EQ(child->GetParent(), &frame);
        EXPECT_EQ(child->GetParentGC(), &gc);
        EXPECT_FALSE(child->IsVisible());
        EXPECT_EQ(child->GetControlTrans2D(), TVector2(0, 0)); // no settings given yet
        child->Delete();
    }
    // The frame's list is expected to be empty after an update, not straight after Delete.
    frame.Update();
    EXPECT_TRUE(frame.GetChildren()->empty());
}

TEST_F(ControlSettingsUse, GeneratedRecordsNameTheirParents) {
    TSettled top, child, grandchild;
    TControl plain; // no settings class: no record of its own
    Attach(top, gc, &gc, "Top");
    Attach(child, top, &gc, "Child");
    Attach(plain, top, &gc, "Plain");
    Attach(grandchild, plain, &gc, "Grandchild");

    TControl::TSettingsList records;
    // The walk goes through Plain although it gives no record, so Grandchild is still reached. The
    // order is parent before child.
    top.GenerateSettingsHierarchy(records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->GetControlName(), TText("Top"));
    EXPECT_EQ(records[0]->GetId(), TResource::StrToID("top"));
    EXPECT_TRUE(records[0]->mParentName.IsEmpty());
    EXPECT_EQ(records[1]->GetControlName(), TText("Child"));
    EXPECT_EQ(records[1]->mParentName, TText("Top"));
    EXPECT_EQ(records[2]->GetControlName(), TText("Grandchild"));
    // The parent's name comes from the control above, even though no record called "Plain" is in
    // the list.
    EXPECT_EQ(records[2]->mParentName, TText("Plain"));
    // The records are created for the caller, who has to delete them.
    for (TControlSettings* record : records) delete record;
}

} // namespace
