#include "TarnBase/General/Console.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/NameHash.h"

#include <cctype>
#include <cstring>

namespace {

struct TNameOrder {
    bool operator()(const TCCmd::TText& a, const TCCmd::TText& b) const { return _stricmp(a, b) < 0; }
};

bool gRegistryAlive = false;

// Both indexes hold pointers only: the registry owns no command.
struct TConsoleRegistry {
    TLibMap<TCCmd::TText, TCCmd*, TNameOrder> mNames;
    TLibMap<uint32_t, TCCmd*> mIDs;
    TCCmd::TOutputFunction mOutput = nullptr;

    TConsoleRegistry() { gRegistryAlive = true; }
    ~TConsoleRegistry() { gRegistryAlive = false; }
};

// Built by the first command or look-up, whichever library makes it, so the
// order in which libraries construct their statics does not matter.
TConsoleRegistry& Registry() {
    static TConsoleRegistry registry;
    return registry;
}

} // namespace

TCCmd::TCCmd(const char* name, const char* help) : mName(name ? name : ""), mHelp(help ? help : "") {
    TConsoleRegistry& registry = Registry();
    // A second command of the same name takes over the entry, which keeps the
    // letter case of the first registration.
    auto named = registry.mNames.lower_bound(mName);
    if (named == registry.mNames.end() || TNameOrder()(mName, named->first))
        named = registry.mNames.emplace_hint(named, mName, this);
    named->second = this;
    registry.mIDs[GetID()] = this;
}

TCCmd::~TCCmd() {
    if (!gRegistryAlive) return;
    // Only this command's own entries go: a later command of the same name
    // stays registered when the earlier one is destroyed.
    TConsoleRegistry& registry = Registry();
    auto named = registry.mNames.find(mName);
    if (named != registry.mNames.end() && named->second == this) registry.mNames.erase(named);
    auto identified = registry.mIDs.find(GetID());
    if (identified != registry.mIDs.end() && identified->second == this) registry.mIDs.erase(identified);
}

bool TCCmd::CompleteString(TText&, int) const { return false; }

uint32_t TCCmd::GetID() const { return StrToID(mName); }

const TCCmd* TCCmd::Get(const char* name) {
    TConsoleRegistry& registry = Registry();
    if (!name) return nullptr;
    auto it = registry.mNames.find(TText(name));
    return it != registry.mNames.end() ? it->second : nullptr;
}

const TCCmd* TCCmd::Get(uint32_t id) {
    TConsoleRegistry& registry = Registry();
    auto it = registry.mIDs.find(id);
    return it != registry.mIDs.end() ? it->second : nullptr;
}

bool TCCmd::CompleteString(TText& line) {
    TConsoleRegistry& registry = Registry();
    if (registry.mNames.empty() || line.IsEmpty()) return false;

    int length = line.GetLength();
    int blank = 0;
    while (blank < length && !std::isspace(static_cast<unsigned char>(line.GetCharacter(blank)))) ++blank;

    if (blank == length) { // a name is being typed
        auto it = registry.mNames.lower_bound(line);
        if (it == registry.mNames.end()) it = registry.mNames.begin();
        if (_stricmp(it->first, line) == 0) {
            if (++it == registry.mNames.end()) it = registry.mNames.begin();
            line = it->first;
            return true;
        }
        if (it->first.GetLength() >= length && _strnicmp(it->first, line, length) == 0) {
            line = it->first;
            return true;
        }
        return false;
    }

    const TCCmd* command = Get(line.Left(blank));
    if (!command) return false;
    int argument = blank + 1;
    while (argument < length && std::isspace(static_cast<unsigned char>(line.GetCharacter(argument)))) ++argument;
    return command->CompleteString(line, argument);
}

void TCCmd::SetOutput(TOutputFunction output) { Registry().mOutput = output; }

void TCCmd::Output(const TText& text) {
    TOutputFunction output = Registry().mOutput;
    if (output) output(text);
}

TLibVector<const TCCmd*> TCCmd::GetRegisteredCommands() {
    TLibVector<const TCCmd*> commands;
    for (const auto& entry : Registry().mNames) commands.push_back(entry.second);
    return commands;
}

void TCVarBase::Execute(const TText& arguments) {
    TText line("  ");
    line.Append(GetName());
    if (arguments.IsEmpty()) {
        line.Append(": ");
    } else {
        SetValue(arguments);
        line.Append(" is now ");
    }
    line.Append(GetValue());
    Output(line);
}
