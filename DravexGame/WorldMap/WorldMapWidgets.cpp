/*
 * Does the arithmetic behind the world-map screens: it cuts pie slices into quads, moves a knob
 * along a line in 3D, and turns numbers into titles, texts, counts and texture names. The slider
 * carries state from frame to frame: Press starts a drag, Update turns the mouse into a ray, and
 * Drag projects that ray onto the slider and reports step changes to the listener through Place.
 * The titles also need the string table, and a selection row keeps its index between scrolls.
 */
#include "DravexGame/WorldMap/WorldMapWidgets.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "TarnBase/Files/XMLParser.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPieStep = kPi / 32.0f;

TVector3 OnCircle(const TVector3& centre, float radius, float angle) {
    return TVector3(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z);
}

} // namespace

// --- Pie charts ---

void BuildPieQuads(const TPieSegments& pie, const TVector3& centre, float radius, std::vector<TPieQuad>& quads) {
    if (pie.mTotal == 0.0f) return;
    float angle = 0.0f;
    for (const TPieSegment& segment : pie.mSegments) {
        // A slice's share of the circle is its value over mTotal: 1 of 4 spans pi/2, which makes
        // 16 steps. If mTotal exceeds the sum of the values, the rest of the circle stays open.
        const float end = angle + 2.0f * kPi * segment.mValue / pie.mTotal;
        // A hair below a whole step counts as none, so a full circle is
        // exactly 64 steps whatever the rounding of its end.
        const int steps = int(std::ceil((end - angle) / kPieStep - 1e-4f));
        for (int i = 0; i < steps; ++i) {
            const float from = angle + float(i) * kPieStep;
            // The last step ends exactly on the slice's end, so the next slice starts there
            // without a gap or overlap.
            const float to = i + 1 == steps ? end : from + kPieStep;
            quads.push_back({centre, OnCircle(centre, radius, from), OnCircle(centre, radius, to), segment.mColour});
        }
        angle = end;
    }
}

void TPieSprite::Draw() const {
    std::vector<TPieQuad> quads;
    BuildPieQuads(mPie, mPosition, mRadius, quads);
    for (const TPieQuad& quad : quads)
        TGraphicsLog::Get().Record("TPieSprite::Quad", {quad.mFrom.x, quad.mFrom.y, quad.mTo.x, quad.mTo.y},
                                   quad.mColour.GetWord(), this);
}

// --- The 3D slider knob ---

TGuiSliderModel::TGuiSliderModel(TGui3DScene* scene, TElementClump* clump, const TVector3& start, const TVector3& end,
                                 int steps, TSliderListener* listener, const char* name)
    : TGui3DModel(scene, clump, name), mSteps(steps), mListener(listener), mStart(start), mDirection(end - start) {
    TVector3 unit = mDirection;
    // Start and end may coincide; the zero vector is then left as it is, since it has no direction
    // to normalise.
    if (unit.GetLenSq() > 0.0f) unit.Norm();
    TQuaternion turn;
    turn.MakeUnitYRotation(unit);
    SetOrientation(turn);
    mValue = 0.0f;
    SetPosition(start);
}

TGuiSliderModel::~TGuiSliderModel() { delete mListener; }

int TGuiSliderModel::GetStep() const {
    // A slider without steps has only its start.
    if (mSteps <= 0) return 0;
    // Adding half a step before the cut to int rounds to the nearest step: with 4 steps, 0.4 gives
    // 4 * (0.125 + 0.4) = 2.1, so step 2.
    return int(float(mSteps) * (0.5f / float(mSteps) + mValue));
}

void TGuiSliderModel::SetStep(int step) { SetValue(mSteps > 0 ? float(step) / float(mSteps) : 0.0f); }

void TGuiSliderModel::SetValue(float value) {
    const float oldValue = mValue;
    const int oldStep = GetStep();
    Place(value, oldStep, oldValue);
}

void TGuiSliderModel::Place(float value, int oldStep, float oldValue) {
    mValue = value;
    SetPosition(mStart + mDirection * value);
    // oldStep and oldValue must be read before mValue changes, as both callers do. A negative old
    // value stands for a knob not yet placed and keeps the listener quiet.
    if (GetStep() != oldStep && oldValue >= 0.0f && mListener) mListener->StepChanged(GetStep());
}

