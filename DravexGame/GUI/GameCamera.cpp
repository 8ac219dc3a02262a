/*
 * Turns player input, flights and entity following into one view per frame, which the renderer and
 * the pick read. Each frame Advance picks the mode through SwitchMode, builds a wanted eye and
 * look-at point in a TFrame, and hands both to SetView, which rebuilds the basis, matrices, view
 * volume and clip plane. Keys, edge scrolling and mouse turns pass through Settle, which limits
 * and eases them, while FlyStep and FollowStep move the eye towards their own targets.
 * FollowEntity only takes a reference to the entity; following starts with the Follow flag or
 * FollowHotspot. World up is +z, and pitch is measured from it.
 */
#include "DravexGame/GUI/GameCamera.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

// Covers the zoom stop, the lower pitch limit, the bounds box in Settle and the flat-look
// correction while following. The upper pitch limit and the clipping in FocusOnPoint hold
// regardless.
TCVar<bool> DF_CameraConstraints("DF_CameraConstraints", "Enables limiting of the position of the camera in the world.",
                                 true);
// Gates key moves and edge scrolling only; flights and following still move the eye.
TCVar<bool> DF_CameraMoving("DF_CameraMoving", "Enables moving the position of the camera in the world.", true);
TCVar<bool> DF_CameraRotating("DF_CameraRotating", "Enables rotating the camera.", true);
TCVar<bool> DF_CameraZooming("DF_CameraZooming", "Enables zooming the camera.", true);
// Scales the facing added to the look-at point of a moving character in WatchAheadTarget: 1 looks
// one metre ahead of it, 0 straight at it.
TCVar<float> Camera_WatchAhead("Camera_WatchAhead",
                               "Fudge factor to help the camera stay centred on a moving character.", 1.0f);

// The [Camera] section's values, defaults while no configuration exists.
struct TCameraSpeeds {
    // Speeds() fills these members by position, so their order must match its initialiser list.
    float Scroll = 30.0f, Zoom = 10.0f, KeyLook = 0.5f, LookLR = 5.0f, LookUD = 3.0f;
    bool Invert = false;
    float Top = 0.1f, Bottom = 0.1f, LeftRight = 0.1f, RotationHardness = 0.8f, ScrollHardness = 0.8f;
    float AccelMinHeight = 15.0f, AccelPerMetre = 0.05f;
    bool Exclusive = false;
    float KeyScroll = 1.0f, PushScroll = 1.0f; // the player's options, as fractions
};

// Called anew each frame by Advance, so changed configuration values or options act on the next
// frame.
static TCameraSpeeds Speeds() {
    TCameraSpeeds s;
    if (const TGameConfig* c = GetGameConfig()) {
        s = TCameraSpeeds{c->ScrollSpeed,
                          c->ZoomSpeed,
                          c->KeyLookSpeed,
                          c->FreeLookSpeed_LeftRight,
                          c->FreeLookSpeed_UpDown,
                          c->InvertMouse,
                          c->MouseScrollTopRegion,
                          c->MouseScrollBottomRegion,
                          c->MouseScrollLeftRightRegion,
                          c->RotationHardness,
                          c->ScrollHardness,
                          c->HeightAccelerationMinHeight,
                          c->HeightAccelerationPerMetre,
                          c->m_bMouseExclusive};
    }
    // The options are percentages: 50 gives 0.5, half the scroll speed.
    s.KeyScroll = float(GetGameOptions().KeyScrollSpeed) * 0.01f;
    s.PushScroll = float(GetGameOptions().PushScrollSpeed) * 0.01f;
    return s;
}

namespace {

constexpr float kPi = 3.14159265358979f;

// A zero vector comes back as zero instead of dividing by zero; FollowStep and WatchAheadTarget
// test for that and choose a direction of their own.
TVector3 Normalised(const TVector3& v) {
    float length = v.GetLen();
    return length > 0.0f ? v * (1.0f / length) : v;
}

TVector3 Cross(const TVector3& a, const TVector3& b) {
    TVector3 c;
    c.SetCross(a, b);
    return c;
}

TVector3 Flat(const TVector3& v) { return Normalised(TVector3(v.x, v.y, 0.0f)); }

// Heading turns about z from +x, pitch runs from 0 (straight up) through pi/2 (level) to pi
// (straight down). Heading 0 with pitch pi/2 gives (1, 0, 0). SetView computes the reverse, so the
// two must keep the same convention.
TVector3 AnglesToDir(float heading, float pitch) {
    return TVector3(std::sin(pitch) * std::cos(heading), std::sin(pitch) * std::sin(heading), std::cos(pitch));
}

TVector3 RotateZ(const TVector3& v, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return TVector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

bool WorldInputAccepted() {
    TWorldGuiController* controller = GetGameGuiController();
    return controller && controller->IsInputEnabled();
}

// Null when there is no session, no local player, or the player's entity ID is 0, so callers must
// check.
TEntity* LocalAvatar() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    return player && player->GetDravexEntityID() ? FindEntity(player->GetDravexEntityID()) : nullptr;
}

} // namespace

