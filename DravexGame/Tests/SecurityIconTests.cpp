// The security icons over networked objects and the security-ID state that
// their click opens: pictures and pulse, the shown icons, the hit test, an
// icon that lets go of itself, and where the state puts its dialog.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/SecurityIDState.h"
#include "DravexGame/GUI/SecurityIcon.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"

using namespace enttest;

namespace {

// Exercises the security icons from creation to release, together with the state that a click on
// one opens. Creating an icon enters it in a register and takes a reference to its object;
// ShowSecurityIcons also fills the shown list that the hit test searches. Update is where an icon
// notices that its object has changed network or left. The fixture writes a small image set to a
// scratch directory, so that the icons can find pictures by label.
class SecurityIconTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(37, "SecurityDesk");
        AddDescription(30, "SecurityCamera");
        mPlayer = MakeLocalPlayer();
        // The factory is registered before the bank whose rule names TImageSet, and TearDown
        // undoes this in reverse: first the bank, then the factory.
        GetResourceManager().RegisterFactory(TImageSet::mFactory);
        mRoot.WriteFile("rules.rre", "PATHRULE \"./<SecurityID.is>\" Tag=\"$1\" Type=\"TImageSet\"\n");
        // The X picture spans 0 to 0.5 across the texture and the 03 picture 0.5 to 1, so the
        // tests can tell them apart by mU1 and mU0 as well as by label.
        mRoot.WriteFile("tree/SecurityID.is", "Indicator_SecurityLink_X icons.tga 0 0 0.5 0.5 32 16\n"
                                              "Indicator_SecurityLink_03 icons.tga 0.5 0 1 0.5 32 16\n");
        mBank = GetResourceManager().AddBank(0, TResource::TName((mRoot / "tree").c_str()),
                                             TResource::TName((mRoot / "rules.rre").c_str()), true, TResource::TName());
    }
    // Icons and the state's pointer to one outlive a test unless cleared, so they go first, while
    // the pictures and objects they use still exist.
    void TearDown() override {
        DropSecurityIcons();
        GetSecurityIDState().SetIcon(nullptr);
        if (mBank) GetResourceManager().RemoveBank(mBank);
        GetResourceManager().UnregisterFactory(TImageSet::mFactory);
        TakeEvents();
        TPlayerFixture::TearDown();
    }
    TEntObject* Linked(uint32_t descriptionID, int32_t network) {
        auto* object = dynamic_cast<TEntObject*>(Make(descriptionID));
        object->AddToGame(mPlayer);
        object->SetSecurityID(network);
        return object;
    }

    TPlayer* mPlayer = nullptr;
    TScratchDir mRoot;
    TResourceBank_I* mBank = nullptr;
};

TEST_F(SecurityIconTest, ANetworkZeroIconPulsesAndTakesItsNewNetworksPictureAtItsNextUpdate) {
    ASSERT_NE(mBank, nullptr);
    // The desk creates network 3. Outside loading a camera cannot create one, so the later move to
    // 3 depends on this line.
    Linked(37, 3);
    TEntObject* camera = Linked(30, 0);
    const int32_t before = camera->GetRefCount();
    auto* icon = new TSecurityIcon(camera);
    EXPECT_EQ(camera->GetRefCount(), before + 1) << "the icon holds its object";
    EXPECT_EQ(icon->GetNetwork(), 0);
    EXPECT_EQ(icon->GetLabel(), "Indicator_SecurityLink_X");
    EXPECT_FLOAT_EQ(icon->GetUV().mU1, 0.5f);
    EXPECT_EQ(icon->GetPosition().z, 3.5f);

    // Half to full opacity over about 3.14 s; other networks are opaque.
    EXPECT_EQ(TSecurityIcon::GetPulseAlpha(0, 0), 192);
    // The times are in microseconds. The pulse starts at its middle, 192; after 785398, a quarter
    // of the period, it would be 192 + 64 = 256, which is cut to 255. After three quarters it is
    // 192 - 64 = 128.
    EXPECT_EQ(TSecurityIcon::GetPulseAlpha(0, 785398), 255) << "the crest is held at 255";
    EXPECT_EQ(TSecurityIcon::GetPulseAlpha(0, 3 * 785398), 128);
    // The time is that of the trough for network 0, so a value of 255 shows that network 3 does
    // not pulse at all.
    EXPECT_EQ(TSecurityIcon::GetPulseAlpha(3, 785398 * 3), 255);

    camera->SetSecurityID(3);
    EXPECT_EQ(icon->GetLabel(), "Indicator_SecurityLink_X") << "the picture changes at the update";
    icon->Update();
    EXPECT_EQ(icon->GetNetwork(), 3);
    EXPECT_EQ(icon->GetLabel(), "Indicator_SecurityLink_03");
    EXPECT_FLOAT_EQ(icon->GetUV().mU0, 0.5f);
    EXPECT_EQ(icon->GetAlpha(), 255);
    // This is the last reference to the icon, so it gives back its camera and leaves the register.
    icon->Release();
    EXPECT_EQ(camera->GetRefCount(), before);
    EXPECT_TRUE(TSecurityIcon::GetRegister().empty());
}

