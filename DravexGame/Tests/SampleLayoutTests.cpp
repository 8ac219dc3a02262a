// The sample's dialog layouts (".csb"), read through the sample's own
// resource rules: each loads without a reported problem and holds the record
// its dialog asks for; the room construction dialog makes its controls from
// its layout and lets them go with it; a broken or missing layout is
// reported by file (and line) and the dialog is still made. The image sets
// hold the pictures the game names in them.
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/GUI/LinkIconOverlay.h"
#include "DravexGame/GUI/Dialogs/EmpireStatsDialog.h"
#include "DravexGame/GUI/Dialogs/LaunchCountdown.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/RoomDialogs.h"
#include "DravexGame/Tests/GameTreeFixture.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnGUI/Framework/Settings/ListBoxSettings.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/UIState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "DravexGame/WorldMap/ActFigureParts.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TestSupport/DebugCapture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using gametree::fs::path;

// Tests run on copies under mRoot, so the one that deletes and rewrites a layout leaves the source
// data as it was. SetUp only lays the files out; each test calls Prepare itself before it asks for
// a resource, and those that read the log start their capture before that call.
class SampleLayoutTest : public gametree::TGameTreeFixture {
protected:
    // The base SetUp comes first because the copies below go under mRoot. The resource rules
    // overwrite whatever rules file is already there, so names resolve as they do in the sample.
    void SetUp() override {
        TGameTreeFixture::SetUp();
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        // A skip here returns from SetUp and the test body is not run, but GoogleTest still calls
        // TearDown, which must therefore cope with nothing having been copied or loaded.
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        mData = path(source) / "data";
        gametree::fs::copy_file(mData / "dynamicresources/config/resource.rre",
                                path(mRoot) / "dynamicresources/config/resource.rre",
                                gametree::fs::copy_options::overwrite_existing);
        // copy_file makes no directories, so the target folder has to exist before the loop.
        MakeDir("Resource");
        // The layouts and what they name: image sets and fonts.
        for (const auto& entry : gametree::fs::directory_iterator(mData / "Resource")) {
            // The comparison is case sensitive: "X.CSB" would not be copied. Textures are not
            // copied either, so a test that needs one has to put it in the texture bank itself.
            const std::string extension = entry.path().extension().string();
            if (extension == ".csb" || extension == ".is" || extension == ".fnt")
                gametree::fs::copy_file(entry.path(), path(mRoot) / "Resource" / entry.path().filename());
        }
    }
    // The shared banks go while the base fixture's state is still up, so that the next test reads
    // them again from its own tree.
    void TearDown() override {
        TControlSettingsBank::ReleaseSharedBanks();
        TGameTreeFixture::TearDown();
    }

    // Gives back the named layout with one reference that the caller must release, or null when
    // nothing was found or the resource is of another kind.
    static TControlSettingsBank* Bank(const char* name) {
        TResource* resource = GetResourceManager().GetResource(name, 0);
        auto* bank = dynamic_cast<TControlSettingsBank*>(resource);
        // A resource of the wrong type still carries the reference just taken. The caller sees
        // only null and could not release it, so it is let go here.
        if (!bank && resource) resource->ReleaseRef();
        return bank;
    }

    // The source tree, not the copies. The first test walks this folder for names but loads each
    // layout through the resource manager.
    path mData;
};

