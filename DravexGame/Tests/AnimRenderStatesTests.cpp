// The prepared render-state variants: copies of the renderer's states that
// shift V by a quarter per band.
#include "DravexGame/Characters/AnimRenderStates.h"

#include "Middleware/TarnGraphics/RenderState.h"

#include <gtest/gtest.h>

namespace {

// Creates the variants once and walks the four bands, comparing the normal and the alpha variant
// of each band by name and by matrix pointer, so two equal matrices would not pass. The self-lit
// variants come from a lookup by two indices. Lookups outside the table give null, and so does a
// lookup after the destroy call that closes the test.
TEST(AnimRenderStates, BandsShiftVByAQuarterAndNormalAndAlphaShareTheirMatrix) {
    CreateAnimRenderStates();
    for (int i = 0; i < 4; ++i) {
        const TRenderState* normal = GetNormalRenderStateVariant(i);
        const TRenderState* alpha = GetAlphaRenderStateVariant(i);
        ASSERT_NE(normal, nullptr);
        ASSERT_NE(alpha, nullptr);
        EXPECT_STREQ(normal->GetName(), NormalRenderStateP->GetName());
        EXPECT_STREQ(alpha->GetName(), AlphaRenderStateP->GetName());
        EXPECT_EQ(normal->GetStage(0).mTextureTransform, alpha->GetStage(0).mTextureTransform);
        EXPECT_EQ(normal->GetStage(0).mTextureTransformFlags, 2u);
        EXPECT_TRUE(normal->IsStateBlockRecorded());
        // Element [2][1] is the V offset: band 3 gives 0.25 * 3 = 0.75, while [0][0] stays 1
        // because U is not scaled.
        EXPECT_FLOAT_EQ((*normal->GetStage(0).mTextureTransform)[2][1], 0.25f * float(i));
        EXPECT_FLOAT_EQ((*normal->GetStage(0).mTextureTransform)[0][0], 1.0f);
    }
    EXPECT_FLOAT_EQ((*GetAlphaRenderStateVariant(2)->GetStage(0).mTextureTransform)[2][1], 0.5f);

    // The two indices weigh differently: (1, 0) gives an offset of 0.25 and (0, 1) gives 0.5.
    const TRenderState* selfLit1 = GetAnimRenderStateVariant(1, 0);
    const TRenderState* selfLit2 = GetAnimRenderStateVariant(0, 1);
    ASSERT_NE(selfLit1, nullptr);
    ASSERT_NE(selfLit2, nullptr);
    EXPECT_STREQ(selfLit1->GetName(), SelfLitRenderStateP->GetName());
    EXPECT_FLOAT_EQ((*selfLit1->GetStage(0).mTextureTransform)[2][1], 0.25f);
    EXPECT_FLOAT_EQ((*selfLit2->GetStage(0).mTextureTransform)[2][1], 0.5f);
    EXPECT_EQ(GetAnimRenderStateVariant(1, 1), nullptr) << "past the table";
    EXPECT_EQ(GetNormalRenderStateVariant(4), nullptr);

    DestroyAnimRenderStates();
    EXPECT_EQ(GetAlphaRenderStateVariant(2), nullptr);
}

} // namespace
