// Model texts: each text is taken apart once and the clumps that read it
// apply the shared lines, with the same result as reading it line by line.
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/ModelText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const char kModel[] = "Radius=2.5\r\n"
                      "Bounds=-1,-2,0,1,2,3\n"
                      "Bounds=9,9\n"         // too few numbers: ignored
                      "Flags=ff\n"           // before any mesh: ignored
                      "Vertex=1,2,3,0,0,1\n" // before any mesh: ignored
                      "Mesh=floor\n"
                      "Flags=1a\n"
                      "Vertex=1,2,3,0,0,1\n"
                      "Vertex=4,5\n" // too few numbers: ignored
                      "Dummy=pos,dummy,1,2,3,0,0,1\n"
                      "Dummy=broken,1,2\n"
                      "Comment line\n"
                      "Skinned";

class ModelTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        TElementClump::SetModelSource([this](const char* name, std::string& text) {
            auto found = mFiles.find(name);
            if (found == mFiles.end()) return false;
            text = found->second;
            return true;
        });
    }
    void TearDown() override { TElementClump::SetModelSource(nullptr); }

    std::map<std::string, std::string> mFiles{{"tile.gr2", kModel}, {"odd.gr2", "Radius=abc\n"}};
};

TEST_F(ModelTextTest, ClumpsOfOneTextShareItsLinesAndReadTheSameModel) {
    EXPECT_EQ(ParseModelText(kModel), ParseModelText(std::string(kModel)));
    EXPECT_NE(ParseModelText(kModel), ParseModelText("Radius=1\n"));
    TElementClump first, second;
    ASSERT_TRUE(first.AddGeometry("tile.gr2", 0));
    ASSERT_TRUE(second.AddGeometry("tile.gr2", 0));
    for (TElementClump* clump : {&first, &second}) {
        EXPECT_FLOAT_EQ(clump->GetRadius(), 2.5f);
        EXPECT_FLOAT_EQ(clump->GetBoundsMin().y, -2.0f);
        EXPECT_FLOAT_EQ(clump->GetBoundsMax().z, 3.0f);
        ASSERT_EQ(clump->GetNumMeshHeaders(), 1);
        EXPECT_EQ(clump->GetMeshHeader(0)->mName, "floor");
        EXPECT_EQ(clump->GetMeshHeader(0)->mGeometryFlags, 0x1au);
        ASSERT_EQ(clump->GetMeshHeader(0)->mPositions.size(), 1u);
        EXPECT_FLOAT_EQ(clump->GetMeshHeader(0)->mPositions[0].z, 3.0f);
        ASSERT_EQ(clump->GetNumDummies(), 1);
        EXPECT_STREQ(clump->GetDummyName(0), "pos,dummy");
        EXPECT_EQ(clump->GetRendererFlags() & 0x04u, 0x04u);
    }
    // Each clump has meshes of its own.
    EXPECT_NE(first.GetMeshHeader(0), second.GetMeshHeader(0));
}

TEST_F(ModelTextTest, ARadiusThatIsNoNumberReadsAsNought) {
    TElementClump clump;
    ASSERT_TRUE(clump.AddGeometry("tile.gr2", 0));
    ASSERT_TRUE(clump.AddGeometry("odd.gr2", 1));
    EXPECT_FLOAT_EQ(clump.GetRadius(), 0.0f);
}

} // namespace