// Until SetBounds is called the eye is kept to a 20 by 20 square around the origin, between the
// height limits of the settings.
TGameCamera::TGameCamera(const TCameraConfig& settings)
    : mMinHeight(settings.MinHeight), mMaxHeight(settings.MaxHeight), mMinAngle(settings.MinAngle),
      mMaxAngle(settings.MaxAngle), mBoundsMin(-10.0f, -10.0f, settings.MinHeight),
      mBoundsMax(10.0f, 10.0f, settings.MaxHeight) {
    SetView(settings.InitialFrom, settings.InitialTo, TVector3(0.0f, 0.0f, 1.0f));
}

const TCameraConfig& TGameCamera::DefaultSettings() {
    static const TCameraConfig settings{
        7.0f, 25.0f, 2.55f, 3.141f, TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, -10.0f, 10.0f)};
    return settings;
}

TGameCamera::~TGameCamera() {
    // Gives back the reference taken by FollowEntity; otherwise the entity would outlive the
    // camera's interest in it.
    ReleaseFollowed();
    ClearUserViews();
    ClearNamedViews();
}

// --- The view ---

void TGameCamera::SetView(const TVector3& from, const TVector3& to, const TVector3& up, int projection) {
    TVector3 dir = to - from;
    // With from equal to to there is no direction, so the last one stays. The same goes for the
    // side vector below when up is parallel to the view.
    if (dir.GetLenSq() > 0.0f) mDir = Normalised(dir);
    TVector3 side = Cross(up, mDir);
    if (side.GetLenSq() > 0.0f) mSide = Normalised(side);
    // Built from the two unit vectors rather than from the given up, so the basis stays orthogonal
    // when the view is tilted.
    mUp = Normalised(Cross(mDir, mSide));
    mFrom = from;
    mTo = to;
    mProjection = projection;
    // Shadow staggering and detail choice measure from the eye.
    TEntityRenderClump::SetViewPoint(from, to);
    TMatrix4 transform;
    transform.MakeRows(mSide, mUp, mDir, from);
    SetTransform(transform);
    TMatrix4 view, lens;
    view.MakeView(from, to, up);
    if (projection == 1)
        lens.MakeProjectionOrthographic(1.0f, 1000.0f, 40.0f, 30.0f);
    else
        lens.MakeProjection(1.0f, 1000.0f, kPi / 4.0f, 4.0f / 3.0f);
    view.Mul(lens);
    SetViewProjection(view);
    // The scene draws what lies in this volume.
    SetPyramid(TPyramid::FromViewProjection(view));
    // Sprites and overlays are culled and clipped against the near plane.
    TPlane front;
    front.mNormal = mDir;
    // The plane lies one unit in front of the eye, matching the near distance 1.0 of both
    // projections above.
    front.mDist = mDir.GetDot(from) + 1.0f;
    SetClipPlane(front);
    // Shown and goal values both take on the new view, so a jump is not eased back towards an
    // older goal. It also means that at the start of a frame the goals equal the view.
    mGoalHeading = mHeading = std::atan2(mDir.y, mDir.x);
    mGoalPitch = mPitch = std::atan2(std::sqrt(mDir.x * mDir.x + mDir.y * mDir.y), mDir.z);
    mGoalPosition = from;
}

// mSide is up cross direction and points to the left: looking along +y with +z up it is -x. Hence
// the sign change.
TVector3 TGameCamera::GetScreenRight() const { return mSide * -1.0f; }

// The z values are height limits too: they stop the zoom and clamp the eye height of flights.
void TGameCamera::SetBounds(const TVector3& minimum, const TVector3& maximum) {
    mBoundsMin = minimum;
    mBoundsMax = maximum;
}

void TGameCamera::GetBounds(TVector3& minimum, TVector3& maximum) const {
    minimum = mBoundsMin;
    maximum = mBoundsMax;
}

void TGameCamera::ClipToBounds(TVector3& point) const { point.Clip(mBoundsMin, mBoundsMax); }

// --- The frame ---

void TGameCamera::Update(const TVector2& mousePosition, const TVector2& mouseMovement, uint32_t flags,
                         bool inputAllowed) {
    // Real seconds drive keys and scrolling, game seconds drive flights and following.
    Advance(GetRealTimeTimer().GetFrameStepSeconds(), GetGameTimer().GetFrameStepSeconds(), mousePosition,
            mouseMovement, flags, inputAllowed);
}

