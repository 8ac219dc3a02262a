#include "Platform/Win32/Win32Path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

std::mutex gDriveLock;
std::map<char, std::string>& DriveRoots() {
    static std::map<char, std::string> roots;
    return roots;
}

bool HasDrivePrefix(const char* path) { return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'; }

bool PathExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string Folded(const std::string& name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// A directory's names grouped by their case-folded form. A listing stays
// good while the directory is the same one with the same modification time;
// it is trusted to answer alone only when it was read well after that time,
// since a change within the clock's last tick might not move the time.
struct TListing {
    dev_t device;
    ino_t inode;
    struct timespec modified;
    bool trusted;
    std::unordered_map<std::string, std::vector<std::string>> byFolded;

    bool Describes(const struct stat& st) const {
        return st.st_dev == device && st.st_ino == inode && st.st_mtim.tv_sec == modified.tv_sec &&
               st.st_mtim.tv_nsec == modified.tv_nsec;
    }
    // The exact name when it is there, else the first match in byte order,
    // else empty.
    std::string Find(const std::string& name) const {
        auto found = byFolded.find(Folded(name));
        if (found == byFolded.end()) return std::string();
        const std::string* best = nullptr;
        for (const std::string& candidate : found->second) {
            if (candidate == name) return name;
            if (!best || candidate < *best) best = &candidate;
        }
        return *best;
    }
};

constexpr time_t kTrustMarginSeconds = 2; // covers file systems with coarse times
constexpr size_t kMaxListings = 64;

std::mutex gListingLock;
std::unordered_map<std::string, std::shared_ptr<const TListing>>& Listings() {
    static std::unordered_map<std::string, std::shared_ptr<const TListing>> listings;
    return listings;
}

std::shared_ptr<const TListing> CachedListing(const std::string& dir) {
    std::lock_guard<std::mutex> lock(gListingLock);
    auto found = Listings().find(dir);
    return found == Listings().end() ? nullptr : found->second;
}

std::shared_ptr<const TListing> ReadListing(const std::string& dir, const struct stat& st) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* d = opendir(dir.c_str());
    if (!d) return nullptr;
    auto listing = std::make_shared<TListing>();
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    listing->modified = st.st_mtim;
    listing->trusted = st.st_mtim.tv_sec + kTrustMarginSeconds < now.tv_sec;
    while (dirent* e = readdir(d)) listing->byFolded[Folded(e->d_name)].emplace_back(e->d_name);
    closedir(d);
    std::lock_guard<std::mutex> lock(gListingLock);
    if (Listings().size() >= kMaxListings) Listings().clear();
    Listings()[dir] = listing;
    return listing;
}

// The listing of `dir` as it is now (st: its status just read).
std::shared_ptr<const TListing> CurrentListing(const std::string& dir, const struct stat& st) {
    std::shared_ptr<const TListing> listing = CachedListing(dir);
    if (listing && listing->trusted && listing->Describes(st)) return listing;
    return ReadListing(dir, st);
}

// The name on disk for `component` inside `dir` (host path; "" for the
// current directory) when only its case differs, else empty.
std::string FindOtherCase(const std::string& dir, const std::string& component) {
    std::string host = dir.empty() ? "." : dir;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    std::shared_ptr<const TListing> listing = CurrentListing(host, st);
    return listing ? listing->Find(component) : std::string();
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

bool IsDots(const std::string& part) { return part == "." || part == ".."; }

// One component after another, each kept when it exists as written, else
// looked up without regard to case; below a missing component nothing is
// looked up.
std::string WalkComponents(const std::string& base, const std::vector<std::string>& parts) {
    std::string result = base;
    bool resolving = true;
    for (const std::string& part : parts) {
        std::string name = part;
        if (resolving && !IsDots(part) && !PathExists(Join(result, part))) {
            std::string onDisk = FindOtherCase(result, part);
            if (onDisk.empty()) {
                resolving = false; // nothing below a missing component exists
            } else {
                name = onDisk;
            }
        }
        result = Join(result, name);
    }
    return result;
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

std::string Win32ResolvePath(const char* path) { return Win32ResolvePath(path, nullptr, nullptr); }

namespace {
// A Windows path taken apart: the host directory it starts from (a drive's
// root, "/" or nothing for a relative path), its components as written, and
// whether it ends in a separator.
struct TSplitPath {
    std::string base;
    std::vector<std::string> parts;
    bool trailing = false;

    explicit TSplitPath(const char* path) {
        std::string text(path);
        for (char& c : text)
            if (c == '\\') c = '/';
        if (HasDrivePrefix(text.c_str())) {
            base = Win32GetDriveRoot(text[0]);
            text.erase(0, 2);
        } else if (!text.empty() && text[0] == '/') {
            base = "/";
        }
        trailing = !text.empty() && text.back() == '/';
        parts = SplitComponents(text);
    }
    // Whether the last component is a name (not ".", ".." or nothing).
    bool EndsInName() const { return !parts.empty() && !IsDots(parts.back()); }
    // The folder of the last component, components as written.
    std::string Parent() const {
        std::string parent = base;
        for (size_t i = 0; i + 1 < parts.size(); ++i) parent = Join(parent, parts[i]);
        return parent;
    }
    std::string Finish(std::string result) const {
        if (trailing && !result.empty() && result.back() != '/') result += '/';
        return result;
    }
};
} // namespace

std::string Win32ExactHostPath(const char* path) {
    if (!path) return std::string();
    TSplitPath split(path);
    if (!split.EndsInName()) return std::string();
    return split.Finish(Join(split.Parent(), split.parts.back()));
}

// The common case costs one status call: the exact path exists, or the
// folder's listing is already known and answers for the last component.
std::string Win32ResolvePath(const char* path, struct stat* info, bool* found) {
    if (found) *found = false;
    if (!path) return std::string();
    TSplitPath split(path);
    if (!split.EndsInName()) return split.Finish(WalkComponents(split.base, split.parts));

    std::string parent = split.Parent();
    const std::string& last = split.parts.back();
    std::string parentHost = parent.empty() ? "." : parent;
    struct stat st;
    if (std::shared_ptr<const TListing> known = CachedListing(parentHost)) {
        if (known->trusted && ::stat(parentHost.c_str(), &st) == 0 && known->Describes(st)) {
            std::string onDisk = known->Find(last);
            return split.Finish(Join(parent, onDisk.empty() ? last : onDisk));
        }
    }
    std::string exact = Join(parent, last);
    struct stat own;
    struct stat* status = info ? info : &own;
    if (::stat(exact.c_str(), status) == 0) {
        if (found) *found = true;
        return split.Finish(exact);
    }
    // Mostly only the last name's case differs: the folder exists as written.
    // (A link to nothing is listed under its own name and so kept.)
    if (::stat(parentHost.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::shared_ptr<const TListing> listing = CurrentListing(parentHost, st);
        std::string onDisk = listing ? listing->Find(last) : std::string();
        return split.Finish(Join(parent, onDisk.empty() ? last : onDisk));
    }
    return split.Finish(WalkComponents(split.base, split.parts));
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
