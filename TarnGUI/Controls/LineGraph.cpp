/*
 * Turns one value per series into a pixel column of a texture that an icon displays. Setup has to
 * run first, because it makes the texture and the sample arrays; until then SetGraphValue and Draw
 * do nothing. SetGraphValue stores into the current column, and Draw paints that column and moves
 * to the next. Changes of scale or visibility raise mRepaint, which the next Draw serves and
 * clears.
 */
#include "TarnGUI/Controls/LineGraph.h"

#include <algorithm>

#include "Middleware/TarnGraphics/Texture.h"
#include "TarnGUI/Framework/Settings/ValueControlSettings.h"

TLineGraph::~TLineGraph() {
    FreeSeries();
    if (mTexture) mTexture->ReleaseRef();
}

void TLineGraph::FreeSeries() {
    for (int i = 0; i < mCount; ++i) delete[] mSeries[i].mValues;
    delete[] mSeries;
    mSeries = nullptr;
    mCount = 0;
}

void TLineGraph::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mIcon.Initialize(this, controller, "Icon", true);
}

void TLineGraph::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    if (auto* graph = dynamic_cast<TCSLineGraph*>(settings)) mSize = graph->mSize;
}

// Values of 1 or less come back unchanged, so zero and negatives pass through; 100 gives 128 and
// 64 stays 64. The bound of 1 << 30 keeps the shift from overflowing an int.
int TLineGraph::RoundUpToPowerOfTwo(int value) {
    if (value <= 1) return value;
    int power = 1;
    while (power < value && power < (1 << 30)) power <<= 1;
    return power;
}

void TLineGraph::Setup(int count, const TGraphData* series, int width, int height, float yMin, float yMax,
                       TPackColour background) {
    mBackground = background;
    mTextureWidth = RoundUpToPowerOfTwo(width);
    mTextureHeight = RoundUpToPowerOfTwo(height);
    FreeSeries();
    if (mTexture) mTexture->ReleaseRef();
    mTexture = TTextureUtils::CreateBlank(mTextureWidth, mTextureHeight);
    TTextureUtils::Clear(mTexture, background);
    mYMin = yMin;
    mYMax = yMax;
    mColumn = 0;
    mCount = count > 0 && series ? count : 0;
    mSeries = mCount ? new TGraphData[static_cast<size_t>(mCount)] : nullptr;
    for (int i = 0; i < mCount; ++i) {
        mSeries[i].mVisible = series[i].mVisible;
        mSeries[i].mColour = series[i].mColour;
        mSeries[i].mValues = new float[static_cast<size_t>(std::max(mTextureWidth, 1))];
        // Columns not yet written hold yMin, so a full repaint has a defined sample for them.
        std::fill(mSeries[i].mValues, mSeries[i].mValues + std::max(mTextureWidth, 1), yMin);
    }
    // The icon takes the size the control has now; with a size still at (0, 0) it uses the
    // texture's own size.
    mIcon.Create(mTexture, TVector2(0.0f, 0.0f), mSize, TVector2(0.0f, 0.0f), TVector2(1.0f, 1.0f));
}

// Does not advance the column, so a second value before the next Draw replaces the first.
void TLineGraph::SetGraphValue(int series, float value) {
    if (ValidSeries(series) && mTextureWidth > 0) mSeries[series].mValues[mColumn] = value;
}

void TLineGraph::ShowGraph(int series, bool visible) {
    if (!ValidSeries(series)) return;
    mSeries[series].mVisible = visible;
    mRepaint = true;
}

void TLineGraph::SetYMin(float value) {
    mYMin = value;
    mRepaint = true;
}

void TLineGraph::SetYMax(float value) {
    mYMax = value;
    mRepaint = true;
}

float TLineGraph::GetLabelHeight(int series) const {
    if (!ValidSeries(series) || mYMax == mYMin) return 0.0f;
    return (mSeries[series].mValues[0] - mYMin) / (mYMax - mYMin) * mSize.y;
}

// Equal bounds would divide by zero: every sample then sits at the bottom.
int TLineGraph::SampleHeight(float value) const {
    int h =
        mYMax != mYMin ? static_cast<int>((value - mYMin) / (mYMax - mYMin) * static_cast<float>(mTextureHeight)) : 1;
    // With bounds 0 and 100 and 64 rows, 50 gives 32, while 100 gives 64 and is cut to 62. Draw
    // turns these into texture rows 31 and 1, as row 0 is the top.
    return std::clamp(h, 1, std::max(1, mTextureHeight - 2));
}

void TLineGraph::Draw() {
    if (!mTexture || mTextureWidth <= 0) return;
    const int height = mTextureHeight;
    if (mRepaint) {
        TTextureUtils::Clear(mTexture, mBackground);
        for (int x = 0; x < mTextureWidth; ++x)
            for (int s = 0; s < mCount; ++s)
                if (mSeries[s].mVisible)
                    TTextureUtils::DrawPixel(mTexture, x, height - SampleHeight(mSeries[s].mValues[x]) - 1,
                                             mSeries[s].mColour);
        mRepaint = false;
    } else {
        const int c = mColumn;
        TTextureUtils::DrawLine(mTexture, c, 0, c, height, mBackground);
        for (int s = 0; s < mCount; ++s)
            if (mSeries[s].mVisible)
                TTextureUtils::DrawLine(mTexture, c, height - 1, c, height - SampleHeight(mSeries[s].mValues[c]) - 1,
                                        mSeries[s].mColour);
    }
    mColumn = (mColumn + 1) % mTextureWidth;
    // Blanks the column to be written next, leaving a gap between the newest samples and the
    // oldest.
    TTextureUtils::DrawLine(mTexture, mColumn, 1, mColumn, height - 2, mBackground);
}