void TGameCamera::Advance(float realSeconds, float gameSeconds, const TVector2& mousePosition,
                          const TVector2& mouseMovement, uint32_t flags, bool inputAllowed) {
    // An inactive window stops the camera unless it holds an entity to follow. The real step is
    // capped so that a long frame does not throw the eye far off.
    if (mFrozen || (!mFollowed && !GetWindowSystem().IsActive())) return;
    TFrame frame{std::min(realSeconds, MaxFrameTime),
                 gameSeconds,
                 (flags & SlowMovement) ? 0.1f : 1.0f,
                 flags,
                 TVector3(),
                 TVector3()};
    // Decided before SwitchMode runs, so the frame in which a follow or a flight begins still goes
    // through Settle.
    const bool active = inputAllowed && mMode != ModeFollow && mMode != ModeFly;
    if (!active) frame.mFlags &= ~uint32_t(UserBits);
    if (frame.mFlags & (MouseLook | DragRotate)) {
        // The pointer stays where the look or the drag began.
        if (TWorldGuiController* controller = GetGameGuiController()) controller->SetMousePosition(mStoredMouse);
    } else {
        // Remembered only outside a look or drag, so it holds the place the pointer is put back
        // to. EdgeScroll reads it as well.
        mStoredMouse = mousePosition;
    }
    SwitchMode(frame.mFlags);

    frame.mW = active ? mGoalPosition : mFrom;
    frame.mLookAt = mTo;
    const TCameraSpeeds speeds = Speeds();
    // With the default values an eye at height 25 gives (25 - 15) * 0.05 = 0.5, and scrolling and
    // zooming run 1.5 times as fast. At 15 or below the factor is not positive and is ignored.
    const float heightFactor = (mFrom.z - speeds.AccelMinHeight) * speeds.AccelPerMetre;
    if (active) {
        ApplyKeys(frame, speeds, heightFactor);
        if (frame.mFlags & FlyToAvatar) {
            FocusOnAvatar();
            // Starts the flight from the current view; the key zoom already added to this frame's
            // eye position is dropped.
            frame.mW = mFrom;
            frame.mLookAt = mTo;
        }
    }
    switch (mMode) {
    case ModeFree:
        if (active && DF_CameraMoving && (WorldInputAccepted() || GetTutorialCursor().IsActive()))
            EdgeScroll(frame, speeds);
        break;
    case ModeMouseLook:
        if (DF_CameraRotating || WorldInputAccepted()) {
            mGoalHeading -= speeds.LookLR * mouseMovement.x * frame.mSpeed;
            float tilt = speeds.LookUD * mouseMovement.y * frame.mSpeed;
            mGoalPitch += speeds.Invert ? -tilt : tilt;
        }
        break;
    case ModeDragRotate:
        // Replaces a key turn of the same frame; Settle applies the turn to the view.
        if (DF_CameraRotating) frame.mTurn = frame.mSpeed * mouseMovement.x;
        break;
    case ModeFollow: FollowStep(frame); break;
    case ModeFly: FlyStep(frame); break;
    }
    if (active) Settle(frame, speeds, heightFactor);
    SetView(frame.mW, frame.mLookAt, TVector3(0.0f, 0.0f, 1.0f));
}

// --- Modes ---

void TGameCamera::SwitchMode(uint32_t flags) {
    // A request to stop following lets go of an entity the camera was given
    // but never began to follow (the request to follow came during a flight,
    // a turn or with the follow held back): its reference would keep the
    // entity alive, long after it left the game, in the tables the game walks
    // (a deserter in the minion table that numbers the order groups).
    if ((flags & Release) && mMode != ModeFollow && mFollowed) ReleaseFollowed();
    switch (mMode) {
    case ModeFree:
        // When several flags are set, looking wins over dragging and dragging over following.
        if (flags & MouseLook) {
            mMode = ModeMouseLook;
        } else if (flags & DragRotate) {
            mMode = ModeDragRotate;
            mScrolling = false;
        } else if ((flags & Follow) && !(flags & NoFollowStart) && mFollowed) {
            mFollowState = FollowApproaching;
            // Height and pitch before the follow are kept, so that releasing can climb back to a
            // similar view.
            mReleaseHeight = mFrom.z;
            mReleasePitch = mGoalPitch;
            mMode = ModeFollow;
            mScrolling = false;
        }
        break;
    case ModeMouseLook:
        if (!(flags & MouseLook)) EndMode();
        break;
    case ModeDragRotate:
        if (!(flags & DragRotate)) EndMode();
        break;
    case ModeFollow:
        if (flags & Release) {
            // The mode stays ModeFollow while the camera draws back; FollowStep ends it once the
            // old height is reached. The entity's position is stored because the retreat is aimed
            // at that spot, not at the entity as it moves on.
            mFollowState = FollowReleasing;
            if (mFollowed) mLastEntityPosition = mFollowed->GetPosition();
        } else if (flags & Follow) {
            mFollowState = FollowApproaching;
        }
        break;
    // No flag breaks off a flight here; it ends on arrival in FlyStep, or through Stop or
    // FollowHotspot.
    case ModeFly: break;
    }
}

