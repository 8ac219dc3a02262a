/*
 * Writes two texts out as data files, has the shared ATN manager load them, and shuts that manager
 * down again when the holder goes out of scope. The resource types default to the table below, so
 * a test normally passes just its networks.
 */
#pragma once
// Action-tree data written by a test, loaded into the ATN manager while the
// object lives (the level's ".ros" files in a scratch folder).
#include "DravexGame/Scripts/ATNManager.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TestSupport/ScratchDir.h"

#include <string>

namespace atntest {

// The game's resource types.
inline const char* const kTypes = "Type=Resource\n"
                                  "Type=EntityGroup:Resource\n"
                                  "Type=Entity:EntityGroup\n"
                                  "Type=CharacterGroup:Entity\n"
                                  "Type=Character:CharacterGroup\n"
                                  "Type=Object:Entity\n"
                                  "Type=Item:Entity\n"
                                  "Type=Timer:Resource\n"
                                  "Type=Number:Resource\n"
                                  "Type=GUI Control:Resource\n";

class TScopedATNData {
public:
    explicit TScopedATNData(const std::string& networks, const std::string& types = kTypes) {
        TParameterList parameters;
        parameters.AddParameter(TString("ATNResourcesPath"),
                                TString(mDir.WriteFile("ATNResources.ros", types).c_str()));
        // Both paths travel in one parameter list, so the two files must be written before the
        // single load call.
        parameters.AddParameter(TString("ATNDataPath"), TString(mDir.WriteFile("ATNData.ros", networks).c_str()));
        GetATNManager()->LoadATNData(parameters);
    }
    // The body runs before the members are destroyed, so the manager shuts down while mDir still
    // exists.
    ~TScopedATNData() { GetATNManager()->Shutdown(); }
    // A copy would shut the shared manager down a second time.
    TScopedATNData(const TScopedATNData&) = delete;
    TScopedATNData& operator=(const TScopedATNData&) = delete;

    const TScratchDir& Dir() const { return mDir; }

private:
    TScratchDir mDir;
};

} // namespace atntest
