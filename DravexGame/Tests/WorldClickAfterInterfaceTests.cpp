// The interface under the player's hand, played from mouse states through
// the game controller's own frames: what a click on the interface opens,
// follows or closes leaves the mouse free, so that the next click on the
// world selects what lies under the pointer.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/GlossaryDialog.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/Dialogs/HintVideoAlerts.h"
#include "DravexGame/GUI/Dialogs/HintVideoDialog.h"
#include "DravexGame/GUI/Dialogs/HyperlinkText.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/MessageBar.h"
#include "DravexGame/GUI/Dialogs/SecurityIDDialog.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/GUI/ScreenStates.h"
#include "DravexGame/GUI/SecurityIDState.h"
#include "DravexGame/GUI/SecurityIcon.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "PlayerTestSupport.h"
#include "Platform/Win32/windows.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnBase/Files/XMLParser.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using enttest::TPlayerFixture;

// A dialog holding a marked-up page, as the objectives screen holds its
// descriptions: it keeps the targets of the links followed.
class TPageDialog : public TDialog {
public:
    bool EventHandler(TGuiMessage* message) override {
        if (const TString* target = HyperlinkTarget(message)) {
            mTargets.push_back(target->GetData());
            return false;
        }
        return TDialog::EventHandler(message);
    }
    std::vector<std::string> mTargets;
};

// The game controller with its in-game set over the "Default" state, the
// game's input, a crate of the local player on the ground in the scene and
// the camera straight down onto it: a click in the middle of the screen
// falls on the crate.
class WorldClickAfterInterfaceTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mStrings = new TStringTable;
        SetStringTable(mStrings);
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) == "case.gr2") {
                text = "Bounds=-0.5,-0.5,0,0.5,0.5,1\n";
                return true;
            }
            if (std::string(name) != "ground.gr2") return false;
            text = "Bounds=-100,-100,-1,100,100,0\n";
            return true;
        });
        for (auto [name, height] : {std::pair{"sansserif_small.fnt", 10}, {"sansserif_largest.fnt", 20}}) {
            TFont* font = new TFont;
            mFonts.push_back(font);
            font->SetMetrics(height, 2, 1);
            for (char16_t c = 32; c < 127; ++c) font->SetLetter(c, 5, TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
            TFont::RegisterFont(name, font);
        }
        mPlayer = MakeLocalPlayer();
        GetWorldGrid().CreateGrid(8, 8);
        mMadeGrid = true;
        worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Ground\nFilename=ground.gr2\n", "61051_Ground.desc");
        TEntity* ground = CreateEntity(61051, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
        ground->AddToGame(nullptr);
        mouseframetest::PutInScene(ground, "ground.gr2");
        worldtest::AddDescription(61052, "Object", "Crate");
        mCrate = CreateEntity(61052, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID());
        mCrate->AddToGame(mPlayer);
        mouseframetest::PutInScene(mCrate, "case.gr2");
        ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
        selectiontest::UseSelectionManager();
        SetGameGuiController(&mController);
        mMouse = std::make_unique<mouseframetest::TGameMouse>(mController);
        ASSERT_TRUE(mMouse->IsStarted());
        mController.CreateInGameInterface();
        // Without their layouts the set's other dialogs spread over the
        // screen, where the layouts keep the world free: out of the way.
        const TGuiElement::TChildren dialogs = *mController.GetChildren();
        for (TControl* dialog : dialogs)
            if (dialog != mController.GetMainInterfaceBar()) dialog->SetHidden(true);
        mMouse->LookDownAt(6.0f, 6.0f);
    }
    void TearDown() override {
        if (mMouse) mController.CloseInterface(true);
        mMouse.reset();
        SetGameGuiController(nullptr);
        selectiontest::EndSelectionManager();
        TScreen::Close3D();
        DestroyAllEntities();
        ReleaseWorldGrid();
        TElementClump::SetModelSource(nullptr);
        TFont::UnregisterAll();
        for (TFont* font : mFonts) font->ReleaseRef();
        ReleaseStringTable();
        TPlayerFixture::TearDown();
    }
    static TVector2 DeviceOf(TGuiElement& element) {
        const TGuiClipRegion& region = *element.GetWorldClipRegion();
        return TVector2((region.GetBL().x + region.GetTR().x) * 0.5f / TScreen::m_vScreenSize.x,
                        (region.GetBL().y + region.GetTR().y) * 0.5f / TScreen::m_vScreenSize.y);
    }
    void OpenAndCloseTheMessageHistory();
    void FollowALink();
    void FollowAGlossaryLink();
    void ShowPage(THyperlinkPage& page, const char* xml, TVector2& onLink);
    void PlaceButton(TSimpleButton& button, TControl& carrier, TVector2 at, TVector2& onButton);

    TStringTable* mStrings = nullptr;
    std::vector<TFont*> mFonts;
    TPlayer* mPlayer = nullptr;
    TEntity* mCrate = nullptr;
    TGameGuiController mController;
    std::unique_ptr<mouseframetest::TGameMouse> mMouse;
    // The pages shown, which their paragraphs' links point into.
    TXMLStringPool mPool;
    std::vector<std::unique_ptr<TXMLTag>> mDocuments;
};

