// The play and load runs of the play checks.
#include "tools/PlayCheck/PlayRun.h"

#include "tools/IslandGen/IslandGen.h"
#include "tools/PlayCheck/EffectsPassHold.h"
#include "tools/PlayCheck/Invariants.h"
#include "tools/PlayCheck/PlayDigest.h"
#include "tools/PlayCheck/RandomPlayer.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/DeleteRoomOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/EntityAction.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadSaveDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/MessageBar.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/GUI/MinionManagementScene.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/LevelLoading.h"
#include "DravexGame/Game/Program.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Visuals/SpecialEffects/RoomDeletionEffect.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/Entities/EntityClump.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "Platform/Win32/windows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace playcheck {

namespace {

namespace fs = std::filesystem;

// A level that has not come into play after this many frames has failed.
constexpr int kMostLoadingFrames = 5000;

// The debug lines that say the game met a fault: a level (or a save) that
// did not load. The sample data's own gaps ("Error in <file>: no image
// ...") are reported at every start and are not the play's.
bool IsFaultLine(const std::string& line) { return line.rfind("Loading the level failed", 0) == 0; }

// The level is in play and its load done (the loading screen finishes the
// load over frames after the level is in play), and no script pass holds
// the world.
bool IsLevelLoaded() { return IsLevelInPlay() && !GetLoadingScreen().IsBusy() && !GetATNManager()->IsPassOpen(); }

} // namespace

// The place the scripted input aims at is the middle of the entity's model's
// bounds in the level's world.

std::string PortableMove(const std::string& move, uint32_t firstNewID) {
    std::istringstream words(move);
    std::string action, more;
    long id = 0;
    if (!(words >> action >> id) || action != "point" || (words >> more) || id <= 0) return move;
    TEntity* entity = FindEntity(uint32_t(id));
    // No entity of this game has the ID (a replayed move aimed at one that
    // the recorded play made and this one did not): the point moves nothing
    // here, while the load, which numbers the entities it makes from its own
    // counter, may well have one under that ID. Nothing is left to play.
    if (!entity) return "";
    if (entity->ShouldSave() && entity->GetEntityID() < firstNewID) return move;
    // Over the world-map table the scripted input aims through the table's
    // camera, at a region's overlay and at any other entity's place, and a
    // place given for it is aimed at through that camera too.
    const TWorldMapTableScene* table = GetWorldMapTableScene();
    const bool onTable = table && table->IsActive();
    TVector3 point = entity->GetPosition();
    if (const TElementClump* clump = entity->GetClump();
        clump && (!onTable || entity->GetEntityType() == ET_WorldRegion)) {
        const TVector3 &low = clump->GetBoundsMin(), &high = clump->GetBoundsMax();
        point = TVector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
        point.Mul(clump->GetWorldTrans());
    }
    char text[96];
    std::snprintf(text, sizeof text, "point %.4f %.4f %.4f", double(point.x), double(point.y), double(point.z));
    return text;
}

namespace {

// A loaded character has no direct move and no route (neither is saved);
// its head action starts again when it says so (the moves), and its route
// is planned afresh. The saved branch's characters stop and start again the
// same way, in the order the load resolves the entities.
void RestartHeadMoves() {
    // A loaded game's planning queue holds only the restarted moves.
    ClearPlanningQueue();
    EntityHashTable.ForEach([](TEntity* entity) {
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (!character || character->IsDestroyed()) return;
        character->StopMoving();
        TCEntityAction* head = character->GetCurrentAction();
        if (head && head->RestartAfterLoad()) head->ResumeAfterLoad();
    });
}

void RebookDangerousTraps() {
    EntityHashTable.ForEach([](TEntity* entity) {
        if (auto* trap = dynamic_cast<TEntTrap*>(entity); trap && !trap->IsDestroyed()) trap->BookDangerSlots();
    });
}

// A loaded game's process list comes out of the load: the saved entities
// are made in the order the save writes them (the entity table's buckets in
// turn, each bucket's oldest first), each linked at the head of the list as
// it is made, and what the load makes afresh after them (the grid's pieces,
// the default rooms) is linked ahead of them. The saved branch's list is
// linked again in that order, so that both branches step their entities in
// one order (a spawn point and the arrival it lets out, say).
bool IsInProcessList(TEntity* entity) {
    return entity->GetPrevInProcessList() || entity->GetNextInProcessList() || GetProcessListHead() == entity;
}

// A structure under tarpaulins whose model does not play is not linked as
// it is made: its post-load step links it when it sets the tarpaulin up
// again, once every saved entity has been made.
bool IsLinkedByPostLoad(TEntity* entity) {
    auto* structure = dynamic_cast<TEntLargeScenery*>(entity);
    if (!structure || !structure->IsTarpaulinCreated()) return false;
    const TElementClump* clump = structure->GetClump();
    const TAnimationModel* model = clump ? clump->GetAnimationModel() : nullptr;
    return !(model && model->IsSetUpForPlaying());
}

void RelinkProcessListAsLoaded() {
    std::vector<TEntity*> saved, postLoaded, unsaved;
    for (uint32_t bucket = 0; bucket < EntityHashTable.GetBucketCount(); ++bucket) {
        std::vector<TEntity*> oldestFirst;
        for (auto* node = EntityHashTable.GetBucket(bucket); node; node = node->mNext)
            if (IsInProcessList(node->mObject)) oldestFirst.insert(oldestFirst.begin(), node->mObject);
        for (TEntity* entity : oldestFirst) {
            if (!entity->ShouldSave() || entity->IsDestroyed())
                unsaved.push_back(entity);
            else
                (IsLinkedByPostLoad(entity) ? postLoaded : saved).push_back(entity);
        }
    }
    for (const auto* list : {&saved, &postLoaded, &unsaved})
        for (TEntity* entity : *list) UnlinkProcessList(entity);
    for (const auto* list : {&saved, &postLoaded, &unsaved})
        for (TEntity* entity : *list) LinkProcessList(entity);
}

// The save writes an entity destroyed but still held, unless only the script
// events waiting for this frame's pass hold it (they are not saved).
bool IsWrittenBySave(TEntity* entity) {
    if (!entity->ShouldSave()) return false;
    if (!entity->IsDestroyed()) return true;
    int32_t held = 0;
    for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
        for (int i = 0; i < 2; ++i) held += event.GetContextEntity(i) == entity;
    return entity->GetRefCount() > held;
}

// The saved orders' IDs, in the order the save writes them: each record
// after its "MinionOrderType" line starts with the order's own lines, its
// "OrderID" among them.
std::vector<int32_t> SavedOrderIDs(TMinionOrderManager& manager) {
    TManagedFileBuf written;
    TAsciiOutFilter out;
    if (!written.Open(0x4, 0) || !out.Open(&written)) return {};
    manager.Save(out);
    out.CloseLayer();
    std::istringstream text(std::string(reinterpret_cast<const char*>(written.GetBuffer()), size_t(written.Length())));
    std::vector<int32_t> ids;
    bool inRecord = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("MinionOrderType=", 0) == 0) {
            inRecord = true;
        } else if (inRecord && line.rfind("OrderID=", 0) == 0) {
            ids.push_back(std::atoi(line.c_str() + 8));
            inRecord = false;
        }
    }
    return ids;
}

