// The world cursor's picture: the front end's default, the no-clicks picture
// during a voice-over (over the interface too), and its place beside the
// mouse.
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/WorldCursor.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "PlayerTestSupport.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <vector>

extern TCVar<bool> df_ShowPauseCursor;

namespace {

class WorldCursorTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        GetResourceManager().RegisterFactory(TImageSet::mFactory);
        mRoot.WriteFile("rules.rre", "PATHRULE \"./<*.is>\" Tag=\"$1\" Type=\"TImageSet\"\n");
        mRoot.WriteFile("tree/MousePointerIcons.is", "Cursor_Main_Default_01 cursors.tga 0 0 0.25 0.25 32 32\n"
                                                     "Hidden cursors.tga 0.25 0 0.5 0.25 32 32\n"
                                                     "Scroll cursors.tga 0.5 0 0.75 0.25 32 32\n"
                                                     "Cursor_NoClicks_Default_01 cursors.tga 0.75 0 1 0.25 32 32\n"
                                                     "Cursor_OrderConfirmation_01 cursors.tga 0 0.25 0.25 0.5 32 32\n");
        mBank = GetResourceManager().AddBank(0, TResource::TName((mRoot / "tree").c_str()),
                                             TResource::TName((mRoot / "rules.rre").c_str()), true, TResource::TName());
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        SetGameGuiController(&mController);
    }
    void TearDown() override {
        mController.Close();
        SetGameGuiController(nullptr);
        if (mBank) GetResourceManager().RemoveBank(mBank);
        GetResourceManager().UnregisterFactory(TImageSet::mFactory);
        df_ShowPauseCursor = true;
        TPlayerFixture::TearDown();
    }
    int Label(const char* name) const { return mController.GetCursorImageSet()->GetLabelID(name); }
    int Choose(bool overInterface, bool voiceOver) {
        return ChooseWorldCursor(mController, overInterface, voiceOver).mImage;
    }

    TScratchDir mRoot;
    TResourceBank_I* mBank = nullptr;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
    TMouse mMouse;
    TGameGuiController mController;
};

TEST_F(WorldCursorTest, TheCameraAndTheVoiceOverChooseThePictureBeforeTheClickActions) {
    ASSERT_NE(mController.GetCursorImageSet(), nullptr);
    mController.SetFrontEndMode(true);
    EXPECT_EQ(Choose(false, true), Label("Cursor_Main_Default_01")) << "the front end";
    mController.SetFrontEndMode(false);
    EXPECT_EQ(Choose(true, false), Label("Cursor_Main_Default_01")) << "over the interface";
    EXPECT_EQ(Choose(true, true), Label("Cursor_NoClicks_Default_01")) << "a voice-over plays";
    EXPECT_EQ(Choose(false, true), Label("Cursor_NoClicks_Default_01"));
    df_ShowPauseCursor = false;
    EXPECT_EQ(Choose(true, true), Label("Cursor_Main_Default_01"));
    df_ShowPauseCursor = true;
}

// An order shows the confirmation for half a second of game time beside the
// cursor, only while the cursor is over the world; the left button ends it.
TEST_F(WorldCursorTest, AnOrderShowsItsConfirmationForHalfASecondOverTheWorld) {
    T2DWorld world;
    TSprite& sprite = *mController.GetOrderConfirmationSprite();
    const TWorldCursorChoice overWorld{Label("Cursor_Main_Default_01"), false, true};
    const TWorldCursorChoice overInterface{Label("Cursor_Main_Default_01"), false, false};
    float time = 0.0f;
    auto frame = [&](const TWorldCursorChoice& cursor, float step, bool left = false) {
        time = mController.GetOrderConfirmationTime();
        UpdateOrderConfirmation(mController, cursor, {step, left, TVector2(0.5f, 0.5f)}, time, sprite, &world);
        return sprite.GetWorld() == &world;
    };
    EXPECT_FALSE(frame(overWorld, 0.1f)) << "no order yet";
    mController.ShowOrderConfirmation();
    EXPECT_TRUE(frame(overWorld, 0.1f));
    EXPECT_FLOAT_EQ(time, 0.4f);
    EXPECT_FALSE(frame(overInterface, 0.0f)) << "not over the interface";
    time = 0.05f;
    UpdateOrderConfirmation(mController, overWorld, {0.1f, false, TVector2(0.5f, 0.5f)}, time, sprite, &world);
    EXPECT_FALSE(sprite.IsInWorld()) << "its time ran out";
    mController.ShowOrderConfirmation();
    EXPECT_FALSE(frame(overWorld, 0.0f, true)) << "the left button ends it";
    EXPECT_FLOAT_EQ(time, -1.0f);
    sprite.RemoveFromWorld();
}

