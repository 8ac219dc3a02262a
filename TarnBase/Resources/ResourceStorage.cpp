/*
 * Serves a bank's files from an ordinary folder and supplies the path hash, path check and factory
 * around it. Open or Create sets mRoot, which the other file operations build on, so one of them
 * has to come first. Most operations pass their relative path through FullPath, which checks it
 * and joins it to the root before Windows sees it. Calls by ID look the hash up in mFileNames,
 * which AddFileName fills, and then go on by path where they need the file.
 */
#include "TarnBase/Resources/ResourceStorage.h"

#include <cstdlib>
#include <cstring>

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/Files/FileTime.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/PackedFileStorage.h"

// Null hashes like the empty path. Only A to Z are folded and separators are not unified, so
// "Tex/A" equals "tex/a" but "tex\a" has another hash.
uint32_t HashResourcePath(const char* path) {
    uint32_t hash = 0x811c9dc5u;
    if (!path) return hash;
    for (const char* p = path; *p; ++p) {
        char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p + ('a' - 'A')) : *p;
        hash *= 16777619u;
        // The sign extension matters for bytes from 0x80 up: 0xE9 becomes 0xFFFFFFE9 and flips the
        // upper 24 bits too. An unsigned conversion would give such paths different IDs.
        hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return hash;
}

// The caller owns the new storage, which still has to be opened or created.
TResourceStorage_I* CreateResourceStorage(int kind) {
    if (kind == 1) return new TPackedFileStorage;
    return new TDirectoryResourceStorage;
}

