/*
 * Checks the plan-view geometry behind view cones, then the fan meshes and scan lines built on it.
 * The first tests call free functions for headings, octants, rotation, angles and side tests with
 * hand-made vectors. The later ones drive beam objects: facing, half-angle and range are set
 * first, BuildFan or Update works from them, and getters expose the vertices, texture coordinates,
 * colours or scan direction. Headings and signed angles run clockwise from the reference
 * direction, while RotatePointAboutZ turns counter-clockwise, so the signs of the two differ.
 */
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/Entities/CameraViewCone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;
const TVector3 kZero(0.0f, 0.0f, 0.0f);

// With an empty Update the mesh changes only when a test calls BuildFan.
class TTestBeam : public TSecurityCameraBeam {
public:
    void Update(float) override {}
};

} // namespace

TEST(CameraViewConeTest, HeadingOfDirection) {
    // Headings start at +y and stay within [0, 2π), so −x gives 3π/2 and not −π/2. The zero vector
    // has no direction but still returns a number, the same as −x.
    struct Case {
        float x, y, heading;
    } cases[] = {{0, 1, 0},       {1, 0, kPi / 2},      {0, -1, kPi},         {-1, 0, 3 * kPi / 2}, {0, 0, 3 * kPi / 2},
                 {1, 1, kPi / 4}, {-1, 1, 7 * kPi / 4}, {1, -1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4}};
    for (const Case& c : cases)
        EXPECT_NEAR(HeadingOfDirection(TVector3(c.x, c.y, 0)), c.heading, 1e-5f) << c.x << "," << c.y;
}

TEST(CameraViewConeTest, OctantsRoundToNearestAndWrap) {
    // An octant is the heading divided by π/4 and rounded: (1, 1) has heading π/4 and gives 1,
    // (−1, 0) has 3π/2 and gives 6.
    EXPECT_EQ(DirectionToOctant(TVector3(1, 1, 0)), 1);
    EXPECT_EQ(DirectionToOctant(TVector3(0.001f, 1, 0)), 0);
    EXPECT_EQ(DirectionToOctant(TVector3(-0.1f, 1, 0)), 0); // heading near 2π rounds to 8
    EXPECT_EQ(DirectionToOctant(TVector3(-1, 0, 0)), 6);
    EXPECT_EQ(QuaternionToOctant(TQuaternion(1.0f, 0.0f, 0.0f, 0.0f)), 0);
}

TEST(CameraViewConeTest, RotateAndAngles) {
    TVector3 turned = RotatePointAboutZ(kZero, TVector3(1, 0, 5), kPi / 2);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    EXPECT_EQ(turned.z, 5.0f);
    EXPECT_NEAR(AngleBetween(TVector3(1, 0, 0), TVector3(0, 2, 0)), kPi / 2, 1e-6f);
    // A zero-length vector gives exactly 0, not the NaN that dividing by its length would produce.
    EXPECT_EQ(AngleBetween(kZero, TVector3(0, 2, 0)), 0.0f);
    TVector3 north(0, 1, 0);
    EXPECT_NEAR(SignedAngleTo(kZero, TVector3(1, 1, 0), north), kPi / 4, 1e-6f); // clockwise positive
    EXPECT_NEAR(SignedAngleTo(kZero, TVector3(-1, 1, 0), north), -kPi / 4, 1e-6f);
    EXPECT_EQ(SignedAngleTo(kZero, kZero, north), 0.0f);
}

TEST(CameraViewConeTest, SidesAndCones) {
    TVector3 north(0, 1, 0);
    // The result codes are 0 ahead, 1 behind, 2 left and 3 right of the facing.
    EXPECT_EQ(PointSideOfLine(kZero, TVector3(0, 2, 0), north), 0);
    EXPECT_EQ(PointSideOfLine(kZero, TVector3(0, -2, 0), north), 1);
    EXPECT_EQ(PointSideOfLine(kZero, TVector3(-2, 0, 0), north), 2);
    EXPECT_EQ(PointSideOfLine(kZero, TVector3(2, 0, 0), north), 3);
    EXPECT_EQ(PointSideOfLine(kZero, TVector3(1, 1, 0), north), 3); // equal magnitudes go to the sides
    EXPECT_TRUE(IsRightOf(kZero, TVector3(1, 0, 0), north));
    EXPECT_TRUE(IsBehind(kZero, TVector3(0, -1, 0), north));
    // This point lies about 0.02 rad off the facing, the next one about 1.37 rad, against a limit
    // of 0.3.
    EXPECT_TRUE(IsInViewCone2D(kZero, TVector3(0.1f, 5, 0), north, 0.3f));
    EXPECT_FALSE(IsInViewCone2D(kZero, TVector3(5, 1, 0), north, 0.3f));
    EXPECT_FALSE(IsInViewCone2D(kZero, TVector3(0, -1, 0), north, kPi)); // never behind
    EXPECT_FALSE(IsInViewCone2D(kZero, kZero, north, kPi));
}

