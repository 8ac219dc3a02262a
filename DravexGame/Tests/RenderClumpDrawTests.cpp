// Render clumps drawn with the level's scene, frame by frame: the lightings
// their marked meshes take, the detail level the camera's distance picks,
// the mirror image over a reflecting floor, the ground's texture layout and
// the shadow pass, as the renderer is asked for them.
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/ShadowedModelClump.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LightingManager.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/ShadowObject.h"
#include "Middleware/TarnGraphics/VertexShader.h"
#include "TarnBase/General/Console.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using roomtest::TRoomFixture;

constexpr float kPi = 3.14159265f;

// A mesh line with three stages of textures and one triangle.
std::string Mesh(const char* name, const char* first, const char* third = "Plain.tga") {
    return std::string("Mesh=") + name + "\nTexture=" + first + "\nTexture=Second.tga\nTexture=" + third +
           "\nVertex=0,0,0,0,0,1\nVertex=1,0,0,0,0,1\nVertex=0,1,0,0,0,1\n";
}

class RenderClumpDrawTest : public TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(12, 12);
        TGameSession* session = GetGameSession();
        if (session->GetPlayers().empty()) session->CreatePlayers();
        session->CreateLightingManager();
        TElementClump::SetModelSource([this](const char* name, std::string& text) {
            auto found = mModels.find(name);
            if (found == mModels.end()) return false;
            text = found->second;
            return true;
        });
        // The game's frame switches reflections by the options and the
        // camera's height; an earlier test may have left them off.
        mReflections = DF_Reflections;
        DF_Reflections = true;
        mFrom = GetGameCamera().GetFrom();
        mTo = GetGameCamera().GetTo();
        mUp = GetGameCamera().GetUp();
        TScreen::Open3D(nullptr, 0, false);
        AddRenderWorld(&GetWorldGrid().GetScene(), 3.0f);
    }
    void TearDown() override {
        DF_Reflections = mReflections;
        RemoveRenderWorld(&GetWorldGrid().GetScene());
        TScreen::Close3D();
        GetGameCamera().SetView(mFrom, mTo, mUp);
        GetGameOptions().ShadowDetail = TGameOptions::DetailLow;
        TRoomFixture::TearDown();
        TElementClump::SetModelSource(nullptr);
    }
    // A piece of scenery of a description of its own, with the model files
    // and building-block keys given, turned about z.
    TEntScenery* Place(const std::string& files, const std::string& keys, int column, int row, float turn = 0.0f,
                       const char* type = "Scenery") {
        const uint32_t id = mNextID++;
        char fileName[64];
        std::snprintf(fileName, sizeof fileName, "%05u_Piece.desc", id);
        worldtest::AddDescriptionText(std::string("ObjType=") + type + "\nObjName=Piece\n" + files + "---\n" + keys +
                                          "---\n---\n---\n",
                                      fileName);
        TQuaternion orientation(std::cos(turn * 0.5f), 0.0f, 0.0f, std::sin(turn * 0.5f));
        auto* piece =
            dynamic_cast<TEntScenery*>(CreateEntity(id, Tile(column, row)->mCentre, orientation, NewEntityID()));
        EXPECT_NE(piece, nullptr);
        if (!piece) return nullptr;
        piece->AddToGame(GetGameSession()->GetNeutralPlayer());
        return piece;
    }
    static TEntityRenderClump* ClumpOf(TEntity* entity) {
        return entity ? dynamic_cast<TEntityRenderClump*>(entity->GetClump()) : nullptr;
    }
    static void Look(const TVector3& from, const TVector3& at) {
        GetGameCamera().SetView(from, at, TVector3(0.0f, 0.0f, 1.0f));
    }
    static int Count(const char* name) { return TGraphicsLog::Get().Count(name); }
    // The recorded mesh draws of one frame of the game's drawing.
    static std::vector<const TGraphicsCall*> MeshDrawsOfAFrame() {
        TGraphicsLog::Get().Clear();
        EXPECT_TRUE(RenderFrame());
        std::vector<const TGraphicsCall*> draws;
        for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
            if (call.mName == "TElementMeshHeader::Draw") draws.push_back(&call);
        return draws;
    }

    std::map<std::string, std::string> mModels;
    uint32_t mNextID = 68100;
    TVector3 mFrom, mTo, mUp;
    bool mReflections = true;
};

