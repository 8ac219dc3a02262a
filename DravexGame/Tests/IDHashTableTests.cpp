#include "DravexGame/Entities/IDHashTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TItem {
    uint32_t mID;
    uint32_t GetHashID() const { return mID; }
};

std::vector<uint32_t> Order(const TIDHashTable<TItem>& table) {
    std::vector<uint32_t> ids;
    table.ForEach([&](TItem* item) { ids.push_back(item->mID); });
    return ids;
}

TEST(IDHashTable, BucketsChainNewestFirstAndCopiesReverseChains) {
    TIDHashTable<TItem> table(1, 6, 6);
    TItem a{1}, b{65}, c{129}, d{2};
    for (TItem* item : {&a, &b, &c, &d}) table.Insert(item);
    EXPECT_EQ(table.GetBucketCount(), 64u);
    EXPECT_EQ(Order(table), (std::vector<uint32_t>{129, 65, 1, 2}));
    EXPECT_EQ(table.Find(65), &b);
    EXPECT_EQ(table.Find(3), nullptr);
    TIDHashTable<TItem> copy(table);
    EXPECT_EQ(Order(copy), (std::vector<uint32_t>{1, 65, 129, 2}));
    EXPECT_TRUE(table.Remove(&b));
    EXPECT_FALSE(table.Remove(&b));
    EXPECT_EQ(Order(table), (std::vector<uint32_t>{129, 1, 2}));
    EXPECT_EQ(table.GetCount(), 3u);
}

TEST(IDHashTable, OnlyATableThatMayGrowGrows) {
    std::vector<TItem> items(300);
    TIDHashTable<TItem> fixed(1, 6, 6, false);
    TIDHashTable<TItem> growing(1, 2, 2, true);
    testing::internal::CaptureStdout();
    for (uint32_t i = 0; i < items.size(); ++i) {
        items[i].mID = i + 2;
        fixed.Insert(&items[i]);
        growing.Insert(&items[i]);
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fixed.GetBucketCount(), 64u);
    EXPECT_EQ(growing.GetBucketCount(), 256u);
    EXPECT_NE(printed.find("Creating hash table of size 8, num entries (4, 16)...Done\n"), std::string::npos)
        << printed;
    for (const TItem& item : items) EXPECT_EQ(growing.Find(item.mID), &item);
}

} // namespace
