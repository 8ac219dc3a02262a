// A whole run of the program on a fresh copy of the sample data, as `make run`
// does it: it loads, plays and saves the island, leaves the mixed sound in
// its capture (heard on the first run), and exits by itself. Its save loads
// and saves again to the same bytes, and its log shows the particle limits
// its first-run options chose and what it put before the renderer. Its
// scripted input selects and moves the avatar and selects the security camera.
// A crate burns, a grenade mine goes off and the weather rolls for rain; a
// guard with a rifle shoots an agent, two guards fight before a cheering
// valet, and a key makes it rain. The strong room blown up from its menu
// fades out as a ghost.
// Its effects: the mining blast, damage flashes and a wrecked object's scorch
// mark, saved. The scene draws the models: a halo, a candle, fish and a
// blueprint. A scripted click on the head-up display raises the alert; the
// display shows the island's money and time and the news of a room given.
// A storeroom is painted, ordered and furnished with a lathe from the item
// list; the minions build it and the lathe is bought and delivered. A
// third, short run reuses the radar picture the run made.
// Each in-game screen opens and closes by its shortcut, and the program quits
// through the exit screen. The world map opens from the bar: a click on its
// table opens an act, the home carousel sends the scientist to its region,
// and he runs it to success; his heat abroad brings agents. Last, the world
// map's transfer button moves the base to the second island, which draws
// with the desert's textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Entities/BankFiles.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "DravexGame/Tests/SampleDataTestSupport.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "TestSupport/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Everything after the first line (the save's wall-clock time).
std::string AfterFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

// The last lines of a text, for a failure message.
std::string LastLines(const std::string& text, size_t count) {
    size_t at = text.size();
    for (size_t lines = 0; at > 0 && lines <= count; --at)
        if (text[at - 1] == '\n') ++lines;
    return text.substr(at);
}

// A copy of the run's log in the temporary folder, for a look after a
// failure (the scratch folder goes with the test).
void KeepLog(const fs::path& data) {
    const fs::path kept = fs::temp_directory_path() / "SampleRun-debug.log";
    std::error_code ignored;
    fs::copy_file(data / "temp/debug.log", kept, fs::copy_options::overwrite_existing, ignored);
    std::printf("The run's log is kept in %s\n", kept.c_str());
}

// Runs the game; a run that does not end well shows what the program and
// the sanitizers printed and the end of its log, and keeps the log.
void RunGame(const std::string& command, const fs::path& data, const fs::path& output, const char* what) {
    const int status = std::system((command + " >'" + output.string() + "' 2>&1").c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    KeepLog(data);
    ADD_FAILURE() << what << " ended with status " << status << " (exit code 124: the program did not exit)\n"
                  << "Its output:\n"
                  << LastLines(ReadBytes(output), 80) << "\nThe end of its log:\n"
                  << LastLines(ReadBytes(data / "temp/debug.log"), 40);
}

// Empty when the texts are the same, else the first line that differs in
// each, with its number.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string one, two;
    for (int line = 1;; ++line) {
        bool more = bool(std::getline(left, one)), moreToo = bool(std::getline(right, two));
        if (!more && !moreToo) return std::string();
        if (more != moreToo || one != two)
            return "line " + std::to_string(line) + ": \"" + (more ? one : "(end)") + "\" and \"" +
                   (moreToo ? two : "(end)") + "\"";
    }
}

