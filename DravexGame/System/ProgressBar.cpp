/*
 * Predicts the length of a load from stored stage durations and fills a bar along that prediction,
 * while measuring the present load for the next one. Start fills the stage list, each CheckPoint
 * closes one stage and opens the next, Process turns the clock and the list into a bar width, and
 * Finish writes the measured times out. These steps share mCheckPoints, mCurrent (an index into
 * it) and mCounter (the id the next stage gets), so code that reorders or erases stages must also
 * renew mCurrent. Times are in seconds, except the hint timer, which stays in milliseconds.
 */
#include "DravexGame/System/ProgressBar.h"

#include "DravexGame/System/GameConfig.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Files/SafeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

IMPLEMENT_ABSTRACT_CLASS_ID(TProgressBar)
IMPLEMENT_CLASS_DERIVATION_1(TProgressBar, TDynamicTask, "DravexGame/System/ProgressBar.h")

namespace {

// Where the bar sits, in fractions of the screen.
constexpr float kBarCentreX = 0.2470703125f;
constexpr float kBarCentreY = 0.8828125f;
constexpr float kBarWidth = 0.3525390625f;
constexpr float kBarHeight = 0.07421875f;
constexpr uint32_t kTextColour = 0xFFFE000Bu;

// Timing files are read a line of at most this many characters at a time.
constexpr int kMaxLineLength = 255;
constexpr uint32_t kReadMode = TFileObj::FlagOpen | TFileObj::FlagReadable | TFileObj::FlagSequential;

// Called from the base-class initialiser, before any member of the bar exists, so it can't use the
// bar's own state.
TDynamicTaskManager& LoadingManager() {
    CreateLoadingTaskManager();
    return *GetLoadingTaskManager();
}

float NowSeconds() { return GetLoadingTickCount() * 0.001f; }

// In milliseconds, because the result is added to the raw tick count. Without a config it gives 5
// seconds, 5000.
float HintIntervalMs() {
    TGameConfig* config = GetGameConfig();
    return float(config ? config->SecsBetweenLoadingHints : 5) * 1000.0f;
}

// The format must hold exactly one string placeholder. Text beyond 399 characters is cut off.
void Report(const char* fileName, int line, const char* format, const char* detail) {
    char what[400];
    std::snprintf(what, sizeof what, format, detail);
    ReportFileError(fileName, line, what);
}

// The whole text must be a number: "12" passes, "12x", "-1" and an empty text fail, and value is
// then left alone. errno is cleared first because strtol sets it on overflow but does not reset it
// on success.
bool ReadWholeNumber(const TString& text, int& value) {
    const char* start = text.GetData();
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(start, &end, 10);
    if (end == start || *end || errno == ERANGE || parsed < 0 || parsed > 0x7FFFFFFF) return false;
    value = int(parsed);
    return true;
}

// strtod also accepts "inf" and "nan", hence the finite check; the upper limit keeps the narrowing
// to float in range.
bool ReadSeconds(const TString& text, float& value) {
    const char* start = text.GetData();
    char* end = nullptr;
    double parsed = std::strtod(start, &end);
    if (end == start || *end || !std::isfinite(parsed) || parsed < 0.0 || parsed > 1e9) return false;
    value = float(parsed);
    return true;
}

} // namespace

// ---- The bar's quads --------------------------------------------------------------

TLoadingBarSprite::TLoadingBarSprite() {
    for (int i = 0; i < 4; ++i) mSprite.GetVertices()[i].diffuse = 0xFFFFFFFFu;
}

