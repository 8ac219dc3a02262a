#include "fuzz/Game/PlayedGame.h"

#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/PopulationTable.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Runtime/Task.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz::game {

namespace {
// The game time each input starts at: one second.
constexpr int64_t kStartMicroseconds = 1000000;
constexpr uint32_t kRandomSeed = 5489u;
} // namespace

TPlayedGame::TPlayedGame(TStartup startup) : mScope(true, startup) {
    // The game's settings as a run without a configuration file has them;
    // the layouts folder stays the copy's.
    auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
    config->m_ResourcePath = "../Resource/";
    SetGameConfig(config);
    // Every input starts at one game time and one state of the random
    // generators, whatever the inputs before it played: a saved age read
    // back against another time is another game, and a finding replays alone.
    for (TGameTimer* timer : {&GetGameTimer(), &GetRealTimeTimer()}) {
        timer->SetTime(TTime(kStartMicroseconds));
        timer->ResetFrame();
    }
    GetGameRandom().SetSeed(kRandomSeed);
    EffectsRandom.SetSeed(kRandomSeed);
    CreateEffectMaterials();
    mTasks = new TTaskList;
    mTasks->AddChild(GetGameTaskManager());
    GetATNManager()->LoadATNData();
}

TPlayedGame::~TPlayedGame() {
    TearDownLevel();
    GetATNManager()->Shutdown();
    mTasks->RemoveChild(GetGameTaskManager());
    mTasks->Release();
    DestroyEffectMaterials();
    ReleaseGameConfig();
}

// What the game takes down when it leaves a level, in its order and under
// its teardown flag (what goes does no work of its own meanwhile: a wrecked
// object's effect leaves no scorch mark): the entities (and the script
// events that name them), the order manager, the effects, then every game
// task left.
void TPlayedGame::TearDownLevel() {
    TGameConfig* config = GetGameConfig();
    config->GameTeardown = true;
    SetLevelInPlay(false);
    GetATNManager()->ClearEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
    DestroyEffectResources();
    GetGameTaskManager()->DestroyAll();
    ClearPlanningQueue();
    config->GameTeardown = false;
}

int TPlayedGame::Load(const char* name) {
    TearDownLevel();
    CreateEffectResources(mTasks);
    ResetEntityIDCounter();
    LoadPopulationLimits();
    GetAgentBehaviours().Load();
    LoadWeakenData();
    CreateMinionOrderManager();
    const int code = mScope.Load(name);
    if (code != 0) return code;
    StartEffects();
    SetLevelInPlay(true);
    return 0;
}

int TPlayedGame::Save(const char* name) { return mScope.Save(name); }

// The game's frame (its game task's pass) on a held clock moved on by one
// fixed step a frame.
void TPlayedGame::Play(int frames) {
    TGameTimer& timer = GetGameTimer();
    if (timer.IsGamePaused()) timer.GameUnpause();
    if (timer.IsPlayerPaused()) timer.PlayerUnpause();
    TATNManager* scripts = GetATNManager();
    for (int frame = 0; frame < frames; ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(kFrameSeconds * 1e9));
        UpdateGameTimers();
        if (!scripts->IsPassOpen()) {
            GetGameClock().Update(timer.GetFrameStepSeconds());
            GetWorldGrid().Process();
            GetGameSession()->Process();
        }
        scripts->Process();
        // A pass an agent's action left open holds the world until it ends.
        if (scripts->IsPassOpen()) continue;
        if (TPlayer* player = GetGameSession()->GetLocalPlayer()) player->Process();
        ProcessEntities();
        AdvancePlanningQueue();
        mTasks->Process();
        UpdateEffectMaterials();
    }
}

namespace {

// False when the writer refuses the game (a level too wide to read back
// leaves nothing written); aborts when the game refuses what it wrote.
bool SaveAndReload(TPlayedGame& game, const char* name) {
    if (game.Save(name) != 0) return false;
    if (game.Load(name) != 0) {
        std::fprintf(stderr, "The game's own save %s does not load: %s\n", name, GetLayoutLoadFailure());
        std::abort();
    }
    return true;
}

} // namespace

void PlayAndReload(const char* name, int framesEachRound, TStartup startup) {
    TPlayedGame game(startup);
    if (game.Load(name) != 0) {
        // A replay by hand (DRAVEX_FUZZ_VERBOSE set) says why the input was
        // refused: a finding is met only past the load.
        if (std::getenv("DRAVEX_FUZZ_VERBOSE")) std::fprintf(stderr, "refused: %s\n", GetLayoutLoadFailure());
        return;
    }
    game.Play(framesEachRound);
    if (!SaveAndReload(game, "Saves/Fuzz1")) return;
    game.Play(framesEachRound);
    SaveAndReload(game, "Saves/Fuzz2");
}

} // namespace fuzz::game
