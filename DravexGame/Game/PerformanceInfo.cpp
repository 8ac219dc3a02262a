/*
 * Shows one of two pages of text over a level in play: timing and memory figures, or the game
 * date, the cursor and the entity under it. Process runs each frame, builds the lines when a page
 * is first wanted, fills the chosen page and takes the lines down when neither is wanted or the
 * level ends. The timing page collects its counters once into TPageFigures, so the screen and the
 * log row agree. Previous totals, the last page's time and the log stay at file level between
 * frames. Two console commands for cache sizes are also made here.
 */
#include "DravexGame/Game/PerformanceInfo.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/System/ConsoleArguments.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "Middleware/Granny/Granny.h"
#include "Middleware/Granny/GrannyStats.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/RenderStats.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/ScreenText.h"
#include "Middleware/TarnGraphics/SpriteFactoryBase.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/General/LibAllocator.h"

#include <vector>

namespace {

TCVar<bool> DF_FPS("DF_FPS", "Enables display of timing information, including frames per second.", false);
TCVar<bool> DF_ShowInfo("DF_ShowInfo", "Enables display of miscellaneous information.", false);
TCVar<bool> DF_PerfLog("DF_PerfLog", "starts logging performance info to the temp folder's PerfLog.csv", false);

constexpr float kLineSpacing = 0.03f;
constexpr double kMegabyte = 1048576.0;
constexpr int kSlowStatisticsPeriod = 101;
constexpr int kFixedAllocationCount = 123456;
constexpr uint32_t kWithinLimits = 0xFF00FF00u;
constexpr uint32_t kOverLimits = 0xFFFF0000u;

// Owns its texts: BuildLines makes them and ReleaseLines deletes them. An empty vector means that
// no page is built.
std::vector<TText*> g_Lines;
// The level's screen layer the lines were shown in (null outside a level:
// the page is then kept but not drawn).
T2DWorld* g_LinesWorld = nullptr;

// Timing-page state.
granny_system_clock g_LastPage;
// While false, g_LastPage holds no usable time and the frame time is given as 0.
bool g_HaveLastPage = false;
int g_SlowRefresh = 0;
double g_GrannyMemory = 0.0;
double g_FreeVideoMemory = 0.0;
// The running totals as the last timing page saw them. A page shows the difference: 5000 before
// and 5320 now make 320 sprites.
int32_t g_LastSpritesDrawn = 0;
int32_t g_LastSpritesIssued = 0;
float g_OverlayTime = 0.0f; // this task's last frame

// The performance log: opened on first use, never reopened while the
// program runs (an open that failed stays failed), closed at exit.
struct TPerformanceLog {
    TRealFile File;
    TAsciiOutFilter Filter;
    bool Tried = false;
    bool Open = false;

