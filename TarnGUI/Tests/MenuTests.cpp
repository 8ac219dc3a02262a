// Menus: the drop-down menu's items, choices and moves; the menu bar's
// entries and panels; a menu panel's click and hold commands; and a control
// for every settings type.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include <functional>

#include "Middleware/TarnGraphics/Font.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Controls/Menu.h"
#include "TarnGUI/Controls/MenuBar.h"
#include "TarnGUI/Controls/TrackBar.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

namespace {

using namespace controltest;

// Plays the parent of the menus under test. It notes every choice and move message a menu sends
// up, in order of arrival, so a test can check both what was reported and that nothing was.
class TMenuOwner : public TControl {
public:
    bool EventHandler(TGuiMessage* message) override {
        if (message->GetMessageID() == TGuiMenuMessage::Type || message->GetMessageID() == TGuiMenuMoveMessage::Type) {
            // One cast serves both message types, which needs the move message to derive from
            // TGuiMenuMessage.
            auto* menu = static_cast<TGuiMenuMessage*>(message);
            mMessages.push_back({message->GetMessageID(), menu->GetMenuID(), menu->GetItem()});
        }
        return true;
    }
    // Holds copies of the message's values, because the tests look at them after the sender's call
    // has returned. The defaulted comparison lets a test check a whole record at once.
    struct TSeen {
        uint32_t type;
        uint32_t id;
        int item;
        bool operator==(const TSeen&) const = default;
    };
    std::vector<TSeen> mMessages;
};

class MenuTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        font = new TFont;
        font->SetMetrics(10, 10, 0);
        // Only the letters a to z are set up, so rows drawn with this font use lower-case texts.
        for (char16_t c = u'a'; c <= u'z'; ++c) font->SetLetter(c, 5, TRectangle(0, 1, 0, 1));
        owner.Initialize(&gc, &gc, "Owner", true);
    }
    // Menus local to a test body are gone by now, but owner is a member of the fixture and is
    // destroyed after this call. The font is counted, so it is released and not deleted.
    void TearDown() override {
        font->ReleaseRef();
        ControlTest::TearDown();
    }
    TFont* font = nullptr;
    TMenuOwner owner;
};

TEST_F(MenuTest, DisabledRowsAreGreyAndSendNoChoice) {
    TMenu menu;
    menu.Initialize(&owner, &gc, "FileMenu", true);
    menu.GetList().SetFont(font);
    menu.GetList().SetNumColumns(1);
    menu.AddItem("open", TMenuItem(0, true));
    menu.AddItem("save", TMenuItem(0, false));
    menu.UpdateDisplay();
    auto* grey = static_cast<TListEntry*>(menu.GetList().GetRow(1));
    EXPECT_EQ(static_cast<TStatic*>(grey->GetEntry(0))->GetColour().GetWord(),
              TStatic::OpaqueColour(TColour(0.8f, 0.8f, 0.8f)).GetWord());

    // Open it from the header (a list made by code starts open; settings close it).
    menu.GetList().SetHidden(true);
    gc.GetMouseState().SetFlags(TMouseState::BitClick);
    TGuiMouseClickMessage onHeader(&menu.GetHeader(), TVector2(0, 0));
    EXPECT_FALSE(menu.EventHandler(&onHeader));
    EXPECT_FALSE(menu.GetList().IsHidden());
    EXPECT_EQ(menu.GetHeader().GetColour().GetWord(), 0xFFFF0000u);

    // A choice takes two steps here: the row is selected, then the menu is handed the row message
    // by hand. For disabled row 1 the owner hears nothing and the list stays open; for row 0
    // below, one message arrives and the list closes.
    menu.GetList().SelectRow(1);
    TGuiListRowMessage disabled(grey, &menu.GetList(), 1, 0, true, false);
    menu.EventHandler(&disabled);
    EXPECT_TRUE(owner.mMessages.empty());
    EXPECT_FALSE(menu.GetList().IsHidden());

    menu.GetList().SelectRow(0);
    TGuiListRowMessage chosen(menu.GetList().GetRow(0), &menu.GetList(), 0, 0, true, false);
    EXPECT_FALSE(menu.EventHandler(&chosen));
    ASSERT_EQ(owner.mMessages.size(), 1u);
    // The menu was named "FileMenu", yet the ID it sends equals that of the lower-case name.
    EXPECT_EQ(owner.mMessages[0], (TMenuOwner::TSeen{TGuiMenuMessage::Type, TResource::StrToID("filemenu"), 0}));
    EXPECT_TRUE(menu.GetList().IsHidden());
    menu.Clear();
}

