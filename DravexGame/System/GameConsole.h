#pragma once
// The game's console glue: the one game console, the routing of every
// console output into it, the runner of a typed line, the command listing
// with its layout variables (Cons_TabWidth, Cons_FillChar, Cons_Width) and
// the "Help" command, and the print functions the rest of the game writes
// to the console with. Output made while no console exists is dropped.
//
// Game thread only.
#include "TarnBase/General/Console.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnGUI/Controls/Console.h"

typedef TString TConsoleText;

// A console command that runs a function with the rest of the line.
class TGameCommand : public TCCmd {
public:
    typedef void (*TFunction)(const TText& arguments);
    TGameCommand(const char* name, const char* help, TFunction function) : TCCmd(name, help), mFunction(function) {}
    void Execute(const TText& arguments) override { mFunction(arguments); }

private:
    TFunction mFunction;
};

// The game's console: the GUI console whose typed lines run as console
// commands and whose Tab completes command names. Every message it receives
// is also written to the debug log, as headless nobody reads the screen.
// What it shows is its message list, a row a line, bounded by the line limit.
class TGameConsole : public TConsole {
public:
    struct TMessage {
        TConsoleText Text;
        TColour Colour;
    };

    TGameConsole() = default;
    ~TGameConsole() override;
    TGameConsole(const TGameConsole&) = delete;
    TGameConsole& operator=(const TGameConsole&) = delete;

    // The console's echo of the line, then the line is run.
    void HandleInput(TConsoleText& text) override;
    // Completes the typed line in place (command names, then arguments).
    bool CompleteText(TConsoleText& text) override;
    using TConsole::Msg;
    void Msg(const TConsoleText& text, TColour& colour) override;

    // The lines the message list shows, oldest first.
    TLibVector<TMessage> GetMessages();
    // Empties the message list.
    void ClearMessages() { GetMessageList().Clear(); }
};

class TGuiController;
class TLogWindow;

// Creates the console and the log window on the controller (both hidden)
// and routes all console output to the console; when they exist, moves
// both to the controller and hides them, unless the console is on it
// already. Without a controller they wait on a holding controller of this
// module's own until a GUI controller opens.
void CreateConsole(TGuiController* controller = nullptr);
// Stops the routing and takes both windows off their controller.
void DetachConsole();
// Detaches and destroys the console and the log window (application
// shutdown).
void DestroyConsole();
void ToggleConsole();
// Null when no console exists.
TGameConsole* GetConsole();
TLogWindow* GetLogWindow();

// The output callback of TCCmd.
void ConsoleOutput(const TConsoleText& text);
void ConsoleMsg(const TConsoleText& text);
void ConsoleMsgColour(const TConsoleText& text, const TColour& colour);
void ConsolePrint(const char* text);
void ConsolePrintColour(const char* text, const TColour& colour);

// The entity the developer watches (null for none); the log window is shown
// while one is watched.
class TEntity;
void SetWatchedEntity(TEntity* entity);
TEntity* GetWatchedEntity();
bool IsLogWindowShown();

// Runs a typed line: its first word names a command or variable, which gets
// the rest of the line; an unknown word lists the commands that begin like
// the whole line.
void ExecuteConsoleLine(const char* line);
// Lists the names beginning with prefix (case ignored) in columns; returns
// how many were listed.
int ListCommands(const char* prefix);
// Runs every line of a console script resource; false when it cannot be read.
bool ExecuteConsoleScript(const char* name);
