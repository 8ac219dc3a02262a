// The frames a level load draws while it reads the level inside one tick:
// the game, started as it starts, asks for a level from its front end, and
// the renderer's record of those frames holds the loading bar filling and
// the loading screen's hint changing.
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/Game/AppStates.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/Tests/GameTreeFixture.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "Middleware/Granny/Granny.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Runtime/DynamicTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using gametree::TGameTreeFixture;

// Where the loading bar lies, in fractions of the screen.
constexpr float kBarLeft = 0.07080078125f;
constexpr float kBarTop = 0.845703125f;
constexpr float kBarWidth = 0.3525390625f;
// Where the loading screen's hint lies, in pixels of the 1024 x 768 layout.
constexpr float kHintX = 112.0f;
constexpr float kHintY = 640.0f;
constexpr int kHints = 12;

// A level load of any size takes time: this task on the loading screen moves
// the frozen system clock on by half a second each time the screen is pumped,
// as a slow read would.
class TSlowReadClock : public TDynamicTask {
public:
    TSlowReadClock() : TDynamicTask(*GetLoadingTaskManager()) {}
    void Process() override { GrannyAdvanceSystemClock(0.5); }
};

// One drawn frame as the renderer's record holds it.
struct TDrawnFrame {
    std::vector<const TGraphicsCall*> mBarQuads; // quads with their corner at the bar's, in drawing order
    int mHintQuads = -1;                         // glyphs of the text at the hint's place; -1 when none drawn
};

std::vector<TDrawnFrame> FramesOf(const std::vector<TGraphicsCall>& calls, size_t from, size_t to) {
    const TVector2& screen = TScreen::m_vScreenSize;
    std::vector<TDrawnFrame> frames;
    bool hintNext = false;
    for (size_t i = from; i < to; ++i) {
        const TGraphicsCall& call = calls[i];
        if (call.mName == "TScreen::StartFrame") frames.emplace_back();
        if (frames.empty()) continue;
        if (call.mName == "IDirect3DDevice9::DrawIndexedPrimitiveUP" && call.mArgs.size() >= 30) {
            float left = call.mArgs[6], top = call.mArgs[7];
            for (int v = 1; v < 4; ++v) {
                left = std::min(left, call.mArgs[6 + 6 * v]);
                top = std::min(top, call.mArgs[7 + 6 * v]);
            }
            if (std::fabs(left - kBarLeft * screen.x) < 0.5f && std::fabs(top - kBarTop * screen.y) < 0.5f)
                frames.back().mBarQuads.push_back(&call);
        }
        if (hintNext && call.mName == "TSimpleVertexBuffer::Render" && call.mArgs.size() == 1)
            frames.back().mHintQuads = int(call.mArgs[0]);
        hintNext = call.mName == "TBaseText::Render" && call.mArgs.size() == 3 &&
                   std::fabs(call.mArgs[0] * screen.x - kHintX * screen.x / 1024.0f) < 0.5f &&
                   std::fabs(call.mArgs[1] * screen.y - kHintY * screen.y / 768.0f) < 0.5f;
    }
    return frames;
}

// The quad's right edge, as a fraction of the bar's full width, and the
// largest u it shows.
float FillOf(const TGraphicsCall& quad) {
    float left = quad.mArgs[6], right = quad.mArgs[6];
    for (int v = 1; v < 4; ++v) {
        left = std::min(left, quad.mArgs[6 + 6 * v]);
        right = std::max(right, quad.mArgs[6 + 6 * v]);
    }
    return (right - left) / (kBarWidth * TScreen::m_vScreenSize.x);
}
float RightUOf(const TGraphicsCall& quad) {
    float u = quad.mArgs[10];
    for (int v = 1; v < 4; ++v) u = std::max(u, quad.mArgs[10 + 6 * v]);
    return u;
}

