#pragma once
// TGameCamera: the player's eye over the base. Once a frame it takes the
// mouse, the camera request bits that the controller and the UI states
// gathered and whether world input is allowed, then scrolls, zooms, turns,
// flies to a point or a stored view, or follows an entity, always within
// the level's camera bounds. It keeps ten numbered user views and any
// number of named views, and writes them into the saved level after
// "StartCameraInfo".
//
// The game's GUI controller owns the camera; GetGameCamera reaches it (a
// camera of its own while no controller exists, for tools and tests).
#include "DravexGame/GUI/CameraView.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <map>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;
struct TCameraConfig;

// The camera speeds of the configuration's "Camera" section and the
// player's scroll-speed options, read afresh each frame.
struct TCameraSpeeds;

class TGameCamera : public TCamera {
public:
    enum TMode : int32_t { ModeFree = 0, ModeMouseLook = 1, ModeDragRotate = 2, ModeFollow = 3, ModeFly = 4 };
    enum TFollowState : int32_t { FollowNone = 0, FollowApproaching = 1, FollowLocked = 2, FollowReleasing = 3 };
    // The request bits of Update.
    enum : uint32_t {
        NoFollowStart = 0x1,
        MouseLook = 0x4,
        MoveLeft = 0x8,
        MoveRight = 0x10,
        MoveForwards = 0x20,
        MoveBackwards = 0x40,
        ZoomIn = 0x200,
        ZoomOut = 0x400,
        FlyToAvatar = 0x800,
        LookLeft = 0x1000,
        LookRight = 0x2000,
        LookUp = 0x4000,
        LookDown = 0x8000,
        Follow = 0x10000,
        Release = 0x20000,
        DragRotate = 0x40000,
        SlowMovement = 0x80000,
        // What an inactive camera ignores.
        UserBits = 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x40000,
    };
    static constexpr int NumUserViews = 10;
    // The longest frame the camera moves by, in seconds.
    static constexpr float MaxFrameTime = 0.25f;

    // Limits and starting view: MinHeight, MaxHeight, MinAngle, MaxAngle,
    // InitialFrom, InitialTo of the camera's configuration section.
    explicit TGameCamera(const TCameraConfig& settings);
    // The section's defaults (for a camera made without a configuration).
    static const TCameraConfig& DefaultSettings();
    virtual ~TGameCamera();
    TGameCamera(const TGameCamera&) = delete;
    TGameCamera& operator=(const TGameCamera&) = delete;

    // The view, and heading and pitch (goal and current) from it; the goal
    // position becomes from. Projection kind 0 perspective, 1 orthographic.
    virtual void SetView(const TVector3& from, const TVector3& to, const TVector3& up, int projection = 0);
    // Once a frame with the real and the game clock's frame times.
    virtual void Update(const TVector2& mousePosition, const TVector2& mouseMovement, uint32_t flags,
                        bool inputAllowed);
    // One frame with given times (the real one is capped at MaxFrameTime).
    void Advance(float realSeconds, float gameSeconds, const TVector2& mousePosition, const TVector2& mouseMovement,
                 uint32_t flags, bool inputAllowed);

    const TVector3& GetFrom() const { return mFrom; }
    const TVector3& GetTo() const { return mTo; }
    const TVector3& GetDir() const { return mDir; }
    const TVector3& GetUp() const { return mUp; }
    // The side vector of the view (pointing to the screen's left) and the
    // screen's right.
    const TVector3& GetSide() const { return mSide; }
    TVector3 GetScreenRight() const;
    TVector3 GetScreenUp() const { return mUp; }

    void SetBounds(const TVector3& minimum, const TVector3& maximum);
    void GetBounds(TVector3& minimum, TVector3& maximum) const;
    // Starts a flight that looks at the point.
    void FocusOnPoint(const TVector3& point);
    // FocusOnPoint on the local player's avatar, or the origin without one.
    void FocusOnAvatar();
    // Takes a reference on the entity, drops the previous one, clears the
    // followed hotspot.
    void FollowEntity(TEntity* entity);
    // Follows a hotspot of the followed entity's description; with aim the
    // camera stands at it at once, looking along its facing.
    void FollowHotspot(uint32_t hotspotID, bool aim);
    // Back to free: a flight ends at once, a followed entity is released.
    void Stop();
    void SetFrozen(bool frozen) { mFrozen = frozen; }