bool CheckResourcePath(const char* path, const char* where) {
    const char* why = nullptr;
    // Null counts as the empty path, which is accepted.
    if (!path) path = "";
    if (path[0] == '/' || path[0] == '\\')
        why = "is absolute";
    else if (path[0] && path[1] == ':')
        why = "names a drive";
    else {
        // Walks the path component by component. "a/../b" is refused at its second component,
        // while "a..b" passes because only a component of exactly two dots counts.
        for (const char* p = path; *p;) {
            const char* end = p;
            while (*end && *end != '/' && *end != '\\') ++end;
            if (end - p == 2 && p[0] == '.' && p[1] == '.') {
                why = "climbs out of the storage root with \"..\"";
                break;
            }
            p = *end ? end + 1 : end;
        }
    }
    if (!why) return true;
    TracewellDebugPrintf("Error in %s: path \"%s\" %s; refused\n", (where && *where) ? where : "<storage>", path, why);
    return false;
}

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A directory counts as a missing file.
bool FileAttributes(const char* full, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExA(full, GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

bool TDirectoryResourceStorage::Open(const TPath& path, bool readOnly) {
    char absolute[MAX_PATH];
    // An absolute root keeps its meaning if the current directory changes later.
    if (!_fullpath(absolute, path, sizeof absolute)) return false;
    mRoot = absolute;
    // Relative paths are appended directly to the root, so it needs the closing separator:
    // "C:\game\res" becomes "C:\game\res/".
    if (mRoot.IsEmpty() || !IsSeparator(mRoot.GetCharacter(mRoot.GetLength() - 1))) mRoot.Append('/');
    mReadOnly = readOnly;
    // Root and mode are already stored at this point, even if the folder turns out to be missing
    // and the result is false.
    DWORD attributes = GetFileAttributesA(mRoot);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Only sets the root, kept as given instead of made absolute. Nothing on disk changes, and
// mReadOnly keeps its value.
bool TDirectoryResourceStorage::Create(const TPath& path) {
    mRoot = path;
    if (mRoot.IsEmpty() || !IsSeparator(mRoot.GetCharacter(mRoot.GetLength() - 1))) mRoot.Append('/');
    return true;
}

bool TDirectoryResourceStorage::FullPath(const TPath& path, TPath& full) {
    // Must come before _fullpath, which resolves ".." components and would leave none to find. On
    // failure full stays untouched.
    if (!CheckResourcePath(path, mRoot)) return false;
    TPath joined = mRoot.Plus(path);
    char absolute[MAX_PATH];
    if (!_fullpath(absolute, joined, sizeof absolute)) return false;
    full = absolute;
    return true;
}

TFileObj* TDirectoryResourceStorage::OpenFileByID(uint32_t pathHash, uint32_t mode) {
    // Finds only paths recorded through AddFileName; a file that merely exists on disk is unknown
    // by ID.
    auto it = mFileNames.find(pathHash);
    return it == mFileNames.end() ? nullptr : OpenFile(it->second, mode);
}

TFileObj* TDirectoryResourceStorage::OpenFile(const TPath& path, uint32_t mode) {
    if (mReadOnly && (mode & (TFileObj::FlagWriteable | TFileObj::FlagAppend))) return nullptr;
    TPath full;
    if (!FullPath(path, full)) return nullptr;
    // Done before opening, because Windows does not create missing parent folders along with a
    // file.
    if (mode & TFileObj::FlagWriteable) tnfs::CreateDirectoryOf(full);
    TRealFile* file = new TRealFile;
    if (!file->Open(full, mode)) {
        delete file;
        return nullptr;
    }
    // The caller holds the object until it hands it back to CloseFile, which deletes it.
    return file;
}

// emplace keeps an existing entry, so of two paths with the same hash, such as spellings differing
// in case, the first recorded stays.
void TDirectoryResourceStorage::AddFileName(const TPath& path) { mFileNames.emplace(HashResourcePath(path), path); }

void TDirectoryResourceStorage::RemoveFileName(const TPath& path) { mFileNames.erase(HashResourcePath(path)); }

void TDirectoryResourceStorage::CloseFile(TFileObj* file) {
    if (!file) return;
    // The caller may have closed the file already; the object is deleted either way.
    if (file->IsOpen()) file->Close();
    delete file;
}

bool TDirectoryResourceStorage::DeleteFile(const TPath& path) {
    TPath full;
    return FullPath(path, full) && DeleteFileA(full);
}

bool TDirectoryResourceStorage::FileExists(const TPath& path) {
    TPath full;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return FullPath(path, full) && FileAttributes(full, data);
}

bool TDirectoryResourceStorage::SetFileTime(const TPath& path, const TFileTime& time) {
    TPath full;
    if (!FullPath(path, full)) return false;
    HANDLE handle = CreateFileA(full, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    FILETIME ft;
    time.GetFileTime(ft);
    // The leading colons select the Windows function over this method of the same name. The null
    // arguments leave creation and access time unchanged.
    BOOL ok = ::SetFileTime(handle, nullptr, nullptr, &ft);
    CloseHandle(handle);
    return ok != 0;
}

bool TDirectoryResourceStorage::GetFileTime(const TPath& path, TFileTime& time) {
    TPath full;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!FullPath(path, full) || !FileAttributes(full, data)) return false;
    time = TFileTime(data.ftLastWriteTime);
    return true;
}

int TDirectoryResourceStorage::GetFileSize(const TPath& path) {
    TPath full;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // 0 also stands for an empty file, so use FileExists to tell the two apart.
    if (!FullPath(path, full) || !FileAttributes(full, data)) return 0;
    return static_cast<int>(data.nFileSizeLow);
}

bool TDirectoryResourceStorage::EnumerateFiles(TResourceStorageVisitor& visitor) {
    // Visited paths therefore start with "./", as in "./textures/a.tga", and HashResourcePath
    // would include that prefix.
    return EnumerateDirectory(visitor, TPath("./"));
}

bool TDirectoryResourceStorage::EnumerateDirectory(TResourceStorageVisitor& visitor, const TPath& prefix) {
    char absolute[MAX_PATH];
    // A folder that cannot be resolved or scanned counts as empty; false is reserved for a visitor
    // that stopped the walk.
    if (!_fullpath(absolute, mRoot.Plus(prefix), sizeof absolute)) return true;
    TPath pattern(absolute);
    pattern.Append(pattern.IsEmpty() || !IsSeparator(pattern.GetCharacter(pattern.GetLength() - 1)) ? "/*.*" : "*.*");
    WIN32_FIND_DATAA found{};
    HANDLE scan = FindFirstFileA(pattern, &found);
    if (scan == INVALID_HANDLE_VALUE) return true;
    bool completed = true;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Skips ".", ".." and every directory whose name starts with a dot.
            if (found.cFileName[0] == '.') continue;
            TPath sub = prefix.Plus(found.cFileName);
            sub.Append('/');
            // A stop inside a subfolder ends this level too. It goes through the flag instead of a
            // direct return, so that FindClose still releases the scan handle at every level.
            if (!EnumerateDirectory(visitor, sub)) completed = false;
        } else if (!visitor.Visit(this, prefix.Plus(found.cFileName))) {
            completed = false;
        }
    } while (completed && FindNextFileA(scan, &found));
    FindClose(scan);
    return completed;
}

bool TDirectoryResourceStorage::GetFileLocationByID(uint32_t pathHash, TPath& hostFile, uint64_t& offset,
                                                    uint32_t& length) {
    auto it = mFileNames.find(pathHash);
    return it != mFileNames.end() && GetFileLocation(it->second, hostFile, offset, length);
}

bool TDirectoryResourceStorage::GetFileLocation(const TPath& path, TPath& hostFile, uint64_t& offset,
                                                uint32_t& length) {
    if (!CheckResourcePath(path, mRoot)) return false;
    // Only the path is checked, not whether the file exists, and the result is as absolute as
    // mRoot is.
    hostFile = mRoot.Plus(path);
    offset = 0;
    length = 0xFFFFFFFFu; // to the end of the file
    return true;
}

TResourceStorage_I::TPath TDirectoryResourceStorage::GetFileNameByID(uint32_t pathHash) {
    auto it = mFileNames.find(pathHash);
    return it == mFileNames.end() ? TPath() : it->second;
}
