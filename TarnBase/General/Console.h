#pragma once
// Console commands and variables. Every command is an object (in practice a
// static one) that enters itself into one process-wide registry, by name and
// by identifier, from its constructor and takes itself out in its destructor.
// Names match without regard to letter case. All text that commands produce
// leaves through TCCmd::Output, which hands it to the one output callback.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TCCmd {
public:
    typedef TString TText;
    typedef void (*TOutputFunction)(const TText& text);

    TCCmd(const char* name, const char* help);
    virtual ~TCCmd();
    TCCmd(const TCCmd&) = delete;
    TCCmd& operator=(const TCCmd&) = delete;

    // Runs the command; `arguments` is what followed its name on the line.
    virtual void Execute(const TText& arguments) = 0;
    // Completes this command's arguments in `line` in place; `argumentIndex`
    // is where the first argument starts. Nothing to complete by default.
    virtual bool CompleteString(TText& line, int argumentIndex) const;

    const TText& GetName() const { return mName; }
    const TText& GetHelp() const { return mHelp; }
    uint32_t GetID() const;

    static const TCCmd* Get(const char* name);
    static const TCCmd* Get(uint32_t id);
    // Completes a typed line in place: a command name, or a command's
    // arguments once a blank follows its name. True when something changed.
    static bool CompleteString(TText& line);
    static void SetOutput(TOutputFunction output);
    static void Output(const TText& text);
    static TLibVector<const TCCmd*> GetRegisteredCommands();

private:
    TText mName;
    TText mHelp;
};

// The base of console variables: executing one with no arguments prints its
// value; with arguments it sets the value and prints the result.
class TCVarBase : public TCCmd {
public:
    void Execute(const TText& arguments) override;
    virtual TText GetValue() const = 0;
    virtual void SetValue(const TText& text) = 0;

protected:
    TCVarBase(const char* name, const char* help) : TCCmd(name, help) {}
};

// The variable template and its text conversions come with the console.
#include "TarnBase/General/ConsoleVar.h"