// A load numbers the orders afresh before their records name their saved
// IDs: the new manager's standing orders take the first IDs and are
// cancelled, each order read is made with the next free ID, and its saved
// ID then raises the next ID past it only when it is not above it already.
// The next ID itself is not saved, and a new order's ID picks its registry
// bucket, whose order the tick's tie-breaking draws follow.
void RestartNextOrderID() {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    int32_t next = 1 + kStandingOrderCount;
    std::set<int32_t> taken;
    for (int32_t saved : SavedOrderIDs(*manager)) {
        while (taken.count(next)) ++next;
        ++next;
        taken.insert(saved);
        if (next <= saved) next = saved + 1;
    }
    manager->SetNextOrderID(next);
}

// Moves by frame, played one frame ahead through the scripted input.
using TMoveQueue = std::multimap<int, std::string>;
// The first and last frame of each move of the random player: a file it
// wrote marks them with "# move <first> <last>".
using TMoveSpans = std::vector<std::pair<int, int>>;

TMoveQueue ReadMoves(const std::string& path, TMoveSpans& spans) {
    TMoveQueue moves;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int frame = 0;
        if (line.rfind("# move ", 0) == 0) {
            std::istringstream span(line.substr(7));
            int first = 0, last = 0;
            if (span >> first >> last) spans.emplace_back(first, last);
            continue;
        }
        if (line.empty() || line[0] == '#' || !(words >> frame)) continue;
        std::string action;
        std::getline(words >> std::ws, action);
        moves.emplace(frame, action);
    }
    return moves;
}

// Both branches start from the same view: no screen over the world, nothing
// selected, the camera on the avatar and the mouse in the middle, so that
// the same input meets the same interface.
void AlignInterface() {
    CanSaveGame(true);
    // A loaded game starts in the in-game state alone: a screen's state left
    // over it would make the next key that toggles the screen close it
    // rather than open it.
    if (TWorldGuiController* controller = GetGameGuiController())
        for (int index = 0; index <= controller->GetTopUIStateIndex(); ++index)
            if (controller->GetUIState(index) == &GetDefaultUIState()) {
                controller->PopToUIState(&GetDefaultUIState());
                break;
            }
    if (auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
        controller->SetViewMode(TGameGuiController::ViewWorld);
    AlignWorldMapTableAsLoaded();
    if (TSelectionManager* selection = GetSelectionManager()) {
        selection->DeselectAll();
        selection->ClearHover();
    }
    GetGameCamera().FocusOnAvatar();
    SetGameMousePosition(TVector2(0.5f, 0.5f));
    // The quarter turn the next placement (or move) of an object takes is
    // the controller's, which opens with none and is not saved: a loaded
    // game places with none until the player turns it.
    if (TWorldGuiController* controller = GetGameGuiController()) controller->SetPlacementRotation(0);
}

// Saves through the game's save request as its frame would: the request,
// the frame that shows the saving alert, the frame that writes. False
// (the request dropped) when the game may not be saved now.
bool SaveThroughRequest(const std::string& name) {
    RequestSave(name.c_str());
    UpdateRequestedSave();
    UpdateRequestedSave();
    if (!GetPendingSaveName().IsEmpty()) {
        CancelPendingSave();
        return false;
    }
    return GetLastSaveFailure() == 0;
}

} // namespace

// The layout folder is also the save folder, and a quick load takes its
// newest file (by its write time, to the second). A play run finds it as a
// player who has just started the level would, and both branches as a
// player who has just loaded the branch's save would: with no quick or auto
// save of an earlier run (nor of the play run after the branch point), and
// the layout just started or loaded the newest, so that a quick load before
// any save starts that layout again in either branch rather than another
// layout of the folder (one that names no avatar cannot be saved again, and
// the run's branch points would never come). The layout is dated a little
// in the past and the other files before it, in their order: a save the
// run writes later is then the newest in any second the machine's speed
// puts it in (a layout dated ahead of the clock would stay the newest over
// a quick save written in the same second, and not over one written a
// second later, so a quick load would load one or the other by the speed).
void FreshenSaveFolder(const std::string& layout) {
    DeleteSaveGame(GetQuickSaveName().GetData());
    const TGameConfig* config = GetGameConfig();
    for (int slot = 1; slot <= std::max(1, config ? config->NumberOfAutoSaves : 3); ++slot)
        DeleteSaveGame(GetAutoSaveName(slot).GetData());
    std::error_code failed;
    const fs::path folder(Win32ResolvePath(GetSaveFolder().GetData()));
    const fs::path own = folder / (layout + ".lay");
    if (!fs::exists(own, failed)) return;
    const fs::file_time_type dated = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    std::vector<std::pair<fs::path, fs::file_time_type>> others;
    fs::file_time_type newest = fs::file_time_type::min();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed))
        if (entry.is_regular_file() && entry.path() != own) {
            others.emplace_back(entry.path(), fs::last_write_time(entry.path(), failed));
            newest = std::max(newest, others.back().second);
        }
    // Save times are told apart to the second.
    const fs::file_time_type latest = dated - std::chrono::seconds(1);
    if (!others.empty() && newest > latest)
        for (const auto& [path, time] : others) fs::last_write_time(path, time - (newest - latest), failed);
    fs::last_write_time(own, dated, failed);
}

