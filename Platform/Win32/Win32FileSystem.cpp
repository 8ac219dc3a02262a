/*
 * Answers path-based file system calls (attributes, directories, delete, move, copy, directory
 * search and temporary names) from the host's own calls. Names are resolved to host paths, and a
 * failed host call has its errno turned into a Windows last error. Describe is the one place that
 * turns host status into attributes, times and size, for attribute queries and searches alike. The
 * hidden attribute lives only in a set of paths in this process, so calls that remove or rename an
 * entry also update that set. A search reads its directory once and then hands out stored entries.
 */
#include "Platform/Win32/Win32FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32Handle.h"
#include "Platform/Win32/Win32Path.h"

namespace {

// Guards the set in HiddenPaths. IsHiddenPath and SetHiddenPath each take it for one operation, so
// it must not be held when calling either: the mutex is not recursive.
std::mutex gHiddenLock;
// Built on first use, so it exists however early another static initializer asks for it. The keys
// are resolved paths without trailing separators; a differently spelled key would not match.
std::set<std::string>& HiddenPaths() {
    static std::set<std::string> paths;
    return paths;
}

bool IsHiddenPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(gHiddenLock);
    return HiddenPaths().count(path) != 0;
}

void SetHiddenPath(const std::string& path, bool hidden) {
    std::lock_guard<std::mutex> lock(gHiddenLock);
    if (hidden)
        HiddenPaths().insert(path);
    else
        HiddenPaths().erase(path);
}

// Errors without a case here become ERROR_ACCESS_DENIED. Callers must pass errno before another
// host call can overwrite it.
DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    default: return ERROR_ACCESS_DENIED;
    }
}

// Lets a failing call set the last error and return in one statement. In GetTempFileNameA the
// FALSE doubles as the 0 that means failure.
BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// The path without its trailing separators (but "/" stays "/").
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

ULONGLONG ToFileTime(const struct statx_timestamp& t) {
    return Win32FileTimeFromUnix(t.tv_sec, static_cast<LONG>(t.tv_nsec));
}

