/*
 * Wraps the ANSI Win32 file calls in free functions that mostly answer with a bool, adds functions
 * that work on path strings, and builds a directory object on both. Queries begin with an
 * attribute lookup, so a missing path and a failed lookup look alike. TDirectory ends its path
 * with a separator when one is set, because Full forms a file's path by plain appending. Its scan
 * state is one find handle and the entry read last: GetFirstFile fills both, GetNextFile replaces
 * the entry, and the entry accessors read it.
 */
#include "TarnBase/Files/Directory.h"

#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/RealFile.h"

namespace tnfs {

namespace {

// One call fetches attributes, times and size without opening a handle, so it works for
// directories as well as files.
bool Attributes(const TPath& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExA(path.GetData(), GetFileExInfoStandard, &data) != 0;
}

DWORD AttributesOf(const TPath& path) { return GetFileAttributesA(path.GetData()); }

bool LastWrite(const TPath& path, TFileTime& time) { return FileTime(path, time, LastWriteTime); }

} // namespace

bool FileTime(const TPath& path, TFileTime& time, LTTimes which) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, data)) return false;
    // There is no default case: with another value the result is still true, which then tells only
    // that the path was found.
    switch (which) {
    case CreationTime: time.SetFileTime(data.ftCreationTime); break;
    case LastWriteTime: time.SetFileTime(data.ftLastWriteTime); break;
    case LastAccessTime: time.SetFileTime(data.ftLastAccessTime); break;
    }
    return true;
}

bool FileSize(const TPath& path, uint32_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, data)) return false;
    // The high half is dropped: a file of 4294967306 bytes reports 10.
    size = data.nFileSizeLow;
    return true;
}

