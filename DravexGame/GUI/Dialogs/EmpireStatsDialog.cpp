/*
 * Draws the statistics screen and keeps it in step with the local player's TEmpireStats.
 * Initialize creates the child controls under indexed names, connects the short-term series and
 * then loads the settings. While the dialog is shown, Update picks the graph's vertical range,
 * recounts the minions and refreshes the numbers; Render later turns the connected series into
 * textured quads. The graph holds plain pointers into the player's record, and clicks only change
 * which series are connected or enabled.
 */
#include "DravexGame/GUI/Dialogs/EmpireStatsDialog.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/GUI/UIState.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnBase/Resources/TypedResource.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/ResourceFetch.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/Settings/IconSettings.h"
#include "TarnGUI/Framework/SpriteFactory.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

// The range starts here and doubles until it covers the largest sample, so small counts do not
// fill the whole graph.
TCVar<float> StatsGraph_MinYRange("StatsGraph_MinYRange", "Minimum vertical range of stats graph.", 10.0f);

namespace {

// Calls can be nested for two indices: base "m_cash", then 1, then 3 gives "m_cash[1][3]".
std::string Indexed(const std::string& base, int index) { return base + "[" + std::to_string(index) + "]"; }

} // namespace

// --- Graph ---

TStatsGraph::~TStatsGraph() {
    // The blips are members and are destroyed before the base class destructor runs, so they are
    // detached while they still exist.
    for (TSimpleIcon& blip : mBlips) RemoveControl(&blip);
    for (int i = 0; i < kSeries; ++i) ReleaseSprite(i);
}

void TStatsGraph::ReleaseSprite(int i) {
    if (mSprites[i].mHeld) mSprites[i].mHeld->ReleaseRef();
    // Clearing the slot keeps a second call from releasing the same reference again.
    mSprites[i] = TSegmentSprite();
}

// A picture record: its image set by name (else the dialog's), the picture
// by name; the texture, its UV rectangle and size (the height is the line
// thickness) replace what the series had.
void TStatsGraph::TakeSegmentSprite(int i, TControlSettings* record) {
    auto* icon = dynamic_cast<TCSSimpleIcon*>(record);
    if (!icon) return;
    // A set fetched by name brings a reference that must be given back or kept. The dialog's own
    // set is only borrowed.
    TImageSet* fetched = icon->mImageSetName.IsEmpty() ? nullptr : FetchResource<TImageSet>(icon->mImageSetName);
    TImageSet* set = fetched ? fetched : TDialog::FindImageSetOf(this);
    const int index = set ? set->GetLabelID(icon->mImage.GetData()) : TImageSet::NotFound;
    // On failure the series keeps its previous picture, which is why the old one is released only
    // further down.
    if (index == TImageSet::NotFound) {
        record->ReportProblem("no image '%s' for the graph line '%s'", icon->mImage.GetData(),
                              record->GetControlName().GetData());
        if (fetched) fetched->ReleaseRef();
        return;
    }
    ReleaseSprite(i);
    // The borrowed set gets its own reference here, so mHeld owns exactly one in both cases and
    // ReleaseSprite need not tell them apart.
    if (!fetched) set->AcquireRef();
    const TImageRecord& image = set->GetImageRecord(index);
    TSegmentSprite& sprite = mSprites[i];
    sprite.mHeld = set;
    sprite.mTexture = set->GetTexture(index);
    sprite.mUV = TUVRect{image.mUVRect.XMin, image.mUVRect.YMin, image.mUVRect.XMax, image.mUVRect.YMax};
    sprite.mSize = icon->mSizeGiven ? icon->mSize : TVector2(float(image.mWidth), float(image.mHeight));
    // The thickness is shared by all series, so the last picture with a positive height decides
    // it.
    if (sprite.mSize.y > 0.0f) mThickness = sprite.mSize.y;
}

