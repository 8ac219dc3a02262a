#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/BankFiles.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntitySystem.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ShadowMesh.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace enttest;

namespace {

// Description files in scratch resource trees mounted on the resource
// manager; the description set is read again from them.
class DescriptionFilesTest : public TEntityFixture {
protected:
    // The rules file and the string table factory have to be there before a bank is mounted, since
    // each bank is added with these rules and they type the two text tables as TStringTable. The
    // set is released first, so that descriptions read earlier do not stay in use.
    void SetUp() override {
        GetResourceManager().Initialise();
        GetResourceManager().RegisterFactory(TStringTable::mFactory);
        mRoot.WriteFile("rules.rre", "PATHRULE \"./<EntShortNames.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n"
                                     "PATHRULE \"./<EntTextDescs.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n");
        ReleaseEntityDescriptions();
        TEntityFixture::SetUp();
    }
    // Undoes SetUp from the top down: the descriptions go before the banks they were read from,
    // and the banks before the factory. The skin returns to 0 because the model file test switches
    // it to 1.
    void TearDown() override {
        TEntityFixture::TearDown();
        ReleaseEntityDescriptions();
        for (TResourceBank_I* bank : mBanks) GetResourceManager().RemoveBank(bank);
        GetResourceManager().UnregisterFactory(TStringTable::mFactory);
        GetWorldGrid().SetLayoutSkin(0);
    }
    void Write(const std::string& tree, const std::string& path, const std::string& text) {
        mRoot.WriteFile(tree + "/" + path, text);
    }
    // Mounts the trees in the order given and reads the set again.
    void Mount(std::initializer_list<std::string> trees) {
        // The string overload only adds a bank. The set is read once, after the last tree is
        // mounted, so that the order of the banks decides which file wins for a repeated ID.
        for (const std::string& tree : trees) Mount(mRoot / tree);
        Reload();
    }
    void Mount(const std::string& path) {
        TResourceBank_I* bank =
            GetResourceManager().AddBank(0, TResource::TName(path.c_str()),
                                         TResource::TName((mRoot / "rules.rre").c_str()), true, TResource::TName());
        // A failed assertion leaves only this helper, not the test that called it. The null bank
        // is then not stored, so TearDown does not try to remove it.
        ASSERT_NE(bank, nullptr) << path;
        mBanks.push_back(bank);
    }
    void Reload() {
        ReleaseEntityDescriptions();
        // The result is not needed here: with the old set gone, asking for the set is what reads
        // the files again. Pointers to descriptions taken before a reload are no longer valid.
        GetEntityDescriptions();
    }

    TScratchDir mRoot;
    // The banks still mounted, in mounting order. TearDown removes each of them, so a test that
    // removes banks itself must also clear this list.
    std::vector<TResourceBank_I*> mBanks;
};

TEST_F(DescriptionFilesTest, FirstFileForAnIDWinsAndNamesComeFromTheTables) {
    // The number before the underscore is the ID and leading zeros do not count, so this file and
    // 42_b.desc both claim 42. This one lies in a subdirectory and the others at the top of their
    // tree; both places are searched.
    Write("a", "EntityDescriptions/00042_a.desc", "ObjType=BuildingBlock\nObjName=Name\nTextDescription=Name\n");
    Write("b", "42_b.desc", "ObjType=Scenery\nObjName=Other\n");
    Write("b", "43_c.DESC", "objtype=scenery\nObjName=Crate\nTextDescription=Crate\n");
    Write("b", "44_d.txt", "ObjType=Scenery\n");
    // A table entry is keyed by the ID padded to five digits, an underscore and the name from the
    // description: ID 43 with ObjName=Crate looks up 00043_Crate. The lines between the two
    // markers are the text, joined by line breaks.
    Write("b", "EntShortNames.txt", "## names\n00043_Crate\n<BEGIN>\nWooden\nCrate\n<END>\n");
    Write("b", "EntTextDescs.txt", "00043_Crate more words\n<BEGIN>\nA box.\n<END>\n");
    Mount({"a", "b"});
    TEntityDescription* first = FindEntityDescription(42);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), ET_BuildingBlock) << "00042_a.desc was met first";
    // Tree a has no tables and the ones in b hold no entry for 42, so the key that was looked for
    // is shown in place of the text.
    EXPECT_STREQ(first->GetShortName(), "<MISSING> (00042_Name)");
    EXPECT_STREQ(first->GetTextDescription(), "<MISSING> (00042_Name)");
    TEntityDescription* crate = FindEntityDescription(43);
    ASSERT_NE(crate, nullptr) << "the extension and the type name are compared without case";
    EXPECT_STREQ(crate->GetShortName(), "Wooden\nCrate");
    // Words after the key on its own line become a first line of the text, marked by a leading
    // character 1. The letter m is no hex digit, so the escape ends after 01.
    EXPECT_STREQ(crate->GetTextDescription(), "\x01more words\nA box.");
    EXPECT_EQ(FindEntityDescription(44), nullptr);
    // Two are left of the four files: 42 counts once although two files claim it, and 44_d.txt has
    // the wrong extension.
    EXPECT_EQ(GetEntityDescriptions()->GetCount(), 2u);
    EXPECT_STREQ(crate->GetDirectory().GetData(), "EntityDescriptions/");

    // The other order of the banks: the other file wins.
    for (TResourceBank_I* bank : mBanks) GetResourceManager().RemoveBank(bank);
    // These banks are already removed; left in the list, they would be removed a second time in
    // TearDown. The reload that follows also ends the use of first and crate.
    mBanks.clear();
    Mount({"b", "a"});
    EXPECT_EQ(FindEntityDescription(42)->GetType(), ET_Scenery);
}

