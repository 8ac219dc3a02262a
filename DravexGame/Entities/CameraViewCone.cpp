/*
 * Builds and animates the flat fans that show what a camera, tannoy or area effect covers, and
 * supplies the angle and heading arithmetic around them. BuildFan turns an origin, facing, half
 * angle and range into a centre vertex and a row of rim points, cut short at walls if asked. Show
 * puts a fan into the scene or takes it out, and the Update methods advance the scan line, the
 * texture scroll or the colour cycle. Headings here run clockwise from +y, while rotations about z
 * run anticlockwise, so the two can't be mixed without changing the sign.
 */
#include "DravexGame/Entities/CameraViewCone.h"

#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/World/LineOfSight.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/General/ID.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

const TVector3 kOrigin(0.0f, 0.0f, 0.0f);

// The first sight-blocking hit of a ray through the world grid within a
// length, with its position.
bool CastSightRay(const TVector3& from, const TVector3& direction, float length, TVector3* hit) {
    TWorldLayout& grid = GetWorldGrid();
    // Without a grid nothing blocks the ray, so fans keep their full range. The hit position is
    // written just when true is returned.
    if (!grid.HasGrid()) return false;
    TRayHit ray;
    ray.mFlags = TRayHit::WantPoint;
    if (!grid.CastRay(from, direction, length, ray)) return false;
    *hit = ray.mPoint;
    return true;
}

TVector3 TurnAboutZ(const TVector3& v, float angle) { return RotatePointAboutZ(kOrigin, v, angle); }

// A zero vector comes back unchanged instead of being divided by zero.
TVector3 Normalised(const TVector3& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? TVector3(v.x / length, v.y / length, v.z / length) : v;
}

float Dot(const TVector3& a, const TVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Rounds down, so negative values wrap as well: -0.25 gives 0.75.
float Fraction(float value) { return value - std::floor(value); }

// The angular step between rim points; none for fewer than two points.
float FanStep(float halfAngle, int n) { return n > 1 ? 2.0f * halfAngle / float(n - 1) : 0.0f; }

// 1.0 becomes 255.499 and is cut to 255. The mask keeps a value out of range from spilling into
// the neighbouring channels.
uint32_t PackChannel(float value) { return uint32_t(int(value * 255.499f)) & 0xFFu; }

// Scale colours with alpha 0x50; the tables for positive and negative
// effects hold the same colours.
const uint8_t kScaleRGB[5][3] = {{255, 32, 0}, {0, 124, 250}, {255, 207, 63}, {255, 61, 206}, {140, 240, 40}};

} // namespace

uint32_t TSecurityCameraBeam::GetScanLineTextureID() {
    static const uint32_t id = TID("Effect_SecurityCamera_Beam_01.tga");
    return id;
}

// Four points a unit of rim, at most as many as a whole circle wider than
// any level needs: a range or angle out of reason (past an int, or not a
// number) gives a bounded fan, not an overflow.
int TSecurityCameraBeam::RimPointCount(float halfAngle, float range) {
    constexpr float kMostRimPoints = 26000.0f;
    // A whole circle (half angle pi) of range 10 gives 125.66, so 125 points.
    const float count = 4.0f * halfAngle * range;
    return count > 0.0f ? int(std::min(count, kMostRimPoints)) : 0;
}

// The scene was given a pointer to this object, so the fan has to leave it before it is destroyed.
TSecurityCameraBeam::~TSecurityCameraBeam() { Show(false); }

void TSecurityCameraBeam::Show(bool shown) {
    // Repeated calls do nothing, which keeps adding to and removing from the scene in pairs.
    if (shown == mShown) return;
    mShown = shown;
    T3DWorld& scene = GetWorldGrid().GetSceneObjects();
    if (shown) {
        // Resets the position that BuildFan sets, so a fan has to be built after it is shown to
        // stand at its origin.
        SetWorldTranslation(0.0f, 0.0f, 0.0f);
        scene.AddObject(this);
    } else {
        scene.RemoveObject(this);
    }
}

float TSecurityCameraBeam::GetRimTexCoord(const TWorldVertex&) const { return 1.0f; }