void TStatsGraph::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControlGroup::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < kSeries; ++i) mBlips[i].Initialize(this, controller, TText(Indexed("m_blip", i).c_str()), true);
}

void TStatsGraph::ApplySettings(TControlSettings* settings) {
    TControlGroup::ApplySettings(settings);
    for (int i = 0; i < kSeries; ++i) {
        if (settings)
            if (TControlSettings* record = settings->GetChild(TResource::StrToID(Indexed("m_segSprite", i).c_str())))
                TakeSegmentSprite(i, record);
        // Puts the blip's visibility back in line with mEnabled after the settings have been
        // applied.
        mBlips[i].SetHidden(!mEnabled[i]);
    }
}

void TStatsGraph::SetEnabled(int i, bool enabled) {
    mEnabled[i] = enabled;
    mBlips[i].SetHidden(!enabled);
}

// Builds the line from the newest sample at the right edge towards older ones on the left, and
// also moves the series' blip. An absent or empty series or an empty range gives no quads, which
// also keeps the divisions below from dividing by zero.
std::vector<TStatsQuad> TStatsGraph::LayOutLine(int i) {
    std::vector<TStatsQuad> quads;
    TStatsSeries* series = mSeries[i];
    if (!series || series->GetCapacity() <= 0 || mLast <= mFirst || mTop == mBottom) return quads;
    const TVector2 size = GetSize();
    const float bottom = size.y, right = size.x;
    const float dx = size.x / (mLast - mFirst);
    // N points need N - 1 quads: 41 samples over a range of 0 to 40 give 40 quads. A narrower
    // range drops the oldest samples.
    const int n = std::min(series->GetCapacity() - 1, int(mLast - mFirst));
    const float half = mThickness * 0.5f;
    auto point = [&](int k, float& x, float& top, float& low) {
        // Screen y grows downwards, so the height is subtracted from the bottom. In a graph 100
        // pixels high with range 0 to 10 and thickness 2, sample 4 gives y = 40, top = 59 and low
        // = 61. The thickness is measured vertically, whatever the slope.
        const float y = (series->GetSample(k) - mBottom) / (mTop - mBottom) * bottom;
        top = std::floor(bottom - (y + half));
        low = std::floor(bottom - (y - half));
        x = std::floor(right - float(k) * dx);
    };
    float x0, t0, b0;
    point(0, x0, t0, b0);
    const TVector2 blip = mBlips[i].GetSize();
    // A control is placed by its top-left corner, so half the blip's size is taken off the point's
    // centre.
    mBlips[i].SetControlTrans(TVector2(x0 - blip.x * 0.5f, (t0 + b0) * 0.5f - blip.y * 0.5f), true);
    for (int k = 1; k <= n; ++k) {
        float x1, t1, b1;
        point(k, x1, t1, b1);
        quads.push_back(TStatsQuad{{TVector2(x1, t1), TVector2(x0, t0), TVector2(x0, b0), TVector2(x1, b1)}});
        // The next quad's right edge reuses this one's left edge, so the segments join without
        // gaps.
        x0 = x1;
        t0 = t1;
        b0 = b1;
    }
    return quads;
}

