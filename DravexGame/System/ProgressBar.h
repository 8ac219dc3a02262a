#pragma once
// TProgressBar: the loading bar, a task on the loading-screen task manager.
// Its fill follows time, not work done: a loading run is cut into stages
// (CheckPoint), each stage's duration is measured and written to the run's
// timing file by Finish, and the next run of the same load moves the bar at
// the speed those stored durations predict, corrected by how fast this run
// goes (the time scale, 0.2 to 2.0). The fill never goes back.
//
// One bar per loading run: constructed, Start, CheckPoint..., Finish, then
// SetFinished, which also ends every other task of the loading screen.
// A broken line of a timing file is reported (file and line) and skipped.
#include "DravexGame/System/CheckPoint.h"
#include "DravexGame/System/LoadingProgress.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnGUI/Framework/ScreenSprite.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

// A textured quad of the loading bar, in fractions of the screen. The part
// of the texture shown runs from (0, 0) to mUVMax. Each render places a
// screen sprite from these fields and draws it, so a change shows in the
// next frame drawn.
class TLoadingBarSprite : public T2DClump {
public:
    TLoadingBarSprite();

    void Render() override;

    TLoadingString mTexture;
    TVector2 mTopLeft{0.0f, 0.0f};
    TVector2 mSize{0.0f, 0.0f};
    float mDepth = 0.0f;
    TVector2 mUVMax{1.0f, 1.0f};

private:
    TOverlaySprite mSprite;
};

// The caption under the bar: a string-table ID drawn in a font, centred
// horizontally on mCentreX with its top at mTop.
class TLoadingBarText : public T2DClump {
public:
    TLoadingString mFont;
    TLoadingString mStringID;
    uint32_t mColour = 0;
    float mCentreX = 0.0f;
    float mTop = 0.0f;
    float mDepth = 0.0f;
};

class TProgressBar : public TDynamicTask {
    DECLARE_CLASS_ID(TProgressBar)

public:
    // On the loading-screen task manager, which must exist.
    TProgressBar();

    // Loads the stages from the timing file of name, or of defaultName when
    // that cannot be opened, then shows the bar.
    void Start(const char* defaultName, const char* name);
    // Ends the running stage and starts the stage called name.
    void CheckPoint(const char* name);
    // Ends the last stage and writes this run's timing file.
    void Finish();
    // Hides the bar, finishes it and ends every loading-screen task.
    void SetFinished() override;

    void Process() override;

    void Show();
    void Hide();

    // Reads one timing file into the stage list. False when it cannot be
    // opened.
    bool LoadCheckPoints(const char* fileName);

    // Seconds the whole run is expected to take at the loading clock's now.
    float EstimatedTotal(float now) const;
    float TimeScale() const;

    const std::vector<TCheckPoint*>& GetCheckPoints() const { return mCheckPoints; }
    const TCheckPoint* GetCurrent() const { return mCurrent >= 0 ? mCheckPoints[size_t(mCurrent)] : nullptr; }
    float GetFraction() const { return mFraction; }
    float GetEstimatedEnd() const { return mEstimatedEnd; }
    float GetStartTime() const { return mStartTime; }
    float GetTimeScaleValue() const { return mTimeScale; }
    int GetCounter() const { return mCounter; }
    bool IsVisible() const { return mVisible; }
    const TLoadingString& GetFileName() const { return mFile; }
    const TLoadingString& GetDefaultFileName() const { return mDefaultFile; }
    TLoadingBarSprite* GetBorder() const { return mBorder; }
    TLoadingBarSprite* GetBar() const { return mBar; }
    TLoadingBarText* GetText() const { return mText; }

protected:
    // Destroys the stages and the display elements.
    ~TProgressBar() override;

private:
    void ClearCheckPoints();
    bool ParseCheckPointLine(const char* fileName, int lineNumber, const char* line);
    void WriteCheckPoints();

    std::vector<TCheckPoint*> mCheckPoints; // owned
    int mCurrent = -1;                      // index of the running stage
    TLoadingString mDefaultFile;
    TLoadingString mFile;
    T2DWorld* mWorld = nullptr; // where the elements were shown
    TLoadingBarSprite* mBorder = nullptr;
    TLoadingBarSprite* mBar = nullptr;
    TLoadingBarText* mText = nullptr;
    float mNextHintTime = 0.0f; // loading-clock milliseconds
    float mStartTime = 0.0f;    // seconds
    float mEstimatedEnd = 1.0f; // seconds
    float mTimeScale = 1.0f;
    float mFraction = 0.0f;
    int mCounter = 0;
    bool mVisible = false;
};