void TGameCamera::EndMode() {
    if (mMode == ModeFollow) ReleaseFollowed();
    // A flight cut short jumps to its destination instead of stopping halfway.
    if (mMode == ModeFly) SetView(mFlyFrom, mFlyTo, mUp);
    mMode = ModeFree;
}

// Leaves mMode alone, so callers set the mode themselves. Calling it with nothing followed is
// harmless to the reference count, since the pointer is cleared after the release.
void TGameCamera::ReleaseFollowed() {
    if (mFollowed) mFollowed->Release();
    mFollowed = nullptr;
    mHotspotID = 0;
    mFollowState = FollowNone;
}

// Key moves, zoom and key turns of an active camera.
void TGameCamera::ApplyKeys(TFrame& frame, const TCameraSpeeds& speeds, float heightFactor) {
    const uint32_t f = frame.mFlags;
    const float s = frame.mSpeed;
    if (DF_CameraMoving) {
        // Opposite keys cancel: left sets -s, right adds s, giving 0. Frame time and scroll speed
        // are applied later in Settle, so these are directions with a strength, not distances.
        if (f & MoveLeft) frame.mMoveX = -s;
        if (f & MoveRight) frame.mMoveX += s;
        if (f & MoveForwards) frame.mMoveY = s;
        if (f & MoveBackwards) frame.mMoveY -= s;
        frame.mMoveX *= speeds.KeyScroll;
        frame.mMoveY *= speeds.KeyScroll;
    }
    if (DF_CameraZooming) {
        // Zooming in wins when both flags are set.
        float zoom = (f & ZoomIn) ? 1.0f : (f & ZoomOut) ? -1.0f : 0.0f;
        zoom *= speeds.Zoom * s * frame.mDt;
        if (heightFactor > 0.0f) zoom *= heightFactor + 1.0f;
        frame.mZoom = zoom;
    }
    if (DF_CameraConstraints && mDir.z != 0.0f) {
        // The zoom stops exactly at the height limit it would cross.
        float z = frame.mW.z + frame.mZoom * mDir.z;
        // Example: eye at 8, lower limit 7, direction z -0.8 and a zoom of 2 would reach 6.4, so
        // the zoom becomes (7 - 8) / -0.8 = 1.25 and ends at exactly 7. A level view is skipped
        // above because it would divide by zero.
        if (z < mBoundsMin.z) frame.mZoom = (mBoundsMin.z - frame.mW.z) / mDir.z;
        if (z > mBoundsMax.z) frame.mZoom = (mBoundsMax.z - frame.mW.z) / mDir.z;
    }
    frame.mW = frame.mW + mDir * frame.mZoom;
    if (DF_CameraRotating) {
        const float look = speeds.LookUD * speeds.KeyLook * s * frame.mDt;
        // Less pitch is nearer to straight up, so looking up subtracts.
        if (f & LookUp) mGoalPitch -= look;
        if (f & LookDown) mGoalPitch += look;
        if (f & (LookLeft | LookRight))
            frame.mTurn = (f & LookLeft) ? -speeds.KeyLook * s * frame.mDt : speeds.KeyLook * s * frame.mDt;
    }
}