// An open menu gives the modal focus back when a row is chosen outside the
// mouse pass (Return in its list) and when it is hidden while open.
TEST_F(MenuTest, ARowChosenByKeyOrHidingTheMenuGivesBackTheModalFocus) {
    TMenu menu;
    menu.Initialize(&owner, &gc, "FileMenu", true);
    menu.GetList().SetFont(font);
    menu.GetList().SetNumColumns(1);
    menu.AddItem("open", TMenuItem(0, true));
    menu.GetList().SetHidden(true);
    // Plays one mouse frame by hand. StartFrame with no mouse clears the old flags, so the click
    // bit has to be set after it. The handler's claim on the modal focus is then carried out by
    // PostProcessGuiMouse.
    auto openFromHeader = [&] {
        TMouseState& state = gc.GetMouseState();
        state.StartFrame(nullptr);
        state.SetFlags(TMouseState::BitClick);
        TGuiMouseClickMessage onHeader(&menu.GetHeader(), TVector2(0, 0));
        menu.EventHandler(&onHeader);
        gc.PostProcessGuiMouse();
        state.EndFrame();
        // A failed ASSERT leaves just this lambda; the test body goes on after it.
        ASSERT_EQ(gc.GetModalFocus(), &menu);
    };
    openFromHeader();
    menu.GetList().SelectRow(0);
    // The frame has ended and PostProcessGuiMouse does not run again before the check, so the menu
    // has to give the focus back at once and cannot leave a request for later.
    TGuiListRowMessage chosen(menu.GetList().GetRow(0), &menu.GetList(), 0, 0, false, false);
    menu.EventHandler(&chosen);
    EXPECT_EQ(gc.GetModalFocus(), nullptr);

    openFromHeader();
    // Hiding the menu itself must also close its open list, or the modal focus would stay with a
    // control nobody can see.
    menu.ShowControl(false);
    EXPECT_TRUE(menu.GetList().IsHidden());
    EXPECT_EQ(gc.GetModalFocus(), nullptr);
    menu.Clear();
}

TEST_F(MenuTest, MovingOntoRowsReportsEachAndLeavingDeselects) {
    TMenu menu;
    menu.Initialize(&owner, &gc, "M", true);
    menu.GetList().SetFont(font);
    menu.GetList().SetNumColumns(1);
    for (const char* text : {"a", "b", "c"}) menu.AddItem(text, TMenuItem());
    // Entering a row sends one move message, with the row's index as the item, so rows 0 to 2 give
    // three messages.
    for (int row = 0; row < 3; ++row) {
        TGuiMouseEnterMessage enter(menu.GetList().GetRow(row));
        EXPECT_FALSE(menu.EventHandler(&enter));
    }
    ASSERT_EQ(owner.mMessages.size(), 3u);
    EXPECT_EQ(owner.mMessages[2].item, 2);
    EXPECT_EQ(owner.mMessages[2].type, TGuiMenuMoveMessage::Type);
    TGuiMouseLeaveMessage leave(menu.GetList().GetRow(2));
    menu.EventHandler(&leave);
    // -1 means no row is selected. Leaving a row clears the selection without telling the owner,
    // so the count below is still three.
    EXPECT_EQ(menu.GetSelectedItem(), -1);
    EXPECT_EQ(owner.mMessages.size(), 3u);
    menu.Clear();
}

