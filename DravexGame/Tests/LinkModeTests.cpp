// Link mode: the click choices over traps and sensors, the direction and
// events of a new link, Escape, and the overlay's networks and quads.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/GUI/ClickAction.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/LinkIconOverlay.h"
#include "DravexGame/GUI/LinkModeState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "DravexGame/Tests/SpriteLayerTestSupport.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "PlayerTestSupport.h"

#include <algorithm>
#include <string>

namespace {

// Description ids that SetUp registers and Device builds from; the two kinds decide which way a
// link runs and which events it raises.
constexpr uint32_t kTrap = 77001, kSensor = 77002;

class LinkModeTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        GetWorldGrid().Reset();
        GetWorldGrid().CreateGrid(16, 16);
        AddDescription(kTrap, "Trap", "ObjName=Trap\n---\n---\n---\nTrapType=ReleaseInsect\n");
        AddDescription(kSensor, "Sensor", "ObjName=Sensor\n---\n---\n---\nSensorType=Circle\n");
        ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
        SetGameGuiController(&mController);
        // The default state lies beneath link mode, so a second Escape has a state to come back
        // to.
        mController.PushUIState(&GetDefaultUIState(), -1);
        // The overlay must exist before the first click: it holds the chosen source, and Focus
        // reads it without a null check.
        CreateLinkIconOverlay();
        mController.PushUIState(&GetLinkModeState(), -1);
        TakeEvents();
    }
    void TearDown() override {
        mController.PopToUIState(nullptr);
        DestroyLinkIconOverlay();
        // The global pointer refers to a fixture member, so it is cleared before that member goes
        // away.
        SetGameGuiController(nullptr);
        TScreen::Close3D();
        TPlayerFixture::TearDown();
        GetWorldGrid().Reset();
    }
    // A built device standing on the tile.
    TEntObject* Device(uint32_t description, int column, int row) {
        // Neighbouring tiles are two world units apart: column 6, row 3 puts the device at (12, 6,
        // 0).
        auto* object = dynamic_cast<TEntObject*>(Make(description, TVector3(2.0f * column, 2.0f * row, 0.0f)));
        EXPECT_NE(object, nullptr);
        object->AddToGame(mPlayer);
        // The occupant is set by hand, so a test that destroys a device clears the pointer by hand
        // as well.
        GetWorldGrid().GetTile(column, row)->mOccupant = object;
        // Drops the events of building. It also drops what earlier clicks raised, so check those
        // before making another device.
        TakeEvents();
        return object;
    }
    static void LookAt(const TEntObject* device) {
        const TVector3 p = device->GetPosition();
        // The camera hangs straight above the device, which puts it at the centre of the view. Up
        // is the y axis because z would be parallel to the view direction.
        GetGameCamera().SetView(TVector3(p.x, p.y, 20.0f), TVector3(p.x, p.y, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    }
    // No mouse position is passed: the camera alone does the aiming. The action is executed only
    // if the state enables it, and a failed assertion here ends the helper but not the calling
    // test.
    void Click(const TEntObject* device, int button = 0) {
        LookAt(device);
        TClickActionChoice choice = GetLinkModeState().GetClickAction(button);
        ASSERT_TRUE(choice.mEnabled);
        choice.mAction->Execute(&mController);
    }
    // Sees direct links in one direction only. Devices joined through a third one do not count, so
    // both orders must be asked to prove a direction.
    static bool Links(const TEntObject* from, const TEntObject* to) {
        const auto& out = from->GetTrapNetworkNode()->GetOutgoingLinks();
        return std::find(out.begin(), out.end(), to->GetTrapNetworkNode()) != out.end();
    }
    // The node chosen as the source of the next link, or null when none is chosen.
    static TTrapNetworkNode* Focus() { return GetLinkIconOverlay()->GetFocusEntity(); }

    effecttest::TScopedSpriteLayer mLayer{EffectSpriteLayer};
    TWorldGuiController mController;
    TPlayer* mPlayer = nullptr;
};

// The trap is clicked first, yet the link runs from the sensor: the kinds of the two devices set
// the direction, not the order of the clicks.
TEST_F(LinkModeTest, ATrapThenASensorLinksTheSensorToTheTrap) {
    TEntObject* trap = Device(kTrap, 3, 3);
    TEntObject* sensor = Device(kSensor, 6, 3);
    Click(trap);
    EXPECT_EQ(Focus(), trap->GetTrapNetworkNode());
    Click(sensor);
    EXPECT_TRUE(Links(sensor, trap));
    EXPECT_FALSE(Links(trap, sensor));
    EXPECT_EQ(Focus(), nullptr);
    // The comparison includes the order: the link is reported before the network it completes.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_COMPONENTS_LINKED", "EVENT_COMPLETED_TRAP_NETWORK"}));

    // Both are now one network: a second trap joins, but the pair may not
    // be linked again the other way.
    Click(sensor);
    LookAt(trap);
    // The action is only asked for, not executed, so the link between the two stays in place for
    // the steps below.
    TClickActionChoice choice = GetLinkModeState().GetClickAction(0);
    EXPECT_TRUE(choice.mEnabled) << "an existing link is unlinked";
    // Clicking the source again drops it, so the next click starts afresh.
    Click(sensor);
    EXPECT_EQ(Focus(), nullptr);
    TEntObject* other = Device(kTrap, 3, 8);
    Click(other);
    Click(trap);
    EXPECT_TRUE(Links(trap, other) || Links(other, trap));
    Click(other);
    LookAt(sensor);
    // The sensor and the second trap have no direct link; they share a network only through the
    // first trap, and that is enough to refuse the click.
    EXPECT_FALSE(GetLinkModeState().GetClickAction(0).mEnabled) << "two members of one network: the no-go cursor";
}

// The mouse pass reads the link source before the overlay draws: a source
// destroyed after it was chosen is forgotten by the next click, which
// chooses the device under it as the new source.
TEST_F(LinkModeTest, ASourceDestroyedWhileChosenIsForgottenBeforeTheNextClick) {
    TEntObject* trap = Device(kTrap, 3, 3);
    TEntObject* sensor = Device(kSensor, 6, 3);
    mouseframetest::TGameMouse mouse(mController);
    ASSERT_TRUE(mouse.IsStarted());
    mController.PushUIState(&GetLinkModeState(), -1);
    // The view is centred between the devices, which stand at x = 6 and x = 12 with y = 6, so the
    // camera can stay still while the mouse moves from one to the other.
    mouse.LookDownAt(9.0f, 6.0f);
    TakeEvents();
    const auto at = [](int column, int row) {
        // The mouse point is worked out at the height where the overlay draws its markers, not on
        // the ground.
        return mouseframetest::DeviceOfSquare(column, row, TLinkIconOverlay::kPlaneHeight);
    };
    mouse.Click(at(3, 3), 0);
    ASSERT_EQ(Focus(), trap->GetTrapNetworkNode());

    GetWorldGrid().GetTile(3, 3)->mOccupant = nullptr;
    trap->Destroy();
    // Clears the events of the destruction, so the loop below sees only those of the click.
    TakeEvents();
    mouse.Click(at(6, 3), 0);
    EXPECT_EQ(Focus(), sensor->GetTrapNetworkNode()) << "the sensor is the new source";
    for (const std::string& event : TakeEvents()) EXPECT_NE(event, "EVENT_COMPONENTS_LINKED") << "nothing was linked";
    EXPECT_EQ(mController.GetUIState(-1), &GetLinkModeState());
}

// The completed-network event needs a sensor and a trap that are both built. Two traps, or a
// sensor with a planned trap, are still linked but raise the link event alone.
TEST_F(LinkModeTest, EventsFollowTheKindsAndTheBuildState) {
    TEntObject* trap = Device(kTrap, 3, 3);
    TEntObject* second = Device(kTrap, 8, 3);
    Click(trap);
    Click(second);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_COMPONENTS_LINKED"})) << "two traps";

    TEntObject* sensor = Device(kSensor, 3, 10);
    TEntObject* planned = Device(kTrap, 8, 10);
    planned->SetStatus(7);
    TakeEvents();
    Click(sensor);
    Click(planned);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_COMPONENTS_LINKED"})) << "a blueprint is not built";
}

TEST_F(LinkModeTest, TheSourceAgainCancelsAndEscapeDropsTheSourceThenLeaves) {
    TEntObject* trap = Device(kTrap, 3, 3);
    Click(trap);
    Click(trap);
    EXPECT_EQ(Focus(), nullptr);
    EXPECT_TRUE(TakeEvents().empty());

    Click(trap);
    // The same message is sent twice. With a source chosen it only drops the source; with none it
    // leaves link mode.
    TGuiUserMessage back(nullptr, UserBack, nullptr);
    GetLinkModeState().HandleMessage(&back);
    EXPECT_EQ(Focus(), nullptr);
    EXPECT_EQ(mController.GetUIState(-1), &GetLinkModeState());
    GetLinkModeState().HandleMessage(&back);
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    EXPECT_EQ(GetLinkDisplayMode(), TLinkIconOverlay::ModePassive);
}

TEST_F(LinkModeTest, TheOverlayDrawsTheNetworkWithTheFocusedSourceAndItsRubberBand) {
    TEntObject* trap = Device(kTrap, 3, 3);
    TEntObject* sensor = Device(kSensor, 7, 3);
    Click(sensor);
    Click(trap);
    TLinkIconOverlay* overlay = GetLinkIconOverlay();
    LookAt(sensor);
    overlay->Draw();
    ASSERT_EQ(overlay->GetNetworks().size(), 1u);
    const auto& quads = overlay->GetQuads();
    ASSERT_FALSE(quads.empty());
    EXPECT_TRUE(quads.front().mScreen) << "editing dims the screen first";
    int markers = 0, heads = 0;
    for (const TLinkIconOverlay::TQuad& quad : quads) {
        markers += quad.mPicture == TLinkIconOverlay::PicMarker;
        heads += quad.mPicture == TLinkIconOverlay::PicArrowHead;
        if (!quad.mScreen) {
            // With one network and no source chosen, everything but the dimming has the same
            // colour.
            EXPECT_EQ(quad.mColour, TLinkIconOverlay::Colour(1, false));
        }
    }
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(heads, 1) << "the link ends in one arrowhead at the trap";
    // The route is kept in the sensor's own footprint: the row to the trap.
    const TLinkBitmap routes(sensor->GetTrapNetworkNode()->GetRegion());
    EXPECT_EQ(routes.GetRegion().mFactor, 2);
    for (int32_t x = 3; x <= 7; ++x) EXPECT_TRUE(routes.HasTile(x, 3)) << x;
    EXPECT_FALSE(routes.HasTile(5, 4));

    // Every quad went to the overlay's batch in the effects' sprite layer:
    // the dimming first, then the markers and arrows with their pictures.
    TEffectSpriteBatch* batch = overlay->GetBatch();
    const auto& layer = mLayer.Get().GetObjects();
    ASSERT_NE(std::find(layer.begin(), layer.end(), batch), layer.end());
    const auto& issued = batch->GetQuads();
    // The batch keeps the overlay's order, so index i means the same quad in both lists below.
    ASSERT_EQ(issued.size(), quads.size());
    // Alpha is the top byte of the colour word and the other three bytes are zero.
    EXPECT_EQ(issued.front().mColour.GetWord(), 96u << 24) << "black, alpha 96";
    // The dimming covers the screen: its corners, seen through the game
    // camera, are the screen's corners, in front of the camera.
    const TMatrix4& view = GetGameCamera().GetViewProjection();
    // Top left, bottom left, top right, bottom right: the vertices must come in this order.
    const TVector2 screenCorners[4] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (int i = 0; i < 4; ++i) {
        const TVector3& p = issued.front().mVertices[i].mPosition;
        float clip[4];
        // A row vector times the matrix, with the translation in row 3. The w in clip[3] must be
        // positive before the division, or the corner would lie behind the camera.
        for (int c = 0; c < 4; ++c) clip[c] = p.x * view[0][c] + p.y * view[1][c] + p.z * view[2][c] + view[3][c];
        ASSERT_GT(clip[3], 0.0f) << i;
        EXPECT_NEAR(clip[0] / clip[3], screenCorners[i].x, 1e-3f) << i;
        EXPECT_NEAR(clip[1] / clip[3], screenCorners[i].y, 1e-3f) << i;
        EXPECT_GE(clip[2] / clip[3], 0.0f) << i;
        EXPECT_LT(clip[2] / clip[3], 1.0f) << i;
    }
    // Starts at 1 because quad 0 is the dimming, which is placed by the camera and not on the
    // overlay's plane.
    for (size_t i = 1; i < issued.size(); ++i) {
        const TLinkIconOverlay::TPictureLook& look = overlay->GetPictureLook(quads[i].mPicture);
        EXPECT_EQ(issued[i].mUV.mU0, look.mUVRect.XMin) << i;
        EXPECT_EQ(issued[i].mUV.mV1, look.mUVRect.YMax) << i;
        EXPECT_EQ(issued[i].mColour.GetWord(), quads[i].mColour) << i;
        EXPECT_EQ(issued[i].mPosition.z, TLinkIconOverlay::kPlaneHeight) << i;
    }
    TGraphicsLog::Get().Clear();
    mLayer.Get().Render();
    int drawn = 0;
    for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
        if (call.mName == "TSpriteFactory3D::DrawEntry") drawn += int(call.mArgs[1]);
    EXPECT_EQ(drawn, int(quads.size())) << "the layer drew them all";
    // Rendering empties the batch, so the overlay has to draw again before each render.
    EXPECT_TRUE(batch->GetQuads().empty());
    TGraphicsLog::Get().Clear();

    Click(sensor);
    TEntObject* lone = Device(kTrap, 7, 9);
    // The camera only looks at the second trap: a click would make the link and end the rubber
    // band.
    LookAt(lone);
    overlay->Draw();
    int rubber = 0;
    for (const TLinkIconOverlay::TQuad& quad : overlay->GetQuads())
        rubber += quad.mColour == TLinkIconOverlay::Colour(5, false);
    EXPECT_GT(rubber, 0) << "the rubber band runs to the mouse";
    EXPECT_EQ(GetHighlightedLinkNode(), lone->GetTrapNetworkNode()) << "the marker under the mouse";
}

} // namespace

namespace {

// No click follows the destruction here: once Draw returns, neither the source nor the highlight
// may still point to the node that is gone.
TEST_F(LinkModeTest, ASourceThatGoesIsForgotten) {
    TEntObject* trap = Device(kTrap, 3, 3);
    Click(trap);
    GetWorldGrid().GetTile(3, 3)->mOccupant = nullptr;
    trap->Destroy();
    DestroyAllEntities();
    GetLinkIconOverlay()->Draw();
    EXPECT_EQ(Focus(), nullptr);
    EXPECT_EQ(GetHighlightedLinkNode(), nullptr);
}

} // namespace