    // g_Log is a file-level object, so this runs at normal program exit and closes a log still
    // open.
    ~TPerformanceLog() { Close(); }
    void Close() {
        if (Open) {
            // The filter is closed before the file, because it sits on top of it and writes
            // through it.
            Filter.CloseLayer();
            File.Close();
        }
        Open = false;
        // With Tried cleared as well, a later WriteLogRow opens the file anew and writes the
        // column labels again.
        Tried = false;
    }
} g_Log;

float Seconds(const granny_system_clock& from, const granny_system_clock& to) {
    return GrannyGetSecondsElapsed(&from, &to);
}

void SetLine(int index, const TString& text) {
    // An index outside the built lines is ignored, so the page code can set a line without
    // checking how many there are.
    if (index >= 0 && index < int(g_Lines.size())) g_Lines[size_t(index)]->SetText(text.GetData());
}

void SetTimeLine(int index, const char* label, float seconds) {
    // Times are held in seconds and shown in milliseconds: 0.0167 becomes 16.70ms.
    SetLine(index, TString().SPrintf("%s: %4.2fms", label, double(seconds) * 1000.0));
}

// --- Building and taking down ---

void BuildLines() {
    TFont* font = TFont::ImportFont("Arial14.fnt");
    g_LinesWorld = ScreenSpriteLayer;
    for (int i = 0; i < kPerformanceLineCount; ++i) {
        g_Lines.push_back(new TText(font, "---", TVector2(0.0f, kLineSpacing * float(i))));
        if (g_LinesWorld) g_LinesWorld->AddObject(g_Lines.back());
    }
    // Gives back the reference that ImportFont returned, now that the lines are made; a font that
    // could not be imported is null and has none.
    if (font) font->ReleaseRef();
    GrannyResetCounters();
    GrannyResetCounterPeaks();
}

void ReleaseLines() {
    // A layer the level has since torn down took its objects' places with it.
    T2DWorld* world = g_LinesWorld == ScreenSpriteLayer ? g_LinesWorld : nullptr;
    for (TText* line : g_Lines) {
        // The line leaves the layer before it is deleted, or the layer would keep a pointer to a
        // dead object.
        if (world) world->RemoveObject(line);
        delete line;
    }
    g_Lines.clear();
    g_LinesWorld = nullptr;
}

// --- The information page ---

void DrawInfoPage() {
    // While the game is being torn down the lines keep their last text, and the session and its
    // controller are not touched.
    if (GetGameConfig() && GetGameConfig()->GameTeardown) return;
    const TDate& date = GetGameClock().GetDate();
    SetLine(0, date.Format("%A the %d of %B, %Y"));
    SetLine(1, date.Format("%H:%M:%S"));
    TWorldGuiController* controller = GetGameSession()->GetGuiController();
    // Null stands both for a missing controller and for a cursor that hits no point of the world;
    // the page shows the same text for either.
    const TVector3* point = controller ? controller->UpdateCursorPick() : nullptr;
    if (point)
        SetLine(2, TString().SPrintf("Cursor World Position = (%.2f, %.2f, %.2f)", double(point->x), double(point->y),
                                     double(point->z)));
    else
        SetLine(2, TString("Cursor World Position = outside game"));
    TEntity* entity = controller ? controller->GetEntityUnderCursor() : nullptr;
    if (!entity) {
        SetLine(3, TString("Entity: none under cursor"));
        return;
    }
    const TVector3& at = entity->GetPosition();
    TEntityDescription* description = entity->GetDescription();
    // An entity without a description is shown with Desc 0.
    SetLine(3,
            TString().SPrintf("Entity: %s (ID: %d, Desc: %d) at (%.2f, %.2f, %.2f)", entity->GetDebugName().GetData(),
                              int(entity->GetEntityID()), description ? int(description->GetDescriptionID()) : 0,
                              double(at.x), double(at.y), double(at.z)));
}

// --- The timing page ---

struct TPageFigures {
    // Seconds between this page and the one before; 0 on the first page after Initialise.
    float FrameTime = 0.0f;
    float Tick = 0.0f;
    float StateFrame = 0.0f;
    float Audio = 0.0f;
    TDravexGame::TFrameTimes Game;
    int32_t SpriteCalls = 0;
    int32_t GeometryCalls = 0;
    int32_t SpritesDrawn = 0;
    int32_t SpritesIssued = 0;
    TParticleStats Particles;
    TParticleStats ParticleLimits;
};

// Walks Granny's whole list of allocations, so the cost grows with the number of live blocks. That
// is why DrawMemoryLines does not call it for every page.
double GrannyAllocatedBytes() {
    double total = 0.0;
    for (granny_allocation_header* at = GrannyAllocationsBegin(); at != GrannyAllocationsEnd();
         at = GrannyNextAllocation(at)) {
        granny_allocation_information information;
        GrannyGetAllocationInformation(at, &information);
        total += information.ActualSize;
    }
    return total;
}

void DrawMemoryLines() {
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    // Counts the physical memory in use by the whole machine, not by this program alone.
    const double inUse = double(status.dwTotalPhys - status.dwAvailPhys);
    // The growth since start-up is worked out in double, so it can go below zero when other
    // programs have freed memory: 2900 MB now against 3000 MB at the start shows -100.
    SetLine(11, TString().SPrintf("Physical Mem: %4.2f / %4.2f MB [%4.2f MB since startup]", inUse / kMegabyte,
                                  double(status.dwTotalPhys) / kMegabyte,
                                  (inUse - double(TGameApplication::GetStartupMemoryInUse())) / kMegabyte));
    TLibAllocator& allocator = GetAllocatorInstance();
    SetLine(12, TString().SPrintf(
                    "LibAllocator: %4.2fMB [all %4.2fMB] (tex: %4.2fMB) #allocs=%d, this frame=%d",
                    double(allocator.GetTotalAlloc()) / kMegabyte, double(allocator.GetMemoryFootprint()) / kMegabyte,
                    double(TTexture::m_TotalTextureSysMem) / kMegabyte, kFixedAllocationCount, kFixedAllocationCount));
    // Initialise sets the counter to 0, so the first page reads fresh values; later pages reuse
    // the stored ones until it comes round again.
    if (g_SlowRefresh == 0) {
        g_GrannyMemory = GrannyAllocatedBytes();
        g_FreeVideoMemory = double(TDeviceMemory::GetAvailableTextureMem());
    }
    // Runs from 0 to 100 and back to 0, so the two slow figures are read on one page in 101.
    g_SlowRefresh = (g_SlowRefresh + 1) % kSlowStatisticsPeriod;
    SetLine(13, TString().SPrintf("GrannyMem: %4.2fMB (%fMB anim cache), VB&IB Mem: %4.2fMB (%d VBs), VideoMem "
                                  "Free: %4.2fMB",
                                  g_GrannyMemory / kMegabyte, double(GetAnimationCacheFootprint()) / kMegabyte,
                                  double(TBaseVertexBuffer::ms_TotalMemory) / kMegabyte,
                                  int(TBaseVertexBuffer::ms_BufferCount), g_FreeVideoMemory / kMegabyte));
}

// The share of issued sprites that were not drawn, in percent: 200 issued and 150 drawn give 25.
// With none issued it answers 0 and avoids a division by zero.
double Culled(double drawn, double issued) { return issued > 0.0 ? (issued - drawn) * 100.0 / issued : 0.0; }

void DrawSpriteAndParticleLines(const TPageFigures& f) {
    // The averages cover all frames counted so far, not a recent stretch; a counter still at 0 is
    // taken as 1 to keep the division valid.
    const double frames = TScreen::GetFrameCounter() > 0 ? double(TScreen::GetFrameCounter()) : 1.0;
    const double drawn = double(TBaseSpriteFactory::ms_iTotalSpritesDrawn) / frames;
    const double issued = double(TBaseSpriteFactory::ms_iTotalSpritesIssued) / frames;
    SetLine(14, TString().SPrintf("Sprites,Avg: D:%3.f I:%3.f C:%3.f%%", drawn, issued, Culled(drawn, issued)));
    SetLine(15, TString().SPrintf("Sprites,Frame: D:%d I:%d C:%3.f%%", int(f.SpritesDrawn), int(f.SpritesIssued),
                                  Culled(f.SpritesDrawn, f.SpritesIssued)));
    const TParticleStats& p = f.Particles;
    const TParticleStats& limit = f.ParticleLimits;
    SetLine(16, TString().SPrintf("Particles: P#:%05d/%05d D#:%05d/%05d I#:%05d/%05d Dt:%4.1f/%4.1fms SA:%5.2f/%5.2f",
                                  int(p.Particles), int(limit.Particles), int(p.SpritesDrawn), int(limit.SpritesDrawn),
                                  int(p.SpritesIssued), int(limit.SpritesIssued), double(p.DrawTime) * 1000.0,
                                  double(limit.DrawTime) * 1000.0, double(p.ScreenArea), double(limit.ScreenArea)));
    // One figure above its limit is enough to change the colour; a figure equal to its limit still
    // counts as within.
    const bool over = p.Particles > limit.Particles || p.SpritesDrawn > limit.SpritesDrawn ||
                      p.SpritesIssued > limit.SpritesIssued || p.DrawTime > limit.DrawTime ||
                      p.ScreenArea > limit.ScreenArea;
    // This reaches into the vector without SetLine's range test, so it needs its own.
    if (g_Lines.size() > 16) g_Lines[16]->SetColour(over ? kOverLimits : kWithinLimits);
}

TPageFigures GatherFigures() {
    TPageFigures f;
    granny_system_clock now;
    GrannyGetSystemSeconds(&now);
    // Must be worked out before g_LastPage is overwritten, or the difference would be 0.
    f.FrameTime = g_HaveLastPage ? Seconds(g_LastPage, now) : 0.0f;
    g_LastPage = now;
    g_HaveLastPage = true;
    if (TGameApplication* application = GetGameApplication()) {
        f.Tick = application->GetTickTimes().Tick;
        f.StateFrame = application->GetTickTimes().StateFrame;
        f.Audio = application->GetTickTimes().Audio;
    }
    // With no framework or no game the game's times stay at their defaults.
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework())
        if (framework->GetGame()) f.Game = framework->GetGame()->GetFrameTimes();
    // The draw call counts are taken as they stand, while the sprite counters below keep growing
    // and need the last page's totals subtracted.
    f.SpriteCalls = TSimpleVertexBuffer::ms_iDrawCallCount;
    f.GeometryCalls = TFlexibleVertexBuffer::ms_iDrawCallCount;
    f.SpritesDrawn = TBaseSpriteFactory::ms_iTotalSpritesDrawn - g_LastSpritesDrawn;
    f.SpritesIssued = TBaseSpriteFactory::ms_iTotalSpritesIssued - g_LastSpritesIssued;
    g_LastSpritesDrawn = TBaseSpriteFactory::ms_iTotalSpritesDrawn;
    g_LastSpritesIssued = TBaseSpriteFactory::ms_iTotalSpritesIssued;
    // Without a particle manager both sets of figures keep their defaults.
    if (ParticleSystemManager) {
        f.Particles = ParticleSystemManager->m_Totals;
        f.ParticleLimits = ParticleSystemManager->m_Limits;
    }
    return f;
}