namespace {

constexpr const char* kAvatarDead = "the avatar is dead";

// The branch a run is writing: its digest and its moves, frames counted
// from the branch point.
struct TBranch {
    int mStart = 0;
    uint32_t mFirstNewID = 0;
    std::set<uint32_t> mKept; // the entities the branch's save wrote
    bool mReloading = false;  // a load within the branch (a quick load) has emptied the world
    std::ofstream mDigest;
    std::ofstream mMoves;
};

class TRun {
public:
    explicit TRun(const TRunOptions& options) : mOptions(options), mPlayer(options.mSeed, options.mFrames) {
        if (!options.mMovesIn.empty()) {
            mMoves = ReadMoves(options.mMovesIn, mMoveSpans);
            mReplaying = true;
            if (!mMoves.empty()) mLastReplayedMove = mMoves.rbegin()->first;
        }
        if (!options.mMovesOut.empty()) mMovesOut.open(options.mMovesOut);
        if (mMovesOut) mMovesOut << "# seed " << options.mSeed << " level " << options.mLevel << '\n';
    }

    // The frame observer; false ends the run.
    bool Frame(int frame) {
        islandgen::StepHeldClock(frame);
        if (mPlayFrame < 0) {
            if (!mOptions.mLoadSave.empty() && !IsLevelInPlay()) ChooseSaveOnLoadScreen(frame);
            // A loaded game's branch starts once the loading screen is done,
            // before the frame that enters game mode and starts the clock.
            if (!IsLevelLoaded()) return frame < kMostLoadingFrames && !*GetLevelLoadFailure();
            mPlayFrame = 0;
            if (!mOptions.mLoadSave.empty())
                StartLoadedBranch();
            else
                FreshenSaveFolder(mOptions.mLevel);
            if (mOptions.mLoadSave.empty() && !mReplaying) BringInTheWorldMap();
        } else {
            ++mPlayFrame;
        }
        // PLAYCHECK_TRACE marks the frames in the debug output (with
        // DRAVEX_DEBUG_STDERR it goes to standard error).
        if (std::getenv("PLAYCHECK_TRACE")) TracewellDebugPrintf("=== play frame %d\n", mPlayFrame);
        if (mBranch) WriteBranchFrame();
        CheckInvariants();
        NoteAvatarDeath();
        NotePause();
        if (!mBranch && mOptions.mLoadSave.empty() && mNextBranch < mOptions.mBranchAt.size() &&
            mPlayFrame >= mOptions.mBranchAt[mNextBranch] && IsLevelLoaded() && !IsMoveUnderWay())
            StartSavedBranch();
        if (!mError.empty()) return false;
        PlanMoves();
        FeedMoves();
        // A branch point the game could not be saved at yet is waited for.
        const bool branchWaiting = mNextBranch < mOptions.mBranchAt.size() && mPlayFrame < mOptions.mFrames + 600;
        return mPlayFrame < mOptions.mFrames || mBranch != nullptr || branchWaiting;
    }

    int PlayFrames() const { return std::max(mPlayFrame, 0); }
    const std::vector<std::string>& Breaches() const { return mBreaches; }
    const std::string& Error() const { return mError; }
    bool SavedEveryBranch() const { return mNextBranch >= mOptions.mBranchAt.size(); }
    int NextBranchAt() const { return SavedEveryBranch() ? -1 : mOptions.mBranchAt[mNextBranch]; }
    // Why the branch point waited for last, and since which frame.
    const std::string& WhyNoBranch() const { return mWhyNoBranch; }
    int WaitingSince() const { return mWaitingSince; }
    // The frame the local avatar died at (-1 while it lives).
    int AvatarDiedAt() const { return mAvatarDiedAt; }
    // The frame of a replay's last move (-1 when not replaying).
    int LastReplayedMove() const { return mLastReplayedMove; }

private:
    // The load run: the main menu's load button, then the save's row, as a
    // player clicks them.
    void ChooseSaveOnLoadScreen(int frame) {
        TGameInput* input = GetGameInput();
        TFrontEndDialogs& frontEnd = GetFrontEndDialogs();
        if (!input || !input->mInput || frame < mLoadScreenWait) return;
        FE_LoadSaveDialog* screen = frontEnd.LoadSave;
        if (screen && !screen->IsHidden()) {
            const std::vector<TSaveRow>& rows = screen->GetRows();
            for (size_t row = 0; row < rows.size(); ++row)
                if (rows[row].Name.GetData() == mOptions.mLoadSave) {
                    // A double click on the row loads it.
                    screen->ClickRow(int(row), true);
                    mLoadScreenWait = frame + 300;
                    return;
                }
            // The list fills as the screen comes in.
            if (++mLoadScreenLooks > 60) {
                mError = "the load screen does not list " + mOptions.mLoadSave + " (" + std::to_string(rows.size()) +
                         " rows)";
                for (const TSaveRow& row : rows) mError += std::string(" ") + row.Name.GetData();
            }
            return;
        }
        if (frontEnd.MainMenu && !frontEnd.MainMenu->IsHidden()) {
            AddInput(input, "click LoadGame");
            mLoadScreenWait = frame + 30;
        }
    }

    // The invariants on the game as this frame left it, while a level is in
    // play (not while a load within the run empties and fills the world).
    void CheckInvariants() {
        if (EntityHashTable.GetCount() == 0) {
            mInvariants.Forget();
            return;
        }
        if (!IsLevelLoaded()) return;
        for (const TInvariantBreach& breach : mInvariants.Check(mPlayFrame)) {
            mBreaches.push_back(FormatBreach(breach));
            std::printf("%s\n", mBreaches.back().c_str());
            std::fflush(stdout);
        }
    }

    // since: the frame the hold began, when it began before the branch
    // point waited on it.
    void WaitFor(const std::string& why, int since = -1) {
        if (why != mWhyNoBranch) mWaitingSince = since >= 0 ? since : mPlayFrame;
        mWhyNoBranch = why;
    }

    static bool IsGameStill() {
        const TGameTimer& timer = GetGameTimer();
        return timer.IsPaused() || timer.GetFrameStep() == TTime::Zero;
    }