// Scrolling while the pointer touches (or, exclusive, nears) a screen edge.
void TGameCamera::EdgeScroll(TFrame& frame, const TCameraSpeeds& speeds) {
    float x = mStoredMouse.x, y = mStoredMouse.y, edge = 0.0f;
    const float lr = speeds.LeftRight, top = speeds.Top, bottom = speeds.Bottom;
    // Without exclusive mouse the pointer may leave the 0 to 1 range, and the overshoot sets the
    // strength: x = 1.05 with a region of 0.1 gives 0.5. Exclusive, the region lies inside the
    // screen, and x = 0.95 gives the same 0.5. In a corner the later test, on y, decides.
    if (!speeds.Exclusive) {
        if (x < 0.0f) edge = -x / lr;
        if (x > 1.0f) edge = (x - 1.0f) / lr;
        if (y < 0.0f) edge = -y / top;
        if (y > 1.0f) edge = (y - 1.0f) / bottom;
    } else {
        x = std::clamp(x, 0.0f, 1.0f);
        y = std::clamp(y, 0.0f, 1.0f);
        if (x < lr) edge = (lr - x) / lr;
        if (x > 1.0f - lr) edge = (x - (1.0f - lr)) / lr;
        if (y < top) edge = (top - y) / top;
        if (y > 1.0f - bottom) edge = (y - (1.0f - bottom)) / bottom;
    }
    // The direction runs from the screen centre through the pointer, so touching an edge off its
    // middle scrolls at a slant.
    TVector2 u(mStoredMouse.x - 0.5f, mStoredMouse.y - 0.5f);
    float length = u.GetLen();
    if (length > 0.0f) u = TVector2(u.x / length, u.y / length);
    const float k = speeds.PushScroll;
    frame.mMoveX += k * u.x * edge * frame.mSpeed;
    // Screen y grows downwards while forward movement is positive, hence the subtraction.
    frame.mMoveY -= frame.mSpeed * edge * k * u.y;
    // The sums include the key moves from ApplyKeys, so keys alone also count as scrolling.
    // Returning here also keeps the division by the length below from meeting zero.
    if (frame.mMoveX == 0.0f && frame.mMoveY == 0.0f) {
        mScrolling = false;
        return;
    }
    mScrolling = true;
    TVector2 v(frame.mMoveX, frame.mMoveY);
    v = TVector2(v.x / v.GetLen(), v.y / v.GetLen());
    // A vertical direction gives atan of an infinity: plus or minus pi/2.
    float angle = std::atan(v.x != 0.0f ? v.y / v.x : (v.y > 0.0f ? HUGE_VALF : -HUGE_VALF));
    // Measured from forward: forward (0, 1) gives 0, right (1, 0) gives -pi/2, back gives -pi and
    // left gives -3pi/2. The second case is needed because atan cannot tell left from right.
    mScrollAngle = v.x >= 0.0f ? angle - kPi / 2.0f : angle - 3.0f * kPi / 2.0f;
}

// Events, limits, turn, travel and smoothing of an active camera.
void TGameCamera::Settle(TFrame& frame, const TCameraSpeeds& speeds, float heightFactor) {
    // Comes before the height factor is applied to the moves, so the travel count does not depend
    // on the eye's height.
    PostEvents(frame);
    if (mGoalPitch < mMinAngle && DF_CameraConstraints) mGoalPitch = mMinAngle;
    // Holds even with the constraints off: beyond pi the sine in AnglesToDir turns negative and
    // the view would flip to the opposite heading.
    if (mGoalPitch > mMaxAngle) mGoalPitch = mMaxAngle;
    mRotating = frame.mTurn != 0.0f;
    if (mRotating && mDir.z != 0.0f) {
        // About the vertical through the ground point looked at.
        const TVector3 ray = mDir * (-mFrom.z / mDir.z);
        const TVector3 ground = mFrom + ray;
        const float angle = frame.mTurn * speeds.LookLR;
        // Eye and wanted position are set together, and below both headings grow by the same
        // angle, so the easing finds no difference and the turn is applied in full. A key zoom of
        // this frame is overwritten.
        frame.mW = mFrom = ground - RotateZ(ray, angle);
        mDir = RotateZ(mDir, angle);
        mSide = RotateZ(mSide, angle);
        mGoalHeading += angle;
        mHeading += angle;
    }
    // Flattened to unit length, so scrolling keeps its height and does not slow down as the view
    // tips downwards.
    const TVector3 side = Flat(mSide), forward = Flat(mDir);
    if (heightFactor > 0.0f) {
        frame.mMoveX *= heightFactor + 1.0f;
        frame.mMoveY *= heightFactor + 1.0f;
    }
    frame.mW = frame.mW + (forward * frame.mMoveY - side * frame.mMoveX) * (frame.mDt * speeds.Scroll);
    if (DF_CameraConstraints) frame.mW.z = std::clamp(frame.mW.z, mBoundsMin.z, mBoundsMax.z);
    mGoalPosition = frame.mW;
    // With a hardness of 0.8, a goal 0.1 rad away moves the view 0.08 in this frame; 1 would reach
    // it at once. No wrapping at pi is needed, since SetView left both values equal and only this
    // frame's input separates them.
    mHeading += (mGoalHeading - mHeading) * speeds.RotationHardness;
    mPitch += (mGoalPitch - mPitch) * speeds.RotationHardness;
    mFrom = mFrom + (frame.mW - mFrom) * speeds.ScrollHardness;
    frame.mW = mFrom;
    if (DF_CameraConstraints) {
        ClipToBounds(frame.mW);
        ClipToBounds(mGoalPosition);
    }
    // The look-at point is one unit ahead of the eye; only its direction matters to SetView.
    frame.mLookAt = frame.mW + AnglesToDir(mHeading, mPitch);
}