// One quad a step, through the control's world transform, half a pixel
// back, opaque white, with the series' texture and its picture's UVs.
void TStatsGraph::IssueLine(int i, const std::vector<TStatsQuad>& line) {
    TSpriteFactory* factory = mParentGC ? mParentGC->GetSpriteFactory() : nullptr;
    // Without a factory nothing is issued, though Render still records the quads in mDrawn.
    if (!factory) return;
    const TSegmentSprite& sprite = mSprites[i];
    const TUVRect& uv = sprite.mUV;
    // Vertex order of a sprite quad: top-left, top-right, bottom-left,
    // bottom-right.
    static const int kCorner[4] = {0, 1, 3, 2};
    // The UVs are listed in vertex order, while the quad's corners run clockwise; kCorner swaps
    // the last two corners so that both agree.
    const float us[4] = {uv.mLeft, uv.mRight, uv.mLeft, uv.mRight};
    const float vs[4] = {uv.mTop, uv.mTop, uv.mBottom, uv.mBottom};
    for (const TStatsQuad& quad : line) {
        TSpriteVertex vertices[4];
        for (int v = 0; v < 4; ++v) {
            TVector3 at(quad.mCorners[kCorner[v]].x, quad.mCorners[kCorner[v]].y, 0.0f);
            at.Mul(mWorldTrans);
            vertices[v] = {at.x - 0.5f, at.y - 0.5f, 0.0f, mParentGC->GetSpriteW(), 0xFFFFFFFFu, 0u, us[v], vs[v]};
        }
        factory->IssueQuad(sprite.mTexture, vertices);
    }
}

void TStatsGraph::Render(const TLightingBase* lighting) {
    mDrawn.clear();
    // A hidden graph leaves mDrawn empty, so hiding it also counts as a change for the log below.
    if (IsVisible())
        for (int i = 0; i < kSeries; ++i) {
            if (!mEnabled[i]) continue;
            std::vector<TStatsQuad> line = LayOutLine(i);
            IssueLine(i, line);
            mDrawn.insert(mDrawn.end(), line.begin(), line.end());
        }
    // Logged only when the number of quads changes, not on each frame.
    if (mDrawn.size() != mLoggedQuads) {
        mLoggedQuads = mDrawn.size();
        TracewellDebugPrintf("Statistics graph: %u line quads issued\n", unsigned(mLoggedQuads));
    }
    // The children come last, so the blips are drawn after the lines.
    TControlGroup::Render(lighting);
}

// --- Dialog ---

EmpireStatsDialog::EmpireStatsDialog() = default;

EmpireStatsDialog::~EmpireStatsDialog() {
    auto drop = [this](TDigits& digits) {
        // The icons belong to the digits' unique pointers, so the dialog has to let go of them
        // before those members are destroyed.
        for (auto& icon : digits.mIcons) RemoveControl(icon.get());
    };
    for (TDigits& d : mStats) drop(d);
    drop(mIncome);
    drop(mInterval);
    for (TDigits& d : mCash) drop(d);
    for (TDigits& d : mOnIsland) drop(d);
    for (TDigits& d : mScaleDigits) drop(d);
    for (auto& group : mCounts)
        for (TDigits& d : group) drop(d);
    TControl* parts[] = {&mPieFrame, &mPieBox, &mGraph, &mClose};
    for (TControl* part : parts) RemoveControl(part);
    for (TTrackBar& bar : mScales) RemoveControl(&bar);
    for (TSimpleButton& term : mTerms) RemoveControl(&term);
    for (TSimpleButton& task : mTasks) RemoveControl(&task);
    for (TStatic& label : mYLabels) RemoveControl(&label);
    for (TEventGlossaryButton& spot : mHotSpots) RemoveControl(&spot);
}

// Creates one icon per digit, named prefix[d], and a number display over them. The icons are
// allocated one by one, so the pointers in mRaw stay valid while mIcons grows.
void EmpireStatsDialog::Bind(TDigits& digits, const char* prefix, int count) {
    for (int d = 0; d < count; ++d) {
        digits.mIcons.push_back(std::make_unique<TSimpleIcon>());
        digits.mIcons.back()->Initialize(this, mParentGC, TText(Indexed(prefix, d).c_str()), true);
        digits.mRaw.push_back(digits.mIcons.back().get());
    }
    // The display receives the address of mRaw's storage, so it is created after the last
    // push_back, and mRaw must not grow afterwards.
    digits.mDisplay = std::make_unique<TIconNumberDisplay>(digits.mRaw.data(), count);
}