TEST_F(MenuTest, BarEntriesLineUpAndPanelsOpenBelowThem) {
    // The icon rectangles set the entry sizes: 40x20, 60x30 and 50x25. The texture added below is
    // only 8x8 and plays no part in them.
    WriteBank("menubaricons.csb", "Type=Icon\nName=A\n---\nImage=bar.tga\nRectangle=0,0,40,20\n---\n"
                                  "Type=Icon\nName=B\n---\nImage=bar.tga\nRectangle=0,0,60,30\n---\n"
                                  "Type=Icon\nName=C\n---\nImage=bar.tga\nRectangle=0,0,50,25\n---\n");
    Mount();
    AddTexture("bar.tga", 8, 8);
    TMenuBar bar;
    bar.Initialize(&owner, &gc, "Bar", true);
    TMenuBarItem* entries[3] = {bar.AddEntry("A", "A"), bar.AddEntry("B", "B"), bar.AddEntry("C", "C")};
    // Panels pair with entries by the order they are added. All three have the same name here, so
    // only the index can tell them apart.
    for (int i = 0; i < 3; ++i) {
        auto* panel = new TMenuPanel;
        panel->SetControlName("Panel");
        bar.AddMenuPanel(panel);
    }
    // Entries stand side by side, each starting where the last one ends: 0, then 40, then 40 + 60
    // = 100. The bar is as wide as their sum, 150, and as high as the tallest, 30.
    EXPECT_EQ(entries[0]->GetControlTrans2D().x, 0.0f);
    EXPECT_EQ(entries[1]->GetControlTrans2D().x, 40.0f);
    EXPECT_EQ(entries[2]->GetControlTrans2D().x, 100.0f);
    EXPECT_EQ(bar.GetExtent(), TVector2(150, 30));
    bar.BarClick(entries[1]);
    EXPECT_EQ(bar.GetOpenPanel(), bar.GetPanel(1));
    // Without alignment a panel opens at the bar's left edge, at y 30, just under the bar. With
    // SetAlignPanels(true) it takes the x of its entry instead, 40 for entry 1.
    EXPECT_EQ(bar.GetPanel(1)->GetControlTrans2D(), TVector2(0, 30));
    EXPECT_FALSE(bar.GetPanel(1)->IsHidden());
    EXPECT_TRUE(entries[1]->IsSelected());
    bar.BarClick(entries[1]); // a second click closes
    EXPECT_EQ(bar.GetOpenPanel(), nullptr);
    EXPECT_TRUE(bar.GetPanel(1)->IsHidden());
    EXPECT_FALSE(entries[1]->IsSelected());
    bar.SetAlignPanels(true);
    bar.BarClick(entries[1]);
    EXPECT_EQ(bar.GetPanel(1)->GetControlTrans2D(), TVector2(40, 30));
    // Clicking another entry while a panel is open switches straight over: entry 1 is deselected
    // and panel 2 opens, with no closing click between.
    bar.BarClick(entries[2]);
    EXPECT_FALSE(entries[1]->IsSelected());
    EXPECT_EQ(bar.GetOpenPanel(), bar.GetPanel(2));
}

struct TCount : public TCommand {
    int mRuns = 0;
    void Execute() override { ++mRuns; }
};

// A row that agrees to be held, for the tests of the start and end hold commands.
class THoldRow : public TMenuPanelItem {
public:
    bool IsHoldable() override { return true; }
};

class PanelTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // With the global clock paused, time moves only through SetTime, so a hold lasts exactly
        // as long as the test says.
        GetGlobalTime().Pause();
        SetTime(0);
        panel.Initialize(&owner, &gc, "Panel", true);
        panel.SetPanelRect(TRectangle(0, 200, 0, 100));
        panel.SetSize(TVector2(200, 100));
        panel.SetFont(font);
        row = new THoldRow;
        row->AddString("hold", font, TColour(1, 1, 1), TVector2(100, 20));
        row->SetClickCommand(&click);
        row->SetStartHoldCommand(&startHold);
        row->SetEndHoldCommand(&endHold);
        panel.AddItem(row);
        panel.ShowControl(true);
        // Brings the transforms up to date once the row is in place, since a release is judged by
        // whether the cursor is over the row.
        gc.UpdateControlTrans(true);
    }
    void TearDown() override {
        // The clock is shared by the whole program and would otherwise stay stopped for the tests
        // that follow.
        GetGlobalTime().Unpause();
        MenuTest::TearDown();
    }
    void SetTime(int ms) { GetGlobalTime().SetTime(TTime::MakeMilliSecondsFromInt(10000 + ms)); }
    // Leaves the cursor at (10, 10), inside the 100 by 20 row, so a release that follows counts as
    // over it. The local click is the message and hides the counter of that name.
    void Press() {
        gc.GetMouseState().SetFlags(TMouseState::BitClick);
        TGuiMouseClickMessage click(row, TVector2(10, 10));
        panel.EventHandler(&click);
        gc.GetMouseState().SetPosition(TVector2(10, 10));
    }
    TMenuPanel panel;
    THoldRow* row = nullptr;
    TCount click, startHold, endHold;
};

TEST_F(PanelTest, AHoldOverTheHoldTimeRunsStartOnceAndEndOnReleaseNeverTheClick) {
    Press();
    // The press makes the panel the control that follows the mouse. The tests then call
    // VirtualMouseDown and VirtualMouseUp themselves, one call standing for a frame.
    EXPECT_EQ(gc.GetMouseState().mVirtualMouseControl, &panel);
    panel.VirtualMouseDown(0);
    SetTime(750);
    panel.VirtualMouseDown(0);
    EXPECT_EQ(startHold.mRuns, 0); // not more than 750 ms yet
    SetTime(751);
    panel.VirtualMouseDown(0);
    SetTime(900);
    panel.VirtualMouseDown(0);
    // The limit is strict: 750 ms is not enough and 751 ms is. The call at 900 ms must not start
    // the hold again, so the count stays at one.
    EXPECT_EQ(startHold.mRuns, 1);
    panel.VirtualMouseUp(0);
    EXPECT_EQ(endHold.mRuns, 1);
    // Once a hold has started, the release belongs to it and runs the end command in place of the
    // click.
    EXPECT_EQ(click.mRuns, 0);
}

TEST_F(PanelTest, AShortPressRunsTheClickOnlyOverTheRow) {
    Press();
    panel.VirtualMouseDown(0);
    SetTime(300);
    panel.VirtualMouseUp(0);
    EXPECT_EQ(click.mRuns, 1);
    // The button was down for 300 ms, short of the hold time, so neither hold command may run.
    EXPECT_EQ(startHold.mRuns + endHold.mRuns, 0);
    Press();
    panel.VirtualMouseDown(0);
    // Moves the cursor far outside the 200 by 100 panel before the release. That press is dropped,
    // so the click count stays at one, and the selection icon is hidden all the same.
    gc.GetMouseState().SetPosition(TVector2(900, 700));
    panel.VirtualMouseUp(0);
    EXPECT_EQ(click.mRuns, 1);
    EXPECT_TRUE(panel.GetSelectionIcon().IsHidden());
}

struct TRun : public TCommand {
    std::function<void()> mRun;
    void Execute() override {
        // Calling an empty std::function throws, so a command without a function does nothing.
        if (mRun) mRun();
    }
};

