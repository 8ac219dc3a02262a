// Forests: tree lists per layout skin, deterministic trees per tile, the
// height rule and the level's tree cache file.
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Forest.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/General/Runtime/Task.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Platform/Win32/windows.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace roomtest;
namespace fs = std::filesystem;

// The same numbers lead the description names given in SetUp, so a change here has to be made
// there too.
constexpr uint32_t kForest = 14610;
constexpr uint32_t kBeach = 14611;

// Each test works in a scratch directory with bin as the working directory, and the tree cache
// appears in the DynamicResources folder beside bin. The cache files thus stay out of the real
// game folders.
class ForestTest : public TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(8, 8);
        // The ground's bounds end at z = 0.5, the height at which the trees are expected to stand.
        // Its four meshes serve the beach test. Other names have no model, so a test that needs
        // tree models sets a source of its own.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "ground.gr2") return false;
            text = "Bounds=-20,-20,-1,20,20,0.5\nMesh=a\nMesh=b\nMesh=c\nMesh=d\n";
            return true;
        });
        // A tree entry holds the description ID, its weight in the draw and the smallest and
        // largest scale in percent: 80 becomes 0.8. The ID -1 stands for no tree.
        mForestDescription = static_cast<TEntForestDescription*>(worldtest::AddDescriptionText(
            "ObjType=Forest\nObjName=Wood\nFilename=ground.gr2\nTreeEntry=16000,2,80,120\n"
            "TreeEntry=-1,1,100,100\nTreeEntry=17000,1,50,50\n",
            "14610_Wood.desc"));
        worldtest::AddDescriptionText("ObjType=Beach\nObjName=Sand\nFilename=ground.gr2\nTreeEntry=16001,1,100,100\n",
                                      "14611_Sand.desc");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        fs::create_directories(fs::path(mDir.Path()) / "bin");
        ASSERT_EQ(chdir((fs::path(mDir.Path()) / "bin").c_str()), 0);
        mHook = Win32AddDebugOutputHook([this](const char* text) { mDebug += text; });
    }
    void TearDown() override {
        // The hook writes into this object's mDebug, so it has to be gone before the fixture is.
        Win32RemoveDebugOutputHook(mHook);
        // The working directory is left before the scratch directory, a member of the fixture, is
        // destroyed.
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
        TElementClump::SetModelSource(nullptr);
        TRoomFixture::TearDown();
    }
    // A forest over the tiles of a square of columns and rows x0..x1.
    TEntForest* Forest(int x0, int x1, uint32_t description = kForest) {
        auto* forest = dynamic_cast<TEntForest*>(
            CreateEntity(description, Tile(x0, x0)->mCentre, kIdentityOrientation, NewEntityID()));
        forest->AddToGame(Player());
        // Both ends are included, so Forest(1, 6) covers 6 x 6 = 36 tiles. The grid is 8 by 8,
        // which makes 7 the highest usable index.
        for (int y = x0; y <= x1; ++y)
            for (int x = x0; x <= x1; ++x) forest->TEntScenery::GetCoveredTiles().push_back(Tile(x, y));
        // The tiles must be in the list before this call, since the trees are grown from them
        // here.
        forest->UpdateTransform();
        return forest;
    }
    fs::path CacheFile(const char* level) const {
        return fs::path(mDir.Path()) / "DynamicResources" / "CodeGeneratedData" / (std::string(level) + ".Trees.dat");
    }

    TScratchDir mDir;
    std::string mOldCwd;
    std::string mDebug;
    int mHook = 0;
    TEntForestDescription* mForestDescription = nullptr;
};

