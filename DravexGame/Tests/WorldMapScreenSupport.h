#pragma once
// The world map as the player meets it: the game's interface controller open
// on a 1000 by 1000 screen in the in-game state, with the map's parts built.
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/WorldMap/WorldMapParts.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"

namespace worldmaptest {

class TWorldMapScreenFixture : public TWorldMapFixture {
protected:
    void SetUp() override {
        TWorldMapFixture::SetUp();
        BeforeInterface();
        if (!GetGameTaskManager()) {
            CreateGameTaskManager();
            mMadeTasks = true;
        }
        mScreenSize = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1000.0f, 1000.0f);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        mController.PopToUIState(nullptr);
        mController.PushUIState(&GetDefaultUIState(), -1);
        Manager();
        CreateWorldMapParts(&mController);
    }
    void TearDown() override {
        mController.PopToUIState(nullptr);
        DestroyWorldMapParts(&mController);
        mController.Close();
        SetGameGuiController(nullptr);
        TScreen::m_vScreenSize = mScreenSize;
        if (GetGameTimer().IsGamePaused()) GetGameTimer().GameUnpause();
        GetGameTaskManager()->DestroyAll();
        TWorldMapFixture::TearDown();
        if (mMadeTasks) DestroyGameTaskManager();
    }
    // What a fixture adds to the world (descriptions, say) before the
    // interface and the map's parts are built over it.
    virtual void BeforeInterface() {}

    bool mMadeTasks = false;
    TMouse mMouse;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
    TGameGuiController mController;
    TVector2 mScreenSize;
};

} // namespace worldmaptest
