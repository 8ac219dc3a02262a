// The lighting manager and the game's light controls: which lighting lights
// a position, the room lights and their fades, the outside light through the
// day, the wrapper lightings, the scene fades and the shaders' constants.
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "TarnBase/General/Console.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/RocketCave.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "DravexGame/Visuals/Lighting/SceneLighting.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "DravexGame/World/LightingManager.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using roomtest::TRoomFixture;

// Frames of the renderer: the room fades count them.
void NextFrame() {
    // The start and end calls stay paired, so one call of this helper is one full renderer frame.
    // A test that stamps frame N and calls it three times is then at N+3.
    TScreen::StartFrame(false, false, 0);
    TScreen::EndFrame(false, false);
}

// The game clock at a time of day (seconds), with its flags brought up to
// date by a still frame.
void SetClock(int seconds) {
    // The dawn and dusk ramps start when the day flag turns: come from the
    // other phase.
    bool day = seconds >= 6 * 3600 && seconds < 18 * 3600;
    // The middle stop is in the opposite phase to the target, so the last update turns the day
    // flag whatever the clock showed before. For 18:22:12 the clock visits midnight, noon and then
    // 18:22:12, which starts the dusk ramp. 06:00 itself counts as day and 18:00 as night.
    for (int at : {day ? 12 * 3600 : 0, day ? 0 : 12 * 3600, seconds}) {
        GetGameClock().SetDate(MakeGameClockDate(2000, 100, at));
        GetGameClock().Update(0.0f);
    }
}

// Runs a console command with its arguments.
void RunCommand(const char* name, const char* arguments = "") {
    const TCCmd* command = TCCmd::Get(name);
    // A fatal assertion leaves only this helper. With an unknown command the test is marked as
    // failed, but the caller carries on with its next line.
    ASSERT_NE(command, nullptr) << name;
    // The lookup hands out a pointer to const, so the const has to be cast away before the command
    // can be executed.
    const_cast<TCCmd*>(command)->Execute(TCCmd::TText(arguments));
}

// Compares channel by channel with a small tolerance, because the expected colours are products of
// fade weights and base colours that floats don't hold exactly. Alpha is compared too: some
// lightings scale it along with the colour.
void ExpectColour(const TColourAlpha& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-5f);
    EXPECT_NEAR(c.g, g, 1e-5f);
    EXPECT_NEAR(c.b, b, 1e-5f);
    EXPECT_NEAR(c.a, a, 1e-5f);
}

// Gives each test a session with players, a lighting manager created for that test, an open screen
// and no power tint. The tint and the timers are reached through free functions rather than
// through the fixture, so they are reset here explicitly.
class LightingTest : public TRoomFixture {
protected:
    void SetUp() override {
        TRoomFixture::SetUp();
        TGameSession* session = GetGameSession();
        // Players that the session already has are kept; a set is created only when there is none.
        if (session->GetPlayers().empty()) session->CreatePlayers();
        session->CreateLightingManager();
        // Fetched after CreateLightingManager, so that the tests hold the manager just made and
        // not a pointer to an earlier one.
        mManager = session->GetLightingManager();
        TScreen::Open3D(nullptr, 0, false);
        ClearPowerTint();
        // The reset comes before the update, so that time spent before this test doesn't count as
        // its first frame step.
        GetRealTimeTimer().ResetFrame();
        GetRealTimeTimer().Update();
    }
    void TearDown() override {
        // The tint is shared by all room lightings, so one left set would colour the rooms of the
        // next test. It is cleared before the base fixture takes its own state down.
        ClearPowerTint();
        TRoomFixture::TearDown();
    }
    // A 20 × 5 tile room (40 × 10 units) of a lit tile set.
    TEntRoom* LitRoom() {
        // The grid is larger than the room on purpose: columns 20 to 23 and rows 5 to 7 stay
        // outside it. Tests use tile (22, 6) as a place that is on the grid but in no room.
        MakeGrid(24, 8);
        ReadSet("TilePattern=1,1 for 500\n*\n", "Floor.pat");
        TEntRoom* room = MakeRoom(0, 19, 0, 4);
        // The room's lighting is set up by the refresh, so this must come after the tile set is
        // read and the room is made. Tests that take GetLighting from the returned room depend on
        // it.
        room->Refresh(false);
        return room;
    }

