// The tag manager: made by the first tag icon as entity 1 for player 0,
// owning the icons' models for the pick, never saved, and kept alive by the
// icons that outlive the level's teardown.
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "Middleware/TarnGraphics/ElementClump.h"

namespace {

class TagManagerTest : public enttest::TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        AddDescription(TEntTagManager::kDescriptionID, "TagManager");
    }
};

TEST_F(TagManagerTest, TheFirstIconMakesTheManagerWhichOwnsTheModelsForThePick) {
    TEntityTypeCounts& counts = GetGameSession()->GetNeutralPlayer()->GetTypeCounts();
    int32_t before[3] = {counts.GetCountByType(ET_TagManager), counts.GetCountByType(ET_BaseEntity),
                         counts.GetCountByType(ET_Entity)};
    TTagIcon* first = new TTagIcon(nullptr, 7);
    TEntTagManager* manager = TEntTagManager::GetCurrent();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetEntityID(), 1u);
    EXPECT_EQ(manager->GetEntityType(), ET_TagManager);
    EXPECT_EQ(manager->GetPosition(), TVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(manager->GetPlayer(), GetGameSession()->GetNeutralPlayer());
    EXPECT_EQ(counts.GetCountByType(ET_TagManager), before[0] + 1);
    EXPECT_EQ(counts.GetCountByType(ET_BaseEntity), before[1] + 1);
    EXPECT_EQ(counts.GetCountByType(ET_Entity), before[2] + 1);
    EXPECT_FALSE(manager->ShouldSave());
    EXPECT_EQ(manager->GetRefCount(), 2) << "creation and the first tag";

    TTagIcon* second = new TTagIcon(nullptr, 8);
    EXPECT_EQ(TEntTagManager::GetCurrent(), manager) << "reused";
    TElementClump firstModel, secondModel, otherModel;
    TEntTagManager::AddTag(first, &firstModel);
    TEntTagManager::AddTag(second, &secondModel);
    EXPECT_EQ(secondModel.GetUserPointer(), manager);
    EXPECT_EQ(TEntTagManager::FindTag(&secondModel), second);
    EXPECT_EQ(TEntTagManager::FindTag(&otherModel), nullptr);
    EXPECT_EQ(manager->GetRefCount(), 5);

    // The icon's own removal unlinks both of its entries but gives back one
    // reference; the extra registrations are balanced by hand.
    first->Release();
    EXPECT_EQ(TEntTagManager::FindTag(&firstModel), nullptr);
    EXPECT_EQ(manager->GetTags().size(), 2u);
    EXPECT_EQ(manager->GetRefCount(), 4);
    TEntTagManager::RemoveTag(first);
    TEntTagManager::RemoveTag(nullptr); // matches nothing, still releases
    EXPECT_EQ(manager->GetRefCount(), 2) << "creation and the second tag";

    // Torn down with an icon alive: the manager stays until it goes.
    DestroyAllEntities();
    EXPECT_EQ(TEntTagManager::GetCurrent(), manager);
    second->Release();
    EXPECT_EQ(TEntTagManager::GetCurrent(), nullptr) << "deleted with the last tag";
}

} // namespace