    // The frame the game's clock last came to stand still (-1 while it runs).
    void NotePause() {
        if (!IsLevelLoaded() || !IsGameStill())
            mPausedSince = -1;
        else if (mPausedSince < 0)
            mPausedSince = mPlayFrame;
    }

    // A scene play replays the moves of a game its own branch points have
    // changed: a branch takes the interface to where a load brings it (a
    // screen over the island closed, the selection dropped), and a later
    // recorded move may then act otherwise than it did. The Escape that
    // closed the screen in the recorded game leaves the island for the main
    // menu here, and no recorded move leaves that menu: the recorded game
    // was never in it. While its branch point waits on a screen that holds
    // the game, the scene play goes back to the island as a player does,
    // with Escape (each press closes a screen, or leaves the menu).
    void LeaveScreenOverIsland() {
        if (!mReplaying || !mOptions.mSceneBranches || mPlayFrame < mNextEscapeAt) return;
        TWorldGuiController* controller = GetGameGuiController();
        if (!GetGameTimer().IsGamePaused() || !controller || controller->GetTopUIStateIndex() < 0 ||
            controller->GetUIState(-1) == &GetDefaultUIState())
            return;
        std::printf("escape %d: a screen holds the game at the branch point\n", mPlayFrame + 1);
        mMoves.emplace(mPlayFrame + 1, "key Escape down");
        mMoves.emplace(mPlayFrame + 2, "key Escape up");
        // The next press once this one has taken the screen away.
        mNextEscapeAt = mPlayFrame + 4;
    }

    // The game refuses to save while the local avatar is dead (gone, or
    // incapacitated), which on an island with no scripted game over lasts
    // for the rest of the game. An avatar the level never had does not die.
    void NoteAvatarDeath() {
        if (!IsLevelLoaded()) return;
        TGameSession* session = GetGameSession();
        TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
        auto* avatar = player ? dynamic_cast<TEntCharacter*>(FindEntity(player->GetDravexEntityID())) : nullptr;
        if (avatar && !avatar->IsIncapacitated()) {
            mAvatarLived = true;
            mAvatarDiedAt = -1;
        } else if (mAvatarLived && mAvatarDiedAt < 0) {
            mAvatarDiedAt = mPlayFrame;
        }
    }

    static void AddInput(TGameInput* input, const std::string& action) {
        std::string error;
        if (!input->mInput->AddScriptLine(std::to_string(input->mInput->GetFrame() + 1) + " " + action, error))
            std::fprintf(stderr, "PlayCheck: input line \"%s\": %s\n", action.c_str(), error.c_str());
    }

    // A level started from the command line has no world map until it is
    // shown; a loaded game builds it (and its table's entities) as it
    // loads. The console's look at the world map's income brings it in
    // first, as the sample run does, so that both branches play with it.
    void BringInTheWorldMap() { mMoves.emplace(1, "type WorldDomShowTotalIncome"); }

    void StartSavedBranch() {
        const size_t index = mNextBranch;
        // The loaded game is not paused: a player's pause is lifted first,
        // as the pause key would; the game's own pauses (a menu over the
        // island) are waited out.
        TGameTimer& timer = GetGameTimer();
        if (timer.IsPlayerPaused()) {
            // The frame after the pause is lifted plays no time: the
            // branch is taken at the one after it.
            timer.PlayerUnpause();
            WaitFor("the player paused the game");
            return;
        }
        if (IsGameStill()) {
            WaitFor("the game is paused", mPausedSince);
            LeaveScreenOverIsland();
            return;
        }
        // A menu asked for over the island pauses the game in the next
        // frame; the request is not part of the saved game.
        if (TDVTaskFrameworkImplementation* framework = GetTaskFramework(); framework && framework->IsModeRequested()) {
            WaitFor("the game is switching to the menus");
            return;
        }
        if (std::string why = WhyInterfaceHoldsBranch(); !why.empty()) {
            WaitFor(why);
            return;
        }
        AlignInterface();
        const std::string save = BranchSaveName(mOptions.mLevel, mOptions.mSeed, index, mOptions.mSceneBranches);
        if (!SaveThroughRequest(save)) {
            // Tried again next frame: a screen or the avatar's state forbids saving now.
            WaitFor(mAvatarDiedAt >= 0 ? kAvatarDead : "the game may not be saved");
            return;
        }
        mWhyNoBranch.clear();
        std::printf("branch %zu saved at frame %d as %s\n", index, mPlayFrame, save.c_str());
        ++mNextBranch;
        FreshenSaveFolder(save);
        RestartRoomDeletionLooksAsLoaded();
        RelinkProcessListAsLoaded();
        RelistCharactersAsLoaded();
        RestartNextOrderID();
        // The time slots the routes booked are not saved: a loaded grid has
        // them all free, and its restarted moves book them afresh. A
        // dangerous trap's booking is saved, and the load books what is left
        // of it again.
        GetWorldGrid().ClearTimeSlotReservations();
        RebookDangerousTraps();
        RestartHeadMoves();
        BuildMessageBarAsLoaded();
        PlaceSensorShapesAsLoaded();
        OpenBranch(BranchFile(mOptions.mOut, index, "digestA"), BranchFile(mOptions.mOut, index, "moves"));
        // A loaded game comes into play with one frame that plays no time:
        // its clock starts with game mode, after that frame's step was
        // taken. The saved game's next frame drops its time the same way.
        timer.SetTime(timer.GetFrameTime());
        // The load records its end as the time the level was read, from
        // which the load screen asks before a later load loses the game.
        GetWorldGrid().SetLoadTime(timer.GetTime());
    }

    void StartLoadedBranch() {
        std::printf("loaded: %.2f s of game time since the level was read\n",
                    (GetGameTimer().GetTime() - GetWorldGrid().GetLoadTime()).GetFloatSeconds());
        AlignInterface();
        FreshenSaveFolder(mOptions.mLoadSave);
        // The replayed moves are counted from the branch point, the load.
        OpenBranch(mOptions.mOut, "");
    }