    // Borrowed from the session and fetched again in each SetUp; the fixture doesn't delete it.
    TLightingManager* mManager = nullptr;
    // The clock that tests advance by hand with Step. As a member it is constructed before SetUp
    // runs and lasts for the whole test.
    enttest::TRunningGameClock mTime;
};

// The four cases walk down the order of choice. At height 2.5 the room still lights the position,
// so the ceiling height is inclusive; at 2.6 over the same tile the indoor lighting takes over. A
// point off the grid and a tile outside the room both get the outdoor lighting.
TEST_F(LightingTest, APositionIsLitByItsRoomBelowTheCeilingElseIndoorsOrOutdoors) {
    TEntRoom* room = LitRoom();
    ASSERT_NE(room->GetLighting(), nullptr);
    const TVector3 inside = Tile(5, 2)->mCentre;
    struct TCase {
        TVector3 mPosition;
        TLightControl* mExpected;
    } cases[] = {
        {TVector3(inside.x, inside.y, 2.5f), room->GetLighting()},
        {TVector3(inside.x, inside.y, 2.6f), mManager->GetIndoorLighting()},
        {TVector3(-50.0f, -50.0f, 0.0f), mManager->GetOutdoorLighting()},
        {Tile(22, 6)->mCentre, mManager->GetOutdoorLighting()},
    };
    for (const TCase& c : cases) EXPECT_EQ(mManager->GetLightingAtPosition(c.mPosition), c.mExpected);
}

// Checks the cave's volume from above, below and the side. Depth -2 is inside and -1 is not, so
// the volume starts somewhat below the ground. Depth -7 still counts although the model's box ends
// at -6, while -60 is too deep. Column 7 is outside because the cave covers only columns 2 to 5.
TEST_F(LightingTest, BelowTheGroundInsideTheRocketCaveTheCaveLightingLights) {
    LitRoom();
    // The model text is supplied in memory, so no model file is needed. It must be in place before
    // the cave is created, and names other than the cave's are declined by returning false.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "cave.gr2") return false;
        text = "Radius=60\nBounds=-40,-40,-6,40,40,0\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=RocketCave\nObjName=Cave\nFilename=cave.gr2\n", "68002_Cave.desc");
    auto* cave =
        dynamic_cast<TEntRocketCave*>(CreateEntity(68002, Tile(2, 2)->mCentre, kIdentityOrientation, NewEntityID()));
    // Creating the entity is enough to make it the current rocket cave; it hasn't been added to
    // the game or the world yet.
    ASSERT_EQ(GetCurrentRocketCave(), cave);
    // The cave's volume lies under the tiles it uses: columns 2 to 5 of row 2.
    for (int x = 2; x <= 5; ++x) cave->TEntScenery::GetCoveredTiles().push_back(Tile(x, 2));
    // The footprint is applied once the covered tiles are listed and before the cave enters the
    // world, so the tiles pushed above are the ones it works with.
    cave->ApplyFootprint();
    cave->AddToGame(Player());
    cave->AddToWorld();
    // The source is static and would otherwise go on answering for later tests.
    TElementClump::SetModelSource(nullptr);
    const TVector3 inside = Tile(5, 2)->mCentre;
    struct TCase {
        TVector3 mPosition;
        bool mInCave;
    } cases[] = {
        {TVector3(inside.x, inside.y, -2.0f), true},
        {TVector3(inside.x, inside.y, -1.0f), false},
        {TVector3(inside.x, inside.y, -7.0f), true},
        {TVector3(inside.x, inside.y, -60.0f), false},
        {TVector3(Tile(7, 2)->mCentre.x, inside.y, -2.0f), false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(mManager->GetLightingAtPosition(c.mPosition) == mManager->GetRocketCaveLighting(), c.mInCave)
            << c.mPosition.x << ", " << c.mPosition.z;
}

// The door stands on tile (22, 6), well away from the room. If it is relit by the refresh, the
// relighting can't be limited to the entities on the room's own tiles.
TEST_F(LightingTest, SettingUpARoomsLightingRelightsEveryDoor) {
    TEntRoom* room = LitRoom();
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\nFilename=door.gr2\n---\nHealth=100\n---\n---\n---\n",
                                  "68003_Door.desc");
    TEntity* door = CreateEntity(68003, Tile(22, 6)->mCentre, kIdentityOrientation, NewEntityID());
    ASSERT_NE(door, nullptr);
    door->AddToGame(Player());
    door->AddToWorld();
    ASSERT_NE(door->GetClump(), nullptr);
    // Taking the lighting away first makes the relighting visible. Otherwise the door could simply
    // still hold the outdoor lighting from when it entered the world.
    door->GetClump()->SetLighting(nullptr);
    room->Refresh(false);
    EXPECT_EQ(door->GetClump()->GetLighting(), mManager->GetOutdoorLighting()) << "off the room's tiles, yet relit";
}

