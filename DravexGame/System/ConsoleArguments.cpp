/*
 * Turns the argument text of console commands into words, checked file names and loaded text. The
 * functions share no state. Checking a name is a step of its own: ReadResourceText does not do it.
 */
#include "DravexGame/System/ConsoleArguments.h"

#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/LayoutFile.h"
#include "TarnBase/General/LibAllocator.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

TString FirstArgument(const TString& text) {
    TString word;
    const char* at = text.GetData();
    if (!at) return word;
    while (IsSeparator(*at)) ++at;
    while (*at && !IsSeparator(*at)) word.Append(*at++);
    return word;
}

bool CheckDataTreeName(const TString& name) {
    if (IsSafeLayoutName(name.GetData())) return true;
    ConsoleMsg(TString().SPrintf("Refused \"%s\": a file name must be relative and must not hold \"..\".",
                                 name.GetData() ? name.GetData() : ""));
    return false;
}

bool ReadResourceText(const char* name, TString& text) {
    TLibVector<char*> lines;
    if (!ReadTextLines(name, lines)) return false;
    for (char* line : lines) {
        text.Append(line);
        text.Append('\n');
        // Each line arrives as an allocation of its own that the caller owns, so it goes back once
        // copied.
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
    }
    return true;
}