// Three passes: the named records, the flags of the saved games' list, then each ".csb" in the
// folder. The log is judged once at the end, so it covers Prepare and all the loads between.
TEST_F(SampleLayoutTest, EveryLayoutLoadsAndHoldsTheRecordItsDialogAsksFor) {
    TDebugCapture capture;
    Prepare("[State]\nStartupState=1\n");
    // A file is listed again for each further record wanted from it, as FE_LoadSave.csb is for its
    // dialog and its list. The other way round, four message box files answer to the same record,
    // GenericYesNoBox.
    const struct {
        const char* file;
        const char* record;
    } layouts[] = {
        {"mainmenu.csb", "MainMenu"},
        {"FE_NewGame.csb", "FE_NewGameDialog"},
        {"FE_Campaign.csb", "FE_CampaignDialog"},
        {"FE_Avatar.csb", "FE_AvatarDialog"},
        {"FE_LoadSave.csb", "FE_LoadSaveDialog"},
        {"FE_LoadSave.csb", "m_SaveList"},
        {"FE_LoadingScreen.csb", "FE_LoadingScreen"},
        {"FE_GenericYesNoBox.csb", "GenericYesNoBox"},
        {"genericmessagebox.csb", "GenericYesNoBox"},
        {"gamemessagebox.csb", "GenericYesNoBox"},
        {"TutorialBox.csb", "GenericYesNoBox"},
        {"maininterfacebar.csb", "MainInterfaceBarDialog"},
        {"maininterfacebar.csb", "Alert[2]"},
        {"launch.csb", "LaunchDialog"},
        {"countdown.csb", "CountdownDialog"},
        {"henchmanpane.csb", "HenchmanPane"},
        {"RoomConstruction.csb", "RoomConstructionDialog"},
        {"RoomConstruction.csb", "Forward"},
        {"itemlistpane.csb", "ItemListPane"},
        {"Glossary.csb", "GlossaryDialog"},
        {"consoledialog.csb", "ConsoleDialog"},
        {"logwindow.csb", "LogWindow"},
        {"EntitySettings_NewAlertBase.csb", "EntitySettings_NewAlertBaseDialog"},
        {"EntitySettings_CharacterStatus.csb", "EntitySettings_CharacterStatusDialog"},
        {"EntitySettings_Base2.csb", "EntitySettings_Base2Dialog"},
        {"RadioBroadcast.csb", "RadioBroadcastDialog"},
        {"VideoAlertIcon.csb", "VideoAlertIcon"},
        {"VideoAlertIcon.csb", "HintVideoAlertContainer"},
        {"InGameMovieWindow.csb", "MovieWindowDialog"},
        {"cutscene.csb", "CutScene"},
        {"HintVideo.csb", "HintVideoDialog"},
    };
    for (const auto& layout : layouts) {
        TControlSettingsBank* bank = Bank(layout.file);
        // Fatal, since the bank is used on the next line; a record not found is only an EXPECT, so
        // the remaining layouts still get their turn.
        ASSERT_NE(bank, nullptr) << layout.file;
        // Records are found by the ID made from the whole name, so "Alert[2]" is looked up as
        // plain text, brackets included, and not as an index.
        EXPECT_NE(bank->GetSettingsWithIDs(TResource::StrToID(layout.record), 0), nullptr)
            << layout.file << ": " << layout.record;
        bank->ReleaseRef();
    }
    // The saved games' list opens a name for typing on a second click on
    // the selected row.
    TControlSettingsBank* loadSave = Bank("FE_LoadSave.csb");
    ASSERT_NE(loadSave, nullptr);
    // The settings are used while the bank's reference is held, so the bank is released only after
    // the last look at saveList.
    auto* saveList = dynamic_cast<TCSListBox*>(loadSave->GetSettingsWithIDs(TResource::StrToID("m_SaveList"), 0));
    ASSERT_NE(saveList, nullptr);
    // Tests the one bit; the layout may set other list flags without failing here.
    EXPECT_TRUE(saveList->mListFlags & TCSListBox::eSelectRow);
    EXPECT_EQ(saveList->mColumns, 2);
    loadSave->ReleaseRef();
    // Every layout of the sample, and the shared banks, load cleanly.
    ASSERT_NE(TControlSettingsBank::GetSharedBank(TControlSettingsBank::eDefaultsBank), nullptr);
    // Nothing is released for the two shared banks here, since TearDown drops them.
    ASSERT_NE(TControlSettingsBank::GetSharedBank(TControlSettingsBank::eStyleBank), nullptr);
    for (const auto& entry : gametree::fs::directory_iterator(mData / "Resource")) {
        // The same case sensitive test as in SetUp, so each name that gets past it was also
        // copied.
        if (entry.path().extension() != ".csb") continue;
        // The temporary path from filename() lives until the end of this statement, so the pointer
        // from c_str() holds for the whole call.
        TControlSettingsBank* bank = Bank(entry.path().filename().c_str());
        EXPECT_NE(bank, nullptr) << entry.path();
        if (bank) bank->ReleaseRef();
    }
    EXPECT_FALSE(capture.Has("Error in")) << capture.Text();
    EXPECT_FALSE(capture.Has("not found")) << capture.Text();
}

// The link overlay's, the minion panel's and the security selectors' image
// sets hold the pictures the game names in them.
TEST_F(SampleLayoutTest, TheLinkAndTrainingImageSetsHoldThePicturesTheGameNames) {
    Prepare("[State]\nStartupState=1\n");
    const struct {
        const char* file;
        // An empty list means the names worked out from the minion classes below, as for
        // TrainingIcons.is.
        std::vector<std::string> pictures;
    } sets[] = {
        {"LinkIcons.is",
         {"Indicator_LinkObject_A_01", "Indicator_LinkArrowHead_B_01", "Indicator_LinkArrowShaft_A_01",
          "Indicator_LinkArrowCorner_A_01", "Indicator_LinkArrow_3way_A_01", "Indicator_LinkArrow_4Way_A_01"}},
        {"TrainingIcons.is", {}},
        {"ItemListPane.is",
         {"GUI_InGame_Select_SecurityLink_X", "GUI_InGame_Select_SecurityLink_01",
          "GUI_InGame_Select_SecurityLink_08"}},
    };
    // Built from the game's own class table, so a class added there is checked without touching
    // this test. Each name is the class's training icon with "O" added; the henchman class is left
    // out.
    std::vector<std::string> training;
    for (int32_t index = 0; index < kMinionClassCount; ++index)
        if (index != MinionClassHenchman) training.push_back(std::string(GetMinionClassTrainingIcon(index)) + "O");
    for (const auto& set : sets) {
        TResource* resource = GetResourceManager().GetResource(set.file, 0);
        auto* images = dynamic_cast<TImageSet*>(resource);
        ASSERT_NE(images, nullptr) << set.file;
        for (const std::string& picture : set.pictures.empty() ? training : set.pictures)
            EXPECT_NE(images->GetLabelID(picture.c_str()), TImageSet::NotFound) << set.file << ": " << picture;
        // images is the same object seen through another type, so one release through resource
        // settles the one reference taken.
        resource->ReleaseRef();
    }
}