bool Exists(const TPath& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(const TPath& path) {
    DWORD a = AttributesOf(path);
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass every flag test, so it is ruled out
    // before the bit is looked at.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const TPath& path) {
    DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsReadOnly(const TPath& path) {
    DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

bool IsHidden(const TPath& path) {
    DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN);
}

bool IsNewerThan(const TPath& path, const TFileTime& time) {
    TFileTime mine;
    return LastWrite(path, mine) && mine.IsNewerThan(time, 0);
}

bool IsNewerThan(const TPath& path, const TPath& other) {
    TFileTime theirs;
    // Both paths must exist. A missing other gives false, not "newer", so a caller that wants to
    // rebuild a missing target has to test for that itself.
    return LastWrite(other, theirs) && IsNewerThan(path, theirs);
}

// MoveFileA does not replace an existing newPath; the rename then fails and both stay as they
// were.
bool Rename(const TPath& oldPath, const TPath& newPath) { return MoveFileA(oldPath.GetData(), newPath.GetData()); }
bool Delete(const TPath& path) { return DeleteFileA(path.GetData()); }
bool DeleteDirectory(const TPath& path) { return RemoveDirectoryA(path.GetData()); }

bool Copy(const TPath& source, const TPath& destination, bool overwrite) {
    // The last argument of CopyFileA means "fail if it exists", hence the reversed flag.
    return CopyFileA(source.GetData(), destination.GetData(), overwrite ? FALSE : TRUE);
}

// A path that is a directory already answers true. Otherwise its head is
// created first, then the path itself as one directory, whose creation
// gives the result; the recursion of a relative path ends at an empty head,
// so a relative path is only created below an existing first component. A
// path ending in a separator is created level by level, but its last step
// finds it present and answers false.
bool CreatePath(const TPath& path) {
    if (IsDirectory(path)) return true;
    std::pair<TPath, TPath> parts = path::Split(path);
    // A root is its own head: "C:/" splits into "C:/" and an empty tail. Without this test a root
    // that is no directory, such as a missing drive, would recurse without end, and so would an
    // empty path.
    if (parts.first == path) return false;
    if (!CreatePath(parts.first)) return false;
    return CreateDirectoryA(path.GetData(), nullptr) != 0;
}

// CreatePath alone stops at the empty head of a relative path, so the
// directory is made absolute first.
bool CreateDirectoryOf(const TPath& file) {
    TPath directory = path::Split(file).first;
    if (directory.IsEmpty()) return true;
    path::MakeAbsolute(directory);
    // The result is dropped on purpose and the file system asked instead, so a directory that
    // another process created in the meantime also counts as success.
    CreatePath(directory);
    return IsDirectory(directory);
}

bool SetFileTime(const TPath& path, const TFileTime& time, LTTimes which) {
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open a directory too, and OPEN_EXISTING keeps a
    // missing path from being created. The right to write attributes is all that setting a time
    // needs.
    HANDLE h = CreateFileA(path.GetData(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME ft;
    time.GetFileTime(ft);
    // A null pointer leaves that time unchanged, so one time at most is written. The leading ::
    // picks the Win32 function over the one being defined here.
    BOOL ok = ::SetFileTime(h, which == CreationTime ? &ft : nullptr, which == LastAccessTime ? &ft : nullptr,
                            which == LastWriteTime ? &ft : nullptr);
    CloseHandle(h);
    return ok != 0;
}

bool SetWriteable(const TPath& path, bool writeable) {
    DWORD a = AttributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES) return false;
    // SetFileAttributesA replaces the whole set, so the current attributes are read first and a
    // single bit is changed in them.
    a = writeable ? (a & ~FILE_ATTRIBUTE_READONLY) : (a | FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesA(path.GetData(), a) != 0;
}

bool SetHidden(const TPath& path, bool hidden) {
    DWORD a = AttributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES) return false;
    a = hidden ? (a | FILE_ATTRIBUTE_HIDDEN) : (a & ~FILE_ATTRIBUTE_HIDDEN);
    return SetFileAttributesA(path.GetData(), a) != 0;
}

bool Touch(const TPath& path, const TFileTime* time) {
    // OPEN_ALWAYS creates a missing file but does not truncate an existing one, so touching keeps
    // the contents.
    HANDLE h = CreateFileA(path.GetData(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME ft;
    (time ? *time : TFileTime::Now()).GetFileTime(ft);
    BOOL ok = ::SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return ok != 0;
}

TPath TempFilename() {
    char name[MAX_PATH];
    // With 0 as the number Windows picks a free name and creates the file, which reserves it;
    // deleting it is left to the caller. The name is relative to ".", so it leads elsewhere once
    // the current directory changes.
    if (!GetTempFileNameA(".", "tnt", 0, name)) return TPath();
    return TPath(name);
}

namespace path {

bool IsSep(char c) { return c == '/' || c == '\\'; }

std::pair<TPath, TPath> SplitDrive(const TPath& path) {
    // "C:/a" gives "C:" and "/a", "C:a" gives "C:" and "a". Just the colon in second place is
    // tested, not the letter before it.
    if (path.GetLength() > 1 && path.GetCharacter(1) == ':') return {path.Left(2), path.From(2)};
    return {TPath(), path};
}

bool IsAbs(const TPath& path) {
    // "/a" and "C:/a" are absolute; "C:a" is not, since it depends on the current directory of
    // that drive.
    TPath rest = SplitDrive(path).second;
    return !rest.IsEmpty() && IsSep(rest.GetCharacter(0));
}

// Cuts after the last separator and then trims separators from the head. For "C:/a//b.txt" the
// rest is "/a//b.txt", cut is 4 and headEnd 2, which gives "C:/a" and "b.txt". "a/" gives "a" and
// an empty tail, a bare name an empty head.
std::pair<TPath, TPath> Split(const TPath& path) {
    std::pair<TPath, TPath> drive = SplitDrive(path);
    const TPath& rest = drive.second;
    int length = static_cast<int>(rest.GetLength());
    int cut = length;
    while (cut > 0 && !IsSep(rest.GetCharacter(cut - 1))) --cut;
    TPath tail = rest.From(cut);
    int headEnd = cut;
    while (headEnd > 0 && IsSep(rest.GetCharacter(headEnd - 1))) --headEnd;
    // A head of separators only stays as it is.
    TPath head = headEnd == 0 ? rest.Left(cut) : rest.Left(headEnd);
    TPath full = drive.first;
    full.Append(head.GetData());
    return {full, tail};
}

TPath Join(const TPath& first, const TPath& second) {
    if (first.IsEmpty()) return second;
    if (IsAbs(second)) {
        bool firstDrive = first.GetLength() > 1 && first.GetCharacter(1) == ':';
        bool secondDrive = second.GetLength() > 1 && second.GetCharacter(1) == ':';
        int n = static_cast<int>(first.GetLength());
        // An absolute second replaces first, unless first is a bare drive and second names none:
        // "C:" or "C:/" with "/a" goes on and becomes "C:/a", while "C:/x" with "/a" gives "/a".
        if (!firstDrive || secondDrive || n > 3 || (n == 3 && !IsSep(first.GetCharacter(2)))) return second;
    }
    TPath result = first;
    char last = first.GetCharacter(static_cast<int>(first.GetLength()) - 1);
    if (IsSep(last)) {
        if (!second.IsEmpty() && IsSep(second.GetCharacter(0)))
            result.Append(second.GetCharacterAddress(1));
        else
            result.Append(second.GetData());
    } else if (last == ':') {
        // No separator is put after a drive colon: "C:" and "a" give "C:a", still relative to that
        // drive, where "C:/a" would name its root.
        result.Append(second.GetData());
    } else if (second.IsEmpty()) {
        // Joining an empty second just terminates the path: "a" becomes "a/".
        result.Append("/");
    } else if (IsSep(second.GetCharacter(0))) {
        result.Append(second.GetData());
    } else {
        result.Append("/");
        result.Append(second.GetData());
    }
    return result;
}

TPath& Terminate(TPath& path) {
    // A path that already ends in either separator is left alone, so repeated calls add nothing.
    // An empty path becomes "/".
    if (path.IsEmpty() || !IsSep(path.GetCharacter(static_cast<int>(path.GetLength()) - 1))) path.Append("/");
    return path;
}

TPath& MakeAbsolute(TPath& path) {
    char full[MAX_PATH];
    // _fullpath resolves "." and ".." by text and does not check that the result exists.
    if (_fullpath(full, path.GetData(), sizeof full)) path = full;
    return path;
}

} // namespace path
} // namespace tnfs

// --- TDirectory ---

TDirectory::TDirectory() : mFindHandle(INVALID_HANDLE_VALUE) { std::memset(&mFindData, 0, sizeof mFindData); }

// The delegated constructor clears the entry and marks the handle invalid first, so that the
// destructor finds no scan to close.
TDirectory::TDirectory(const TPath& path) : TDirectory() {
    mPath = path;
    tnfs::path::Terminate(mPath);
}

// The find handle is not shared: both destructors would close it.
TDirectory::TDirectory(const TDirectory& other)
    : TBaseAllocator(other), mPath(other.mPath), mFindData(other.mFindData), mFindHandle(INVALID_HANDLE_VALUE) {}

TDirectory& TDirectory::operator=(const TDirectory& other) {
    // Without this test an assignment to itself would end the running scan.
    if (this != &other) {
        EndGetFile();
        mPath = other.mPath;
        mFindData = other.mFindData;
    }
    return *this;
}

TDirectory::~TDirectory() { EndGetFile(); }

void TDirectory::SetPath(const TPath& path) {
    // The current entry belongs to the old path, and FilePath joins it to mPath, so a scan does
    // not outlive a change made here.
    EndGetFile();
    mPath = path;
    tnfs::path::Terminate(mPath);
}

// The tnfs:: prefix is needed in these forwarders: inside the class the member of the same name
// hides the free function.
bool TDirectory::Exists(const TPath& name) const { return tnfs::Exists(Full(name)); }
bool TDirectory::IsReadOnly(const TPath& name) const { return tnfs::IsReadOnly(Full(name)); }
bool TDirectory::Delete(const TPath& name) const { return tnfs::Delete(Full(name)); }
bool TDirectory::Touch(const TPath& name) const { return tnfs::Touch(Full(name), nullptr); }
bool TDirectory::SetWriteable(const TPath& name) const { return tnfs::SetWriteable(Full(name), true); }
bool TDirectory::SetHidden(const TPath& name, bool hidden) const { return tnfs::SetHidden(Full(name), hidden); }
bool TDirectory::DirExists() const { return tnfs::IsDirectory(mPath); }
bool TDirectory::Rename(const TPath& oldName, const TPath& newName) const {
    return tnfs::Rename(Full(oldName), Full(newName));
}

bool TDirectory::Copy(const TDirectory& source, const TPath& sourceName, const TPath& destName) const {
    return tnfs::Copy(source.Full(sourceName), Full(destName), true);
}

// Works depth first, since a directory can be removed only when empty. A failure is remembered in
// ok but does not stop the loop, so as much as possible is deleted.
bool TDirectory::DeleteAllContents() const {
    WIN32_FIND_DATAA entry;
    TPath pattern = tnfs::path::Join(mPath, "*.*");
    HANDLE find = FindFirstFileA(ConvertPath(pattern).GetData(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        const char* name = entry.cFileName;
        // Following ".." would empty the parent. The continue still runs the loop condition, so
        // the scan moves on.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        TPath full = tnfs::path::Join(mPath, name);
        bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link to a directory is removed as a link: what it points to
            // is outside this directory and stays.
            if (!link) {
                TDirectory inner(full);
                if (!inner.DeleteAllContents()) ok = false;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) tnfs::SetWriteable(full, true);
            }
            if (!tnfs::DeleteDirectory(full)) ok = false;
        } else {
            // Windows refuses to delete a read-only file, so the attribute is cleared first.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) tnfs::SetWriteable(full, true);
            if (!tnfs::Delete(full)) ok = false;
        }
    } while (FindNextFileA(find, &entry));
    // FindNextFileA also returns zero on a real error. The check comes before FindClose, which may
    // change the last error.
    if (GetLastError() != ERROR_NO_MORE_FILES) ok = false;
    FindClose(find);
    return ok;
}

bool TDirectory::CreatePath() const { return tnfs::CreatePath(mPath); }

TRealFile* TDirectory::CreateReadHandle(const TPath& name) const {
    // The object is handed out once it is open and deleted otherwise, so null is the sole sign of
    // failure.
    TRealFile* file = new TRealFile;
    if (file->Open(ConvertPath(Full(name)), 2 | 8)) return file;
    delete file;
    return nullptr;
}

TRealFile* TDirectory::CreateWriteHandle(const TPath& name) const {
    TRealFile* file = new TRealFile;
    if (file->Open(ConvertPath(Full(name)), 4 | 8)) return file;
    delete file;
    return nullptr;
}

TDirectory* TDirectory::OpenNewDirectory(const TPath& path) {
    return tnfs::IsDirectory(path) ? new TDirectory(path) : nullptr;
}

bool TDirectory::MoveToSubdirectory(const TPath& name, bool force) {
    // With force the disk is not consulted, so the path may name a directory that is still to be
    // created.
    if (!force && !Exists(name)) return false;
    mPath = Full(name);
    tnfs::path::Terminate(mPath);
    return true;
}

bool TDirectory::MoveToParentDirectory() {
    TPath leaf;
    return MoveToParentDirectory(leaf);
}

bool TDirectory::MoveToParentDirectory(TPath& leaf) {
    int i = static_cast<int>(mPath.GetLength()) - 2; // skip the trailing separator
    while (i >= 0 && !tnfs::path::IsSep(mPath.GetCharacter(i))) --i;
    // "C:/a/b/" stops at index 4 and gives the leaf "b/", separator included, and the path
    // "C:/a/". "C:/" and "a/" have no earlier separator, so path and leaf stay as they are.
    if (i < 0) return false;
    leaf = mPath.From(i + 1);
    mPath = mPath.Left(i + 1);
    return true;
}

TDirectory::TPath TDirectory::GetLeaf() const {
    int end = static_cast<int>(mPath.GetLength()) - 1; // the trailing separator
    int i = end - 1;
    while (i >= 0 && !tnfs::path::IsSep(mPath.GetCharacter(i))) --i;
    if (i < 0) return TPath();
    // Unlike the leaf of MoveToParentDirectory this one has no separator: for "C:/a/b/" end is 6
    // and i is 4, which leaves the one character "b".
    return mPath.Middle(i + 1, end - i - 1);
}

bool TDirectory::IsNewerThan(const TPath& name, const TDirectory& other, const TPath& otherName) const {
    return tnfs::IsNewerThan(Full(name), other.Full(otherName));
}

bool TDirectory::IsNewerThan(const TPath& name, const TFileTime& time) const {
    return tnfs::IsNewerThan(Full(name), time);
}

TError TDirectory::SetFileTime(const TPath& name, const TFileTime& time, int which) const {
    return tnfs::SetFileTime(Full(name), time, static_cast<tnfs::LTTimes>(which)) ? TError(kErrOk) : TError(kErrFail);
}

TError TDirectory::GetFileTime(const TPath& name, TFileTime& time) const {
    return tnfs::FileTime(Full(name), time, tnfs::LastWriteTime) ? TError(kErrOk) : TError(kErrFail);
}

uint32_t TDirectory::GetFileSize(const TPath& name) const {
    uint32_t size = 0;
    return tnfs::FileSize(Full(name), size) ? size : 0;
}

bool TDirectory::GetFirstFile(const TPath& pattern) {
    EndGetFile(); // a scan left running would lose its handle
    // Success already loads the first entry, so callers use it before the first GetNextFile, as
    // the do loop in GetFiles does.
    mFindHandle = FindFirstFileA(ConvertPath(Full(pattern)).GetData(), &mFindData);
    return mFindHandle != INVALID_HANDLE_VALUE;
}

bool TDirectory::GetNextFile() {
    if (mFindHandle == INVALID_HANDLE_VALUE) return false;
    // At the end of the scan the handle stays open until EndGetFile, SetPath, a new scan, an
    // assignment or the destructor closes it.
    return FindNextFileA(mFindHandle, &mFindData) != 0;
}

bool TDirectory::EndGetFile() {
    if (mFindHandle == INVALID_HANDLE_VALUE) return true;
    bool ok = FindClose(mFindHandle) != 0;
    // Resetting the handle makes a second call harmless; it returns true at once.
    mFindHandle = INVALID_HANDLE_VALUE;
    return ok;
}

TDirectory::TPath TDirectory::GetFileName() const { return TPath(mFindData.cFileName); }
bool TDirectory::IsADirectory() const { return mFindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }

TError TDirectory::GetFileSize(int& size) const {
    if (mFindHandle == INVALID_HANDLE_VALUE) return TError(kErrFail);
    size = static_cast<int>(mFindData.nFileSizeLow);
    return TError(kErrOk);
}

void TDirectory::GetFileLatestWriteTime(TFileTime& time) const { time.SetFileTime(mFindData.ftLastWriteTime); }

TDirectory::TPath TDirectory::FilePath() const {
    TPath path;
    path.SPrintf("%s%s", mPath.GetData(), mFindData.cFileName);
    return path;
}

TDirectory::TPath TDirectory::FilePath(const TPath& name) const { return Full(name); }

int TDirectory::NumberOfFiles() const {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(ConvertPath(Full("*")).GetData(), &entry);
    if (find == INVALID_HANDLE_VALUE) return 0;
    // FindFirstFileA has already delivered one entry. The local handle and entry leave a running
    // scan undisturbed.
    int count = 1;
    while (FindNextFileA(find, &entry)) ++count;
    FindClose(find);
    return count;
}

void TDirectory::GetFiles(const char* pattern, TLibVector<TPath>& names) {
    if (!GetFirstFile(pattern ? pattern : "")) return;
    // Bare names are appended after whatever the vector holds, subdirectories included when they
    // match.
    do names.push_back(TPath(mFindData.cFileName));
    while (GetNextFile());
}

TDirectory& TDirectory::MakeAbsolute() {
    // Fixes a relative path to the current directory of this moment; later changes of that
    // directory no longer move it.
    tnfs::path::MakeAbsolute(mPath);
    return *this;
}

TDirectory::TPath& TDirectory::MakeAbsolute(TPath& path) { return tnfs::path::MakeAbsolute(path); }
