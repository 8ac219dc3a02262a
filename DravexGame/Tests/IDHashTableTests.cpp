/*
 * Checks a hash table of pointers to items that carry their own key: its buckets, chain order,
 * growth, copying and optional key index. Order walks a table with ForEach and returns the keys as
 * met, so a test can compare the layout of the chains as well as their contents. The tables hold
 * plain pointers to items owned by the test, so the items are declared to outlast each use of the
 * table.
 */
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
    // Keys 1, 65 and 129 are equal modulo 64, so they share a bucket; 2 falls into the next. Each
    // insert goes to the head of its chain, hence 129, 65, 1. The copy meets them in that order
    // and ends up with the chain reversed.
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
    // The 300 entries outnumber the 256 buckets, so growth does not aim at one bucket per entry.
    EXPECT_EQ(growing.GetBucketCount(), 256u);
    EXPECT_NE(printed.find("Creating hash table of size 8, num entries (4, 16)...Done\n"), std::string::npos)
        << printed;
    for (const TItem& item : items) EXPECT_EQ(growing.Find(item.mID), &item);
}

// A table that keeps an index of its keys answers as one that searches its
// chains, through inserts, removals (of the newest, an older and an absent
// entry of a key held twice), growth, clearing and a copy.
TEST(IDHashTable, AnIndexedTableAnswersAsOneThatSearchesItsChains) {
    for (bool growing : {false, true}) {
        SCOPED_TRACE(growing ? "growing" : "fixed");
        TIDHashTable<TItem> plain(1, 2, 2, growing);
        TIDHashTable<TItem> indexed(1, 2, 2, growing, true);
        std::vector<TItem> items(200);
        auto same = [&](const char* step) {
            SCOPED_TRACE(step);
            // An ASSERT leaves this lambda and not the test, so later steps still run after a
            // mismatch.
            ASSERT_EQ(Order(indexed), Order(plain));
            ASSERT_EQ(indexed.GetCount(), plain.GetCount());
            // Keys 70 to 79 belong to no item, so the misses are compared too.
            for (uint32_t key = 0; key < 80; ++key) ASSERT_EQ(indexed.Find(key), plain.Find(key)) << key;
            for (const TItem& item : items) ASSERT_EQ(indexed.Contains(&item), plain.Contains(&item));
        };
        testing::internal::CaptureStdout();
        // Keys 0..69, many held by two or three items; every fifth item
        // inserted twice.
        for (uint32_t i = 0; i < items.size(); ++i) {
            items[i].mID = (i * 37) % 70;
            for (TIDHashTable<TItem>* table : {&plain, &indexed}) {
                table->Insert(&items[i]);
                if (i % 5 == 0) table->Insert(&items[i]);
            }
        }
        same("inserted");
        // Items 7 and 77 share key 49 with the newer 147; 199 is the newest holder of key 13. Item
        // 0 went in at most twice, so its third removal finds nothing.
        for (size_t i : {size_t(7), size_t(77), size_t(0), size_t(0), size_t(0), size_t(199), size_t(140)})
            EXPECT_EQ(indexed.Remove(&items[i]), plain.Remove(&items[i]));
        same("removed some");
        TIDHashTable<TItem> copy(indexed);
        EXPECT_EQ(Order(copy), Order(TIDHashTable<TItem>(plain)));
        for (size_t i = 0; i < items.size(); i += 3) EXPECT_EQ(indexed.Remove(&items[i]), plain.Remove(&items[i]));
        same("removed a third");
        for (size_t i = 0; i < 40; ++i) {
            plain.Insert(&items[i]);
            indexed.Insert(&items[i]);
        }
        same("inserted again");
        plain.Clear();
        indexed.Clear();
        same("cleared");
        indexed.Insert(&items[3]);
        plain.Insert(&items[3]);
        same("after clearing");
        testing::internal::GetCapturedStdout();
    }
}

} // namespace