TEST_F(SecurityIconTest, TheHitTestIsStrictlyInsideAValidScreenRectangle) {
    Linked(37, 1);
    Linked(30, 1);
    // The number -1 stands for no network, so this camera gets no icon and the count below is 2.
    Linked(30, -1);
    ShowSecurityIcons();
    ASSERT_EQ(GetShownSecurityIcons().size(), 2u) << "only objects with a network";
    TSecurityIcon* second = GetShownSecurityIcons()[1];
    // The rectangle is given as left, right, top, bottom. The point (0.5, 0.25) lies inside; the
    // next four cases sit exactly on one edge each and miss, and x = 0.7 is outside altogether.
    second->SetScreenRect(TRectangle(0.4f, 0.6f, 0.2f, 0.3f), true);
    struct {
        float x, y;
        bool hit;
    } const cases[] = {{0.5f, 0.25f, true}, {0.4f, 0.25f, false}, {0.6f, 0.25f, false},
                       {0.5f, 0.2f, false}, {0.5f, 0.3f, false},  {0.7f, 0.25f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FindSecurityIconAt(TVector2(c.x, c.y)) == second, c.hit) << c.x << ", " << c.y;
    second->SetScreenRect(TRectangle(0.4f, 0.6f, 0.2f, 0.3f), false);
    EXPECT_EQ(FindSecurityIconAt(TVector2(0.5f, 0.25f)), nullptr) << "no screen rectangle, no hit";
    HideSecurityIcons();
    EXPECT_TRUE(GetShownSecurityIcons().empty());
    EXPECT_TRUE(TSecurityIcon::GetRegister().empty());
}

TEST_F(SecurityIconTest, AnIconWhoseObjectLeavesIsTakenOffTheShownListBeforeItGoes) {
    Linked(37, 1);
    TEntObject* camera = Linked(30, 1);
    ShowSecurityIcons();
    ASSERT_EQ(GetShownSecurityIcons().size(), 2u);
    TSecurityIcon* icon = GetShownSecurityIcons()[1];
    ASSERT_EQ(icon->GetObject(), camera);
    // Destroying the camera does not remove the icon at once. The icon finds out in its next
    // Update, takes itself off the shown list and releases itself.
    camera->Destroy();
    icon->Update();
    ASSERT_EQ(GetShownSecurityIcons().size(), 1u);
    // The icon is gone by now, so its pointer may be compared but no longer followed.
    EXPECT_NE(GetShownSecurityIcons()[0], icon);
    EXPECT_EQ(TSecurityIcon::GetRegister().size(), 1u);
    HideSecurityIcons(); // releases each remaining icon once
    EXPECT_TRUE(TSecurityIcon::GetRegister().empty());
}

TEST_F(SecurityIconTest, OnlyTheIconOfACameraOrTannoyOpensTheSecurityIDState) {
    TEntObject* desk = Linked(37, 1);
    TEntObject* camera = Linked(30, 1);
    auto* deskIcon = new TSecurityIcon(desk);
    deskIcon->OnClick();
    EXPECT_EQ(GetSecurityIDState().GetIcon(), nullptr);
    auto* cameraIcon = new TSecurityIcon(camera);
    cameraIcon->OnClick();
    EXPECT_EQ(GetSecurityIDState().GetIcon(), cameraIcon);
    // The state does not keep the icon alive: releasing it here ends it, and the state's pointer
    // is cleared on the way.
    cameraIcon->Release();
    EXPECT_EQ(GetSecurityIDState().GetIcon(), nullptr) << "an icon that goes is forgotten";
    deskIcon->Release();
}

// A second icon clicked while the strip is open: the open strip leaves and
// comes back for the second icon's camera (it is not emptied).
TEST_F(SecurityIconTest, ASecondIconClickedWhileTheStripIsOpenTakesItOver) {
    TEntObject* first = Linked(30, 1);
    TEntObject* second = Linked(30, 2);
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    // The controller is made current and given the default state before any click, so the default
    // state is at index 0 and the strip comes to index 1. An index of 2 at the end would mean that
    // the first strip had stayed on the stack.
    controller.PushUIState(&GetDefaultUIState(), -1);
    auto* firstIcon = new TSecurityIcon(first);
    auto* secondIcon = new TSecurityIcon(second);
    firstIcon->OnClick();
    ASSERT_EQ(GetSecurityIDState().GetIcon(), firstIcon);
    secondIcon->OnClick();
    EXPECT_EQ(GetSecurityIDState().GetIcon(), secondIcon);
    EXPECT_EQ(controller.GetUIState(-1), &GetSecurityIDState());
    EXPECT_EQ(controller.GetTopUIStateIndex(), 1) << "one strip on the stack, over the default state";
    // The order matters: the states leave the stack and the dialogs are destroyed while the
    // controller still exists, and the global pointer is cleared before the local controller goes
    // out of scope.
    controller.PopToUIState(nullptr);
    DestroyContextDialogs(); // the strip's dialog was made on this controller
    SetGameGuiController(nullptr);
    firstIcon->Release();
    secondIcon->Release();
}

TEST(SecurityIDStateTest, TheDialogGoesLeftOfTheMouseAndStaysOnTheScreenButForItsPane) {
    const TVector2 size(100.0f, 60.0f);
    const float pane = 20.0f;
    struct {
        TVector2 mouse, at;
    } const cases[] = {
        {{50.0f, 300.0f}, {0.0f, 250.0f}},      // pinned at the left edge
        {{500.0f, 0.0f}, {300.0f, -40.0f}},     // above the screen up to the pane's height
        {{500.0f, 760.0f}, {300.0f, 708.0f}},   // at the bottom edge
        {{1200.0f, 400.0f}, {1000.0f, 350.0f}}, // no right-hand limit
    };
    for (const auto& c : cases) {
        // Away from the limits the dialog lands 200 left of the mouse and 50 above it, as (1200,
        // 400) gives (1000, 350). At x = 50 the result of -150 is raised to 0; at y = 0, -50 is
        // raised to -40, twice the pane; at y = 760, 710 is lowered to 708, where the dialog's
        // height of 60 ends at 768.
        const TVector2 at = TSecurityIDState::PlaceDialog(size, pane, c.mouse);
        EXPECT_FLOAT_EQ(at.x, c.at.x) << c.mouse.x << ", " << c.mouse.y;
        EXPECT_FLOAT_EQ(at.y, c.at.y) << c.mouse.x << ", " << c.mouse.y;
    }
    // Both states answer with the same state ID though they are separate objects, so an ID alone
    // does not tell which of them is open.
    EXPECT_EQ(GetSecurityIDState().GetStateID(), GetTagContextMenuState().GetStateID());
    EXPECT_NE(static_cast<TUIState*>(&GetSecurityIDState()), static_cast<TUIState*>(&GetTagContextMenuState()));
}

} // namespace