void WriteLogRow(const TPageFigures& f) {
    if (!g_Log.Tried) {
        // Set before the attempt, so a file that cannot be opened is not tried again on every
        // frame.
        g_Log.Tried = true;
        g_Log.Open = g_Log.File.Open(TFileObj::TFileName(GetPerformanceLogPath().c_str()), 4);
        if (!g_Log.Open) return;
        g_Log.Filter.Open(&g_Log.File);
        // The labels are written once per opening. Their order must match the row array below,
        // because nothing else ties a value to its column.
        for (const char* label :
             {"FrameTime/ms/10, ", "RenderTime/ms/10, ", "Sprite DIP count/10, ", "Geometry DIP count/100, ",
              "GameModeProcessTime/ms, ", "EntityFrameTime/ms, ", "SFXFrameTime/ms, ", "SpritesDrawn/100, ",
              "SpritesIssued/100, ", "Particles/100, ", "ParticleDrawTime, ", "ParticleScreenArea/5\n"})
            g_Log.Filter.SPrintf("%s", label);
    }
    if (!g_Log.Open) return;
    // Each value is scaled as its label says, so that all the columns chart at a similar size: a
    // frame of 0.0167 s becomes 1.67 under ms/10, and 350 sprite calls become 35.
    const double row[12] = {f.FrameTime * 100.0,           f.Tick * 100.0,
                            f.SpriteCalls * 0.1,           f.GeometryCalls * 0.01,
                            f.StateFrame * 1000.0,         f.Game.Entities * 1000.0,
                            f.Game.Effects * 1000.0,       f.SpritesDrawn * 0.01,
                            f.SpritesIssued * 0.01,        f.Particles.Particles * 0.01,
                            f.Particles.DrawTime * 1000.0, f.Particles.ScreenArea * 0.2};
    // The first eleven values end with a comma and the twelfth with a line break, which closes the
    // row.
    for (int i = 0; i < 12; ++i) g_Log.Filter.SPrintf(i < 11 ? "%f, " : "%f\n", row[i]);
    // Flushed after each row, so finished rows do not wait in the filter for the log to be closed.
    g_Log.Filter.Flush();
}

