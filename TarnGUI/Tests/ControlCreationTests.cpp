// Controls made from a bank: the classifier's control for each type, every
// control given its settings, and the bank saved and read back equal.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include <memory>

#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/Controls/Border.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/CheckBox.h"
#include "TarnGUI/Controls/Collapser.h"
#include "TarnGUI/Controls/DialogManager.h"
#include "TarnGUI/Controls/ScrollBar.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

namespace {

using namespace controltest;

// One block of every type; the controls of this library's types sit in the
// dialog "Holder".
const char* const kEveryType = "Type=Dialog\nName=Holder\n---\nSize=300,200\n---\n"
                               "Type=SimpleIcon\nName=ASimpleIcon\nParent=Holder\n---\nImage=pic\nSize=8,8\n---\n"
                               "Type=AutoCollapser\nName=AnAutoCollapser\nParent=Holder\n---\n---\nStandardIcons\n---\n"
                               "ExpandInf=ABorder,0,8,17\nCollapseInf=AnIcon,0,8,17\n---\n"
                               "Type=Border\nName=ABorder\nParent=Holder\n---\nSize=40,30\nBorderWidth=4\n---\n"
                               "Type=BorderRegion\nName=ABorderRegion\nParent=Holder\n---\nSize=40,30\n---\n"
                               "Type=Button\nName=AButton\nParent=Holder\n---\nImageNameStem=ok\n---\nCaption=Go\n---\n"
                               "Type=CheckBox\nName=ACheckBox\nParent=Holder\n---\nState=1\nLabel=Check\n---\n"
                               "Type=Collapser\nName=ACollapser\nParent=Holder\n---\n---\nSetControls=1,ABorder\n---\n"
                               "Type=ComboBox\nName=AComboBox\nParent=Holder\n---\n---\n"
                               "Type=Dialog\nName=ADialog\nParent=Holder\n---\nSize=50,40\nVertScroll\n---\n"
                               "Type=DialogManager\nName=ADialogManager\nParent=Holder\n---\n---\n"
                               "Type=Icon\nName=AnIcon\nParent=Holder\n---\nImage=box.tga\nRectangle=0,0,16,16\n---\n"
                               "Type=ListBox\nName=AListBox\nParent=Holder\n---\nColumns=2\nEntry=a,b\n---\n"
                               "Type=Menu\nName=AMenu\nParent=Holder\n---\nItem=\"One\" 1\n---\n"
                               "Type=NumberField\nName=ANumberField\nParent=Holder\n---\n---\n"
                               "Type=RadioGroup\nName=ARadioGroup\nParent=Holder\n---\nNumBoxes=2\n---\n"
                               "Type=VertScroll\nName=AVertScroll\nParent=Holder\n---\nGenerateGuiMessages\n---\n"
                               "Type=HorizScroll\nName=AHorizScroll\nParent=Holder\n---\n---\n"
                               "Type=Static\nName=AStatic\nParent=Holder\n---\nCaption=Hello\n---\n"
                               "Type=TextEdit\nName=ATextEdit\nParent=Holder\n---\n---\n---\n"
                               "Type=TrackBar\nName=ATrackBar\nParent=Holder\n---\nValue=5\n---\n"
                               "Type=UVTrackBar\nName=AUVTrackBar\nParent=Holder\n---\n---\n"
                               "Type=LineGraph\nName=ALineGraph\nParent=Holder\n---\n---\n"
                               "Type=MenuBar\nName=AMenuBar\nParent=Holder\n---\nStringEntry=File\n---\n"
                               "Type=MenuPanel\nName=AMenuPanel\nParent=Holder\n---\nStringEntry=Open\n---\n"
                               "Type=SimpleButton\nName=ASimpleButton\nParent=Holder\n---\nImageNameStem=ok\n---\n"
                               "Type=FileSelector\nName=AFileSelector\nParent=Holder\n---\n---\n"
                               "Type=ColourPicker\nName=AColourPicker\nParent=Holder\n---\n---\n"
                               "Type=Control\nName=AControl\nParent=Holder\n---\n";

// The element type of the control each settings type makes, for the types
// whose control the library has.
const std::map<TCSType, TGuiElement::TElementType> kElementTypes = {{eCSSimpleIcon, TGuiElement::eSimpleIcon},
                                                                    {eCSAutoCollapser, TGuiElement::eCheckBox},
                                                                    {eCSBorder, TGuiElement::eBorder},
                                                                    {eCSBorderRegion, TGuiElement::eBorderRegion},
                                                                    {eCSButton, TGuiElement::eButton},
                                                                    {eCSCheckBox, TGuiElement::eCheckBox},
                                                                    {eCSCollapser, TGuiElement::eCheckBox},
                                                                    {eCSDialog, TGuiElement::eDialog},
                                                                    {eCSDialogManager, TGuiElement::eDialog},
                                                                    {eCSIcon, TGuiElement::eIcon},
                                                                    {eCSRadioGroup, TGuiElement::eRadioGroup},
                                                                    {eCSVertScroll, TGuiElement::eScrollBar},
                                                                    {eCSHorizScroll, TGuiElement::eScrollBar},
                                                                    {eCSStatic, TGuiElement::eStatic},
                                                                    {eCSSimpleButton, TGuiElement::eSimpleButton},
                                                                    {eCSControl, TGuiElement::eControl},
                                                                    {eCSTextEdit, TGuiElement::eTextEdit},
                                                                    {eCSFileSelector, TGuiElement::eFileSelector},
                                                                    {eCSListBox, TGuiElement::eListBox},
                                                                    {eCSComboBox, TGuiElement::eComboBox},
                                                                    {eCSNumberField, TGuiElement::eNumberField},
                                                                    {eCSTrackBar, TGuiElement::eTrackBar},
                                                                    {eCSLineGraph, TGuiElement::eLineGraph},
                                                                    {eCSColourPicker, TGuiElement::eColourPicker},
                                                                    {eCSMenu, TGuiElement::eMenu},
                                                                    {eCSMenuBar, TGuiElement::eMenuBar},
                                                                    {eCSMenuPanel, TGuiElement::eMenuPanel}};

// Shared helpers for tests that write a bank, load it through the resource manager and look at the
// records or controls that come out.
class ControlCreation : public ControlTest {
protected:
    // The caller owns a reference to the result and must call ReleaseRef when done. The cast is
    // unchecked, so the name has to be that of a settings bank, and callers test for null before
    // using it.
    TControlSettingsBank* Fetch(const char* name) {
        return static_cast<TControlSettingsBank*>(GetResourceManager().GetResource(name, 0));
    }
    // Saves to memory so that two banks can be compared as strings. A failed save is recorded
    // without stopping the test, and whatever text was written is still returned.
    std::string Saved(TControlSettingsBank& bank) {
        TMemorySink sink;
        EXPECT_EQ(bank.SaveAscii(sink.Get()).GetCode(), kErrOk);
        return sink.Text();
    }
};

// Follows one bank through its whole life: the holder creates its children from it, each record is
// matched with the control it produced, a few settings are read back from the controls, and the
// bank is then saved, reloaded and saved again.
TEST_F(ControlCreation, EveryTypeOfTheLibraryIsMadeAndTakesItsSettings) {
    WriteBank("every.csb", kEveryType);
    Mount();
    AddTexture("box.tga", 16, 16);
    TDebugCapture capture;
    TDialog holder;
    // The name has to match the "Parent=Holder" lines of the bank, which tie the other blocks to
    // this dialog.
    holder.Initialize(&gc, &gc, "Holder", true);
    holder.ShowControl(true);
    holder.UseSettings("every.csb", "Holder", "");
    holder.CreateChildrenFromSettings("every.csb", "Holder");
    // This fetch takes a reference for the test itself. The records collected below are plain
    // pointers into the bank, so it is held until the last comparison that uses them.
    TControlSettingsBank* bank = Fetch("every.csb");
    ASSERT_NE(bank, nullptr);
    TLibVector<TControlSettings*> records;
    bank->GetAllSettings(records);
    // One record for each block of the bank text: the holder and the 28 blocks that name it as
    // their parent. A block added to the text must be counted here too.
    ASSERT_EQ(records.size(), 29u);
    // Each block made a control of its type, or none where the library has
    // no control class for it yet.
    size_t made = 0;
    // Starts at 1 because the first record is the holder itself, which is not among its own
    // children.
    for (size_t i = 1; i < records.size(); ++i) {
        // Goes from the record's type to its name and back, so both lookups are exercised and the
        // value used as the map key is the one the name stands for.
        TCSType type = TControlSettings::GetCSType(TControlSettings::GetTypeName(records[i]->GetType()).GetData());
        // Controls are found by name alone, so each block in the bank needs a name of its own.
        TControl* control = holder.GetControlByName(records[i]->GetControlName());
        auto expected = kElementTypes.find(type);
        // A type absent from the map must have produced no control. Giving such a type a control
        // class therefore means adding it to the map, or this check fails.
        if (expected == kElementTypes.end()) {
            EXPECT_EQ(control, nullptr) << records[i]->GetControlName().GetData();
            continue;
        }
        ASSERT_NE(control, nullptr) << records[i]->GetControlName().GetData();
        // The element type is coarser than the settings type: both collapsers answer as check
        // boxes, a dialog manager as a dialog, and the two scroll bars as one type. The casts
        // further down tell some of these classes apart.
        EXPECT_EQ(control->GetElementType(), expected->second) << records[i]->GetControlName().GetData();
        // The record is named together with its parent "Holder", whereas the holder, having no
        // parent, passed an empty name for itself.
        control->UseSettings("every.csb", records[i]->GetControlName(), "Holder");
        // Counted so that the loop cannot pass by skipping records. The map has 27 types and 28
        // controls are expected, the extra one being the second track bar.
        ++made;
    }
    // The "UVTrackBar" block's settings answer the track bar type, so it
    // makes a plain track bar too.
    EXPECT_EQ(made, kElementTypes.size() + 1);
    // The cast checks the actual class, which the element type cannot prove, and the values that
    // follow come from the bank text: "NumBoxes=2" here, then "State=1" for the check box and
    // "GenerateGuiMessages" for the vertical scroll bar.
    auto* radio = dynamic_cast<TRadioGroup*>(holder.GetControlByName("ARadioGroup"));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetNumBoxes(), 2);
    EXPECT_TRUE(dynamic_cast<TCheckBox*>(holder.GetControlByName("ACheckBox"))->GetCheck());
    EXPECT_TRUE(dynamic_cast<TScrollBar*>(holder.GetControlByName("AVertScroll"))->GeneratesGuiMessages());
    auto* collapser = dynamic_cast<TCollapser*>(holder.GetControlByName("ACollapser"));
    // The bank names the controlled border only as text, "ABorder". Comparing pointers shows that
    // the name was resolved to the very control made under the same holder.
    EXPECT_EQ(collapser->GetECControl(0), holder.GetControlByName("ABorder"));
    auto* border = dynamic_cast<TBorder*>(holder.GetControlByName("ABorder"));
    EXPECT_EQ(border->GetSize(), TVector2(40, 30));

