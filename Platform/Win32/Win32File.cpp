#include "Platform/Win32/Win32File.h"
#include "Platform/Win32/Win32FileInternal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32Handle.h"
#include "Platform/Win32/Win32Path.h"

namespace {

struct Win32FileObject : Win32KernelObject {
    Win32FileObject(int descriptor, bool regularFile, int64_t sizeWhileOpen = -1)
        : fd(descriptor), regular(regularFile), fixedSize(sizeWhileOpen) {}
    ~Win32FileObject() override { ::close(fd); }
    int fd;
    // A short read of a regular file means its end: no second call is made
    // to find that out.
    bool regular;
    // The size of a regular file opened to read only, with writing shared
    // with nobody: on Windows no one can change it while this handle is
    // open, so it is answered without asking again (-1: ask).
    int64_t fixedSize;
    // The file pointer as last set or moved through this handle (-1: not
    // known), so that moving it where it already is costs no system call.
    std::atomic<int64_t> position{0};
};

std::atomic<DWORD> gSectorSize{0};

Win32FileObject* AsFile(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* file = dynamic_cast<Win32FileObject*>(static_cast<Win32KernelObject*>(handle));
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

ULONGLONG ToFileTime(const struct timespec& t) { return Win32FileTimeFromUnix(t.tv_sec, t.tv_nsec); }

void Store(ULONGLONG value, LPFILETIME out) {
    if (!out) return;
    out->dwLowDateTime = static_cast<DWORD>(value);
    out->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

struct timespec ToTimespec(const FILETIME* t) {
    struct timespec out;
    if (!t) {
        out.tv_sec = 0;
        out.tv_nsec = UTIME_OMIT;
        return out;
    }
    ULONGLONG v = (static_cast<ULONGLONG>(t->dwHighDateTime) << 32) | t->dwLowDateTime;
    LONGLONG s;
    LONG ns;
    Win32FileTimeToUnix(v, &s, &ns);
    out.tv_sec = static_cast<time_t>(s);
    out.tv_nsec = ns;
    return out;
}

// The 64-bit position an OVERLAPPED names; -1 (the file pointer) without one.
off_t OverlappedOffset(const OVERLAPPED* overlapped) {
    if (!overlapped) return -1;
    return static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
}

// Calls transfer(bytesDoneSoFar) until count bytes have moved, it reports the
// end (0) or it fails; an interrupted call is repeated. total is what moved.
// With stopShort, a call that moves less than it was asked (and less than
// the host ever moves at once) ends the transfer too.
template <class Transfer>
bool TransferAll(DWORD count, DWORD& total, bool stopShort, Transfer transfer) {
    constexpr DWORD kLargestHostTransfer = 0x7FFFF000u;
    total = 0;
    while (total < count) {
        ssize_t moved = transfer(total);
        if (moved < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
        if (moved == 0) break;
        DWORD asked = count - total;
        total += static_cast<DWORD>(moved);
        if (stopShort && static_cast<DWORD>(moved) < asked && asked <= kLargestHostTransfer) break;
    }
    return true;
}

// Keeps the remembered file pointer after a transfer at the pointer.
void Advance(Win32FileObject* f, DWORD moved) {
    int64_t at = f->position.load(std::memory_order_relaxed);
    f->position.store(at < 0 ? -1 : at + moved, std::memory_order_relaxed);
}

// Opening an existing file to read, the way nearly every data file is
// opened: the exact path is opened first and its status read from the open
// file, so no separate look at the path is made, and the status belongs to
// the very file opened. Null (with errno ENOENT or ENOTDIR) when the path
// does not exist as written, so that names of another case are resolved.
Win32FileObject* OpenExistingToRead(const std::string& path, DWORD shareMode, DWORD flagsAndAttributes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    if (S_ISDIR(st.st_mode) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
    bool regular = S_ISREG(st.st_mode);
    bool sizeFixed = regular && !(shareMode & FILE_SHARE_WRITE);
    SetLastError(ERROR_SUCCESS);
    return new Win32FileObject(fd, regular, sizeFixed ? static_cast<int64_t>(st.st_size) : -1);
}

} // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool reading = desiredAccess & GENERIC_READ;
    bool writing = desiredAccess & GENERIC_WRITE;
    if (creationDisposition == OPEN_EXISTING && !writing) {
        std::string exact = Win32ExactHostPath(fileName);
        if (!exact.empty()) {
            if (Win32FileObject* file = OpenExistingToRead(exact, shareMode, flagsAndAttributes))
                return static_cast<Win32KernelObject*>(file);
            if (errno != ENOENT && errno != ENOTDIR) {
                SetLastError(ErrorFromErrno(errno));
                return INVALID_HANDLE_VALUE;
            }
        }
    }
    struct stat st;
    bool exists = false;
    std::string path = Win32ResolvePath(fileName, &st, &exists);
    if (!exists) exists = ::stat(path.c_str(), &st) == 0;
    bool isDirectory = exists && S_ISDIR(st.st_mode);
    if (isDirectory && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && writing && !(st.st_mode & S_IWUSR)) {
        SetLastError(ERROR_ACCESS_DENIED); // read-only
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    if (isDirectory)
        flags |= O_RDONLY | O_DIRECTORY;
    else if (reading && writing)
        flags |= O_RDWR;
    else if (writing)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    if (isDirectory) flags &= ~(O_CREAT | O_TRUNC | O_EXCL);
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(exists && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    bool regular = exists ? S_ISREG(st.st_mode) : !isDirectory;
    return static_cast<Win32KernelObject*>(new Win32FileObject(fd, regular));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    if (read) *read = 0;
    Win32FileObject* f = AsFile(file);
    if (!f) return FALSE;
    off_t offset = OverlappedOffset(overlapped);
    char* to = static_cast<char*>(buffer);
    DWORD total = 0;
    bool ok = TransferAll(toRead, total, f->regular, [&](DWORD done) {
        return overlapped ? ::pread(f->fd, to + done, toRead - done, offset + done)
                          : ::read(f->fd, to + done, toRead - done);
    });
    if (!overlapped) ok ? Advance(f, total) : f->position.store(-1, std::memory_order_relaxed);
    if (read) *read = total;
    if (!ok) return FALSE;
    if (overlapped) overlapped->InternalHigh = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
    if (written) *written = 0;
    Win32FileObject* f = AsFile(file);
    if (!f) return FALSE;
    off_t offset = OverlappedOffset(overlapped);
    const char* from = static_cast<const char*>(buffer);
    DWORD total = 0;
    bool ok = TransferAll(toWrite, total, false, [&](DWORD done) {
        return overlapped ? ::pwrite(f->fd, from + done, toWrite - done, offset + done)
                          : ::write(f->fd, from + done, toWrite - done);
    });
    if (!overlapped) ok ? Advance(f, total) : f->position.store(-1, std::memory_order_relaxed);
    if (written) *written = total;
    return ok ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
    Win32FileObject* f = AsFile(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    int64_t move = distanceHigh
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                              static_cast<uint32_t>(distance))
                       : static_cast<int64_t>(distance);
    int whence = moveMethod == FILE_CURRENT ? SEEK_CUR : (moveMethod == FILE_END ? SEEK_END : SEEK_SET);
    int64_t known = f->position.load(std::memory_order_relaxed);
    off_t pos;
    if (known >= 0 && ((whence == SEEK_SET && move == known) || (whence == SEEK_CUR && move == 0))) {
        pos = static_cast<off_t>(known);
    } else {
        pos = ::lseek(f->fd, static_cast<off_t>(move), whence);
        f->position.store(pos < 0 ? -1 : static_cast<int64_t>(pos), std::memory_order_relaxed);
    }
    if (pos < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    Win32FileObject* f = AsFile(file);
    if (!f) return INVALID_FILE_SIZE;
    int64_t size = f->fixedSize;
    struct stat st;
    if (size < 0) {
        if (::fstat(f->fd, &st) != 0) return INVALID_FILE_SIZE;
        size = st.st_size;
    }
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size) >> 32);
    return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE file) {
    Win32FileObject* f = AsFile(file);
    if (!f) return FALSE;
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    Win32FileObject* f = AsFile(file);
    if (!f) return FALSE;
    // As on Windows, a handle without write access cannot be flushed.
    if ((::fcntl(f->fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::fsync(f->fd) == 0 || errno == EINVAL ? TRUE : FALSE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    Win32FileObject* f = AsFile(file);
    if (!f) return FALSE;
    struct statx sx;
    if (::statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return FALSE;
    auto conv = [](const struct statx_timestamp& t) {
        struct timespec ts;
        ts.tv_sec = t.tv_sec;
        ts.tv_nsec = t.tv_nsec;
        return ToFileTime(ts);
    };
    Store(conv((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime), creation);
    Store(conv(sx.stx_atime), lastAccess);
    Store(conv(sx.stx_mtime), lastWrite);
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    Win32FileObject* f = AsFile(file);
    if (!f) return FALSE;
    struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
    if (::futimens(f->fd, times) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPath, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
    // Like Windows, only a root (a drive root or a path from the top) names a
    // volume; a relative path fails.
    bool root = rootPath && ((rootPath[0] && rootPath[1] == ':') || rootPath[0] == '\\' || rootPath[0] == '/');
    std::string path = root ? Win32ResolvePath(rootPath) : std::string();
    struct statvfs vfs;
    if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    DWORD sector = gSectorSize.load();
    if (sector == 0) sector = 512;
    DWORD cluster = static_cast<DWORD>(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    DWORD perCluster = cluster >= sector ? cluster / sector : 1;
    if (sectorsPerCluster) *sectorsPerCluster = perCluster;
    if (bytesPerSector) *bytesPerSector = sector;
    if (freeClusters) *freeClusters = static_cast<DWORD>(vfs.f_bavail > 0xFFFFFFFFull ? 0xFFFFFFFFull : vfs.f_bavail);
    if (totalClusters) *totalClusters = static_cast<DWORD>(vfs.f_blocks > 0xFFFFFFFFull ? 0xFFFFFFFFull : vfs.f_blocks);
    return TRUE;
}

void Win32SetSectorSize(DWORD bytesPerSector) { gSectorSize = bytesPerSector; }

int Win32FileDescriptor(HANDLE file) {
    Win32FileObject* f = AsFile(file);
    return f ? f->fd : -1;
}