// The run's save, loaded here with the sample's resources and the level's
// scripts, saves to the bytes it was read from, and so does that save. The
// frame clock stands still between the loads and saves, since orders and
// actions keep times relative to the frame.
std::string ResaveInProcess(const fs::path& data, const fs::path& root, const std::string& save) {
    typedef TResourceManager_I::TName TName;
    fs::create_directories(root / "bin");
    fs::create_directories(root / "Resource"); // the layouts are found beside it
    fs::create_directories(root / "DynamicResources" / "Layouts" / "Saves");
    fs::copy(data / "dynamicresources" / "TilesetPatterns", root / "DynamicResources" / "TilesetPatterns");
    std::ofstream(root / "DynamicResources" / "Layouts" / "Saves" / "Run.lay", std::ios::binary) << save;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir((root / "bin").c_str()) != 0) return "no working directory";
    auto& manager = static_cast<TResourceManager&>(GetResourceManager());
    TName rules((data / "dynamicresources" / "config" / "resource.rre").c_str());
    manager.Initialise();
    manager.RegisterFactory(TPatternSet::mFactory);
    manager.RegisterFactory(&TIniFile::mFactory);
    manager.SetUseSourceResources(true);
    manager.AddBank(0, TName((root / "DynamicResources").c_str()), rules, true, TName());
    manager.AddBank(0, TName((data / "Resource").c_str()), rules, true, TName());
    worldtest::ClearDescriptions();
    GetAgentBehaviours().Reset();
    ResetWeakenData();
    // The characters' models, and so the animations they play, as the game
    // reads them.
    UseBankFilesForModels();
    CreateGameTaskManager();
    // The game's interface makes the world map's table at start; the
    // regions, helicopters and pieces stand on it as they join the game.
    auto* table = new TWorldMapTableScene;
    table->SetActive(false);
    GetGameSession()->CreatePlayers();
    CreatePowerSupply();
    CreateMinionOrderManager();
    GetATNManager()->LoadATNData();
    Win32FreezePerformanceCounter();
    GetGameTimer().ResetFrame();
    std::string again[2];
    const char* names[2] = {"Saves/Run_A", "Saves/Run_B"};
    const char* from[2] = {"Saves/Run", "Saves/Run_A"};
    for (int i = 0; i < 2; ++i) {
        GetWorldGrid().Reset();
        DestroyPowerSupply();
        GetGameSession()->DestroyPlayers();
        GetGameSession()->CreatePlayers();
        CreatePowerSupply();
        // The saved scorch marks are effects: each load makes its own on a
        // fresh effect manager.
        CreateSpecialEffectsGlobals(nullptr);
        int loaded = worldtest::LoadLayout(from[i]);
        EXPECT_EQ(loaded, 0) << from[i];
        if (loaded != 0) break;
        GetATNManager()->ClearEvents();
        int saved = worldtest::SaveLayout(names[i]);
        EXPECT_EQ(saved, 0) << names[i];
        if (saved != 0) break;
        again[i] = worldtest::ReadWholeFile(root / "DynamicResources" / "Layouts" / (std::string(names[i]) + ".lay"));
    }
    GetATNManager()->ClearEvents();
    DestroySpecialEffectsGlobals();
    DestroyAllEntities();
    DestroyMinionOrderManager();
    GetAgentBehaviours().Reset();
    ResetWeakenData();
    GetWorldGrid().Reset();
    ReleaseWorldGrid();
    DestroyPowerSupply();
    GetGameSession()->DestroyLightingManager();
    GetGameSession()->DestroyPlayers();
    if (GetATNManager()->GetData()) GetATNManager()->Shutdown();
    table->SetFinished();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
    ReleaseAllPatternSets();
    TElementClump::SetModelSource(nullptr);
    manager.Shutdown();
    manager.UnregisterFactory(TPatternSet::mFactory);
    manager.UnregisterFactory(&TIniFile::mFactory);
    worldtest::ClearDescriptions();
    ResetKeywordLine();
    Win32ThawPerformanceCounter();
    if (chdir(cwd) != 0) return "no way back to the working directory";
    EXPECT_EQ(FirstDifference(AfterFirstLine(again[0]), AfterFirstLine(again[1])), "") << "the second re-save";
    return again[0];
}