TEST_F(DescriptionFilesTest, BrokenFilesAreReportedAndLeftOutOthersLoad) {
    Write("a", "10_NoType.desc", "ObjName=NoType\n");
    Write("a", "11_BadType.desc", "ObjType=Mission\n");
    Write("a", "12_Unknown.desc", "ObjType=Spaceship\n");
    Write("a", "13_Good.desc", "ObjType=BuildingBlock\nObjName=Good\n---\nHealth=5\n---\n");
    Write("a", "14_Filters.desc", "ObjType=BuildingBlock\n---\nNumFilters=3\nTypeIs=Minion\n");
    Write("a", "15_Slots.desc", "ObjType=Depot\nObjName=Depot\n---\n---\n---\nNumInteractionSlots=2147483647\n");
    // The capture has to exist before Mount, because the files are read and the errors written
    // during that call.
    TDebugCapture capture;
    Mount({"a"});
    EXPECT_EQ(FindEntityDescription(10), nullptr);
    EXPECT_EQ(FindEntityDescription(11), nullptr);
    EXPECT_EQ(FindEntityDescription(12), nullptr);
    // One good file among the broken ones must still load. For 14 and 15 only the messages are
    // checked, not whether a description remains.
    ASSERT_NE(FindEntityDescription(13), nullptr);
    EXPECT_NE(capture.Text().find("10_NoType.desc at line 1:"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("11_BadType.desc at line 1: \"Mission\""), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("12_Unknown.desc at line 1: \"Spaceship\""), std::string::npos);
    EXPECT_NE(capture.Text().find("14_Filters.desc at line 4: 3 entity filters were expected"), std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("15_Slots.desc at line 6: a slot count of 0 to"), std::string::npos)
        << capture.Text();
}

TEST_F(DescriptionFilesTest, ModelFilesBySkinAndDetailLevel) {
    // A skin name in brackets ties a file to that skin, in any letter case. Snow is not a known
    // skin, so its file gets -1 and is used with every skin tried below.
    Write("a", "50_Tree.desc",
          "ObjType=Scenery\nFilename=[desert] rock.gr2\nFilename=[Snow]   tree_lod2.gr2\nFilename=tree.gr2\n"
          "Filename=treelod.gr2\nFilename=tree.col\nFilename=tree.txt\n");
    Write("a", "rock.gr2", "Radius=2.5\nBounds=-1,-1,0,1,1,3\n");
    Mount({"a"});
    TEntityDescription* tree = FindEntityDescription(50);
    ASSERT_NE(tree, nullptr);
    // All six lines are kept at this stage, even tree.txt; the choice by skin and by file type is
    // made in LoadModel.
    ASSERT_EQ(tree->GetModelFiles().size(), 6u);
    EXPECT_EQ(tree->GetModelFiles()[0]->mSkin, 1);
    EXPECT_EQ(tree->GetModelFiles()[1]->mSkin, -1);
    EXPECT_STREQ(tree->GetModelFiles()[1]->mFileName, "tree_lod2.gr2");

    UseBankFilesForModels();
    TEntityElementClump* jungle = tree->LoadModel(nullptr);
    ASSERT_NE(jungle, nullptr);
    // Of the six files, rock.gr2 is for the other skin, tree.col goes to the collections and
    // tree.txt adds nothing, which leaves three geometries.
    ASSERT_EQ(jungle->GetGeometry().size(), 3u) << "the Desert file is left out";
    EXPECT_EQ(jungle->GetGeometry()[0].mName, "tree_lod2.gr2");
    EXPECT_EQ(jungle->GetGeometry()[0].mLevel, 2);
    EXPECT_EQ(jungle->GetGeometry()[1].mLevel, 0);
    EXPECT_EQ(jungle->GetGeometry()[2].mLevel, 0) << "\"lod\" without a digit after it is level 0";
    EXPECT_EQ(jungle->GetCollections().size(), 1u);
    // The caller owns the clump that LoadModel returns, so each one is deleted here.
    delete jungle;

    // LoadModel goes by the skin set on the world grid at the time of the call. The same
    // description now gives four geometries: the three from before and rock.gr2, first as in the
    // file.
    GetWorldGrid().SetLayoutSkin(1);
    TEntityElementClump* desert = tree->LoadModel(nullptr);
    ASSERT_EQ(desert->GetGeometry().size(), 4u);
    EXPECT_EQ(desert->GetGeometry()[0].mName, "rock.gr2");
    EXPECT_FLOAT_EQ(desert->GetRadius(), 2.5f);
    delete desert;
}

TEST_F(DescriptionFilesTest, HotspotsFromTheModelsDummies) {
    // The position 9,9,9 given for pos_dummy1 is there to be overruled: the model's dummy of that
    // name stands at 4,5,6, and the test expects its z of 6.
    Write("a", "60_Desk.desc",
          "ObjType=BuildingBlock\nHotspot\nHotspotName=pos_dummy3_FullTransform\nHotspot\nHotspotName=pos_dummy1\n"
          "HotspotPosition=9,9,9\nFilename=desk.gr2\n");
    Write("a", "desk.gr2",
          "Radius=1.75\nDummy=pos_dummy3_FullTransform,1,2,3,1,0,0\nDummy=pos_dummy1,4,5,6,0,0,1\n"
          "Dummy=seat,0,0,0,0,1,0\n");
    Mount({"a"});
    UseBankFilesForModels();
    TEntityDescription* desk = FindEntityDescription(60);
    ASSERT_NE(desk, nullptr);
    EXPECT_FLOAT_EQ(desk->GetModelRadius(), 1.75f);
    THotspot* full = desk->FindHotspot(TResource::StrToID("pos_dummy3"));
    ASSERT_NE(full, nullptr) << "the _FullTransform ending is cut off";
    EXPECT_STREQ(full->mName, "pos_dummy3");
    EXPECT_FLOAT_EQ(full->mPosition.y, 2.0f);
    TVector3 up;
    full->mOrientation.GetUnitYRotVector(up);
    // The dummy's normal is 1,0,0. The absolute value accepts a turn to either side, as only the
    // axis matters here.
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-5f) << "the full rotation turns +y onto the dummy's normal";
    THotspot* plain = desk->FindHotspot(TResource::StrToID("pos_dummy1"));
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->mPosition.z, 6.0f);
    EXPECT_NE(desk->FindHotspot(TResource::StrToID("seat")), nullptr) << "a dummy without hotspot gets one";
    // Two hotspots come from the description and one from the seat dummy; the dummies that match
    // by name update theirs and add no second one.
    EXPECT_EQ(desk->GetHotspots().size(), 3u);
}