void TLoadingBarSprite::Render() {
    // The sprite is placed by its centre and half size, the fields hold the top left corner and
    // full size. With mTopLeft fixed, a growing mSize.x therefore moves only the right edge.
    mSprite.SetPosition(TVector3(mTopLeft.x + mSize.x * 0.5f, mTopLeft.y + mSize.y * 0.5f, 0.0f));
    mSprite.SetHalfSize(mSize.x * 0.5f, mSize.y * 0.5f);
    mSprite.SetDepth(mDepth);
    mSprite.SetFlags(SPRITE_SCREEN_SPACE | SPRITE_RECOMPUTE);
    mSprite.SetUVRect({0.0f, 0.0f, mUVMax.x, mUVMax.y});
    if (!mSprite.GetRenderState()) mSprite.SetRenderState(Sprite2DRenderStateP);
    // Looked up by name for each draw and let go of after it: the texture
    // bank may change between frames.
    mSprite.GetTextureStage().SetBankEntry(TTexBank::GetTex(TResource::StrToID(mTexture.GetData())));
    mSprite.Render();
    mSprite.GetTextureStage().SetBankEntry(nullptr);
}

// ---- Life --------------------------------------------------------------------

TProgressBar::TProgressBar() : TDynamicTask(LoadingManager()) {}

TProgressBar::~TProgressBar() {
    Hide();
    ClearCheckPoints();
}

// mCurrent indexes the list, so it is reset together with it. mCounter keeps its value.
void TProgressBar::ClearCheckPoints() {
    for (TCheckPoint* checkPoint : mCheckPoints) delete checkPoint;
    mCheckPoints.clear();
    mCurrent = -1;
}

void TProgressBar::SetFinished() {
    Hide();
    TDynamicTask::SetFinished();
    // Ending the loading screen's tasks may release this bar: nothing of it
    // is touched afterwards.
    GetManager().DestroyAll();
}

// ---- Timing files --------------------------------------------------------------

void TProgressBar::Start(const char* defaultName, const char* name) {
    // mFile names the run's own file even when the stages come from the default one, so Finish
    // writes there and not to the default. The fallback depends on opening alone: a file that
    // opens but has no usable line leaves the list empty. Show comes last because it sums the
    // loaded durations.
    mDefaultFile = GetCheckPointFileName(defaultName);
    mFile = GetCheckPointFileName(name);
    ClearCheckPoints();
    if (!LoadCheckPoints(mFile.GetData())) LoadCheckPoints(mDefaultFile.GetData());
    Show();
}

bool TProgressBar::LoadCheckPoints(const char* fileName) {
    TRealFile file;
    if (!file.Open(TFileObj::TFileName(fileName), kReadMode)) return false;
    int length = file.Length();
    // One byte more than the file keeps the buffer terminated and non-empty; a negative length or
    // read count is treated as an empty file.
    std::vector<char> bytes(size_t(std::max(length, 0)) + 1, 0);
    int read = length > 0 ? file.Read(bytes.data(), length) : 0;
    file.Close();
    bytes[size_t(std::max(read, 0))] = 0;

    // Only the stages added from this file are sorted below; those already in the list keep their
    // places.
    size_t first = mCheckPoints.size();
    const char* line = bytes.data();
    const char* end = bytes.data() + std::max(read, 0);
    // Empty and skipped lines are counted too, so reported numbers match the file. A last line
    // without a line feed runs to the end of the data.
    for (int lineNumber = 1; line < end; ++lineNumber) {
        const char* next = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* lineEnd = next ? next : end;
        if (lineEnd - line > kMaxLineLength)
            Report(fileName, lineNumber, "the line is longer than %s characters; it is skipped", "255");
        else
            ParseCheckPointLine(fileName, lineNumber, std::string(line, lineEnd).c_str());
        line = next ? next + 1 : end;
    }
    // Stages run in id order, whatever order a hand-edited file has.
    std::stable_sort(mCheckPoints.begin() + std::ptrdiff_t(first), mCheckPoints.end(),
                     [](const TCheckPoint* a, const TCheckPoint* b) { return a->mID < b->mID; });
    return true;
}

