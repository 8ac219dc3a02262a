/*
 * Moves or renames one file: both names are resolved to host paths, the Windows refusals are
 * checked against the file status, and a single rename then does the work. Those checks come first
 * because rename by itself would silently replace an existing or read-only target. Each refusal
 * leaves through Fail, which sets the last error and gives FALSE.
 */
#include "Platform/Win32/Win32FileMove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32Path.h"

namespace {

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// Errors without a case here, such as EXDEV for a move between volumes, come out as
// ERROR_ACCESS_DENIED.
DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    default: return ERROR_ACCESS_DENIED;
    }
}

// "/data/a.txt" gives "/data", "/a.txt" gives "/", and a bare "a.txt" gives ".".
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsWritableDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR);
}

// Makes the rename durable by flushing the directory that holds path.
void SyncDirectoryOf(const std::string& path) {
    int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened by now, so a directory that cannot be opened is not reported
    // as a failed move.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
    if (!existingName || !newName || !*existingName || !*newName) return Fail(ERROR_INVALID_PARAMETER);
    std::string from = Win32ResolvePath(existingName);
    std::string to = Win32ResolvePath(newName);
    struct stat source;
    if (::lstat(from.c_str(), &source) != 0) return Fail(ErrorFromErrno(errno));
    if (S_ISDIR(source.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    struct stat target;
    if (from != to && ::lstat(to.c_str(), &target) == 0) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(target.st_mode)) return Fail(ERROR_ACCESS_DENIED);
        // A link's own mode bits say nothing about write protection, so an existing link is
        // replaced without this check.
        if (!S_ISLNK(target.st_mode) && !(target.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    }
    if (!IsWritableDirectory(DirectoryOf(from)) || !IsWritableDirectory(DirectoryOf(to)))
        return Fail(ERROR_ACCESS_DENIED);
    if (::rename(from.c_str(), to.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    if (flags & MOVEFILE_WRITE_THROUGH) SyncDirectoryOf(to);
    return TRUE;
}
