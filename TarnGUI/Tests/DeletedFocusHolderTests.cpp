// Controls deleted while the controller or another control still points at
// them through a focus: an open combo box or menu (the modal focus) and the
// control a shown console will give the key focus back to. The frames after
// the deletion draw and hit-test the screen as the controller array does.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include <functional>
#include <string>
#include <vector>

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/TarnInput.h"
#include "TarnGUI/Controls/ComboBox.h"
#include "TarnGUI/Controls/Console.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Controls/Menu.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

using namespace controltest;

class DeletedFocusHolderTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        mSavedScreen = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        gc.Initialize(&mCamera, &mMouse, &mBuffer);
        gc.Open();
    }
    void TearDown() override {
        gc.Close();
        TRenderStateManager::Get().SetZTest(ZCMP_LESSEQUAL);
        TRenderStateManager::Get().SetCamera(nullptr);
        TScreen::m_vScreenSize = mSavedScreen;
        ControlTest::TearDown();
    }
    // An open combo box at the top of the screen, opened by its button; the
    // controller carries out its claim as after a mouse pass.
    TComboBox* OpenCombo() {
        auto* combo = new TComboBox;
        combo->Initialize(&gc, &gc, "Combo", true);
        combo->ShowControl(true);
        combo->ShowList(false); // made by code, its list starts open (settings close it)
        TGuiButtonClickMessage click(&combo->GetButton());
        combo->EventHandler(&click);
        gc.PostProcessGuiMouse();
        return combo;
    }
    // An open drop-down menu, opened by a left click on its header.
    TMenu* OpenMenu() {
        auto* menu = new TMenu;
        menu->Initialize(&gc, &gc, "Menu", true);
        menu->ShowControl(true);
        menu->GetList().SetHidden(true);
        gc.GetMouseState().SetFlags(TMouseState::BitClick);
        TGuiMouseClickMessage click(&menu->GetHeader(), TVector2(0, 0));
        menu->EventHandler(&click);
        gc.PostProcessGuiMouse();
        return menu;
    }
    // One frame as the array runs it: marked controls go, the mouse pass
    // hit-tests at (x, y), the screen is drawn.
    void Frame(float x = 500.0f, float y = 400.0f) {
        gc.Update();
        mMouse.Poll();
        TMouseState& state = gc.GetMouseState();
        state.StartFrame(&mMouse);
        state.SetPosition(TVector2(x, y));
        gc.PreProcessGuiMouse();
        gc.PostProcessGuiMouse();
        state.EndFrame();
        gc.Render();
    }

    TVector2 mSavedScreen;
    TCamera mCamera;
    TMouse mMouse;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
};

TEST_F(DeletedFocusHolderTest, AnOpenComboOrMenuDeletedGivesUpTheModalFocus) {
    struct TCase {
        const char* mName;
        std::function<TControl*()> mOpen;
    };
    const std::vector<TCase> cases = {
        {"combo box", [this] { return static_cast<TControl*>(OpenCombo()); }},
        {"menu", [this] { return static_cast<TControl*>(OpenMenu()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TControl* open = c.mOpen();
        ASSERT_EQ(gc.GetModalFocus(), open);
        Frame();
        open->Delete();
        Frame(); // deletes it, then hit-tests and draws
        EXPECT_EQ(gc.GetModalFocus(), nullptr);
        EXPECT_TRUE(gc.GetModalStack().empty());
        Frame();
    }
}

// Counts the mouse clicks that reach it over its 100 x 100 area.
class TClickedPanel : public TControl {
public:
    TControl* GetPointOver(TVector2& point) override {
        return IsVisible() && mWorldClipRegion.IntersectI(point) ? this : nullptr;
    }
    bool EventHandler(TGuiMessage* message) override {
        if (message->GetMessageID() == TGuiMouseClickMessage::Type) ++mClicks;
        return TControl::EventHandler(message);
    }
    int mClicks = 0;
};

// An open combo box hidden with its screen (as the attract movie's states
// hide an options screen) closes and gives up the modal focus: a control
// of the next screen takes the click, through the controller's mouse pass.
TEST_F(DeletedFocusHolderTest, AnOpenComboHiddenWithItsScreenLetsTheNextScreenTakeClicks) {
    TControl screen;
    screen.Initialize(&gc, &gc, "Screen", true);
    screen.ShowControl(true);
    auto* combo = new TComboBox;
    combo->Initialize(&screen, &gc, "Combo", true);
    combo->ShowControl(true);
    combo->ShowList(false);
    TGuiButtonClickMessage open(&combo->GetButton());
    combo->EventHandler(&open);
    gc.PostProcessGuiMouse();
    ASSERT_EQ(gc.GetModalFocus(), combo);

    screen.SetHidden(true);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(gc.GetModalFocus(), nullptr);
    TClickedPanel panel;
    panel.Initialize(&gc, &gc, "Panel", true);
    panel.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(100, 100));
    panel.SetControlTrans(TVector2(450, 350), true);
    panel.ShowControl(true);
    panel.UpdateControlTrans(true);
    TVector2 at(500.0f, 400.0f);
    ASSERT_EQ(gc.GetPointOver(at), &panel) << "nothing modal: the hit test reaches the panel";
    mMouse.ScriptButton(0, true);
    Frame();
    mMouse.ScriptButton(0, false);
    Frame();
    EXPECT_GT(panel.mClicks, 0) << "the press reaches the panel";
    gc.RemoveControl(&panel);
    screen.RemoveControl(combo);
    delete combo;
    gc.RemoveControl(&screen);
}

// A menu opened under an open combo box waits on the modal stack; deleted
// there, it leaves the stack, and the combo's deletion then leaves no modal
// control at all.
TEST_F(DeletedFocusHolderTest, AStackedModalControlDeletedLeavesTheStack) {
    TComboBox* combo = OpenCombo();
    TMenu* menu = OpenMenu();
    ASSERT_EQ(gc.GetModalFocus(), menu);
    ASSERT_EQ(gc.GetModalStack().size(), 1u);
    combo->Delete();
    Frame();
    EXPECT_EQ(gc.GetModalFocus(), menu);
    EXPECT_TRUE(gc.GetModalStack().empty());
    menu->Delete();
    Frame();
    EXPECT_EQ(gc.GetModalFocus(), nullptr);
    Frame();
}

// The console remembers the key focus it took over; when that control is
// deleted while the console is shown, hiding the console leaves no key
// focus instead of handing it to the deleted control.
TEST_F(DeletedFocusHolderTest, HidingTheConsoleAfterItsSavedFocusWasDeletedLeavesNoKeyFocus) {
    auto* field = new TTextEdit;
    field->Initialize(&gc, &gc, "Field", true);
    gc.SwitchKeyFocus(nullptr, field);
    ASSERT_EQ(gc.GetKeyboardFocus(), field);
    TConsole console;
    console.Initialize(&gc, &gc, "Console", true);
    console.Show(true);
    ASSERT_EQ(gc.GetKeyboardFocus(), &console.GetInputField());

    field->Delete();
    Frame();
    console.Show(false);
    EXPECT_EQ(gc.GetKeyboardFocus(), nullptr);
    Frame();

    // Shown again over a live control, it still gives the focus back.
    auto* other = new TTextEdit;
    other->Initialize(&gc, &gc, "Other", true);
    gc.SwitchKeyFocus(nullptr, other);
    console.Show(true);
    console.Show(false);
    EXPECT_EQ(gc.GetKeyboardFocus(), other);
    other->Delete();
    Frame();
    gc.RemoveControl(&console); // it goes with the test
}

} // namespace