    TMode GetMode() const { return mMode; }
    TFollowState GetFollowState() const { return mFollowState; }
    TEntity* GetFollowedEntity() const { return mFollowed; }
    uint32_t GetFollowedHotspot() const { return mHotspotID; }
    bool IsScrolling() const { return mScrolling; }
    bool IsRotating() const { return mRotating; }
    float GetScrollAngle() const { return mScrollAngle; }
    float GetGoalPitch() const { return mGoalPitch; }
    float GetGoalHeading() const { return mGoalHeading; }
    const TVector3& GetGoalPosition() const { return mGoalPosition; }
    const TVector2& GetStoredMousePosition() const { return mStoredMouse; }
    void GetFlyDestination(TVector3& from, TVector3& to) const {
        from = mFlyFrom;
        to = mFlyTo;
    }

    // --- User views (0 to 9) ---
    void StoreUserView(int index);
    void RecallUserView(int index);
    void ClearUserViews();
    const TCameraView* GetUserView(int index) const;
    // Resolves the entity IDs of views read from a level.
    void ResolveUserViews();

    // --- Named views, by the name's resource ID ---
    void StoreNamedView(const char* name);
    // False when no view has that name.
    bool RecallNamedView(uint32_t nameID);
    void DeleteNamedView(const char* name);
    const TCameraView* FindNamedView(uint32_t nameID) const;
    const std::map<uint32_t, TCameraView*>& GetNamedViews() const { return mNamedViews; }
    void ClearNamedViews();

    // --- The camera block of a saved level ---
    void WriteViews(TAsciiOutFilter& out) const;
    // Reads "UserView" and "ATNView" records until neither follows.
    void ReadViews(TAsciiInFilter& in);

    // The rotation that turns the "Scroll" cursor.
    TMatrix4 GetScrollCursorRotation() const;

private:
    struct TFrame {
        float mDt;
        float mGameDt;
        float mSpeed;
        uint32_t mFlags;
        TVector3 mW;
        TVector3 mLookAt;
        float mMoveX = 0.0f, mMoveY = 0.0f, mZoom = 0.0f, mTurn = 0.0f;
    };
    void SwitchMode(uint32_t flags);
    void EndMode();
    void ReleaseFollowed();
    void ApplyKeys(TFrame& frame, const TCameraSpeeds& speeds, float heightFactor);
    void EdgeScroll(TFrame& frame, const TCameraSpeeds& speeds);
    void Settle(TFrame& frame, const TCameraSpeeds& speeds, float heightFactor);
    void PostEvents(const TFrame& frame);
    void FlyStep(TFrame& frame);
    void FollowStep(TFrame& frame);
    void FollowTarget(TVector3& from, TVector3& lookAt, const TVector3& u);
    void WatchAheadTarget(TVector3& from, TVector3& lookAt);
    void StartRecall(const TCameraView& view);
    void ClipToBounds(TVector3& point) const;

    float mMinHeight, mMaxHeight, mMinAngle, mMaxAngle;
    TMode mMode = ModeFree;
    bool mFrozen = false;
    TVector2 mStoredMouse{0.5f, 0.5f};
    float mGoalHeading = 0.0f, mGoalPitch = 0.0f, mHeading = 0.0f, mPitch = 0.0f;
    TVector3 mGoalPosition{0.0f, 0.0f, 0.0f};
    bool mScrolling = false;
    float mScrollAngle = 0.0f;
    bool mRotating = false;
    float mRotationSum = 0.0f, mTravelSum = 0.0f, mZoomSum = 0.0f;
    TFollowState mFollowState = FollowNone;
    TEntity* mFollowed = nullptr;
    uint32_t mHotspotID = 0;
    TVector3 mLastEntityPosition{0.0f, 0.0f, 0.0f};
    float mReleaseHeight = 0.0f, mReleasePitch = 0.0f;
    TVector3 mFlyFrom{0.0f, 0.0f, 0.0f}, mFlyTo{0.0f, 0.0f, 0.0f};
    TVector3 mBoundsMin, mBoundsMax;
    TCameraView mUserViews[NumUserViews];
    std::map<uint32_t, TCameraView*> mNamedViews;
    // The last view set.
    TVector3 mFrom{0.0f, 0.0f, 0.0f}, mTo{0.0f, 0.0f, 0.0f}, mDir{0.0f, 1.0f, 0.0f};
    TVector3 mSide{-1.0f, 0.0f, 0.0f}, mUp{0.0f, 0.0f, 1.0f};
    int mProjection = 0;
};

// The camera of the game's GUI controller, or the standalone one while no
// controller exists.
TGameCamera& GetGameCamera();
// The default view of a level that gives none: the controller's
// ResetCamera, or the same on the standalone camera.
void ResetGameCamera();

// The current eye position and the screen's right and up directions, along
// which world-placed sprites are laid out.
TVector3 GetGameCameraPosition();
TVector3 GetGameCameraRight();
TVector3 GetGameCameraUp();
