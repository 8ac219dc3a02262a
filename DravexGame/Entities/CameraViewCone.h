#pragma once
// The flat fans that show on the ground what a security device watches or
// what an area effect covers, and the ground-plane geometry that detection
// code uses.
//
// A fan is a triangle fan around an origin spanning a half-angle either side
// of a facing out to a range; each rim point stops where a sight ray from
// the origin meets a wall (when clipping). The owning entity adds the fan to
// the level's 3D world and removes it; BuildFan rebuilds it.
#include "Middleware/TarnGraphics/SimpleClump.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <utility>
#include <vector>

class TAreaEffectDefinition;

// An ARGB colour with float channels in [0, 1].
struct TFanColour {
    float a, r, g, b;
};

class TSecurityCameraBeam : public TSimpleClump {
public:
    // The texture of the camera's scan line ("Effect_SecurityCamera_Beam_01.tga").
    static uint32_t GetScanLineTextureID();
    // The number of rim points for a half-angle and range: 4 × half-angle ×
    // range, truncated.
    static int RimPointCount(float halfAngle, float range);

    // Rebuilds the vertices from origin, facing, half-angle, range and the
    // clip flag. A fan of fewer than two rim points has no angular step:
    // its one rim point lies on the start direction.
    void BuildFan();

    ~TSecurityCameraBeam() override;

    // Puts the fan into the level's scene of free-standing objects with the
    // identity transform, or takes it out.
    void Show(bool shown);
    bool IsShown() const { return mShown; }

    // The per-frame update; frameTime in seconds.
    virtual void Update(float frameTime) = 0;
    virtual float GetRimTexCoord(const TWorldVertex& vertex) const;
    virtual float GetCentreTexCoord() const;
    // Drawn through the pending-element queue at a fixed sort value.
    int32_t GetSortValue() const { return -100; }

    void SetOrigin(const TVector3& origin) { mOrigin = origin; }
    void SetFacing(const TVector3& facing) { mFacing = facing; }
    void SetHalfAngle(float halfAngle) { mHalfAngle = halfAngle; }
    void SetRange(float range) { mRange = range; }
    void SetClipAtWalls(bool clip) { mClipAtWalls = clip ? 1 : 0; }
    const TVector3& GetOrigin() const { return mOrigin; }
    const TVector3& GetFacing() const { return mFacing; }
    float GetHalfAngle() const { return mHalfAngle; }
    float GetRange() const { return mRange; }
    bool ClipsAtWalls() const { return mClipAtWalls != 0; }
    // The render state's constant colour (texture factor), packed ARGB.
    uint32_t GetTextureFactor() const { return mTextureFactor; }
    uint32_t GetTextureID() const { return mTextureID; }

protected:
    uint32_t mTextureFactor = 0xFFFFFFFFu;
    uint32_t mTextureID = 0;
    TVector3 mOrigin{0.0f, 0.0f, 0.0f};
    TVector3 mFacing{0.0f, 0.0f, 0.0f};
    float mHalfAngle = 0.0f;
    float mRange = 0.0f;
    uint8_t mClipAtWalls = 1;
    bool mShown = false;
};

// The camera's view cone with its sweeping scan line (sensors use it too).
class TSecurityCameraSweep : public TSecurityCameraBeam {
public:
    TSecurityCameraSweep(uint32_t colour, bool sweepOn);
    void Update(float frameTime) override;

    // The scan line of the last update: centre, axis, side and length.
    const TVector3& GetScanDirection() const { return mScanDirection; }
    const TVector3& GetScanSide() const { return mScanSide; }
    float GetScanLength() const { return mScanLength; }
    bool IsSweepOn() const { return mSweepOn != 0; }
    // Black with alpha 0xA0: the first of the two passes.
    uint32_t GetShadowTextureFactor() const { return 0xA0000000u; }

private:
    void DrawScanLine() const;

    uint8_t mSweepOn;
    float mSweepPhase = 0.0f;
    TVector3 mScanDirection{0.0f, 0.0f, 0.0f};
    TVector3 mScanSide{0.0f, 0.0f, 0.0f};
    float mScanLength = 0.0f;
};

// The tannoy's alarm fan: rings of its texture move outward at one range a
// second.
class TSecurityTannoyFan : public TSecurityCameraBeam {
public:
    explicit TSecurityTannoyFan(bool ignoresWalls);
    void Update(float frameTime) override;
    float GetRimTexCoord(const TWorldVertex& vertex) const override;
    float GetCentreTexCoord() const override { return mScrollPhase; }

private:
    float mScrollPhase = 0.0f;
};

// An area effect's radius: cycles through the colours of the scales the
// effect changes, blending 0.5 s and holding 2.0 s each.
class TAreaEffectFan : public TSecurityCameraBeam {
public:
    // The colour of a scale (0..4) for an effect of that sign (alpha 0x50).
    static TFanColour ScaleColour(int scale, bool positive);

    TAreaEffectFan();
    // Radius and a full circle from the definition, then one colour a scale
    // effect, in order.
    void SetUp(const TAreaEffectDefinition& definition);
    void Update(float frameTime) override;

    const std::vector<TFanColour>& GetColours() const { return mColours; }

private:
    std::vector<TFanColour> mColours;
    float mTimer = 0.0f;
    float mDuration = 0.0f;
    int mFromIndex = 0;
    int mToIndex = 0;
};

// Ground-plane geometry.
bool IsInViewCone2D(const TVector3& position, const TVector3& target, const TVector3& facing, float halfAngle);
bool IsBehind(const TVector3& position, const TVector3& target, const TVector3& direction);
bool IsRightOf(const TVector3& position, const TVector3& target, const TVector3& direction);
// 0 ahead, 1 behind, 2 left, 3 right.
int PointSideOfLine(const TVector3& position, const TVector3& target, const TVector3& direction);
// Radians from the facing to the target in the ground plane, clockwise positive.
float SignedAngleTo(const TVector3& position, const TVector3& target, const TVector3& facing);
// Compass heading from +y towards +x, in [0, 2π).
float HeadingOfDirection(const TVector3& v);
TVector3 RotatePointAboutZ(const TVector3& centre, const TVector3& point, float angle);
float AngleBetween(const TVector3& a, const TVector3& b);
// One of the 8 grid directions (+y, +y+x, +x, −y+x, −y, −y−x, −x, +y−x).
int QuaternionToOctant(const TQuaternion& rotation);
int DirectionToOctant(const TVector3& v);