// The link overlay looks its pictures up once, when it is made: each quad
// it draws takes the picture's rectangle and texture from the set.
TEST_F(SampleLayoutTest, TheLinkOverlayTakesEachPicturesRectangleAndTextureFromItsSet) {
    // Prepare has to come before the overlay is made: the overlay does its lookups in its
    // constructor, and later resources would not reach it.
    Prepare("[State]\nStartupState=1\n");
    TResource* resource = GetResourceManager().GetResource("LinkIcons.is", 0);
    auto* images = dynamic_cast<TImageSet*>(resource);
    ASSERT_NE(images, nullptr);
    TLinkIconOverlay overlay;
    // Indexed directly by the picture number in the loop below, so the order must match the
    // enumerators from PicMarker to Pic4Way. A picture added between them needs its name at the
    // same place here.
    const char* names[] = {"Indicator_LinkObject_A_01",     "Indicator_LinkArrowHead_B_01",
                           "Indicator_LinkArrowShaft_A_01", "Indicator_LinkArrowCorner_A_01",
                           "Indicator_LinkArrow_3way_A_01", "Indicator_LinkArrow_4Way_A_01"};
    for (int32_t picture = TLinkIconOverlay::PicMarker; picture <= TLinkIconOverlay::Pic4Way; ++picture) {
        const TImageRecord& record = images->GetImageRecord(images->GetLabelID(names[picture]));
        const TLinkIconOverlay::TPictureLook& look = overlay.GetPictureLook(picture);
        EXPECT_EQ(look.mTextureID, record.mTextureID) << names[picture];
        // Without this, a record and a look that both had texture 0 would count as a match.
        EXPECT_NE(look.mTextureID, 0u) << names[picture];
        // One edge on each axis is compared, XMin here and YMax next, which is enough to notice a
        // rectangle taken from another picture at a different place.
        EXPECT_EQ(look.mUVRect.XMin, record.mUVRect.XMin) << names[picture];
        EXPECT_EQ(look.mUVRect.YMax, record.mUVRect.YMax) << names[picture];
    }
    // No picture: the arrowhead's rectangle, untextured.
    EXPECT_EQ(overlay.GetPictureLook(TLinkIconOverlay::PicNone).mUVRect.XMax,
              overlay.GetPictureLook(TLinkIconOverlay::PicArrowHead).mUVRect.XMax);
    resource->ReleaseRef();
}

TEST_F(SampleLayoutTest, TheRoomConstructionDialogMakesItsControlsFromItsLayout) {
    TDebugCapture capture;
    Prepare("[State]\nStartupState=1\n");
    // On the heap so that the test chooses when the dialog goes: after the last use of price,
    // which points at a control the dialog owns.
    auto* dialog = new RoomConstructionDialog;
    dialog->Initialize(nullptr, nullptr, TControl::TText("RoomConstructionDialog"), false);
    EXPECT_TRUE(dialog->IsHidden()) << "out of sight until its mode slides it in";
    // The cast covers two things at once: it gives null both when no control has the name and when
    // the control is not a button.
    EXPECT_NE(dynamic_cast<TSimpleButton*>(dialog->GetControlByName("Forward")), nullptr);
    EXPECT_NE(dynamic_cast<TSimpleButton*>(dialog->GetControlByName("Cancel")), nullptr);
    auto* price = dynamic_cast<TStatic*>(dialog->GetControlByName("CostPerUnit"));
    ASSERT_NE(price, nullptr);
    // The price reads "$0" straight after Initialize, before the test has chosen any room.
    EXPECT_STREQ(price->GetString().GetData(), "$0");
    EXPECT_NE(dialog->GetControlByName("Forward")->GetControlTrans().x, 0.0f) << "placed by its block";
    EXPECT_FALSE(capture.Has("Error in")) << capture.Text();
    // The controls it made go with it (the leak check sees any left).
    delete dialog;
}