// Destroying a room invalidates its lighting while entities may still refer to it. The crate is
// therefore given the room's lighting explicitly, and after the removal it must hold a different
// one that is valid.
TEST_F(LightingTest, ARemovedRoomsEntitiesAreRelitByAValidLighting) {
    TEntRoom* room = LitRoom();
    worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Crate\nFilename=crate.gr2\n---\n---\n---\n",
                                  "68001_Crate.desc");
    TEntity* crate = CreateEntity(68001, Tile(3, 2)->mCentre, kIdentityOrientation, NewEntityID());
    ASSERT_NE(crate, nullptr);
    crate->AddToGame(Player());
    crate->AddToWorld();
    ASSERT_NE(crate->GetClump(), nullptr);
    crate->SetLighting(room->GetLighting(), false);
    ASSERT_EQ(crate->GetClump()->GetLighting(), room->GetLighting());
    TLightingBase* old = room->GetLighting();
    // The extra reference keeps the old lighting object alive past the room's destruction, so that
    // IsValid can still be asked of it. The Release at the end of the test balances it.
    old->AddRef();
    room->Destroy();
    EXPECT_FALSE(old->IsValid());
    TLightingBase* now = crate->GetClump()->GetLighting();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->IsValid());
    EXPECT_EQ(now, mManager->GetOutdoorLighting()) << "no room and no INDOOR floor: the outdoor lighting";
    old->Release();
}

// A length of 40 units holds two whole spans of 15, so two lights are made. They split the length
// into three equal parts and stand at x = 13.33 and x = 26.67, halfway across the width at y = 5.
TEST_F(LightingTest, ARoomGetsAPointLightPerFifteenUnitsOnItsCentreLine) {
    TRoomLighting lighting;
    TRoomLightColourData colours;
    lighting.Setup(TVector3(), TVector3(0.0f, 0.0f, 0.0f), TVector3(40.0f, 10.0f, 0.0f), &colours);
    ASSERT_EQ(lighting.GetPointLights().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const TVector3& at = lighting.GetPointLights()[size_t(i)]->GetPosition();
        EXPECT_FLOAT_EQ(at.x, 40.0f * float(i + 1) / 3.0f);
        EXPECT_FLOAT_EQ(at.y, 5.0f);
        EXPECT_FLOAT_EQ(at.z, 2.5f);
    }
    TRoomLighting cave;
    // With both corners equal the length is zero and the division would give no lights at all; the
    // count has a minimum of one.
    cave.Setup(TVector3(), TVector3(), TVector3(), &colours);
    EXPECT_EQ(cave.GetPointLights().size(), 1u) << "degenerate corners still give one light";
    EXPECT_EQ(lighting.GetKeyLight(), lighting.GetDirectionalLight(1));
}