void EmpireStatsDialog::Show(TDigits& digits, int64_t value) {
    // mShown starts at INT64_MIN, so the first real value is written even when it is 0.
    if (digits.mShown == value) return;
    digits.mShown = value;
    if (digits.mDisplay) digits.mDisplay->SetValue(value);
}

void EmpireStatsDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mClose.Initialize(this, controller, TText("m_close"), true);
    for (int i = 0; i < kCounters; ++i) Bind(mStats[i], Indexed("m_stat", i).c_str(), 4);
    Bind(mIncome, "m_incomeUnit", 5);
    Bind(mInterval, "m_incomeInterval", 3);
    for (int i = 0; i < 2; ++i) Bind(mCash[i], Indexed("m_cash", i).c_str(), 12);
    for (int i = 0; i < 3; ++i) Bind(mOnIsland[i], Indexed("m_onIsland", i).c_str(), 3);
    for (int i = 0; i < kScales; ++i) {
        mScales[i].Initialize(this, controller, TText(Indexed("m_minionScale", i).c_str()), true);
        Bind(mScaleDigits[i], Indexed("m_minionScaleDigit", i).c_str(), 3);
    }
    for (int j = 0; j < kTerms; ++j) mTerms[j].Initialize(this, controller, TText(Indexed("m_term", j).c_str()), true);
    mGraph.Initialize(this, controller, TText("m_graphBox"), true);
    for (int i = 0; i < TStatsGraph::kSeries; ++i)
        mTasks[i].Initialize(this, controller, TText(Indexed("m_graphTask", i).c_str()), true);
    for (int k = 0; k < 3; ++k)
        mYLabels[k].Initialize(this, controller, TText(Indexed("m_graphYScale", k).c_str()), true);
    for (int g = 0; g < kClassGroups; ++g)
        for (int s = 0; s < 2; ++s) Bind(mCounts[g][s], Indexed(Indexed("m_minionCountDigit", g), s).c_str(), 2);
    mPieBox.Initialize(this, controller, TText("m_pieBox"), true);
    static const TPackColour kPieColours[kClassGroups] = {
        {236, 214, 217, 255}, {255, 137, 17, 255}, {69, 161, 255, 255}, {199, 87, 255, 255}};
    // Colours follow the group order that UpdateCensus uses for the segments.
    for (int g = 0; g < kClassGroups; ++g) mPieBox.Segments().mSegments[size_t(g)].mColour = kPieColours[g];
    mPieFrame.Initialize(this, controller, TText("m_pieFrame"), true);
    for (int i = 0; i < kHotSpots; ++i)
        mHotSpots[i].Initialize(this, controller, TText(Indexed("m_glossaryHotSpot", i).c_str()), true);

    // Connected before the enabling loop below, which switches on just those series that exist.
    // Without a local player the graph starts with all lines off.
    ConnectSeries(0);
    // 0 to 40 spans the 41 samples a series holds.
    mGraph.SetHorizontalRange(0.0f, 40.0f);
    // A placeholder top of 1 differs from the default minimum range of 10, so the first
    // UpdateScale sets the range and writes the axis labels.
    mGraph.SetVerticalRange(0.0f, 1.0f);
    UseSettings(TText("empirestats.csb"), TText("EmpireStatsDialog"), TText());
    for (int i = 0; i < TStatsGraph::kSeries; ++i) mGraph.SetEnabled(i, mGraph.GetSeries(i) != nullptr);
    // The first term is shown pressed to match the ConnectSeries(0) call above.
    for (int j = 0; j < kTerms; ++j) mTerms[j].SetPressed(j == 0);
    for (TEventGlossaryButton& spot : mHotSpots)
        if (!spot.GetToolTipName().IsEmpty()) spot.SetEvent(TEventID(spot.GetToolTipName().GetData()));

    TImageSet* numbers = GetResourceAs<TImageSet>("Numbers_Small.is");
    auto use = [numbers](TDigits& digits) {
        if (numbers && digits.mDisplay) digits.mDisplay->SetImageSet(numbers);
    };
    for (TDigits& d : mStats) use(d);
    use(mIncome);
    use(mInterval);
    for (TDigits& d : mCash) use(d);
    for (TDigits& d : mOnIsland) use(d);
    for (TDigits& d : mScaleDigits) use(d);
    for (auto& group : mCounts)
        for (TDigits& d : group) use(d);
    // This local reference is given back once the displays have received the set. If the set is
    // null, the displays are left as they are.
    if (numbers) numbers->ReleaseRef();
    // Matches UpdateNumbers, which multiplies the average scales by 100.
    for (TTrackBar& bar : mScales) bar.SetMinMax(0, 100);
}

