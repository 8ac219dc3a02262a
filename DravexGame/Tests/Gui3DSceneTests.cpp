/*
 * Tests a 3D scene shown in the GUI: picking the model under the mouse, telling it about hover and
 * buttons, drawing, moving models as a group, and the camera that glides to a target. Input is
 * faked: the test scene answers the mouse queries from plain fields, a test sets those and calls
 * Process(), and the models append what they hear to one shared list. Each mouse state needs its
 * own Process(), since a press or release is the change from one call to the next. The camera
 * tests stand apart and need neither scene nor task manager.
 */
#include "DravexGame/GUI/Gui3DScene.h"
#include "DravexGame/GUI/GuiCamera.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Game/RenderList.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The mouse and the controller, as the test sets them. The camera's ray at
// a mouse position runs along z from 0 to 1 through (2x - 1, 1 - 2y).
class TTestScene : public TGui3DScene {
public:
    // The middle of the screen gives the ray through x = 0, y = 0 (2 * 0.5 - 1 and 1 - 2 * 0.5),
    // which passes through both of the fixture's models.
    TVector2 mMouse{0.5f, 0.5f};
    bool mFree = true;
    uint32_t mButtons = 0;
    void GetMousePosition(TVector2& out) const override { out = mMouse; }
    bool IsMouseFree() const override { return mFree; }
    uint32_t GetMouseButtonWord() const override { return mButtons; }
};

// A model that writes down what reaches it.
class TNotedModel : public TGui3DModel {
public:
    TNotedModel(TGui3DScene* scene, const char* name, std::vector<std::string>& notes)
        : TGui3DModel(scene, MakeClump(), name), mNotes(notes) {}
    void Update() override { ++mUpdates; }
    void OnMouseEnter() override { Note("enter"); }
    void OnMouseLeave() override { Note("leave"); }
    void OnMouseButtonDown(int button) override { Note("down" + std::to_string(button)); }
    void OnMouseButtonUp(int button) override {
        Note("up" + std::to_string(button));
        // Leaving comes after the note: dropping the scene's reference may destroy the model, so
        // nothing here may touch its members afterwards.
        if (mLeaveOnRelease) RemoveFromScene();
    }
    static TElementClump* MakeClump() {
        auto* clump = new TElementClump;
        clump->AddGeometry("guibox.gr2", 0);
        return clump;
    }
    int mUpdates = 0;
    bool mLeaveOnRelease = false;

private:
    void Note(const std::string& what) {
        mNotes.push_back(TResource::StrToID("A") == GetNameID() ? "A:" + what : "B:" + what);
    }
    std::vector<std::string>& mNotes;
};

class Gui3DSceneTest : public testing::Test {
protected:
    void SetUp() override {
        CreateGameTaskManager();
        // The source answers for guibox.gr2 with text instead of a file and is set before a model
        // is made. The box reaches 0.2 to each side and 0.05 in depth, so the models at z 0.3 and
        // 0.6 fill 0.25 to 0.35 and 0.55 to 0.65 and do not overlap.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "guibox.gr2") return false;
            text = "Radius=1\nBounds=-0.2,-0.2,-0.05,0.2,0.2,0.05\n";
            return true;
        });
        mLights = new TLightControl;
        mScene = new TTestScene;
        mScene->Initialise(new TCamera, mLights, nullptr);
        mNear = new TNotedModel(mScene, "A", mNotes);
        mNear->SetPosition(TVector3(0.0f, 0.0f, 0.3f));
        mFar = new TNotedModel(mScene, "B", mNotes);
        mFar->SetPosition(TVector3(0.0f, 0.0f, 0.6f));
        mScene->SetActive(true);
    }
    void TearDown() override {
        mScene->SetFinished();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        TElementClump::SetModelSource(nullptr);
    }

    TLightControl* mLights = nullptr;
    TTestScene* mScene = nullptr;
    TNotedModel* mNear = nullptr;
    TNotedModel* mFar = nullptr;
    std::vector<std::string> mNotes;
};