void Store(ULONGLONG value, FILETIME* out) {
    out->dwLowDateTime = static_cast<DWORD>(value);
    out->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

// Attributes, times and size of a host path (not following a final link).
bool Describe(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    // On failure nothing has been written to data and errno is still that of statx, which
    // GetFileAttributesExA goes on to translate.
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    DWORD attributes = 0;
    bool link = S_ISLNK(sx.stx_mode);
    if (link) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target;
        // This second look does follow the link, so a link to a directory is also marked as a
        // directory. A dangling link fails it and is described as a non-directory.
        if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISDIR(sx.stx_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    // Only the owner's write bit decides read-only, the same bit SetFileAttributesA changes. Links
    // are left out because their mode bits do not protect anything.
    if (!link && !(sx.stx_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (IsHiddenPath(Trimmed(path))) attributes |= FILE_ATTRIBUTE_HIDDEN;
    // Everything but a directory gets the archive bit, so a plain writable file reports 0x20 and a
    // read-only one 0x21.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) attributes |= FILE_ATTRIBUTE_ARCHIVE;
    data->dwFileAttributes = attributes;
    // Not every host file system records a creation time; the mask tells whether it was filled in,
    // and the write time takes its place if not.
    Store(ToFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime), &data->ftCreationTime);
    Store(ToFileTime(sx.stx_atime), &data->ftLastAccessTime);
    Store(ToFileTime(sx.stx_mtime), &data->ftLastWriteTime);
    // Directories report size 0 instead of the host's own figure. A file of 5 GiB (0x140000000
    // bytes) is split into high 1 and low 0x40000000.
    uint64_t size = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : sx.stx_size;
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return true;
}

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// False for a missing path too, so that the caller's next host call fails and supplies the proper
// error.
bool IsReadOnly(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// A search's state: the entries found when it was opened and the index of the next one to return.
// Files created or deleted later do not change the results.
struct Win32FindObject : Win32KernelObject {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// The handle carries a Win32KernelObject pointer, so it is cast back to that type first; the
// dynamic cast then rejects handles of other kinds, such as open files. It sets no last error,
// leaving that to the caller.
Win32FindObject* AsFind(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
    return dynamic_cast<Win32FindObject*>(static_cast<Win32KernelObject*>(handle));
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

} // namespace

// The last error on failure is the one GetFileAttributesExA has set.
DWORD GetFileAttributesA(LPCSTR fileName) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(fileName, GetFileExInfoStandard, &data)) return INVALID_FILE_ATTRIBUTES;
    return data.dwFileAttributes;
}

// The level is not looked at: information must always point to a WIN32_FILE_ATTRIBUTE_DATA.
BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    if (!fileName || !*fileName || !information) return Fail(ERROR_INVALID_PARAMETER);
    std::string path = Trimmed(Win32ResolvePath(fileName));
    if (!Describe(path, static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information))) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
    if (!fileName || !*fileName) return Fail(ERROR_INVALID_PARAMETER);
    std::string path = Trimmed(Win32ResolvePath(fileName));
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno));
    // chmod follows links and would change the target's mode, so for a link only the hidden mark
    // is updated.
    if (!S_ISLNK(st.st_mode)) {
        mode_t mode = st.st_mode & 07777;
        // Setting read-only removes write permission for everybody, but clearing it gives it back
        // to the owner alone: 0666 becomes 0444 and then 0644.
        mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                                                      : (mode | S_IWUSR);
        if (::chmod(path.c_str(), mode) != 0) return Fail(ErrorFromErrno(errno));
    }
    // Runs whether or not the hidden bit is given, so a call without it makes the path visible
    // again. The remaining attribute bits are ignored.
    SetHiddenPath(path, attributes & FILE_ATTRIBUTE_HIDDEN);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security) {
    if (!pathName || !*pathName) return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = Trimmed(Win32ResolvePath(pathName));
    // For mkdir, ENOENT means that a parent directory is missing, hence the path error instead of
    // the file error. Parents are not created.
    if (::mkdir(path.c_str(), 0777) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
    if (!pathName || !*pathName) return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = Trimmed(Win32ResolvePath(pathName));
    if (IsLink(path)) {
        // A link to a directory is removed as a link; its target is untouched.
        struct stat target;
        if (::stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
        if (::unlink(path.c_str()) != 0) return Fail(ErrorFromErrno(errno));
        SetHiddenPath(path, false);
        return TRUE;
    }
    // The host decides on removal by the parent directory's permissions, so a read-only directory
    // has to be refused here.
    if (IsReadOnly(path)) return Fail(ERROR_ACCESS_DENIED);
    if (::rmdir(path.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    // Without this, a new entry created later under the same path would appear hidden.
    SetHiddenPath(path, false);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
    if (!fileName || !*fileName) return Fail(ERROR_FILE_NOT_FOUND);
    std::string path = Trimmed(Win32ResolvePath(fileName));
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // unlink does not look at the file's own write permission, so the refusal for read-only files
    // is made here. A link may be deleted whatever its mode.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(path.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    SetHiddenPath(path, false);
    return TRUE;
}

// Never replaces another entry: a target that exists under a different resolved path fails, even
// if it is a dangling link, since lstat finds the link itself.
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
    if (!existingName || !newName || !*existingName || !*newName) return Fail(ERROR_INVALID_PARAMETER);
    std::string from = Trimmed(Win32ResolvePath(existingName));
    std::string to = Trimmed(Win32ResolvePath(newName));
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno));
    // A rename that only changes the letter case resolves to the same name.
    if (from != to && ::lstat(to.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
    // The new spelling was lost in resolving, so the target is rebuilt from the source's directory
    // and the last part of newName as typed. With from "/data/save.dat" and newName
    // "C:\data\SAVE.DAT", to becomes "/data/SAVE.DAT".
    if (from == to) {
        std::string literal(newName);
        for (char& c : literal)
            if (c == '\\') c = '/';
        size_t slash = literal.find_last_of('/');
        std::string leaf = Trimmed(literal).substr(slash == std::string::npos ? 0 : slash + 1);
        size_t mine = from.find_last_of('/');
        to = (mine == std::string::npos ? std::string() : from.substr(0, mine + 1)) + leaf;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    // The hidden mark is kept by path, so it has to be moved along with the name.
    if (IsHiddenPath(from)) {
        SetHiddenPath(from, false);
        SetHiddenPath(to, true);
    }
    return TRUE;
}

BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
    if (!existingName || !newName) return Fail(ERROR_INVALID_PARAMETER);
    std::string from = Win32ResolvePath(existingName);
    std::string to = Win32ResolvePath(newName);
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    struct stat dest;
    if (::stat(to.c_str(), &dest) == 0) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (!(dest.st_mode & S_IWUSR) || S_ISDIR(dest.st_mode)) return Fail(ERROR_ACCESS_DENIED);
        // Same device and inode means the same file, perhaps reached through a link. Opening it
        // with O_TRUNC below would empty the source before it was read.
        if (dest.st_dev == st.st_dev && dest.st_ino == st.st_ino) return Fail(ERROR_ACCESS_DENIED);
    }
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(ErrorFromErrno(errno));
    // The source's permission bits apply only when the file is created, and the process's umask
    // still limits them; an existing target keeps its own mode.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        // Saved because closing the source may change errno.
        int error = errno;
        ::close(in);
        return Fail(ErrorFromErrno(error));
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // A write may take fewer bytes than asked. If 4096 of 65536 go out, the next round
        // continues at offset 4096 with the remaining 61440.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok) break;
    }
    // Must come after the last write, which would otherwise set the write time to now.
    struct timespec times[2] = {st.st_atim, st.st_mtim}; // Windows keeps the write time
    ::futimens(out, times);
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts towards success.
    if (::close(out) != 0) ok = false;
    return ok ? TRUE : Fail(ERROR_ACCESS_DENIED);
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (!fileName || !*fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text(fileName);
    for (char& c : text)
        if (c == '\\') c = '/';
    // Only the last part is matched as a pattern: "C:\save\*.dat" splits into directory "C:/save/"
    // and pattern "*.dat". A name ending in a separator leaves no pattern and finds nothing.
    size_t slash = text.find_last_of('/');
    std::string dirPart = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!dirPart.empty() && dirPart.size() == 2 && dirPart[1] == ':') dirPart += "/";
    std::string dir = dirPart.empty() ? std::string(".") : Trimmed(Win32ResolvePath(dirPart.c_str()));
    if (dir.empty()) dir = ".";
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        // Names without wildcards are also compared by scanning, so that case is ignored as on
        // Windows. On a case-sensitive host this can match several entries, which are narrowed to
        // one below.
        if (HasWildcard(pattern) ? Win32MatchWildcard(pattern.c_str(), e->d_name)
                                 : strcasecmp(pattern.c_str(), e->d_name) == 0)
            names.push_back(e->d_name);
    }
    ::closedir(d);
    // "." and ".." first, then bytewise name order.
    auto rank = [](const std::string& n) { return n == "." ? 0 : (n == ".." ? 1 : 2); };
    // The host returns names in no particular order; sorting makes a search's results repeatable.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a < b;
    });
    // Without wildcards only one entry is found: the exact name when present.
    if (!HasWildcard(pattern) && names.size() > 1) {
        // With "README" and "readme" present, the pattern "readme" picks that very entry, while
        // "ReadMe" has no exact match and gets "README", the first in the sorted order.
        auto exact = std::find(names.begin(), names.end(), pattern);
        names = {exact != names.end() ? *exact : names.front()};
    }
    auto* find = new Win32FindObject;
    find->entries.reserve(names.size());
    for (const std::string& name : names) {
        WIN32_FIND_DATAA entry;
        // Clears the fields that are not filled in below, so that no stray stack contents reach
        // the caller.
        std::memset(&entry, 0, sizeof entry);
        WIN32_FILE_ATTRIBUTE_DATA data;
        std::string full = dir == "/" ? "/" + name : dir + "/" + name;
        if (!Describe(full, &data)) continue; // vanished while scanning
        entry.dwFileAttributes = data.dwFileAttributes;
        entry.ftCreationTime = data.ftCreationTime;
        entry.ftLastAccessTime = data.ftLastAccessTime;
        entry.ftLastWriteTime = data.ftLastWriteTime;
        entry.nFileSizeHigh = data.nFileSizeHigh;
        entry.nFileSizeLow = data.nFileSizeLow;
        std::snprintf(entry.cFileName, sizeof entry.cFileName, "%s", name.c_str());
        find->entries.push_back(entry);
    }
    // Tested after describing the entries, since every matching name may have vanished by then.
    if (find->entries.empty()) {
        delete find;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *findData = find->entries[0];
    // Entry 0 has just been handed out, so FindNextFileA starts with entry 1.
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return static_cast<Win32KernelObject*>(find);
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
    Win32FindObject* find = AsFind(findFile);
    if (!find || !findData) return Fail(ERROR_INVALID_HANDLE);
    // The index stays at the end, so further calls keep failing the same way.
    if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    *findData = find->entries[find->next++];
    return TRUE;
}