float TSecurityCameraBeam::GetCentreTexCoord() const { return 0.0f; }

// Lays the rim points from one edge of the angle to the other, turning by one step after each.
// With no rim points, just the centre vertex is left.
void TSecurityCameraBeam::BuildFan() {
    int n = std::max(RimPointCount(mHalfAngle, mRange), 0);
    float step = FanStep(mHalfAngle, n);
    TVector3 direction = Normalised(TurnAboutZ(mFacing, -mHalfAngle));
    std::vector<TWorldVertex> vertices(size_t(n) + 1, TWorldVertex{});
    vertices[0].u = GetCentreTexCoord();
    vertices[0].v = 0.0f;
    for (int i = 1; i <= n; ++i) {
        TVector3 point(mOrigin.x + direction.x * mRange, mOrigin.y + direction.y * mRange,
                       mOrigin.z + direction.z * mRange);
        TVector3 hit;
        // A wall pulls the rim point in to where the ray hit, which gives the fan its outline.
        if (mClipAtWalls && CastSightRay(mOrigin, direction, mRange, &hit)) point = hit;
        TWorldVertex& vertex = vertices[size_t(i)];
        // Vertices are relative to the origin, because the whole object is moved there at the end.
        vertex.x = point.x - mOrigin.x;
        vertex.y = point.y - mOrigin.y;
        vertex.z = point.z - mOrigin.z;
        vertex.u = GetRimTexCoord(vertex);
        // Runs round the rim from 1/n upwards; the last point, at n/n, wraps to 0.
        vertex.v = Fraction(float(i) / float(n));
        direction = TurnAboutZ(direction, step);
    }
    AddVertices(vertices.data(), int(vertices.size()), true);
    // A fan without extent, for example with range 0, still gets a small radius.
    if (GetBoundingRadius() <= 0.01f) SetBoundingRadius(0.01f);
    SetWorldTranslation(mOrigin.x, mOrigin.y, mOrigin.z);
}

TSecurityCameraSweep::TSecurityCameraSweep(uint32_t colour, bool sweepOn) : mSweepOn(sweepOn ? 1 : 0) {
    mTextureFactor = colour;
}

void TSecurityCameraSweep::Update(float frameTime) {
    if (!mSweepOn) return;
    // One sweep there and back takes four units of frame time. At phase 0.25 the line points
    // straight ahead, at 0.5 it is at the positive edge, and at 0.75 it is ahead again on its way
    // back.
    mSweepPhase += frameTime * 0.25f;
    float f = 2.0f * Fraction(mSweepPhase);
    bool returning = f > 1.0f;
    if (returning) f = 2.0f - f;
    float angle = (f - 0.5f) * 2.0f * mHalfAngle;
    mScanDirection = Normalised(TurnAboutZ(mFacing, angle));
    // The scan direction × (0, 0, 1).
    mScanSide = TVector3(mScanDirection.y, -mScanDirection.x, 0.0f);
    // Flips the side vector on the way out, so the line's texture is mirrored between the two
    // directions of travel.
    if (!returning) mScanSide = TVector3(-mScanSide.x, -mScanSide.y, 0.0f);
    TVector3 hit;
    mScanLength = mRange;
    // The line ends at the first wall, whether or not the fan itself is clipped.
    if (CastSightRay(mOrigin, mScanDirection, mRange, &hit)) {
        TVector3 d(hit.x - mOrigin.x, hit.y - mOrigin.y, hit.z - mOrigin.z);
        mScanLength = std::sqrt(Dot(d, d));
    }
    DrawScanLine();
}

// One quad along the scan direction, a quarter of a unit wide.
void TSecurityCameraSweep::DrawScanLine() const {
    if (!EffectSpriteBatch) return;
    TBaseSprite& sprite = EffectSpriteBatch->GetTemplateSprite();
    sprite.GetTextureStage().SetBankEntry(TTexBank::GetTex(GetScanLineTextureID()));
    sprite.SetRenderState(Sprite3DRenderStateP);
    EffectSpriteBatch->SetUVRect(TSpriteUVRect{});
    // The sprite is placed by its centre, so half the length reaches back to the camera and half
    // to the end of the line.
    const float half = mScanLength * 0.5f;
    const TVector3 centre(mOrigin.x + mScanDirection.x * half, mOrigin.y + mScanDirection.y * half,
                          mOrigin.z + mScanDirection.z * half);
    EffectSpriteBatch->DrawSprite(centre, mScanDirection, mScanSide, TVector2(mScanLength, 0.25f),
                                  TPackColour(0xFFFFFFFFu));
}