void TGuiSliderModel::Press() {
    mDragging = true;
    mLastStep = GetStep();
}

void TGuiSliderModel::OnMouseButtonDown(int button) {
    if (button == 0) Press();
}

void TGuiSliderModel::Update() {
    if (!mDragging || !GetScene() || !GetScene()->GetCamera()) return;
    TVector2 mouse;
    GetScene()->GetMousePosition(mouse);
    const bool held = (GetScene()->GetMouseButtonWord() & TGui3DScene::kButtonDownBits[0]) != 0;
    Drag(GetScene()->GetCamera()->GetRay(mouse), held);
}

void TGuiSliderModel::Drag(const TLine& ray, bool held) {
    if (!mDragging) return;
    // mLastStep follows the drag's own moves, so a different step here means that something else
    // set the slider meanwhile; that ends the drag just as a release does.
    if (!held || GetStep() != mLastStep) {
        mDragging = false;
        // Snaps to the step's exact place: 0.4 of 4 steps becomes 0.5. The step number stays the
        // same, so the listener is not told again.
        SetValue(mSteps > 0 ? float(GetStep()) / float(mSteps) : 0.0f);
        return;
    }
    TVector3 side;
    // The drag plane holds the slider and the horizontal line across it; a slider along x gives a
    // plane of constant z. A vertical slider has no such plane, and the knob then stays put.
    side.SetCross(mDirection, TVector3(0.0f, 0.0f, 1.0f));
    TVector3 normal;
    normal.SetCross(side, mDirection);
    const float length = mDirection.GetLen();
    if (normal.GetLenSq() == 0.0f || length == 0.0f) return;
    normal.Norm();
    const TVector3 along = ray.mEnd - ray.mStart;
    const float denominator = normal.GetDot(along);
    if (denominator == 0.0f) return;
    const TVector3 hit = ray.mStart + along * (normal.GetDot(mStart - ray.mStart) / denominator);
    // Dividing by the length twice turns the dot product into a fraction: on a slider of length
    // 10, a hit 4 units along gives 40 / 10 / 10 = 0.4. Hits past either end stop at that end.
    const float t = std::clamp((hit - mStart).GetDot(mDirection) / length / length, 0.0f, 1.0f);
    Place(t, GetStep(), mValue);
    mLastStep = GetStep();
}

// --- Act blips ---

uint8_t ActBlipAlpha(bool objectiveStyle, float t) {
    const float g = objectiveStyle ? 0.5f : 0.25f;
    // The sine is brought into 0 to 1 and fills the span above the floor g. At t = 0 it stands
    // halfway: 0.625 * 255 gives 159 for the normal style, 191 for the objective one.
    return uint8_t(int((g + (std::sin(8.0f * t) + 1.0f) * 0.5f * (1.0f - g)) * 255.0f));
}

// --- Dialog texts and counts ---

namespace {

void CollectTitles(TXMLTag* tag, TNotorietyTitles& titles) {
    const TString* key = tag->GetAttrVal("Key");
    const TString* value = tag->GetAttrVal("Value");
    // A tag without a Key adds no title, but its children are still searched. A tag comes before
    // its children, which keeps the titles in file order.
    if (key && key->GetData()) {
        const TString& text = LookupString(GetStringTable(), TResource::StrToID(value ? value->GetData() : ""));
        titles.emplace_back(int32_t(std::strtol(key->GetData(), nullptr, 10)), text.GetData() ? text.GetData() : "");
    }
    for (int i = 0; i < tag->GetNumChildren(); ++i)
        if (auto* child = dynamic_cast<TXMLTag*>(tag->GetChild(i))) CollectTitles(child, titles);
}

} // namespace

TNotorietyTitles CollectNotorietyTitles(TXMLTag* root) {
    TNotorietyTitles titles;
    if (root) CollectTitles(root, titles);
    return titles;
}