// Stamping marks the room for the current frame N. Updates at N+1 and N+2 leave the daylight at
// exactly 1, and the first fade step comes at N+3.
TEST_F(LightingTest, AStampedRoomStaysAtDayForTwoFramesThenFades) {
    TRoomLighting lighting;
    TRoomLightColourData colours;
    lighting.Setup(TVector3(), TVector3(), TVector3(30.0f, 30.0f, 0.0f), &colours);
    lighting.StampFrame();
    for (int frame = 1; frame <= 2; ++frame) {
        NextFrame();
        lighting.Update();
        EXPECT_EQ(lighting.GetDaylight(), 1.0f) << "frame N+" << frame;
    }
    NextFrame();
    lighting.Update();
    EXPECT_FLOAT_EQ(lighting.GetDaylight(), 0.99f) << "frame N+3: a paused game still fades by 0.01";
    // The ambient is scaled with the daylight: 0.3 × 0.99 = 0.297. Alpha stays at 1.
    ExpectColour(lighting.GetAmbient(), 0.297f, 0.297f, 0.297f, 1.0f);
    // The long step is there to be ignored. The clock has moved by 10.1 seconds in total, but the
    // update sees only the last step of 0.1, so the daylight goes from 0.99 to 0.89 instead of
    // running out.
    mTime.Step(10.0);
    mTime.Step(0.1);
    lighting.Update();
    EXPECT_FLOAT_EQ(lighting.GetDaylight(), 0.89f) << "the fade moves by the frame's step, not the game's time";
}

// The room's own light and the tint have separate weights, and one must reach zero before the
// other rises. A second tint waits as pending until the first has faded out.
TEST_F(LightingTest, ANewPowerTintFadesTheOldOneOutFirst) {
    TRoomLighting lighting;
    TRoomLightColourData colours;
    lighting.Setup(TVector3(), TVector3(), TVector3(), &colours);
    // Sets the frame step for the whole test: each Update now moves a weight by 0.25, so a full
    // fade takes four updates.
    mTime.Step(0.25);
    SetPowerTint(TColourAlpha(0.6f, 0.1f, 0.1f, 1.0f), 0.0f);
    // Four updates take the normal weight from 1 to 0, and the next four bring the tint weight
    // from 0 to 1.
    for (int i = 0; i < 8; ++i) lighting.Update();
    EXPECT_EQ(lighting.GetNormalWeight(), 0.0f);
    EXPECT_EQ(lighting.GetTintWeight(), 1.0f);
    // At full weight the ambient is a quarter of the tint, 0.25 × 0.6 = 0.15 in red. The point
    // light's diffuse is 0.625 of it, which gives 0.375.
    ExpectColour(lighting.GetAmbient(), 0.15f, 0.025f, 0.025f, 1.0f);
    ExpectColour(lighting.GetPointLights()[0]->GetDiffuse(), 0.375f, 0.0625f, 0.0625f, 1.0f);

    SetPowerTint(TColourAlpha(0.5f, 0.5f, 0.7f, 1.0f), 0.0f);
    lighting.Update();
    EXPECT_EQ(lighting.GetTintWeight(), 0.75f);
    EXPECT_FLOAT_EQ(lighting.GetAmbient().r, 0.25f * 0.6f * 0.75f) << "still the red tint, fading out";
    // Three more updates take the old tint from 0.75 to 0. With that the waiting tint becomes the
    // active one and is no longer pending, but its own weight is still zero.
    for (int i = 0; i < 3; ++i) lighting.Update();
    EXPECT_EQ(lighting.GetTintWeight(), 0.0f);
    EXPECT_FALSE(GetPowerTint().mIsPending);
    EXPECT_EQ(GetPowerTint().mActive.b, 0.7f);
    lighting.Update();
    EXPECT_FLOAT_EQ(lighting.GetAmbient().b, 0.25f * 0.7f * 0.25f) << "then the blue tint fades in";

    ClearPowerTint();
    // The blue tint had only reached 0.25, so one update removes it. That update doesn't also
    // raise the room's own light, which starts with the next one.
    lighting.Update();
    EXPECT_EQ(lighting.GetTintWeight(), 0.0f);
    EXPECT_EQ(lighting.GetNormalWeight(), 0.0f) << "the room's own light comes back only after the tint";
    lighting.Update();
    EXPECT_EQ(lighting.GetNormalWeight(), 0.25f);
}