void TGameCamera::PostEvents(const TFrame& frame) {
    // Travel adds up without sign and without frame time: a direction key at full strength adds 1
    // per frame, so the event comes on the 21st. Zoom and rotation keep their sign, so moving back
    // and forth cancels out.
    mTravelSum += std::sqrt(frame.mMoveX * frame.mMoveX + frame.mMoveY * frame.mMoveY);
    mZoomSum += frame.mZoom;
    mRotationSum += frame.mTurn;
    if (mTravelSum > 20.0f) {
        PostGameEvent(TGameEvent(TEventID("EVENT_CAMERA_MOVED")));
        mTravelSum = 0.0f;
    }
    if (std::fabs(mZoomSum) > 5.0f) {
        PostGameEvent(TGameEvent(TEventID("EVENT_CAMERA_ZOOMED")));
        mZoomSum = 0.0f;
    }
    if (std::fabs(mRotationSum) > kPi / 2.0f) {
        PostGameEvent(TGameEvent(TEventID("EVENT_CAMERA_ROTATED")));
        mRotationSum = 0.0f;
    }
}

// --- Flights ---

void TGameCamera::FocusOnPoint(const TVector3& point) {
    if (mDir.z == 0.0f) return;
    const float pitch = std::clamp(mGoalPitch, mMinAngle, mMaxAngle);
    const TVector3 d = AnglesToDir(mGoalHeading, pitch);
    const float height = std::clamp(mFrom.z, mBoundsMin.z, mBoundsMax.z);
    // Distance back along the view: height 10 over a point at 0 with pitch 3pi/4 gives 14.14,
    // which puts the eye 10 behind and 10 above the point.
    const float k = std::fabs((height - point.z) / std::cos(pitch));
    mFlyFrom = point - d * k;
    // Near the edge of the bounds the eye is moved, and the point then lies off centre.
    ClipToBounds(mFlyFrom);
    mFlyTo = mFlyFrom + d;
    // Drops the followed entity's reference before the mode changes, since EndMode acts on the old
    // mode.
    if (mMode == ModeFollow) EndMode();
    mScrolling = false;
    mMode = ModeFly;
}

void TGameCamera::FocusOnAvatar() {
    TEntity* avatar = LocalAvatar();
    FocusOnPoint(avatar ? avatar->GetPosition() : TVector3(0.0f, 0.0f, 0.0f));
}

void TGameCamera::FlyStep(TFrame& frame) {
    const float t = std::clamp(frame.mGameDt, 0.0f, 1.0f);
    // Leaves 0.001 of the way after one game second whatever the frame rate: two steps of half a
    // second leave 0.0316 each, which multiply to 0.001.
    const float a = 1.0f - std::pow(0.001f, t);
    frame.mW = mFrom + (mFlyFrom - mFrom) * a;
    frame.mLookAt = mTo + (mFlyTo - mTo) * a;
    // Squared distances, so about 3 cm. The easing alone would never quite arrive, so the last bit
    // is set exactly and control returns to the player.
    if (TVector3::GetDistSq(frame.mLookAt, mFlyTo) < 0.001f && TVector3::GetDistSq(frame.mW, mFlyFrom) < 0.001f) {
        frame.mW = mFlyFrom;
        frame.mLookAt = mFlyTo;
        mMode = ModeFree;
        mScrolling = false;
    }
}

// --- Following ---

void TGameCamera::FollowEntity(TEntity* entity) {
    if (entity) entity->AddRef();
    if (mFollowed) mFollowed->Release();
    mFollowed = entity;
    mHotspotID = 0;
}

void TGameCamera::FollowHotspot(uint32_t hotspotID, bool aim) {
    mHotspotID = hotspotID;
    THotspot* hotspot = mFollowed && mFollowed->GetDescription() && hotspotID
                            ? mFollowed->GetDescription()->FindHotspot(hotspotID)
                            : nullptr;
    // With aim the view cuts to the hotspot at once; otherwise the eye glides there from where it
    // is, or from the end of a flight under way.
    if (aim && hotspot) {
        mGoalPosition = EntityLocalToWorld(*hotspot, *mFollowed);
        TVector3 facing = EntityLocalRotationToWorld(*hotspot, *mFollowed) * TVector3(0.0f, 1.0f, 0.0f);
        if (mMode == ModeFly) SetView(mFlyFrom, mFlyTo, mUp);
        SetView(mGoalPosition, mGoalPosition + facing, TVector3(0.0f, 0.0f, 1.0f));
    } else if (mMode == ModeFly) {
        SetView(mFlyFrom, mFlyTo, mUp);
    }
    mFollowState = FollowApproaching;
    // Read after SetView, so after an aimed cut this is the hotspot's height, not the height
    // before it.
    mReleaseHeight = mGoalPosition.z;
    mReleasePitch = mGoalPitch;
    mMode = ModeFollow;
}

void TGameCamera::Stop() {
    if (mMode == ModeFly) SetView(mFlyFrom, mFlyTo, mUp);
    ReleaseFollowed();
    mScrolling = false;
    mMode = ModeFree;
}