// Gives the button the place (of the control that carries it) and the
// picture its layout gives it, and the device point on it, where the
// pointer meets the button's picture.
void WorldClickAfterInterfaceTest::PlaceButton(TSimpleButton& button, TControl& carrier, TVector2 at,
                                               TVector2& onButton) {
    TTexture* picture = new TTexture(4, 4);
    button.Icon().SetTexture(picture);
    picture->ReleaseRef();
    button.Icon().GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(32.0f, 32.0f));
    button.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(32.0f, 32.0f));
    carrier.SetControlTrans(at, true);
    mController.UpdateControlTrans(true);
    onButton = DeviceOf(button.Icon());
    TVector2 probe(onButton.x * TScreen::m_vScreenSize.x, onButton.y * TScreen::m_vScreenSize.y);
    ASSERT_EQ(mController.GetPointOver(probe), &button.Icon());
}

// Lays the page out from the text and gives the device point on its one
// link.
void WorldClickAfterInterfaceTest::ShowPage(THyperlinkPage& page, const char* xml, TVector2& onLink) {
    TXMLParser parser;
    parser.SetStripWhitespace(false);
    mDocuments.emplace_back(parser.Parse("page.xml", TString(xml), &mPool, nullptr));
    ASSERT_TRUE(mDocuments.back());
    page.SetPage(nullptr, mDocuments.back().get());
    mController.UpdateControlTrans(true);
    auto* text = dynamic_cast<THyperlinkText*>(page.GetChildren()->front());
    ASSERT_NE(text, nullptr);
    text->GetRenderer()->HitTest(TVector2(-1.0f, -1.0f)); // lays the text out
    ASSERT_EQ(text->GetRenderer()->GetLinkRects().size(), 1u);
    const TRectangle link = text->GetRenderer()->GetLinkRects()[0];
    const TMatrix4& world = *text->GetWorldTrans();
    onLink = TVector2((world.m[12] + (link.XMin + link.XMax) / 2) / TScreen::m_vScreenSize.x,
                      (world.m[13] + (link.YMin + link.YMax) / 2) / TScreen::m_vScreenSize.y);
}

// Two clicks on the bar's message-log button open the message history, which
// holds the interface bar's dialog modal, and close it again: the dialog
// lets go.
void WorldClickAfterInterfaceTest::OpenAndCloseTheMessageHistory() {
    MainInterfaceBarDialog* bar = mController.GetMainInterfaceBar();
    ASSERT_NE(bar, nullptr);
    TAlertHistory* history = GetLocalAlertHistory();
    ASSERT_NE(history, nullptr);
    mStrings->Insert(TResource::StrToID("EVENT_OLD"), "Old news");
    for (int i = 0; i < 3; ++i) history->AppendHistoryEntry({TGameEvent(TEventID("EVENT_OLD")), false});
    TMessageBar& messages = bar->GetMessageBar();
    messages.PopulateFromLog();
    auto* button = dynamic_cast<TSimpleButton*>(bar->GetControlByName(TControl::TText("ShowMessageLog")));
    ASSERT_NE(button, nullptr);
    TVector2 onButton;
    ASSERT_NO_FATAL_FAILURE(PlaceButton(*button, *button, TVector2(20.0f, 600.0f), onButton));

    mMouse->Click(onButton, 0);
    ASSERT_EQ(messages.GetState(), TMessageBar::StateHistory);
    EXPECT_EQ(mController.GetModalFocus(), bar);
    mMouse->Click(onButton, 0);
    EXPECT_NE(messages.GetState(), TMessageBar::StateHistory);
    EXPECT_EQ(mController.GetModalFocus(), nullptr);
}

