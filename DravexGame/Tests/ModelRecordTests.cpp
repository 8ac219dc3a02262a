// Model records and layout skins: which texture substitutions a model gets
// on a desert island, which records a skin change rebuilds, and the
// animation set of a description's ".as" entry.
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/GameTreeFixture.h"
#include "DravexGame/Visuals/Core/ModelRecord.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "TarnBase/Resources/Resource.h"

#include <map>
#include <string>

namespace {

// Builds model records from entity descriptions and checks how they depend on the layout skin. The
// fixture writes a small game tree for the animation set and serves models from a table in memory,
// so no real model files are needed. A test sets the skin, registers a description and asks it for
// its model info, which builds the record for the current skin. Changing the skin afterwards shows
// whether a record is dropped or kept. The skin lives in the shared world grid, so it is saved in
// SetUp and put back in TearDown.
class ModelRecordTest : public gametree::TGameTreeFixture {
protected:
    void SetUp() override {
        TGameTreeFixture::SetUp();
        Write("dynamicresources/config/resource.rre", "PATHRULE \"./<*.as>\" Tag=\"$1\" Type=\"TAnimationSet\"\n");
        Write("Resource/Floor.as", "idle 2\n");
        Prepare("[State]\nStartupState=1\n");
        // Models are added after this call, so the source has to read mModels itself and not a
        // copy. TearDown clears the source before the map is destroyed.
        animtest::UseModelTable(mModels);
        mModels["floor.gr2"] = "Mesh=m\nTexture=Jungle_Floor_A_01.tga\n";
        mModels["desertfloor.gr2"] = "Mesh=m\nTexture=Desert_Floor_A_01.tga\n";
        mModels["crate.gr2"] = "Mesh=m\nTexture=Crate_A_01.tga\n";
        mSkinBefore = GetWorldGrid().GetLayoutSkin();
    }
    void TearDown() override {
        GetWorldGrid().SetLayoutSkin(mSkinBefore);
        ReleaseEntityDescriptions();
        TElementClump::SetModelSource(nullptr);
        TGameTreeFixture::TearDown();
    }
    // Reads a description from text and enters it in the shared set under the given ID. TearDown
    // releases the set, so the returned pointer is good only within the test.
    TEntityDescription* Described(uint32_t id, const std::string& text) {
        auto* description = new TEntityDescription;
        description->SetDescriptionID(id);
        chartest::ReadText(text, [&](TAsciiInFilter& in) { description->ReadAscii(in); });
        GetEntityDescriptions()->Insert(description);
        return description;
    }
    std::map<std::string, std::string> mModels;
    int32_t mSkinBefore = kSkinNone;
};

TEST_F(ModelRecordTest, ADesertIslandSwapsTheJungleFloorAndAJungleOneMarksTheRecordForRebuilding) {
    // The expected substitution as resource IDs: the texture the model names, then the one used in
    // its place.
    const std::pair<uint32_t, uint32_t> floorPair(TResource::StrToID("Jungle_Floor_A_01.tga"),
                                                  TResource::StrToID("Desert_Floor_A_01.tga"));
    TEntityDescription* floor = Described(67010, "Filename=floor.gr2\n");
    TEntityDescription* crate = Described(67011, "Filename=crate.gr2\n");

    SetLayoutSkin(kSkinDesert);
    TModelRecord* record = floor->GetModelInfo();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->m_Substitutions.size(), 1u);
    EXPECT_EQ(record->m_Substitutions[0], floorPair);
    EXPECT_EQ(record->m_iSkin, kSkinDesert);
    ASSERT_EQ(record->m_Models.size(), 1u);
    ASSERT_NE(crate->GetModelInfo(), nullptr);
    EXPECT_EQ(crate->GetModelInfo()->m_iSkin, kSkinNone) << "no listed texture: the record fits every skin";

    // Kept to compare by address, which shows that the crate's record is the same one and not an
    // equal one built again.
    TModelRecord* crateRecord = crate->GetModelInfo();
    SetLayoutSkin(kSkinJungle);
    // This getter does not build, so it has to be asked before GetModelInfo, which would make a
    // new record and hide that the old one was dropped.
    EXPECT_EQ(floor->GetModelRecordIfBuilt(), nullptr) << "built for the desert: dropped";
    EXPECT_EQ(crate->GetModelRecordIfBuilt(), crateRecord) << "kept across skins";
    TModelRecord* jungle = floor->GetModelInfo();
    ASSERT_NE(jungle, nullptr);
    // No swap is needed on a jungle island, but the record is still tied to the skin: kept as
    // kSkinNone, it would pass for one that also fits the desert.
    EXPECT_TRUE(jungle->m_Substitutions.empty());
    EXPECT_EQ(jungle->m_iSkin, kSkinJungle) << "it uses a texture the desert swaps";
}

TEST_F(ModelRecordTest, SkinEntriesAnimationSetsAndModelsThatCannotLoad) {
    SetLayoutSkin(kSkinJungle);
    // Five entries give one model, one collision and one animation set: the desert model is left
    // out for the skin, and notes.txt adds nothing to the lists checked.
    TEntityDescription* both =
        Described(67012, "Filename=[Jungle] floor.gr2\nFilename=[Desert] desertfloor.gr2\nFilename=Floor.as\n"
                         "Filename=floor.col\nFilename=notes.txt\n");
    TModelRecord* record = both->GetModelInfo();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->m_Models.size(), 1u);
    EXPECT_EQ(record->m_Models[0], "floor.gr2") << "the desert entry is ignored on a jungle island";
    EXPECT_EQ(record->m_Collisions.size(), 1u);
    ASSERT_NE(record->m_pAnimationSet, nullptr);
    EXPECT_EQ(both->GetAnimationSet(), record->m_pAnimationSet);
    EXPECT_NE(record->m_pAnimationSet->FindAnimation(TResource::StrToID("idle")), nullptr);
    EXPECT_EQ(record->m_iSkin, kSkinJungle);

    // An animation set alone does not make a record, so the result is null.
    TEntityDescription* none = Described(67013, "Filename=Floor.as\n");
    EXPECT_EQ(none->GetModelInfo(), nullptr) << "no model to load";

    // An unknown skin is set by the first skin entry read.
    SetLayoutSkin(kSkinNone);
    // With no skin to compare with, the desert entry is accepted, unlike the one in the jungle
    // case above, and the layout takes its skin.
    TEntityDescription* desert = Described(67014, "Filename=[Desert] desertfloor.gr2\n");
    ASSERT_NE(desert->GetModelInfo(), nullptr);
    EXPECT_EQ(GetLayoutSkin(), kSkinDesert);
}

} // namespace