TEST_F(Gui3DSceneTest, PickingTakesTheNearestPickableModelWithinTheScreen) {
    EXPECT_EQ(mNear->GetClump()->GetLighting(), mLights) << "an unlit clump takes the scene's lights";
    EXPECT_TRUE(mNear->IsVisible());
    EXPECT_EQ(mScene->FindModelByName(TResource::StrToID("B")), mFar);

    mScene->Process();
    EXPECT_EQ(mScene->GetHoveredModel(), mNear);
    mNear->SetPickMode(TGui3DModel::PickNone);
    mScene->Process();
    EXPECT_EQ(mScene->GetHoveredModel(), mFar) << "a model that is not pickable lets the one behind it be hovered";

    struct TCase {
        TVector2 mMouse;
        bool mHit;
    };
    // The near model is still unpickable, so the far one is the target. Mouse x 0.9 is on the
    // screen but gives ray x = 0.8, well past the box's edge at 0.2.
    for (TCase c : {TCase{{0.5f, 0.5f}, true}, TCase{{1.01f, 0.5f}, false}, TCase{{0.5f, -0.01f}, false},
                    TCase{{0.9f, 0.5f}, false}}) {
        mScene->mMouse = c.mMouse;
        mScene->Process();
        EXPECT_EQ(mScene->GetHoveredModel() != nullptr, c.mHit) << c.mMouse.x << "," << c.mMouse.y;
    }
    mFar->SetVisible(false);
    mScene->mMouse = TVector2(0.5f, 0.5f);
    mScene->Process();
    EXPECT_EQ(mScene->GetHoveredModel(), nullptr) << "a hidden model is out of the world and cannot be picked";
}

TEST_F(Gui3DSceneTest, HoverAndButtonsFollowTheFreeMouseOnly) {
    mScene->Process();
    mScene->mButtons = TGui3DScene::kButtonDownBits[0];
    mScene->Process();
    mScene->mButtons = 0;
    mScene->Process();
    EXPECT_EQ(mNotes, (std::vector<std::string>{"A:enter", "A:down0", "A:up0"}));

    // Over a control nothing changes: the hovered model stays and hears no buttons.
    mNotes.clear();
    // With the mouse no longer free the hovered model gets a leave, the hover is cleared and the
    // pressed button reaches no model.
    mScene->mFree = false;
    mScene->mButtons = TGui3DScene::kButtonDownBits[2];
    mScene->Process();
    EXPECT_EQ(mNotes, (std::vector<std::string>{"A:leave"}));
    EXPECT_EQ(mScene->GetHoveredModel(), nullptr);

    // A press made elsewhere and released over a model arrives as a release.
    mNotes.clear();
    mScene->mFree = true;
    mScene->mButtons = TGui3DScene::kButtonDownBits[1] | TGui3DScene::kButtonDownBits[2];
    // This position gives the ray through (0.8, -0.8), which misses both boxes, so no model hears
    // the press; the release then arrives after the enter.
    mScene->mMouse = TVector2(0.9f, 0.9f);
    mScene->Process();
    mScene->mMouse = TVector2(0.5f, 0.5f);
    mScene->mButtons = 0;
    mScene->Process();
    EXPECT_EQ(mNotes, (std::vector<std::string>{"A:enter", "A:up1", "A:up2"}));
}

TEST_F(Gui3DSceneTest, AModelThatLeavesInItsButtonHandlerIsNotLeftHovered) {
    mNear->mLeaveOnRelease = true;
    mNear->AddRef(); // the test's own, so the model outlives the scene's reference
    mScene->Process();
    mScene->mButtons = TGui3DScene::kButtonDownBits[0];
    mScene->Process();
    mScene->mButtons = 0;
    mScene->Process();
    EXPECT_EQ(mScene->GetHoveredModel(), nullptr);
    EXPECT_EQ(mNear->GetScene(), nullptr);
    EXPECT_EQ(mScene->FindModelByName(TResource::StrToID("A")), nullptr);
    // Removal dropped the scene's reference, so the one counted here is the test's own; Release
    // gives it up and mNear must not be used afterwards.
    EXPECT_EQ(mNear->GetRefCount(), 1);
    mNear->Release();
    mScene->Process();
    EXPECT_EQ(mScene->GetHoveredModel(), mFar);
}

TEST_F(Gui3DSceneTest, AnInactiveOrHiddenSceneNeitherPicksNorUpdates) {
    mScene->Process();
    EXPECT_EQ(mNear->mUpdates, 1);
    EXPECT_EQ(mFar->mUpdates, 1);
    SetRenderWorldVisible(mScene->Get3DWorld(), false);
    mScene->Process();
    EXPECT_FALSE(mScene->IsActive()) << "a scene whose world someone hid deactivates itself";
    EXPECT_FALSE(FindRenderWorld(mScene->Get3DWorld()));
    EXPECT_FALSE(FindRenderWorld(mScene->Get2DWorld()));
    mScene->Process();
    // The count is still 1 after two more calls: the Process() that found the world hidden also
    // skipped the updates.
    EXPECT_EQ(mNear->mUpdates, 1);
}