TEST_F(ForestTest, TreeEntriesGoToTheirSkinsAndHeightsAreBoundedStrictlyWithoutBands) {
    ASSERT_NE(mForestDescription, nullptr);
    // Index 0 is the list for the jungle skin and index 1 the one for the desert. The -1 entry
    // goes into both, so the weights add up to 2 + 1 = 3 and 1 + 1 = 2.
    const auto& jungle = mForestDescription->mTreeEntries[0];
    const auto& desert = mForestDescription->mTreeEntries[1];
    ASSERT_EQ(jungle.size(), 2u);
    ASSERT_EQ(desert.size(), 2u);
    EXPECT_EQ(jungle[0].mDescriptionID, 16000);
    EXPECT_FLOAT_EQ(jungle[0].mMinScale, 0.8f);
    EXPECT_EQ(jungle[1].mDescriptionID, -1) << "no tree belongs to both skins";
    EXPECT_EQ(desert[1].mDescriptionID, 17000);
    EXPECT_FLOAT_EQ(mForestDescription->mTotalWeight[0], 3.0f);
    EXPECT_FLOAT_EQ(mForestDescription->mTotalWeight[1], 2.0f);

    // Without bands a height must lie strictly between -9.85 and 2.95, so the limits themselves
    // fail.
    for (auto [height, valid] : {std::pair{-9.85f, false}, std::pair{2.95f, false}, std::pair{-9.84f, true},
                                 std::pair{2.94f, true}, std::pair{0.0f, true}})
        EXPECT_EQ(mForestDescription->IsValidTreeHeight(height), valid) << height;
    // A band includes both its ends and takes the place of the default limits: 1.01 would pass
    // those but is refused once the band exists.
    mForestDescription->mValidHeights.push_back({0.0f, 1.0f});
    for (auto [height, valid] : {std::pair{0.0f, true}, std::pair{1.0f, true}, std::pair{1.01f, false}})
        EXPECT_EQ(mForestDescription->IsValidTreeHeight(height), valid) << height << " in the band";
}

TEST_F(ForestTest, TheSameTileAlwaysGrowsTheSameTreeOnTheGround) {
    TEntForest* forest = Forest(1, 6);
    EXPECT_EQ(forest->GetGeneratedTileCount(), 36);
    ASSERT_FALSE(forest->GetTrees().empty());
    // The draw has weight 2 for the palm against 1 for no tree, so about 24 of the 36 tiles grow
    // one.
    EXPECT_LT(forest->GetTrees().size(), 36u) << "a third of the jungle draws is no tree";
    for (const TGeneratedTree& tree : forest->GetTrees()) {
        EXPECT_FLOAT_EQ(tree.mMatrix[14], forest->GetClump()->GetWorldTrans().m[14] + 0.5f) << "on the ground";
        EXPECT_NE(tree.mEntry.mDescriptionID, 17000) << "a desert tree in the jungle";
        EXPECT_FLOAT_EQ(tree.mShadowFactor, tree.mEntry.mDescriptionID == 16000 ? 1.75f : 1.0f);
    }
    TGeneratedTree first{}, second{};
    const TVector3& centre = Tile(3, 3)->mCentre;
    bool grew = forest->GenerateTree(centre, first);
    // Another tile is grown in between, so equal results for the first tile show that the draw
    // depends on the tile and not on how many draws came before.
    forest->GenerateTree(Tile(4, 4)->mCentre, second);
    EXPECT_EQ(forest->GenerateTree(centre, second), grew);
    if (grew) {
        // The whole record is compared byte for byte, which is why both were zeroed when declared.
        EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
        EXPECT_LE(std::fabs(first.mMatrix[12] - centre.x), 0.5f);
        EXPECT_LE(std::fabs(first.mMatrix[13] - centre.y), 0.5f);
    }
    // An empty list for the skin grows nothing rather than drawing from it.
    mForestDescription->mTreeEntries[0].clear();
    // The total weight is cleared along with the list, as the two have to agree.
    mForestDescription->mTotalWeight[0] = 0.0f;
    EXPECT_FALSE(forest->GenerateTree(centre, first));
}