// A stage is allocated only after all checks have passed, so the early returns have nothing to
// free. An empty line also gives false, but without a report.
bool TProgressBar::ParseCheckPointLine(const char* fileName, int lineNumber, const char* line) {
    TString text(line);
    text.Trim(" \t\r");
    if (text.IsEmpty()) return false;
    int colon = text.FindAny(":");
    TString className = colon > 0 ? text.Left(colon) : TString();
    className.Trim(" \t");
    if (className.Compare("TCheckPoint") != 0) {
        Report(fileName, lineNumber, "\"%.200s\" is not a TCheckPoint line; it is skipped", text.GetData());
        return false;
    }
    TString value;
    int id = -1;
    if (!TParameters::GetParam("id", text, value) || !ReadWholeNumber(value, id)) {
        Report(fileName, lineNumber, "the check point has no id of 0 or more (\"%.200s\"); it is skipped",
               text.GetData());
        return false;
    }
    float duration = 0.0f;
    if (!TParameters::GetParam("fDuration", text, value) || !ReadSeconds(value, duration)) {
        Report(fileName, lineNumber, "the check point has no duration of 0 seconds or more (\"%.200s\"); it is skipped",
               text.GetData());
        return false;
    }
    // The first line with an id wins. Ids must be unique because CheckPoint finds its stage by id
    // alone.
    for (const TCheckPoint* known : mCheckPoints)
        if (known->mID == id) {
            Report(fileName, lineNumber, "the check point id %s was given before; the line is skipped",
                   value.SPrintf("%d", id).GetData());
            return false;
        }
    TCheckPoint* checkPoint = new TCheckPoint;
    // The checked id and duration are set after LoadString, so they replace whatever it read for
    // them.
    checkPoint->LoadString(text);
    checkPoint->mID = id;
    checkPoint->mDuration = duration;
    mCheckPoints.push_back(checkPoint);
    return true;
}

void TProgressBar::WriteCheckPoints() {
    // A timing file is replaced only by a complete one.
    TSafeFileWriter writer;
    if (!writer.Open(mFile.GetData())) return;
    TFileObj& file = *writer.GetFile();
    std::stable_sort(mCheckPoints.begin(), mCheckPoints.end(),
                     [](const TCheckPoint* a, const TCheckPoint* b) { return a->mID < b->mID; });
    // The sort may have moved stages, so the old index can no longer be relied on.
    mCurrent = -1;
    for (TCheckPoint* checkPoint : mCheckPoints) {
        // Needs a real start and end in every stage. Finish ensures this by closing the last stage
        // and dropping the unreached ones first. A stage from 12.0 to 14.5 is stored as 2.5.
        checkPoint->mDuration = checkPoint->mEnd - checkPoint->mStart;
        TString line;
        checkPoint->SaveString(line);
        line.Append("\n");
        file.Write(line.GetData(), line.GetLength());
    }
    writer.Commit();
}

// ---- Stages ----------------------------------------------------------------------

void TProgressBar::CheckPoint(const char* name) {
    float now = NowSeconds();
    if (TCheckPoint* running = mCurrent >= 0 ? mCheckPoints[size_t(mCurrent)] : nullptr) running->mEnd = now;
    // Must follow the closing of the running stage and precede the change of mCurrent: TimeScale
    // sums the measured times up to and including mCurrent.
    mTimeScale = TimeScale();

    // Stages are matched by call order, not by name: the first call takes id 0, the second id 1. A
    // load must therefore make its calls in the same order each run for the stored durations to
    // fit.
    mCurrent = -1;
    for (size_t i = 0; i < mCheckPoints.size(); ++i)
        if (mCheckPoints[i]->mID == mCounter) mCurrent = int(i);
    if (mCurrent >= 0) {
        TCheckPoint* known = mCheckPoints[size_t(mCurrent)];
        known->mStart = now;
        // An end of 0 marks a known stage as still running; EstimatedTotal tests for it.
        known->mEnd = 0.0f;
        known->mName = name ? name : "";
    } else {
        // A stage no earlier run reached: one second is predicted.
        TCheckPoint* added = new TCheckPoint;
        added->mID = mCounter;
        added->mName = name ? name : "";
        added->mDuration = 1.0f;
        added->mStart = now;
        // Set ahead instead of to 0, so EstimatedTotal's overrun rule does not apply to a new
        // stage. The next CheckPoint or Finish replaces it with the measured end.
        added->mEnd = now + 1.0f;
        // Kept in id order, also when a broken file left a gap in the ids.
        auto at = std::find_if(mCheckPoints.begin(), mCheckPoints.end(),
                               [this](const TCheckPoint* known) { return known->mID > mCounter; });
        // With ids 0, 1, 3 and mCounter 2, the new stage goes in before 3, at index 2. The index
        // comes from the returned iterator, as the insertion may invalidate older ones.
        auto inserted = mCheckPoints.insert(at, added);
        mCurrent = int(inserted - mCheckPoints.begin());
    }
    ++mCounter;
    PumpLoadingScreen();
}

