#pragma once
// TEntSensor (entity type 23 "Sensor"): a placeable object that reacts when
// a character moves across it: a pressure pad ("Circle"), a beam to the
// facing wall ("Line") or a motion detector watching a cone ("Motion").
// Triggering marks its trap-network node so the linked traps fire, flashes,
// plays its sound and may hold the character with caught animations or set
// off an explosion; a sensor that acts on the character is used up.
//
// The shape work lives in an owned TSensorShape made at add-to-game. The
// world grid keeps sensors in its sensor buckets by the rectangle each
// shape registers. After the object's record block a sensor writes
// "Cooldown=", the time it stays silent yet, when it has any (no closing
// line of its own): a loaded sensor stays silent as long as the saved one.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Geometry2D.h"

class TEntCharacter;
class TEntSensor;
class TEntityElementClump;
class TGridTile;
class TSecurityCameraSweep;

enum SensorType : int32_t { SensorCircle = 0, SensorLine, SensorMotion, kSensorTypeCount };

class TEntSensorDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Sensor; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Sensor, type); }
    // Steps from the tile in the rotation's direction (0 +y, 1 +x, 2 -y,
    // 3 -x); true at the first wall; the last tile examined comes back.
    static bool TraceLineToWall(int32_t x, int32_t y, int32_t rotation, int32_t& endX, int32_t& endY);
    // A line sensor must face a wall it reaches from the tile; then the
    // scenery's own test.
    bool CanBePlacedOnTile(int column, int row, int rotation = 0) const override;

    int32_t mSensorType = -1;
    bool mDetectsEnemiesOnly = false;
    int32_t mCamouflage = 0;
    int32_t mCheckScale = 3;
    TString mTrapEffect;
    uint32_t mCaughtAnimation = 0;
    uint32_t mCaughtLoopAni = 0;
    uint32_t mCaughtReleaseAni = 0;
    int32_t mBasicLoopCount = 0;
    int32_t mRandomLoopCount = 0;
    uint32_t mTriggeredSound = 0;
};

class TSensorShape : public TBaseAllocator {
public:
    TSensorShape() = default;
    TSensorShape(const TSensorShape&) = delete;
    TSensorShape& operator=(const TSensorShape&) = delete;
    virtual ~TSensorShape();
    virtual bool TestTrigger(TEntSensor* sensor, const T2DLineSegment& segment) = 0;
    // False only when TestTrigger is sure to be false for the segment: a
    // cheap test made before the sensor's own checks, since every moving
    // character asks every sensor each frame.
    virtual bool MayTrigger(const T2DLineSegment&) const { return true; }
    virtual void Setup(TEntSensor* sensor);
    virtual void Update() {}
    // Recomputes and re-registers the rectangle; the base registers the one held.
    virtual bool Place();
    virtual void Refresh() {}
    virtual void ApplyEffect(TEntCharacter* character);
    virtual TGridTile* GetEndTile() { return nullptr; }

    bool IsFlashing() const { return mFlash != 0; }
    float GetFlashStart() const { return mFlashStart; }

protected:
    // Moves the registration in the sensor buckets to the given rectangle.
    void Register(float minX, float maxX, float minY, float maxY);

    TEntSensor* mSensor = nullptr;
    uint8_t mFlash = 0;
    float mFlashStart = 0.0f;
    bool mRegistered = false;
    float mMinX = 0.0f, mMaxX = 0.0f, mMinY = 0.0f, mMaxY = 0.0f;
};

// Counts the live shapes that may trigger anywhere (MayTrigger always true).
// While there are none, a sensor can only be crossed within the reach of
// where its circle is registered in the sensor buckets.
class TUnboundedShapeCount {
public:
    TUnboundedShapeCount() { ++Count(); }
    ~TUnboundedShapeCount() { --Count(); }
    TUnboundedShapeCount(const TUnboundedShapeCount&) = delete;
    TUnboundedShapeCount& operator=(const TUnboundedShapeCount&) = delete;
    static int32_t& Count();
};

// A pressure pad: a circle of radius 0.8 that counts movement within 1.0.
class TCircleSensorShape : public TSensorShape {
public:
    static constexpr float kRadius = 0.8f;
    // How far beyond a movement's box the centre of a circle it may trigger
    // can lie (see MayTrigger).
    static constexpr float kReach = 2.0f * (kRadius + 0.2f) + 0.5f;
    bool TestTrigger(TEntSensor* sensor, const T2DLineSegment& segment) override;
    bool MayTrigger(const T2DLineSegment& segment) const override;
    bool Place() override;
    void Update() override;
    float GetBrightness() const { return mBrightness; }
    // The flash brightness e seconds after a trigger (0 from 2 s on).
    static float FlashBrightness(float e);

private:
    float mCentreX = 0.0f, mCentreY = 0.0f;
    float mBrightness = 0.0f;
};