TEST_F(DescriptionFilesTest, TheSampleDataLoads) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR names the source tree (ctest sets it)";
    std::string root = source;
    // This picks the overload that does not reload, so the set can be read below with the capture
    // in place and the count returned.
    Mount(root + "/data/Resource");
    ReleaseEntityDescriptions();
    TDebugCapture capture;
    int count = LoadEntityDescriptionSet();
    // A lower bound only, so that descriptions can be added to the sample data without changing
    // the test.
    EXPECT_GE(count, 10);
    EXPECT_NE(capture.Text().find("descriptions loaded"), std::string::npos);
    TEntityDescription* avatar = FindEntityDescription(1);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->GetType(), ET_Dravex);
    EXPECT_STREQ(avatar->GetShortName(), "Dravex");
    for (uint32_t id : {20000u, 21000u, 21500u, 21501u, 12021u, 12038u, 12041u, 100u})
        EXPECT_NE(FindEntityDescription(id), nullptr) << id;
    // The five law agencies read without a complaint, and they and the
    // scientist have their names and texts.
    for (uint32_t id = 1550; id <= 1554; ++id) {
        TEntityDescription* agency = FindEntityDescription(id);
        EXPECT_TRUE(agency && agency->GetType() == ET_LawAgency) << id;
    }
    EXPECT_STREQ(FindEntityDescription(1550)->GetTextDescription(), "Harbour Watch");
    for (uint32_t id : {1550u, 1551u, 1552u, 1553u, 1554u, 106u}) {
        TEntityDescription* description = FindEntityDescription(id);
        ASSERT_NE(description, nullptr) << id;
        // The placeholder for a text without a table entry contains this marker, so its absence
        // shows that the tables have the entry.
        EXPECT_EQ(std::string(description->GetTextDescription()).find("<MISSING>"), std::string::npos) << id;
        EXPECT_EQ(std::string(description->GetShortName()).find("<MISSING>"), std::string::npos) << id;
    }
    // Files of IDs 1550 to 1554 named with five digits start with 0155, so this one search covers
    // all five agencies.
    EXPECT_EQ(capture.Text().find("Error in 0155"), std::string::npos) << capture.Text();
    // What the game makes by a fixed ID: the grenade a jig throws, the hatch
    // a base mayhem opens, a grappling hook and its rope; and a spawn point
    // of each kind whose vehicle brings agents ashore, with its vehicle.
    for (auto [id, type] :
         {std::pair{15504u, ET_Projectile}, {2103u, ET_Entity}, {10030u, ET_Entity}, {10031u, ET_Entity}}) {
        TEntityDescription* description = FindEntityDescription(id);
        EXPECT_TRUE(description && description->GetType() == type) << id;
    }
    for (auto [id, kind] : {std::pair{14500u, 0}, {14507u, 1}, {14504u, 3}, {14506u, 4}}) {
        // The cast gives null for a missing description and also for one of another type, so the
        // check below covers both.
        auto* spawn = dynamic_cast<TEntSpawnDescription*>(FindEntityDescription(id));
        ASSERT_NE(spawn, nullptr) << id;
        EXPECT_EQ(spawn->mSpawnType, kind) << id;
        // Guards the call of front() below, which must not be made on an empty list. Only the
        // first vehicle listed is looked up.
        ASSERT_FALSE(spawn->mVehicleDescriptionIDs.empty()) << id;
        TEntityDescription* vehicle = FindEntityDescription(spawn->mVehicleDescriptionIDs.front());
        EXPECT_TRUE(vehicle && vehicle->GetType() == ET_Vehicle) << id;
    }

    TEntity* entity = CreateEntity(1, TVector3(2.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID());
    entity->AddToGame(Player(0));
    ASSERT_NE(entity->GetClump(), nullptr);
    ASSERT_NE(entity->GetClump()->GetAnimationModel(), nullptr);
    EXPECT_TRUE(entity->GetClump()->IsInWorld());
    // Checked before the palm tree is created, while the avatar is the last entity added.
    EXPECT_EQ(GetProcessListHead(), entity) << "an animated model is stepped every frame";
    EXPECT_NE(avatar->FindHotspot(TResource::StrToID("head")), nullptr);

    // A palm tree plays its ambient sound while it is in the game.
    TEntity* palm = CreateEntity(30000, TVector3(8.0f, 8.0f, 0.0f), kIdentityOrientation, NewEntityID());
    ASSERT_NE(palm, nullptr);
    palm->AddToGame(Player(0));
    EXPECT_EQ(palm->GetAmbientSoundTags().size(), 1u);
    ASSERT_NE(palm->GetClump(), nullptr);
    EXPECT_EQ(palm->GetClump()->GetGeometry().size(), 2u);
    palm->Destroy();
}

