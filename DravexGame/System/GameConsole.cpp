/*
 * Owns the game's single console and its log window, and runs the lines that reach them. A typed
 * or scripted line goes through ExecuteConsoleLine, which looks its first word up in the TCCmd
 * registry; what commands print comes back through the TCCmd output callback into the same
 * console. Both windows are created, moved between GUI controllers and destroyed together.
 * CreateConsole has to run again when a new controller opens, because DetachConsole switches the
 * output routing off.
 */
#include "DravexGame/System/GameConsole.h"

#include "DravexGame/System/ConsoleArguments.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/LogWindow.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/GuiController.h"

#include <cstring>
#include <strings.h>

namespace {

// Created and destroyed together with g_LogWindow, so in CreateConsole and DetachConsole a test of
// this pointer stands for both.
TGameConsole* g_Console = nullptr;
TLogWindow* g_LogWindow = nullptr;
TEntity* g_WatchedEntity = nullptr;

TCVar<int> Cons_TabWidth("Cons_TabWidth", "The column width of console lists, in characters.", 25);
TCVar<char> Cons_FillChar("Cons_FillChar", "Character used to separate columns in console lists.", ' ');
TCVar<int> Cons_Width("Cons_Width", "The maximum width of a console list in characters.", 100);

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void Output(const char* text) { TCCmd::Output(TCCmd::TText(text)); }

void Help(const TCCmd::TText& arguments) {
    TCCmd::TText name = FirstArgument(arguments);
    if (name.IsEmpty()) {
        Output("Available commands and variables:");
        ListCommands("");
        return;
    }
    const TCCmd* command = TCCmd::Get(name.GetData());
    if (!command)
        Output("No such command or variable.");
    else if (command->GetHelp().IsEmpty())
        Output("No help available. Sorry.");
    else
        TCCmd::Output(command->GetHelp());
}

TGameCommand HelpCommand("Help", "Describes console commands and variables. Syntax: Help <Name>", Help);

} // namespace

// --- The console ---

TGameConsole::~TGameConsole() = default;

void TGameConsole::HandleInput(TConsoleText& text) {
    TConsole::HandleInput(text);
    ExecuteConsoleLine(text.GetData());
}

bool TGameConsole::CompleteText(TConsoleText& text) { return TCCmd::CompleteString(text); }

void TGameConsole::Msg(const TConsoleText& text, TColour& colour) {
    TracewellDebugPrintf("Console: %s\n", text.GetData() ? text.GetData() : "");
    TConsole::Msg(text, colour);
}

TLibVector<TGameConsole::TMessage> TGameConsole::GetMessages() {
    TLibVector<TMessage> lines;
    TListBox& list = GetMessageList();
    for (int row = 0; row < list.GetNumRows(); ++row) {
        auto* line = dynamic_cast<TStatic*>(list.GetRow(row));
        if (!line) continue;
        // Packed channels run from 0 to 255 and TColour takes fractions here, so 51 becomes 0.2
        // and 255 becomes 1.
        TPackColour colour = line->GetColour();
        lines.push_back({line->GetString(), TColour(float(colour.GetRed()) / 255.0f, float(colour.GetGreen()) / 255.0f,
                                                    float(colour.GetBlue()) / 255.0f)});
    }
    return lines;
}

namespace {

// The control flag of the controls the game's GUI controller draws above
// the others.
constexpr uint32_t kStaysOnTop = 0x200;

// Where the windows wait while no GUI controller has them: before the first
// controller opens, and on their way out at shutdown.
TGuiController& HoldingController() {
    static TGuiController holder;
    return holder;
}

// Builds one of the two windows: named, laid out from its settings bank,
// above the other controls and hidden.
void BuildWindow(TDialog& window, TGuiController* controller, const char* name, const char* bank) {
    window.Initialize(controller, controller, name, true);
    window.UseSettings(bank, name, "");
    window.SetSize(window.GetSize());
    window.SetFlag(kStaysOnTop, true);
    window.SetHidden(true);
}

void MoveWindow(TDialog& window, TGuiController* controller) {
    // The window leaves its old parent before it changes controller, so that the old parent does
    // not go on holding it.
    if (TGuiElement* parent = window.GetParent()) parent->RemoveControl(&window);
    window.SwitchGC(controller);
}

} // namespace

void CreateConsole(TGuiController* controller) {
    if (!controller) controller = &HoldingController();
    if (!g_Console) {
        g_Console = new TGameConsole;
        BuildWindow(*g_Console, controller, "ConsoleDialog", "consoledialog.csb");
        g_LogWindow = new TLogWindow;
        BuildWindow(*g_LogWindow, controller, "LogWindow", "logwindow.csb");
    } else if (g_Console->GetParentGC() != controller) {
        MoveWindow(*g_Console, controller);
        MoveWindow(*g_LogWindow, controller);
        g_Console->Show(false);
        g_LogWindow->SetHidden(true);
    }
    // Routed again on every opening: the controller that closed before
    // stopped it.
    TCCmd::SetOutput(ConsoleOutput);
}