void TGameCamera::FollowStep(TFrame& frame) {
    if (!mFollowed) {
        EndMode();
        return;
    }
    // Anything that left the game is let go; the avatar never is.
    if (!mFollowed->IsActive() && !mFollowed->IsKindOf(ET_Dravex)) {
        // This only turns the state to releasing; the reference stays until the retreat is over,
        // so the entity can still be read here.
        SwitchMode(Release);
        if (mMode != ModeFollow) return;
    }
    const bool locked = mFollowState == FollowLocked;
    // Shares of the remaining way per 5 ms step. Once locked they are smaller, so the camera
    // trails the entity softly, and looking catches up faster than moving.
    const float positionRate = locked ? 1.0f / 90.0f : 0.05f, lookRate = locked ? 1.0f / 45.0f : 0.05f;
    TVector3 u = Flat(mFrom - mFollowed->GetPosition());
    // Straight above the entity there is no horizontal direction, so +y is taken.
    if (u.GetLenSq() == 0.0f) u = TVector3(0.0f, 1.0f, 0.0f);
    TVector3 targetFrom, targetLook;
    FollowTarget(targetFrom, targetLook, u);
    // In steps of 5 ms, a partial one counted whole.
    const int steps = std::max(0, int(std::ceil(frame.mGameDt / 0.005f)));
    float f = 0.0f, g = 0.0f;
    for (int i = 0; i < steps; ++i) {
        // After n steps this is 1 - (1 - rate)^n: a 16 ms frame counts 4 steps, which at 0.05
        // covers about 0.185 of the way.
        f += positionRate * (1.0f - f);
        g += lookRate * (1.0f - g);
    }
    frame.mW = mFrom + (targetFrom - mFrom) * f;
    frame.mLookAt = mTo + (targetLook - mTo) * g;
    const TVector3 line = frame.mLookAt - frame.mW;
    // Angle from straight up, like the pitch; 2.2 rad is about 36 degrees below level, and
    // anything smaller looks flatter.
    const float fromUp = std::atan2(std::sqrt(line.x * line.x + line.y * line.y), line.z);
    if (DF_CameraConstraints && fromUp < 2.2f) {
        // Looking too flat: tip the look-at point down.
        const TVector3 h = Flat(line);
        frame.mLookAt = frame.mW + TVector3(std::sin(2.2f) * h.x, std::sin(2.2f) * h.y, std::cos(2.2f));
    }
    if (mFollowState == FollowReleasing) {
        const float dz = frame.mW.z - mReleaseHeight;
        // Only the height is compared, within about 3 cm; the sideways distance does not matter.
        if (dz * dz < 0.001f) {
            SetView(frame.mW, frame.mLookAt, TVector3(0.0f, 0.0f, 1.0f));
            mGoalPosition = frame.mW;
            ReleaseFollowed();
            mMode = ModeFree;
        }
    } else if (mFollowState == FollowApproaching && TVector3::GetDistSq(frame.mW, targetFrom) < 0.001f) {
        mFollowState = FollowLocked;
    }
}

void TGameCamera::FollowTarget(TVector3& from, TVector3& lookAt, const TVector3& away) {
    if (mFollowState == FollowReleasing) {
        TVector3 u = away;
        // Turns the stored pitch into a slope: 3pi/4 gives tan(pi/4) = 1, one up for each unit
        // outwards.
        u.z = std::tan(mReleasePitch - kPi / 2.0f);
        u = Normalised(u);
        // Scaled so that the eye ends exactly at the release height: 10 above the entity at that
        // slope needs 14.14 along the line. A level slope has no such point, and the eye target is
        // then the entity's spot itself.
        const float k = u.z != 0.0f ? (mReleaseHeight - mLastEntityPosition.z) / u.z : 0.0f;
        from = mLastEntityPosition + u * k;
        lookAt = mLastEntityPosition;
        return;
    }
    // Looked up again each time; an ID the description does not have falls through to the
    // watch-ahead view.
    THotspot* hotspot =
        mHotspotID && mFollowed->GetDescription() ? mFollowed->GetDescription()->FindHotspot(mHotspotID) : nullptr;
    if (hotspot) {
        from = EntityLocalToWorld(*hotspot, *mFollowed);
        lookAt = from + EntityLocalRotationToWorld(*hotspot, *mFollowed) * TVector3(0.0f, 1.0f, 0.0f);
        return;
    }
    WatchAheadTarget(from, lookAt);
}