TNotorietyTitles ReadNotorietyTitles(const char* fileName, const std::string& text, std::string& error) {
    TNotorietyTitles titles;
    TXMLStringPool pool;
    TXMLParser parser;
    parser.SetStripWhitespace(true);
    // The pool is declared before the tree and so outlives it. The titles are copies and stay
    // valid once both are gone.
    std::unique_ptr<TXMLTag> root(parser.Parse(TString(fileName), TString(text.c_str()), &pool, nullptr));
    if (!root) {
        error = parser.GetLastError().GetData() ? parser.GetLastError().GetData() : "";
        return titles;
    }
    CollectTitles(root.get(), titles);
    return titles;
}

std::string NotorietyTitle(const TNotorietyTitles& titles, int32_t total) {
    if (titles.empty()) return std::string();
    // Relies on ascending keys. With keys 0, 100 and 200, a total of 150 stops at 200 and gives
    // the title of 100; a total of exactly 100 gives that one too.
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i].first > total) return titles[i == 0 ? 0 : i - 1].second;
    return titles.back().second;
}

std::string FormatReplayTime(float t) {
    const float s = -t;
    // For t = -125 this gives 2 minutes and 5 seconds, "02:05 ago".
    const int minutes = int(s * 0.016666668f);
    const int seconds = int(s - float(minutes) * 60.0f);
    char text[32];
    std::snprintf(text, sizeof(text), "%02i:%02i ago", minutes, seconds);
    return text;
}

int32_t ControlPanelsNeeded(int32_t missing, int32_t perPanel) {
    if (perPanel <= 0 || missing <= 0) return 0;
    // 7 missing at 3 a panel gives (7 + 2) / 3 = 3 panels.
    return (missing + perPanel - 1) / perPanel;
}

int32_t InfoBarDividers(int32_t maximum, int32_t perPanel) {
    if (perPanel <= 0 || maximum <= 0) return 0;
    const int32_t count = maximum / perPanel;
    // The bar's end needs no divider: a maximum of 30 at 10 a panel has 2, one of 35 has 3.
    return maximum % perPanel == 0 ? count - 1 : count;
}

// --- The minion-selection row ---

void TMinionSelectionRow::Scroll(int32_t delta) {
    // Scrolling from the centred state counts from the middle entry: with 5 entries, a delta of 1
    // leads to index 3.
    if (mIndex == -1) mIndex = mEntries / 2;
    const int32_t next = mIndex + delta;
    // One step left of entry 0 would be -1, which SetIndex takes for the centred state, so the row
    // stays where it is.
    if (next == -1) return;
    SetIndex(next);
}

void TMinionSelectionRow::SetIndex(int32_t index) {
    // The inner max keeps the upper bound from falling below 0 for an empty row, as std::clamp
    // needs ordered bounds.
    if (index != -1) index = std::clamp(index, 0, std::max(mEntries - 1, 0));
    mIndex = index;
}

TVector3 TMinionSelectionRow::CameraTarget(int32_t index) const {
    // The centre lies halfway between the first and last entry: 5 entries give 4 * 1.7 * 0.5 =
    // 3.4, the place of index 2.
    const float x = index == -1 ? float(mEntries - 1) * kSpacing * 0.5f : float(index) * kSpacing;
    return TVector3(x, -6.8f, 10.0f);
}

namespace {

std::string DigitTexture(const char* what) { return std::string("Numbers_D_") + what + ".tga"; }

std::string DigitTexture(int32_t digit) { return DigitTexture(std::to_string(digit).c_str()); }

} // namespace

std::vector<std::string> PendingDigitTextures(int32_t pending) {
    const int32_t size = std::abs(pending);
    // -12 gives minus, 1 and 2, and 0 gives plus, 0 and 0. Hundreds are dropped: 123 shows as 23.
    return {DigitTexture(pending < 0 ? "minus" : "plus"), DigitTexture(size / 10 % 10), DigitTexture(size % 10)};
}

std::vector<std::string> CountDigitTextures(int32_t count) {
    const int32_t size = std::abs(count);
    return {DigitTexture(size / 10 % 10), DigitTexture(size % 10)};
}
