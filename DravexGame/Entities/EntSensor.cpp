/*
 * Detects characters that step on a pad, cross a beam or stand in a watched cone, and passes the
 * trigger on to effects and linked traps. A sensor owns one shape, made when it joins the game;
 * the shape registers its area with the grid, tests movements and draws itself. FindSensorCrossed
 * matches a move against the sensors, and Trigger then marks the trap network node and applies the
 * shape's effect, which may destroy both sensor and shape. Setup must run before Place, as it
 * gives the shape its sensor.
 */
#include "DravexGame/Entities/EntSensor.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntSecurityObject.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/GUI/LinkModeState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/SecondsLeftRecord.h"
#include "DravexGame/World/GridTile.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;

// The index of a name is stored as mSensorType, so the order must match the constants that
// AddToGame switches on.
const char* const kSensorTypeNames[kSensorTypeCount] = {"Circle", "Line", "Motion"};

// ReadAscii switches on the index into this table, so a new key goes at the end or the cases are
// renumbered.
const char* const kSensorKeys[] = {
    "---",           "DetectsEnemiesOnly", "Camouflage",     "CheckScale",      "TrapEffect",    "CaughtAnimation",
    "CaughtLoopAni", "CaughtReleaseAni",   "BasicLoopCount", "RandomLoopCount", "TriggeredSound"};
constexpr int kSensorKeyCount = int(sizeof(kSensorKeys) / sizeof(kSensorKeys[0]));

float Now() { return GetGameTimer().GetFrameTimeSeconds(); }

// A motion sensor shows its cone while it is selected or while the player
// links trap networks (the link mode is the topmost UI state).
bool IsSelectedOrLinking(TEntity* object) {
    TWorldGuiController* controller = GetGameGuiController();
    if (controller && controller->GetUIState(-1) == &GetLinkModeState()) return true;
    return HasSelectionManager() && GetSelectionManager()->IsSelected(object);
}

} // namespace

T2DLineSegment MovementSegment(const TVector3& from, const TVector3& to) {
    return T2DLineSegment(TVector2(from.x, from.y), TVector2(to.x, to.y));
}

// --- Description ---

TError TEntSensorDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    // SensorType is looked for once, as the very next line.
    if (MatchKeyword(&filter, 1, "SensorType") == 0) {
        TKeywordString value = KeywordValue();
        for (int32_t type = 0; type < kSensorTypeCount; ++type)
            if (std::strcmp(kSensorTypeNames[type], value.GetData()) == 0) mSensorType = type;
    }
    // A missing line or an unknown name leaves mSensorType as it was. If that is negative the
    // description fails, since AddToGame could make no shape for it.
    if (mSensorType < 0) {
        ReportKeywordError("the sensor description has no known SensorType; the file is left out");
        return TError(kErrFail);
    }
    for (;;) {
        int key = MatchKeywordArray(kSensorKeys, &filter, kSensorKeyCount);
        if (key < 0) break;
        switch (key) {
        case 1: mDetectsEnemiesOnly = true; break;
        case 2: ReadKeywordInteger(mCamouflage); break;
        case 3: mCheckScale = TEntBuildingBlock::AttributeFromName(KeywordValue().GetData()); break;
        case 4: mTrapEffect = KeywordValue(); break;
        case 5: mCaughtAnimation = TResource::StrToID(KeywordValue().GetData()); break;
        case 6: mCaughtLoopAni = TResource::StrToID(KeywordValue().GetData()); break;
        case 7: mCaughtReleaseAni = TResource::StrToID(KeywordValue().GetData()); break;
        case 8: ReadKeywordInteger(mBasicLoopCount); break;
        case 9: ReadKeywordInteger(mRandomLoopCount); break;
        case 10: mTriggeredSound = TResource::StrToID(KeywordValue().GetData()); break;
        default: break; // "---"
        }
    }
    return TError(kErrOk);
}