TEST_F(LightingTest, RoomColourFilesReachTheirRoomsAndReloadKeepsUnreadableFiles) {
    TScratchDir dir;
    std::string path = dir.WriteFile("Test.rlc", "ClassName=TRoomLightColourData\r\n"
                                                 "colAmbient_Scene_Day=(0.1|0.2|0.3|1)\r\n");
    TEntRoomDescription* description = AddRoomDescription(1099, "Laboratory");
    (void)description;
    MakeGrid(8, 8);
    ReadSet("TilePattern=1,1 for 500\n*\n", "Floor.pat");
    // This description is the one under test, because it names the colour file. The room below is
    // made with its number, 1098.
    auto* labDescription = static_cast<TEntRoomDescription*>(worldtest::AddDescriptionText(
        "ObjType=Room\nObjName=Lab\n---\n---\nRoomType=Laboratory\nRoomLightColourData=" + path + "\n---\n",
        "01098_Lab.desc"));
    ASSERT_NE(labDescription, nullptr);
    TEntRoom* room = MakeRoom(0, 3, 0, 3, 1098);
    room->Refresh(false);
    ASSERT_NE(room->GetLighting(), nullptr);
    for (int i = 0; i < 5; ++i) {
        // Stamping before each update holds the daylight at 1, so the ambient is the file's day
        // colour with no fade mixed in.
        room->GetLighting()->StampFrame();
        room->GetLighting()->Update();
    }
    ExpectColour(room->GetLighting()->GetAmbient(), 0.1f, 0.2f, 0.3f, 1.0f);

    dir.WriteFile("Test.rlc", "ClassName=TRoomLightColourData\r\ncolAmbient_Scene_Day=(0.4|0.5|0.6|1)\r\n");
    // The command reads the file again from the path given in the description, so the same file is
    // rewritten here in place.
    RunCommand("ReloadRoomLightData");
    EXPECT_FLOAT_EQ(labDescription->mLightColourData->mSceneAmbientDay.r, 0.4f);
    std::filesystem::remove(path);
    RunCommand("ReloadRoomLightData");
    EXPECT_FLOAT_EQ(labDescription->mLightColourData->mSceneAmbientDay.r, 0.4f) << "kept when the file is gone";
}

// Six lines go in and two entries come out. A line needs the entry prefix and a class that exists
// and is a light control. The last line has no line end and is still read, and both kept entries
// may carry the same control name.
TEST_F(LightingTest, OnlyEntriesOfGameLightControlsAreReadFromTheSpecialLightFile) {
    std::string text = "// special light controls\n"
                       "TSpecialLightEntry:ClassName=TAdditionalNightLighting,LightControlName=LAGOON,"
                       "Ambient=(255|0|0|255)\n"
                       "ClassName=TInsideAboveLighting,LightControlName=NOTANENTRY\n"
                       "TSpecialLightEntry:ClassName=TNoSuchLighting,LightControlName=GHOST\n"
                       "TSpecialLightEntry:ClassName=TUID,LightControlName=NOTALIGHT\n"
                       "TSpecialLightEntry:ClassName=TInsideAboveLighting,LightControlName=LAGOON";
    TFixedFileBuf file;
    file.Open(reinterpret_cast<unsigned char*>(text.data()), int(text.size()), 0x2);
    TAsciiInFilter filter;
    filter.Open(&file);
    // The manager is emptied first, so that the entries counted below come from this text alone.
    mManager->Uninitialise();
    mManager->ReadSpecialLightEntries(filter);
    filter.CloseLayer();
    const auto& entries = mManager->GetSpecialLights();
    ASSERT_EQ(entries.size(), 2u) << "no entry text, no class, and a class that is no light control are dropped";
    EXPECT_STREQ(entries[0]->mClassName.GetData(), "TAdditionalNightLighting");
    mManager->Initialise();
    // Initialise reads the resource file again: without one the list is empty.
    EXPECT_TRUE(mManager->GetSpecialLights().empty());
    EXPECT_EQ(mManager->FindLightControl(TResource::StrToID("LAGOON")), nullptr);
    EXPECT_EQ(mManager->FindLightControl(TLightingKeys::RocketCave), mManager->GetRocketCaveLighting());
    EXPECT_EQ(TLightingKeys::RocketCave, TResource::StrToID("ROCKETCAVE")) << "the key is one hash in any case";
}