void DrawTimingPage() {
    const TPageFigures f = GatherFigures();
    // The first page has no frame time and shows 0 FPS instead of dividing by zero; 0.02 s gives
    // 50.0.
    const double fps = f.FrameTime > 0.0f ? 1.0 / double(f.FrameTime) : 0.0;
    SetLine(0, TString().SPrintf("FPS: %3.1f  (%4.2fms)", fps, double(f.FrameTime) * 1000.0));
    SetTimeLine(1, "AdvanceFrame", f.Tick);
    SetTimeLine(2, "  EndFrame", GetEndFrameTime());
    SetLine(3, TString().SPrintf(" *DIPs/frame: %d (s:%d+f:%d) TexEvict=%d Uploads=%d",
                                 int(f.SpriteCalls + f.GeometryCalls), int(f.SpriteCalls), int(f.GeometryCalls),
                                 int(TTexManager::ms_iEvictionsThisFrame), int(TTexManager::ms_iUploadsThisFrame)));
    SetTimeLine(4, "MainLoop", f.StateFrame);
    SetTimeLine(5, "  DynamicTasks", f.Game.DynamicTasks);
    SetTimeLine(6, "  Sound Poll", f.Audio);
    SetTimeLine(7, "  GUI Process", f.Game.Gui);
    SetTimeLine(8, "  Entity Process", f.Game.Entities);
    SetTimeLine(9, "  Special Effects", f.Game.Effects);
    // The time for this page is not known until Process ends, so the line shows the value stored
    // by the previous frame.
    SetTimeLine(10, "  ShowTHESEStats", g_OverlayTime);
    DrawMemoryLines();
    DrawSpriteAndParticleLines(f);
    // Rows are written from the timing page only, so DF_PerfLog has no effect unless DF_FPS is on
    // and a level is in play.
    if (DF_PerfLog) WriteLogRow(f);
}

