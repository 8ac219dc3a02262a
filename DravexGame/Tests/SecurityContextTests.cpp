// The security context dialog's browsing through a network: wrapping at
// both ends, the desk, and the way back to the last camera or tannoy.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/Dialogs/SecurityIDDialog.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "PlayerTestSupport.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

using namespace enttest;

namespace {

// Drives the security context dialog and the security ID dialog against a local player's networks.
// Tests link desks and cameras to a network number, point a dialog at one of them with SetObject,
// and pass button clicks straight to the dialog's EventHandler. They then read back positions,
// labels and the enabled or hidden state of the buttons. TearDown empties the event queue before
// the base fixture goes, because queued events hold references to their objects.
class SecurityContextTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(37, "SecurityDesk");
        AddDescription(30, "SecurityCamera");
        mPlayer = MakeLocalPlayer();
        mDialog.Initialize(&mGui, &mGui, "SecurityContextDialog", false);
    }
    void TearDown() override {
        TakeEvents();
        TPlayerFixture::TearDown();
    }
    // AddToGame comes before SetSecurityID, so the object already belongs to mPlayer when its
    // network is set. The description must be one that Make builds as a TEntObject, as the result
    // of the cast is used at once.
    TEntity* Linked(uint32_t descriptionID, int32_t network) {
        auto* object = dynamic_cast<TEntObject*>(Make(descriptionID));
        object->AddToGame(mPlayer);
        object->SetSecurityID(network);
        return object;
    }
    // The click goes to the dialog without passing through mGui, so it arrives even when the
    // button is disabled or hidden. EventHandler is expected to return false for a button click.
    void Click(TSimpleButton& button) {
        TGuiButtonClickMessage click(&button);
        EXPECT_FALSE(mDialog.EventHandler(&click));
    }
    TEntity* Shown() { return mDialog.GetMember(mDialog.GetIndex()); }

    TPlayer* mPlayer = nullptr;
    TGuiController mGui;
    TSecurityContextDialog mDialog;
};

TEST_F(SecurityContextTest, BrowsingWrapsAtBothEndsAndReturnsToTheLastCamera) {
    // The desk takes position 0 and the cameras follow in the order of linking, so first is at 1
    // and last at 2.
    TEntity* desk = Linked(37, 1);
    TEntity* first = Linked(30, 1);
    TEntity* last = Linked(30, 1);
    mDialog.SetObject(first);
    EXPECT_EQ(mDialog.GetLayout(), TControl::TText("SecurityContext01.csb"));
    EXPECT_EQ(mDialog.GetSavedIndex(), 1);
    EXPECT_TRUE(mDialog.mFindDesk.GetEnabled());
    mDialog.SetHidden(false);
    EXPECT_TRUE(mDialog.mReturn.IsHidden());

    Click(mDialog.mPrevID);
    EXPECT_EQ(Shown(), desk);
    EXPECT_FALSE(mDialog.mFindDesk.GetEnabled()) << "the desk is no camera";
    Click(mDialog.mPrevID);
    EXPECT_EQ(Shown(), last) << "before position 0 comes the last member";
    // From position 2 the first click wraps to the desk at 0, and the second reaches first at 1.
    Click(mDialog.mNextID);
    Click(mDialog.mNextID);
    EXPECT_EQ(Shown(), first);

    // To the desk and back to the camera looked at last.
    Click(mDialog.mFindDesk);
    EXPECT_EQ(Shown(), desk);
    EXPECT_FALSE(mDialog.mReturn.IsHidden());
    // Jumping to the desk hides mFindDesk and shows mReturn, while browsing onto the desk with
    // mPrevID merely disabled mFindDesk.
    EXPECT_TRUE(mDialog.mFindDesk.IsHidden());
    Click(mDialog.mReturn);
    EXPECT_EQ(Shown(), first);
    EXPECT_TRUE(mDialog.mReturn.IsHidden());
}

TEST_F(SecurityContextTest, NetworkZeroHasNoDeskToFind) {
    TEntity* camera = Linked(30, 0);
    mDialog.SetObject(camera);
    EXPECT_EQ(mDialog.GetLayout(), TControl::TText("SecurityContextX.csb"));
    EXPECT_FALSE(mDialog.mFindDesk.GetEnabled());
    const int32_t index = mDialog.GetIndex();
    // The click reaches the handler although the button is disabled, so the handler itself must
    // leave the index alone.
    Click(mDialog.mFindDesk);
    EXPECT_EQ(mDialog.GetIndex(), index);
}

} // namespace

// --- The security ID dialog ---

namespace {

class SecurityIDDialogTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(37, "SecurityDesk");
        AddDescription(30, "SecurityCamera");
        mPlayer = MakeLocalPlayer();
        mDialog.Initialize(&mGui, &mGui, "SecurityIDDialog", false);
        // Button i is put at x = 10 * i, so a moved button shows whose place it took. This must be
        // done before RememberLayoutPositions stores the places.
        for (int i = 0; i < SecurityIDDialog::kButtons; ++i)
            mDialog.mIDSelection[i].SetControlTrans(TVector2(10.0f * float(i), 0.0f), true);
        mDialog.RememberLayoutPositions();
    }
    void TearDown() override {
        // The dialog holds a reference to its object, which has to be given back before the player
        // and the objects are torn down.
        mDialog.SetObject(nullptr);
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
    TGuiController mGui;
    SecurityIDDialog mDialog;
};

TEST_F(SecurityIDDialogTest, ExistingNetworksTakeTheFirstPositionsAndNameThePane) {
    TEntObject* camera = Linked(30, 0);
    Linked(37, 3); // a desk makes its network
    Linked(37, 5);
    // Networks and queued events hold references too, so the test compares with this count and not
    // with a fixed number.
    const int32_t before = camera->GetRefCount();
    mDialog.SetObject(camera);
    EXPECT_EQ(camera->GetRefCount(), before + 1);
    // Networks 0, 3 and 5 take remembered places 0, 1 and 2: button 3 moves to x = 10 and button 5
    // to x = 20.
    const int shown[] = {0, 3, 5};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(mDialog.mIDSelection[shown[k]].IsHidden()) << shown[k];
        EXPECT_EQ(mDialog.mIDSelection[shown[k]].GetControlTrans2D().x, 10.0f * float(k)) << shown[k];
    }
    EXPECT_TRUE(mDialog.mIDSelection[1].IsHidden());
    EXPECT_EQ(mDialog.GetPaneLabel(), "GUI_InGame_CursorMenu_SecurityLink_02");

    // The index into mIDSelection is the network number itself, wherever the button has been moved
    // to.
    TGuiButtonClickMessage click(&mDialog.mIDSelection[3]);
    EXPECT_FALSE(mDialog.EventHandler(&click));
    EXPECT_EQ(camera->GetSecurityID(), 3);
    mDialog.SetObject(nullptr);
    EXPECT_EQ(camera->GetRefCount(), before);
}

TEST_F(SecurityIDDialogTest, WithOneNetworkTheDialogHidesItself) {
    // Without a desk network 0 is the sole choice. The dialog is shown first, so that the hiding
    // must come from SetObject.
    TEntObject* camera = Linked(30, 0);
    mDialog.SetHidden(false);
    mDialog.SetObject(camera);
    EXPECT_TRUE(mDialog.IsHidden());
    EXPECT_EQ(mDialog.GetPaneLabel(), "");
}

} // namespace