// Looked up afresh on each call and null when there is no session, local player or record, so
// callers must check.
TEmpireStats* EmpireStatsDialog::Stats() const {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    return player ? player->GetEmpireStats() : nullptr;
}

void EmpireStatsDialog::ConnectSeries(int32_t length) {
    TEmpireStats* stats = Stats();
    // The graph keeps these pointers until the next call, so the record must outlive them. Either
    // all series are set or all are null.
    for (int i = 0; i < TStatsGraph::kSeries; ++i) mGraph.SetSeries(i, stats ? &stats->GetSeries(i, length) : nullptr);
}

float EmpireStatsDialog::GetPieTotal() const { return mPieBox.Segments().mTotal; }

// Chooses the smallest doubling of the minimum range that covers the largest sample. Switched-off
// series count too, so toggling a line does not rescale the graph.
void EmpireStatsDialog::UpdateScale() {
    float largest = -FLT_MAX;
    for (int i = 0; i < TStatsGraph::kSeries; ++i) {
        TStatsSeries* series = mGraph.GetSeries(i);
        // Series are connected together, so the first null means there are none, and the minimum
        // range is used.
        if (!series) break;
        largest = std::max(largest, series->GetMax());
    }
    float range = StatsGraph_MinYRange;
    // Doubling zero or a negative number would never reach the largest sample, and the loop would
    // not end. With a minimum of 10 and a largest sample of 37 the range goes 10, 20, 40.
    if (range > 0.0f)
        while (range < largest) range *= 2.0f;
    if (range == mGraph.GetTop()) return;
    for (int k = 0; k < 3; ++k) {
        char label[24];
        // The three labels are zero, half and full range: 0, 20 and 40 for a range of 40.
        // Fractions are cut off.
        std::snprintf(label, sizeof label, "%d", int(float(k) * range * 0.5f));
        mYLabels[k].SetCaption(TText(label));
    }
    mGraph.SetVerticalRange(mGraph.GetBottom(), range);
}

// Recounts from the entity table each time instead of keeping running totals, so a group that has
// lost its last minion falls back to 0.
void EmpireStatsDialog::UpdateCensus() {
    int64_t counts[kClassGroups][2] = {};
    bool any = false;
    EntityHashTable.ForEach([&](TEntity* entity) {
        auto* minion = dynamic_cast<TEntMinion*>(entity);
        if (!minion || !(minion->GetFlags() & 0x01)) return;
        // Classes 1 to 4 become groups 0 to 3. The clamp puts lower classes in the first group and
        // higher ones in the last, so the index stays within the array.
        const int group = std::clamp(minion->GetMinionClass() - 1, 0, kClassGroups - 1);
        const int status = (minion->GetFlags() & 0x04) ? 0 : 1;
        ++counts[group][status];
        any = true;
    });
    TPieSegments& pie = mPieBox.Segments();
    pie.mTotal = 0.0f;
    for (int g = 0; g < kClassGroups; ++g) {
        for (int s = 0; s < 2; ++s) Show(mCounts[g][s], counts[g][s]);
        // The pie does not separate the two statuses: counts of 3 and 2 make a segment of 5.
        pie.mSegments[size_t(g)].mValue = float(counts[g][0] + counts[g][1]);
        pie.mTotal += pie.mSegments[size_t(g)].mValue;
    }
    // The chart is never empty.
    if (!any) pie.mSegments[0].mValue = pie.mTotal = 1.0f;
}

