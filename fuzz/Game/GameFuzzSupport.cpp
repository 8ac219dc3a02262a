#include "fuzz/Game/GameFuzzSupport.h"

#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/Resources/ResourceManager.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fuzz::game {

namespace fs = std::filesystem;

namespace {

// The source tree's data/: DRAVEX_SOURCE_DIR when set, else the tree this
// was built from.
fs::path SampleData() {
    if (const char* source = std::getenv("DRAVEX_SOURCE_DIR")) return fs::path(source) / "data";
#ifdef DRAVEX_FUZZ_SOURCE_DIR
    return fs::path(DRAVEX_FUZZ_SOURCE_DIR) / "data";
#else
    return fs::path("data");
#endif
}

fs::path gRoot;

void RemoveSampleCopy() {
    std::error_code ignored;
    fs::remove_all(gRoot, ignored);
}

fs::path MakeSampleCopy() {
    fs::path data = SampleData();
    fs::path root = fs::temp_directory_path() / ("dravex-fuzz-world-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "DynamicResources" / "Layouts" / "Saves");
    fs::copy(data / "dynamicresources" / "TilesetPatterns", root / "DynamicResources" / "TilesetPatterns");
    fs::copy(data / "dynamicresources" / "Layouts" / "Island.lay", root / "DynamicResources" / "Layouts");
    fs::copy(data / "dynamicresources" / "config", root / "config", fs::copy_options::recursive);
    fs::copy(data / "Resource", root / "Resource", fs::copy_options::recursive);
    // This tree's game writes a save under the resource folder when its
    // configuration names no layout folder for the player's saves.
    fs::create_directories(root / "Resource" / "Saves");
    return root;
}

TResourceManager& Manager() { return static_cast<TResourceManager&>(GetResourceManager()); }

void ForgetReadAIData() {
    GetAgentBehaviours().Reset();
    ResetWeakenData();
}

void CreateSessionSystems() {
    GetGameSession()->CreatePlayers();
    CreatePowerSupply();
}

void DestroySessionSystems() {
    DestroyPowerSupply();
    GetGameSession()->DestroyLightingManager();
    GetGameSession()->DestroyPlayers();
}

// What the scopes so far left read for the next: nothing, the folders, or
// the folders and the descriptions.
enum class TKept { kNothing, kFolders, kAll };
TKept gKept = TKept::kNothing;
// Files of the copy's resource folder added, removed or (models) replaced so
// far, and their count when the folders kept were scanned.
int gResourceChanges = 0;
int gFoldersScannedAt = 0;

void MountFolders() {
    typedef TResourceManager_I::TName TName;
    const fs::path& root = SampleRoot();
    TResourceManager& manager = Manager();
    manager.Initialise();
    manager.RegisterFactory(TPatternSet::mFactory);
    manager.RegisterFactory(&TIniFile::mFactory);
    manager.SetUseSourceResources(true);
    TName rules((root / "config" / "resource.rre").c_str());
    manager.AddBank(0, TName((root / "DynamicResources").c_str()), rules, true, TName());
    manager.AddBank(0, TName((root / "Resource").c_str()), rules, true, TName());
    gFoldersScannedAt = gResourceChanges;
}

void UnmountFolders() {
    TResourceManager& manager = Manager();
    manager.Shutdown();
    manager.UnregisterFactory(TPatternSet::mFactory);
    manager.UnregisterFactory(&TIniFile::mFactory);
}

void ReadDescriptions() {
    ReleaseEntityDescriptions();
    ResetKeywordLine();
    GetEntityDescriptions();
}

void ReleaseDescriptions() {
    TElementClump::SetModelSource(nullptr);
    ReleaseEntityDescriptions();
}

void ReleaseStartupData() {
    TElementClump::SetModelSource(nullptr);
    UnmountFolders();
    ReleaseEntityDescriptions();
}

// What a scope kept stays to the end of the process; it is released at its
// exit, before the objects that hold it are destroyed, so that the leak check
// at exit finds nothing of it.
void ReleaseKeptStartupData() {
    if (gKept == TKept::kAll) ReleaseStartupData();
    if (gKept == TKept::kFolders) UnmountFolders();
    gKept = TKept::kNothing;
}

void ReadStartupData(TStartup startup) {
    const bool stale = startup == TStartup::kFoldersOnce && gFoldersScannedAt != gResourceChanges;
    if (gKept != TKept::kNothing && (startup == TStartup::kEachScope || stale)) ReleaseKeptStartupData();
    if (gKept == TKept::kNothing) MountFolders();
    if (gKept != TKept::kAll) ReadDescriptions();
    gKept = startup == TStartup::kOnce          ? TKept::kAll
            : startup == TStartup::kFoldersOnce ? TKept::kFolders
                                                : TKept::kNothing;
    static bool registered = false;
    if (gKept != TKept::kNothing && !registered) std::atexit(ReleaseKeptStartupData);
    registered |= gKept != TKept::kNothing;
}

// True for a file of the copy's resource folder whose change the folders'
// scan must see: one added or removed, or a model (read through the scan's
// entries, where a description is read from its file).
bool ChangesScan(const fs::path& path, bool existed) {
    const std::string text = path.string(), resource = (SampleRoot() / "Resource").string() + "/";
    return text.rfind(resource, 0) == 0 && (!existed || path.extension() == ".gr2");
}

} // namespace

const fs::path& SampleRoot() {
    if (gRoot.empty()) {
        gRoot = MakeSampleCopy();
        std::atexit(RemoveSampleCopy);
    }
    return gRoot;
}

TReplacedFile::TReplacedFile(const char* relative, const uint8_t* data, size_t size)
    : mPath(SampleRoot() / relative), mSample(ReadWholeFile(mPath)), mExisted(fs::exists(mPath)) {
    if (ChangesScan(mPath, mExisted)) ++gResourceChanges;
    std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

TReplacedFile::~TReplacedFile() {
    if (mExisted) {
        std::ofstream(mPath, std::ios::binary | std::ios::trunc) << mSample;
    } else {
        std::error_code ignored;
        fs::remove(mPath, ignored);
    }
    if (ChangesScan(mPath, mExisted)) ++gResourceChanges;
}

TGameScope::TGameScope(bool frozenClock, TStartup startup) : mFrozenClock(frozenClock), mStartup(startup) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) mOldCwd = cwd;
    if (chdir((SampleRoot() / "bin").c_str()) != 0) std::abort();
    ReadStartupData(mStartup);
    ForgetReadAIData();
    ResetKeywordLine();
    CreateGameTaskManager();
    CreateSessionSystems();
    if (mFrozenClock) Win32FreezePerformanceCounter();
}