// --- The building-block block of a description ---

class BlockDescriptionTest : public TEntityFixture {
protected:
    // The leading separator ends the root block at once, so the text is read as the building
    // block's own. The cast is unchecked: the type passed must be one whose description derives
    // from TEntBuildingBlockDescription.
    TEntBuildingBlockDescription* Block(const std::string& text, const char* type = "BuildingBlock") {
        return static_cast<TEntBuildingBlockDescription*>(AddDescription(mNextID++, type, "---\n" + text));
    }
    // Goes up with each block made. Every test gets a new fixture, so its first block has ID 700,
    // which the table in the patching test relies on.
    uint32_t mNextID = 700;
};

TEST_F(BlockDescriptionTest, DefaultsWithoutKeys) {
    TEntBuildingBlockDescription* block = Block("");
    EXPECT_FLOAT_EQ(block->mFOVRange, 20.0f);
    EXPECT_FLOAT_EQ(block->mFOVAngle, 0.3926991f);
    EXPECT_EQ(block->mPurchaseCost, 50);
    EXPECT_TRUE(block->mDestructible);
    EXPECT_TRUE(block->mSelectable);
    EXPECT_TRUE(block->mCanBeReflected);
    EXPECT_FALSE(block->mPlayerBuildable);
    for (float maximum : block->mAttributeMax) EXPECT_FLOAT_EQ(maximum, 1.0f);
    // The default depends on the type: scenery and doors can be built by the player without a key,
    // while plain building blocks and items cannot.
    EXPECT_TRUE(Block("", "Scenery")->mPlayerBuildable);
    EXPECT_TRUE(Block("", "Door")->mPlayerBuildable);
    EXPECT_FALSE(Block("", "Item")->mPlayerBuildable);
}