TEST_F(Gui3DSceneTest, TheSceneDrawsItsModelsIntoItsCamerasRectangle) {
    mScene->GetCamera()->SetViewport(0.25f, 0.1f, 0.5f, 0.6f);
    TGraphicsLog::Get().Clear();
    mScene->Get3DWorld()->Render();
    const TGraphicsCall* viewport = TGraphicsLog::Get().Last("TGui3DScene::Viewport");
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->mArgs, (std::vector<float>{0.25f, 0.1f, 0.5f, 0.6f}));
    EXPECT_EQ(mNear->GetClump()->GetDrawCount(), 1);
    EXPECT_EQ(mFar->GetClump()->GetDrawCount(), 1);
}

TEST_F(Gui3DSceneTest, AGroupMovesItsModelsByTheChangeOfItsPosition) {
    auto* group = new TGui3DModelGroup;
    TGui3DModel* made = group->CreateModel(mScene, "guibox.gr2");
    EXPECT_EQ(made->GetPickMode(), TGui3DModel::PickNone);
    group->AddModel(mNear);
    group->SetPosition(TVector3(1.0f, 0.0f, 0.0f));
    // Setting the same position again is a change of zero, so nothing moves twice. Model A is
    // shifted from (0, 0, 0.3) and keeps its own depth.
    group->SetPosition(TVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(made->GetPosition(), TVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(mNear->GetPosition(), TVector3(1.0f, 0.0f, 0.3f));
    EXPECT_EQ(made->GetClump()->GetWorldTrans()[3][0], 1.0f);
    delete group;
    EXPECT_EQ(mScene->FindModelByName(TResource::StrToID("A")), nullptr) << "the group takes its models out";
    EXPECT_EQ(mScene->GetModels().size(), 1u);
}

// --- The scene camera ---

class GuiCameraTest : public testing::Test {
protected:
    TGuiCamera mCamera{TGameCamera::DefaultSettings()};
};

TEST_F(GuiCameraTest, TheGlideCoversNinetyNinePercentInOneSecondAndNothingInNone) {
    mCamera.SetView(TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    // The identity rotation faces along +y, the way the camera already looks, so position and
    // direction both start at the target.
    mCamera.SetTarget(TVector3(0.0f, 0.0f, 0.0f), TQuaternion::IDENTITY);
    mCamera.Glide(1.0f);
    EXPECT_EQ(mCamera.GetFrom(), TVector3(0.0f, 0.0f, 0.0f)) << "a camera at its target stays";
    EXPECT_NEAR(mCamera.GetDir().y, 1.0f, 1e-6f);

    // The target is 10 away along x and tilted down one radian. A glide of zero time moves
    // nothing; one second then covers 99 percent, which is 9.9 of the way with 0.1 left.
    mCamera.SetTarget(TVector3(10.0f, 0.0f, 0.0f), TQuaternion(TVector3(1.0f, 0.0f, 0.0f), -1.0f));
    mCamera.Glide(0.0f);
    EXPECT_EQ(mCamera.GetFrom(), TVector3(0.0f, 0.0f, 0.0f));
    mCamera.Glide(1.0f);
    EXPECT_NEAR(mCamera.GetFrom().x, 9.9f, 1e-4f);
    EXPECT_NEAR(mCamera.GetDistanceToTarget(), 0.1f, 1e-4f);
    // The direction has turned nearly all the way down to the target's tilt.
    EXPECT_NEAR(std::atan2(-mCamera.GetDir().z, mCamera.GetDir().y), 1.0f, 0.02f);
}

TEST_F(GuiCameraTest, ATargetOnAPointLooksAtItDownOneRadian) {
    // At distance 0 the target is the point itself. At 10, looking down one radian, it lies 10 *
    // sin(1), about 8.41, above the point and 10 * cos(1), about 5.40, before it in y.
    mCamera.SetTargetOnPoint(TVector3(3.0f, 4.0f, 0.0f), 0.0f);
    EXPECT_EQ(mCamera.GetTargetPosition(), TVector3(3.0f, 4.0f, 0.0f));
    mCamera.SetTargetOnPoint(TVector3(3.0f, 4.0f, 0.0f), 10.0f);
    mCamera.JumpToTarget();
    EXPECT_NEAR(mCamera.GetFrom().z, 10.0f * std::sin(1.0f), 1e-4f);
    EXPECT_NEAR(mCamera.GetFrom().y, 4.0f - 10.0f * std::cos(1.0f), 1e-4f);
    const TLine ray = mCamera.GetTargetRay();
    const TVector3 along = ray.mEnd - ray.mStart;
    const TVector3 toPoint = TVector3(3.0f, 4.0f, 0.0f) - ray.mStart;
    // toPoint is 10 long, so with a ray of length one the product reaches 10 only if both have the
    // same direction.
    EXPECT_NEAR(along.GetDot(toPoint), 10.0f, 1e-3f) << "the ray points at the point";
    EXPECT_NEAR(mCamera.GetDistanceToTarget(), 0.0f, 1e-5f);
}

} // namespace