TEST_F(ForestTest, AMinableForestsTreesStandInTheSceneAsSwayingModelsUntilItGoes) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) == "ground.gr2")
            text = "Bounds=-20,-20,-1,20,20,0.5\nMesh=a\n";
        else
            text = "Bounds=-1,-1,0,1,1,4\nMesh=t\nAnimation=idle,2\n";
        return true;
    });
    // Only a tree whose ID has a description can get a model, so the palm is described before any
    // forest is made.
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Palm\nFilename=palm.gr2\n", "16000_Palm.desc");
    TEntForest* plain = Forest(0, 2);
    EXPECT_TRUE(plain->GetTreeModels().empty()) << "no models on a small memory cache unless minable";
    // Both forests share this description. The switch has to be set before the second one is made,
    // because the models come into being together with its trees.
    mForestDescription->mCanBeMined = true;
    TEntForest* mined = Forest(3, 7);
    size_t palms = 0;
    for (const TGeneratedTree& tree : mined->GetTrees()) palms += tree.mEntry.mDescriptionID == 16000;
    ASSERT_GT(palms, 0u);
    ASSERT_EQ(mined->GetTreeModels().size(), palms) << "one model per tree that has a description";
    // The models follow the order of the trees but leave out those without a description, so the
    // index moves on only for palms.
    size_t index = 0;
    for (const TGeneratedTree& tree : mined->GetTrees()) {
        if (tree.mEntry.mDescriptionID != 16000) continue;
        TEntityElementClump* model = mined->GetTreeModels()[index++];
        EXPECT_TRUE(GetWorldGrid().IsInScene(model));
        EXPECT_EQ(std::memcmp(model->GetWorldTrans().m, tree.mMatrix, sizeof tree.mMatrix), 0);
        ASSERT_NE(model->GetAnimationModel(), nullptr);
        EXPECT_TRUE(model->GetAnimationModel()->IsPlaying(TResource::StrToID("idle")));
    }
    TEntForest::TreeAnimation = false;
    // Changing the switch does nothing to trees that already stand; this call carries it over to
    // them. The static is then set back at once for the tests that follow.
    TEntForest::ApplyTreeSwitches();
    TEntForest::TreeAnimation = true;
    EXPECT_FALSE(mined->GetTreeModels()[0]->GetAnimationModel()->IsPlaying(TResource::StrToID("idle")));

    // The scene is counted beforehand because the forest is not to be read after Destroy. One
    // clump goes for each palm and one more for the ground.
    size_t before = GetWorldGrid().GetScene().GetClumps().size();
    mined->Destroy(); // the forest itself may go with it
    EXPECT_EQ(GetWorldGrid().GetScene().GetClumps().size(), before - palms - 1) << "its trees and its ground";
}

TEST_F(ForestTest, ATreeIsLitAsATreeCastsItsShadowAlongTheGroundAndSwaysOnlyWhenDrawn) {
    // The ground leans toward +x: the trees' shadows lie along it.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        // The vertex normal is (0.6, 0, 0.8). The expected shadow axis (-0.8, 0, 0.6) is at right
        // angles to it, since -0.48 + 0.48 = 0, and so lies in the slope.
        if (std::string(name) == "ground.gr2")
            text = "Bounds=-20,-20,-1,20,20,0.5\nMesh=a\nVertex=0,0,0,0.6,0,0.8\n";
        else
            text = "Bounds=-1,-1,0,1,1,4\nMesh=t\nAnimation=idle,2\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Palm\nFilename=palm.gr2\n", "16000_Palm.desc");
    // Materials come first, then the resources, then the forest that draws with them; the end of
    // the test takes them down in the reverse order.
    CreateEffectMaterials();
    auto* tasks = new TTaskList;
    CreateEffectResources(tasks);
    mForestDescription->mCanBeMined = true;
    TEntForest* forest = Forest(3, 7);
    ASSERT_FALSE(forest->GetTreeModels().empty());
    const TGeneratedTree* record = nullptr;
    // The first palm among the records is the one the first model was made for, because models
    // keep the order of the trees.
    for (const TGeneratedTree& tree : forest->GetTrees())
        if (!record && tree.mEntry.mDescriptionID == 16000) record = &tree;
    ASSERT_NE(record, nullptr);
    EXPECT_NEAR(record->mShadowAxisA[0], -0.8f, 1e-5f);
    EXPECT_NEAR(record->mShadowAxisA[2], 0.6f, 1e-5f);
    EXPECT_NEAR(record->mShadowAxisB[1], 0.8f, 1e-5f);

    TEntityElementClump* tree = forest->GetTreeModels()[0];
    EXPECT_EQ(tree->GetLighting(), GetTreeLighting());
    EXPECT_EQ(tree->GetRenderState(), AlphaRenderStateP);
    EXPECT_FLOAT_EQ(tree->GetMeshHeader(0)->GetSortDepth(), -1000.0f);

    enttest::TGameTimeStepper stepper;
    stepper.Step(0.1);
    TAnimationModel* animation = tree->GetAnimationModel();
    // The time is read after the clock step and before the draw, so the 0.1 s gained below comes
    // from Draw alone.
    float before = animation->GetLastProcessTime();
    size_t quads = TreeShadowSpriteBatch->GetQuads().size();
    tree->Draw(nullptr);
    EXPECT_NEAR(animation->GetLastProcessTime() - before, 0.1f, 1e-4f) << "a drawn tree sways on";
    ASSERT_EQ(TreeShadowSpriteBatch->GetQuads().size(), quads + 1);
    const auto& shadow = TreeShadowSpriteBatch->GetQuads().back();
    const float* m = tree->GetWorldTrans().m;
    // The length of the matrix's first row gives the tree's scale whichever way it is turned about
    // z. At scale 1 the shadow's length would be 2 x 1 x 1.75 = 3.5.
    float scale = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    EXPECT_FLOAT_EQ(shadow.mPosition.z, m[14] + 0.1f);
    EXPECT_NEAR(shadow.mAxes[0].x, -0.8f, 1e-5f);
    EXPECT_NEAR(shadow.mSize.x, 2.0f * scale * 1.75f, 1e-4f) << "the big palm's shadow is longer";
    EXPECT_EQ(shadow.mColour.GetWord(), 0x40FFFFFFu);

    TEntForest::TreeLighting = TEntForest::TreeAlpha = false;
    TEntForest::ApplyTreeSwitches();
    TEntForest::TreeLighting = TEntForest::TreeAlpha = true;
    // With both switches off the tree falls back to the session's light control and to one-bit
    // alpha.
    EXPECT_EQ(tree->GetLighting(), GetGameSession()->GetLightControl());
    EXPECT_EQ(tree->GetRenderState(), Alpha1BitRenderStateP);

    forest->Destroy();
    DestroyEffectResources();
    tasks->Release();
    DestroyEffectMaterials();
}

