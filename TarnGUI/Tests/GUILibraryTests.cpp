/*
 * Confirms that the allocator instance supplied by the base library reports itself valid.
 */
#include <gtest/gtest.h>

#include "TarnBase/General/LibAllocator.h"

TEST(TarnGUI, LinksAgainstTheBaseLibraryHeap) { EXPECT_TRUE(GetAllocatorInstance().IsValid()); }
