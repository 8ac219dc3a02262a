/*
 * Checks single items and their descriptions without a world around them: how description text
 * turns into item settings, how being carried changes damage and deletion, how crates are reserved
 * for an entity, and how an item is saved and loaded. Each test first registers descriptions under
 * fixed IDs and then makes items from them, as an item takes its starting values from its
 * description. State is set directly on the items, with no orders or minions involved.
 */
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"

using namespace enttest;

namespace {

class ItemTest : public TEntityFixture {
protected:
    // The cast is unchecked, so an item description must have been registered under this ID first.
    TEntItem* Item(uint32_t id) { return static_cast<TEntItem*>(Make(id)); }
    TEntItemDescription* ItemDescription(uint32_t id, const std::string& text) {
        return static_cast<TEntItemDescription*>(AddDescription(id, "Item", text));
    }
};

} // namespace

// The whole name must match, including its case. An unknown or empty name gives -1, which is not a
// valid type.
TEST_F(ItemTest, ItemTypesByExactName) {
    EXPECT_EQ(ItemTypeFromName("Briefcase"), 0);
    EXPECT_EQ(ItemTypeFromName("ObjectCrate"), 2);
    EXPECT_EQ(ItemTypeFromName("FlyingChariot"), 22);
    EXPECT_EQ(ItemTypeFromName("briefcase"), -1);
    EXPECT_EQ(ItemTypeFromName(""), -1);
}

TEST_F(ItemTest, DescriptionKeysAndDefaults) {
    TEntItemDescription* d = ItemDescription(10000, "ItemType=Dynamite\nItemData=7\nItemFitsInPocket=true\n"
                                                    "ItemMotionSet=M_L,Carry_Large\nItemMotionSet=M_M,Carry\n");
    EXPECT_EQ(d->GetType(), ET_Item);
    EXPECT_EQ(d->mItemType, ItemDynamite);
    EXPECT_EQ(d->mItemData, 7);
    EXPECT_EQ(d->mItemNotInUseBone, "Bip01 R Hand");
    // The bone name above is a default: the text names no bone, and this flag keeps that apart
    // from one that was given.
    EXPECT_FALSE(d->mHasNotInUseBone);
    EXPECT_TRUE(d->mItemCanBeDropped);
    EXPECT_EQ(d->mMotionSets[2], "Carry_Large");
    EXPECT_EQ(d->mMotionSets[0], "Carry"); // empty entries share M_M
    EXPECT_TRUE(d->mCanCastShadow);

    // The type wins over the text: a weapon cannot be dropped even where the key says true.
    TEntItemDescription* weapon = ItemDescription(10001, "ItemType=Weapon\nItemCanBeDropped=true\n");
    EXPECT_FALSE(weapon->mItemCanBeDropped);
    TEntItemDescription* gold = ItemDescription(10005, "ItemType=GoldBar\nStoredInStrongroom=true\n");
    // The strong room key is a short form for a storage list holding room type 1.
    EXPECT_TRUE(gold->mStoredInRooms);
    EXPECT_EQ(gold->mStorageRoomTypes, (std::vector<int32_t>{1}));

    TEntItem* item = Item(10000);
    EXPECT_EQ(item->GetItemData(), 7);
    EXPECT_TRUE(item->CanBeStowed());
    EXPECT_FALSE(Item(10001)->CanBeStowed());
}