namespace {

// A direction is free when the tiles every 2 m along it, up to the
// distance, exist, have no walls and connect one to the next, and (for an
// entity standing still) the last lies in the entity's room.
bool DirectionIsFree(const TVector3& position, const TVector3& direction, float distance, bool moving) {
    if (distance <= 2.0f || !HasWorldGrid()) return false;
    TGridTile* start = WorldToTile(position);
    if (!start) return false;
    int column = 0, row = 0;
    start->GetCoords(column, row);
    const TVector3 centre(float(column) * 2.0f, float(row) * 2.0f, position.z);
    TGridTile* previous = start;
    for (float step = 2.0f; step < distance; step += 2.0f) {
        TGridTile* tile = WorldToTile(centre + direction * step);
        if (!tile || (tile->mFlags & (TileFlagInternalWalls | TileFlagExternalWalls)) != 0) return false;
        // A diagonal step covers only 1.41 m per axis, so two steps (1.41 and 2.83 m) can fall in
        // the same tile, which needs no connection test.
        if (tile != previous && !GetWorldGrid().AreTilesConnected(previous, tile, 0)) return false;
        previous = tile;
    }
    return moving || previous->GetRoom() == start->GetRoom();
}

} // namespace

void TGameCamera::WatchAheadTarget(TVector3& from, TVector3& lookAt) {
    float distance = 4.1f;
    if (const TVector3* box = mFollowed->GetBoundingBox()) {
        const float height = box[1].z - box[0].z;
        // A box 2.7 high gives 4.1 * 2.7 / 1.8 = 6.15, so tall entities still fit the view.
        if (height > 1.8f) distance = 4.1f * height / 1.8f;
    }
    TVector3 look = mFollowed->GetPosition();
    TVector3 facing;
    bool moving = false;
    if (auto* character = dynamic_cast<TEntCharacter*>(mFollowed)) {
        facing = Normalised(mFollowed->GetOrientation() * TVector3(0.0f, 1.0f, 0.0f));
        moving = character->IsMovingDirectly();
        if (moving) look = look + facing * float(Camera_WatchAhead);
    } else {
        // Anything but a character has the camera stay on the side where it already is.
        facing = Flat(mFrom - look);
        if (facing.GetLenSq() == 0.0f) facing = TVector3(1.0f, 0.0f, 0.0f);
    }
    static const float kDirections[8][2] = {{1, 0},  {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                            {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
    TVector3 chosen = facing;
    // Any free direction beats this start value, even one opposite to the facing. With none free
    // the facing itself is kept.
    float best = -HUGE_VALF;
    for (const auto& d : kDirections) {
        const TVector3 direction(d[0], d[1], 0.0f);
        const float dot = direction.GetDot(facing);
        if (dot >= best && DirectionIsFree(mFollowed->GetPosition(), direction, distance, moving)) {
            best = dot;
            chosen = direction;
        }
    }
    // Replaces any vertical part of the facing. The slope is about 0.99, so at a distance of 4.1
    // the eye stands about 4.05 above the look point.
    chosen.z = std::tan(0.77920353f);
    from = look + chosen * distance;
    const TVector3 across = Normalised(Cross(TVector3(chosen.x, chosen.y, 0.0f), TVector3(0.0f, 0.0f, 1.0f)));
    // Aims one unit above the look point and half a unit to the camera's right: with the eye
    // towards +x, across is -y and the point moves to +y. The entity thus appears left of the
    // centre.
    lookAt = look - across * 0.5f + TVector3(0.0f, 0.0f, 1.0f);
}

// --- For the controller and the pick ---

TMatrix4 TGameCamera::GetScrollCursorRotation() const {
    TMatrix4 z, x;
    // mScrollAngle keeps its last value when scrolling stops, so this is meaningful only while the
    // camera scrolls.
    z.MakeRotateZ(kPi - mScrollAngle);
    x.MakeRotateX(mPitch);
    z.Mul(x);
    return z;
}

// --- Access ---

TGameCamera& GetGameCamera() {
    if (TWorldGuiController* controller = GetGameGuiController()) return controller->GetCamera();
    static TGameCamera* standalone = nullptr;
    if (!standalone) {
        const TGameConfig* config = GetGameConfig();
        standalone = new TGameCamera(config ? config->GameCamera : TGameCamera::DefaultSettings());
    }
    return *standalone;
}

void ResetGameCamera() {
    if (TWorldGuiController* controller = GetGameGuiController()) {
        controller->ResetCamera();
        return;
    }
    TGameCamera& camera = GetGameCamera();
    // Set before FocusOnAvatar, which takes its heading, pitch and height from the current view.
    // The camera then flies from here to the avatar over the next updates.
    camera.SetView(TVector3(0.0f, -12.0f, 12.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    camera.FocusOnAvatar();
}

TVector3 GetGameCameraPosition() { return GetGameCamera().GetFrom(); }
TVector3 GetGameCameraRight() { return GetGameCamera().GetScreenRight(); }
TVector3 GetGameCameraUp() { return GetGameCamera().GetScreenUp(); }