void EmpireStatsDialog::UpdateNumbers(TEmpireStats& stats) {
    for (int i = 0; i < kCounters; ++i) Show(mStats[i], stats.GetStat(i));
    Show(mIncome, stats.GetIncome());
    Show(mInterval, stats.GetIncomeInterval());
    Show(mCash[0], stats.GetAccount(1));
    // Account 0 is shown with its sign reversed, so a negative balance appears as a positive
    // number.
    Show(mCash[1], -stats.GetAccount(0));

    TGameSession* session = GetGameSession();
    TPlayer* local = session ? session->GetLocalPlayer() : nullptr;
    int64_t others = 0;
    if (session)
        for (TPlayer* player : session->GetPlayers())
            if (player != local) others += player->GetTypeCounts().GetCountByType(ET_Character);
    int64_t loot = 0;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        // The cast gives null for a null description or one of another kind, so it is tested
        // before its capabilities are read.
        auto* description = dynamic_cast<const TEntObjectDescription*>(object->GetDescription());
        if ((object->GetFlags() & 0x02) && description && (description->mCapabilities & 0x40)) ++loot;
    });
    Show(mOnIsland[0], stats.GetMinionsOnIsland());
    Show(mOnIsland[1], others);
    Show(mOnIsland[2], loot);

    for (int i = 0; i < kScales; ++i) {
        // The cast truncates: an average of 0.756 gives 75 on both the bar and the digits. With no
        // minions counted the average is 0.
        const int value = int(stats.GetAverageScale(i) * 100.0f);
        mScales[i].SetValue(value);
        Show(mScaleDigits[i], value);
    }
}

// A hidden dialog skips the walks over the entity and object tables, but SlidingDialog::Update
// still runs.
void EmpireStatsDialog::Update() {
    if (!IsHidden()) {
        // The graph's enabled flags decide how the task buttons look, so a click needs to change
        // only the flag and the button follows here.
        for (int i = 0; i < TStatsGraph::kSeries; ++i)
            mTasks[i].SetVisibleState(mGraph.IsEnabled(i) ? TSimpleButton::Pressed : TSimpleButton::Normal);
        UpdateScale();
        UpdateCensus();
        // Without a record the numbers keep their last values.
        if (TEmpireStats* stats = Stats()) UpdateNumbers(*stats);
    }
    SlidingDialog::Update();
}

// Handles clicks on the close, task and term buttons and passes other messages on to TDialog.
bool EmpireStatsDialog::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiButtonClickMessage::Type) return TDialog::EventHandler(message);
    if (message->IsFrom(&mClose)) {
        if (mParentGC) {
            // The message lives on the stack, so it is processed immediately and not queued. The
            // dialog does not hide itself here.
            TGuiUserMessage back(this, UserBack, nullptr);
            mParentGC->ProcessImmediateMessage(&back);
        }
        return false;
    }
    for (int i = 0; i < TStatsGraph::kSeries; ++i)
        if (message->IsFrom(&mTasks[i])) {
            // A task without a connected series cannot be switched on.
            if (mGraph.GetSeries(i)) mGraph.SetEnabled(i, !mGraph.IsEnabled(i));
            return false;
        }
    for (int j = 0; j < kTerms; ++j)
        if (message->IsFrom(&mTerms[j])) {
            // The terms act as a radio group: the clicked one is pressed and the others are
            // released.
            for (int other = 0; other < kTerms; ++other) mTerms[other].SetPressed(other == j);
            // Only the data source changes. Lines that were switched off stay off, and the next
            // Update fits the vertical range to the new series.
            ConnectSeries(j);
            return false;
        }
    return TDialog::EventHandler(message);
}
