// Program entry of the game.
#include "DravexGame/Game/Program.h"
#include "DravexGame/Game/Startup.h"

int main(int argc, char** argv) {
    TDravexProgram program;
    program.SetTerminalReport(true);
    return program.Run(DravexStartup::JoinCommandLine(argc, argv));
}
