// The continuation check's saved branch takes the world-map table its load
// builds: the table is part of the in-game interface, which a load builds
// afresh, with every display switch on and the camera over the whole world.
#include "DravexGame/GUI/Dialogs/WorldMapDialogs.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/WorldMapScreenSupport.h"
#include "DravexGame/WorldMap/WorldMapParts.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "tools/PlayCheck/PlayRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using worldmaptest::TWorldMapScreenFixture;

class LoadedWorldMapTableTest : public TWorldMapScreenFixture {
protected:
    TWorldMapTerritoryDialog& Territory() { return *GetWorldMapParts().mTerritory; }
    TWorldMapTableScene& Table() { return *GetWorldMapParts().mTable; }
    void Click(TSimpleButton& button) {
        TGuiButtonClickMessage click(&button);
        Territory().EventHandler(&click);
    }
    // Frames of the table while the map shows; its camera glides on real time.
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            mClock.Step(0.05);
            GetRealTimeTimer().Update();
            Table().Process();
            if (GetWorldMapUIState().IsTopState()) GetWorldMapUIState().Update();
        }
    }
    // What the player meets when he opens the map again: the switches and
    // their buttons, the camera, and whether a region's quick info stands
    // over the table (where it takes the click the region would get).
    std::string Reopened() {
        mController.SendUserMessage(UserWorldMap, nullptr);
        const TGuiCamera& camera = Table().GetGuiCamera();
        char line[160];
        std::snprintf(line, sizeof line, "camera %.3f %.3f %.3f", camera.GetFrom().x, camera.GetFrom().y,
                      camera.GetFrom().z);
        std::string seen = line;
        Frames(1);
        std::snprintf(line, sizeof line, ", then %.3f %.3f %.3f", camera.GetFrom().x, camera.GetFrom().y,
                      camera.GetFrom().z);
        seen += line;
        Frames(40);
        seen += ", switches";
        for (int32_t flag = TWorldMapTableScene::ShowMinions; flag <= TWorldMapTableScene::ShowRegions; ++flag)
            seen += Table().GetDisplayFlag(flag) ? " on" : " off";
        seen += ", buttons";
        for (int flag = 0; flag < 3; ++flag) seen += Territory().GetShowButton(flag).IsPressed() ? " down" : " up";
        seen += GetWorldMapParts().mQuickInfos.at(0)->IsHidden() ? ", quick info hidden" : ", quick info shown";
        Click(Territory().GetClose());
        return seen;
    }
};

// The player switched the quick infos, the minions and the acts off on the
// territory and panned the table away, then left the map; the game was saved
// there. The saved branch goes on with the table its load builds, which the
// load itself then builds in the same process (the interface closed and
// built again).
TEST_F(LoadedWorldMapTableTest, TheSavedBranchMeetsTheTableItsLoadBuilds) {
    mController.SendUserMessage(UserWorldMap, nullptr);
    ASSERT_TRUE(GetWorldMapUIState().IsTopState());
    for (int flag = 0; flag < 3; ++flag) Click(Territory().GetShowButton(flag));
    TVector3 aside(30.0f, 20.0f, 0.0f);
    mController.SendUserMessage(UserWorldMapPan, &aside);
    Frames(10);
    Click(Territory().GetClose());
    ASSERT_TRUE(GetDefaultUIState().IsTopState());

    playcheck::AlignWorldMapTableAsLoaded();
    const std::string branchA = Reopened();

    DestroyWorldMapParts(&mController);
    CreateWorldMapParts(&mController);
    const std::string branchB = Reopened();

    EXPECT_EQ(branchA, branchB);
    EXPECT_NE(branchB.find("switches on on on on, buttons down down down, quick info shown"), std::string::npos)
        << branchB;
}

} // namespace