// --- Cache sizes ---

// The size argument in K; nothing for a size that is not above 0.
bool ReadCacheSize(const TCCmd::TText& arguments, uint32_t& bytes) {
    // A size of 64 gives 65536 bytes. On false, bytes is left as it was and the commands below
    // change nothing.
    const int kilobytes = FirstArgument(arguments).GetInteger();
    if (kilobytes <= 0) return false;
    bytes = uint32_t(kilobytes) * 1024u;
    return true;
}

void AnimCacheSize(const TCCmd::TText& arguments) {
    uint32_t bytes = 0;
    if (ReadCacheSize(arguments, bytes)) TAnimationCacheNode::SetAnimationCacheSize(bytes);
}

void CacheSize(const TCCmd::TText& arguments) {
    uint32_t bytes = 0;
    if (ReadCacheSize(arguments, bytes)) GetCacheManager().SetSize(bytes);
}

TGameCommand AnimCacheSizeCommand("AnimCacheSize", "Sets the size (in K) of the anim cache", AnimCacheSize);
TGameCommand CacheSizeCommand("CacheSize", "Sets the size (in K) of the main cache", CacheSize);

} // namespace

// Null for an index out of range or when no lines are built. The pointer is good only until
// ReleaseLines deletes the line.
const TText* GetPerformanceLine(int index) {
    return index >= 0 && index < int(g_Lines.size()) ? g_Lines[size_t(index)] : nullptr;
}

std::string GetPerformanceLogPath() {
    std::string path = TConfigInfo::Config ? TConfigInfo::Config->m_DebugOutputPath.GetData() : "../temp/";
    // Adds a separator only where one is missing: a path of logs becomes logs/PerfLog.csv, and one
    // that already ends in either kind of slash is left alone. An empty path gives the bare file
    // name, in the current directory.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + "PerfLog.csv";
}

void ClosePerformanceLog() { g_Log.Close(); }

// --- The root task ---

void TPerformanceInfo::Initialise() {
    if (g_Lines.empty()) BuildLines();
    // Forgets the last page's time, or the first page would count the whole while the overlay was
    // hidden as one long frame.
    g_HaveLastPage = false;
    g_SlowRefresh = 0;
    TInitialisation::Initialise();
}

void TPerformanceInfo::Uninitialise() {
    ReleaseLines();
    TInitialisation::Uninitialise();
}

void TPerformanceInfo::Process() {
    granny_system_clock start;
    GrannyGetSystemSeconds(&start);
    // A page needs a level in play. When the level ends with a switch still on, the branch below
    // takes the lines down, and the next level builds them again in its own layer.
    if ((DF_FPS || DF_ShowInfo) && IsLevelInPlay()) {
        if (!IsInitialised()) Initialise();
        if (DF_FPS) {
            // When both switches are on, the timing page wins and turns the other one off, so
            // switching DF_FPS off later hides the overlay instead of revealing the information
            // page.
            DF_ShowInfo = false;
            DrawTimingPage();
        } else {
            DF_FPS = false;
            DrawInfoPage();
        }
    } else if (IsInitialised()) {
        Uninitialise();
    }
    granny_system_clock end;
    GrannyGetSystemSeconds(&end);
    // Covers building or releasing the lines as well as filling them, so the frame that first
    // shows a page can read higher than those after it.
    g_OverlayTime = Seconds(start, end);
}
