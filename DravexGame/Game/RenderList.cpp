/*
 * Keeps a sorted list of 2D and 3D worlds and draws the visible ones once per RenderFrame call. An
 * entry pairs an untyped pointer with a function that casts it back, so both kinds of world share
 * one list without a common base. The same pointer is the key by which the other functions find an
 * entry. Between frames, file-wide variables hold the clear colour, the measured times and the
 * moment the last frame ended, from which the optional limiter works out its wait.
 */
#include "DravexGame/Game/RenderList.h"

#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/System/GameConsole.h"
#include "Middleware/Granny/Granny.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Platform/Win32/windows.h"

#include <cstdlib>
#include <list>

namespace {

struct TRenderEntry {
    const void* World;
    void (*Render)(const void* world);
    float Order;
    bool Visible;
    // Starts false for a newly added world, so a world that is removed and added again has to be
    // marked again.
    bool EveryMode = false;
};

constexpr float kFrameLimit = 0.023809524f; // 1/42 s
constexpr unsigned long kLowestDetail = 8;

std::list<TRenderEntry>& RenderList() {
    // Built on first use, so code that runs during static initialisation can already add a world.
    static std::list<TRenderEntry> list;
    return list;
}

uint32_t g_ClearColour = 0;
// The moment the last frame ended; the limiter measures its wait from here.
granny_system_clock g_LimiterStamp;
bool g_LimiterStarted = false;
float g_WorldRenderTime = 0.0f;
float g_EndFrameTime = 0.0f;
TFrameSleepFunction g_Sleep = Sleep;

TCVar<bool> DF_FrameLimiter("DF_FrameLimiter", "Enables limiting of the frame rate of the game.", false);

void SetTextureDetailLevel(const TCCmd::TText& arguments) {
    const char* text = arguments.GetData() ? arguments.GetData() : "";
    char* end = nullptr;
    unsigned long level = std::strtoul(text, &end, 10);
    // Text without a leading number leaves end at the start and is refused. "-1" wraps round to a
    // huge unsigned value and is refused by the range check, while "8" is the last level accepted.
    if (end == text || level > kLowestDetail) {
        ConsolePrint("Invalid detail level");
        return;
    }
    TTexManager::SetDefaultMaxMipLevel(uint32_t(level));
    ConsolePrint("Detail level set.");
}

TGameCommand SetTextureDetailLevelCommand(
    "SetTextureDetailLevel",
    "Sets the texture detail level (0=highest, 8=lowest). Syntax: SetTextureDetailLevel <DetailLevel>",
    SetTextureDetailLevel);

std::list<TRenderEntry>::iterator Find(const void* world) {
    std::list<TRenderEntry>& list = RenderList();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->World == world) return it;
    return list.end();
}

void Add(const void* world, void (*render)(const void*), float order) {
    std::list<TRenderEntry>& list = RenderList();
    auto at = list.begin();
    while (at != list.end() && at->Order < order) ++at;
    // Among equal orders the newest goes first and is drawn beneath the older ones. Adding 3.0 to
    // 1.0, 3.0, 5.0 puts it straight after 1.0.
    list.insert(at, {world, render, order, true, false});
}

float SecondsSince(const granny_system_clock& start) {
    granny_system_clock now;
    GrannyGetSystemSeconds(&now);
    return GrannyGetSecondsElapsed(&start, &now);
}

} // namespace

void AddRenderWorld(T2DWorld* world, float order) {
    Add(
        world, [](const void* w) { static_cast<T2DWorld*>(const_cast<void*>(w))->Render(); }, order);
}

void AddRenderWorld(T3DWorld* world, float order) {
    Add(
        world, [](const void* w) { static_cast<T3DWorld*>(const_cast<void*>(w))->Render(); }, order);
}

bool RemoveRenderWorld(const void* world) {
    auto it = Find(world);
    if (it == RenderList().end()) return false;
    RenderList().erase(it);
    return true;
}

bool FindRenderWorld(const void* world) { return Find(world) != RenderList().end(); }

bool IsRenderWorldVisible(const void* world) {
    auto it = Find(world);
    return it != RenderList().end() && it->Visible;
}

void SetRenderWorldVisible(const void* world, bool visible) {
    auto it = Find(world);
    if (it != RenderList().end()) it->Visible = visible;
}

void KeepRenderWorldInEveryMode(const void* world) {
    auto it = Find(world);
    if (it != RenderList().end()) it->EveryMode = true;
}

bool IsRenderWorldInEveryMode(const void* world) {
    auto it = Find(world);
    return it != RenderList().end() && it->EveryMode;
}

int CountRenderWorlds() { return int(RenderList().size()); }

const void* GetRenderWorld(int index) {
    auto it = RenderList().begin();
    for (int i = 0; i < index && it != RenderList().end(); ++i) ++it;
    // An index past the end stops the walk at the end and gives null.
    return it != RenderList().end() ? it->World : nullptr;
}

bool RenderFrame() {
    if (!TScreen::StartFrame(true, true, g_ClearColour)) {
        // No world will draw in this frame, so the dynamic buffers are flushed here. The limiter's
        // stamp stays as the last finished frame left it.
        TDynamicVBMgr::Get().FlushAll();
        return false;
    }
    // Copied: a world may add or remove worlds while it renders.
    std::list<TRenderEntry> entries = RenderList();
    for (const TRenderEntry& entry : entries) {
        // The flag comes from the copy, so a world hidden, shown or added during this loop changes
        // the picture from the next frame on.
        if (!entry.Visible) continue;
        granny_system_clock start;
        GrannyGetSystemSeconds(&start);
        entry.Render(entry.World);
        g_WorldRenderTime = SecondsSince(start);
    }
    // The first frame has no earlier end to measure from, so it starts the clock here and, with
    // the limiter on, waits the full 1/42 s.
    if (!g_LimiterStarted) {
        GrannyGetSystemSeconds(&g_LimiterStamp);
        g_LimiterStarted = true;
    }
    // Waits in steps of 1 ms until about 23.8 ms have passed since the last frame's end. If 10 ms
    // are already used, about 14 ms remain; a slower frame does not wait.
    if (DF_FrameLimiter.Value())
        while (SecondsSince(g_LimiterStamp) < kFrameLimit) g_Sleep(1);
    PurgeRetainedAnimations(); // the retained animations no longer needed
    granny_system_clock endStart;
    GrannyGetSystemSeconds(&endStart);
    TScreen::EndFrame(true, true);
    g_EndFrameTime = SecondsSince(endStart);
    // Stamped after EndFrame, so the time spent there belongs to the frame just finished and the
    // limit holds from end to end.
    GrannyGetSystemSeconds(&g_LimiterStamp);
    return true;
}

void SetFrameClearColour(uint32_t colour) { g_ClearColour = colour; }
float GetEndFrameTime() { return g_EndFrameTime; }

// A null function restores the system's Sleep.
void SetFrameLimiterSleep(TFrameSleepFunction sleep) { g_Sleep = sleep ? sleep : Sleep; }