// A beam from the sensor to the wall it faces, and a copy of the sensor's
// model on that wall as its receiver.
class TLineSensorShape : public TSensorShape {
public:
    ~TLineSensorShape() override;
    bool TestTrigger(TEntSensor* sensor, const T2DLineSegment& segment) override;
    void Setup(TEntSensor* sensor) override;
    bool Place() override;
    void Refresh() override;
    void Update() override;
    TGridTile* GetEndTile() override;
    const TVector3& GetBeamStart() const { return mBeamStart; }
    const TVector3& GetBeamEnd() const { return mBeamEnd; }
    bool AreBeamsShown() const { return mBeamsShown; }
    uint32_t GetBeamColour() const { return mBeamColour; }
    TEntityElementClump* GetReceiver() const { return mReceiver; }

private:
    void DrawBeams() const;

    TUnboundedShapeCount mUnbounded;
    TEntityElementClump* mReceiver = nullptr; // owned

    bool mBeamsShown = false;
    uint32_t mBeamColour = 0;
    TVector3 mBeamStart{0.0f, 0.0f, 0.0f};
    TVector3 mBeamEnd{0.0f, 0.0f, 0.0f};
    TGridTile* mEndTile = nullptr;
    uint32_t mEndTileIdentity = 0;
    bool mEndTilePlanned = false;
};

// A motion detector: tests one frame in each half second against its cone,
// which shows while the sensor is selected or being linked.
class TMotionSensorShape : public TSensorShape {
public:
    ~TMotionSensorShape() override;
    bool TestTrigger(TEntSensor* sensor, const T2DLineSegment& segment) override;
    void Setup(TEntSensor* sensor) override;
    bool Place() override;
    void Refresh() override;
    void Update() override;
    float GetSampleTimer() const { return mSampleTimer; }
    bool IsConeShown() const;
    TSecurityCameraSweep* GetCone() const { return mCone; }

private:
    TUnboundedShapeCount mUnbounded;
    float mSampleTimer = 0.0f;
    TSecurityCameraSweep* mCone = nullptr; // owned
    TVector3 mOrigin{0.0f, 0.0f, 0.0f};
};

class TEntSensor : public TEntObject {
public:
    // Every live sensor, 64 buckets by entity ID.
    static TIDHashTable<TEntSensor>& GetSensorTable();

    TEntSensor(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
               uint32_t entityID);
    ~TEntSensor() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void SetPosition(const TVector3& position) override;
    void UpdateTransform() override;
    void SetStatus(int32_t status) override;

    TEntSensorDescription* GetSensorDescription() const;
    bool CanTrigger() const;
    bool ShouldDetect(const TEntCharacter* character) const;
    bool TestTriggerShape(const T2DLineSegment& segment);
    // False when the shape cannot be crossed by the segment (see
    // TSensorShape::MayTrigger); true without a shape.
    bool MayTriggerShape(const T2DLineSegment& segment) const { return !mShape || mShape->MayTrigger(segment); }
    void Trigger(TEntCharacter* character);
    // The traps this sensor triggers are set off now (a sensor used up by
    // its trigger takes its network link with it before they look).
    void SetOffLinkedTraps();
    void Suppress() { mCooldown = 5.0f; }
    int32_t GetCamouflage() const;
    TGridTile* GetLineEndTile();
    TSensorShape* GetShape() const { return mShape; }
    float GetCooldown() const { return mCooldown; }
    // The sensor's facing: unit y turned by its orientation.
    TVector3 GetFacing() const;

private:
    TSensorShape* mShape = nullptr; // owned
    float mCooldown = 0.0f;
};

// The character's movement over one frame in the ground plane.
T2DLineSegment MovementSegment(const TVector3& from, const TVector3& to);

// The first sensor that counts for the character and whose trigger shape the
// movement crosses: active, armed, built, detecting the character and not
// skip (the one it is stepping round); null for none.
TEntSensor* FindSensorCrossed(const TEntCharacter* character, const TVector3& from, const TVector3& to,
                              const TEntity* skip);
