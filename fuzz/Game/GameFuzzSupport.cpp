#include "fuzz/Game/GameFuzzSupport.h"

#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceManager.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// The level's folders are found from the working folder: the world's bin/
// is it while a level is read or written, and the caller's folder after.
class TInBin {
public:
    explicit TInBin(const fs::path& root) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) mOld = cwd;
        if (chdir((root / "bin").c_str()) != 0) std::abort();
    }
    ~TInBin() {
        if (!mOld.empty() && chdir(mOld.c_str()) != 0) std::abort();
    }
    TInBin(const TInBin&) = delete;
    TInBin& operator=(const TInBin&) = delete;

private:
    std::string mOld;
};

void CreateSessionSystems() {
    GetGameSession()->CreatePlayers();
    CreatePowerSupply();
}

void DestroySessionSystems() {
    DestroyPowerSupply();
    GetGameSession()->DestroyLightingManager();
    GetGameSession()->DestroyPlayers();
}

} // namespace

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

TSampleWorld& TSampleWorld::Get() {
    static TSampleWorld* world = new TSampleWorld;
    return *world;
}

TSampleWorld::TSampleWorld() {
    fs::path data = SampleData();
    mRoot = fs::temp_directory_path() / ("dravex-fuzz-world-" + std::to_string(getpid()));
    fs::remove_all(mRoot);
    fs::create_directories(mRoot / "bin");
    fs::create_directories(Layouts() / "Saves");
    fs::copy(data / "dynamicresources" / "TilesetPatterns", mRoot / "DynamicResources" / "TilesetPatterns");
    fs::copy(data / "dynamicresources" / "Layouts" / "Island.lay", Layouts() / "Island.lay");
    fs::copy(data / "dynamicresources" / "config", mRoot / "config", fs::copy_options::recursive);
    fs::copy(data / "Resource", mRoot / "Resource", fs::copy_options::recursive);

    typedef TResourceManager_I::TName TName;
    auto& manager = static_cast<TResourceManager&>(GetResourceManager());
    manager.Initialise();
    manager.RegisterFactory(TPatternSet::mFactory);
    manager.RegisterFactory(&TIniFile::mFactory);
    manager.SetUseSourceResources(true);
    TName rules((mRoot / "config" / "resource.rre").c_str());
    manager.AddBank(0, TName((mRoot / "DynamicResources").c_str()), rules, true, TName());
    manager.AddBank(0, TName((mRoot / "Resource").c_str()), rules, true, TName());
    GetEntityDescriptions();
    CreateGameTaskManager();
    CreateSessionSystems();
    // The clock stands still: relative times save as they were read.
    Win32FreezePerformanceCounter();
}

void TSampleWorld::WriteLayout(const std::string& file, const uint8_t* data, size_t size) const {
    std::ofstream out(Layouts() / file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int TSampleWorld::Load(const char* name) const {
    TInBin in(mRoot);
    GetWorldGrid().Reset();
    DestroySessionSystems();
    CreateSessionSystems();
    TError error;
    return GetWorldGrid().LoadLayout(error, name).GetCode();
}

int TSampleWorld::Save(const char* name) const {
    TInBin in(mRoot);
    TError error;
    return GetWorldGrid().SaveLayout(error, name).GetCode();
}

void TSampleWorld::WithResourceFile(const char* relative, const uint8_t* data, size_t size,
                                    const std::function<void()>& read) const {
    fs::path path = mRoot / relative;
    std::string sample = ReadWholeFile(path);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ResetKeywordLine();
    read();
    ResetKeywordLine();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << sample;
}

} // namespace fuzz::game