bool TEntSensorDescription::CanBePlacedOnTile(int column, int row, int rotation) const {
    int32_t endX = 0, endY = 0;
    // A line sensor needs a wall for its beam to end on. The end found here is dropped, as Place
    // traces it again.
    if (mSensorType == SensorLine && !TraceLineToWall(column, row, rotation, endX, endY)) return false;
    return TEntObjectDescription::CanBePlacedOnTile(column, row, rotation);
}

bool TEntSensorDescription::TraceLineToWall(int32_t x, int32_t y, int32_t rotation, int32_t& endX, int32_t& endY) {
    // Indexed by rotation: 0 walks towards +y, 1 towards +x, 2 towards -y and 3 towards -x.
    // TLineSensorShape::Place derives its rotation to match.
    static const int32_t steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    TWorldLayout& grid = GetWorldGrid();
    endX = x;
    endY = y;
    TGridTile* start = grid.GetTile(x, y);
    if (!start || rotation < 0 || rotation > 3) return false;
    // The start tile decides for the whole walk which test ends it: traversability on a planned
    // site, solidity elsewhere.
    bool planned = (start->mFlags & TileFlagPlannedSite) != 0;
    for (;;) {
        // The walk includes the start tile. From (5, 3) with rotation 1 and a wall at (9, 3) it
        // looks at columns 5 to 9 and answers true with the end at (9, 3). Leaving the grid
        // answers false, with the end still on the last tile inside.
        if (x < 0 || y < 0 || x >= grid.GetWidth() || y >= grid.GetHeight()) return false;
        endX = x;
        endY = y;
        TGridTile* tile = grid.GetTile(x, y);
        TEntity* occupant = tile->mOccupant;
        // Objects block the beam but sensors do not; without that exception a line sensor
        // occupying the start tile would block itself.
        if (occupant && occupant->IsKindOf(ET_Object) && !occupant->IsKindOf(ET_Sensor)) return false;
        if (planned ? !tile->IsTraversable() : tile->IsSolid()) return true;
        x += steps[rotation][0];
        y += steps[rotation][1];
    }
}

// --- TSensorShape ---

TSensorShape::~TSensorShape() {
    // Leaves the area last registered, so that no bucket keeps a pointer to a sensor whose shape
    // is gone.
    if (mRegistered && mSensor) GetWorldGrid().RemoveSensorFromBuckets(mSensor, mMinX, mMaxX, mMinY, mMaxY);
}

void TSensorShape::Register(float minX, float maxX, float minY, float maxY) {
    TWorldLayout& grid = GetWorldGrid();
    // The old area must be given up before the bounds are overwritten; otherwise the removal would
    // look in the new cells and leave the sensor in the old ones.
    if (mRegistered) grid.RemoveSensorFromBuckets(mSensor, mMinX, mMaxX, mMinY, mMaxY);
    mMinX = minX;
    mMaxX = maxX;
    mMinY = minY;
    mMaxY = maxY;
    grid.AddSensorToBuckets(mSensor, minX, maxX, minY, maxY);
    mRegistered = true;
}

void TSensorShape::Setup(TEntSensor* sensor) {
    mSensor = sensor;
    mFlash = 0;
    mFlashStart = Now();
    const TVector3& p = sensor->GetPosition();
    Register(p.x, p.x, p.y, p.y);
}

bool TSensorShape::Place() {
    Register(mMinX, mMaxX, mMinY, mMaxY);
    return true;
}