TSecurityTannoyFan::TSecurityTannoyFan(bool ignoresWalls) {
    mTextureID = TID("Effect_SecurityTannoy_Beam_01.tga");
    mClipAtWalls = ignoresWalls ? 0 : 1;
}

// The phase is added to distance over range, so as it falls a given part of the texture lies
// farther out and the pattern moves away from the centre.
void TSecurityTannoyFan::Update(float frameTime) { mScrollPhase = std::fmod(mScrollPhase - frameTime, 1.0f); }

float TSecurityTannoyFan::GetRimTexCoord(const TWorldVertex& vertex) const {
    // Uses the true distance to the point: one clipped at 5 of range 10 gets 0.5, so a wall cuts
    // the texture off instead of squeezing it.
    float distance = std::sqrt(vertex.x * vertex.x + vertex.y * vertex.y + vertex.z * vertex.z);
    return (mRange > 0.0f ? distance / mRange : 0.0f) + mScrollPhase;
}

TFanColour TAreaEffectFan::ScaleColour(int scale, bool) {
    // An unknown scale gives a fully transparent black, not a read past the table.
    if (scale < 0 || scale >= 5) return {0.0f, 0.0f, 0.0f, 0.0f};
    const uint8_t* rgb = kScaleRGB[scale];
    return {float(0x50) / 255.0f, rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
}

TAreaEffectFan::TAreaEffectFan() { mTextureFactor = 0x00FFFFFFu; }

void TAreaEffectFan::SetUp(const TAreaEffectDefinition& definition) {
    mRange = definition.mRadius;
    mHalfAngle = kPi;
    for (const TAreaScaleEffect& effect : definition.mScaleEffects)
        mColours.push_back(ScaleColour(effect.mScale, effect.mAmount > 0.0f));
}

// Alternates between holding a colour and fading to the next. While both indexes are equal the
// colour stands still for 2 units; then the target moves on and the fade takes 0.5.
void TAreaEffectFan::Update(float frameTime) {
    mTimer += frameTime;
    if (mTimer >= mDuration) {
        mTimer -= mDuration;
        // The time left over carries into the next step, but after a very long frame it is dropped
        // so the blend can't run past its end.
        if (mTimer < 0.0f || mTimer > 1.0f) mTimer = 0.0f;
        if (mFromIndex != mToIndex) {
            mFromIndex = mToIndex;
            mDuration = 2.0f;
        } else {
            // With no colours there is nothing to cycle.
            if (!mColours.empty()) mToIndex = (mToIndex + 1) % int(mColours.size());
            mDuration = 0.5f;
        }
    }
    if (!mColours.empty()) {
        const TFanColour& from = mColours[size_t(mFromIndex)];
        const TFanColour& to = mColours[size_t(mToIndex)];
        float u = mDuration > 0.0f ? mTimer / mDuration : 0.0f;
        auto mix = [u](float a, float b) { return a * (1.0f - u) + b * u; };
        // Alpha goes in the top byte, followed by red, green and blue.
        mTextureFactor = PackChannel(mix(from.a, to.a)) << 24 | PackChannel(mix(from.r, to.r)) << 16 |
                         PackChannel(mix(from.g, to.g)) << 8 | PackChannel(mix(from.b, to.b));
    }
    int n = RimPointCount(mHalfAngle, mRange);
    // Turns the facing slowly, by a fifth of the gap between rim points per unit of time.
    mFacing = TurnAboutZ(mFacing, FanStep(mHalfAngle, n) * frameTime * 0.2f);
}

// Ignores height and compares cosines, which needs a facing of unit length. Targets behind are
// refused even for half angles above a quarter turn, and so is a target at the very same spot.
bool IsInViewCone2D(const TVector3& p, const TVector3& t, const TVector3& f, float halfAngle) {
    float dx = t.x - p.x, dy = t.y - p.y;
    float s = dx * f.x + dy * f.y;
    float length = std::sqrt(dx * dx + dy * dy);
    if (s < 0.0f || length == 0.0f) return false;
    return std::cos(halfAngle) < s / length;
}

bool IsBehind(const TVector3& p, const TVector3& t, const TVector3& direction) {
    return Dot(TVector3(t.x - p.x, t.y - p.y, t.z - p.z), direction) < 0.0f;
}

bool IsRightOf(const TVector3& p, const TVector3& t, const TVector3& direction) {
    // The second vector is the direction turned a quarter clockwise: for a direction of +y it is
    // +x.
    return Dot(TVector3(t.x - p.x, t.y - p.y, t.z - p.z), TVector3(direction.y, -direction.x, 0.0f)) > 0.0f;
}

// Returns 0 for ahead, 1 for behind, 2 for left and 3 for right. On an exact diagonal the side
// wins: facing +y, a target at (1, 1) gives 3.
int PointSideOfLine(const TVector3& p, const TVector3& t, const TVector3& direction) {
    TVector3 d(t.x - p.x, t.y - p.y, t.z - p.z);
    float along = Dot(d, direction);
    float side = Dot(d, TVector3(direction.y, -direction.x, 0.0f));
    if (std::fabs(side) < std::fabs(along)) return along > 0.0f ? 0 : 1;
    return side > 0.0f ? 3 : 2;
}

float SignedAngleTo(const TVector3& p, const TVector3& t, const TVector3& f) {
    float dx = t.x - p.x, dy = t.y - p.y;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 1e-30f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would give no number.
    float c = std::clamp(f.x * dx / length + f.y * dy / length, -1.0f, 1.0f);
    float angle = std::acos(c);
    // Positive means clockwise: facing +y, a target along +x gives plus a quarter turn.
    return dx * f.y - dy * f.x > 0.0f ? angle : -angle;
}

// Gives 0 for +y, a quarter turn for +x and half a turn for -y, within one full circle. The vector
// (1, -1) gives atan(1) plus a quarter turn, or 135 degrees. A zero vector falls to the last line
// and gives 270 degrees.
float HeadingOfDirection(const TVector3& v) {
    if (v.y > 0.0f) {
        if (v.x == 0.0f) return 0.0f;
        float heading = std::atan(v.x / v.y);
        return heading < 0.0f ? heading + kTwoPi : heading;
    }
    if (v.y < 0.0f) {
        if (v.x > 0.0f) return std::atan(-v.y / v.x) + kPi / 2.0f;
        if (v.x < 0.0f) return -std::atan(v.y / v.x) - kPi / 2.0f + kTwoPi;
        return kPi;
    }
    return v.x > 0.0f ? kPi / 2.0f : 3.0f * kPi / 2.0f;
}

// Positive angles turn anticlockwise seen from +z, so (1, 0) turned by 90 degrees about the origin
// becomes (0, 1). The height of the point is kept.
TVector3 RotatePointAboutZ(const TVector3& c, const TVector3& p, float angle) {
    float dx = p.x - c.x, dy = p.y - c.y;
    float cs = std::cos(angle), sn = std::sin(angle);
    return TVector3(c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs, p.z);
}

// Works in three dimensions and without a sign, from 0 to pi. A zero vector has no angle and gives
// 0.
float AngleBetween(const TVector3& a, const TVector3& b) {
    float lengths = std::sqrt(Dot(a, a)) * std::sqrt(Dot(b, b));
    if (lengths <= 1e-15f) return 0.0f;
    return std::acos(std::clamp(Dot(a, b) / lengths, -1.0f, 1.0f));
}

int DirectionToOctant(const TVector3& v) {
    // Rounded to the nearest octant, halves to even.
    return int(std::nearbyint(HeadingOfDirection(v) / (kPi / 4.0f))) % 8;
}

int QuaternionToOctant(const TQuaternion& rotation) {
    TVector3 y;
    rotation.GetUnitYRotVector(y);
    // The vector's height plays no part, since the heading uses x and y alone.
    return DirectionToOctant(y);
}