// A link of a page, pressed and released on through the mouse pass, is
// followed, and nothing holds the mouse afterwards.
void WorldClickAfterInterfaceTest::FollowALink() {
    TPageDialog dialog;
    dialog.Initialize(&mController, &mController, "PageDialog", true);
    dialog.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(300.0f, 200.0f));
    dialog.SetControlTrans(TVector2(10.0f, 10.0f), true);
    dialog.SetHidden(false);
    THyperlinkPage page;
    page.Initialize(&dialog, &mController, "Page", true);
    page.SetSize(TVector2(300.0f, 200.0f));
    TVector2 onLink;
    ASSERT_NO_FATAL_FAILURE(ShowPage(page, "<p>Hello <a href=\"Next\">world</a></p>", onLink));

    mMouse->Click(onLink, 0);
    EXPECT_EQ(dialog.mTargets, std::vector<std::string>{"Next"});
    EXPECT_EQ(mController.GetMouseState().mVirtualMouseControl, nullptr);
    EXPECT_EQ(mController.GetMouseButtonFocus(0), nullptr);
    dialog.RemoveControl(&page);
    mController.RemoveControl(&dialog);
}

// The glossary opened on a page with a link: the link, pressed and released
// on through the mouse pass, is followed (the glossary goes to its target),
// and the glossary closed leaves nothing holding the mouse.
void WorldClickAfterInterfaceTest::FollowAGlossaryLink() {
    TGlossaryManager* glossary = mController.GetGlossary();
    ASSERT_NE(glossary, nullptr);
    glossary->ReadLines(TLibVector<const char*>{"EVENT_X,Weapons,Pistol,pistol.xml"});
    TGlossaryDialog* dialog = glossary->GetDialog();
    ASSERT_NE(dialog, nullptr);
    mController.PushUIState(&GetGlossaryUIState(), -1);
    // The dialog slides in on the real-time clock.
    for (int frame = 0; frame < 20 && dialog->GetSlideState() != SlidingDialog::SlideOpen; ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(0.1e9));
        GetRealTimeTimer().Update();
        mMouse->Frame(TVector2(0.5f, 0.5f));
    }
    ASSERT_EQ(dialog->GetSlideState(), SlidingDialog::SlideOpen);
    TVector2 onLink;
    ASSERT_NO_FATAL_FAILURE(ShowPage(dialog->GetEntry(), "<p>See the <a href=\"pistol.xml\">pistol</a></p>", onLink));

    mMouse->Click(onLink, 0);
    EXPECT_EQ(dialog->GetHistoryLength(), 1) << "the glossary went to the link's page";
    EXPECT_EQ(mController.GetMouseState().mVirtualMouseControl, nullptr);
    EXPECT_EQ(mController.GetMouseButtonFocus(0), nullptr);
    mController.PopUIState();
}