TEST(CameraViewConeTest, FanHasOneRimPointPerStepAndFollowsTheOrigin) {
    TTestBeam beam;
    beam.SetOrigin(TVector3(10, 20, 1));
    beam.SetFacing(TVector3(0, 1, 0));
    beam.SetHalfAngle(0.393f);
    beam.SetRange(20.0f);
    beam.BuildFan();
    const auto& vertices = beam.GetVertices();
    ASSERT_EQ(vertices.size(), 32u); // centre + 31 rim points
    // Vertices are relative to the origin, so the centre is 0 although the beam stands at x = 10;
    // the origin appears in the world translation instead.
    EXPECT_EQ(vertices[0].x, 0.0f);
    EXPECT_EQ(vertices[0].u, 0.0f);
    float step = 2 * 0.393f / 30;
    EXPECT_NEAR(step, 0.02620f, 1e-5f);
    // The rim runs from facing − half-angle to facing + half-angle at the range.
    EXPECT_NEAR(HeadingOfDirection(TVector3(vertices[1].x, vertices[1].y, 0)), 0.393f, 1e-4f);
    // The last rim point lies to the left of the facing and the first to the right; vertex 16, 15
    // of the 30 steps along, points straight ahead.
    EXPECT_NEAR(HeadingOfDirection(TVector3(vertices[31].x, vertices[31].y, 0)), 2 * kPi - 0.393f, 1e-4f);
    EXPECT_NEAR(std::hypot(vertices[16].x, vertices[16].y), 20.0f, 1e-4f);
    EXPECT_EQ(vertices[31].v, 0.0f); // fraction of 31/31
    EXPECT_NEAR(vertices[1].v, 1.0f / 31, 1e-6f);
    EXPECT_EQ(beam.GetWorldTranslation()[1], 20.0f);
    EXPECT_TRUE(beam.IsFan());
}

TEST(CameraViewConeTest, TinyFansAreGuarded) {
    TTestBeam beam;
    beam.SetFacing(TVector3(0, 1, 0));
    beam.SetHalfAngle(0.1f);
    beam.SetRange(3.0f); // n = 1: no angular step
    beam.BuildFan();
    ASSERT_EQ(beam.GetVertices().size(), 2u);
    EXPECT_FALSE(std::isnan(beam.GetVertices()[1].x));
    beam.SetRange(0.0f);
    beam.BuildFan();
    // With no range there is no rim at all, only the centre, and the bounding radius keeps a small
    // floor above zero.
    EXPECT_EQ(beam.GetVertices().size(), 1u);
    EXPECT_EQ(beam.GetBoundingRadius(), 0.01f);
}

TEST(CameraViewConeTest, TannoyRingsScrollOutward) {
    TSecurityTannoyFan fan(true);
    EXPECT_FALSE(fan.ClipsAtWalls());
    fan.SetRange(10.0f);
    fan.Update(0.25f);
    EXPECT_NEAR(fan.GetCentreTexCoord(), -0.25f, 1e-6f);
    TWorldVertex rim{5, 0, 0, 0, 0, 0, 0, 0};
    // Distance over range minus the scroll: 5 / 10 − 0.25 = 0.25.
    EXPECT_NEAR(fan.GetRimTexCoord(rim), 0.25f, 1e-6f);
    EXPECT_TRUE(TSecurityTannoyFan(false).ClipsAtWalls());
}

TEST(CameraViewConeTest, AreaEffectFanBlendsAndHoldsThroughItsColours) {
    TAreaEffectDefinition definition(false, 4.0f, 1.0f);
    definition.AddScaleEffect({0, 1.0f, false});
    definition.AddScaleEffect({1, -1.0f, false});
    TAreaEffectFan fan;
    fan.SetUp(definition);
    EXPECT_EQ(fan.GetRange(), 4.0f);
    EXPECT_NEAR(fan.GetHalfAngle(), kPi, 1e-6f);
    ASSERT_EQ(fan.GetColours().size(), 2u);
    fan.Update(0.0f); // starts blending from colour 0 to colour 1 over 0.5 s
    EXPECT_EQ(fan.GetTextureFactor(), 0x50FF2000u);
    fan.Update(0.5f); // blend done: holds colour 1 for 2 s
    EXPECT_EQ(fan.GetTextureFactor(), 0x50007CFAu);
    // Only 1.0 s of the 2 s hold has passed, so the colour must not move yet.
    fan.Update(1.0f);
    EXPECT_EQ(fan.GetTextureFactor(), 0x50007CFAu);

    TAreaEffectDefinition none(false, 4.0f, 1.0f);
    TAreaEffectFan empty;
    empty.SetUp(none);
    empty.Update(3.0f); // nothing to cycle, no division by zero
    EXPECT_EQ(empty.GetTextureFactor(), 0x00FFFFFFu);
}

TEST(CameraViewConeTest, SweepCrossesTheConeAndComesBack) {
    TSecurityCameraSweep sweep(0xFF00FF00u, true);
    EXPECT_EQ(sweep.GetTextureFactor(), 0xFF00FF00u);
    sweep.SetFacing(TVector3(0, 1, 0));
    sweep.SetHalfAngle(0.5f);
    sweep.SetRange(8.0f);
    sweep.Update(1.0f); // phase 0.25: f = 0.5, straight ahead
    EXPECT_NEAR(sweep.GetScanDirection().y, 1.0f, 1e-5f);
    EXPECT_EQ(sweep.GetScanLength(), 8.0f);
    // Phase 0.5 is the end of the outward pass. Clockwise is positive, so −0.5 is the left edge.
    sweep.Update(1.0f); // f = 1: the far edge
    EXPECT_NEAR(SignedAngleTo(kZero, sweep.GetScanDirection(), TVector3(0, 1, 0)), -0.5f, 1e-4f);
}
