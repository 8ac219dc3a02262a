/*
 * Loads and saves keyboard shortcuts as text. A bindings file gives keys to shortcuts that already
 * exist, while a script defines new console shortcuts and runs its other lines as console
 * commands. Both arrive as resources: their factories are registered with the resource manager,
 * and LoadAscii passes the file through OpenAndRead to the matching reader, which puts its results
 * into the shortcut manager rather than the resource. The readers work on one shared current
 * keyword line, so text must be copied before the next line is read. A script has to run before a
 * bindings file that names its shortcuts.
 */
#include "DravexGame/GUI/ShortcutFiles.h"

#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/WindowsOpenFileDialog.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

struct TBindingsTraits {
    typedef TKeyboardShortcutBindings TResourceClass;
    static const char* TypeName() { return "TKeyboardShortcutBindings"; }
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = -1;
    static constexpr bool AsciiVersioned = false;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

struct TScriptTraits {
    typedef TConsoleShortcutBank TResourceClass;
    static const char* TypeName() { return "TConsoleShortcutBank"; }
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = -1;
    static constexpr bool AsciiVersioned = false;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

TResourceFactoryOf<TBindingsTraits> gBindingsFactory;
TResourceFactoryOf<TScriptTraits> gScriptFactory;

// Must contain no colon and not start with "---": ReadKeyBindings skips this line only because it
// finds no colon in it.
const char kBindingsHeader[] = "Auto-generated shortcut bindings file. Do not alter unless you, like, really want to";

// The line as read, without the carriage return of a CR LF file.
std::string CurrentLine() {
    std::string line = GetKeywordText() ? GetKeywordText() : "";
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// Ignores case and tests only the start of the line, so "Category=Tools" and "CATEGORY Tools" both
// match "Category".
bool Begins(const std::string& line, const char* keyword) {
    return strncasecmp(line.c_str(), keyword, std::strlen(keyword)) == 0;
}

// The text behind the first "=", else behind the first blank, else the
// whole line; not trimmed.
std::string ValueOf(const std::string& line) {
    size_t at = line.find('=');
    // "=" wins over an earlier blank: "Category=My Tools" gives "My Tools", and "Category My
    // Tools" gives the same through the blank.
    if (at == std::string::npos) at = line.find(' ');
    return at == std::string::npos ? line : line.substr(at + 1);
}

// Reads one "DefineShortcut" block whose first line is the keyword line.
// Returns true when the line that ended the block is still to be read
// (a line that belongs to no definition).
bool ReadDefinition(TAsciiInFilter* filter) {
    // The name is taken before the loop, because the first ReadKeywordLine replaces the current
    // line. Key and category are optional and may come in either order, but only ahead of the "{".
    std::string name = ValueOf(CurrentLine()), category = "Default";
    TKeyCombination key;
    while (ReadKeywordLine(filter)) {
        std::string line = CurrentLine();
        if (Begins(line, "DefaultKey")) {
            key.SetFromText(ValueOf(line).c_str());
        } else if (Begins(line, "Category")) {
            category = ValueOf(line);
        } else if (Begins(line, "{")) {
            // Anything behind the "{" on its own line is dropped; the body starts on the next
            // line.
            std::string body;
            bool any = false;
            while (ReadKeywordLine(filter)) {
                std::string bodyLine = CurrentLine();
                if (Begins(bodyLine, "}")) {
                    // An empty body defines no shortcut, yet the block is used up, so the caller
                    // reads on normally.
                    if (!any) return false;
                    TShortcutManager& manager = GetShortcutManager();
                    manager.AddShortcut(
                        key, category.c_str(),
                        new TConsoleShortcut(name.c_str(), TResource::StrToID(category.c_str()), body.c_str()));
                    return false;
                }
                // On a line of blanks find_first_not_of gives npos, and the erase then empties the
                // line instead of failing.
                bodyLine.erase(0, bodyLine.find_first_not_of(" \t\r\n"));
                // Lines are joined without a trailing newline: "  a" and "b" become "a\nb".
                // Testing the flag rather than body.empty() keeps the break after an empty first
                // line.
                if (any) body += '\n';
                body += bodyLine;
                any = true;
            }
            // The input ended before a "}", so the partial body is discarded.
            return false;
        } else {
            // This line is already consumed and may be a command or the next definition, so the
            // caller must process it without reading another.
            return true;
        }
    }
    return false;
}

// The keyword line lives outside the filter, hence the reset on both sides of a read. If the file
// can't be opened the reader never runs, and the existing bindings stay.
TError OpenAndRead(TFileObj* file, void (*read)(TAsciiInFilter*)) {
    ResetKeywordLine();
    TAsciiInFilter filter;
    if (!file || !filter.Open(file)) return TError(kErrFail);
    read(&filter);
    filter.CloseLayer();
    ResetKeywordLine();
    return TError(kErrOk);
}

} // namespace

TResourceFactory* TKeyboardShortcutBindings::mFactory = &gBindingsFactory;
TResourceFactory* TConsoleShortcutBank::mFactory = &gScriptFactory;

void ReadKeyBindings(TAsciiInFilter* filter) {
    TShortcutManager& manager = GetShortcutManager();
    std::vector<std::pair<TShortcut*, TKeyCombination>> read;
    while (ReadKeywordLine(filter)) {
        std::string line = CurrentLine();
        if (Begins(line, "---")) break;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // Splitting at the first colon lets the key text contain colons itself.
        std::string name = line.substr(0, colon);
        TKeyCombination key;
        key.SetFromText(line.c_str() + colon + 1);
        // Text that yields no key is passed over before the lookup, so it raises no message even
        // for an unknown name.
        if (key.key == 0) continue;
        TShortcut* shortcut = manager.FindShortcut(name.c_str());
        if (!shortcut) {
            TString message;
            ConsoleMsg(message.SPrintf("Unknown shortcut: %s", name.c_str()));
            continue;
        }
        read.emplace_back(shortcut, key);
    }
    // Only a file that was read replaces the bindings; applied in file
    // order, a later line for a key takes it from an earlier one.
    manager.UnbindAll();
    for (const auto& [shortcut, key] : read) manager.BindKey(shortcut, key, false);
}

// When ReadDefinition returns true, pending skips one read so that the line which ended the block
// is handled here. Without it, a command right after an unfinished definition would be lost.
void ReadShortcutScript(TAsciiInFilter* filter) {
    bool pending = false;
    while (pending || ReadKeywordLine(filter)) {
        pending = false;
        std::string line = CurrentLine();
        // Unlike in a bindings file, "---" is merely skipped here and doesn't end the reading.
        if (Begins(line, "#") || Begins(line, "---")) continue;
        if (Begins(line, "DefineShortcut")) {
            pending = ReadDefinition(filter);
            continue;
        }
        ExecuteConsoleLine(line.c_str());
    }
}

TError TKeyboardShortcutBindings::LoadAscii(TFileObj* file) { return OpenAndRead(file, ReadKeyBindings); }

TError TConsoleShortcutBank::LoadAscii(TFileObj* file) { return OpenAndRead(file, ReadShortcutScript); }

bool SaveBindings(const char* path) {
    TRealFile file;
    if (!path || !*path || !file.Open(TFileObj::TFileName(path), TFileObj::FlagWriteable)) return false;
    TAsciiOutFilter out;
    out.Open(&file);
    out.SPrintf("%s\n", kBindingsHeader);
    // Writes one line per key, so a shortcut without a key is absent from the file and ends up
    // unbound when the file is loaded.
    for (const auto& entry : GetShortcutManager().GetKeyTable())
        out.SPrintf("%s:%s\n", entry.second->GetName().GetData(), entry.first.GetText().GetData());
    out.SPrintf("---");
    // The filter writes through the file, so it is closed first.
    out.CloseLayer();
    bool written = file.Close();
    GetResourceManager().AddFile(TResource::TName(path), nullptr);
    return written;
}

// With the resource path "C:/Game/Resource" and the name "keys.ksb", the result is
// "C:/Game/DynamicResources/Config/keys.ksb".
TString GetBindingsPath(const char* name) {
    TGameConfig* config = GetGameConfig();
    TString path = config ? config->m_ResourcePath : TString("../Resource/");
    if (path.IsEmpty() || !std::strchr("/\\", path.GetCharacter(path.GetLength() - 1))) path.Append("/");
    path.Append("../DynamicResources/Config/");
    path.Append(name);
    // Folded to an absolute path, so the file lands in the dynamic tree's
    // bank rather than as a ".." path below the resource tree, which every
    // storage refuses.
    tnfs::path::MakeAbsolute(path);
    return path;
}

void RegisterShortcutResourceTypes() {
    GetResourceManager().RegisterFactory(TKeyboardShortcutBindings::mFactory);
    GetResourceManager().RegisterFactory(TConsoleShortcutBank::mFactory);
}

void UnregisterShortcutResourceTypes() {
    GetResourceManager().UnregisterFactory(TKeyboardShortcutBindings::mFactory);
    GetResourceManager().UnregisterFactory(TConsoleShortcutBank::mFactory);
}

// Accepts a bare file name only: no folder, drive or device, and null counts as empty.
bool IsPlainFileName(const char* name) {
    std::string text = name ? name : "";
    if (text.empty() || text == "." || text == "..") return false;
    // The unsigned cast keeps bytes above 127 from turning negative and being refused as control
    // characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 || std::strchr("/\\:", c)) return false;
    // Device names stay devices whatever extension follows them.
    std::string stem = text.substr(0, text.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : devices)
        if (strcasecmp(stem.c_str(), device) == 0) return false;
    // "LPT1.txt" has the stem "LPT1" and is refused; "COM10" has five characters and passes.
    if (stem.size() == 4 && (strncasecmp(stem.c_str(), "COM", 3) == 0 || strncasecmp(stem.c_str(), "LPT", 3) == 0) &&
        std::isdigit(static_cast<unsigned char>(stem[3])))
        return false;
    return true;
}

// --- Console commands ---

namespace {

// Fetching the resource is what reads the file. The reference is dropped at once because the
// resource itself holds none of the results.
void ImportShortcutsCommand(const TCCmd::TText& arguments) {
    const char* name = arguments.GetData() ? arguments.GetData() : "";
    TResource* resource = IsPlainFileName(name) ? GetResourceManager().GetResource(name, 0) : nullptr;
    if (resource)
        resource->ReleaseRef();
    else
        ConsoleMsg(TString("Could not import file"));
}

// The dialog starts in the Interface folder below the resource path, not in the folder
// GetBindingsPath builds. An empty path saves nothing.
void SaveShortcutBindingsCommand(const TCCmd::TText&) {
    TGameConfig* config = GetGameConfig();
    TString folder = config ? config->m_ResourcePath : TString("../Resource/");
    if (folder.IsEmpty() || !std::strchr("/\\", folder.GetCharacter(folder.GetLength() - 1))) folder.Append("/");
    folder.Append("Interface\\");
    TWindowsOpenFileDialog::SetInitialFileDirectory(folder);
    TString path;
    TWindowsOpenFileDialog::Save(TString("ksb"), TString("Save keyboard bindings file"), path);
    if (!path.IsEmpty()) SaveBindings(path.GetData());
}

TGameCommand ImportShortcuts(
    "ImportShortcuts",
    "Imports the named shortcut script file.Syntax: ImportShortcuts <ShortcutFile> (ShortcutFile is just the "
    "filename.con - no path)",
    ImportShortcutsCommand);
TGameCommand SaveShortcutBindings("SaveShortcutBindings", "Save the shortcut bindings fileSyntax: SaveShortcutBindings",
                                  SaveShortcutBindingsCommand);

} // namespace