// After each use of the interface a click in the middle of the screen
// selects the crate, as it does before any.
TEST_F(WorldClickAfterInterfaceTest, AfterTheInterfaceWasUsedAWorldClickSelects) {
    const struct {
        const char* mName;
        std::function<void()> mUse;
    } cases[] = {
        {"nothing", [] {}},
        {"the message history opened and closed", [this] { OpenAndCloseTheMessageHistory(); }},
        {"a link followed", [this] { FollowALink(); }},
        {"a glossary link followed", [this] { FollowAGlossaryLink(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        GetSelectionManager()->DeselectAll();
        c.mUse();
        mMouse->Click(TVector2(0.5f, 0.5f), 0);
        EXPECT_TRUE(GetSelectionManager()->IsSelected(mCrate));
    }
}

// The strip of a camera's security icon is open when the icon of another
// camera is clicked: through the mouse pass the strip leaves and comes back
// with the second camera, in its network.
TEST_F(WorldClickAfterInterfaceTest, TwoSecurityIconClicksLeaveTheStripWithTheSecondOnesNetwork) {
    worldtest::AddDescription(61053, "SecurityCamera", "Camera");
    worldtest::AddDescription(61054, "SecurityDesk", "Desk");
    // Two networks, each founded by its desk, with a camera each.
    TEntObject* desks[2] = {};
    TEntObject* cameras[2] = {};
    for (int i = 0; i < 2; ++i) {
        desks[i] = dynamic_cast<TEntObject*>(
            CreateEntity(61054, TVector3(4.0f + 4.0f * float(i), 3.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        cameras[i] = dynamic_cast<TEntObject*>(
            CreateEntity(61053, TVector3(4.0f + 4.0f * float(i), 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        for (TEntObject* object : {desks[i], cameras[i]}) {
            ASSERT_NE(object, nullptr);
            object->AddToGame(mPlayer);
            object->SetSecurityID(i + 1);
        }
    }
    // A networked object selected shows the icons, which the effects' render
    // places over their objects: the icon of each object and the device
    // point on it.
    std::map<TEntObject*, std::pair<TSecurityIcon*, TVector2>> icons;
    auto show = [&icons] {
        ShowSecurityIcons();
        icons.clear();
        for (TSecurityIcon* icon : GetShownSecurityIcons()) {
            icon->Update();
            const TRectangle& rect = icon->GetScreenRect();
            if (icon->HasScreenRect())
                icons[icon->GetObject()] = {icon, TVector2((rect.XMin + rect.XMax) / 2, (rect.YMin + rect.YMax) / 2)};
        }
    };
    show();
    for (TEntObject* object : {cameras[0], cameras[1], desks[0]}) ASSERT_EQ(icons.count(object), 1u);
    SecurityIDDialog* strip = nullptr;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        mMouse->Click(icons[cameras[i]].second, 0);
        ASSERT_EQ(mController.GetUIState(-1), &GetSecurityIDState());
        EXPECT_EQ(GetSecurityIDState().GetIcon(), icons[cameras[i]].first);
        strip = GetSecurityIDDialog();
        ASSERT_NE(strip, nullptr);
        EXPECT_FALSE(strip->IsHidden());
        EXPECT_EQ(strip->GetObject(), cameras[i]);
    }
    EXPECT_EQ(strip->GetObject()->GetSecurityID(), 2);
    EXPECT_EQ(mController.GetTopUIStateIndex(), 1) << "one strip over the default state";
    // The icons go while the strip shows (the selection moved on): the
    // state forgets its icon, the strip keeps its camera.
    HideSecurityIcons();
    EXPECT_EQ(GetSecurityIDState().GetIcon(), nullptr);
    EXPECT_EQ(strip->GetObject(), cameras[1]);
    // A desk's icon opens nothing: its click closes the strip, as a click on
    // the world does.
    show();
    mMouse->Click(icons[desks[0]].second, 0);
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    HideSecurityIcons();
}

// The video alert icon's click opens the waiting video, which empties the
// strip, and a row of the hint-video list plays its video, which rebuilds
// the list: through the mouse pass, each control outlives its own click and
// goes at a later update.
TEST_F(WorldClickAfterInterfaceTest, TheVideoAlertIconAndAVideoRowOpenTheirVideosFromTheirClicks) {
    TGlossaryManager* glossary = mController.GetGlossary();
    THintVideoAlertContainer* strip = mController.GetHintVideoAlerts();
    ASSERT_NE(glossary, nullptr);
    ASSERT_NE(strip, nullptr);
    strip->SetHidden(false);
    glossary->ReadLines(TLibVector<const char*>{",,Video A,VideoA.md", "EV_HINT_A,Tips,Page A,a.xml,VideoA.md",
                                                ",,Video B,VideoB.md", "EV_HINT_B,Tips,Page B,b.xml,VideoB.md"});
    AddHintVideoAlert(TResource::StrToID("EV_HINT_A"));
    TVideoAlertIcon* icon = strip->GetIcon();
    ASSERT_NE(icon, nullptr);
    TVector2 onIcon;
    ASSERT_NO_FATAL_FAILURE(PlaceButton(icon->GetIcon(), *icon, TVector2(900.0f, 100.0f), onIcon));
    mMouse->Click(onIcon, 0);
    EXPECT_EQ(strip->GetIcon(), nullptr);
    EXPECT_EQ(mController.GetUIState(-1), &GetHintVideoUIState());
    mMouse->Frame(onIcon);
    EXPECT_TRUE(strip->GetChildren()->empty()) << "the strip's update deleted it";

    HintVideoDialog* screen = glossary->GetVideoDialog();
    ASSERT_NE(screen, nullptr);
    glossary->FindVideoEntry(glossary->FindEntryIDByLink(TResource::StrToID("EV_HINT_B")))->MakeKnown();
    TListBox& list = screen->GetVideoList();
    // The list's font, size and column as its layout gives them.
    list.SetFont(TControl::TText("sansserif_small.fnt"));
    list.SetSize(TVector2(200.0f, 100.0f));
    list.SetNumColumns(1);
    screen->RefreshList();
    ASSERT_EQ(list.GetNumRows(), 2);
    mController.UpdateControlTrans(true);
    TControl* row = list.GetRow(1);
    const TVector2 onRow = DeviceOf(*row);
    TVector2 probe(onRow.x * TScreen::m_vScreenSize.x, onRow.y * TScreen::m_vScreenSize.y);
    ASSERT_TRUE(row->Contains(mController.GetPointOver(probe))) << "the pointer meets the row";
    mMouse->Click(onRow, 0);
    EXPECT_EQ(screen->GetCurrentVideo(), TResource::StrToID("VideoB.md"));
    mMouse->Frame(onRow);
    EXPECT_EQ(list.GetNumRows(), 2) << "rebuilt, the current video marked";
    mController.PopToUIState(nullptr);
}

// The first opening of the glossary plays the home page's video; the
// statistics button puts its screen in the video's place, and a click on it
// again goes back to the world. The video is no longer on screen: the
// glossary button opens the glossary at its home page, as it does in a game
// loaded after the video was watched, rather than closing a video gone.
TEST_F(WorldClickAfterInterfaceTest, AVideoLeftForAnotherScreenLetsTheGlossaryButtonOpenTheGlossary) {
    TGlossaryManager* glossary = mController.GetGlossary();
    MainInterfaceBarDialog* bar = mController.GetMainInterfaceBar();
    ASSERT_NE(glossary, nullptr);
    ASSERT_NE(bar, nullptr);
    glossary->ReadLines(
        TLibVector<const char*>{",,Welcome,Welcome.md", "GLOSSARY_HOMEPAGE,Tips,Home,home.xml,Welcome.md"});
    auto button = [&](const char* name, TVector2 at, TVector2& on) {
        auto* control = dynamic_cast<TSimpleButton*>(bar->GetControlByName(TControl::TText(name)));
        ASSERT_NE(control, nullptr) << name;
        ASSERT_NO_FATAL_FAILURE(PlaceButton(*control, *control, at, on));
    };
    TVector2 onGlossary, onStatistics;
    ASSERT_NO_FATAL_FAILURE(button("GlossaryButton", TVector2(20.0f, 600.0f), onGlossary));
    ASSERT_NO_FATAL_FAILURE(button("EmpireStatsButton", TVector2(80.0f, 600.0f), onStatistics));
    mMouse->Click(onGlossary, 0);
    ASSERT_EQ(mController.GetUIState(-1), &GetHintVideoUIState());
    mMouse->Click(onStatistics, 0);
    ASSERT_EQ(mController.GetUIState(-1), &GetEmpireStatsUIState());
    mMouse->Click(onStatistics, 0);
    ASSERT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    // The video's screen slides away.
    for (int frame = 0; frame < 20 && !glossary->GetVideoDialog()->IsHidden(); ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(0.1 * 1e9));
        GetRealTimeTimer().Update();
        mMouse->Frame(onGlossary);
    }
    EXPECT_FALSE(glossary->IsOpen());
    mMouse->Click(onGlossary, 0);
    EXPECT_EQ(mController.GetUIState(-1), &GetGlossaryUIState());
    EXPECT_TRUE(glossary->IsOpen());
}

} // namespace