    void OpenBranch(const std::string& digest, const std::string& moves) {
        mBranch = std::make_unique<TBranch>();
        mBranch->mStart = mPlayFrame;
        mBranch->mDigest.open(digest);
        if (!moves.empty()) mBranch->mMoves.open(moves);
        HoldRandomGenerators(mOptions.mSeed);
        mEffectsHold.Place(mOptions.mSeed, 0);
        RestartUnsavedRounds();
        HoldBucketOrder();
        HoldSceneOrder();
        mBranch->mFirstNewID = GetNextEntityID();
        mBranch->mKept = KeptEntityIDs();
        WriteFrameDigest(mBranch->mDigest, 0, mBranch->mFirstNewID, mBranch->mKept);
    }

    void WriteBranchFrame() {
        const int at = mPlayFrame - mBranch->mStart;
        if (at == 0) return; // written as the branch opened
        // A load within the branch (a quick load of the branch's save) makes
        // the walls and rooms afresh in either branch, numbered from each
        // process's own counter: the entities made since are those made after
        // that load, as they were after the branch's first.
        if (EntityHashTable.GetCount() == 0) {
            mBranch->mReloading = true;
        } else if (mBranch->mReloading) {
            mBranch->mReloading = false;
            mBranch->mFirstNewID = GetNextEntityID();
        }
        WriteFrameDigest(mBranch->mDigest, at, mBranch->mFirstNewID, mBranch->mKept);
        if (at >= mOptions.mBranchFrames) {
            mBranch.reset();
            mEffectsHold.Remove();
        } else {
            HoldEffectsRandom(mOptions.mSeed, at);
            mEffectsHold.Place(mOptions.mSeed, at);
        }
    }

    // Whether a move has lines still to play: a branch is taken between
    // moves. A replay holds all its moves ahead; the spans its file marks
    // tell which of them has begun (without them it waits for the last).
    bool IsMoveUnderWay() const {
        if (!mReplaying || mMoveSpans.empty()) return !mMoves.empty();
        for (const auto& [first, last] : mMoveSpans)
            if (first <= mPlayFrame && mPlayFrame < last) return true;
        return false;
    }

    // The random player's next move, once the last one has played; none
    // that would still be playing at the next branch point.
    void PlanMoves() {
        if (mReplaying || mPlayFrame < mNextMoveAt || !mOptions.mLoadSave.empty()) return;
        const int first = mPlayFrame + 1;
        // Past a branch point it waits for (a menu holds the game), the
        // player plays on to get out of it; the branch is taken between moves.
        const int branchAt = mNextBranch < mOptions.mBranchAt.size() ? mOptions.mBranchAt[mNextBranch] : -1;
        if (!mBranch && branchAt >= 0 && mPlayFrame < branchAt && first + TRandomPlayer::kLongestMove >= branchAt)
            return;
        int last = first;
        mPlayer.SetBranchOpen(mBranch != nullptr);
        for (const TMoveLine& line : mPlayer.DrawMove(first)) {
            mMoves.emplace(line.mFrame, line.mAction);
            last = std::max(last, line.mFrame);
        }
        if (mMovesOut) mMovesOut << "# move " << first << ' ' << last << std::endl;
        mNextMoveAt = last + mPlayer.DrawPause();
    }

    // A move as the load of the branch plays it; one that does nothing here
    // is kept as a note that the load skips.
    void WriteBranchMove(int frame, const std::string& move) {
        const std::string portable = PortableMove(move, mBranch->mFirstNewID);
        if (portable.empty())
            mBranch->mMoves << "# " << frame << ' ' << move << ": no entity has that ID" << std::endl;
        else
            mBranch->mMoves << frame << ' ' << portable << std::endl;
    }

    // The actions of the next frame go to the scripted input.
    void FeedMoves() {
        TGameInput* input = GetGameInput();
        if (!input || !input->mInput) return;
        const int next = mPlayFrame + 1;
        auto range = mMoves.equal_range(next);
        for (auto it = range.first; it != range.second; ++it) {
            AddInput(input, it->second);
            std::printf("move %d %s\n", next, it->second.c_str());
            std::fflush(stdout);
            // Flushed at once: a run the sanitizer ends keeps every move.
            if (mMovesOut) mMovesOut << next << ' ' << it->second << std::endl;
            if (mBranch && mBranch->mMoves.is_open()) WriteBranchMove(next - mBranch->mStart, it->second);
        }
        mMoves.erase(range.first, range.second);
    }

    const TRunOptions& mOptions;
    TRandomPlayer mPlayer;
    TMoveQueue mMoves;
    TMoveSpans mMoveSpans;
    bool mReplaying = false;
    std::ofstream mMovesOut;
    int mPlayFrame = -1;
    int mNextMoveAt = 0;
    int mLoadScreenWait = 0;
    int mLoadScreenLooks = 0;
    size_t mNextBranch = 0;
    std::unique_ptr<TBranch> mBranch;
    TEffectsPassHold mEffectsHold;
    TInvariants mInvariants;
    std::vector<std::string> mBreaches;
    std::string mError;
    std::string mWhyNoBranch;
    int mWaitingSince = -1;
    int mPausedSince = -1;
    int mNextEscapeAt = 0;
    bool mAvatarLived = false;
    int mAvatarDiedAt = -1;
    int mLastReplayedMove = -1;
};

std::string CommandLine(const TRunOptions& options) {
    if (options.mLoadSave.empty()) return islandgen::HeadlessCommandLine(options.mLevel, "Saves\\PlayCheckRun", false);
    // No start level: the run begins at the main menu.
    return "--cfg WorldSaving RunSaveName Saves\\PlayCheckLoadRun"
           " --cfg \"Game Data\" UserLayoutPath ..\\DynamicResources\\Layouts\\"
           " --cfg Debug FramesToRun 0 --cfg Debug YieldEachFrame false --cfg Debug DebugFlushLog false"
           " --cfg State StartupState 1";
}

} // namespace

std::string WhyInterfaceHoldsBranch() {
    // A message box over the island (a quick load's question) holds the
    // clicks and forbids saving; it is not part of the saved game, so the
    // branch waits until the player has answered it.
    TGuiController* controller = GetGameGuiController();
    if (controller && controller->GetModalFocus()) return "a message box is open";
    // The leave-tutorial question (or the no-pause box) is such a box, and it
    // may stand open without the modal focus, which a scripted return of the
    // interface to its default state clears. A tutorial script's box is not
    // waited for: its script waits on its answer, and the save keeps the box
    // for the loaded game to show again, which the comparison checks.
    if (auto* game = dynamic_cast<TGameGuiController*>(controller); game && game->GetTutorialMessageBox())
        return "a tutorial's question is open";
    // A tutorial's cursor driving the mouse is not part of the saved game
    // either: the branch waits until the script gives it back.
    if (GetTutorialCursor().IsActive()) return "a tutorial drives the mouse";
    return "";
}