TEST_F(BlockDescriptionTest, KeysOfTheBlock) {
    // Three of the SpecialEffect lines are malformed, with no name, no parameters or no comma, and
    // must be dropped without disturbing the keys after them.
    TEntBuildingBlockDescription* block = Block(
        "Speed=3\nHealth=0\nSmarts=4.5 extra\nFOVRange=12\nCanCastShadow=TRUE\nCanBeReflected=1\nDestructible=false\n"
        "HeatGenerated=2.5\nNotPlayerBuildable\nNotSelectable\nCantDeleteLast\nConsidererClass=Scientist\n"
        "ConsiderPoints=7\nSpecialEffect=glow,TSFXGlow:Size=2\nSpecialEffect=glow,second\nSpecialEffect=,bad\n"
        "SpecialEffect=bad,\nSpecialEffect=nocomma\nIgnoreTextureForShadow=leaf\n---\nUnknownKey=1\n");
    EXPECT_FLOAT_EQ(block->mAttributeMax[0], 0.0f);
    // The number is read up to the blank; the word after it is ignored.
    EXPECT_FLOAT_EQ(block->mAttributeMax[2], 4.5f);
    EXPECT_FLOAT_EQ(block->mFOVRange, 12.0f);
    EXPECT_TRUE(block->mCanCastShadow);
    // The value 1 does not count as true, while TRUE in capitals does. As the default is true,
    // this also shows that the key was read.
    EXPECT_FALSE(block->mCanBeReflected);
    EXPECT_FALSE(block->mDestructible);
    EXPECT_FLOAT_EQ(block->mHeatGenerated, 2.5f);
    EXPECT_FALSE(block->mSelectable);
    EXPECT_FALSE(block->mCanDeleteLast);
    // The 7 is the number of the class Scientist and not the 7 given for ConsiderPoints.
    EXPECT_EQ(block->mConsidererClass, 7);
    EXPECT_TRUE(block->GetConsidererClassMatches(7));
    EXPECT_FALSE(block->GetConsidererClassMatches(2));
    EXPECT_EQ(block->GetConsiderPoints(), 7);
    // Both glow lines are kept, but a lookup by name returns the parameters of the first. An
    // unknown name gives an empty string, not null.
    ASSERT_EQ(block->mSpecialEffects.size(), 2u);
    EXPECT_STREQ(block->GetSpecialEffectParameters(TResource::StrToID("glow")), "TSFXGlow:Size=2");
    EXPECT_STREQ(block->GetSpecialEffectParameters(TResource::StrToID("none")), "");
    EXPECT_EQ(block->mShadowIgnoreTextures, (TLibVector<uint32_t>{TResource::StrToID("leaf")}));
    // Without filters, even a null argument matches.
    EXPECT_TRUE(block->MatchesFilters(nullptr));
    EXPECT_EQ(Block("ConsidererClass=scientist\n")->mConsidererClass, -1) << "names compare exactly";
}

