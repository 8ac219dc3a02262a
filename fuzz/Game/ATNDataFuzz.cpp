// The action-tree data ("ATNData.ros"): networks, nodes, percepts and
// effects, loaded into the ATN manager beside the sample's resource types.
#include "DravexGame/Scripts/ATNManager.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Game/GameFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInputFile networks(data, size, "ATNData.ros");
    fuzz::game::TGameScope game;
    TParameterList parameters;
    parameters.AddParameter(TString("ATNResourcesPath"),
                            TString((fuzz::game::SampleRoot() / "Resource" / "ATNResources.ros").c_str()));
    parameters.AddParameter(TString("ATNDataPath"), TString(networks.Path().c_str()));
    GetATNManager()->LoadATNData(parameters);
    GetATNManager()->Shutdown();
    return 0;
}