// A row's command may remove its own row or delete the panel: the press or
// release that ran it touches neither afterwards.
TEST_F(PanelTest, ACommandThatRemovesItsRowOrThePanelEndsThePressCleanly) {
    TRun removeRow;
    // The lambda captures this and looks up row when it runs, so the same command also removes the
    // second row made below.
    removeRow.mRun = [this] { panel.RemoveItem(row, true); };
    row->SetClickCommand(&removeRow);
    Press();
    panel.VirtualMouseDown(0);
    panel.VirtualMouseUp(0);
    EXPECT_EQ(panel.GetNumItems(), 0);
    EXPECT_TRUE(panel.GetSelectionIcon().IsHidden());

    row = new THoldRow;
    row->AddString("hold", font, TColour(1, 1, 1), TVector2(100, 20));
    row->SetStartHoldCommand(&removeRow);
    panel.AddItem(row);
    Press();
    panel.VirtualMouseDown(0);
    // The clock still stood at 0 when the button was pressed, so 800 ms is past the hold time. The
    // next call runs the command and removes the row; the further call and the release then have
    // to cope without it.
    SetTime(800);
    panel.VirtualMouseDown(0);
    panel.VirtualMouseDown(0);
    panel.VirtualMouseUp(0);
    EXPECT_EQ(panel.GetNumItems(), 0);

    // Made on the heap because its own row's command deletes it. A plain row is enough here, as
    // only the click is used.
    auto* doomed = new TMenuPanel;
    doomed->Initialize(&owner, &gc, "Doomed", true);
    doomed->SetPanelRect(TRectangle(0, 200, 0, 100));
    doomed->SetSize(TVector2(200, 100));
    doomed->SetFont(font);
    auto* item = new TMenuPanelItem;
    item->AddString("close", font, TColour(1, 1, 1), TVector2(100, 20));
    TRun deletePanel;
    deletePanel.mRun = [&] {
        // The owner has to let go of the panel before it is deleted, or it would keep a pointer to
        // a dead child.
        owner.RemoveControl(doomed);
        delete doomed;
    };
    item->SetClickCommand(&deletePanel);
    doomed->AddItem(item);
    doomed->ShowControl(true);
    gc.UpdateControlTrans(true);
    gc.GetMouseState().SetFlags(TMouseState::BitClick);
    TGuiMouseClickMessage click(item, TVector2(10, 10));
    doomed->EventHandler(&click);
    gc.GetMouseState().SetPosition(TVector2(10, 10));
    doomed->VirtualMouseDown(0);
    // The click command deletes the panel inside this call, so doomed must not be used from here
    // on.
    doomed->VirtualMouseUp(0);
    // The mouse state must not go on naming the deleted panel as the control that follows the
    // mouse.
    EXPECT_EQ(gc.GetMouseState().mVirtualMouseControl, nullptr);
}

TEST(ControlClassifier, EveryTypeMakesAControlOfItsElementType) {
    // Indexed by TCSType, so the order has to match that enum. A new type needs its entry at the
    // same place; if one is left out at the end, the language fills it with zero and the compiler
    // accepts it.
    const TGuiElement::TElementType expected[eCSNumTypes] = {
        TGuiElement::eSimpleIcon,   TGuiElement::eCheckBox,     TGuiElement::eBorder,       TGuiElement::eBorderRegion,
        TGuiElement::eButton,       TGuiElement::eCheckBox,     TGuiElement::eCheckBox,     TGuiElement::eComboBox,
        TGuiElement::eDialog,       TGuiElement::eDialog,       TGuiElement::eIcon,         TGuiElement::eListBox,
        TGuiElement::eMenu,         TGuiElement::eNumberField,  TGuiElement::eRadioGroup,   TGuiElement::eScrollBar,
        TGuiElement::eScrollBar,    TGuiElement::eStatic,       TGuiElement::eTextEdit,     TGuiElement::eTrackBar,
        TGuiElement::eTrackBar,     TGuiElement::eLineGraph,    TGuiElement::eMenuBar,      TGuiElement::eMenuPanel,
        TGuiElement::eSimpleButton, TGuiElement::eFileSelector, TGuiElement::eColourPicker, TGuiElement::eControl};
    for (int t = 0; t < eCSNumTypes; ++t) {
        std::unique_ptr<TControl> control(TControlSettings::CreateControl(static_cast<TCSType>(t)));
        // ASSERT stops the test here, before the next line would use a null control.
        ASSERT_NE(control, nullptr) << t;
        EXPECT_EQ(control->GetElementType(), expected[t]) << t;
    }
    std::unique_ptr<TControl> uv(TControlSettings::CreateControl(eCSUVTrackBar));
    // eTrackBar stands in the table twice, so the element type cannot show which class was made;
    // the cast checks that.
    EXPECT_NE(dynamic_cast<TUVTrackBar*>(uv.get()), nullptr);
}

} // namespace