// --- Lighting of marked meshes ---

TEST_F(RenderClumpDrawTest, MarkedMeshesTakeTheirLightingAndStates) {
    mModels["marked.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,1\n" + Mesh("out", "a.tga", "UseOutsideLighting.tga") +
                            Mesh("in", "a.tga", "UseInsideAboveLighting.tga") +
                            Mesh("lamp", "a.tga", "UseSelfLighting.tga") +
                            Mesh("glow", "a.tga", "UseSelfLightingAlpha.tga") + Mesh("plain", "a.tga");
    TEntScenery* piece = Place("Filename=marked.gr2\n", "", 3, 3);
    TEntityRenderClump* clump = ClumpOf(piece);
    ASSERT_NE(clump, nullptr);
    ASSERT_EQ(clump->GetNumMeshHeaders(), 5);
    TGameSession* session = GetGameSession();
    EXPECT_EQ(clump->GetMeshHeader(0)->GetOverrideLighting(), session->GetOutdoorLighting());
    EXPECT_EQ(clump->GetMeshHeader(1)->GetOverrideLighting(), session->GetIndoorLighting());
    EXPECT_EQ(clump->GetMeshHeader(2)->GetRenderState(), SelfLitRenderStateP);
    EXPECT_EQ(clump->GetMeshHeader(3)->GetRenderState(), SelfLitAlphaRenderStateP);
    EXPECT_EQ(clump->GetMeshHeader(4)->GetOverrideLighting(), nullptr);
    EXPECT_EQ(clump->GetMeshHeader(2)->GetOverrideLighting(), nullptr) << "self-lit meshes keep the clump's lighting";
    EXPECT_TRUE(clump->GetClumpFlags() & TEntityRenderClump::ClumpOverrideLighting);

    mModels["bare.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,1\n" + Mesh("plain", "a.tga");
    EXPECT_FALSE(ClumpOf(Place("Filename=bare.gr2\n", "", 5, 5))->GetClumpFlags() &
                 TEntityRenderClump::ClumpOverrideLighting);
}

// A door on the room's edge facing open ground: its front meshes are lit
// from outdoors, its back ones by the room behind it once the room is lit.
TEST_F(RenderClumpDrawTest, ADoorsFrontAndBackMeshesFollowTheRoomsOnEitherSide) {
    ReadSet("TilePattern=1,1 for 500\n*\n", "Floor.pat");
    mModels["door.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,2\n" + Mesh("front", "d.tga", "UseFrontRoomLighting.tga") +
                          Mesh("back", "d.tga", "UseBackRoomLighting.tga");
    // Facing +y from row 5: row 6 ahead is open ground, row 4 behind.
    TEntity* door = Place("Filename=door.gr2\n", "Health=100\n", 4, 5, 0.0f, "Door");
    TEntityRenderClump* clump = ClumpOf(door);
    ASSERT_NE(clump, nullptr);
    TLightingBase* outdoor = GetGameSession()->GetOutdoorLighting();
    EXPECT_EQ(clump->GetMeshHeader(0)->GetOverrideLighting(), outdoor);
    EXPECT_EQ(clump->GetMeshHeader(1)->GetOverrideLighting(), outdoor) << "no room behind yet";

    TEntRoom* room = MakeRoom(0, 9, 0, 4);
    room->Refresh(false); // lights the room and relights its doors
    ASSERT_NE(room->GetLighting(), nullptr);
    EXPECT_EQ(clump->GetMeshHeader(0)->GetOverrideLighting(), outdoor);
    EXPECT_EQ(clump->GetMeshHeader(1)->GetOverrideLighting(), room->GetLighting());

    // Turned round, the room is in front.
    TEntity* inward = Place("Filename=door.gr2\n", "Health=100\n", 6, 5, kPi, "Door");
    EXPECT_EQ(ClumpOf(inward)->GetMeshHeader(0)->GetOverrideLighting(), room->GetLighting());
    EXPECT_EQ(ClumpOf(inward)->GetMeshHeader(1)->GetOverrideLighting(), outdoor);
}

// --- Detail levels ---

TEST_F(RenderClumpDrawTest, TheCameraDistanceChoosesTheDetailLevel) {
    const std::string body = "Radius=1\nBounds=-1,-1,0,1,1,1\nMesh=m\nVertex=0,0,0,0,0,1\n";
    mModels["tree_lod0.gr2"] = body;
    mModels["tree_lod1.gr2"] = body + "SwitchDistance=20\n";
    mModels["tree_lod2.gr2"] = body; // no distance: never chosen by distance
    TEntScenery* tree = Place("Filename=tree_lod0.gr2\nFilename=tree_lod1.gr2\nFilename=tree_lod2.gr2\n", "", 5, 5);
    TEntityRenderClump* clump = ClumpOf(tree);
    ASSERT_NE(clump, nullptr);
    ASSERT_TRUE(clump->GetClumpFlags() & TEntityRenderClump::ClumpDetailSwitching);
    const TVector3 at = tree->GetPosition();
    const struct {
        float mBehind; // how far the camera stands back along -y
        float mLookAhead;
        int32_t mLevel;
    } cases[] = {{10.0f, 1.0f, 0}, {25.0f, 1.0f, 1}, {19.0f, 1.0f, 0}, {100.0f, 1.0f, 1}};
    for (const auto& c : cases) {
        const TVector3 eye(at.x, at.y - c.mBehind, at.z);
        Look(eye, TVector3(eye.x, eye.y + c.mLookAhead, eye.z));
        const std::vector<int> before = {clump->GetMeshHeader(0)->GetDrawCount(),
                                         clump->GetMeshHeader(1)->GetDrawCount(),
                                         clump->GetMeshHeader(2)->GetDrawCount()};
        ASSERT_TRUE(RenderFrame());
        EXPECT_EQ(clump->GetDetailLevel(), c.mLevel) << c.mBehind << " ahead " << c.mLookAhead;
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(clump->GetMeshHeader(level)->GetDrawCount() - before[size_t(level)], level == c.mLevel ? 1 : 0)
                << c.mBehind << " level " << level;
    }
    const TGraphicsCall* change = TGraphicsLog::Get().Last("TElementClump::SetDetailLevel");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->mObject, static_cast<const void*>(static_cast<TElementClump*>(clump)));
    // Behind the camera the tree is out of view: none of its levels is drawn.
    const TVector3 eye(at.x, at.y - 25.0f, at.z);
    Look(eye, TVector3(eye.x, eye.y - 1.0f, eye.z));
    const int drawn = clump->GetDrawCount();
    ASSERT_TRUE(RenderFrame());
    EXPECT_EQ(clump->GetDrawCount(), drawn);
}

// --- Reflections ---

TEST_F(RenderClumpDrawTest, AReflectingFloorInViewDrawsAMirroredCopy) {
    mModels["boat.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,1\n" + Mesh("hull", "b.tga");
    TEntSceneryDescription* water = AddScenery(510, false);
    water->mIsReflective = true;
    mFloor->mReflectionHeightOffset = 0.25f;
    const struct {
        const char* mName;
        int mWaterColumn; // -1: no water
        const char* mKeys;
        bool mLookAway;
        bool mMirrored;
    } cases[] = {{"water beside", 6, "", false, true},
                 {"no water", -1, "", false, false},
                 {"water beyond the window", 9, "", false, false},
                 {"not reflected by its description", 6, "CanBeReflected=false\n", false, false},
                 {"mirror image out of view", 6, "", true, false}};
    for (const auto& c : cases) {
        Paint(0, 11, 0, 11, mFloor);
        if (c.mWaterColumn >= 0) Paint(c.mWaterColumn, c.mWaterColumn, 5, 5, water);
        TEntScenery* boat = Place("Filename=boat.gr2\n", c.mKeys, 5, 5);
        const TVector3 at = boat->GetPosition();
        if (c.mLookAway)
            Look(TVector3(at.x, at.y - 10.0f, 10.0f), TVector3(at.x, at.y - 30.0f, 10.0f));
        else
            Look(TVector3(at.x, at.y - 10.0f, 10.0f), at);
        const std::vector<const TGraphicsCall*> draws = MeshDrawsOfAFrame();
        if (!c.mMirrored) {
            EXPECT_TRUE(draws.empty()) << c.mName;
        } else {
            ASSERT_EQ(draws.size(), 2u) << c.mName;
            EXPECT_FLOAT_EQ(draws[0]->mArgs[2], at.z) << "the mesh itself first";
            EXPECT_FLOAT_EQ(draws[1]->mArgs[2], 2.0f * 0.25f - at.z) << "then mirrored about the floor + offset";
            EXPECT_EQ(draws[1]->mArgs[3], float(D3DCULL_CW)) << "with the culling reversed";
            EXPECT_EQ(TDevice::GetD3DDevice()->GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CCW)) << "restored";
            EXPECT_FLOAT_EQ(ClumpOf(boat)->GetReflectionHeight(), 0.25f);
        }
        boat->Destroy();
    }
}

// A skinned model's mirror image is placed by its skinning shader: the
// shader is handed the mirrored matrix for that draw, and afterwards the
// one it had before.
TEST_F(RenderClumpDrawTest, ASkinnedModelsShaderIsHandedTheMirroredMatrix) {
    mModels["diver.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,1\nSkinned\n" + Mesh("body", "b.tga");
    TEntSceneryDescription* water = AddScenery(510, false);
    water->mIsReflective = true;
    mFloor->mReflectionHeightOffset = 0.25f;
    Paint(6, 6, 5, 5, water);
    TEntScenery* diver = Place("Filename=diver.gr2\n", "", 5, 5);
    ASSERT_TRUE(ClumpOf(diver)->GetRendererFlags() & 0x04u);
    const TVector3 at = diver->GetPosition();
    Look(TVector3(at.x, at.y - 10.0f, 10.0f), at);
    const std::vector<const TGraphicsCall*> draws = MeshDrawsOfAFrame();
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(draws[1]->mArgs.size(), 5u);
    EXPECT_FLOAT_EQ(draws[0]->mArgs[4], at.z) << "the model itself with its own matrix";
    EXPECT_FLOAT_EQ(draws[1]->mArgs[4], 2.0f * 0.25f - at.z) << "the mirror image with the mirrored one";
    EXPECT_EQ(TVertexShader::pWorldTrans, nullptr);
}

// A piece fading in wears the fade's states; when the fade is over its
// meshes take their own again, the self-lit ones their self-lit states.
TEST_F(RenderClumpDrawTest, SelfLitMeshesAreSelfLitAgainAfterAFade) {
    mModels["sign.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,1\n" + Mesh("lamp", "a.tga", "UseSelfLighting.tga") +
                          Mesh("glow", "a.tga", "UseSelfLightingAlpha.tga") + Mesh("post", "a.tga");
    TEntScenery* sign = Place("Filename=sign.gr2\n", "", 3, 3);
    TEntityRenderClump* clump = ClumpOf(sign);
    ASSERT_NE(clump, nullptr);
    TRenderState* const plain = clump->GetMeshHeader(2)->GetRenderState();
    const bool madeEffects = !GetSpecialEffectsGlobals();
    if (madeEffects) CreateSpecialEffectsGlobals(nullptr);
    auto* fade = new TEntityFadeEffect(sign, 0.0f, 0.5f, true, false);
    fade->Update(0.1f);
    EXPECT_NE(clump->GetMeshHeader(0)->GetRenderState(), SelfLitRenderStateP) << "faded";
    EXPECT_NE(clump->GetMeshHeader(2)->GetRenderState(), plain) << "faded";
    fade->SetFinished();
    GetSpecialEffectsGlobals()->Process();
    Look(TVector3(6.0f, -4.0f, 10.0f), sign->GetPosition());
    ASSERT_TRUE(RenderFrame());
    EXPECT_EQ(clump->GetMeshHeader(0)->GetRenderState(), SelfLitRenderStateP);
    EXPECT_EQ(clump->GetMeshHeader(1)->GetRenderState(), SelfLitAlphaRenderStateP);
    EXPECT_EQ(clump->GetMeshHeader(2)->GetRenderState(), plain);
    if (madeEffects) DestroySpecialEffectsGlobals();
}

// --- The ground's texture layout ---

TEST_F(RenderClumpDrawTest, GroundTexturesFollowTheWorldAndTheSecondPassSpacing) {
    mModels["ground.gr2"] = "Radius=1\nBounds=-1,-1,-0.5,1,1,0\n" + Mesh("ground", "Jungle_Floor_A_01.tga");
    TEntScenery* ground = Place("Filename=ground.gr2\n", "", 4, 3, kPi * 0.5f);
    const TVector3 at = ground->GetPosition();
    Look(TVector3(at.x, at.y - 10.0f, 10.0f), at);
    const TCCmd* spacing = TCCmd::Get("SecondPassSpacing");
    ASSERT_NE(spacing, nullptr);
    const float old = TEntityRenderClump::GetSecondPassSpacing();
    IDirect3DDevice9* device = TDevice::GetD3DDevice();
    for (float value : {0.2f, 0.5f}) {
        const_cast<TCCmd*>(spacing)->Execute(TCCmd::TText(value == 0.2f ? "0.2" : "0.5"));
        ASSERT_TRUE(RenderFrame());
        const TMatrix4& first = device->GetTransform(D3DTS_TEXTURE0);
        const TMatrix4& second = device->GetTransform(D3DTS_TEXTURE1);
        // A quarter turn: the texture turns with the model's x axis.
        EXPECT_NEAR(first.m[0], 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(first.m[1]), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(second.m[1]), value, 1e-5f) << value;
        EXPECT_NEAR(second.m[4], -second.m[1], 1e-5f);
        EXPECT_NEAR(first.m[8], at.x * 0.5f, 1e-4f);
        EXPECT_NEAR(second.m[8], at.x * value * 0.5f, 1e-4f) << value;
        EXPECT_NEAR(second.m[9], at.y * value * 0.5f, 1e-4f) << value;
    }
    for (const char* bad : {"", "wide", "0", "-1"}) {
        const_cast<TCCmd*>(spacing)->Execute(TCCmd::TText(bad));
        EXPECT_FLOAT_EQ(TEntityRenderClump::GetSecondPassSpacing(), 0.5f) << "'" << bad << "' changes nothing";
    }
    TEntityRenderClump::SetSecondPassSpacing(old);
}

// --- The shadow pass ---

TEST_F(RenderClumpDrawTest, SilhouettesAreDrawnInTheShadowPassFromTheCoarsestLevel) {
    GetGameOptions().ShadowDetail = 2;
    const std::string body = "Radius=1\nBounds=-1,-1,0,1,1,1\nMesh=m\nVertex=0,0,0,0,0,1\n";
    mModels["hut_lod0.gr2"] = body;
    mModels["hut_lod1.gr2"] = body + "SwitchDistance=50\n";
    TEntScenery* hut = Place("Filename=hut_lod0.gr2\nFilename=hut_lod1.gr2\n", "CanCastVolumetricShadow=true\n", 5, 5);
    mModels["plain.gr2"] = body;
    Place("Filename=plain.gr2\n", "", 7, 7); // casts none
    TEntityRenderClump* clump = ClumpOf(hut);
    ASSERT_NE(clump, nullptr);
    ASSERT_TRUE(clump->CastsStencilShadow());
    const TVector3 at = hut->GetPosition();
    Look(TVector3(at.x, at.y - 10.0f, at.z), at);
    TGraphicsLog::Get().Clear();
    ASSERT_TRUE(RenderFrame());
    const TGraphicsCall* pass = TGraphicsLog::Get().Last("T3DWorld::ShadowPass");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->mArgs[0], 1.0f) << "only the caster";
    EXPECT_EQ(clump->GetMeshHeader(0)->GetDrawCount(), 1) << "near: the fine mesh in the scene";
    EXPECT_EQ(clump->GetMeshHeader(1)->GetDrawCount(), 1) << "the coarse one for the silhouette";
    EXPECT_EQ(clump->GetDetailLevel(), 0) << "the pass leaves the chosen level";

    GetGameOptions().ShadowDetail = 1; // a dynamic shadow needs no pass
    clump->SetShadows(true);
    TGraphicsLog::Get().Clear();
    ASSERT_TRUE(RenderFrame());
    EXPECT_EQ(Count("T3DWorld::ShadowPass"), 0);
}

// A transport's extra model draws through a shadowed clump: the meshes its
// description leaves out of the shadow (known by their first texture) stay
// out of the silhouette, and only out of that.
TEST_F(RenderClumpDrawTest, ExcludedMeshesOfAShadowedModelStayOutOfTheSilhouetteOnly) {
    GetGameOptions().ShadowDetail = 2;
    mModels["boat.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,1\n" + Mesh("hull", "Hull.tga") + Mesh("rotor", "Rotor.tga");
    worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Boat\nFilename=boat.gr2\n---\n"
                                  "CanCastVolumetricShadow=true\n---\n---\n---\n",
                                  "68199_Boat.desc");
    TEntity* boat = CreateEntity(68199, Tile(5, 5)->mCentre, TQuaternion(1, 0, 0, 0), NewEntityID());
    ASSERT_NE(boat, nullptr);
    auto* clump = new TShadowedModelClump(boat);
    boat->SetClump(clump);
    boat->AddToGame(GetGameSession()->GetNeutralPlayer());
    clump->AddExcludedMesh(TResource::StrToID("Rotor.tga"));
    ASSERT_EQ(clump->GetNumMeshHeaders(), 2);
    ASSERT_TRUE(clump->CastsStencilShadow());
    const TVector3 at = boat->GetPosition();
    Look(TVector3(at.x, at.y - 10.0f, at.z), at);
    TGraphicsLog::Get().Clear();
    ASSERT_TRUE(RenderFrame());
    ASSERT_NE(TGraphicsLog::Get().Last("T3DWorld::ShadowPass"), nullptr);
    EXPECT_EQ(clump->GetMeshHeader(0)->GetDrawCount(), 2) << "the hull: the scene, then the silhouette";
    EXPECT_EQ(clump->GetMeshHeader(1)->GetDrawCount(), 1) << "the rotor: the scene only";
    EXPECT_EQ(GetCurrentRenderState(), nullptr) << "the pass leaves the state it found";
}

// --- The sorted pass ---

// A gas cage's cage is drawn only through its depth-sorted mesh elements:
// in a rendered frame its meshes are drawn in the sorted pass after the
// clumps, the cage farther up the screen's depth (the greater y) first.
TEST_F(RenderClumpDrawTest, IdleGasCagesAreDrawnThroughTheSortedPassFarthestFirst) {
    mModels["cage.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,2\n" + Mesh("bars", "Cage_Bars.tga") + "Animation=idle,2\n";
    mModels["machine.gr2"] = "Radius=1\nBounds=-1,-1,0,1,1,1\n" + Mesh("machine", "Gas_Machine.tga");
    worldtest::AddDescriptionText("ObjType=Entity\nObjName=Cage\nFilename=cage.gr2\n---\n", "17202_Cage.desc");
    worldtest::AddDescriptionText("ObjType=Trap\nObjName=GasCage\nFilename=machine.gr2\n---\n---\n---\n"
                                  "TrapType=GasCage\nGasEffect=HealthDrain\n",
                                  "17037_GasCage.desc");
    std::vector<TShadowedModelClump*> cages;
    for (int row : {3, 7}) {
        auto* trap =
            dynamic_cast<TEntTrap*>(CreateEntity(17037, Tile(5, row)->mCentre, kIdentityOrientation, NewEntityID()));
        ASSERT_NE(trap, nullptr);
        trap->AddToGame(GetGameSession()->GetNeutralPlayer());
        trap->Process(); // the trap's frame stands the cage over it
        auto* gas = dynamic_cast<TGasCageBehaviour*>(trap->GetBehaviour());
        ASSERT_NE(gas, nullptr);
        ASSERT_NE(gas->GetCage(), nullptr);
        ASSERT_EQ(gas->GetCage()->GetNumMeshHeaders(), 1);
        cages.push_back(gas->GetCage());
    }
    Look(TVector3(10.0f, -4.0f, 10.0f), Tile(5, 5)->mCentre);
    TGraphicsLog::Get().Clear();
    ASSERT_TRUE(RenderFrame());
    std::vector<const void*> sorted;
    for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
        if (call.mName == "T3DWorld::DrawSorted") sorted.push_back(call.mObject);
    for (TShadowedModelClump* cage : cages) EXPECT_EQ(cage->GetMeshHeader(0)->GetDrawCount(), 1);
    EXPECT_EQ(sorted, (std::vector<const void*>{cages[1]->GetMeshHeader(0), cages[0]->GetMeshHeader(0)}));
    ASSERT_TRUE(RenderFrame());
    for (TShadowedModelClump* cage : cages) EXPECT_EQ(cage->GetMeshHeader(0)->GetDrawCount(), 2) << "once a frame";
}

} // namespace