void TProgressBar::Finish() {
    float now = NowSeconds();
    if (TCheckPoint* running = mCurrent >= 0 ? mCheckPoints[size_t(mCurrent)] : nullptr) {
        running->mEnd = now;
        running->mDuration = now - running->mStart;
    }
    const TCheckPoint* current = GetCurrent();
    // Stages known from the file that this run never reached are dropped.
    auto unreached = [this](TCheckPoint* checkPoint) {
        // After three CheckPoint calls mCounter is 3, so ids 0 to 2 stay and later ones are
        // deleted. remove_if applies this once per element, so no stage is deleted twice.
        if (checkPoint->mID < mCounter) return false;
        delete checkPoint;
        return true;
    };
    mCheckPoints.erase(std::remove_if(mCheckPoints.begin(), mCheckPoints.end(), unreached), mCheckPoints.end());
    // Erasing can shift positions, so the stage is found again by its pointer. It survived the
    // erase, since its id is below mCounter.
    mCurrent = -1;
    for (size_t i = 0; i < mCheckPoints.size(); ++i)
        if (mCheckPoints[i] == current) mCurrent = int(i);
    WriteCheckPoints();
    mEstimatedEnd = now;
}

// Actual over expected time of the stages so far: 6 seconds where 4 were stored gives 1.5, while
// 12 would give 3 and is held at 2. Below one second on either side the ratio says too little, and
// 1 is used.
float TProgressBar::TimeScale() const {
    if (mCurrent < 0) return 1.0f;
    float expected = 0.0f, actual = 0.0f;
    for (int i = 0; i <= mCurrent; ++i) {
        expected += mCheckPoints[size_t(i)]->mDuration;
        actual += mCheckPoints[size_t(i)]->mEnd - mCheckPoints[size_t(i)]->mStart;
    }
    if (expected < 1.0f || actual < 1.0f) return 1.0f;
    return std::clamp(actual / expected, 0.2f, 2.0f);
}

// Adds measured times for stages that have run and scaled stored times for the others.
float TProgressBar::EstimatedTotal(float now) const {
    float sum = 0.0f;
    for (const TCheckPoint* checkPoint : mCheckPoints)
        sum += checkPoint->HasRun() ? checkPoint->mEnd - checkPoint->mStart : mTimeScale * checkPoint->mDuration;
    const TCheckPoint* running = GetCurrent();
    if (running && running->mEnd == 0.0f) {
        // A stage overrunning its prediction pushes the end out with it.
        float predictedEnd = running->mStart + running->mDuration;
        // The first second of overrun changes nothing. With a predicted end of 13, now at 15 and a
        // sum of 20, the total becomes 23.
        if (now > predictedEnd + 1.0f) return now - predictedEnd + sum + 1.0f;
    }
    return sum;
}

// ---- Display ------------------------------------------------------------------------

