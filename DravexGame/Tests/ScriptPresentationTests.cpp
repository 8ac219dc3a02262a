// The camera, highlight and presentation effects: the camera looks at
// entities, hotspots and stored views; entities, 3D GUI elements and
// world-map regions are highlighted; a floating graphic, voice-overs and
// videos play; the final countdown takes its stage and timer.
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/Dialogs/MovieWindowDialog.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/MinionManagementScene.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scripttest::ElementNetwork;
using scripttest::ThrownMessage;

// One network for each effect, named for the tests. The effects act on shared objects: the game
// camera, the selection manager, the fixture's GUI controller and the game audio. A test runs an
// effect through Run or Fails and then reads those objects back. "Focus" takes three switches as
// parameters: whether to focus, whether to zoom to the entity's view, and whether that view shows
// its panels.
const std::string kNetworks = ElementNetwork("Focus", "Effect=TATNEffectFocusCameraOnEntity $0 $1 $2 @R0") +
                              ElementNetwork("Hotspot", "Effect=TATNEffectSetCameraToEntityHotspot $0 $1 @R0") +
                              ElementNetwork("View", "Effect=TATNEffectSetCameraView $0") +
                              ElementNetwork("HighlightType", "Effect=TATNEffectHighlightAllEntitiesOfType $0") +
                              ElementNetwork("HighlightElement", "Effect=TATNEffectHighlight3DGuiElement $0") +
                              ElementNetwork("HighlightRegion", "Effect=TATNEffectHighlightRegion $0") +
                              ElementNetwork("LimitRegion", "Effect=TATNEffectLimitSelectionToRegion $0") +
                              ElementNetwork("Graphic", "Effect=TATNEffectSummonFloatingGraphic $0 $1") +
                              ElementNetwork("Voice", "Effect=TATNEffectPlayVoiceOver $0 $1") +
                              ElementNetwork("StopVoice", "Effect=TATNEffectStopVoiceOver") +
                              ElementNetwork("Video", "Effect=TATNEffectPlayVideo $0 $1") +
                              ElementNetwork("Countdown", "Effect=TATNEffectBeginFinalCountdown @R0 @R1");

constexpr uint32_t kTower = 31;
constexpr uint32_t kHut = 32;
constexpr uint32_t kEmpty = 33;
constexpr uint32_t kCrate = 34;

// The view the tests start from: the eye 10 behind and 10 above the point
// it looks at.
const TVector3 kEye(0.0f, -10.0f, 10.0f);
// From the eye at (0, -10, 10) the line of sight falls 10 for each 10 it goes forward along y. The
// flights expected below start from this view.
const TVector3 kTarget(0.0f, 0.0f, 0.0f);

// The movie windows open now, oldest first.
std::vector<TMovieWindowDialog*> OpenMovieWindows() {
    // The transient dialogs may be of other kinds too, so the cast picks out the movie windows.
    // The list is a snapshot: its pointers end with the dialogs.
    std::vector<TMovieWindowDialog*> windows;
    for (TControl* dialog : GetTransientDialogs())
        if (auto* window = dynamic_cast<TMovieWindowDialog*>(dialog)) windows.push_back(window);
    return windows;
}

// Scripts' cut scenes and movie windows leave nothing behind.
void ForgetVideos() {
    DeleteTransientDialogs();
    // The cut-scene state is shared by the whole program, and a script's full-screen video
    // switches this setting off; it is put back for the next test.
    GetCutSceneUIState().SetSkipOnMouseMove(true);
}