// The statistics graph takes its size and each series' line picture from
// the layout; the glossary hot spots their events from their tooltip IDs.
TEST_F(SampleLayoutTest, TheStatisticsScreenTakesItsGraphAndHotSpotsFromItsLayout) {
    TDebugCapture capture;
    Prepare("[State]\nStartupState=1\n");
    EmpireStatsDialog dialog;
    dialog.Initialize(nullptr, nullptr, TControl::TText("m_pEmpireStats"), false);
    // Both sizes are whole numbers that a float holds exactly, so plain equality will do. The
    // series check below allows 0.001, far less than the 1/11 (about 0.091) between neighbouring
    // digits; series 0 is expected at 1/11, series 1 at 2/11.
    EXPECT_EQ(dialog.GetGraph().GetSize(), TVector2(600.0f, 300.0f));
    EXPECT_FLOAT_EQ(dialog.GetGraph().GetLineThickness(), 2.0f);
    // Series i draws "Numbers_Small_<i + 1>": u from (i + 1) / 11.
    for (int i = 0; i < TStatsGraph::kSeries; ++i)
        EXPECT_NEAR(dialog.GetGraph().GetSeriesUV(i).mLeft, float(i + 1) / 11.0f, 1e-3f) << i;
    // Events are compared by the ID made from their name, and the index counts: hot spot 0 must
    // lead to the new rooms entry and hot spot 1 to the island welcome.
    EXPECT_EQ(dialog.GetHotSpot(0).GetEvent().mID, TEventID("EVENT_NEW_ROOMS").mID);
    EXPECT_EQ(dialog.GetHotSpot(1).GetEvent().mID, TEventID("EVENT_ISLAND_WELCOME").mID);
    // Narrower than a bare "Error in": only problems reported against this layout fail the test.
    EXPECT_FALSE(capture.Has("Error in empirestats.csb")) << capture.Text();
}

// The bar's counts are drawn with the digits of "Numbers_Small.is"; a dead
// avatar switches the cash to the other style.
TEST_F(SampleLayoutTest, TheBarDrawsItsCountsWithTheSmallDigits) {
    TDebugCapture capture;
    Prepare("[State]\nStartupState=1\n");
    MainInterfaceBarDialog bar;
    bar.Initialize(nullptr, nullptr, TControl::TText("m_pMainInterfaceBar"), false);
    // The second argument tells whether the avatar is alive; it picks the style and leaves the
    // amount alone.
    bar.SetCash(1500, true);
    bar.SetMinionCount(7);
    bar.SetHenchmanCount(2);
    // The log line looked for further down names all three counts, so the setters have to come
    // first.
    bar.LogNumbers();
    // Display 0 is the cash, 1 the minions and 2 the henchmen.
    EXPECT_EQ(bar.GetShownDigits(0), "1500");
    EXPECT_EQ(bar.GetShownDigits(1), "7");
    EXPECT_EQ(bar.GetShownDigits(2), "2");
    TResource* resource = GetResourceManager().GetResource("Numbers_Small.is", 0);
    auto* numbers = dynamic_cast<TImageSet*>(resource);
    ASSERT_NE(numbers, nullptr);
    // Units first: 0, 0, 5, 1.
    const int digits[4] = {0, 0, 5, 1};
    for (int i = 0; i < 4; ++i) {
        // The set is read with two images to a digit, so digit d in the first style is image 2 *
        // d. For 1500, icons 0 and 1 take image 0, icon 2 (the 5) takes image 10 and icon 3 (the
        // 1) takes image 2.
        const TImageRecord& record = numbers->GetImageRecord(2 * digits[i]);
        EXPECT_FLOAT_EQ(bar.GetDigitIcon(0, i).GetUVRect().mLeft, record.mUVRect.XMin) << i;
    }
    // Icon 4 is the ten thousands place, which 1500 does not reach.
    EXPECT_TRUE(bar.GetDigitIcon(0, 4).IsHidden()) << "no leading zeros";
    // The same amount again with only the flag changed, so the new style can come from nothing but
    // the avatar's death.
    bar.SetCash(1500, false);
    EXPECT_EQ(bar.GetNumberDisplay(0).GetStyle(), 1) << "a dead avatar's cash";
    EXPECT_TRUE(capture.Has("Bar: cash 1500, minions 7, henchmen 2")) << capture.Text();
    EXPECT_FALSE(capture.Has("Error in maininterfacebar.csb")) << capture.Text();
    resource->ReleaseRef();
}