void TProgressBar::Show() {
    // Without an overlay world the bar stays hidden and Process does nothing, but stages are still
    // measured and written.
    T2DWorld* world = GetLoadingOverlayWorld();
    if (!world || mVisible) return;
    mStartTime = NowSeconds();
    float stored = 0.0f;
    for (const TCheckPoint* checkPoint : mCheckPoints) stored += checkPoint->mDuration;
    mEstimatedEnd = mStartTime + stored;
    mTimeScale = 1.0f;
    mFraction = 0.0f;

    TVector2 topLeft(kBarCentreX - kBarWidth * 0.5f, kBarCentreY - kBarHeight * 0.5f);
    mBorder = new TLoadingBarSprite;
    mBorder->mTexture = "ProgressBarBorder.tga";
    mBorder->mTopLeft = topLeft;
    mBorder->mSize = TVector2(kBarWidth, kBarHeight);
    mBorder->mDepth = 0.1f;

    mBar = new TLoadingBarSprite;
    mBar->mTexture = "ProgressBar.tga";
    mBar->mTopLeft = topLeft;
    // Starts with no width at the border's corner; Process widens it.
    mBar->mSize = TVector2(0.0f, kBarHeight);
    mBar->mDepth = 0.2f;
    mBar->mUVMax = TVector2(0.0f, 1.0f);

    mText = new TLoadingBarText;
    mText->mFont = "FrontEnd_Normal.fnt";
    mText->mStringID = "PROGRESS_BAR_LOADING";
    mText->mColour = kTextColour;
    mText->mCentreX = kBarCentreX;
    mText->mTop = kBarCentreY + 0.75f * kBarHeight;
    mText->mDepth = 1.0f;

    // Remembered so that Hide removes the elements from the world they were added to.
    mWorld = world;
    world->AddObject(mBorder);
    world->AddObject(mBar);
    world->AddObject(mText);
    mNextHintTime = HintIntervalMs() + GetLoadingTickCount();
    mVisible = true;
}

void TProgressBar::Hide() {
    // Each element leaves the world before it is deleted, so the world keeps no pointer to freed
    // memory. Clearing the members afterwards makes a second call harmless, as when the destructor
    // follows SetFinished.
    T2DClump* elements[] = {mBorder, mBar, mText};
    for (T2DClump* element : elements) {
        if (!element) continue;
        if (mWorld) mWorld->RemoveObject(element);
        delete element;
    }
    mBorder = mBar = nullptr;
    mText = nullptr;
    mWorld = nullptr;
    mVisible = false;
}

void TProgressBar::Process() {
    if (!mVisible) return;
    float lastTick = GetLoadingLastTick();
    float now = lastTick * 0.001f;

    float target = mStartTime + EstimatedTotal(now);
    float distance = std::fabs(target - mEstimatedEnd);
    // With the end at 20, a target of 23 moves it to 20.1 in this call, a target of 17 leaves it,
    // and a target of 35 is taken at once. Differences up to 0.15 are also taken directly.
    if (distance > 0.15f && distance < 10.0f) {
        // Small corrections creep so the bar does not jump.
        if (target >= mEstimatedEnd) mEstimatedEnd += 0.1f;
    } else {
        mEstimatedEnd = target;
    }

    float span = mEstimatedEnd - mStartTime;
    // With no stored durations the end can equal the start, which would divide by zero.
    if (span > 0.0f) {
        float p = (now - mStartTime) / span;
        // Only a larger fraction is taken: at 5 of 10 seconds the fill is 0.5, and if the end
        // moves out to 20 seconds it waits there instead of dropping to 0.25.
        if (p > mFraction) mFraction = std::clamp(p, 0.0f, 1.0f);
    }

    if (lastTick > mNextHintTime) {
        ShowNextLoadingHint();
        mNextHintTime = HintIntervalMs() + GetLoadingTickCount();
    }

    // Width and texture range shrink by the same fraction, so the picture is uncovered from the
    // left and not squeezed.
    mBar->mSize = TVector2(mFraction * kBarWidth, kBarHeight);
    mBar->mUVMax = TVector2(mFraction, 1.0f);
}