TEST_F(ForestTest, TheCacheHoldsEveryForestAndIsRejectedForAnotherCount) {
    TEntForest* wood = Forest(0, 3);
    TEntForest* sand = Forest(4, 7, kBeach);
    TEntForest* third = Forest(5, 5);
    TEntForest::GenerateAndSaveTrees("Level.lay");
    std::ifstream in(CacheFile("Level"), std::ios::binary);
    ASSERT_TRUE(in.good());
    int32_t header[2] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(header[0], 2);
    EXPECT_EQ(header[1], 3);
    size_t expected = 8;
    // The file is 8 bytes of header, then 8 bytes for each forest and 108 for each tree. A forest
    // with 10 trees adds 8 + 1080 = 1088 bytes.
    for (TEntForest* forest : {wood, sand, third}) expected += 8 + 108 * forest->GetTrees().size();
    EXPECT_EQ(fs::file_size(CacheFile("Level")), expected);
    // No temporary file may be left beside the finished cache.
    EXPECT_FALSE(fs::exists(CacheFile("Level").string() + ".tmp"));

    std::vector<TGeneratedTree> trees = wood->GetTrees();
    // The trees are removed first, so what is compared below can only have come from the file. The
    // tile count, 4 x 4 = 16, has to come back with them.
    wood->RemoveTrees();
    ASSERT_TRUE(TEntForest::LoadGeneratedTrees("Level"));
    ASSERT_EQ(wood->GetTrees().size(), trees.size());
    EXPECT_EQ(std::memcmp(wood->GetTrees().data(), trees.data(), trees.size() * sizeof(TGeneratedTree)), 0);
    EXPECT_EQ(wood->GetGeneratedTileCount(), 16);

    // A fourth forest no longer matches the 3 in the header, so the whole cache is refused.
    Forest(6, 6);
    EXPECT_FALSE(TEntForest::LoadGeneratedTrees("Level"));
    EXPECT_NE(mDebug.find("Trees.dat out of date, regenerating"), std::string::npos) << mDebug;
    EXPECT_FALSE(TEntForest::LoadGeneratedTrees("Elsewhere")) << "no cache for that level";
}

TEST_F(ForestTest, ATreeCountBeyondTheFileRejectsTheCacheAndDropsEveryTree) {
    TEntForest* wood = Forest(0, 3);
    TEntForest::GenerateAndSaveTrees("Level");
    {
        // The inner block closes the file, so the changed count is on disk before the load reads
        // it.
        std::fstream file(CacheFile("Level"), std::ios::in | std::ios::out | std::ios::binary);
        int32_t huge = 1000000;
        // Offset 12 is past the 8 byte header and the first 4 bytes of the first forest, where its
        // tree count lies. A million trees would need 108,000,000 bytes.
        file.seekp(12);
        file.write(reinterpret_cast<const char*>(&huge), sizeof huge);
    }
    EXPECT_FALSE(TEntForest::LoadGeneratedTrees("Level"));
    EXPECT_TRUE(wood->GetTrees().empty());
    // A tile count of -1 marks a forest without generated trees, unlike 0, which would mean that
    // no tiles were covered.
    EXPECT_EQ(wood->GetGeneratedTileCount(), -1);
}

