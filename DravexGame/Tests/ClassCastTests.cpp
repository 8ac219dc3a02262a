// The per-class cast answers as dynamic_cast does, for every class and in
// any order of asking.
#include "DravexGame/Entities/ClassCast.h"

#include <gtest/gtest.h>

namespace {

struct TCastBase {
    virtual ~TCastBase() = default;
};
struct TCastMiddle : TCastBase {};
struct TCastLeaf : TCastMiddle {};
struct TCastOther : TCastBase {};

TEST(ClassCast, AnswersAsDynamicCastForEachClassInAnyOrder) {
    TCastBase base;
    TCastMiddle middle;
    TCastLeaf leaf;
    TCastOther other;
    TCastBase* objects[] = {&leaf, &base, &leaf, &other, &middle, &middle, &base, &other, &leaf};
    for (TCastBase* object : objects) {
        EXPECT_EQ(ClassCast<TCastMiddle>(object), dynamic_cast<TCastMiddle*>(object));
        EXPECT_EQ(ClassCast<const TCastLeaf>(static_cast<const TCastBase*>(object)),
                  dynamic_cast<const TCastLeaf*>(object));
    }
    EXPECT_EQ(ClassCast<TCastMiddle>(static_cast<TCastBase*>(nullptr)), nullptr);
}

} // namespace