// Compares each component on its own, with a tolerance for the rounding of the camera's
// arithmetic, and names the failed check by `what`.
void ExpectNear(const TVector3& actual, const TVector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class ScriptPresentationTest : public scripttest::TElementFixture {
protected:
    ScriptPresentationTest() : TElementFixture(kNetworks) {}
    // The controller gets its default state before the scene is reset, and the entity descriptions
    // come last, once the base fixture is up.
    void SetUp() override {
        TElementFixture::SetUp();
        // The game's controller, its stack at "Default", owns the camera.
        SetGameGuiController(&mController);
        mController.PushUIState(&GetDefaultUIState(), -1);
        ResetScene();
        selectiontest::UseSelectionManager();
        // A hotspot 2 forward of the tower's origin and 3 up, turned a
        // quarter about z (its forward is the tower's -x).
        AddDescription(kTower, "Entity",
                       "Hotspot\nHotspotName=Top\nHotspotPosition=0,2,3\n"
                       "HotspotOrientation=0.70710678,0,0,0.70710678\n");
        AddDescription(kHut, "Entity");
        AddDescription(kEmpty, "Entity");
        AddDescription(kCrate, "Item");
    }
    // Takes down in about the reverse order of SetUp. The state stack is emptied while the
    // controller is still the game's, and the base fixture comes last.
    void TearDown() override {
        FinishMinionManagementScene();
        selectiontest::EndSelectionManager();
        mController.PopToUIState(nullptr);
        ResetScene();
        SetGameGuiController(nullptr);
        TElementFixture::TearDown();
    }
    // A model of the minion-management scene under the name; the scripts
    // name it by the name's ID.
    static int32_t SceneModel(const char* name) {
        // The model is given to the scene, so nothing here keeps or deletes it. The ID is returned
        // as int32_t because that is the type of a script's parameter.
        CreateMinionManagementScene();
        new TGui3DModel(GetMinionManagementScene(), new TElementClump, name);
        return int32_t(TResource::StrToID(name));
    }
    // Brings the shared objects back to a known state: no script highlights, no videos, a free
    // camera with no stored views at the starting view. Tests also call it halfway to begin a
    // second part.
    static void ResetScene() {
        // The check is needed because this runs in SetUp before the selection manager exists and
        // in TearDown after it has ended.
        if (TSelectionManager* selection = GetSelectionManager()) selection->ClearHighlights();
        ForgetVideos();
        TGameCamera& camera = GetGameCamera();
        // Ends a flight or a follow that a test left running, before the view is set.
        camera.Stop();
        camera.ClearNamedViews();
        camera.SetView(kEye, kTarget, TVector3(0.0f, 0.0f, 1.0f));
        camera.SetBounds(TVector3(-100.0f, -100.0f, 0.0f), TVector3(100.0f, 100.0f, 50.0f));
    }
    // The slots come last because most effects here take parameters only; the order is the reverse
    // of Start's.
    int32_t Run(const char* network, const std::vector<int32_t>& parameters,
                const std::vector<TATNObject*>& slots = {}) {
        return Execute(Start(network, slots, parameters));
    }
    // The agent is started outside the lambda, so only what the effect itself throws is taken as
    // the message. An exception from Start would fail the test.
    std::string Fails(const char* network, const std::vector<int32_t>& parameters,
                      const std::vector<TATNObject*>& slots = {}) {
        TATNAgent* agent = Start(network, slots, parameters);
        return ThrownMessage([agent] { Execute(agent); });
    }
    // Index -1 asks for the top of the stack. Other indexes count from the bottom, so index 2 is
    // the third state, and null means that there are at most two.
    TUIState* Top() { return mController.GetUIState(-1); }
    // The statistics screen of an entity that has them, as a click opens it.
    void OpenEntityView(TEntity* entity) {
        // The assertion ends only this helper when it fails; the test that called it goes on.
        mController.PostEntityStatsRequest(entity, false, false);
        ASSERT_EQ(Top(), &GetEntityStatsState());
    }
    static TVector3 Eye() { return GetGameCamera().GetFrom(); }
    static TVector3 Target() { return GetGameCamera().GetTo(); }
    // Where a flight goes.
    static TVector3 FlyFrom() {
        // The camera hands out both ends of the flight at once; this helper and the next each
        // return one of them. The values are where the camera will arrive, not where it is now.
        TVector3 from, to;
        GetGameCamera().GetFlyDestination(from, to);
        return from;
    }
    static TVector3 FlyTo() {
        TVector3 from, to;
        GetGameCamera().GetFlyDestination(from, to);
        return to;
    }
    // The flight's line of sight passes through the point.
    static void ExpectLooksAt(const TVector3& point) {
        // `dir` first holds the point flown to and becomes a direction by subtracting the eye. The
        // line is then cut at the point's height: from z 10 with a fall of 10, a point at z 1
        // gives t = (1 - 10) / -10 = 0.9. The result takes its z from the point, so it is x and y
        // that are tested. A level line would never reach the height, hence the assertion before
        // the division.
        TVector3 from = FlyFrom(), dir = FlyTo();
        dir = TVector3(dir.x - from.x, dir.y - from.y, dir.z - from.z);
        ASSERT_NE(dir.z, 0.0f);
        float t = (point.z - from.z) / dir.z;
        ExpectNear(TVector3(from.x + dir.x * t, from.y + dir.y * t, point.z), point, "looked at");
    }
    static int CountKind(int32_t kind) {
        int count = 0;
        // The comparison adds 1 for an entry of the kind and 0 for another.
        for (const TSelectionEntry& entry : GetSelectionManager()->GetEntries()) count += entry.mKind == kind;
        return count;
    }

    TGameGuiController mController;
};

// Without zoom the camera itself flies; with zoom the GUI controller opens the entity's view and
// the camera is not sent anywhere. Both go through the state stack, so the test checks the top
// state as well as the camera.
TEST_F(ScriptPresentationTest, FocusFliesToLookAtTheEntityOrClosesTheEntityView) {
    TEntity* hut = Make(kHut, TVector3(4.0f, 6.0f, 1.0f));
    TEntity* crate = Make(kCrate, TVector3(2.0f, 2.0f, 0.0f));
    // Not zoomed: the camera flies to look at the entity from its height,
    // and an open entity view closes.
    OpenEntityView(crate);
    // The open view is the crate's and the focus goes to the hut, so the view closes even though
    // it belongs to another entity.
    EXPECT_EQ(Run("Focus", {1, 0, 1}, {hut->CreateATNResource()}), kEffectDone);
    EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFly);
    ExpectLooksAt(TVector3(4.0f, 6.0f, 1.0f));
    EXPECT_NEAR(FlyFrom().z, 10.0f, 1e-4f) << "the height is kept";
    EXPECT_EQ(Top(), &GetDefaultUIState());
    // Steps the flight until it lands, at most 20 times, so that a flight without an end fails the
    // next check and does not hang the test.
    for (int frame = 0; frame < 20 && GetGameCamera().GetMode() == TGameCamera::ModeFly; ++frame)
        GetGameCamera().Advance(0.1f, 0.5f, TVector2(0.5f, 0.5f), TVector2(0.0f, 0.0f), 0, true);
    EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFree) << "the flight lands";
    ExpectNear(Eye(), FlyFrom(), "arrived");

    // Zoomed and enabled: the controller opens the entity's view from the
    // default state, following the entity.
    for (int32_t stats : {0, 1}) {
        // A cut scene is put on top first, to show that the controller goes back to the default
        // state before it opens the view. Index 2 is then empty: the stack holds the default state
        // and the entity view only.
        mController.PushUIState(&GetCutSceneUIState(), -1);
        EXPECT_EQ(Run("Focus", {1, 1, stats}, {crate->CreateATNResource()}), kEffectDone);
        ASSERT_EQ(Top(), &GetEntityStatsState());
        EXPECT_EQ(mController.GetUIState(2), nullptr) << "the other screen went";
        EXPECT_EQ(GetEntityStatsState().GetEntity(), crate);
        // Following is set in both rounds; the third parameter adds only the panels.
        const uint32_t flags = TEntityStatsState::FlagFollow | (stats ? TEntityStatsState::FlagShowPanels : 0u);
        EXPECT_EQ(GetEntityStatsState().GetFlags(), flags);
        // The next round, and the check after the loop, must begin from the default state again.
        mController.PopToUIState(&GetDefaultUIState());
    }
    // The hut is a plain entity, unlike the crate, which is an item. The effect still answers
    // done, and no view opens.
    EXPECT_EQ(Run("Focus", {1, 1, 1}, {hut->CreateATNResource()}), kEffectDone);
    EXPECT_EQ(Top(), &GetDefaultUIState()) << "an entity without statistics has no view";
    EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFree) << "a zoom leaves the camera to the controller";
}