TEST_F(ForestTest, ALevelNameNeverLeadsTheCacheOutOfItsFolder) {
    Forest(0, 1);
    // Nothing has been saved yet, so the folder may not exist; weakly_canonical accepts that where
    // canonical would fail.
    fs::path folder = fs::weakly_canonical(fs::path(mDir.Path()) / "DynamicResources" / "CodeGeneratedData");
    // Only the part after the last slash or backslash counts, and its .lay ending is dropped, so
    // each of these names leads to Escape.Trees.dat.
    for (const char* name : {"../../Escape", "..\\..\\Escape", "Saves/Escape.lay", "/tmp/Escape", "C:\\Escape"}) {
        std::string path = TEntForest::GetTreeCachePath(name);
        ASSERT_FALSE(path.empty()) << name;
        EXPECT_EQ(fs::path(path), folder / "Escape.Trees.dat") << name;
    }
    // Here nothing usable remains after the last separator, and the empty path says so.
    for (const char* name : {"..", ".", "", "Saves/"}) EXPECT_EQ(TEntForest::GetTreeCachePath(name), "") << name;
    TEntForest::GenerateAndSaveTrees("../../Escape");
    EXPECT_TRUE(fs::exists(folder / "Escape.Trees.dat"));
    EXPECT_FALSE(fs::exists(fs::path(mDir.Path()).parent_path() / "Escape.Trees.dat"));
}

TEST_F(ForestTest, SavingUnderANewNameCopiesTheCacheOverTheOldOne) {
    Forest(0, 3);
    TEntForest::GenerateAndSaveTrees("Island");
    {
        // A file already stands under the new name, so the copy has to replace it and not merely
        // create one. The block closes it before the copy.
        std::ofstream stale(CacheFile("Copy"), std::ios::binary);
        stale << "stale";
    }
    TEntForest::CopyGeneratedTrees("Island", "Saves/Copy");
    EXPECT_EQ(worldtest::ReadWholeFile(CacheFile("Copy")), worldtest::ReadWholeFile(CacheFile("Island")));
}

TEST_F(ForestTest, ALevelWithoutForestsCarriesNoTreesToItsSave) {
    fs::create_directories(CacheFile("Island").parent_path());
    // The source file is there from the start, so the first copy is held back only by the absence
    // of forests in the level.
    std::ofstream(CacheFile("Island"), std::ios::binary) << "left from another run";
    TEntForest::CopyGeneratedTrees("Island", "Saves/Copy");
    EXPECT_FALSE(fs::exists(CacheFile("Copy")));
    Forest(0, 3);
    TEntForest::CopyGeneratedTrees("Island", "Saves/Copy");
    EXPECT_TRUE(fs::exists(CacheFile("Copy"))) << "with a forest the cache goes along";
}

TEST_F(ForestTest, BeachCliffsAndWavesGetTheirOwnSortValues) {
    auto* beach = dynamic_cast<TEntBeach*>(Forest(4, 5, kBeach));
    ASSERT_NE(beach, nullptr);
    ASSERT_NE(beach->GetClump(), nullptr);
    ASSERT_EQ(beach->GetClump()->GetNumMeshHeaders(), 4);
    const char* textures[4] = {"Desert_CliffSand_A_02.tga", "Effect_Ocean_Wave_A_01.tga", "Effect_Beach_Wave_A_01.tga",
                               "Grass_A_01.tga"};
    std::vector<TEntityRenderMeshHeader*> meshes;
    // The model text names no textures, so each mesh is given one by hand, and ApplyMeshLooks is
    // then run again to choose by name.
    for (int i = 0; i < 4; ++i) {
        meshes.push_back(dynamic_cast<TEntityRenderMeshHeader*>(beach->GetClump()->GetMeshHeader(i)));
        ASSERT_NE(meshes.back(), nullptr);
        meshes.back()->mTextureNames.assign(1, textures[i]);
    }
    // The grass mesh's value is read before the looks are applied, to have something to compare it
    // with afterwards.
    float plain = meshes[3]->GetSortDepth();
    beach->ApplyMeshLooks();
    EXPECT_FLOAT_EQ(meshes[0]->GetSortDepth(), 100.0f);
    EXPECT_FLOAT_EQ(meshes[1]->GetSortDepth(), 20.0f);
    EXPECT_STREQ(meshes[1]->GetRenderState()->GetName(), "Ocean");
    EXPECT_FLOAT_EQ(meshes[2]->GetSortDepth(), 10.0f);
    EXPECT_STREQ(meshes[2]->GetRenderState()->GetName(), "BeachWaves");
    EXPECT_FLOAT_EQ(meshes[3]->GetSortDepth(), plain) << "other meshes keep their defaults";
}

} // namespace
