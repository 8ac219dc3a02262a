/*
 * Answers registry opens, queries and closes from an ini-style text file, with the host's
 * processor clocks as a fallback. Opening a key joins the root and subkey into one lower-case path
 * and hands back a heap object that holds just that path; a query looks the path and value name up
 * again, and closing frees the object. The file is parsed anew on each open and each query, so
 * calls share no parsed state and an edit to the file shows at the next one.
 */
#include "Platform/Win32/Win32Registry.h"

#include "Platform/Win32/Win32Debug.h"
#include "Platform/Win32/Win32Error.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

struct HKEY__ {
    std::string path; // root name and key path, lower case: "hkey_local_machine\software\..."
};

namespace {

struct TValue {
    // Says which of the other two fields counts: text for REG_SZ, number for REG_DWORD.
    DWORD type = REG_NONE;
    std::string text;
    DWORD number = 0;
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Backslashes single, none at either end.
std::string NormalisePath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/') c = '\\';
        // Drops a separator at the start or right after another, so "/Software//Morvik\" ends as
        // "software\morvik" once the last one is popped and the text lowered.
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return Lower(out);
}

// Null for a handle that is not one of the four predefined roots. Callers use this to tell those
// fixed values, which point at no object, from handles made by RegOpenKeyExA.
const char* RootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return "hkey_classes_root";
    if (root == HKEY_CURRENT_USER) return "hkey_current_user";
    if (root == HKEY_LOCAL_MACHINE) return "hkey_local_machine";
    if (root == HKEY_USERS) return "hkey_users";
    return nullptr;
}

std::string RegistryFile() {
    if (const char* file = std::getenv("DRAVEX_REGISTRY_FILE")) return file;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/dravex/registry.ini";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/dravex/registry.ini";
}

void Complain(const std::string& file, int line, const char* what) {
    std::string message = file + "(" + std::to_string(line) + "): " + what + "\n";
    OutputDebugStringA(message.c_str());
}

// The type tag has to follow the equals sign directly, in upper or lower case. On failure value is
// left untouched.
bool ParseValue(const std::string& text, TValue& value) {
    if (Lower(text.substr(0, 3)) == "sz:") {
        value.type = REG_SZ;
        value.text = text.substr(3);
        return true;
    }
    if (Lower(text.substr(0, 6)) == "dword:") {
        std::string digits = Trim(text.substr(6));
        if (digits.empty()) return false;
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal: "0x10" gives 16, "010"
        // gives 8. A number that overflows comes back as the largest unsigned long long, so the
        // range test refuses it, as it does "-1".
        unsigned long long number = std::strtoull(digits.c_str(), &end, 0);
        if (*end || number > 0xFFFFFFFFull) return false;
        value.type = REG_DWORD;
        value.number = DWORD(number);
        return true;
    }
    return false;
}

// key path -> value name -> value
typedef std::map<std::string, std::map<std::string, TValue>> TRegistry;

TRegistry ReadRegistry() {
    TRegistry registry;
    std::string file = RegistryFile();
    std::ifstream in(file);
    std::string line, section;
    bool inSection = false;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string text = Trim(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text[0] == '[') {
            if (text.back() != ']') {
                Complain(file, number, "key line without a closing ']'");
                // Values under a broken heading are then reported as outside a key instead of
                // landing in the key before it.
                inSection = false;
                continue;
            }
            section = NormalisePath(text.substr(1, text.size() - 2));
            // Creates the key even when no value follows, so that it can be opened. A repeated
            // heading adds to the key already there.
            registry[section];
            inSection = true;
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them but a name
        // cannot.
        size_t equals = text.find('=');
        TValue value;
        if (!inSection) {
            Complain(file, number, "value outside a key");
        } else if (equals == std::string::npos || equals == 0) {
            Complain(file, number, "expected name=sz:text or name=dword:number");
        } else if (!ParseValue(text.substr(equals + 1), value)) {
            Complain(file, number, "value is neither sz:text nor dword:number");
        } else {
            registry[section][Lower(Trim(text.substr(0, equals)))] = value;
        }
    }
    return registry;
}

const char* const kProcessorKey = "hkey_local_machine\\hardware\\description\\system\\centralprocessor\\";

// The processor's clock in MHz for "~MHz", from /proc/cpuinfo.
std::vector<DWORD> HostProcessorClocks() {
    std::vector<DWORD> clocks;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 7, "cpu MHz") != 0) continue;
        size_t colon = line.find(':');
        // Adding 0.5 before the cut rounds to the nearest MHz: 2399.6 becomes 2400.
        if (colon != std::string::npos) clocks.push_back(DWORD(std::atof(line.c_str() + colon + 1) + 0.5));
    }
    return clocks;
}

// With a null value this only tests that the processor key exists; otherwise the name must be
// "~mhz", already lowered by the caller. The key's number is a position among the "cpu MHz" lines,
// so a host that lists none has no such keys.
bool HostProcessorValue(const std::string& path, const std::string& name, TValue* value) {
    size_t prefix = std::strlen(kProcessorKey);
    if (path.compare(0, prefix, kProcessorKey) != 0) return false;
    std::string index = path.substr(prefix);
    // At most four digits and nothing else, which keeps deeper paths out and atoi in range.
    if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos || index.size() > 4) return false;
    std::vector<DWORD> clocks = HostProcessorClocks();
    size_t n = size_t(std::atoi(index.c_str()));
    if (n >= clocks.size()) return false;
    if (value) {
        if (name != "~mhz") return false;
        value->type = REG_DWORD;
        value->number = clocks[n];
    }
    return true;
}

} // namespace

// The root may be predefined or a key opened earlier. A key exists through its own heading in the
// file or as a host processor; a heading for a deeper key does not create its parents. The caller
// owns the handle and ends it with RegCloseKey.
LONG RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base;
    if (const char* name = RootName(root))
        base = name;
    else if (root)
        base = reinterpret_cast<HKEY__*>(root)->path;
    else
        return ERROR_INVALID_HANDLE;
    std::string path = NormalisePath(base + "\\" + (subKey ? subKey : ""));
    TRegistry registry = ReadRegistry();
    if (!registry.count(path) && !HostProcessorValue(path, "", nullptr)) return ERROR_FILE_NOT_FOUND;
    *result = new HKEY__{path};
    return ERROR_SUCCESS;
}

// The file is asked before the host, so a "~MHz" entry there wins. The type is written before the
// size checks and is therefore valid with ERROR_MORE_DATA too.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (!key || RootName(key)) return ERROR_INVALID_HANDLE;
    std::string path = reinterpret_cast<HKEY__*>(key)->path;
    std::string name = Lower(valueName ? valueName : "");
    TRegistry registry = ReadRegistry();
    TValue value;
    auto section = registry.find(path);
    if (section != registry.end() && section->second.count(name))
        value = section->second[name];
    else if (!HostProcessorValue(path, name, &value))
        return ERROR_FILE_NOT_FOUND;
    if (type) *type = value.type;
    // The terminator counts: "C:\Games\Dravex" has 15 characters and needs 16 bytes.
    DWORD needed = value.type == REG_SZ ? DWORD(value.text.size() + 1) : DWORD(sizeof(DWORD));
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_PARAMETER;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (value.type == REG_SZ)
        std::memcpy(data, value.text.c_str(), needed);
    else
        std::memcpy(data, &value.number, sizeof(DWORD));
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (!key) return ERROR_INVALID_HANDLE;
    // The predefined roots were never allocated, so closing one only reports success.
    if (!RootName(key)) delete reinterpret_cast<HKEY__*>(key);
    return ERROR_SUCCESS;
}
