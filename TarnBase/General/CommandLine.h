#pragma once
// TCommandLine: a command line split into arguments. An argument is a switch
// word (starting with '-' or '/') and the words after it; words before the
// first switch form an argument without a name. Double quotes keep blanks
// inside one word but never hide a leading '-' or '/'.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TCommandLineArg {
public:
    TString m_Name;               // the switch with its '-' or '/'; empty before the first switch
    TLibVector<TString> m_Values; // the words after the switch, in order
};

class TCommandLine {
public:
    TCommandLine() = default;

    // Appends the arguments of text to those parsed before. The switch
    // character and the separators are accepted for the callers' sake ('-'
    // and " \t"); splitting is always at blanks, with '-' and '/' switches.
    void Parse(const char* text, char switchChar = '-', const char* separators = " \t");

    int GetNumArgs() const { return static_cast<int>(m_Args.size()); }
    const TCommandLineArg& GetArg(int index) const { return m_Args[static_cast<size_t>(index)]; }
    // The first argument with that name, without regard to case; null if none.
    const TCommandLineArg* GetArg(const TString& name) const;

private:
    TLibVector<TCommandLineArg> m_Args;
};