// With the first parameter 0 the effect neither flies nor opens a view; all it may do is close an
// entity view. Another state on top, such as the cut scene, is left there.
TEST_F(ScriptPresentationTest, FocusWithZoomButNoFocusOnlyClosesAnOpenEntityView) {
    TEntity* hut = Make(kHut, TVector3(4.0f, 6.0f, 1.0f));
    TEntity* crate = Make(kCrate, TVector3(2.0f, 2.0f, 0.0f));
    mController.PushUIState(&GetCutSceneUIState(), -1);
    EXPECT_EQ(Run("Focus", {0, 1, 1}, {hut->CreateATNResource()}), kEffectDone);
    EXPECT_EQ(Top(), &GetCutSceneUIState()) << "no entity view open";
    OpenEntityView(crate);
    EXPECT_EQ(Run("Focus", {0, 1, 1}, {hut->CreateATNResource()}), kEffectDone);
    EXPECT_EQ(Top(), &GetDefaultUIState());
    EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFree) << "the camera stays";

    // An entity that no longer exists: the same.
    auto* gone = GroupOf<TCEntityATNResource>({nullptr});
    OpenEntityView(crate);
    // The slot does hold an entity resource, but one without an entity behind it. That counts as
    // nothing to look at, and the effect is done. An empty slot, checked last, is an error and
    // throws.
    EXPECT_EQ(Run("Focus", {1, 0, 0}, {gone}), kEffectDone);
    EXPECT_EQ(Top(), &GetDefaultUIState());
    EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFree) << "the camera stays";
    EXPECT_EQ(Fails("Focus", {1, 0, 0}, {nullptr}), "resource Entity not found");
}