// The countdown draws its minutes and seconds with the digits of
// "Numbers_Big.is", leading zeros kept: 61.5 s left show 01:01.
TEST_F(SampleLayoutTest, TheCountdownDrawsItsMinutesAndSecondsWithTheBigDigits) {
    TDebugCapture capture;
    Prepare("[State]\nStartupState=1\n");
    // The controller must be in place, and hold the timer, before the dialog is made and updated.
    TGameGuiController controller;
    SetGameGuiController(&controller);
    // Time left is given as negative milliseconds. 61500 ms is 61 whole seconds, thus 1 minute and
    // 1 second; the odd half second is dropped, as rounding up would show 01:02.
    controller.SetCountdownObjects(nullptr, new TCTimerATNResource(false, -61500));
    {
        // The inner block ends the dialog before the countdown objects are cleared and the
        // controller is unset, so it never outlives what it draws from.
        CountdownDialog countdown;
        countdown.Initialize(nullptr, nullptr, TControl::TText("m_pCountdownDialog"), false);
        countdown.Update();
        EXPECT_EQ(countdown.GetMinuteDisplay().GetDrawnText(), "01");
        EXPECT_EQ(countdown.GetSecondDisplay().GetDrawnText(), "01");
        TResource* resource = GetResourceManager().GetResource("Numbers_Big.is", 0);
        auto* numbers = dynamic_cast<TImageSet*>(resource);
        ASSERT_NE(numbers, nullptr);
        // Eleven images make one style, and the styles of a digit lie side by side, so digit d in
        // the first style is image styles * d. With two styles, digit 1 would be image 2.
        const int styles = numbers->GetNumImages() / 11;
        // With fewer than eleven images styles would be 0, each index below would come out as 0,
        // and the comparison would prove nothing.
        ASSERT_GT(styles, 0);
        // Position 0 is the units: 1, then the leading 0.
        const struct {
            const char* name;
            int digit;
        } icons[] = {{"LaunchMins[0]", 1}, {"LaunchMins[1]", 0}, {"LaunchSecs[0]", 1}, {"LaunchSecs[1]", 0}};
        for (const auto& icon : icons) {
            auto* shown = dynamic_cast<TSimpleIcon*>(countdown.GetControlByName(TControl::TText(icon.name)));
            ASSERT_NE(shown, nullptr) << icon.name;
            // Unlike the bar's counts, a leading zero has to stay visible here.
            EXPECT_FALSE(shown->IsHidden()) << icon.name;
            EXPECT_FLOAT_EQ(shown->GetUVRect().mLeft, numbers->GetImageRecord(styles * icon.digit).mUVRect.XMin)
                << icon.name;
        }
        resource->ReleaseRef();
    }
    controller.SetCountdownObjects(nullptr, nullptr);
    // The controller is a local of this test, so the global pointer must be cleared before it goes
    // out of scope.
    SetGameGuiController(nullptr);
    EXPECT_FALSE(capture.Has("Error in countdown.csb")) << capture.Text();
}