std::string BranchSaveName(const std::string& level, uint32_t seed, size_t branch, bool scene) {
    return "PlayCheck_" + level + "_" + std::to_string(seed) + (scene ? "_scene_" : "_") + std::to_string(branch);
}

std::string BranchFile(const std::string& prefix, size_t branch, const char* kind) {
    return prefix + "." + std::to_string(branch) + "." + kind;
}

void HoldRandomGenerators(uint32_t seed) {
    GetGameRandom().SetSeed(seed);
    // The C runtime's generator runs with the process too: a scientist's
    // search shuffles the borders of his room with it.
    std::srand(seed);
    HoldEffectsRandom(seed, 0);
    // The materials' timers run with the program and draw from the game's
    // generator when they run out.
    RestartEffectMaterialTimers();
    // The routes planned a frame follow the processor clock each process
    // measures at its start.
    SetPlansPerFrame(1);
}

// The effects draw from their generator as much as state no save keeps
// asks: the rain's drops, above all, are blown by a wind that follows the
// game clock, which starts with the program (the weather's wind), and
// respawn when they have fallen. What the generator gives the frame's first
// effects (the weather's lightning roll, whose thunder draws its place from
// the game's generator) must not follow them: it is held at every frame.
void HoldEffectsRandom(uint32_t seed, int frame) {
    EffectsRandom.SetSeed((seed ^ 0x5bd1e995u) + uint32_t(frame) * 0x9e3779b9u);
}

// The default rooms (those of the neutral owner, which are never written)
// are destroyed and made again as a load makes them once every saved entity
// is in: the characters standing in them keep their moves.
static void RemakeDefaultRoomsAsLoaded() {
    std::vector<TEntRoom*> rooms;
    EntityHashTable.ForEach([&rooms](TEntity* entity) {
        if (auto* room = dynamic_cast<TEntRoom*>(entity); room && !room->IsDestroyed() && !room->ShouldSave())
            rooms.push_back(room);
    });
    TWorldLayout& grid = GetWorldGrid();
    grid.SetRoomingLoadedTiles(true);
    for (TEntRoom* room : rooms) room->Destroy();
    AssignFreeTilesToDefaultRooms();
    grid.SetRoomingLoadedTiles(false);
}

// The entity ID counter is not saved: a load numbers the entities it makes
// afresh (walls, rooms) after the saved ones, and its new entities after
// those, some hundreds of IDs past where the saved game's went on. An ID
// picks an entity's bucket in the entity and class tables (its low six
// bits), whose chains give the order every pass over a table follows: the
// minion orders' four gathering groups, for one, take the minions in that
// order. Both branches go on numbering from the same round number, so a
// new entity falls in the same bucket and place in either.
static void RestartEntityNumbering() {
    constexpr uint32_t kBlock = 1u << 16;
    const uint32_t next = GetNextEntityID();
    if (next > 0xFFFFFFFFu - kBlock) return; // near the wrap: left as it is
    const uint32_t round = (next + kBlock - 1) / kBlock * kBlock;
    if (round > next) ReserveEntityID(round - 1);
}

// The grid's bucket cells keep no order of their own: a removal moves the
// cell's last entity into the gap, so the order follows every move and
// removal of the game's history, and a load fills the cells afresh in the
// order it makes and places the entities. A radius search walks the cells
// in that order (a resting animal faces the first character it finds), so
// both branches put every cell in one order: by description, place and ID,
// which a saved entity keeps across the load and a wall the load makes
// again (a new ID) has in either branch.
static bool BucketBefore(const void* left, const void* right) {
    const auto* a = static_cast<const TEntity*>(left);
    const auto* b = static_cast<const TEntity*>(right);
    const uint32_t descriptionA = a->GetDescription() ? a->GetDescription()->GetDescriptionID() : 0;
    const uint32_t descriptionB = b->GetDescription() ? b->GetDescription()->GetDescriptionID() : 0;
    if (descriptionA != descriptionB) return descriptionA < descriptionB;
    const TVector3& placeA = a->GetPosition();
    const TVector3& placeB = b->GetPosition();
    if (placeA.x != placeB.x) return placeA.x < placeB.x;
    if (placeA.y != placeB.y) return placeA.y < placeB.y;
    if (placeA.z != placeB.z) return placeA.z < placeB.z;
    return a->GetEntityID() < b->GetEntityID();
}

void HoldBucketOrder() {
    if (!HasWorldGrid()) return;
    GetWorldGrid().GetEntityBuckets().SortCells(BucketBefore);
    GetWorldGrid().GetSensorBuckets().SortCells(BucketBefore);
}

// The entity a model of the level's scene stands for: its owner, or, for a
// tag icon's model (the tag manager owns them all), the entity it marks.
static const TEntity* SceneEntityOf(const TElementClump* clump) {
    const auto* entity = static_cast<const TEntity*>(clump->GetUserPointer());
    if (dynamic_cast<const TEntTagManager*>(entity))
        if (const TTagIcon* tag = TEntTagManager::FindTag(clump)) return tag->GetEntity();
    return entity;
}

// The scene's models in the order of their entities (as the bucket cells),
// an entity's own model ahead of its others, models of no entity last.
static bool SceneBefore(const TElementClump* left, const TElementClump* right) {
    const TEntity* a = SceneEntityOf(left);
    const TEntity* b = SceneEntityOf(right);
    if (!a || !b) return a && !b;
    if (a == b) return a->GetClump() == left && b->GetClump() != right;
    return BucketBefore(a, b);
}

// The level's scene keeps its models in the order they came into it (an
// entity taken out of the world and put back comes again at the end), and a
// load adds them afresh as it makes the entities. The cursor pick walks the
// models the ray meets in that order and gives a tie of distance (two
// objects at one place) to the later one, so both branches put the scene in
// one order.
void HoldSceneOrder() {
    if (!HasWorldGrid()) return;
    GetWorldGrid().GetScene().SortClumps(SceneBefore);
}

