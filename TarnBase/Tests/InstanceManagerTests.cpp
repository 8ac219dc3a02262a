/*
 * Checks TInstanceManager, which keeps for each owner a range of indices with a pointer per index.
 * Ranges grow at both ends, gaps read as null, and a range disappears with its last instance. The
 * tests use addresses of local variables purely as distinct keys and values.
 */
#include "TarnBase/General/InstanceManager.h"

#include <gtest/gtest.h>

TEST(TInstanceManager, RangesGrowBothWays) {
    TInstanceManager m;
    int o, o2, p, q, r;
    m.AddInstance(&o, &p, 5);
    m.AddInstance(&o, &q, 2);
    EXPECT_EQ(m.GetPointer(2, &o), &q);
    EXPECT_EQ(m.GetPointer(3, &o), nullptr);
    EXPECT_EQ(m.GetPointer(5, &o), &p);
    EXPECT_EQ(m.GetPointer(99, &o), nullptr); // outside the range
    EXPECT_EQ(m.GetNextIndex(&o), 6u);
    EXPECT_EQ(m.CountInstances(3), 0);

    m.AddInstance(&o2, &r, 5);
    EXPECT_EQ(m.CountInstances(5), 2);
    void* found = nullptr;
    // Both owners have an instance at 5; the one added first is returned.
    EXPECT_EQ(m.GetFirstOwner(5, &found), &o);
    EXPECT_EQ(found, &p);
    EXPECT_EQ(m.GetFirstOwner(7, &found), nullptr);
}

TEST(TInstanceManager, RemovingTheLastInstanceDropsTheRange) {
    TInstanceManager m;
    int o, p, q;
    m.AddInstance(&o, &p, 1);
    m.AddInstance(&o, &q, 4);
    m.RemoveInstance(&o, 1);
    // Taking away the lowest index leaves the next one at 4 + 1 = 5; only removing the last
    // instance brings it back to 0.
    EXPECT_EQ(m.GetNextIndex(&o), 5u);
    m.RemoveInstance(&o, 4);
    EXPECT_EQ(m.GetNextIndex(&o), 0u);
    m.RemoveInstance(&o, 4); // unknown owner: ignored
    EXPECT_EQ(m.GetPointer(4, &o), nullptr);
}

TEST(TInstanceManager, SetOwnerMovesTheFirstInstance) {
    TInstanceManager m;
    int a, b, d, p, x;
    m.AddInstance(&a, &x, 0);
    m.AddInstance(&b, &p, 3);
    m.SetOwner(3, &d); // a new owner: its range is appended and the ranges move
    EXPECT_EQ(m.GetPointer(3, &b), nullptr);
    EXPECT_EQ(m.GetPointer(3, &d), &p);
    EXPECT_EQ(m.GetFirstOwner(3, nullptr), &d);
    m.SetOwner(3, &d); // to its own owner: the instance stays
    EXPECT_EQ(m.GetPointer(3, &d), &p);
}