// The windows leave their controller for the holding one, so that they
// never point at a controller that is gone.
void DetachConsole() {
    // Done before the null check, so the routing stops even when no console was created.
    // ConsoleMsg tests g_Console and not the routing, so direct prints still reach a detached
    // console.
    TCCmd::SetOutput(nullptr);
    if (!g_Console) return;
    // A line half typed does not survive the move, nor the key focus.
    g_Console->GetInputField().ClearTextBuffer();
    if (!g_Console->IsHidden()) g_Console->Show(false);
    MoveWindow(*g_Console, &HoldingController());
    MoveWindow(*g_LogWindow, &HoldingController());
}

void DestroyConsole() {
    if (!g_Console) return;
    DetachConsole();
    // DetachConsole has just parked both windows on the holding controller, which outlives them;
    // they are taken off it before deletion so that it keeps no dangling pointers.
    HoldingController().RemoveControl(g_Console);
    HoldingController().RemoveControl(g_LogWindow);
    delete g_LogWindow;
    g_LogWindow = nullptr;
    delete g_Console;
    g_Console = nullptr;
}

void ToggleConsole() {
    if (g_Console) g_Console->Show(g_Console->IsHidden());
}

TGameConsole* GetConsole() { return g_Console; }
TLogWindow* GetLogWindow() { return g_LogWindow; }

// --- Printing ---

void ConsoleOutput(const TConsoleText& text) { ConsoleMsg(text); }

void ConsoleMsg(const TConsoleText& text) {
    if (g_Console) g_Console->Msg(text);
}

void ConsoleMsgColour(const TConsoleText& text, const TColour& colour) {
    // Msg takes its colour by non-const reference, so it gets a copy and the caller's colour stays
    // unchanged.
    TColour shown = colour;
    if (g_Console) g_Console->Msg(text, shown);
}

void ConsolePrint(const char* text) { ConsoleMsg(TConsoleText(text ? text : "")); }

void ConsolePrintColour(const char* text, const TColour& colour) {
    ConsoleMsgColour(TConsoleText(text ? text : ""), colour);
}

void SetWatchedEntity(TEntity* entity) {
    g_WatchedEntity = entity;
    if (g_LogWindow) g_LogWindow->SetHidden(entity == nullptr);
}
TEntity* GetWatchedEntity() { return g_WatchedEntity; }
bool IsLogWindowShown() { return g_LogWindow && !g_LogWindow->IsHidden(); }

// --- Running lines ---

void ExecuteConsoleLine(const char* line) {
    if (!line) return;
    const char* start = line;
    while (IsSeparator(*start)) ++start;
    const char* end = start;
    while (*end && !IsSeparator(*end)) ++end;
    // A line of nothing but separators ends here without a message, so blank script lines are
    // passed over.
    if (end == start) return;
    TCCmd::TText word;
    // Copied a character at a time because the word is not null-terminated inside the line. For
    // "Help  Cons_Width" it is "Help"; end then moves past both spaces, so the command receives
    // "Cons_Width".
    for (const char* at = start; at < end; ++at) word.Append(*at);
    if (const TCCmd* command = TCCmd::Get(word.GetData())) {
        while (IsSeparator(*end)) ++end;
        // Commands are registered objects; the registry hands them out const.
        const_cast<TCCmd*>(command)->Execute(TCCmd::TText(end));
        return;
    }
    Output("Command not found. The following commands begin like that:");
    if (ListCommands(line) == 0) Output("<No matching commands>");
}

int ListCommands(const char* prefix) {
    const size_t length = prefix ? std::strlen(prefix) : 0;
    // At least 1, since the padding below takes a remainder by it and a Cons_TabWidth of 0 would
    // divide by zero.
    const int tab = Cons_TabWidth.Value() > 0 ? Cons_TabWidth.Value() : 1;
    TCCmd::TText row;
    int listed = 0;
    for (const TCCmd* command : TCCmd::GetRegisteredCommands()) {
        const TCCmd::TText& name = command->GetName();
        if (length && strncasecmp(name.GetData(), prefix, length) != 0) continue;
        // Breaks the row before a name that would pass Cons_Width. With the defaults, three names
        // shorter than 25 fill 75 characters, a fourth of up to 25 still fits, and a fifth starts
        // a new row.
        if (Cons_Width.Value() < name.GetLength() + row.GetLength()) {
            TCCmd::Output(row);
            row = TCCmd::TText();
        }
        row.Append(name);
        // Pads to the next multiple of tab with at least one fill character: at 25, a name of 10
        // gets 15, and one of exactly 25 gets another 25, so neighbouring names stay apart.
        for (int fill = tab - name.GetLength() % tab; fill > 0; --fill) row.Append(Cons_FillChar.Value());
        ++listed;
    }
    if (!row.IsEmpty()) TCCmd::Output(row);
    return listed;
}

bool ExecuteConsoleScript(const char* name) {
    TLibVector<char*> lines;
    if (!ReadTextLines(name, lines)) return false;
    TResourceManager_I::TName path;
    TResourceStorage_I* source = nullptr;
    GetResourceManager().GetResourceFile(path, TResourceManager_I::TName(name), &source);
    TracewellDebugPrintf("Running console script %s (%s)\n", name, path.GetData() ? path.GetData() : "");
    for (char* line : lines) {
        if (std::strncmp(line, "//", 2) != 0) ExecuteConsoleLine(line);
        // Each line is a block of its own that has to be given back here, skipped comment lines
        // included.
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
    }
    // True means that the script was read; a line with an unknown command prints its message and
    // does not stop the rest.
    return true;
}