// Frees the search object itself; the handle must not be used again after this.
BOOL FindClose(HANDLE findFile) {
    Win32FindObject* find = AsFind(findFile);
    if (!find) return Fail(ERROR_INVALID_HANDLE);
    delete find;
    return TRUE;
}

// With a nonzero unique the name is only composed, without touching the disk. With 0, numbers are
// tried until a new empty file could be created, which is left in place to reserve the name. The
// caller's buffer must have room for MAX_PATH characters.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (!pathName || !tempFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::string dir(pathName);
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    // At most three characters of the prefix are used: "save" with number 0x1A2B gives
    // "sav1A2B.tmp".
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    static std::mutex counterLock;
    static UINT counter = 0;
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        UINT number = unique;
        if (!number) {
            std::lock_guard<std::mutex> lock(counterLock);
            // Starting from the process id makes it less likely that processes running together
            // try the same names. The counter is shared by all threads and wraps from 0xFFFF to 1,
            // skipping 0 because a return of 0 means failure.
            if (counter == 0) counter = static_cast<UINT>(::getpid()) & 0xFFFF;
            counter = (counter + 1) & 0xFFFF;
            if (counter == 0) counter = 1;
            number = counter;
        }
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "%X.tmp", number & 0xFFFF);
        std::string name = dir + pre + leaf;
        if (name.size() >= MAX_PATH) return Fail(ERROR_INVALID_PARAMETER);
        if (unique) {
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        std::string host = Win32ResolvePath(name.c_str());
        // O_EXCL makes the existence check and the creation one step, so two callers cannot both
        // claim a name.
        int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        // Only a name already taken is worth another number; any other error, such as a missing
        // directory, would come back each time.
        if (errno != EEXIST) return Fail(ErrorFromErrno(errno));
    }
    return Fail(ERROR_FILE_EXISTS);
}
