#pragma once
// Drives console commands as a player types them: the game console made
// for the test, a typed line, and the lines it printed.
#include "DravexGame/System/GameConsole.h"

#include <string>
#include <vector>

namespace consoletest {

class TConsoleTyping {
public:
    TConsoleTyping() { CreateConsole(); }
    ~TConsoleTyping() { DestroyConsole(); }
    TConsoleTyping(const TConsoleTyping&) = delete;
    TConsoleTyping& operator=(const TConsoleTyping&) = delete;

    // Runs the line and returns what it printed.
    std::vector<std::string> Type(const char* line) {
        GetConsole()->ClearMessages();
        ExecuteConsoleLine(line);
        std::vector<std::string> lines;
        for (const auto& message : GetConsole()->GetMessages())
            lines.push_back(message.Text.GetData() ? message.Text.GetData() : "");
        return lines;
    }
    // The one line printed, or a note of how many there were.
    std::string TypeOne(const char* line) {
        std::vector<std::string> lines = Type(line);
        return lines.size() == 1 ? lines[0] : std::to_string(lines.size()) + " lines";
    }
};

} // namespace consoletest