// A load builds the in-game interface afresh, and the build posts the
// welcome: the new message bar starts live with its timer run out over the
// rows of the loaded history, the welcome waits after the messages the save
// kept waiting, and the loading screen's frames, with the game clock
// stopped, show the first of them and scroll the bar to rest (trimming the
// history to its size as the rows go out of view). The history and the
// waiting messages are the saved ones in both branches: only the bar's
// state, timer and scroll, which no save keeps, are its build's.
void BuildMessageBarAsLoaded() {
    auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController());
    MainInterfaceBarDialog* interfaceBar = controller ? controller->GetMainInterfaceBar() : nullptr;
    if (!interfaceBar) return;
    TMessageBar& bar = interfaceBar->GetMessageBar();
    bar.RestartAsBuilt();
    PostGameEvent(WelcomeEvent());
    // Each frame of the bar shows a message, trims a row or steps a scroll
    // until it rests.
    constexpr int kMostFrames = 1000;
    for (int frame = 0; frame < kMostFrames; ++frame) {
        const int rows = bar.GetNumRows();
        const bool scrolling = bar.GetAnimation() != nullptr;
        bar.Advance(0.0f);
        if (frame > 0 && !scrolling && !bar.GetAnimation() && bar.GetNumRows() == rows) break;
    }
}

// A sensor's shape is not saved: a load places each one again once the
// entities are in (its PostLoad), and a beam traced afresh runs on to the
// wall. The saved game's beam was traced when it was last placed, and its
// frames trace it again only when its end tile turns solid or open or
// gains or loses a site plan, so an object that stood in its way and has
// gone still ended it there.
void PlaceSensorShapesAsLoaded() {
    TEntSensor::GetSensorTable().ForEach([](TEntSensor* sensor) {
        if (TSensorShape* shape = sensor->IsDestroyed() ? nullptr : sensor->GetShape()) {
            shape->Place();
            shape->Refresh();
        }
    });
}

// An agent's save keeps its running behaviour's running action and the
// types and priorities of its actions, and those of its standard and escape
// behaviours not running; a load makes the others afresh. Each of them holds what its last
// evaluation chose (the minion an agent would kill), a counted reference
// that keeps a dead minion, destroyed since, in the minion table, whose
// order gives the minion orders' four gathering groups: in the load the
// minion has gone after its first pass. Both branches go on with the idle
// actions made afresh.
void RenewIdleAgentActions() {
    std::vector<TEntAgent*> agents;
    EntityHashTable.ForEach([&agents](TEntity* entity) {
        if (auto* agent = dynamic_cast<TEntAgent*>(entity)) agents.push_back(agent);
    });
    for (TEntAgent* agent : agents)
        for (int32_t kind = 0; kind < kBehaviourKindCount; ++kind)
            for (int32_t variant = 0; variant < 2; ++variant)
                if (TAgentBehaviour* behaviour = agent->GetBehaviourSlot(kind, variant)) behaviour->RenewIdleActions();
}

void RestartUnsavedRounds() {
    SetMinionOrderGroupCounter(0);
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        for (TMinionOrder* order : manager->GetOrders()) {
            order->ReleaseCandidates();
            order->SetPickGroup(-1);
        }
    EntityHashTable.ForEach([](TEntity* entity) {
        // A structure's tarpaulin fades from alpha 0 again after a load.
        if (auto* structure = dynamic_cast<TEntLargeScenery*>(entity)) structure->RestartTarpaulinFade();
    });
    RenewIdleAgentActions();
    // A load retiles the whole grid, which asks every active object to
    // renew its orders on its next update: a waiting delete, move or build
    // order is cancelled and made afresh under a new ID.
    TEntObject::NotifyGridChanged();
    // An express lane is not saved either: a loaded object has none, its
    // tiles unflagged, until the update that retiling asks for lays it. A
    // character picking a free tile before then (an animal's wander) meets
    // the tiles open.
    TEntObject::GetObjectTable().ForEach([](TEntObject* object) { object->ClearExpressLane(); });
    // A tag icon is not saved: a load makes every one afresh, its bob (which
    // a click on it meets or misses) from its start.
    if (TEntTagManager* tags = TEntTagManager::GetCurrent())
        for (const TEntTagManager::TEntry& entry : tags->GetTags()) entry.mTag->RestartAsNew();
    // The time slots the routes book are counted from the grid's reading:
    // a loaded grid's current slot has its whole time left.
    GetWorldGrid().RestartSlotTime();
    // The default rooms are not saved: a load makes them again, scanning the
    // roomless tiles row by row and merging each new room with its
    // neighbours, so their tiles come in the order of that scan rather than
    // of the rooms' history. A refresh picks the room's position from that
    // order (the first of equally near tiles), so they are made again here.
    RemakeDefaultRoomsAsLoaded();
    // With them in, the load has every strong room count its contents again:
    // the tiles it keeps free for gold stacks leave out the paths from its
    // pickups to the areas beside it, the default rooms' among them.
    RecountStrongRooms();
    // The load then adds the rooms of the tiles each agent group explored to
    // its memory, the default rooms made again among them.
    TEntAgentGroup::RefreshAllRoomMemories();
    // The minion-management table is built with the in-game screens, which a
    // loaded game makes afresh: its boxes come on its first shown frame and
    // their figurines (a heading and a tilt drawn from the game's generator
    // each) one a frame after.
    if (GetMinionManagementScene()) {
        FinishMinionManagementScene();
        CreateMinionManagementScene();
    }
    // A loaded character's animation layers are new: its next idle variant
    // is drawn afresh (the layer's own sequence starts again from the
    // character's ID) and it may greet at once.
    std::map<uint32_t, TEntCharacter*> characters;
    EntityHashTable.ForEach([&characters](TEntity* entity) {
        if (auto* character = dynamic_cast<TEntCharacter*>(entity); character && !character->IsDestroyed())
            characters[character->GetEntityID()] = character;
    });
    for (const auto& [id, character] : characters) {
        // The walking speed a route's lateness set is not saved: a load
        // takes it from the move mode again.
        character->UpdateMoveMode();
        // The chase step of a character closing in for melee is not saved.
        character->RestartChase();
        TCharacterAnimation* animation = character->GetAnimation();
        if (animation) {
            animation->GetIdle().RestartVariantTime();
            animation->GetLocomotion().RestartGreetingTime();
            animation->GetLocomotion().RestartControl();
        }
    }
    RestartEntityNumbering();
}

