#include <gtest/gtest.h>

#include "TarnBase/General/LibAllocator.h"

TEST(TarnSound, LinksAgainstTheBaseLibraryHeap) { EXPECT_TRUE(GetAllocatorInstance().IsValid()); }
