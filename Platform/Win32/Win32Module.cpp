/*
 * Answers module handle and path queries from the list of objects the dynamic loader has mapped. A
 * library's handle is its load address, so GetModuleHandleA searches the list by normalised name
 * and GetModuleFileNameA searches it by address, both through VisitObject. The executable and the
 * system module have fixed handles instead, and the executable's path comes from /proc unless an
 * override is set.
 */
#include "Platform/Win32/Win32Module.h"
#include "Platform/Win32/Win32WindowInternal.h"

#include <link.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace {

// The classic image base of an executable: a handle no library can have.
HMODULE const kExecutableModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

// The native layer every process has loaded: no host library stands for it.
HMODULE const kSystemModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7FF00000));

// Guards g_exePathOverride.
std::mutex g_lock;
std::optional<std::string> g_exePathOverride;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which plain
// char can hold.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Accepts both separators, so Windows and Linux paths are cut alike; a path that ends in a
// separator gives an empty name.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "TarnBase.dll" and "TarnBase" -> "tarnbase".
std::string WindowsModuleKey(const char* name) {
    std::string base = Lower(BaseName(name));
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && base.substr(dot) == ".dll") base.erase(dot);
    return base;
}

// "/x/libTarnBase.so.1" -> "tarnbase".
std::string HostModuleKey(const char* path) {
    std::string base = Lower(BaseName(path));
    size_t so = base.find(".so");
    if (so != std::string::npos) base.erase(so);
    if (base.rfind("lib", 0) == 0) base.erase(0, 3);
    return base;
}

// The request and the answer of one walk over the loaded objects; the found fields mean something
// only when found is true.
struct Search {
    std::string key;       // match by name when not empty
    uintptr_t address = 0; // else match by load address
    uintptr_t foundAddress = 0;
    std::string foundPath;
    bool found = false;
};

int VisitObject(dl_phdr_info* info, size_t, void* data) {
    Search& search = *static_cast<Search*>(data);
    // Skips objects without a name, as the main executable is listed, and those at address 0,
    // which would read as a null handle.
    if (!info->dlpi_name || !*info->dlpi_name || info->dlpi_addr == 0) return 0;
    bool match = search.key.empty() ? info->dlpi_addr == search.address : HostModuleKey(info->dlpi_name) == search.key;
    if (!match) return 0;
    search.found = true;
    search.foundAddress = info->dlpi_addr;
    search.foundPath = info->dlpi_name;
    // A non-zero result ends the walk at the first match.
    return 1;
}

std::optional<std::string> ExecutablePath() {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_exePathOverride) {
            // An empty override stands for a failed lookup, unlike no override at all.
            if (g_exePathOverride->empty()) return std::nullopt;
            return g_exePathOverride;
        }
    }
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the text is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace

HINSTANCE win32::ExecutableModule() { return kExecutableModule; }

HMODULE win32::SystemModule() { return kSystemModule; }

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return kExecutableModule;
    Search search;
    search.key = WindowsModuleKey(moduleName);
    // Names such as ".dll" leave an empty key, which VisitObject would take as a search by
    // address.
    if (search.key.empty()) return nullptr;
    if (search.key == "ntdll") return kSystemModule;
    dl_iterate_phdr(VisitObject, &search);
    return search.found ? reinterpret_cast<HMODULE>(search.foundAddress) : nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::optional<std::string> path;
    if (!module || module == kExecutableModule) {
        path = ExecutablePath();
    } else {
        Search search;
        search.address = reinterpret_cast<uintptr_t>(module);
        dl_iterate_phdr(VisitObject, &search);
        if (search.found) path = search.foundPath;
    }
    if (!path || !fileName || size == 0) return 0;
    // Strictly less, to leave room for the terminator. A path of 10 characters fits a size of 11
    // and returns 10; with a size of 10, 9 characters and the terminator are written and 10 is
    // returned.
    if (path->size() < size) {
        std::memcpy(fileName, path->c_str(), path->size() + 1);
        return static_cast<DWORD>(path->size());
    }
    std::memcpy(fileName, path->data(), size - 1);
    fileName[size - 1] = '\0';
    return size;
}

void Win32SetExecutablePath(const char* path) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (path)
        g_exePathOverride = path;
    else
        g_exePathOverride.reset();
}
