#pragma once
// The shortcut files' resources in a scratch folder: the resource manager
// takes the key-binding and console-shortcut types, "rules.rre" tags their
// files, "Resource" and "DynamicResources/Config" exist and a game
// configuration reads from "Resource". Mount adds both folders as banks.
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"

#include <filesystem>

namespace shortcuttest {

inline TResourceManager& Manager() { return static_cast<TResourceManager&>(GetResourceManager()); }

inline void BeginShortcutFiles(TScratchDir& dir) {
    Manager().Initialise();
    RegisterShortcutResourceTypes();
    Manager().SetUseSourceResources(true);
    dir.WriteFile("rules.rre", "PATHRULE \"\"(?:.*[/\\\\])?([^/\\\\]*\\.ksb)\"\" Tag=\"$1\" "
                               "Type=\"TKeyboardShortcutBindings\"\n"
                               "PATHRULE \"./<*.con>\" Tag=\"$1\" Type=\"TConsoleShortcutBank\"\n");
    std::filesystem::create_directories(dir / "Resource");
    std::filesystem::create_directories(dir / "DynamicResources/Config");
    auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
    config->m_ResourcePath = (dir / "Resource").c_str();
    SetGameConfig(config);
}

inline void MountShortcutFiles(const TScratchDir& dir) {
    typedef TResourceManager_I::TName TName;
    for (const char* bank : {"Resource", "DynamicResources"})
        Manager().AddBank(0, TName((dir / bank).c_str()), TName((dir / "rules.rre").c_str()), true, TName());
}

inline void EndShortcutFiles() {
    ReleaseGameConfig();
    Manager().Shutdown();
    UnregisterShortcutResourceTypes();
    ResetKeywordLine();
}

} // namespace shortcuttest