TEST(SampleRun, PlaysTheIslandWithSoundAndExits) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    fs::path game = fs::read_symlink("/proc/self/exe").parent_path() / "DravexGame";
    if (!fs::exists(game)) GTEST_SKIP() << "the game program is not built beside the tests";
    TScratchDir dir;
    fs::path data = fs::path(dir.Path()) / "data";
    fs::copy(fs::path(source) / "data", data, fs::copy_options::recursive);
    // What earlier runs (`make run` among them) left in the source tree is
    // not part of the sample: logs, compiled waves, the radar picture, the
    // generated data, the options and key files, and the saves, which would
    // shadow the shipped level.
    for (const char* left : {"temp", "AudioResource/Binary", "Resource/Textures/MiniMap",
                             "dynamicresources/CodeGeneratedData", "dynamicresources/config/Current.opt",
                             "dynamicresources/config/Default.ksb", "dynamicresources/config/Current.ksb"})
        fs::remove_all(data / left);
    for (const fs::directory_entry& saved : fs::directory_iterator(data / "dynamicresources/Layouts/Saves"))
        if (saved.path().filename() != ".gitignore") fs::remove_all(saved.path());
    fs::create_directories(data / "temp");

    // As `make run` does on a fresh clone: a one-frame run compiles the sample
    // waves, then the run itself plays them. A hang at exit ends the run here
    // rather than the test suite; the limit leaves room for a sanitizer build
    // on a crowded two-core machine, where the run takes about 300 s. Its
    // instance lock is its own, so other runs of the program do not stop it.
    std::string command = "cd '" + (data / "bin").string() + "' && DRAVEX_MUTEX_DIR='" + dir.Path() +
                          "' timeout 660 '" + game.string() + "'";
    const fs::path output = fs::path(dir.Path()) / "output.txt";
    RunGame(command + " --cfg Debug FramesToRun 1", data, output, "The one-frame run");
    ASSERT_FALSE(HasFailure());
    RunGame(command, data, output, "The run");
    ASSERT_FALSE(HasFailure());
    // The run ends on the second island, where the base moved last; the
    // sample island is read from the quick save made just before the move.
    std::string save = ReadBytes(data / "dynamicresources/Layouts/Saves/Island run.lay");
    std::string island = ReadBytes(data / "dynamicresources/Layouts/Saves/Quick save.lay");
    EXPECT_NE(island.find("EntityID=3\nPosition=10.000000,14.000000,"), std::string::npos)
        << "the worker has used the bench and carried the crate";
    std::string again = ResaveInProcess(data, fs::path(dir.Path()) / "resave", save);
    EXPECT_EQ(FirstDifference(AfterFirstLine(again), AfterFirstLine(save)), "")
        << "the run's save loads and saves again to the same bytes";
    std::string islandAgain = ResaveInProcess(data, fs::path(dir.Path()) / "resave-island", island);
    EXPECT_EQ(FirstDifference(AfterFirstLine(islandAgain), AfterFirstLine(island)), "")
        << "the sample island's last save loads and saves again to the same bytes";

    // What the run logged: the particle limits its first-run options chose
    // and what it put before the renderer.
    std::string log = ReadBytes(data / "temp/debug.log");
    for (const char* line : {"Particle limits from Default.psl:", "Scene: StrongRoom_Goldbar ", "Scene: AgentWakeBoat ",
                             "Animation played: boat_arrive", "Animation played: boat_leave",
                             "heat 40, EVENT_HEAT_CHANGE", "Game rule IslandOpposition: SendHome"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The in-game interface was built when the island began and torn down
    // at exit, the glossary and bar last but one and the context menus
    // before the bar.
    size_t begun = log.find("Game GUI: in-game interface built, EVENT_BEGINGAME posted");
    EXPECT_NE(begun, std::string::npos);
    size_t launch = log.find("Game GUI: deleted m_pLaunchDialog", begun);
    size_t context = log.find("Game GUI: deleted m_pRoomContextMenu", begun);
    size_t bar = log.find("Game GUI: deleted m_pMainInterfaceBar", begun);
    EXPECT_TRUE(launch != std::string::npos && launch < context && context < bar) << "the tear-down order";
    // The sample candle lamp's model lights its lamp.
    EXPECT_NE(log.find("Model lamps lit: 1 at entity 82000"), std::string::npos);
    // The scene draws the game's models: the candle lamp's halo and lens
    // flare light up, its candle starts on the first draw and burns, ripples
    // run at its foot, fish swim in its aquarium and in the sea under the
    // buoy, and the lathe laid out as a plan shows the blueprint look.
    for (const char* line :
         {"Model halo lit at entity 82000 (2 halos)", "Model effect TSFXFire:Candle started at entity 82000",
          "Model effect TSFXRipple started at entity 82000", "Fire Candle: ", ") indoors at entity 82000",
          ") in the sea at entity 1800", "Effects: entity 701 shows the blueprint look"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // Early in the run the world map's act view was opened and a click on
    // the scientist's stand of the home carousel sent him (602) to the act's
    // region, the first, whose heat the console showed before the base moved.
    // Back on the island the view stood still: the avatar was clicked and
    // sent to his square.
    const size_t early = log.find("Scripted input: clicked World of m_pMainInterfaceBar");
    const size_t sent =
        log.find("World map: the minion selection of m_pWorldMapTerritoryDialog sends +1 for minion 106");
    ASSERT_NE(sent, std::string::npos) << "the carousel sent the scientist";
    EXPECT_LT(early, sent);
    EXPECT_LT(log.find("Scripted input: hovering over m_MinionSelection of m_pWorldMapTerritoryDialog", early), sent);
    EXPECT_LT(log.find("World map: act view shown", early), sent);
    EXPECT_NE(log.find("World map: region view shown", sent), std::string::npos)
        << "the request went to the act's region";
    const size_t earlyLeft = log.find("World map: left", sent);
    ASSERT_NE(earlyLeft, std::string::npos) << "the island came back";
    const size_t avatarMoved = log.find("Move command: entity 651 to ", earlyLeft);
    ASSERT_NE(avatarMoved, std::string::npos) << "the avatar was sent to his square";
    EXPECT_LT(log.find("Selected entity 651", earlyLeft), avatarMoved) << "once clicked";
    EXPECT_EQ(log.substr(earlyLeft, avatarMoved - earlyLeft).find("is not on the screen"), std::string::npos);
    size_t heat = log.find(" Heat: ");
    ASSERT_NE(heat, std::string::npos) << log;
    EXPECT_NE(log.compare(heat + 7, 2, "0\n"), 0) << "the region has heated up";
    // His heat reached the law agency of his region, which holds no heat of
    // its own: its regular response sent agents to the island, the line
    // before their arrival saying so (the opposition's group is the rule's
    // and comes without one).
    bool heatGroup = false;
    for (size_t at = log.find(": responds at heat "); at != std::string::npos && !heatGroup;
         at = log.find(": responds at heat ", at + 1)) {
        const size_t line = log.rfind('\n', at) + 1;
        unsigned agency = 0;
        int total = 0, world = 0;
        if (std::sscanf(log.c_str() + line, "Law agency %u: responds at heat %d (world heat %d)", &agency, &total,
                        &world) != 3)
            continue;
        const std::string group = "Law agency " + std::to_string(agency) + ": a group of ";
        heatGroup = world > 0 && total == world && log.compare(log.find('\n', at) + 1, group.size(), group) == 0;
    }
    EXPECT_TRUE(heatGroup) << "agents sent because of the heat abroad";
    size_t region = island.find("EntityDescriptionID=50000\n");
    ASSERT_NE(region, std::string::npos);
    EXPECT_NE(island.find("---\nMinion=602\n", region), std::string::npos) << "abroad in it";
    // Once the scientist is there, the level's rule turns the region to
    // plotting (activity 0).
    const size_t regionEnd = island.find("EntityDescriptionID=", region + 1);
    const size_t plotting = island.find("\nActivity=0\n", region);
    EXPECT_TRUE(plotting != std::string::npos && plotting < regionEnd) << "it plots";
    // The bar's world button opened the world map; a click on the dockyard
    // raid's blip on the table opened the act, whose close button zoomed to
    // its region, North America. The strip's buttons brought the island back.
    const size_t worldMap = log.find("Scripted input: clicked World of m_pMainInterfaceBar", earlyLeft);
    EXPECT_NE(worldMap, std::string::npos) << "the world button";
    EXPECT_NE(log.rfind("World map: overview shown", worldMap), std::string::npos) << "the click opened it";
    size_t onMap = worldMap == std::string::npos ? 0 : worldMap;
    for (const char* line : {"World map: act view shown", "World map: region view shown", "World map: left",
                             "Scripted input: clicked m_Close of m_pWorldMapTerritoryDialog"}) {
        const size_t found = log.find(line, onMap);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << onMap;
        if (found != std::string::npos) onMap = found;
    }
    // The act's go button is there once the scientist has reached the
    // region. The run is paced by frames, so on any machine he is there by
    // then, and the go button sends him on the act, which succeeds and sends
    // its reward home in a briefcase.
    const size_t go = log.find("Scripted input: clicked m_Go of m_pWorldMapActDialog");
    if (go == std::string::npos) {
        ADD_FAILURE() << "no go button: the scientist was not in the act's region";
    } else if (log.rfind(" begun in region 50000 with 1 minions", go) == std::string::npos) {
        ADD_FAILURE() << "the go button began no act: the scientist was still on his way";
    } else {
        const size_t succeeded = log.find(" succeeded (completion 1), reward $5000", go);
        EXPECT_NE(succeeded, std::string::npos) << "the act ran to success";
        if (succeeded != std::string::npos) {
            EXPECT_NE(log.find("World map: $5000 comes home in briefcase ", succeeded), std::string::npos);
            EXPECT_NE(island.find("EntityDescriptionID=50300\n"), std::string::npos) << "the act is saved";
        }
        // The act's record waits for the world map (none is kept while the
        // map shows): when the act ended after the map was left and before
        // it was opened again, the map replayed it first.
        const size_t left = log.find("World map: left", go);
        const size_t reopened = log.find("Scripted input: clicked World of m_pMainInterfaceBar", go);
        if (reopened != std::string::npos && left < succeeded && succeeded < reopened) {
            // The click's line is logged once its handler has run, after
            // the replay it started.
            EXPECT_NE(log.find("World map: replay of ", succeeded), std::string::npos) << "the act's record replayed";
        }
    }
    for (const char* layout : {"WorldMapTerritory.csb", "WorldMapRegion.csb", "WorldMapAct.csb",
                               "WorldMapAttrition.csb", "WorldMapMinion.csb"})
        EXPECT_EQ(log.find(std::string("Error in ") + layout), std::string::npos) << layout << " is found and clean";

    // Last on the island, the world map's transfer button started the
    // evacuation by the boat landing, the console's transfer took everyone
    // along, and the base came to the second island, whose ground draws with
    // the desert's floor. The money came along: what the new island's strong
    // rooms did not take comes home from the world map (the run's own
    // strong room was blown up, so there may be nothing to carry).
    size_t moved = 0;
    for (const char* line : {"World map: island transfer to Island_Two_Objectives.lay begins",
                             "Island transfer: evacuation by spawn point 800 to depot 11,",
                             "Console: ---Transferring to another island---", "Loading level Island_Two_Objectives.lay",
                             "Desert skin: description 21500 draws Desert_Floor_A_01.tga", "Island transfer: $",
                             "Level Island_Two_Objectives.lay loaded"}) {
        const size_t found = log.find(line, moved);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << moved;
        if (found != std::string::npos) moved = found;
    }
    int carried = -1, kept = -1, toCome = -1;
    const size_t money = log.find("Island transfer: $");
    if (money != std::string::npos) {
        ASSERT_EQ(std::sscanf(log.c_str() + money, "Island transfer: $%d carried over, $%d in the strong rooms, $%d",
                              &carried, &kept, &toCome),
                  3);
        EXPECT_EQ(carried, kept + toCome);
    }
    for (const char* line : {"LayoutSkin=Desert\n", "OriginalLayoutName=Island_Two_Objectives\n"})
        EXPECT_NE(save.find(line), std::string::npos) << line;

    // The scripted clicks picked the avatar where its body shows, walked it to
    // the square right-clicked at (8, 12), then picked the security camera,
    // whose view cone shows while it is selected.
    size_t at = 0;
    for (const char* line :
         {"Effects: effect manager created", "Effects: started", "Selected entity 651",
          "Selection ring drawn at entity 651", "Move command: entity 651 to (", "Selected entity 621",
          "View cone of entity 621 shown", "Effects: all effects ended", "Effects: effect manager destroyed"}) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << at;
        if (found != std::string::npos) at = found;
    }
    // The build order's blast played the mining blast, a hurt character
    // flashed, and the damaged tannoy wrecked from the console left a
    // scorch mark, which the save keeps (and the re-save above keeps to the
    // byte).
    for (const char* line :
         {"Effects: damage flash on entity ", "Effects: object 622 leaves a scorch mark of damage 1.00"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The island's one worker may be held up, so the site may not reach its
    // detonation before the last frame; once it does, the blast follows it.
    const size_t detonated = log.find("Build room order: site 700 detonated");
    if (detonated != std::string::npos) {
        EXPECT_NE(log.find("Effects: mining blast at (", detonated), std::string::npos) << "the detonation's blast";
    }
    EXPECT_NE(island.find("\nTPersistentScorchMark:m_fTimeLeft="), std::string::npos) << "the scorch mark is saved";
    EXPECT_NE(island.find("m_fDamage=1.000000,m_vPos=(10.|4.|"), std::string::npos) << "under the tannoy";
    // The right click sent the avatar to a free place of the square it
    // pointed at; where he stands in the last save is not his walk's end, as
    // the fire set late in the run sends every character running.
    const size_t avatar = log.find("Move command: entity 651 to (");
    ASSERT_NE(avatar, std::string::npos);
    float x = 0.0f, y = 0.0f;
    ASSERT_EQ(std::sscanf(log.c_str() + avatar, "Move command: entity 651 to (%f, %f)", &x, &y), 2);
    EXPECT_NEAR(x, 8.0f, 1.0f) << "the avatar was sent to the square pointed at";
    EXPECT_NEAR(y, 12.0f, 1.0f);

    // The burning crate's flames turned to smoke; the grenade mine on the
    // beach went off under the monkey the level walks onto it, its blast
    // spread over the squares around it and hurt the monkey, which waits on
    // the mine's square; the weather rolled for rain at its minute, and the
    // save keeps whether it rains.
    int flames = 0, smoke = 0;
    const size_t fire = log.find("Fire FIRE: ");
    ASSERT_NE(fire, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + fire, "Fire FIRE: %d flames, %d smoke", &flames, &smoke), 2);
    // The counts are taken at the first smoke: on a slow frame every flame
    // may have turned at once, so the fire is shown by its smoke.
    EXPECT_GT(smoke, 0) << flames << " flames";
    int squares = 0;
    const size_t blast = log.find("Explosion GRENADE at (");
    ASSERT_NE(blast, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("): ", blast), "): %d squares", &squares), 1);
    EXPECT_GT(squares, 1) << "the blast spread beyond its own square";
    unsigned setOff = 0;
    const size_t mine = log.find("Sensor 74001: triggered by ");
    ASSERT_NE(mine, std::string::npos) << "someone walked onto the mine";
    ASSERT_EQ(std::sscanf(log.c_str() + mine, "Sensor 74001: triggered by %u", &setOff), 1);
    EXPECT_NE(log.find("Explosion: character " + std::to_string(setOff) + " hit for ", blast), std::string::npos)
        << "and hurt who set it off";
    EXPECT_NE(log.find("Weather: rain roll at "), std::string::npos);
    EXPECT_NE(save.find("\nRaining="), std::string::npos);

    // The strong room blown up from its menu shows as a ghost while it is
    // deleted, and the ghost fades out.
    const size_t blownUp = log.find("Room context: room 5001 detonated");
    EXPECT_NE(blownUp, std::string::npos);
    if (blownUp != std::string::npos) {
        const size_t ghost = log.find("Effects: room 5001 shows as a ghost", blownUp);
        EXPECT_NE(ghost, std::string::npos);
        EXPECT_NE(log.find("Effects: the ghost of room 5001 has faded out", blownUp), std::string::npos);
    }

    // The marksman's rule started from the console armed a guard, who shot
    // the agent put in his range: his rifle flashed at its muzzle, drew a
    // tracer to the agent and threw out shells that bounced. R, with the
    // debug keys on for a moment, toggled the rain: unless a roll had already
    // brought it (the key then stopped it), it began to fall.
    for (const char* line :
         {"Effects: muzzle flash at (", "Effects: tracer drawn ", "Effects: shell ejected at (",
          "Effects: shell bounced at (", "df_EnableDebugCommands is now true", "Weather: rain begins to fall"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // The head-up display is laid out from its layout, and the scripted click
    // on its red alert button raised the base's alert (kept by the save, which
    // re-saved to the same bytes above); the characters were told.
    const size_t alert = log.find("Alert status of player 1: red (");
    ASSERT_NE(alert, std::string::npos) << log;
    int told = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + alert, "Alert status of player 1: red (%d characters told)", &told), 1);
    EXPECT_GT(told, 0);
    EXPECT_NE(log.find("Scripted input: clicked Alert[2] of m_pMainInterfaceBar"), std::string::npos);
    EXPECT_NE(save.find("\nAlertStatus=2\n"), std::string::npos);
    // The console let the two guards the level holds in a fight go at each
    // other late in the run: each fighter's cheer order called onlookers,
    // and the valet let go beside them cheered at one of them. The run went
    // on after the fight to the level's end and the program's exit.
    const size_t fight = log.find("Conversation order: minion ");
    ASSERT_NE(fight, std::string::npos) << "the guards fought";
    std::string cheered;
    for (size_t at = fight; at != std::string::npos; at = log.find("Conversation order: minion ", at + 1)) {
        unsigned fighter = 0, partner = 0;
        int cheer = 0;
        if (std::sscanf(log.c_str() + at, "Conversation order: minion %u attacks minion %u, cheer order %d", &fighter,
                        &partner, &cheer) == 3 &&
            log.find("Cheer order " + std::to_string(cheer) + ": minion ", at) != std::string::npos)
            cheered = std::to_string(cheer);
    }
    EXPECT_NE(cheered, "") << "an onlooker cheered the fight";
    EXPECT_NE(log.find("Game rule IslandFight: Onlookers", fight), std::string::npos);
    EXPECT_NE(log.find("Game GUI: deleted m_pMainInterfaceBar", fight), std::string::npos) << "the level ended";
    // The henchman low on his scales rejuvenated on a quad he reserved.
    EXPECT_NE(log.find("Recharge order: henchman "), std::string::npos) << "a henchman rejuvenated";
    // The scripted clicks linked the sample sensor (1600) to the trap (1601)
    // in link mode, "M" moved the trap, Return showed the worker's settings
    // panels, and the strong room's menu asked before blowing it up.
    for (const char* line : {"Link mode: entity 1600 linked to entity 1601, EVENT_COMPONENTS_LINKED",
                             "Move object: entity 1601 moved to (",
                             "Entity settings panels of entity 600: ", "Room context: is room 5001 to be detonated?"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The sensor and the trap are the keeper's: link mode drew their
    // network over the dimmed screen, not the dimming alone.
    unsigned mostQuads = 0;
    for (size_t at = log.find("Link overlay: "); at != std::string::npos; at = log.find("Link overlay: ", at + 1)) {
        unsigned quads = 0;
        if (std::sscanf(log.c_str() + at, "Link overlay: %u quads", &quads) == 1)
            mostQuads = std::max(mostQuads, quads);
    }
    EXPECT_GE(mostQuads, 3u) << "the dimming and both markers";
    for (const char* layout : {"mainmenu.csb", "FE_NewGame.csb", "FE_Campaign.csb", "FE_Avatar.csb", "FE_LoadSave.csb",
                               "FE_LoadingScreen.csb", "maininterfacebar.csb", "launch.csb", "countdown.csb",
                               "henchmanpane.csb", "RoomConstruction.csb", "itemlistpane.csb", "consoledialog.csb",
                               "logwindow.csb", "EntitySettings_NewAlertBase.csb"})
        EXPECT_EQ(log.find(std::string("Error in ") + layout), std::string::npos) << layout << " is found and clean";

    // The head-up display showed the island's money and time: its first hour
    // is the island's start (17:55), its last cash and hour are the save's.
    // The workshop given from the console unlocked its glossary entry and its
    // news came through the message bar.
    const size_t firstHour = log.find("Bar: time of day ");
    ASSERT_NE(firstHour, std::string::npos) << log;
    EXPECT_EQ(log.compare(firstHour, 20, "Bar: time of day 17:"), 0) << log.substr(firstHour, 30);
    const size_t lastCash = log.rfind("Bar: cash ");
    ASSERT_NE(lastCash, std::string::npos) << log;
    int barCash = 0, savedCash = -1;
    ASSERT_EQ(std::sscanf(log.c_str() + lastCash, "Bar: cash %d", &barCash), 1);
    ASSERT_EQ(std::sscanf(save.c_str() + save.find("\nCash="), "\nCash=%d", &savedCash), 1);
    EXPECT_EQ(barCash, savedCash);
    const size_t lastHour = log.rfind("Bar: time of day ");
    const size_t date = save.find("\nDateAndTime=");
    ASSERT_NE(lastHour, std::string::npos);
    ASSERT_NE(date, std::string::npos);
    int hour = -1, year = 0, day = 0, seconds = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + lastHour, "Bar: time of day %d:", &hour), 1);
    ASSERT_EQ(std::sscanf(save.c_str() + date, "\nDateAndTime=%d, %d, %d", &year, &day, &seconds), 3);
    EXPECT_EQ(hour, seconds / 3600);
    for (const char* line : {"Glossary entry unlocked: New rooms", "Message bar: New rooms are ready to build."})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The island's welcome message offers its hint video: the HUD's alert
    // icon shows it waiting.
    const size_t waiting = log.find("Hint videos waiting: ");
    ASSERT_NE(waiting, std::string::npos);
    EXPECT_NE(log.compare(waiting, 23, "Hint videos waiting: 0\n"), 0) << "the first count shows a video waiting";

    // Each in-game screen was opened and closed by its shortcut, and the
    // research screen's subject, machine and Forward were clicked; at the end the program quit through the
    // exit screen from the main menu before its last frame, tearing the
    // in-game interface down after that.
    size_t visit = 0;
    for (const char* line :
         {"Screen MinionManagement opened", "Screen MinionManagement closed", "Screen Info opened",
          "Screen Info closed", "Screen EmpireStats opened", "Screen EmpireStats closed", "Screen Glossary opened",
          "Screen Glossary closed", "Screen Research opened", "Scripted input: clicked Forward of m_pResearchDialog",
          "Screen Research closed", "Exit screen: quitting", "Game GUI: deleted m_pLaunchDialog"}) {
        const size_t found = log.find(line, visit);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << visit;
        if (found != std::string::npos) visit = found;
    }
    // The research started on the research screen (the rest bench, 13010)
    // went ahead: the second scientist, sent for from the console, took its
    // card out at the research console. On the minion-management table the
    // scientists' target went up by one, which the save keeps.
    const size_t forward = log.find("Scripted input: clicked Forward of m_pResearchDialog");
    const size_t takenOut = log.find(" of subject 13010, status 2,", forward == std::string::npos ? 0 : forward);
    EXPECT_NE(takenOut, std::string::npos) << "the card of the research ordered in the run was taken out";
    if (takenOut != std::string::npos) {
        EXPECT_EQ(log.compare(log.rfind('\n', takenOut) + 1, 16, "Research step 0:"), 0) << "by its first step";
    }
    // The save holds the card under way or later; a card already done has
    // used up its combination.
    const size_t card = island.find("ResearchSubject=13010\n");
    if (card != std::string::npos) {
        const size_t status = island.rfind("CardStatus=", card);
        ASSERT_NE(status, std::string::npos);
        EXPECT_GE(std::atoi(island.c_str() + status + 11), 2) << "the card in the save is under way";
    } else {
        EXPECT_NE(island.find("m_researchCombinations=1\n"), std::string::npos) << "the research was done";
    }
    EXPECT_NE(log.find("Scripted input: clicked 106_Add of a 3D scene"), std::string::npos);
    EXPECT_NE(log.find("Minion table: target of 106 set to 1"), std::string::npos);
    EXPECT_NE(island.find("DesiredMinionCount=106,1\n"), std::string::npos);
    EXPECT_NE(save.find("EmpireStats2\n"), std::string::npos) << "the empire's statistics are saved";
    int framesRun = 0;
    const size_t ran = log.rfind("Ran ");
    ASSERT_NE(ran, std::string::npos);
    ASSERT_EQ(std::sscanf(log.c_str() + ran, "Ran %d frames", &framesRun), 1);
    EXPECT_LT(framesRun, 20000) << "quit before the run's last frame";

    // From the main menu the custom detail opened the advanced screen, whose
    // OK made the detail the player's own and the graphics screen's OK kept it; three Backs led to the main menu
    // and the game went on. The options file keeps the change.
    size_t option = 0;
    for (const char* line :
         {"clicked Options of m_pMainMenu", "clicked m_GraphicsOptions of m_pFE_OptionsDialog",
          "clicked m_Detail[3] of m_pFE_GraphicsOptionsDialog",
          "clicked m_ReflectionDetail[1] of m_pFE_AdvancedOptionsDialog", "clicked m_OK of m_pFE_AdvancedOptionsDialog",
          "clicked m_Back of m_pFE_AdvancedOptionsDialog", "clicked m_OK of m_pFE_GraphicsOptionsDialog",
          "clicked m_Back of m_pFE_GraphicsOptionsDialog", "clicked m_Back of m_pFE_OptionsDialog",
          "clicked Return of m_pMainMenu"}) {
        const size_t found = log.find(std::string("Scripted input: ") + line, option);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << option;
        if (found != std::string::npos) option = found;
    }
    std::string options;
    for (const auto& entry : fs::recursive_directory_iterator(data / "dynamicresources"))
        if (entry.path().filename() == "Current.opt") options = ReadBytes(entry.path());
    for (const char* line : {"OverallDetail=Custom\n", "ReflectionDetail=Medium\n"})
        EXPECT_NE(options.find(line), std::string::npos) << line << options;

    // A right click on the rock offered the rooms of the dug-out floor; the
    // storeroom was painted there on four squares by one drag and ordered, and the news
    // of its order followed the new rooms' through the message bar. Its
    // blueprint's menu opened the item list, whose lathe was turned twice
    // and placed in it; a right click on the site's floor opened the menu
    // again, whose start button let the minions build the room.
    size_t step = 0;
    for (const char* line :
         {"Scripted input: clicked Item[0] of m_pRoomTypesDialog", "Room plan: painted (2, 8) to (3, 9), 4 squares",
          "Room ordered: 4 squares of room type 1013, site ", "Scripted input: clicked m_objects of m_pRoomContextMenu",
          "Item list: chose description 14000 to place", "Placing: turned to 2 quarter turns",
          "Placing: EVENT_OBJECT_PLACED, entity ",
          "Scripted input: clicked m_startConstruction of m_pRoomContextMenu"}) {
        const size_t found = log.find(line, step);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << step;
        if (found != std::string::npos) step = found;
    }
    const size_t rooms = log.find("Message bar: New rooms are ready to build.");
    EXPECT_NE(log.find("Message bar: A new room has been ordered.", rooms == std::string::npos ? 0 : rooms),
              std::string::npos)
        << "a second build event scrolled through the bar";
    unsigned site = 0, lathe = 0;
    const size_t ordered = log.find("Room ordered: 4 squares of room type 1013, site ");
    if (ordered != std::string::npos) {
        EXPECT_EQ(std::sscanf(log.c_str() + ordered, "Room ordered: 4 squares of room type 1013, site %u", &site), 1);
    }
    const size_t placed = log.find("Placing: EVENT_OBJECT_PLACED, entity ", ordered == std::string::npos ? 0 : ordered);
    if (placed != std::string::npos) {
        EXPECT_EQ(
            std::sscanf(log.c_str() + placed, "Placing: EVENT_OBJECT_PLACED, entity %u of description 14000", &lathe),
            1);
    }
    // The minions built the storeroom: they fetched the dynamite's money,
    // blew the rock and dug it out. Then the lathe was bought: the depot
    // handed its crate to a minion, who carried it to the lathe and unpacked
    // it. The island's one worker may be held up by other work (the run's
    // game clock is held to the frames, but the sound and animation clocks
    // are not): until the room is built the save keeps its site's floor plan.
    const std::string siteText = std::to_string(site), latheText = std::to_string(lathe);
    const bool built = log.find("Construction site " + siteText + ": the room is built\n") != std::string::npos;
    size_t work = step;
    for (const std::string& line :
         {" fetches 200 for site " + siteText + "\n", "Build room order: site " + siteText + " detonated\n",
          "Construction site " + siteText + ": the room is built\n", " for entity " + latheText + "\n",
          " carries the crate to object " + latheText + "\n", "Object " + latheText + ": unpacked from its crate\n"}) {
        if (!built) break;
        const size_t found = log.find(line, work);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << work;
        if (found != std::string::npos) work = found;
    }
    EXPECT_NE(island.find(built ? "EntityDescriptionID=1013\n" : "FloorPlanTile=2,8,21510\n"), std::string::npos)
        << (built ? "the storeroom" : "its site");

    std::string capture = ReadBytes(data / "temp/soundcapture.wav");
    ASSERT_GT(capture.size(), 44u + 44100u) << "a wave header and the mix of the run";
    EXPECT_EQ(capture.compare(0, 4, "RIFF"), 0);
    size_t heard = 0;
    for (size_t at = 44; at + 1 < capture.size(); at += 2)
        heard += int16_t(uint8_t(capture[at]) | (uint8_t(capture[at + 1]) << 8)) != 0;
    EXPECT_GT(heard, 1000u) << "the capture holds sound, not silence";

    // A failed check keeps the run's log for a look.
    if (HasFailure()) KeepLog(data);

    // The run made the island's radar picture on the minimap's first need; a
    // short third run into the island finds it and makes none.
    EXPECT_NE(log.find("Saved radar file: "), std::string::npos) << log;
    fs::remove(data / "temp/debug.log");
    RunGame(command + " --cfg Debug FramesToRun 1000", data, output, "The third run");
    ASSERT_FALSE(HasFailure());
    const std::string third = ReadBytes(data / "temp/debug.log");
    EXPECT_NE(third.find("Mini map: radar picture MiniMap_Background_Island.tga reused"), std::string::npos) << third;
    EXPECT_EQ(third.find("Saved radar file: "), std::string::npos);
}

} // namespace

namespace {

// The sample island played on a fixed step, as the island tool plays it,
// and saved at several moments: each save loads and saves again to the same
// bytes, the research card keeping its order.
TEST(SampleRun, TheIslandPlayedOnAFixedStepSavesAgainToTheSameBytes) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/IslandGen/IslandGen";
    if (!fs::exists(tool)) GTEST_SKIP() << "the island tool is not built beside the tests";
    TScratchDir dir;
    const fs::path data = sampledata::CopySampleData(source, dir.Path());
    const int frames[] = {30, 60, 90, 150, 300, 1000};
    std::string counts;
    for (int count : frames) counts += (counts.empty() ? "" : ",") + std::to_string(count);
    const fs::path output = fs::path(dir.Path()) / "output.txt";
    RunGame("timeout 900 '" + tool.string() + "' '" + data.string() + "' --replay Island " + counts, data, output,
            "The island tool's play");
    ASSERT_FALSE(HasFailure());
    for (int count : frames) {
        SCOPED_TRACE(count);
        std::string save =
            ReadBytes(data / "dynamicresources/Layouts/Saves" / ("IslandPlayed" + std::to_string(count) + ".lay"));
        ASSERT_FALSE(save.empty());
        // A research card under way names its order (one done is gone).
        const size_t card = save.find("EntityDescriptionID=10029\n");
        const std::string block =
            card == std::string::npos ? "" : save.substr(card, save.find("\nEntityDescriptionID=", card) - card);
        EXPECT_EQ(block.find("\nOrderID=0\n"), std::string::npos) << "a card names its order\n" << block;
        std::string again = ResaveInProcess(data, fs::path(dir.Path()) / ("resave" + std::to_string(count)), save);
        EXPECT_EQ(FirstDifference(AfterFirstLine(again), AfterFirstLine(save)), "");
    }
}

} // namespace