// --- Outside ---

TEST_F(LightingTest, TheOutsideLightFollowsTheClockAndItsCommands) {
    TOutsideLighting& outside = *GetGameSession()->GetOutsideLighting();
    // A quarter past six lies inside the dawn ramp, so the ambient is still between night and day:
    // 0.3 in red, against the 0.5 reached at noon.
    SetClock(6 * 3600 + 15 * 60);
    outside.Update();
    ExpectColour(outside.GetAmbient(), 0.3f, 0.3f, 0.275f, 1.0f);

    SetClock(12 * 3600);
    outside.Update();
    ExpectColour(outside.GetAmbient(), 0.5f, 0.5f, 0.35f, 1.0f);
    TVector3 noon = outside.GetKeyLight()->GetDirection();
    EXPECT_LT(noon.z, -0.8f) << "the sun stands high";

    // A single argument replaces only the red channel; green and blue keep their values. Without
    // arguments the command changes nothing.
    RunCommand("DaylightAmbient", "0.2");
    ExpectColour(outside.m_DayAmbient, 0.2f, 0.5f, 0.35f, 1.0f);
    RunCommand("DaylightAmbient");
    ExpectColour(outside.m_DayAmbient, 0.2f, 0.5f, 0.35f, 1.0f);

    // The arc: from its start at 06:00 to its end at 18:00.
    TVector3 dawn = TOutsideLighting::GetArcDirection(true, 0.0f);
    TVector3 dusk = TOutsideLighting::GetArcDirection(true, 1.0f);
    EXPECT_LT(dawn.x, 0.0f);
    EXPECT_GT(dusk.x, 0.0f);
    // The arc cosine of the dot product is the angle between two unit vectors. The tolerance is
    // wider than for the colours because the arc cosine magnifies rounding errors.
    EXPECT_NEAR(std::acos(dawn.GetDot(dusk)), TOutsideLighting::kArcLength, 1e-3f);
}

// Each Update uses up one flash frame. A second thunder before the first update sets the count to
// two again rather than adding up to four, and the third update shows the ordinary night colour.
TEST_F(LightingTest, ThunderFlashesForTwoFramesOnlyAtNight) {
    TOutsideLighting& outside = *GetGameSession()->GetOutsideLighting();
    SetClock(23 * 3600);
    outside.Thunder();
    outside.Thunder();
    EXPECT_EQ(outside.GetFlashFrames(), 2);
    outside.Update();
    ExpectColour(outside.GetKeyLight()->GetDiffuse(), 0.7f, 0.7f, 1.0f, 1.0f);
    outside.Update();
    EXPECT_EQ(outside.GetFlashFrames(), 0);
    outside.Update();
    ExpectColour(outside.GetKeyLight()->GetDiffuse(), 0.3f, 0.4f, 0.6f, 1.0f);

    SetClock(12 * 3600);
    outside.Thunder();
    outside.Update();
    ExpectColour(outside.GetKeyLight()->GetDiffuse(), 1.0f, 1.0f, 0.9f, 1.0f); // no flash by day
}

// --- Wrappers ---