TEST_F(BlockDescriptionTest, OneShadowMeshServesTheDescription) {
    TEntBuildingBlockDescription* flat = Block("");
    TEntBuildingBlockDescription* casting = Block("CanCastVolumetricShadow=true\nIgnoreTextureForShadow=leaf\n");
    auto* first = static_cast<TEntBuildingBlock*>(Make(casting->GetDescriptionID()));
    auto* second = static_cast<TEntBuildingBlock*>(Make(casting->GetDescriptionID()));
    // This description does not ask for a volumetric shadow, so there is no mesh to return.
    EXPECT_EQ(flat->GetShadowMesh(static_cast<TEntBuildingBlock*>(Make(flat->GetDescriptionID()))), nullptr);
    TShadowMesh* mesh = casting->GetShadowMesh(first);
    ASSERT_NE(mesh, nullptr);
    // The mesh is made for the description and not for the entity: the second block gets the same
    // pointer as the first.
    EXPECT_EQ(casting->GetShadowMesh(second), mesh);
    EXPECT_EQ(mesh->GetIgnoredTextures(), (std::vector<uint32_t>{TResource::StrToID("leaf")}));
}

TEST_F(BlockDescriptionTest, PurchaseCostFollowsTheDifficulty) {
    TDifficultySettings& difficulty = GetGameSession()->GetDifficultySettings();
    // The settings belong to the game session and not to the blocks, so the level is kept here and
    // set again at the end. The checks between are EXPECTs, which let the test run on to that
    // point even when one fails.
    int level = difficulty.GetLevel();
    TTextSource table("ObjectCostScale=-50,-25,0\n");
    difficulty.ReadFrom(&table.Filter());
    difficulty.SetLevel(0);
    // The scale is a percentage added to the price, and fractions are dropped: 75 less 50% is 37.5
    // and gives 37. At level 1, 50 less 25% is also 37.5 and gives 37.
    EXPECT_EQ(Block("PurchaseCost=75\n")->GetPurchaseCost(), 37);
    difficulty.SetLevel(1);
    EXPECT_EQ(Block("PurchaseCost=50\n")->GetPurchaseCost(), 37);
    TTextSource reset("ObjectCostScale=0,0,0\n");
    difficulty.ReadFrom(&reset.Filter());
    difficulty.SetLevel(level);
}

TEST_F(BlockDescriptionTest, IconNamesPerSkin) {
    // The two blocks hold the same names in opposite order. A name without a skin fills only the
    // places that have no name of their own, so it must not overwrite Sandy when it comes later.
    TEntBuildingBlockDescription* either = Block("GUIIconBaseName=[Desert] Sandy\nGUIIconBaseName=Plain\n");
    TEntBuildingBlockDescription* other = Block("GUIIconBaseName=Plain\nGUIIconBaseName=[desert]  Sandy\n");
    for (TEntBuildingBlockDescription* block : {either, other}) {
        EXPECT_STREQ(block->mIconBaseNames[0], "Plain");
        EXPECT_STREQ(block->mIconBaseNames[1], "Sandy");
    }
    // An unknown skin is treated like none, so the name serves both skins.
    TEntBuildingBlockDescription* unknown = Block("GUIIconBaseName=[Snow] Cold\n");
    EXPECT_STREQ(unknown->mIconBaseNames[0], "Cold");
    EXPECT_STREQ(unknown->mIconBaseNames[1], "Cold");
    EXPECT_STREQ(Block("")->GetIconName(), "Missing_Artwork");
}

} // namespace

