#pragma once
// The empire statistics screen: a line graph of the minion activity
// tallies over a short, medium or long period (TStatsGraph), minions by
// class as counts and as a pie, the running counters, income, the cash
// accounts, the island's population and the minions' average scales. It
// reads the local player's TEmpireStats and refreshes every frame while it
// is shown.
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/Dialogs/GlossaryDialog.h"
#include "DravexGame/WorldMap/WorldMapPanelModels.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Controls/TrackBar.h"

#include <cstdint>
#include <memory>
#include <vector>

class TEmpireStats;
class TImageSet;
class TStatsSeries;
class TTexture;
template <class T>
class TCVar;

extern TCVar<float> StatsGraph_MinYRange;

// One segment of a drawn line: corners top-left, top-right, bottom-right,
// bottom-left in the control's own pixels.
struct TStatsQuad {
    TVector2 mCorners[4];
};

class TStatsGraph : public TControlGroup {
public:
    static constexpr int kSeries = 7;

    TStatsGraph() = default;
    TStatsGraph(const TStatsGraph&) = delete;
    TStatsGraph& operator=(const TStatsGraph&) = delete;
    ~TStatsGraph() override;

    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // Also takes each series' line picture from the child records
    // "m_segSprite[i]".
    void ApplySettings(TControlSettings* settings) override;
    // Issues every enabled series' line to the controller's sprite factory
    // with the series' texture and centres its blip on the newest point,
    // then draws the children.
    void Render(const TLightingBase* lighting) override;

    void SetSeries(int i, TStatsSeries* series) { mSeries[i] = series; }
    TStatsSeries* GetSeries(int i) const { return mSeries[i]; }
    void SetEnabled(int i, bool enabled);
    bool IsEnabled(int i) const { return mEnabled[i]; }
    void SetHorizontalRange(float first, float last) {
        mFirst = first;
        mLast = last;
    }
    void SetVerticalRange(float bottom, float top) {
        mBottom = bottom;
        mTop = top;
    }
    float GetBottom() const { return mBottom; }
    float GetTop() const { return mTop; }
    // The line thickness of every series.
    void SetLineThickness(float thickness) { mThickness = thickness; }
    // The quads of the series' line, newest sample at the right edge.
    std::vector<TStatsQuad> LayOutLine(int i);
    // What the last Render issued (a view of the sprite factory's quads).
    const std::vector<TStatsQuad>& GetDrawnQuads() const { return mDrawn; }
    TSimpleIcon& GetBlip(int i) { return mBlips[i]; }
    // The line picture's texture rectangle of a series.
    const TUVRect& GetSeriesUV(int i) const { return mSprites[i].mUV; }
    float GetLineThickness() const { return mThickness; }

private:
    // A series' line picture: its image set (held), texture and UVs.
    struct TSegmentSprite {
        TImageSet* mHeld = nullptr;
        TTexture* mTexture = nullptr;
        TUVRect mUV;
        TVector2 mSize{0.0f, 0.0f};
    };
    void TakeSegmentSprite(int i, TControlSettings* record);
    void ReleaseSprite(int i);
    void IssueLine(int i, const std::vector<TStatsQuad>& line);

    TSegmentSprite mSprites[kSeries];
    TStatsSeries* mSeries[kSeries] = {};
    bool mEnabled[kSeries] = {};
    TSimpleIcon mBlips[kSeries];
    float mFirst = 0.0f, mLast = 40.0f;
    float mBottom = 0.0f, mTop = 1.0f;
    float mThickness = 2.0f;
    std::vector<TStatsQuad> mDrawn;
    size_t mLoggedQuads = 0;
};

class EmpireStatsDialog : public SlidingDialog {
public:
    static constexpr int kCounters = 6;
    static constexpr int kClassGroups = 4;
    static constexpr int kScales = 5;
    static constexpr int kTerms = 3;
    static constexpr int kHotSpots = 5;

    EmpireStatsDialog();
    EmpireStatsDialog(const EmpireStatsDialog&) = delete;
    EmpireStatsDialog& operator=(const EmpireStatsDialog&) = delete;
    ~EmpireStatsDialog() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    TStatsGraph& GetGraph() { return mGraph; }
    TSimpleButton& GetClose() { return mClose; }
    TSimpleButton& GetTerm(int j) { return mTerms[j]; }
    TSimpleButton& GetGraphTask(int i) { return mTasks[i]; }
    TEventGlossaryButton& GetHotSpot(int i) { return mHotSpots[i]; }
    const TText& GetYLabel(int k) { return mYLabels[k].GetString(); }
    // The minions of a class group (0..3) by status (0 on the island, 1 away).
    int64_t GetMinionCount(int group, int status) const { return mCounts[group][status].mShown; }
    // The value of each of the four pie segments, and their total.
    float GetPieSegment(int g) const { return mPieBox.Segments().mSegments[size_t(g)].mValue; }
    const TPieChartControl& GetPieChart() const { return mPieBox; }
    float GetPieTotal() const;
    int64_t GetShownCounter(int i) const { return mStats[i].mShown; }
    int64_t GetShownCash(int i) const { return mCash[i].mShown; }
    int64_t GetShownOnIsland(int i) const { return mOnIsland[i].mShown; }
    int64_t GetShownScale(int i) const { return mScaleDigits[i].mShown; }

private:
    // A number display of its own digit icons, bound "base[...][d]".
    struct TDigits {
        std::vector<std::unique_ptr<TSimpleIcon>> mIcons;
        std::vector<TSimpleIcon*> mRaw;
        std::unique_ptr<TIconNumberDisplay> mDisplay;
        int64_t mShown = INT64_MIN;
    };
    void Bind(TDigits& digits, const char* prefix, int count);
    // Writes the value when it differs from the one shown.
    static void Show(TDigits& digits, int64_t value);
    TEmpireStats* Stats() const;
    void ConnectSeries(int32_t length);
    void UpdateScale();
    void UpdateCensus();
    void UpdateNumbers(TEmpireStats& stats);

    TSimpleButton mClose;
    TDigits mStats[kCounters];
    TDigits mIncome;
    TDigits mInterval;
    TDigits mCash[2];
    TDigits mOnIsland[3];
    TTrackBar mScales[kScales];
    TDigits mScaleDigits[kScales];
    TSimpleButton mTerms[kTerms];
    TStatsGraph mGraph;
    TSimpleButton mTasks[TStatsGraph::kSeries];
    TStatic mYLabels[3];
    TDigits mCounts[kClassGroups][2];
    TPieChartControl mPieBox{kClassGroups};
    TSimpleIcon mPieFrame;
    // Each names its game event by its tooltip ID.
    TEventGlossaryButton mHotSpots[kHotSpots];
};