TEST_F(ItemTest, CarriedItemsTakeNoDamageAndMostLeaveTheGame) {
    ItemDescription(10001, "Health=10\nItemType=Weapon\n");
    ItemDescription(10006, "Health=10\nItemType=Briefcase\n");
    TEntItem* weapon = Item(10001);
    TEntItem* briefcase = Item(10006);
    TEntity* carrier = Make(10006);
    // Both must count as in the game first, or SetCarrier would have nothing to change.
    weapon->MarkAddedToGame();
    briefcase->MarkAddedToGame();

    weapon->SetCarrier(carrier);
    briefcase->SetCarrier(carrier);
    EXPECT_FALSE(weapon->IsInGame());
    EXPECT_TRUE(briefcase->IsInGame());
    weapon->ApplyDamage(5.0f, TEntBuildingBlock::AttributeHealth, 0, false);
    // The 5 points are ignored while the weapon is carried. The same call after the carrier is
    // cleared takes the health from 10 to 5.
    EXPECT_EQ(weapon->GetScale(TEntBuildingBlock::AttributeHealth), 10.0f);
    EXPECT_TRUE(briefcase->CanBeDeleted());

    weapon->SetCarrier(nullptr);
    briefcase->SetCarrier(nullptr);
    EXPECT_TRUE(weapon->IsInGame());
    weapon->ApplyDamage(5.0f, TEntBuildingBlock::AttributeHealth, 0, false);
    EXPECT_EQ(weapon->GetScale(TEntBuildingBlock::AttributeHealth), 5.0f);
    // Deletion depends on the carrier for a briefcase: allowed while it is carried, refused once
    // it lies loose. A loose weapon may still be deleted.
    EXPECT_FALSE(briefcase->CanBeDeleted());
    EXPECT_TRUE(weapon->CanBeDeleted());
}

TEST_F(ItemTest, CratesAreAvailableUntilEarmarked) {
    ItemDescription(10002, "ItemType=ObjectCrate\n");
    TEntItem* crate = Item(10002);
    EXPECT_TRUE(crate->IsAvailable());
    // 77 is just a number here; no entity with that ID has to exist.
    crate->SetEarmarkedForEntityID(77);
    EXPECT_FALSE(crate->IsAvailable());
    TEntItem* found = nullptr;
    bool busy = false;
    FindEarmarkedItem(ItemObjectCrate, 77, nullptr, found, busy);
    EXPECT_EQ(found, crate);
    EXPECT_FALSE(busy);
    EXPECT_EQ(CountEarmarkedItems(ItemObjectCrate, 77), 1);
    // The type must match as well as the ID, so the object crate is not counted as a packed one.
    EXPECT_EQ(CountEarmarkedItems(ItemPackedCrate, 77), 0);
}

TEST_F(ItemTest, DefaultDescriptionIsTheLastMet) {
    ItemDescription(10006, "ItemType=Briefcase\n");
    ItemDescription(10007, "ItemType=Briefcase\n");
    ItemDescription(10001, "ItemType=Weapon\n");
    uint32_t answer = GetDefaultItemDescription(ItemBriefcase);
    // Two descriptions share the type, and the test does not fix which of them is met last, so
    // either ID will do.
    EXPECT_TRUE(answer == 10006 || answer == 10007);
    // 0 means no default. Weapons have none even though a weapon description is registered, and
    // the invalid type -1 gives the same answer.
    EXPECT_EQ(GetDefaultItemDescription(ItemWeapon), 0u);
    EXPECT_EQ(GetDefaultItemDescription(-1), 0u);
}

TEST_F(ItemTest, RecordRoundTrips) {
    ItemDescription(10002, "ItemType=ObjectCrate\n");
    TEntItem* crate = Item(10002);
    crate->SetEarmarkedForEntityID(42);
    crate->SetItemData(3);
    crate->MarkCreatedByEquipmentStorage();
    TTextSink sink;
    crate->Save(sink.Filter());
    std::string text = sink.Text();
    // The flag is written as a bare word without a value, and the dash line closes the block.
    EXPECT_NE(text.find("ItemData=3\nEarmarkedForEntityID=42\nCreatedByEquipmentStorage\n---\n"), std::string::npos);
    // A new crate has none of these values yet, so whatever matches below must have come from
    // Load.
    TEntItem* copy = Item(10002);
    TTextSource source(text);
    copy->Load(source.Filter());
    EXPECT_EQ(copy->GetEarmarkedForEntityID(), 42u);
    EXPECT_EQ(copy->GetItemData(), 3);
    EXPECT_TRUE(copy->IsCreatedByEquipmentStorage());
}