void TSensorShape::ApplyEffect(TEntCharacter* character) {
    mFlash = 1;
    mFlashStart = Now();
    const TEntSensorDescription* d = mSensor->GetSensorDescription();
    if (d->mTriggeredSound) GetGameAudioSound().Play(d->mTriggeredSound, character->GetPosition(), 1.0f, 0.0f);
    if (d->mTrapEffect.IsEmpty()) {
        // With neither a trap effect nor a caught animation the sensor is kept and can trigger
        // again; its linked traps are then left to the node that Trigger marked.
        if (!d->mCaughtAnimation) return;
        character->DisableBehaviour();
        character->QueueAction(new TCEntityActionAnim(d->mCaughtAnimation, 0), 0);
        // The loop animation is queued the basic count plus a random extra: a count of 3 and an
        // extra of 2 put five loops between the catch and the release.
        int32_t extra = d->mRandomLoopCount > 0 ? PickGameRandomIndex(d->mRandomLoopCount) : 0;
        for (int32_t i = 0; i < d->mBasicLoopCount + extra; ++i)
            character->QueueAction(new TCEntityActionAnim(d->mCaughtLoopAni, 0), 0);
        character->QueueAction(new TCEntityActionAnim(d->mCaughtReleaseAni, 0), 0);
        character->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
    } else {
        auto* explosion = new TSFXExplosion;
        explosion->LoadStringA(d->mTrapEffect);
        explosion->m_vPosition = mSensor->GetPosition();
        explosion->SetDamage(0, 30.0f);
        explosion->Start();
    }
    // Used up: the linked traps go off first, while the link still stands.
    mSensor->SetOffLinkedTraps();
    // Destroy deletes this shape, so nothing may touch a member after this call.
    mSensor->Destroy();
}

// --- Circle ---

bool TCircleSensorShape::Place() {
    // The centre is copied, so the tests use the position of the last Place call and not the
    // sensor's live one.
    mCentreX = mSensor->GetPosition().x;
    mCentreY = mSensor->GetPosition().y;
    Register(mCentreX - kRadius, mCentreX + kRadius, mCentreY - kRadius, mCentreY + kRadius);
    return true;
}

bool TCircleSensorShape::TestTrigger(TEntSensor*, const T2DLineSegment& segment) {
    const float r = kRadius + 0.2f;
    float cx = mCentreX - segment.start.x, cy = mCentreY - segment.start.y;
    float distanceSq = cx * cx + cy * cy;
    if (distanceSq < r * r) return true;
    // The projection a is how far along the move the centre lies, negative when it is behind the
    // start; distanceSq - a * a is the squared distance from the move's line. With r = 1.2, a move
    // from (0, 0) to (2, 0) and a centre at (3, 0.5), a is 3, 0.25 <= 1.44 and 1.8 < 2, so it
    // triggers. The far end is squared off, not rounded.
    float a = cx * segment.direction.x + cy * segment.direction.y;
    if (a < 0.0f) return false;
    return distanceSq - a * a <= r * r && a - r < segment.length;
}

// TestTrigger is true only within kRadius + 0.2 of the ray from the start,
// up to that distance past the end: the centre then lies within twice that
// of the segment's box.
bool TCircleSensorShape::MayTrigger(const T2DLineSegment& segment) const {
    // This cheap box test runs before the exact one in SensorCrossed, so it may let too much
    // through but must not reject a real crossing. The same kReach widens the bucket search, so a
    // change to it affects both.
    return mCentreX >= std::min(segment.start.x, segment.end.x) - kReach &&
           mCentreX <= std::max(segment.start.x, segment.end.x) + kReach &&
           mCentreY >= std::min(segment.start.y, segment.end.y) - kReach &&
           mCentreY <= std::max(segment.start.y, segment.end.y) + kReach;
}

int32_t& TUnboundedShapeCount::Count() {
    static int32_t count = 0;
    return count;
}

float TCircleSensorShape::FlashBrightness(float e) {
    // Rises for half a second, holds for one and fades for half: 0.25 gives 0.5, 1.0 gives 1 and
    // 1.75 gives 0.5.
    if (e < 0.5f) return e / 0.5f;
    if (e < 1.5f) return 1.0f;
    if (e < 2.0f) return (2.0f - e) / 0.5f;
    return 0.0f;
}

