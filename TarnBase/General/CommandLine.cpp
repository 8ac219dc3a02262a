#include "TarnBase/General/CommandLine.h"

#include "Platform/Win32/windows.h"

namespace {

// The next word of text from *at, or false at the end. A word in double
// quotes runs to the next quote (consumed) or the end of the text.
bool NextWord(const char* text, size_t& at, TString& word) {
    while (text[at] == ' ') ++at;
    if (!text[at]) return false;
    size_t start = at;
    if (text[at] == '"') {
        start = ++at;
        while (text[at] && text[at] != '"') ++at;
        word = TString(text + start, static_cast<unsigned int>(at - start));
        if (text[at] == '"') ++at;
    } else {
        while (text[at] && text[at] != ' ') ++at;
        word = TString(text + start, static_cast<unsigned int>(at - start));
    }
    return true;
}

bool HasContent(const TCommandLineArg& arg) { return !arg.m_Name.IsEmpty() || !arg.m_Values.empty(); }

} // namespace

void TCommandLine::Parse(const char* text, char, const char*) {
    if (!text) return;
    TCommandLineArg current;
    TString word;
    size_t at = 0;
    while (NextWord(text, at, word)) {
        if (word.IsEmpty()) continue;
        char first = word.GetCharacter(0);
        if (first == '-' || first == '/') {
            if (HasContent(current)) m_Args.push_back(current);
            current = TCommandLineArg();
            current.m_Name = word;
        } else {
            current.m_Values.push_back(word);
        }
    }
    if (HasContent(current)) m_Args.push_back(current);
}

const TCommandLineArg* TCommandLine::GetArg(const TString& name) const {
    for (const TCommandLineArg& arg : m_Args)
        if (_stricmp(arg.m_Name, name) == 0) return &arg;
    return nullptr;
}