TGameScope::~TGameScope() {
    if (mFrozenClock) Win32ThawPerformanceCounter();
    GetATNManager()->ClearEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
    ForgetReadAIData();
    GetWorldGrid().Reset();
    ReleaseWorldGrid();
    DestroySessionSystems();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
    ReleaseAllPatternSets();
    if (mStartup == TStartup::kEachScope) ReleaseStartupData();
    if (mStartup == TStartup::kFoldersOnce) ReleaseDescriptions();
    ResetKeywordLine();
    // The headless renderer's record of the input's calls.
    TGraphicsLog::Get().Clear();
    if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0) std::abort();
}

int TGameScope::Load(const char* name) {
    GetWorldGrid().Reset();
    DestroySessionSystems();
    CreateSessionSystems();
    TError error;
    return GetWorldGrid().LoadLayout(error, name).GetCode();
}

int TGameScope::Save(const char* name) {
    TError error;
    return GetWorldGrid().SaveLayout(error, name).GetCode();
}

std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

std::string AfterFirstLine(const std::string& text) {
    size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool DeclaresMoreCellsThanItHolds(const std::string& text) {
    size_t at = text.find("GridDimensions=");
    if (at == std::string::npos) return false;
    char* end = nullptr;
    long long width = std::strtoll(text.c_str() + at + std::strlen("GridDimensions="), &end, 10);
    if (*end != ',') return false;
    long long height = std::strtoll(end + 1, nullptr, 10);
    // Past the loader's limit the grid is refused before it is made.
    if (width < 1 || height < 1 || width > kMaxGridDimension || height > kMaxGridDimension) return false;
    return width * height > static_cast<long long>(text.size() / 2);
}

} // namespace fuzz::game
