#pragma once
// The game's console glue: the one game console, the routing of every
// console output into it, the runner of a typed line, the command listing
// with its layout variables (Cons_TabWidth, Cons_FillChar, Cons_Width) and
// the "Help" command, and the print functions the rest of the game writes
// to the console with. Output made while no console exists is dropped.
//
// Headless nobody reads the screen, so every message the console receives
// is also written to the debug log. Game thread only.
#include "TarnBase/General/Console.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Colour.h"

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

class TGameConsole {
public:
    struct TMessage {
        TConsoleText Text;
        TColour Colour;
    };

    TGameConsole() = default;
    virtual ~TGameConsole() = default;
    TGameConsole(const TGameConsole&) = delete;
    TGameConsole& operator=(const TGameConsole&) = delete;

    // A typed line: remembered, then run.
    virtual void HandleInput(const TConsoleText& text);
    // Completes the typed line in place (command names, then arguments).
    virtual bool CompleteText(TConsoleText& text);

    void Msg(const TConsoleText& text, const TColour& colour = TColour(1.0f, 1.0f, 1.0f));
    const TLibVector<TMessage>& GetMessages() const { return mMessages; }
    const TLibVector<TConsoleText>& GetHistory() const { return mHistory; }
    void ClearMessages() { mMessages.clear(); }

    bool IsHidden() const { return mHidden; }
    void Show(bool show) { mHidden = !show; }

private:
    TLibVector<TMessage> mMessages;
    TLibVector<TConsoleText> mHistory;
    bool mHidden = true;
};

// Creates the console (hidden) unless it exists and routes all console
// output to it.
void CreateConsole();
// Stops the routing; the console stays.
void DetachConsole();
// Detaches and destroys the console (application shutdown).
void DestroyConsole();
void ToggleConsole();
// Null when no console exists.
TGameConsole* GetConsole();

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