    // Saved, read back and saved again: the same text.
    std::string saved = Saved(*bank);
    // Loaded straight from memory, outside the resource manager. It is a local object, so unlike
    // the fetched bank it has no reference to release.
    TControlSettingsBank again;
    TMemoryText file(saved);
    ASSERT_EQ(again.LoadAscii(file.Get()).GetCode(), kErrOk);
    EXPECT_EQ(Saved(again), saved);
    TLibVector<TControlSettings*> reread;
    again.GetAllSettings(reread);
    // Fatal, because the loop indexes both lists with the same counter. The lists are compared
    // position by position, so a reload that changed the order of the blocks would fail as well.
    ASSERT_EQ(reread.size(), records.size());
    for (size_t i = 0; i < reread.size(); ++i) {
        EXPECT_EQ(reread[i]->GetType(), records[i]->GetType()) << i;
        EXPECT_EQ(reread[i]->GetControlName(), records[i]->GetControlName()) << i;
        // Only the presence of a parent can be compared: the two banks hold separate records, so
        // the parent pointers differ even when the banks agree.
        EXPECT_EQ(reread[i]->GetParent() != nullptr, records[i]->GetParent() != nullptr) << i;
    }
    // The records must not be used past this point, since the test no longer holds the bank they
    // belong to.
    bank->ReleaseRef();
    // A copy of the list, because RemoveControl changes the holder's own list and would upset a
    // loop running over it.
    TGuiElement::TChildren children = *holder.GetSubControls()->GetChildren();
    for (TControl* child : children) {
        // Detached before it is deleted, so that the holder, which is destroyed only at the end of
        // the test, keeps no pointer to a dead control.
        holder.RemoveControl(child);
        delete child;
    }
}

TEST_F(ControlCreation, UnknownTypesAreReportedWithTheBankAndTheRestLoads) {
    // Three blocks with the unknown one in the middle, so that loading has to get past it to reach
    // "Last". Its "Type=Gizmo" is the fourth line of the text, after the two lines and the
    // separator of the first block, which is where the expected line number comes from.
    WriteBank("odd.csb", "Type=Control\nName=First\n---\nType=Gizmo\nName=Odd\n---\nType=Control\nName=Last\n---\n");
    Mount();
    // Has to exist before the fetch, because the report is made while the bank is being loaded.
    TDebugCapture capture;
    TControlSettingsBank* bank = Fetch("odd.csb");
    ASSERT_NE(bank, nullptr);
    TLibVector<TControlSettings*> records;
    bank->GetAllSettings(records);
    // Two records from three blocks: the unknown one leaves no record behind, and the one after it
    // is still read.
    EXPECT_EQ(records.size(), 2u);
    // Searches for the message within the captured text, so other debug output around it does no
    // harm. The bank's name, the line and the type must all appear in it.
    EXPECT_NE(capture.Text().find("odd.csb at line 4: unknown settings type 'Gizmo'"), std::string::npos)
        << capture.Text();
    bank->ReleaseRef();
}

} // namespace
