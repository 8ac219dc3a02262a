#pragma once
// Headless stand-in for the input library's mouse and cursor position. The
// game polls the mouse once a frame; tests script what the hardware did
// between polls (ScriptButton, ScriptMove) and the next Poll turns it into
// the frame's edges and movement.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TMouse {
public:
    static constexpr int NumButtons = 4;
    // Wheel movement of one notch, as the usual mouse driver reports it.
    static constexpr int32_t DefaultWheelNotch = 120;

    TMouse() = default;

    // The frame's state, valid after Poll.
    bool ButtonPressed(int button) const;  // went down this frame
    bool ButtonDown(int button) const;     // held
    bool ButtonReleased(int button) const; // went up this frame
    int32_t GetDeltaX() const { return mDeltaX; }
    int32_t GetDeltaY() const { return mDeltaY; }
    int32_t GetDeltaWheel() const { return mDeltaWheel; }
    int32_t GetWheelNotch() const { return mWheelNotch; }

    // Starts a new frame from what was scripted since the last poll.
    void Poll();
    // A button went down this frame.
    bool AnyPressed() const;
    // No button stays down and the frame's movement is dropped (the window
    // went to the background); the hardware must press again.
    void ResetStatus();

    // Test seams: what the hardware does before the next poll.
    void ScriptButton(int button, bool down);
    void ScriptMove(int32_t dx, int32_t dy, int32_t dWheel);
    void ScriptWheelNotch(int32_t notch) { mWheelNotch = notch; }

    // Exclusive: the window owns the mouse and no system pointer shows.
    void SetExclusive(bool exclusive) { mExclusive = exclusive; }
    bool IsExclusive() const { return mExclusive; }

private:
    bool mHeld[NumButtons] = {};
    bool mPressed[NumButtons] = {};
    bool mReleased[NumButtons] = {};
    bool mScriptedHeld[NumButtons] = {};
    // A click shorter than a frame still counts as a press and a release.
    bool mScriptedPressed[NumButtons] = {};
    bool mScriptedReleased[NumButtons] = {};
    int32_t mDeltaX = 0, mDeltaY = 0, mDeltaWheel = 0;
    int32_t mPendingX = 0, mPendingY = 0, mPendingWheel = 0;
    int32_t mWheelNotch = DefaultWheelNotch;
    bool mExclusive = false;
};

// The cursor position in device units (fractions of the screen, 0 to 1).
class T2DPosition {
public:
    T2DPosition() = default;
    explicit T2DPosition(const TVector2& position) : mPosition(position) {}

    const TVector2& Get() const { return mPosition; }
    // Moves the cursor; the count lets tests see that the GUI held it still.
    void Set(const TVector2& position) {
        mPosition = position;
        ++mSetCount;
    }
    int GetSetCount() const { return mSetCount; }

private:
    TVector2 mPosition{0.0f, 0.0f};
    int mSetCount = 0;
};

// The mouse's movement of the frame scaled by a sensitivity, each component
// smaller than the threshold taken as none (a hand never holds a mouse
// perfectly still).
class TMouseDirection {
public:
    TMouseDirection(const TMouse* mouse, float sensitivity, float threshold)
        : mMouse(mouse), mSensitivity(sensitivity), mThreshold(threshold) {}
    // Reads the frame's movement (after the mouse's Poll).
    void Update();
    const TVector2& GetDirection() const { return mDirection; }

private:
    const TMouse* mMouse;
    float mSensitivity;
    float mThreshold;
    TVector2 mDirection{0.0f, 0.0f};
};

// A cursor position that follows the mouse's movement, scaled by a
// sensitivity, inside a virtual rectangle (device units; it may reach
// beyond the screen's 0 to 1).
class TMouseFollowPosition : public T2DPosition {
public:
    void AddMouse(const TMouse* mouse, float sensitivity) {
        mMouse = mouse;
        mSensitivity = sensitivity;
    }
    void SetVirtualRectangle(const TVector2& min, const TVector2& max);
    const TVector2& GetMin() const { return mMin; }
    const TVector2& GetMax() const { return mMax; }
    // Moves by the mouse's movement of the frame, kept in the rectangle.
    void Update();
    const TVector2& GetPosition() const { return Get(); }

private:
    const TMouse* mMouse = nullptr;
    float mSensitivity = 0.0f;
    TVector2 mMin{0.0f, 0.0f};
    TVector2 mMax{1.0f, 1.0f};
};
