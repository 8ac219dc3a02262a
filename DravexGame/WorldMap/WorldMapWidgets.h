#pragma once
// Small pieces of the world-map screens: pie charts (an act's progress), the
// 3D slider knob of the panels, the flashing of running acts' blips, the
// notoriety titles, the replay clock, the control-panel counts of the region
// dialog's information bar, and the minion-selection row's scrolling and
// number textures.
#include "DravexGame/GUI/Gui3DScene.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// --- Pie charts ---

struct TPieSegment {
    TPackColour mColour{255, 255, 255, 255};
    float mValue = 0.0f;
};

struct TPieSegments {
    explicit TPieSegments(int count) : mSegments(size_t(count > 0 ? count : 0)) {}
    std::vector<TPieSegment> mSegments;
    // Kept by the user as the values change.
    float mTotal = 0.0f;
};

// One step of a slice: the centre and two points on the circle.
struct TPieQuad {
    TVector3 mCentre;
    TVector3 mFrom;
    TVector3 mTo;
    TPackColour mColour;
};

// Appends the slices of the segments around the centre, one quad per step
// of pi/32 at most; nothing when the total is 0.
void BuildPieQuads(const TPieSegments& pie, const TVector3& centre, float radius, std::vector<TPieQuad>& quads);

// The pie sprite of an act's progress: drawn at its world position, as an
// object of a 2D world.
class TPieSprite : public T2DClump {
public:
    TPieSprite(int segments, float radius) : mPie(segments), mRadius(radius) {}
    TPieSegments& Segments() { return mPie; }
    const TPieSegments& GetSegments() const { return mPie; }
    void SetPosition(const TVector3& position) { mPosition = position; }
    const TVector3& GetPosition() const { return mPosition; }
    // The texture's bank ID.
    void SetTextureID(uint32_t id) { mTextureID = id; }
    uint32_t GetTextureID() const { return mTextureID; }
    // Hands each quad to the sprite batch (recorded as "TPieSprite::Quad").
    void Draw() const;
    void Render() override { Draw(); }

private:
    TPieSegments mPie;
    float mRadius;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    uint32_t mTextureID = 0;
};

// --- The 3D slider knob ---

// Told when the slider's step changes.
class TSliderListener {
public:
    virtual ~TSliderListener() = default;
    virtual void StepChanged(int step) = 0;
};

class TGuiSliderModel : public TGui3DModel {
public:
    // At the start point with value 0, the listener not told; the model's y
    // axis points along the slider. The listener is owned.
    TGuiSliderModel(TGui3DScene* scene, TElementClump* clump, const TVector3& start, const TVector3& end, int steps,
                    TSliderListener* listener, const char* name);

    // The nearest step; 0 for a slider without steps.
    int GetStep() const;
    void SetStep(int step);
    void SetValue(float value);
    float GetValue() const { return mValue; }
    bool IsDragging() const { return mDragging; }
    void Press();
    // The left button takes the knob up for a drag.
    void OnMouseButtonDown(int button) override;
    // While dragging with the left button held: follows the mouse ray on the
    // slider's plane; once released, snaps to the nearest step.
    void Update() override;
    // One drag step with the mouse ray given.
    void Drag(const TLine& ray, bool held);

protected:
    ~TGuiSliderModel() override;

private:
    void Place(float value, int oldStep, float oldValue);

    int mSteps;
    float mValue = -1.0f;
    bool mDragging = false;
    int mLastStep = 0;
    TSliderListener* mListener;
    TVector3 mStart;
    TVector3 mDirection;
};

// --- Act blips ---

// The alpha of running acts' blips at real time t (seconds): "Normal" blips
// flash between 63 and 255, "Objective" ones between 127 and 255.
uint8_t ActBlipAlpha(bool objectiveStyle, float t);

// --- Dialog texts and counts ---

// Notoriety titles {Key, text} in file order.
typedef std::vector<std::pair<int32_t, std::string>> TNotorietyTitles;
// Reads the tags of "RodaZediva.xml"-style text: each tag's "Key" and the
// string-table text of its "Value". A broken file gives no titles and the
// parser's error in error.
TNotorietyTitles ReadNotorietyTitles(const char* fileName, const std::string& text, std::string& error);
// The same from a parsed file's root tag.
class TXMLTag;
TNotorietyTitles CollectNotorietyTitles(TXMLTag* root);
// The title before the first entry whose Key exceeds the total (the last
// when none does; the first when even it does); "" without titles.
std::string NotorietyTitle(const TNotorietyTitles& titles, int32_t total);
// "%02i:%02i ago" for a time t seconds relative to now.
std::string FormatReplayTime(float t);
// The control panels still needed for the missing information, rounded up;
// 0 when a panel brings no information.
int32_t ControlPanelsNeeded(int32_t missing, int32_t perPanel);
// The dividers of an information bar of the maximum: maximum / per panel,
// less 1 on a multiple; none when a panel brings no information.
int32_t InfoBarDividers(int32_t maximum, int32_t perPanel);

// --- The minion-selection row ---

class TMinionSelectionRow {
public:
    static constexpr float kSpacing = 1.7f;

    void SetEntryCount(int32_t count) { mEntries = count; }
    int32_t GetEntryCount() const { return mEntries; }
    // -1 while centred.
    int32_t GetIndex() const { return mIndex; }
    void Scroll(int32_t delta);
    void SetIndex(int32_t index);
    // Where the row's camera looks from for the index (-1: the centre).
    TVector3 CameraTarget(int32_t index) const;

private:
    int32_t mEntries = 0;
    int32_t mIndex = -1;
};

// The digit textures of the pending display, most significant model first
// (Small01 the sign, Small02 the tens, Small03 the units), and of the count
// display (Big01 the tens, Big02 the units), from the prefix "Numbers_D".
std::vector<std::string> PendingDigitTextures(int32_t pending);
std::vector<std::string> CountDigitTextures(int32_t count);