// The bar laid out from the sample: a right click on "HenchmenButton",
// through the controller's mouse pass, selects the local player's henchmen
// in turn and leaves the camera where it is; a left click flies to the next.
TEST_F(SampleLayoutTest, ARightClickOnTheHenchmenButtonSelectsTheNextHenchmanAndKeepsTheCamera) {
    Prepare("[State]\nStartupState=1\n");
    // The screen size is a global shared with other tests; this copy is what the undo step puts
    // back.
    const TVector2 screen = TScreen::m_vScreenSize;
    TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
    enttest::EnsureFullLocalPlayer();
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    enttest::TTextSource text("ObjType=Henchman\n");
    // The number at the front of the file name is the ID under which CreateEntity finds the
    // description below. The test owns the description: the undo step takes it out of the table
    // and deletes it.
    TEntityDescription* description = ReadEntityDescription(text.Filter(), "88150_Test.desc");
    ASSERT_NE(description, nullptr);
    GetEntityDescriptions()->Insert(description);
    std::vector<TEntity*> henchmen;
    for (float x : {4.0f, 12.0f}) {
        henchmen.push_back(CreateEntity(88150, TVector3(x, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        // Added for the local player, because the button goes through that player's henchmen only.
        henchmen.back()->AddToGame(local);
    }
    selectiontest::UseSelectionManager();
    // The controller is given pointers to the mouse and the buffer, and the buffer one to the
    // keyboard. Locals are destroyed in reverse order, so each is declared before whatever points
    // to it.
    TMouse mouse;
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    TGameGuiController controller;
    controller.Initialize(nullptr, &mouse, &buffer);
    controller.Open();
    controller.SetFrontEndMode(false);
    SetGameGuiController(&controller);
    // Undone however the test ends.
    struct TUndo {
        std::function<void()> mUndo;
        // Runs on a failed ASSERT too, since that simply returns from the test. The function
        // refers to locals by reference, which works because they are declared earlier and so are
        // destroyed later.
        ~TUndo() { mUndo(); }
    } undo{[&] {
        SetLevelInPlay(false);
        controller.PopToUIState(nullptr);
        controller.Close();
        SetGameGuiController(nullptr);
        selectiontest::EndSelectionManager();
        // Entities go before the description they were created from; the other way round they
        // would be left with a deleted one.
        DestroyAllEntities();
        GetEntityDescriptions()->Remove(description);
        delete description;
        TTexBank::RemoveAll();
        TScreen::m_vScreenSize = screen;
    }};
    controller.PopToUIState(nullptr);
    controller.PushUIState(&GetDefaultUIState(), -1);
    // The sample holds no pictures' textures: a blank one stands in for the
    // bar's, as the icons are hit only where they show a texture.
    TResource* images = GetResourceManager().GetResource("MainInterfaceBar.is", 0);
    auto* set = dynamic_cast<TImageSet*>(images);
    ASSERT_NE(set, nullptr);
    // The ID is copied out as a plain number, so the image set can be released before the texture
    // is filed under it.
    const uint32_t textureID = set->GetImageRecord(set->GetLabelID("Bar_Henchmen_O")).mTextureID;
    images->ReleaseRef();
    TTexture* texture = TTextureUtils::CreateBlank(4, 4);
    TTexBank::AddTex(textureID, texture);
    // Gives up the test's own reference; the texture bank keeps the blank until the undo step
    // empties it.
    texture->ReleaseRef();
    SetLevelInPlay(true);
    // The bar is fetched only after an Update with the level in play, and the test stops if there
    // is none by then.
    controller.Update();
    MainInterfaceBarDialog* bar = controller.GetMainInterfaceBar();
    ASSERT_NE(bar, nullptr);
    auto* button = dynamic_cast<TSimpleButton*>(bar->GetControlByName(TControl::TText("HenchmenButton")));
    ASSERT_NE(button, nullptr);
    const TGuiClipRegion& region = *button->GetWorldClipRegion();
    // The middle of the button's clip region: corners (100, 60) and (140, 100) would give (120,
    // 80). Working it out from the region keeps the test going when the layout moves the button.
    const TVector2 onButton((region.GetBL().x + region.GetTR().x) * 0.5f, (region.GetBL().y + region.GetTR().y) * 0.5f);
    // A copy, so that onButton stays as it is whatever GetPointOver does with its argument.
    TVector2 probe = onButton;
    ASSERT_EQ(button->GetPointOver(probe), &button->Icon()) << "the layout puts the button where the pointer goes";
    // Plays one mouse frame in the order the controller expects: script and poll the device, start
    // the state's frame from it, process, end the frame. The position is set after StartFrame so
    // that it replaces the device's own. The parameter button is a mouse button number and hides
    // the control of the same name.
    auto frame = [&](int button, bool down) {
        mouse.ScriptButton(button, down);
        mouse.Poll();
        TMouseState& state = controller.GetMouseState();
        state.StartFrame(&mouse);
        state.SetPosition(onButton);
        controller.ProcessGuiMouse();
        state.EndFrame();
    };
    // Press and release fall in separate frames, so the controller sees the button go down and
    // then come up.
    auto click = [&](int button) {
        frame(button, true);
        frame(button, false);
    };
    // The button steps through henchmen in the order of the entity table, which need not be the
    // order of creation. The expected order is therefore read from the table, leaving out entities
    // this test did not make.
    std::vector<TEntity*> order;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (std::find(henchmen.begin(), henchmen.end(), entity) != henchmen.end()) order.push_back(entity);
    });
    ASSERT_EQ(order.size(), 2u);
    GetGameCamera().SetView(TVector3(0.0f, -10.0f, 10.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    // Button 1 is the right one. The third click must come back to order[0], which shows that the
    // round starts again after the last henchman.
    for (TEntity* expected : {order[0], order[1], order[0]}) {
        click(1);
        EXPECT_EQ(GetFirstSelectedEntity(), expected);
        EXPECT_NE(GetGameCamera().GetMode(), TGameCamera::ModeFly) << "a right click keeps the camera";
    }
    // The selection stands at order[0] after the round, so a left click must move on to order[1].
    click(0);
    EXPECT_EQ(GetFirstSelectedEntity(), order[1]);
    EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFly) << "a left click flies to the henchman";
}

// The selection's floor marks with the sample's indicator pictures, drawn by
// the selection manager's frame: a selected desk whose only hotspot faces a
// wall is outlined with set 11's picture; a selected line sensor with set
// 10's, on its own square and on the square its beam reaches.
TEST_F(SampleLayoutTest, ASelectedObjectsMarksShowWhetherItCanBeUsedAndASensorsBeamEnd) {
    Prepare("[State]\nStartupState=1\n");
    GetWorldGrid().CreateGrid(8, 8);
    // Any model name gets the same box, one unit wide, deep and high, so desk.gr2 and beam.gr2
    // need no files. The source is global and is reset in the undo step.
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Bounds=-0.5,-0.5,0,0.5,0.5,1\n";
        return true;
    });
    std::vector<TEntityDescription*> descriptions;
    // Reads a description from text as if it were a file, files it under the number that starts
    // the name, and keeps the pointer so that the undo step can remove and delete it.
    auto describe = [&](const std::string& text, const char* file) {
        enttest::TTextSource source(text);
        descriptions.push_back(ReadEntityDescription(source.Filter(), file));
        EXPECT_NE(descriptions.back(), nullptr) << file;
        if (descriptions.back()) GetEntityDescriptions()->Insert(descriptions.back());
    };
    // The desk's one interaction slot uses the hotspot "Front", two units along y. From square (2,
    // 2) that point falls on (2, 3), which is made solid below, so nobody can reach the desk to
    // use it.
    describe("ObjType=Object\nObjName=Desk\nFilename=desk.gr2\nHotspot\nHotspotName=Front\nHotspotPosition=0,2,0\n"
             "---\nHealth=10\n---\n---\nNumInteractionSlots=1\nInteractionReason=UsingObject\nHotspotName=Front\n",
             "88160_Desk.desc");
    describe("ObjType=Sensor\nObjName=Beam\nFilename=beam.gr2\n---\n---\n---\nSensorType=Line\n", "88161_Beam.desc");
    TWorldGuiController controller{true};
    controller.SetFrontEndMode(false);
    SetGameGuiController(&controller);
    TSelectionManager& selection = selectiontest::UseSelectionManager();
    // Looking down on the grid, whose camera culls the marks.
    GetGameCamera().SetView(TVector3(8.0f, 6.0f, 24.0f), TVector3(8.0f, 6.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    struct TUndo {
        std::function<void()> mUndo;
        ~TUndo() { mUndo(); }
    } undo{[&] {
        selectiontest::EndSelectionManager();
        SetGameGuiController(nullptr);
        // Entities go before their descriptions, and the grid goes last because the placed objects
        // hold pointers to its squares.
        DestroyAllEntities();
        for (TEntityDescription* description : descriptions) {
            GetEntityDescriptions()->Remove(description);
            delete description;
        }
        TElementClump::SetModelSource(nullptr);
        ReleaseWorldGrid();
    }};
    // Puts an object on the middle of a square without the game's own placing, so the covered
    // square is entered by hand, before the object joins the game. It belongs to no player.
    auto place = [](uint32_t description, int column, int row) {
        TGridTile* square = GetWorldGrid().GetTile(column, row);
        TEntity* entity = CreateEntity(description, square->mCentre, kIdentityOrientation, NewEntityID());
        auto* object = dynamic_cast<TEntObject*>(entity);
        EXPECT_NE(object, nullptr);
        object->GetCoveredTiles().push_back(square);
        object->AddToGame(nullptr);
        auto* clump = static_cast<TElementClump*>(object->GetClump());
        // The clump may already be in the scene by now; the test for that keeps it from being
        // added twice.
        if (clump && !GetWorldGrid().IsInScene(clump)) GetWorldGrid().AddToScene(clump);
        return object;
    };
    // Both squares are made solid before anything is placed, and the flag is or-ed in so that the
    // squares' other flags stay.
    GetWorldGrid().GetTile(2, 3)->mFlags |= TileFlagSolid; // in front of the desk
    GetWorldGrid().GetTile(5, 6)->mFlags |= TileFlagSolid; // where the beam ends
    TEntObject* desk = place(88160, 2, 2);
    auto* beam = dynamic_cast<TEntSensor*>(place(88161, 5, 1));
    ASSERT_NE(beam, nullptr);
    TGridTile* reach = beam->GetLineEndTile();
    ASSERT_NE(reach, nullptr);
    // If the beam ended on its own square, the two marks expected at the end could not be told
    // apart.
    ASSERT_NE(reach, GetWorldGrid().GetTile(5, 1));

    TResource* resource = GetResourceManager().GetResource("GUIIndicators.is", 0);
    auto* pictures = dynamic_cast<TImageSet*>(resource);
    ASSERT_NE(pictures, nullptr);
    // Returns the rectangle by value, so blocked and usable stay good after the image set is
    // released.
    auto uvOf = [&](const char* name) { return pictures->GetUVRect(pictures->GetLabelID(name)); };
    const TRectangle blocked = uvOf("Indicator_Selection_Object_4sides_B_01");
    const TRectangle usable = uvOf("Indicator_Selection_Object_4sides_A_01");
    resource->ReleaseRef();
    // The marks are told apart by where their picture starts in the texture; with equal tops the
    // check inside marks could pass with the wrong outline.
    ASSERT_NE(blocked.YMin, usable.YMin) << "the sample's two outlines differ";
    // The marks of one frame: each quad's square and whether it shows the
    // picture.
    auto marks = [&](TEntity* selected, const TRectangle& picture) {
        // Selects the one object, runs the selection manager's frame and reads the quads before
        // they are drawn. The Render ahead of it clears what an earlier frame left, and the one
        // after it leaves the batch empty for the next call.
        selectiontest::SelectOnly(selected);
        TSpriteFactory3D& batch = GetIndicatorBatch();
        batch.Render();
        selection.Process();
        std::vector<TGridTile*> squares;
        for (const TSpriteFactory3D::TQuad& quad : batch.GetQuads()) {
            // Each quad must start at the picture's corner, so a single mark with the other
            // outline fails the test even when the squares are right.
            EXPECT_FLOAT_EQ(quad.mUV.mU0, picture.XMin);
            EXPECT_FLOAT_EQ(quad.mUV.mV0, picture.YMin);
            squares.push_back(WorldToTile(quad.mPosition));
        }
        batch.Render();
        return squares;
    };
    EXPECT_EQ(marks(desk, blocked), std::vector<TGridTile*>{GetWorldGrid().GetTile(2, 2)});
    // The vectors must match in number and order: the sensor's own square first, then the beam's
    // end. The extra parentheses keep the macro from splitting its arguments at the comma inside
    // the braces.
    EXPECT_EQ(marks(beam, usable), (std::vector<TGridTile*>{GetWorldGrid().GetTile(5, 1), reach}));
}

TEST_F(SampleLayoutTest, ABrokenOrMissingLayoutIsReportedAndTheDialogIsStillMade) {
    const struct {
        const char* text; // null: no file at all
        const char* report;
    } cases[] = {
        {"Type=Dialog\nName=RoomConstructionDialog\n---\nSize=320,128\n---\nType=Buton\nName=Forward\n"
         "Parent=RoomConstructionDialog\n---\n",
         "RoomConstruction.csb at line 6: unknown settings type 'Buton'"},
        {"Type=Dialog\nName=RoomConstructionDialog\n---\nSize=320,128\n---\nType=SimpleButton\nName=Forward\n"
         "Parent=RoomConstructionDialg\n---\n",
         "RoomConstruction.csb at line 6: the parent 'RoomConstructionDialg' of 'Forward' is not defined"},
        {nullptr, "Error in RoomConstruction.csb: no such layout; 'RoomConstructionDialog' keeps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // The first pass removes the sample's copy, later ones what the pass before wrote.
        // Removing a file that is not there is no error.
        gametree::fs::remove(path(mRoot) / "Resource/RoomConstruction.csb");
        if (c.text) Write("Resource/RoomConstruction.csb", c.text);
        // A new capture for each pass, begun before Prepare, so that a report from an earlier case
        // cannot satisfy this one.
        TDebugCapture capture;
        Prepare("[State]\nStartupState=1\n");
        {
            // The dialog lives in its own block because it has to be gone before the application
            // is shut down below.
            RoomConstructionDialog dialog;
            dialog.Initialize(nullptr, nullptr, TControl::TText("RoomConstructionDialog"), false);
            // Holds in all three cases: the control has an unknown type, an undefined parent, or
            // no layout to come from.
            EXPECT_EQ(dialog.GetControlByName("Forward"), nullptr);
        }
        EXPECT_TRUE(capture.Has(c.report)) << capture.Text();
        // Each pass calls Prepare again, so the application it set up is taken down here.
        // Otherwise the next case could be answered from a layout already loaded.
        mApplication->ApplicationShutdown();
        delete mApplication;
        // Cleared so that the fixture's TearDown does not meet a deleted application after the
        // last pass.
        mApplication = nullptr;
        TControlSettingsBank::ReleaseSharedBanks();
    }
}

} // namespace

// An act's objective icon shows the picture its objective's link file names,
// without the trailing "_"; a name the task set lacks leaves it blank.
TEST_F(SampleLayoutTest, AnActsObjectiveIconTakesItsPictureFromTheTaskSetOrStaysBlank) {
    Prepare("[State]\nStartupState=1\n");
    // Two underscores at the end, and both must go; the one inside the name stays.
    EXPECT_EQ(ObjectiveIconName("MinionTask_Mission__"), "MinionTask_Mission");
    const TVector3 at(1.0f, 2.0f, 3.0f);
    TActObjectiveIcon known(at, ObjectiveIconName("MinionTask_Mission_").c_str());
    EXPECT_TRUE(known.HasPicture());
    // The icon's texture is known by the ID made from its file name, so this shows which picture
    // was found without loading it.
    EXPECT_EQ(known.GetTextureID(), TResource::StrToID("MinionTaskFeedback_A_01.tga"));
    // This name has no trailing "_" to lose, so it is looked up as it stands and is not in the
    // set.
    TActObjectiveIcon unknown(at, ObjectiveIconName("link_mode.xml").c_str());
    EXPECT_FALSE(unknown.HasPicture());
}