// The eye is kept inside the bounds on each axis by itself. With the slope of the starting view,
// an eye 10 high stands 10 back from the hut, at y 3 - 10 = -7, and is held at -2. Its x of 2 is
// inside and does not change.
TEST_F(ScriptPresentationTest, FocusKeepsTheFlightWithinTheCameraBounds) {
    GetGameCamera().SetBounds(TVector3(-2.0f, -2.0f, 0.0f), TVector3(5.0f, 5.0f, 50.0f));
    TEntity* hut = Make(kHut, TVector3(2.0f, 3.0f, 0.0f));
    EXPECT_EQ(Run("Focus", {1, 0, 0}, {hut->CreateATNResource()}), kEffectDone);
    // The eye would be south of y -2: it stops there.
    EXPECT_NEAR(FlyFrom().y, -2.0f, 1e-4f);
    EXPECT_NEAR(FlyFrom().x, 2.0f, 1e-4f);
}

// With a cut the camera is at the hotspot at once. The tower at (10, 20, 0) plus the hotspot's (0,
// 2, 3) gives the eye at (10, 22, 3). The quarter turn makes forward point along -x, so the point
// looked at is one unit on, at (9, 22, 3).
TEST_F(ScriptPresentationTest, HotspotCutPutsTheCameraAtTheHotspotLookingAlongIt) {
    TEntity* tower = Make(kTower, TVector3(10.0f, 20.0f, 0.0f));
    EXPECT_EQ(Run("Hotspot", {int32_t(TResource::StrToID("Top")), 1}, {tower->CreateATNResource()}), kEffectDone);
    EXPECT_EQ(GetGameCamera().GetFollowedEntity(), tower);
    EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFollow);
    ExpectNear(Eye(), TVector3(10.0f, 22.0f, 3.0f), "at the hotspot");
    ExpectNear(Target(), TVector3(9.0f, 22.0f, 3.0f), "along its forward");

    // Without a cut the camera only starts following; an unknown hotspot
    // with a cut does not move it either.
    ResetScene();
    // The scene was reset because the first part left the camera at the hotspot. The two rounds
    // pair a known hotspot without a cut and an unknown one with a cut. Both times the hotspot is
    // recorded as followed while the eye stays where it was.
    for (const char* hotspot : {"Top", "Nowhere"}) {
        int32_t cut = std::string(hotspot) == "Top" ? 0 : 1;
        EXPECT_EQ(Run("Hotspot", {int32_t(TResource::StrToID(hotspot)), cut}, {tower->CreateATNResource()}),
                  kEffectDone);
        EXPECT_EQ(GetGameCamera().GetFollowedHotspot(), TResource::StrToID(hotspot));
        ExpectNear(Eye(), kEye, hotspot);
    }
}

TEST_F(ScriptPresentationTest, HotspotOnAnInactiveEntityLeavesTheCamera) {
    TEntity* tower = Make(kTower, TVector3(10.0f, 20.0f, 0.0f));
    // The resource is taken while the tower is still active, so the script is left holding one
    // whose entity has been destroyed. The effect answers done and does not start to follow.
    TCEntityATNResource* held = tower->CreateATNResource();
    tower->Destroy();
    EXPECT_EQ(Run("Hotspot", {int32_t(TResource::StrToID("Top")), 1}, {held}), kEffectDone);
    EXPECT_EQ(GetGameCamera().GetFollowedEntity(), nullptr);
    EXPECT_EQ(GetGameCamera().GetMode(), TGameCamera::ModeFree);
    ExpectNear(Eye(), kEye, "eye");
}