void TCircleSensorShape::Update() {
    if (!mFlash) return;
    float e = Now() - mFlashStart;
    mBrightness = FlashBrightness(e);
    if (e >= 2.0f) {
        mFlash = 0;
        return;
    }
    if (!EffectSpriteBatch) return;
    static const uint32_t kPadTexture = TResource::StrToID("Effect_TriggerPressurePad_A_01.tga");
    TBaseSprite& sprite = EffectSpriteBatch->GetTemplateSprite();
    sprite.GetTextureStage().SetBankEntry(TTexBank::GetTex(kPadTexture));
    sprite.SetRenderState(AlphaRenderStateP);
    EffectSpriteBatch->SetUVRect(TSpriteUVRect{});
    TVector3 at = mSensor->GetPosition();
    at.z += 0.04f;
    // One byte repeated four times fades colour and alpha alike: a brightness of 0.5 gives 127,
    // hence 0x7F7F7F7F.
    const uint32_t level = uint32_t(mBrightness * 255.0f) & 0xFFu;
    EffectSpriteBatch->DrawSprite(at, TVector3(1.0f, 0.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f), TVector2(1.5f, 1.5f),
                                  TPackColour(level * 0x01010101u));
}

// --- Line ---

TLineSensorShape::~TLineSensorShape() {
    if (!mReceiver) return;
    // The scene must let go of the receiver before it is deleted, or it would be left with a
    // dangling pointer.
    GetWorldGrid().RemoveFromScene(mReceiver);
    delete mReceiver;
}

void TLineSensorShape::Setup(TEntSensor* sensor) {
    TSensorShape::Setup(sensor);
    mBeamsShown = false;
    if (mReceiver || !sensor->GetDescription()) return;
    // The receiver is a second instance of the sensor's own model. It starts at the sensor because
    // Setup runs before the end of the beam is known; Refresh moves it there.
    mReceiver = sensor->GetDescription()->LoadModel(nullptr);
    if (!mReceiver) return;
    TMatrix4 transform;
    sensor->GetOrientation().ToRotationMatrix(&transform);
    transform.SetTranslate(sensor->GetPosition());
    mReceiver->SetWorldTrans(transform);
    GetWorldGrid().AddToScene(mReceiver);
}

bool TLineSensorShape::Place() {
    const TVector3& p = mSensor->GetPosition();
    int32_t rotation = 0;
    TVector3 facing = mSensor->GetFacing();
    // The larger part of the facing picks the grid direction, a tie going to y: a facing of (0.6,
    // -0.8) gives rotation 2.
    if (std::fabs(facing.x) > std::fabs(facing.y))
        rotation = facing.x > 0.0f ? 1 : 3;
    else
        rotation = facing.y >= 0.0f ? 0 : 2;
    int32_t endX = 0, endY = 0;
    // Tiles are two units wide, so x = 8.4 gives 4.2 and column 4.
    bool reached = TEntSensorDescription::TraceLineToWall(int32_t(std::lround(p.x * 0.5f)),
                                                          int32_t(std::lround(p.y * 0.5f)), rotation, endX, endY);
    mEndTile = GetWorldGrid().GetTile(endX, endY);
    // Both flags are remembered so that Update can tell when the tile at the end changes and the
    // beam has to be traced again.
    mEndTileIdentity = mEndTile ? mEndTile->mFlags & TileFlagSolid : 0;
    mEndTilePlanned = mEndTile && (mEndTile->mFlags & TileFlagPlannedSite);
    // Both ends are set back by the facing: a sensor at x = 4 facing +x, with a wall tile centred
    // at 12, gets a beam from 3 to 11. Without an end tile the two ends coincide and DrawBeams
    // draws nothing.
    mBeamStart = p - facing;
    mBeamStart.z = p.z + 0.1f;
    mBeamEnd = (mEndTile ? mEndTile->mCentre : p) - facing;
    mBeamEnd.z = p.z + 0.1f;
    Register(std::min(mBeamStart.x, mBeamEnd.x), std::max(mBeamStart.x, mBeamEnd.x), std::min(mBeamStart.y, mBeamEnd.y),
             std::max(mBeamStart.y, mBeamEnd.y));
    return reached;
}

