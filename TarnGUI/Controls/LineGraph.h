#pragma once
// TLineGraph: a strip chart. Each series is a ring of samples in its own
// colour, drawn into a small texture that an icon stretches over the
// control. Draw paints the current column and moves on, wrapping after the
// last; changing the scale or a series' visibility repaints the whole
// texture from the stored samples.
#include <cstdint>

#include "TarnBase/Maths/ColourPack.h"
#include "TarnGUI/Controls/Icon.h"

class TTexture;

struct TGraphData {
    float* mValues = nullptr; // one per texture column; set by Setup
    bool mVisible = true;
    TPackColour mColour{0xFFFFFFFFu};
};

class TLineGraph : public TControl {
public:
    TLineGraph() = default;
    TLineGraph(const TLineGraph&) = delete;
    TLineGraph& operator=(const TLineGraph&) = delete;
    ~TLineGraph() override;

    TElementType GetElementType() override { return eLineGraph; }
    TCSType GetSettingsType() override { return eCSLineGraph; }
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;

    // A texture of width and height rounded up to powers of two; a second
    // call lets go of what the first made.
    void Setup(int count, const TGraphData* series, int width, int height, float yMin, float yMax,
               TPackColour background);
    void SetGraphValue(int series, float value);
    void ShowGraph(int series, bool visible);
    void SetYMin(float value);
    void SetYMax(float value);
    float GetLabelHeight(int series) const;
    void Draw();

    void SetSize(const TVector2& size) override { mSize = size; }
    using TControl::SetSize;
    TTexture* GetTexture() const { return mTexture; }
    int GetTextureWidth() const { return mTextureWidth; }
    int GetTextureHeight() const { return mTextureHeight; }
    int GetCurrentColumn() const { return mColumn; }
    TIcon& GetIcon() { return mIcon; }

    static int RoundUpToPowerOfTwo(int value);

private:
    // A sample's height in pixels, clamped to [1, height - 2].
    int SampleHeight(float value) const;
    bool ValidSeries(int series) const { return series >= 0 && series < mCount; }
    void FreeSeries();

    TIcon mIcon;
    TTexture* mTexture = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    int mColumn = 0;
    float mYMin = 0.0f;
    float mYMax = 100.0f;
    TGraphData* mSeries = nullptr;
    int mCount = 0;
    bool mRepaint = false;
    TVector2 mSize{0.0f, 0.0f};
    TPackColour mBackground{0xFF000000u};
};