TEST_F(LightingTest, WrappersDarkenTintAndAddLightsAtNight) {
    // One base lighting is wrapped twice, so a wrapper's result can be compared with known input.
    // Full damage leaves a quarter of each channel, alpha included: 0.8 × 0.25 = 0.2. With no
    // damage the base's ambient of 0.6 comes through unchanged.
    TInsideAboveLighting* base = new TInsideAboveLighting;
    base->SetDiffuse(TColourAlpha(0.8f, 0.8f, 0.8f, 1.0f));
    TDamageLighting* damage = new TDamageLighting;
    damage->SetModifiedLighting(base);
    damage->SetDamage(1.0f);
    ExpectColour(damage->GetDiffuse(), 0.2f, 0.2f, 0.2f, 0.25f);
    ExpectColour(damage->GetAmbient(), 0.15f, 0.15f, 0.15f, 0.25f);
    damage->SetDamage(0.0f);
    ExpectColour(damage->GetAmbient(), 0.6f, 0.6f, 0.6f, 1.0f);

    TAdditionalNightLighting* night = new TAdditionalNightLighting;
    night->SetModifiedLighting(base);
    TInfiniteLight extra(TVector3(0.0f, 0.0f, -1.0f), TColour(1.0f, 0.0f, 0.0f), TColour(0.0f, 0.0f, 0.0f));
    night->AddLight(&extra);
    // The wrapper counts the base's light as well as its own, and its own come after it: index 1
    // is the added one.
    EXPECT_EQ(night->GetNumLights(), 2);
    EXPECT_EQ(night->GetLight(1), &extra);
    auto lightsAt = [&](int seconds) {
        SetClock(seconds);
        // The active lights are a shared list, so it is emptied before the query; otherwise the
        // second count would include the lights of the first.
        TActiveLightsources::Clear();
        night->PositionalQuery(TVector3(), 1.0f, true);
        return TActiveLightsources::Lights().size();
    };
    // The night factor rises over 1800 seconds from 18:00: 1332 / 1800 = 0.74 and 1350 / 1800 =
    // 0.75. The added light joins at exactly 0.75, while below that only the base's light is
    // active.
    EXPECT_EQ(lightsAt(18 * 3600 + 1332), 1u) << "night factor 0.74";
    EXPECT_EQ(lightsAt(18 * 3600 + 1350), 2u) << "night factor 0.75";

    base->Delete();
    EXPECT_FALSE(damage->IsValid()) << "a wrapper is invalid with its wrapped lighting";
    // The added light lives on this function's stack, so it is taken out of the wrapper before the
    // wrapper is deleted.
    night->RemoveAllLights();
    night->Delete();
    damage->Delete();
}

TEST_F(LightingTest, ATreesColourDependsOnlyOnItsPosition) {
    TVector3 a(10.0f, 20.0f, 0.0f), b(11.0f, 20.0f, 0.0f);
    TColourAlpha first = TTreeLighting::ColourAt(a);
    // A colour is asked for elsewhere in between, to show that no random sequence runs on from
    // call to call. If one did, the second result for the first position would differ.
    TTreeLighting::ColourAt(b);
    TColourAlpha again = TTreeLighting::ColourAt(a);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, TTreeLighting::ColourAt(b));
    EXPECT_GE(first.r, 0.4f);
    EXPECT_GE(first.g, 0.6f);
    EXPECT_EQ(first.a, 1.0f);
}

TEST_F(LightingTest, AFadeLightingReturnsToItsLightInASecond) {
    TMissionMiniGameFadeLighting* fade = new TMissionMiniGameFadeLighting;
    // The number of pushes to the light serves as the witness: an update without a fade must not
    // touch the light at all, not even to set the same colour.
    int pushes = fade->GetKeyLight()->GetPowerUpdates();
    fade->Update();
    EXPECT_EQ(fade->GetKeyLight()->GetPowerUpdates(), pushes) << "no fade: the light is left alone";
    // The real-time timer has been running for a while: the fade must follow
    // its frame step, not its running time.
    mTime.Step(20.0);
    GetRealTimeTimer().Update();
    fade->StartFade();
    mTime.Step(0.5);
    GetRealTimeTimer().Update();
    fade->Update();
    // The offset starts at -1 and climbs by one per second, so half a second later it is -0.5 and
    // the diffuse is 1 - 0.5 = 0.5.
    for (float offset : fade->m_Offset) EXPECT_FLOAT_EQ(offset, -0.5f);
    EXPECT_NEAR(fade->GetKeyLight()->GetDiffuse().g, 0.5f, 1e-5f);
    // Three quarter-second steps are more than the half second that remains. The last one would
    // carry the offset to 0.25, so the exact zero shows that it is clamped.
    for (int i = 0; i < 3; ++i) {
        mTime.Step(0.25);
        GetRealTimeTimer().Update();
        fade->Update();
    }
    for (float offset : fade->m_Offset) EXPECT_EQ(offset, 0.0f) << "back to the light, never above it";
    EXPECT_NEAR(fade->GetKeyLight()->GetDiffuse().g, 1.0f, 1e-5f);
    fade->Delete();
}