// The receiver faces back along the beam from just before its end.
void TLineSensorShape::Refresh() {
    if (!mReceiver) return;
    const TQuaternion turned = TQuaternion(TVector3(0.0f, 0.0f, 1.0f), kPi) * mSensor->GetOrientation();
    TVector3 ahead;
    turned.GetUnitYRotVector(ahead);
    // For an upright sensor the half turn reverses the facing, so a beam that ends at x = 11 after
    // running towards +x puts the receiver at 10.
    TVector3 at = mBeamEnd + ahead;
    // Takes off the 0.1 that Place added, when the sensor stands at a whole, non-negative height.
    at.z = std::trunc(at.z);
    TMatrix4 transform;
    turned.ToRotationMatrix(&transform);
    transform.SetTranslate(at);
    mReceiver->SetWorldTrans(transform);
    if (const TEntityElementClump* model = mSensor->GetClump()) {
        mReceiver->SetLighting(model->GetLighting());
        mReceiver->SetRenderState(model->GetRenderState());
    }
}

void TLineSensorShape::Update() {
    if (mEndTile && ((mEndTile->mFlags & TileFlagSolid) != mEndTileIdentity ||
                     ((mEndTile->mFlags & TileFlagPlannedSite) != 0) != mEndTilePlanned)) {
        Place();
        Refresh();
    }
    if (!mSensor->CanTrigger()) {
        mBeamsShown = false;
        return;
    }
    mBeamsShown = true;
    float since = Now() - mFlashStart;
    mBeamColour = since > 0.0f && since < 0.0625f ? 0xFFFF0000u : 0u;
    // ApplyEffect set the flash start to its own time, so the beam can already be red in this
    // frame; moving the start 0.0625 s ahead adds a second blink. Triggered at 10.00 and updated
    // at 10.02, it is red then and again between 10.0825 and 10.145.
    if (mFlash) {
        mFlash = 0;
        mFlashStart = Now() + 0.0625f;
    }
    DrawBeams();
}

// Three beams one above the other, lying along the beam.
void TLineSensorShape::DrawBeams() const {
    if (!EffectSpriteBatch) return;
    const TVector3 span = mBeamStart - mBeamEnd;
    const float length = span.GetLen();
    if (length <= 0.0f) return;
    const TVector3 axis(span.x / length, span.y / length, span.z / length);
    // Both ends share one height, so the axis is level and this is a unit vector at right angles
    // to it.
    const TVector3 side(-axis.y, axis.x, 0.0f); // (0, 0, 1) x axis
    TBaseSprite& sprite = EffectSpriteBatch->GetTemplateSprite();
    sprite.GetTextureStage().SetBankEntry(nullptr);
    sprite.SetRenderState(AlphaRenderStateP);
    EffectSpriteBatch->SetUVRect(TSpriteUVRect{});
    for (float height : {0.4f, 1.4f, 2.4f}) {
        const TVector3 centre((mBeamStart.x + mBeamEnd.x) * 0.5f, (mBeamStart.y + mBeamEnd.y) * 0.5f,
                              (mBeamStart.z + mBeamEnd.z) * 0.5f + height);
        EffectSpriteBatch->DrawSprite(centre, axis, side, TVector2(length, 0.035f), TPackColour(mBeamColour));
    }
}

bool TLineSensorShape::TestTrigger(TEntSensor*, const T2DLineSegment& segment) {
    // The two lines may meet beyond the end of the move or of the beam, so the crossing has to lie
    // on both.
    bool onMove = false, onBeam = false;
    return Vector2Intersect(segment.start, segment.end, TVector2(mBeamStart.x, mBeamStart.y),
                            TVector2(mBeamEnd.x, mBeamEnd.y), nullptr, &onMove, &onBeam) &&
           onMove && onBeam;
}