TEST_F(ScriptPresentationTest, StoredViewFliesToTheNamedViewAndEndsAHotspotFollow) {
    TEntity* tower = Make(kTower, TVector3(10.0f, 20.0f, 0.0f));
    TGameCamera& camera = GetGameCamera();
    // The view is set, stored under its name and then left again, so that the flight below has
    // somewhere to go.
    camera.SetView(TVector3(1.0f, 2.0f, 30.0f), TVector3(1.0f, 12.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    camera.StoreNamedView("Harbour");
    camera.SetView(kEye, kTarget, TVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Run("View", {int32_t(TResource::StrToID("Quay"))}), kEffectDone);
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFree) << "an unknown view does nothing";

    // Starts following without a cut. A follow and a flight cannot both steer the camera, so the
    // stored view has to end the first before it begins the second.
    Run("Hotspot", {int32_t(TResource::StrToID("Top")), 0}, {tower->CreateATNResource()});
    EXPECT_EQ(Run("View", {int32_t(TResource::StrToID("Harbour"))}), kEffectDone);
    EXPECT_EQ(camera.GetFollowedEntity(), nullptr);
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFly);
    ExpectNear(FlyFrom(), TVector3(1.0f, 2.0f, 30.0f), "from");
    ExpectNear(FlyTo(), TVector3(1.0f, 12.0f, 0.0f), "to");
}