// An order confirmation still shown in the cursor world when the input stops
// (the shutdown stops the input before it closes the controllers) leaves
// that world first, and the controller's close deletes it cleanly.
TEST_F(WorldCursorTest, AConfirmationShownWhenTheInputStopsLeavesTheCursorWorldFirst) {
    ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
    TSprite& sprite = *mController.GetOrderConfirmationSprite();
    // The controller's frame shows the confirmation of the order just given.
    mController.ShowOrderConfirmation();
    mController.Update();
    ASSERT_EQ(sprite.GetWorld(), GetGameInput()->mCursorWorld);
    StopGameInput();
    EXPECT_FALSE(sprite.IsInWorld());
}

// Edge scrolling turns the "Scroll" picture by the camera's scroll-cursor
// rotation, RotateZ(pi - scroll angle) times RotateX(pitch), and centres it on
// the mouse; the next picture is unturned again.
TEST_F(WorldCursorTest, TheScrollPictureTurnsWithTheCamerasScrollAngleAndPitch) {
    TGameCamera& camera = mController.GetCamera();
    camera.SetBounds(TVector3(-100.0f, -100.0f, 7.0f), TVector3(100.0f, 100.0f, 25.0f));
    camera.SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    mController.SetFrontEndMode(false);
    TSprite sprite;
    std::vector<TMatrix3> turns;
    for (const TVector2 edge : {TVector2(1.05f, 0.5f), TVector2(0.5f, -0.05f)}) {
        camera.Advance(0.1f, 0.1f, edge, TVector2(0.0f, 0.0f), 0, true);
        ASSERT_TRUE(camera.IsScrolling());
        const TWorldCursorChoice choice = UpdateWorldCursor(mController, sprite);
        EXPECT_EQ(choice.mImage, Label("Scroll"));
        ASSERT_NE(sprite.GetTransform(), nullptr);
        const TMatrix4 expected = camera.GetScrollCursorRotation();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR((*sprite.GetTransform())[row][column], expected[row][column], 1e-6f) << row << column;
        EXPECT_FLOAT_EQ(sprite.GetAngle(), 0.0f) << "the matrix alone turns it";
        EXPECT_TRUE(sprite.IsScreenSpace());
        turns.push_back(*sprite.GetTransform());
    }
    // A quarter turn of the scroll direction is a quarter turn of the picture.
    const float cross = turns[0][0][0] * turns[1][0][0] + turns[0][0][1] * turns[1][0][1];
    EXPECT_NEAR(cross, 0.0f, 1e-4f);
    camera.Advance(0.1f, 0.1f, TVector2(0.5f, 0.5f), TVector2(0.0f, 0.0f), 0, true);
    ASSERT_FALSE(camera.IsScrolling());
    UpdateWorldCursor(mController, sprite);
    EXPECT_EQ(sprite.GetTransform(), nullptr);
}

TEST(WorldCursor, TheOffsetMovesThePictureByPixelsOfTheScreensWidth) {
    const TVector2 at = GetCursorTopLeft(TVector2(0.5f, 0.25f), 800.0f);
    EXPECT_FLOAT_EQ(at.x, 0.5f - 0.0075f);
    EXPECT_FLOAT_EQ(at.y, 0.25f);
}

} // namespace