TGridTile* TLineSensorShape::GetEndTile() { return mEndTile; }

// --- Motion ---

TMotionSensorShape::~TMotionSensorShape() { delete mCone; }

void TMotionSensorShape::Setup(TEntSensor* sensor) {
    TSensorShape::Setup(sensor);
    if (!mCone) mCone = MakeSecurityViewCone(*sensor->GetBlockDescription());
    Refresh();
}

bool TMotionSensorShape::IsConeShown() const { return mCone && mCone->IsShown(); }

bool TMotionSensorShape::Place() {
    mOrigin = mSensor->GetPosition();
    mOrigin.z = 0.1f;
    float range = mSensor->GetFOVRange();
    float half = mSensor->GetBlockDescription()->mFOVAngle;
    // For an upright rotation, twice the arctangent of z over w is the turn about z. mFOVAngle
    // counts to each side of it: heading 0, half angle 0.5 and range 10 put the corners 4.79 to
    // either side and 8.78 ahead. The registered box spans the origin and these two corners.
    float heading = 2.0f * std::atan2(mSensor->GetOrientation().z, mSensor->GetOrientation().w);
    TVector3 left = mOrigin + TVector3(std::sin(heading - half), std::cos(heading - half), 0.0f) * range;
    TVector3 right = mOrigin + TVector3(std::sin(heading + half), std::cos(heading + half), 0.0f) * range;
    Register(std::min({mOrigin.x, left.x, right.x}), std::max({mOrigin.x, left.x, right.x}),
             std::min({mOrigin.y, left.y, right.y}), std::max({mOrigin.y, left.y, right.y}));
    return true;
}

void TMotionSensorShape::Refresh() {
    if (!mCone) return;
    mCone->SetOrigin(mOrigin);
    mCone->SetFacing(mSensor->GetFacing());
    mCone->Show(GetWorldGrid().IsInScene(mSensor->GetClump()) && mSensor->GetStatus() == 0 &&
                IsSelectedOrLinking(mSensor));
    if (mCone->IsShown()) mCone->BuildFan();
}

void TMotionSensorShape::Update() {
    // TestTrigger answers only while the timer is below zero, which lasts from one Update to the
    // next: steps of 0.2 s give 0.5, 0.3, 0.1, -0.1 and then 0.5 again.
    if (mSampleTimer >= 0.0f)
        mSampleTimer -= GetGameTimer().GetFrameStepSeconds();
    else
        mSampleTimer = 0.5f;
    Refresh();
    if (IsConeShown()) mCone->Update(GetGameTimer().GetFrameStepSeconds());
}

bool TMotionSensorShape::TestTrigger(TEntSensor* sensor, const T2DLineSegment& segment) {
    if (mSampleTimer >= 0.0f) return false;
    // Just the start of the move is looked at, at a height of 1; where the move ends plays no
    // part.
    return sensor->CanSeePoint(TVector3(segment.start.x, segment.start.y, 1.0f));
}

// --- TEntSensor ---

TIDHashTable<TEntSensor>& TEntSensor::GetSensorTable() {
    // The constructor enters a sensor here and the destructor takes it out, so one that is
    // destroyed but still referenced stays listed. It has no shape by then, and TestTriggerShape
    // answers false for it.
    static TIDHashTable<TEntSensor> table(1, 6, 6, false);
    return table;
}

TEntSensor::TEntSensor(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                       uint32_t entityID)
    : TEntObject(position, orientation, description, entityID) {
    if (!mTrapNetworkNode) mTrapNetworkNode = new TTrapNetworkNode(this);
    GetSensorTable().Insert(this);
}

TEntSensor::~TEntSensor() {
    delete mShape;
    GetSensorTable().Remove(this);
}

TEntSensorDescription* TEntSensor::GetSensorDescription() const {
    return dynamic_cast<TEntSensorDescription*>(GetDescription());
}