// The first call highlights the entities of the type and flies to look at the mean of their
// positions; the next call finds those highlights and clears them.
TEST_F(ScriptPresentationTest, HighlightingATypeTogglesAndLooksAtTheMean) {
    TEntity* a = Make(kHut, TVector3(2.0f, 0.0f, 0.0f));
    Make(kTower, TVector3(50.0f, 50.0f, 0.0f));
    TEntity* b = Make(kHut, TVector3(6.0f, 4.0f, 2.0f));
    GetSelectionManager()->Select(a, false);
    // The selection (and its event) hold references of their own.
    const int32_t selected = a->GetRefCount();
    // An element highlight is set before the first call. It does not make that call clear
    // anything, so only entity highlights decide between setting and clearing.
    Run("HighlightElement", {SceneModel("Five")});

    EXPECT_EQ(Run("HighlightType", {int32_t(kHut)}), kEffectDone);
    EXPECT_EQ(CountKind(kScriptEntityHighlight), 2);
    EXPECT_EQ(a->GetRefCount(), selected + 1) << "the highlight holds a reference";
    // The mean of (2, 0, 0) and (6, 4, 2). The tower at (50, 50, 0) is of another type; if it were
    // counted, the point would lie far away.
    ExpectLooksAt(TVector3(4.0f, 2.0f, 1.0f));
    EXPECT_EQ(b->GetRefCount(), 2);

    // The second call takes every script highlight away, the element's too;
    // the player's selection stays.
    EXPECT_EQ(Run("HighlightType", {int32_t(kHut)}), kEffectDone);
    EXPECT_EQ(CountKind(kScriptEntityHighlight), 0);
    EXPECT_EQ(CountKind(kScriptElementHighlight), 0);
    EXPECT_EQ(CountKind(kSelected), 1);
    // Back to the single reference it had before, so clearing released the one the highlight held.
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST_F(ScriptPresentationTest, HighlightingATypeWithoutEntitiesLeavesTheCamera) {
    // There is an entity in the world, but none of the type asked for. No mean can be taken of no
    // positions, so the camera must not move.
    Make(kHut, TVector3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(Run("HighlightType", {int32_t(kEmpty)}), kEffectDone);
    EXPECT_TRUE(GetSelectionManager()->GetEntries().empty());
    ExpectNear(Eye(), kEye, "eye");
    ExpectNear(Target(), kTarget, "looked at");
}

TEST_F(ScriptPresentationTest, ElementHighlightsAndElementZeroClearsEveryScriptHighlight) {
    SceneModel("Five");
    const int32_t six = SceneModel("Six");
    TEntity* hut = Make(kHut);
    // Highlighted through the manager and not by a script, to have an entity highlight beside the
    // element's when 0 clears them.
    GetSelectionManager()->HighlightEntity(hut);
    EXPECT_EQ(Run("HighlightElement", {six}), kEffectDone);
    ASSERT_EQ(CountKind(kScriptElementHighlight), 1);
    // The newest highlight is the last entry, after the hut's.
    TGui3DModel* model = GetSelectionManager()->GetEntries().back().mElement;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetNameID(), uint32_t(six));
    EXPECT_EQ(model->GetRefCount(), 2) << "the highlight holds a reference";

    // An ID that no model of the scene carries throws, unlike 0, which is the request to clear.
    EXPECT_EQ(Fails("HighlightElement", {int32_t(TResource::StrToID("Seven"))}),
              "Could not find specified 3d gui element.");
    EXPECT_EQ(Run("HighlightElement", {0}), kEffectDone);
    EXPECT_TRUE(GetSelectionManager()->GetEntries().empty());
    // The hut is back to one reference: clearing by element 0 also released the entity highlight.
    EXPECT_EQ(hut->GetRefCount(), 1);
}

// The switch to the minion-management view makes the table's scene active, and a highlight of one
// of its models is drawn there. The test compares the quads of both scenes before and after the
// manager's Process.
TEST_F(ScriptPresentationTest, AScriptHighlightOfATableModelDrawsItsRingAndViewModeTwoShowsTheTable) {
    CreateMinionManagementScene();
    TMinionManagementScene* table = GetMinionManagementScene();
    ASSERT_NE(table, nullptr);
    mController.SetViewMode(TGameGuiController::ViewMinionManagement);
    EXPECT_TRUE(table->IsActive());
    TGui3DModel* slider = table->GetSlider();
    // A position with three different values, so that the ring found below can be tied to this
    // model.
    slider->SetPosition(TVector3(3.0f, 4.0f, 1.0f));
    EXPECT_EQ(Run("HighlightElement", {int32_t(TResource::StrToID("Recruitment_Slider"))}), kEffectDone);

    // The ring is drawn in the table's own scene, blended by alpha, not on
    // the island.
    auto* batch = dynamic_cast<TSpriteFactory3D*>(table->Get2DWorld()->GetSpriteFactory(0x3D));
    ASSERT_NE(batch, nullptr);
    // Both counts are taken after the highlight was set but before Process, since it is Process
    // that draws the ring.
    const size_t before = batch->GetQuads().size(), island = GetIndicatorBatch().GetQuads().size();
    GetSelectionManager()->Process();
    ASSERT_EQ(batch->GetQuads().size(), before + 1) << "one ring";
    EXPECT_EQ(GetIndicatorBatch().GetQuads().size(), island);
    EXPECT_EQ(batch->GetTemplateSprite().GetRenderState(), AlphaRenderStateP);
    const TSpriteFactory3D::TQuad& ring = batch->GetQuads().back();
    // The ring takes the model's x and y and lies 0.04 above the height of its position: 1.0 +
    // 0.04.
    ExpectNear(ring.mPosition, TVector3(3.0f, 4.0f, 1.04f), "the ring under the model");
    // The size changes as the ring pulses, so the test checks a range from 2 to 4 and not one
    // value.
    EXPECT_GE(ring.mSize.x, 2.0f) << "twice the model's scale, pulsing";
    EXPECT_LE(ring.mSize.x, 4.0f);

    mController.SetViewMode(TGameGuiController::ViewWorld);
    EXPECT_FALSE(table->IsActive());
}

// The table scene's overlays are tested with the table; here the effects'
// answers: 0 always does, an ID that names no region throws.
TEST_F(ScriptPresentationTest, RegionHighlightsAndTheSelectionLimitNeedARegion) {
    // No world map is made in this test, so 0 has to be answered without looking a region up.
    for (const char* network : {"HighlightRegion", "LimitRegion"}) {
        EXPECT_EQ(Run(network, {0}), kEffectDone) << network;
        EXPECT_EQ(Fails(network, {9}), "Could not find region") << network;
    }
}

TEST_F(ScriptPresentationTest, FloatingGraphicShowsForTheDurationInSeconds) {
    // The effect is not handed this object, yet its hold time is set by the call, so the effect
    // reaches the current feedback by itself.
    TObjectiveFeedback feedback;
    uint32_t graphic = TResource::StrToID("Skull");
    // The parameter is in milliseconds and the hold in seconds: 2500 becomes 2.5.
    EXPECT_EQ(Run("Graphic", {int32_t(graphic), 2500}), kEffectDone);
    EXPECT_FLOAT_EQ(feedback.GetHold(), 2.5f);
    EXPECT_EQ(GetObjectiveFeedbackState(), TObjectiveFeedback::Picture);
    // The feedback's state is shared, so it is set back for the tests that follow.
    ResetObjectiveFeedbackState();
}

TEST_F(ScriptPresentationTest, VideosPlayFullScreenOrInAWindow) {
    // No resource list knows the ID: the file name is empty.
    EXPECT_EQ(Run("Video", {int32_t(TResource::StrToID("intro.bik")), 1}), kEffectDone);
    EXPECT_EQ(Top(), &GetCutSceneUIState()) << "the cut-scene state plays it";
    EXPECT_EQ(GetCutSceneUIState().GetCutSceneName(), "");
    EXPECT_FALSE(GetCutSceneUIState().GetSkipOnMouseMove()) << "moving the mouse does not end it";
    EXPECT_TRUE(OpenMovieWindows().empty());

    // The cut scene of the first part is still on the stack. The windowed video opens as a dialog
    // beside it, which is why index 2 stays empty: default state and cut scene are the only two
    // states.
    EXPECT_EQ(Run("Video", {int32_t(TResource::StrToID("intro.bik")), 0}), kEffectDone);
    ASSERT_EQ(OpenMovieWindows().size(), 1u);
    TMovieWindowDialog* window = OpenMovieWindows()[0];
    EXPECT_TRUE(window->ClosesItself());
    EXPECT_STREQ(static_cast<const char*>(window->GetControlName()), "pNewMovieWindowDialog");
    EXPECT_EQ(window->GetParent(), &mController);
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(mController.GetUIState(2), nullptr) << "nothing more is pushed";
}

// The display holds a reference to both resources, so they stay valid for it without depending on
// a script's slot. A new countdown lets go of the resource it replaces.
TEST_F(ScriptPresentationTest, FinalCountdownHoldsItsStageAndTimerUntilReplaced) {
    TCNumberATNResource* stage = Number(3);
    TCTimerATNResource* timer = Timer(1000);
    EXPECT_EQ(Run("Countdown", {}, {stage, timer}), kEffectDone);
    EXPECT_EQ(mController.GetCountdownStage(), stage);
    EXPECT_EQ(mController.GetCountdownTimer(), timer);
    EXPECT_EQ(stage->GetRefCount(), 2) << "the slot and the display";

    TCNumberATNResource* next = Number(4);
    // The same timer is handed over a second time, so the display must come out holding one
    // reference to it and not two. With the slots of the two agents, both still there, that makes
    // 3.
    Run("Countdown", {}, {next, timer});
    EXPECT_EQ(mController.GetCountdownStage(), next);
    EXPECT_EQ(stage->GetRefCount(), 1) << "the display let the old stage go";
    EXPECT_EQ(timer->GetRefCount(), 3) << "two slots and the display";

    struct TCase {
        std::vector<TATNObject*> mSlots;
        const char* mMessage;
    };
    // Each row has one thing wrong, a missing or a mistyped resource, so the message can be tied
    // to it.
    const TCase cases[] = {
        {{nullptr, Timer()}, "resource Stage not found"},
        {{Number(1), nullptr}, "resource Timer not found"},
        {{Timer(), Timer()}, "resource Stage could not be cast to type TCNumberATNResource"},
        {{Number(1), Number(2)}, "resource Timer could not be cast to type TCTimerATNResource"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Fails("Countdown", {}, c.mSlots), c.mMessage) << c.mMessage;
    // Both resources have to be fetched and checked before the display is touched; otherwise a bad
    // timer could leave a new stage beside the old timer.
    EXPECT_EQ(mController.GetCountdownStage(), next) << "a failed call keeps the display";
}

// A video's file name is the file-name part of the path of its resource.
class ScriptVideoFileTest : public mgrtest::TManagerFixture {
protected:
    void SetUp() override {
        TManagerFixture::SetUp();
        if (TSelectionManager* selection = GetSelectionManager()) selection->ClearHighlights();
    }
    // The agent is ended before the base fixture is taken down. One that is already deleted is not
    // terminated again.
    void TearDown() override {
        if (mAgent && !mAgent->IsDeleted()) mAgent->Terminate();
        if (TSelectionManager* selection = GetSelectionManager()) selection->ClearHighlights();
        TManagerFixture::TearDown();
    }
    // This fixture does not derive from the element fixture, so it loads the networks itself. As a
    // member the data is there before SetUp and outlives TearDown.
    atntest::TScopedATNData mData{kNetworks};
    TATNAgent* mAgent = nullptr;
};

TEST_F(ScriptVideoFileTest, TheVideoPlaysFromItsFileName) {
    // The rule tags each .bik file under Movies with the part of its path in the angle brackets,
    // so the file written below gets the tag "Intro.bik". The effect's parameter, made from that
    // same text, then finds the resource, and its path supplies the file name.
    mDir.WriteFile("movies.rre", "PATHRULE \"./Movies/<*.bik>\" Tag=\"$1\" Type=\"TNote\"\n");
    // The contents do not matter, as the test only checks which file name reaches the cut scene
    // and the window.
    mDir.WriteFile("src/Movies/Intro.bik", "not a movie");
    ASSERT_NE(mManager.AddBank(0, TName(Src().c_str()), TName((mDir / "movies.rre").c_str()), true, TName()), nullptr);
    TGameGuiController controller;
    SetGameGuiController(&controller);
    // Full screen first, then windowed. Each leaves its result in its own place, so both can be
    // checked after the loop.
    for (int32_t fullScreen : {1, 0}) {
        // Builds by hand what Start does in the other fixture: the network by its ID, then the
        // parameters in the order of `$0` and `$1`.
        TATNNetworkRef reference(TResource::StrToID("Video"));
        reference.AddInt(int32_t(TResource::StrToID("Intro.bik")));
        reference.AddInt(fullScreen);
        // Ends the agent of the first round before its pointer is overwritten; the last one is
        // left to TearDown.
        if (mAgent) mAgent->Terminate();
        mAgent = new TATNAgent(nullptr);
        mAgent->StartNetwork(reference);
        TATNCursor* cursor = mAgent->GetCursor();
        // The network has a single node with a single effect, so index 0 is right in each place.
        TATNEffect* effect = cursor->GetNetworkCursor(0)->GetNetwork()->GetNode(0)->mEffects[0];
        EXPECT_EQ(
            effect->Execute(cursor, cursor->GetThreadCursor(0), &effect->GetResources(), &effect->GetParameters()),
            kEffectDone);
    }
    EXPECT_EQ(GetCutSceneUIState().GetCutSceneName(), "Intro.bik");
    ASSERT_EQ(OpenMovieWindows().size(), 1u);
    EXPECT_STREQ(OpenMovieWindows()[0]->GetDescription().MovieFilename.GetData(), "Intro.bik");
    // The controller is a local, so the states on it and the movie window opened for it are
    // removed while it still exists.
    controller.PopToUIState(nullptr);
    ForgetVideos();
    SetGameGuiController(nullptr);
}

// Adds a recording sound to the presentation fixture, which otherwise runs without one. It is
// attached after the base SetUp; TearDown closes the audio while the sound is still attached, then
// detaches it before the base is taken down, because the sound is a member and ends with the test.
class ScriptVoiceOverTest : public ScriptPresentationTest {
protected:
    void SetUp() override {
        ScriptPresentationTest::SetUp();
        SetGameAudioSound(&mSound);
    }
    void TearDown() override {
        GetGameAudio().Close();
        SetGameAudioSound(nullptr);
        ScriptPresentationTest::TearDown();
    }
    TRecordingSound mSound;
};

TEST_F(ScriptVoiceOverTest, VoiceOversPlayOneAtATimeAndFadeOut) {
    const uint32_t dialogue = TResource::StrToID("Dialogue");
    const uint32_t category = TResource::StrToID("Tutorial"), first = TResource::StrToID("Hello");
    EXPECT_EQ(Run("Voice", {int32_t(category), int32_t(first)}), kEffectDone);
    ASSERT_EQ(mSound.mPlayed.size(), 1u);
    // The sound's ID is the exclusive or of three IDs: the fixed "Dialogue", the category and the
    // name. Both script parameters therefore matter, but their order does not affect the result.
    EXPECT_EQ(mSound.mPlayed[0], dialogue ^ category ^ first);
    EXPECT_TRUE(GetGameAudio().IsSpeechPlaying());

    // A second voice-over fades the first out.
    uint32_t firstTag = GetGameAudio().GetSpeechTag();
    // The tag was read before this call because afterwards the audio reports the tag of the new
    // speech. The old tag is needed to see that the first voice-over has stopped.
    Run("Voice", {int32_t(category), int32_t(TResource::StrToID("Again"))});
    EXPECT_FALSE(mSound.IsStillPlaying(firstTag));
    EXPECT_TRUE(GetGameAudio().IsSpeechPlaying());

    EXPECT_EQ(Run("StopVoice", {}), kEffectDone);
    EXPECT_FALSE(GetGameAudio().IsSpeechPlaying());
    // The last call the sound received is a fade, so the stop effect lets the voice die away and
    // does not cut it off.
    EXPECT_EQ(mSound.mCalls.back(), "StartFadeOut");
}

} // namespace
