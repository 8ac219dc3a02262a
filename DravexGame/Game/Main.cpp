// Program entry of the game.
#include "DravexGame/Game/Program.h"
#include "DravexGame/Game/Startup.h"
#include "Platform/DirectSound/DirectSound.h"

int main(int argc, char** argv) {
    // No sound card here: the stand-in's device plays in real time, so the
    // mix runs (and is captured) as it would be heard.
    DirectSoundFollowRealTime(true);
    TDravexProgram program;
    program.SetTerminalReport(true);
    return program.Run(DravexStartup::JoinCommandLine(argc, argv));
}
