#include "Platform/Win32/Win32Path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

std::mutex gDriveLock;
std::map<char, std::string>& DriveRoots() {
    static std::map<char, std::string> roots;
    return roots;
}

bool HasDrivePrefix(const char* path) {
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool EqualNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The name on disk for `component` inside `dir`, or the component itself.
std::string ResolveComponent(const std::string& dir, const std::string& component) {
    std::string exact = dir.empty() ? component : (dir == "/" ? "/" + component : dir + "/" + component);
    if (PathExists(exact)) return component;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return component;
    std::string best;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (!EqualNoCase(component, e->d_name)) continue;
        if (!found || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
        found = true;
    }
    closedir(d);
    return found ? best : component;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

void Win32SetDriveRoot(char drive, const char* root) {
    std::lock_guard<std::mutex> lock(gDriveLock);
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    if (root)
        DriveRoots()[key] = root;
    else
        DriveRoots().erase(key);
}

std::string Win32GetDriveRoot(char drive) {
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    std::string root;
    {
        std::lock_guard<std::mutex> lock(gDriveLock);
        auto it = DriveRoots().find(key);
        if (it != DriveRoots().end()) root = it->second;
    }
    if (root.empty()) {
        std::string var = std::string("DRAVEX_DRIVE_") + key;
        const char* env = std::getenv(var.c_str());
        if (!env || !*env) env = std::getenv("DRAVEX_DRIVE_ROOT");
        root = (env && *env) ? env : "/";
    }
    for (char& c : root)
        if (c == '\\') c = '/';
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string Win32ResolvePath(const char* path) {
    if (!path) return std::string();
    std::string text(path);
    for (char& c : text)
        if (c == '\\') c = '/';
    std::string base;
    if (HasDrivePrefix(text.c_str())) {
        base = Win32GetDriveRoot(text[0]);
        text.erase(0, 2);
    } else if (!text.empty() && text[0] == '/') {
        base = "/";
    }
    bool trailing = !text.empty() && text.back() == '/';
    std::string result = base;
    bool resolving = true;
    for (const std::string& part : SplitComponents(text)) {
        std::string name = part;
        if (resolving && part != "." && part != "..") {
            name = ResolveComponent(result, part);
            if (!PathExists(result.empty() ? name : (result == "/" ? "/" + name : result + "/" + name)))
                resolving = false; // nothing below a missing component exists
        }
        if (result.empty())
            result = name;
        else if (result == "/")
            result += name;
        else
            result += "/" + name;
    }
    if (trailing && !result.empty() && result.back() != '/') result += '/';
    return result;
}

bool Win32MatchWildcard(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    // Iterative match with backtracking to the last star.
    const char* p = pattern;
    const char* n = name;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' ||
                   std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

char* _fullpath(char* absolute, const char* relative, size_t maxLength) {
    if (!relative) return nullptr;
    std::string text(relative);
    for (char& c : text)
        if (c == '\\') c = '/';
    std::string drive;
    if (HasDrivePrefix(text.c_str())) {
        drive = text.substr(0, 2);
        text.erase(0, 2);
    }
    if (text.empty() || text[0] != '/') {
        if (!drive.empty()) {
            text = "/" + text; // a drive-relative path is taken from the drive's root
        } else {
            char cwd[4096];
            if (!getcwd(cwd, sizeof cwd)) return nullptr;
            text = std::string(cwd) + "/" + text;
        }
    }
    std::vector<std::string> out;
    for (const std::string& part : SplitComponents(text)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    std::string result = drive;
    for (const std::string& part : out) result += "/" + part;
    if (out.empty()) result += "/";
    if (absolute && result.size() + 1 > maxLength) return nullptr;
    if (!absolute) {
        absolute = static_cast<char*>(std::malloc(result.size() + 1));
        if (!absolute) return nullptr;
    }
    std::memcpy(absolute, result.c_str(), result.size() + 1);
    return absolute;
}