// --- Shaders ---

TEST_F(LightingTest, SeaAndWavesMoveWithTheFrameTime) {
    TWorldShader& sea = GetWorldShader(TWorldShader::Ocean);
    // Placed just below 1 so that one step wraps it: half a second adds 0.02, and 1.01 becomes
    // 0.01. A zero step must then leave it where it is.
    sea.mU = 0.99f;
    UpdateSeaScroll(0.5f);
    EXPECT_NEAR(sea.mU, 0.01f, 1e-5f);
    UpdateSeaScroll(0.0f);
    EXPECT_NEAR(sea.mU, 0.01f, 1e-5f);
    sea.SetupForDraw(nullptr);
    // The shader receives the scroll with its sign turned.
    EXPECT_NEAR(TVertexShaderConstants::Get(1).z, -0.01f, 1e-5f);

    TWorldShader& waves = GetWorldShader(TWorldShader::BeachWaves);
    // The time is set by hand to reach the interesting points quickly. At 4.0 the wave has offset
    // 0 and full fade; by 6.0 the cycle has started over, with time 0 and offset 0.7.
    waves.mTime = 3.5f;
    UpdateBeachWaves(0.5f);
    EXPECT_FLOAT_EQ(waves.mOffset, 0.0f);
    EXPECT_FLOAT_EQ(waves.mFade, 1.0f);
    UpdateBeachWaves(2.0f);
    EXPECT_EQ(waves.mTime, 0.0f);
    EXPECT_FLOAT_EQ(waves.mOffset, 0.7f);
}

TEST_F(LightingTest, VSLodColoursCharactersByTheirDistance) {
    TCharacterSkinShader& shader = GetCharacterShader(2);
    TMatrix43 world = TMatrix43::StaticI;
    // The shader reads the world matrix through this static pointer, which here points to a local.
    // It is set back to null at the end of the test, before the local goes out of scope.
    TVertexShader::pWorldTrans = &world;
    TVertexShader::CameraPosition = TVector3(0.0f, 0.0f, 0.0f);
    // The command is a toggle: this call turns the colouring on, and the second call further down
    // turns it off again for the tests that follow.
    RunCommand("VSLod");
    ASSERT_TRUE(TVSPaletteSkin::bShowShaderLOD);
    TInsideAboveLighting* lighting = new TInsideAboveLighting;
    for (auto [distance, red] : {std::pair{29.0f, 0.0f}, std::pair{31.0f, 1.0f}}) {
        // The camera stands at the origin, so the translation is the distance itself. The colour
        // changes between 29 and 31 units.
        world.MakeTranslate(TVector3(distance, 0.0f, 0.0f));
        shader.SetupLighting(lighting);
        TVector4 c90 = TVertexShaderConstants::Get(90);
        EXPECT_EQ(c90.x, red) << distance;
        EXPECT_EQ(c90.y, 1.0f) << distance;
    }
    RunCommand("VSLod");
    SetClock(12 * 3600);
    shader.SetupLighting(lighting);
    TVector4 c84 = TVertexShaderConstants::Get(84);
    EXPECT_EQ(TVertexShaderConstants::Get(83).x, 0.0f) << "no night light by day";
    EXPECT_EQ(c84.x, 1.0f);
    TVertexShader::pWorldTrans = nullptr;
    lighting->Delete();
}

} // namespace