// A room's deletion look is not saved: a load makes it again, transparent,
// for each delete-room order under way that its room names, and has none of
// the others (the look of a room filled in, or of a deletion withdrawn,
// fading out). Its fade-out ends by re-tiling the room's rectangle, which
// refreshes the rooms there and stops the characters whose routes cross
// them. The saved game's looks end here, before the moves start again, and
// those the load makes again start afresh.
void RestartRoomDeletionLooksAsLoaded() {
    const std::vector<TRoomDeletionEffect*> looks = TRoomDeletionEffect::GetLiveEffects();
    for (TRoomDeletionEffect* look : looks) look->EndNow();
    if (TMinionOrderManager* manager = GetMinionOrderManager())
        for (TMinionOrder* order : manager->GetOrders())
            if (auto* deletion = dynamic_cast<TDeleteRoomOrder*>(order)) deletion->RestartDeletionEffectAsLoaded();
}

// The list of all characters is in the order they were made, and a load
// makes them in the order the save writes them (the entity table's buckets
// in turn, each bucket's oldest first): passes over it (the characters a
// room's deletion sends out, each to a random one of the areas beside it)
// take them in that order. The saved branch's list is put in the load's
// order, the characters the save does not write after the others.
void RelistCharactersAsLoaded() {
    std::vector<TEntCharacter*> order, unsaved;
    std::set<TEntity*> listed(GetAllCharacters().begin(), GetAllCharacters().end());
    for (uint32_t bucket = 0; bucket < EntityHashTable.GetBucketCount(); ++bucket) {
        std::vector<TEntCharacter*> oldestFirst;
        for (auto* node = EntityHashTable.GetBucket(bucket); node; node = node->mNext)
            if (auto* character = dynamic_cast<TEntCharacter*>(node->mObject);
                character && listed.count(character) && IsWrittenBySave(character))
                oldestFirst.insert(oldestFirst.begin(), character);
        order.insert(order.end(), oldestFirst.begin(), oldestFirst.end());
    }
    const std::set<TEntCharacter*> saved(order.begin(), order.end());
    for (TEntCharacter* character : GetAllCharacters())
        if (!saved.count(character)) unsaved.push_back(character);
    order.insert(order.end(), unsaved.begin(), unsaved.end());
    ReorderAllCharacters(order);
}

// The world-map table is part of the in-game interface, which a load builds
// afresh: its display switches (the territory's show-minions, quick-info and
// acts buttons) all on and its camera resting over the whole world. Neither
// is saved. A switch the player turned off, or a pan the camera kept, would
// let the saved branch's next click on the table meet another model than
// the load's (a quick info the load shows over a region takes the click the
// saved game gives the region).
void AlignWorldMapTableAsLoaded() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (!table) return;
    for (int32_t flag = TWorldMapTableScene::ShowMinions; flag <= TWorldMapTableScene::ShowRegions; ++flag)
        if (!table->GetDisplayFlag(flag)) table->ToggleDisplay(flag);
    table->FocusOnWorld();
    table->GetGuiCamera().JumpToTarget();
}

// Why the run's next branch point was not reached. The game is right to
// refuse it when its avatar has died (it refuses to save for the rest of
// the game), and nothing could lift a hold that began after the last move of
// a replay: the run says so in a note. Anything else is an error.
static void UnreachedBranch(const TRun& run, TRunResult& result) {
    const std::string next = std::to_string(run.NextBranchAt());
    if (result.mPlayed < run.NextBranchAt()) {
        result.mError = "a branch point was not reached: the run ended at frame " + std::to_string(result.mPlayed) +
                        ", before frame " + next;
        return;
    }
    if (run.WhyNoBranch().empty()) {
        result.mError = "a branch point was not reached: the level left play";
        return;
    }
    const std::string why = run.WhyNoBranch() + " from frame " + std::to_string(run.WaitingSince());
    const std::string note = "the branch point at frame " + next + " was not reached: ";
    if (run.WhyNoBranch() == kAvatarDead)
        result.mNote = note + "the avatar died at frame " + std::to_string(run.AvatarDiedAt()) +
                       ", and the game refuses to save while its avatar is dead";
    else if (run.LastReplayedMove() >= 0 && run.WaitingSince() > run.LastReplayedMove())
        result.mNote =
            note + why + ", after the last replayed move (frame " + std::to_string(run.LastReplayedMove()) + ")";
    else
        result.mError = "a branch point was not reached: " + why;
}

TRunResult RunGame(const TRunOptions& options) {
    TRunResult result;
    std::vector<std::string> faults;
    {
        islandgen::TInFolder folder(fs::path(options.mDataDir) / "bin");
        setenv("DRAVEX_MUTEX_DIR", options.mDataDir.c_str(), 1);
        islandgen::HoldEffectsSeed();
        const int hook = Win32AddDebugOutputHook([&](const char* text) {
            if (text && IsFaultLine(text)) faults.emplace_back(text);
        });
        TracewellClearAlerts();
        TRun run(options);
        TDravexProgram program;
        program.SetFrameObserver([&](int frame, double) { return run.Frame(frame); });
        program.Run(CommandLine(options).c_str());
        Win32ThawPerformanceCounter();
        Win32RemoveDebugOutputHook(hook);
        for (const std::string& alert : TracewellGetAlerts()) faults.push_back("alert: " + alert);
        result.mPlayed = run.PlayFrames();
        result.mBreaches = run.Breaches();
        result.mError = run.Error();
        if (result.mError.empty() && result.mPlayed == 0)
            result.mError = *GetLevelLoadFailure() ? std::string("the level ") + GetLevelLoadFailure()
                                                   : "the level did not come into play";
        // A run stopped (the game quit, a time-out's signal) before the
        // frame of the branch point says so, not why an earlier one waited.
        if (result.mError.empty() && !run.SavedEveryBranch()) UnreachedBranch(run, result);
    }
    result.mFaults = faults;
    return result;
}

} // namespace playcheck