namespace {

TEST_F(BlockDescriptionTest, PatchingFromATableUsesOnlyCellsUnderHeadings) {
    TEntBuildingBlockDescription* block = Block("Health=5\nPurchaseCost=10\n");
    // The third heading is empty and the row for 700 has a fifth cell beyond the last heading. The
    // 99 and the FOVRange text must therefore both be passed over, and the line ending after the
    // headings must not become part of PurchaseCost.
    std::string table = "ID,Health,,PurchaseCost\r\n"
                        "# a comment row\n"
                        "700,8,99,,FOVRange=3\n"
                        "999,1,1,1\n";
    // The result counts the descriptions changed: 700 is one, the comment row is skipped and no
    // description has the ID 999.
    EXPECT_EQ(PatchEntityDescriptions(table.c_str()), 1);
    EXPECT_FLOAT_EQ(block->mAttributeMax[0], 8.0f);
    EXPECT_EQ(block->mPurchaseCost, 10) << "an empty cell changes nothing";
    EXPECT_FLOAT_EQ(block->mFOVRange, 20.0f) << "a cell without a heading is not read";
}

} // namespace

namespace {

class RootDescriptionTest : public TEntityFixture {};

TEST_F(RootDescriptionTest, RootBlockKeysAndHotspots) {
    // The Lighting line ends the first hotspot. The HotspotPosition line after it then opens a
    // second one but is used up in doing so, which leaves that position at zero while the name on
    // the next line is still taken.
    TEntityDescription* description =
        AddDescription(800, "Entity",
                       "AmbientSound=hum\nAmbientSound=buzz\nInformationEntity=Goal\n"
                       "Hotspot\nHotspotName=door\nHotspotPosition=1,2,3\nHotspotOrientation=0,0,0,1\n"
                       "Lighting=Indoor\nHotspotPosition=4,5,6\nHotspotName=second\n---\n");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->GetLighting(), TResource::StrToID("INDOOR"));
    EXPECT_EQ(description->GetAmbientSounds(),
              (TLibVector<uint32_t>{TResource::StrToID("hum"), TResource::StrToID("buzz")}));
    EXPECT_EQ(description->GetInformationEntity(), 0u) << "the objective is not open";
    ASSERT_EQ(description->GetHotspots().size(), 2u) << "a HotspotPosition line out of a hotspot starts one";
    const THotspot* door = description->GetHotspots()[0];
    EXPECT_STREQ(door->mName, "door");
    EXPECT_FLOAT_EQ(door->mPosition.z, 3.0f);
    // The fourth number of the orientation line ends up in z.
    EXPECT_FLOAT_EQ(door->mOrientation.z, 1.0f);
    EXPECT_STREQ(description->GetHotspots()[1]->mName, "second");
    EXPECT_FLOAT_EQ(description->GetHotspots()[1]->mPosition.x, 0.0f) << "that line itself is consumed";

    // A second read with list keys replaces the lists.
    TTextSource more("AmbientSound=drip\nHotspot\nHotspotName=only\n");
    // The lists start afresh once their keys appear again: one sound and one hotspot remain
    // instead of three and three. Pointers into the old hotspot list, such as door, should not be
    // used after this.
    description->ReadAscii(more.Filter());
    EXPECT_EQ(description->GetAmbientSounds().size(), 1u);
    EXPECT_EQ(description->GetHotspots().size(), 1u);

    TEntityDescription copy;
    copy.CopyFrom(*description);
    EXPECT_EQ(copy.GetDescriptionID(), 800u);
    ASSERT_EQ(copy.GetHotspots().size(), 1u);
    // Each description has its own hotspot objects, so a change to one does not show in the other.
    EXPECT_NE(copy.GetHotspots()[0], description->GetHotspots()[0]) << "a deep copy";
    EXPECT_EQ(copy.GetHotspots()[0]->mNameID, TResource::StrToID("only"));
    EXPECT_EQ(copy.GetLighting(), TResource::StrToID("DEFAULT")) << "lighting is not copied";
}

} // namespace
