// The start-up configuration file's reader and the command line. (The whole
// configuration object is left out: its keys name folders it writes logs to.)
#include "TarnBase/General/CommandLine.h"
#include "TarnBase/General/ConfigFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::Text(data, size);
    TCommandLine commandLine;
    commandLine.Parse(text.c_str());
    TCommandLineConfigFile overrides(text.c_str());
    fuzz::TInputFile file(data, size, "concept.cfg");
    TIniConfigFile config(TString(file.Path().c_str()));
    TString value;
    config.ReadValue("Debug", "Frames to run", value);
    overrides.ReadValue("Debug", "Frames to run", value);
    return 0;
}