TVector3 TEntSensor::GetFacing() const {
    TVector3 facing;
    GetOrientation().GetUnitYRotVector(facing);
    return facing;
}

void TEntSensor::AddToGame(TPlayer* player) {
    TEntObject::AddToGame(player);
    if (mShape) return;
    const TEntSensorDescription* d = GetSensorDescription();
    switch (d ? d->mSensorType : -1) {
    case SensorCircle: mShape = new TCircleSensorShape; break;
    case SensorLine: mShape = new TLineSensorShape; break;
    case SensorMotion: mShape = new TMotionSensorShape; break;
    default: return;
    }
    mShape->Setup(this);
    mShape->Place();
}

void TEntSensor::Process() {
    TEntObject::Process();
    if (!IsActive()) return;
    // The cooldown stands still on a blueprint. It may dip below zero for a frame before it is set
    // to 0, which the <= in CanTrigger allows for.
    if (!IsBlueprint()) mCooldown = mCooldown > 0.0f ? mCooldown - GetGameTimer().GetFrameStepSeconds() : 0.0f;
    if (mTrapNetworkNode) mTrapNetworkNode->Update();
    if (mShape) mShape->Update();
}

void TEntSensor::Destroy() {
    if (IsDestroyed()) return;
    // Deleting the shape takes the sensor out of the buckets at once, even if references keep the
    // object alive for longer.
    delete mShape;
    mShape = nullptr;
    TEntObject::Destroy();
}

TError TEntSensor::Save(TAsciiOutFilter& filter) {
    TError result = TEntObject::Save(filter);
    WriteSecondsLeft(filter, "Cooldown", mCooldown);
    return result;
}

TError TEntSensor::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    // An older record has none: the sensor is armed at once.
    ReadSecondsLeft(filter, "Cooldown", mCooldown);
    return result;
}

TError TEntSensor::PostLoad() {
    if (mShape) {
        mShape->Place();
        mShape->Refresh();
    }
    return TEntObject::PostLoad();
}

void TEntSensor::SetPosition(const TVector3& position) {
    TEntObject::SetPosition(position);
    // Just the tested area moves here; the receiver or cone follows at the next Refresh.
    if (mShape) mShape->Place();
}

void TEntSensor::UpdateTransform() {
    TEntObject::UpdateTransform();
    if (mShape) {
        mShape->Place();
        mShape->Refresh();
    }
}

void TEntSensor::SetStatus(int32_t status) {
    // Compared before the base call, while mStatus is still the old one; setting the same status
    // again does not restart the five seconds.
    if (status != mStatus) mCooldown = 5.0f;
    TEntObject::SetStatus(status);
    if (mShape) mShape->Refresh();
}

bool TEntSensor::CanTrigger() const {
    const TEntSensorDescription* d = GetSensorDescription();
    if (d && d->mPowerConsumer > 0 && IsPowerCut()) return false;
    return mCooldown <= 0.0f;
}

bool TEntSensor::ShouldDetect(const TEntCharacter* character) const {
    const TEntSensorDescription* d = GetSensorDescription();
    // With DetectsEnemiesOnly, characters of the sensor's own player pass unnoticed. Without a
    // sensor description nobody is filtered out.
    return !d || !d->mDetectsEnemiesOnly || character->GetPlayer() != GetPlayer();
}

bool TEntSensor::TestTriggerShape(const T2DLineSegment& segment) {
    return mShape && mShape->TestTrigger(this, segment);
}

void TEntSensor::Trigger(TEntCharacter* character) {
    TracewellDebugPrintf("Sensor %u: triggered by %u\n", GetEntityID(), character->GetEntityID());
    if (mTrapNetworkNode) mTrapNetworkNode->SetTriggered();
    // The effect may use the sensor up: it is held until the call is over.
    AddRef();
    if (mShape) mShape->ApplyEffect(character);
    Release();
}