class LoadingScreenFrameTest : public TGameTreeFixture {
protected:
    void SetUp() override {
        TGameTreeFixture::SetUp();
        Write("dynamicresources/config/resource.rre",
              "PATHRULE \"./<*.txt>\" Tag=\"$1\" Type=\"TIniFile\"\n"
              "PATHRULE \"./<Strings.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n"
              "PATHRULE \"./<*.csb>\" Tag=\"$1\" Type=\"TControlSettingsBank\"\n");
        // Hint n is n + 1 letters long, so the glyphs drawn tell the hints
        // apart.
        std::string strings;
        for (int hint = 0; hint < kHints; ++hint) {
            char name[32];
            std::snprintf(name, sizeof name, "FE_LOADING_HINT_%02d", hint);
            strings += std::string(name) + "\n<BEGIN>\n" + std::string(size_t(hint + 1), 'a') + "\n<END>\n";
        }
        Write("Resource/Strings.txt", strings);
        Write("Resource/FE_LoadingScreen.csb", "Type=Dialog\nName=FE_LoadingScreen\nPosition=0,0\n---\n"
                                               "Size=1024,768\nNoTitleBar\nNoBackground\n---\n"
                                               "Type=Static\nName=m_HintText\nParent=FE_LoadingScreen\n"
                                               "Position=112,640\n---\nCaption=\nFont=HintFont\nSize=800,40\n---\n");
        mFont = new TFont;
        mFont->SetMetrics(10, 2, 1);
        mFont->SetLetter(u'a', 5, TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
        TFont::RegisterFont("HintFont.fnt", mFont);
        Write("DynamicResources/Layouts/Island.lay", "GridDimensions=3,2\n0A,0A,0A\n0A,0A,0A\n");
        GrannyFreezeSystemClock();
        Win32FreezePerformanceCounter();
    }
    void TearDown() override {
        // A load that never came leaves the clock on the loading screen.
        if (TDynamicTaskManager* tasks = GetLoadingTaskManager()) tasks->DestroyAll();
        TGameTreeFixture::TearDown();
        TFont::UnregisterAll();
        mFont->ReleaseRef();
        Win32ThawPerformanceCounter();
        GrannyThawSystemClock();
    }
    // One frame of the main loop, 1/30 s after the last.
    void Tick() {
        GrannyAdvanceSystemClock(1.0 / 30.0);
        Win32AdvancePerformanceCounter(LONGLONG(1e9 / 30));
        mApplication->ApplicationTick();
    }

    TFont* mFont = nullptr;
};

// The front end's request for a level leaves the game state and enters it
// again: the front end's systems are gone when the level's are built, and
// the effect resources still give the tree lighting the session's outdoor
// lighting as its base.
TEST_F(LoadingScreenFrameTest, ALevelRequestedFromTheFrontEndLightsItsTreesByTheOutdoorLighting) {
    Start("[State]\nStartupState=1\n[LevelSetup]\nStartLevel=\n");
    for (int frame = 0; frame < 3; ++frame) Tick();
    RequestLevelStart("Island");
    for (int frame = 0; frame < 120 && !IsLevelInPlay(); ++frame) Tick();
    ASSERT_TRUE(IsLevelInPlay());
    EXPECT_EQ(GetLoadingScreen().GetLoadResult(), 0);
    ASSERT_NE(GetTreeLighting(), nullptr);
    ASSERT_NE(GetGameSession()->GetOutdoorLighting(), nullptr);
    EXPECT_EQ(GetTreeLighting()->GetModifiedLighting(), GetGameSession()->GetOutdoorLighting());
}

TEST_F(LoadingScreenFrameTest, EachPumpOfALevelLoadDrawsTheFillingBarAndTheChangingHint) {
    // The front end first; then its request for a level.
    Start("[State]\nStartupState=1\n[LevelSetup]\nStartLevel=\n[Transitions]\nSecsBetweenLoadingHints=1\n");
    ASSERT_EQ(GetGameConfig()->CurrentState, &GameState);
    for (int frame = 0; frame < 3; ++frame) Tick();
    new TSlowReadClock;
    RequestLevelStart("Island");

    // The tick that reads the level draws frames of its own before the one
    // that ends it.
    const std::vector<TGraphicsCall>& calls = TGraphicsLog::Get().GetCalls();
    std::vector<TDrawnFrame> drawn;
    for (int frame = 0; frame < 120 && drawn.size() < 2; ++frame) {
        TGraphicsLog::Get().Clear();
        Tick();
        drawn = FramesOf(calls, 0, calls.size());
    }
    EXPECT_EQ(GetLoadingScreen().GetLoadResult(), 0);
    // From the first frame of the read the bar is up, until the read ends
    // and takes it down (the read then draws its scene without it).
    auto up = std::find_if(drawn.begin(), drawn.end(), [](const TDrawnFrame& f) { return f.mBarQuads.empty(); });
    std::vector<TDrawnFrame> loading(drawn.begin(), up);
    ASSERT_GE(loading.size(), 4u) << "a frame for each pump of the read";
    for (auto after = up; after != drawn.end(); ++after) EXPECT_TRUE(after->mBarQuads.empty());

    // Each frame shows the border at full width and the bar revealed from
    // the left as it fills, never going back.
    float last = -1.0f;
    std::set<int> hints;
    for (size_t i = 0; i < loading.size(); ++i) {
        const TDrawnFrame& frame = loading[i];
        ASSERT_EQ(frame.mBarQuads.size(), 2u) << "frame " << i;
        EXPECT_NEAR(FillOf(*frame.mBarQuads[0]), 1.0f, 1e-4f) << "frame " << i;
        float fill = FillOf(*frame.mBarQuads[1]);
        EXPECT_NEAR(RightUOf(*frame.mBarQuads[1]), fill, 1e-3f) << "frame " << i << ": cropped, not stretched";
        EXPECT_GE(fill, last) << "frame " << i;
        last = fill;
        EXPECT_GT(frame.mHintQuads, 0) << "frame " << i;
        hints.insert(frame.mHintQuads);
    }
    EXPECT_NEAR(FillOf(*loading.front().mBarQuads[1]), 0.0f, 1e-4f) << "the first stage has only begun";
    EXPECT_GT(last, 0.2f);
    EXPECT_GT(hints.size(), 1u) << "the hints advance while the level is read";

    // Once the load is over the bar is drawn no more.
    TGraphicsLog::Get().Clear();
    Tick();
    for (const TDrawnFrame& frame : FramesOf(calls, 0, calls.size())) EXPECT_TRUE(frame.mBarQuads.empty());
}

} // namespace