void TEntSensor::SetOffLinkedTraps() {
    if (!mTrapNetworkNode) return;
    // Each linked node takes the trigger as its own update would have, so
    // that it passes it on to the traps linked from it after this node is
    // gone.
    for (TTrapNetworkNode* link : mTrapNetworkNode->GetOutgoingLinks()) {
        // TakeTrigger is asked last, so it is not called on nodes that are neither sensor nor
        // trap. A linked sensor takes the trigger too, but has no trap to set off here.
        if (!link || !link->IsSensorOrTrap() || !link->TakeTrigger()) continue;
        if (auto* trap = dynamic_cast<TEntTrap*>(link->GetOwner())) trap->SetOffByNetwork();
    }
}

int32_t TEntSensor::GetCamouflage() const {
    const TEntSensorDescription* d = GetSensorDescription();
    return d ? d->mCamouflage : 0;
}

TGridTile* TEntSensor::GetLineEndTile() { return mShape ? mShape->GetEndTile() : nullptr; }

// --- The character's side ---

namespace {

bool SensorCrossed(TEntSensor* sensor, const TEntCharacter* character, const T2DLineSegment& segment,
                   const TEntity* skip) {
    // The rough test comes early to drop distant circles cheaply, and the exact one last, since
    // for a motion sensor it means a visibility check.
    return sensor != skip && sensor->MayTriggerShape(segment) && sensor->IsActive() && sensor->CanTrigger() &&
           sensor->ShouldDetect(character) && !sensor->IsBlueprint() && sensor->TestTriggerShape(segment);
}

// While every live shape is a circle, a circle the segment may trigger has
// its centre within the reach of the segment's box, and so is registered in
// a sensor bucket cell that box's cells take in: those are all the sensors
// to try. Answers whether that settled it: with other shapes about, or two
// sensors crossed at once, the first in the table's order is looked for.
bool FindNearbySensorCrossed(const TEntCharacter* character, const T2DLineSegment& segment, const TEntity* skip,
                             TEntSensor*& found) {
    if (TUnboundedShapeCount::Count() != 0 || !HasWorldGrid() || GetWorldGrid().GetSensorBuckets().mCells.empty())
        return false;
    const float reach = TCircleSensorShape::kReach;
    // Asked for every moving character each frame: the list's storage is kept.
    static std::vector<TEntity*> nearby;
    FindSensorsInRectangle(TVector3(std::min(segment.start.x, segment.end.x) - reach,
                                    std::min(segment.start.y, segment.end.y) - reach, 0.0f),
                           TVector3(std::max(segment.start.x, segment.end.x) + reach,
                                    std::max(segment.start.y, segment.end.y) + reach, 0.0f),
                           nearby);
    found = nullptr;
    bool settled = true;
    for (TEntity* entity : nearby) {
        auto* sensor = static_cast<TEntSensor*>(entity);
        if (!SensorCrossed(sensor, character, segment, skip)) continue;
        // The first hit settles the search and a second unsettles it: with A and B crossed, found
        // is A, then B turns settled to false and the walk ends. No hit at all counts as settled
        // too, with found null.
        settled = !found;
        if (!settled) break;
        found = sensor;
    }
    nearby.clear(); // storage only: no sensor is kept past the call
    return settled;
}

} // namespace

TEntSensor* FindSensorCrossed(const TEntCharacter* character, const TVector3& from, const TVector3& to,
                              const TEntity* skip) {
    if (TEntSensor::GetSensorTable().GetCount() == 0) return nullptr;
    T2DLineSegment segment = MovementSegment(from, to);
    TEntSensor* found = nullptr;
    if (FindNearbySensorCrossed(character, segment, skip, found)) return found;
    // The bucket search may have left the first of two hits here, and the table's order has to
    // decide from scratch.
    found = nullptr;
    TEntSensor::GetSensorTable().ForEach([&](TEntSensor* sensor) {
        if (!found && SensorCrossed(sensor, character, segment, skip)) found = sensor;
    });
    return found;
}
