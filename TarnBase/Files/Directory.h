#pragma once
// Plain file-system access: the functions of namespace tnfs (kind, times,
// size, attributes, rename, delete, copy, creating a whole path, touching,
// temporary names), the path-string functions of tnfs::path, and
// TDirectory, a directory path with one file enumeration at a time whose
// operations take names relative to it. Both "/" and "\" separate; the
// separators written here are "/".
#include <cstdint>
#include <utility>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileTime.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TRealFile;

namespace tnfs {

typedef TString TPath;

enum LTTimes { CreationTime = 0, LastWriteTime = 1, LastAccessTime = 2 };

// False when the path does not exist; another `which` stores nothing.
bool FileTime(const TPath& path, TFileTime& time, LTTimes which);
// The low 32 bits of the size.
bool FileSize(const TPath& path, uint32_t& size);
bool Exists(const TPath& path);
bool IsDirectory(const TPath& path);
bool IsFile(const TPath& path);
bool IsReadOnly(const TPath& path);
bool IsHidden(const TPath& path);
// The path's last write time is later than time; false when it is missing.
bool IsNewerThan(const TPath& path, const TFileTime& time);
bool IsNewerThan(const TPath& path, const TPath& other);
bool Rename(const TPath& oldPath, const TPath& newPath);
bool Delete(const TPath& path);
// Removes an empty directory.
bool DeleteDirectory(const TPath& path);
bool Copy(const TPath& source, const TPath& destination, bool overwrite);
// Creates the directory and its missing parents; true when it is a directory
// that existed or whose last level was created here (see the .cpp).
bool CreatePath(const TPath& path);
// Creates the directory part of a file's path (before its last separator)
// with every missing parent, a relative one from the current directory; true
// when that part is a directory afterwards or the path has none.
bool CreateDirectoryOf(const TPath& file);
bool SetFileTime(const TPath& path, const TFileTime& time, LTTimes which);
bool SetWriteable(const TPath& path, bool writeable);
bool SetHidden(const TPath& path, bool hidden);
// Creates the file when missing and sets its last write time (now when time
// is null).
bool Touch(const TPath& path, const TFileTime* time);
// A new empty file "tnt....tmp" in the current directory; empty on failure.
TPath TempFilename();

namespace path {

bool IsSep(char c);
bool IsAbs(const TPath& path);
std::pair<TPath, TPath> SplitDrive(const TPath& path);
std::pair<TPath, TPath> Split(const TPath& path);
TPath Join(const TPath& first, const TPath& second);
TPath& Terminate(TPath& path);
// The host's full path (at most 260 characters); unchanged on failure.
TPath& MakeAbsolute(TPath& path);

} // namespace path
} // namespace tnfs

class TDirectory : public TBaseAllocator {
public:
    typedef tnfs::TPath TPath;

    TDirectory();
    explicit TDirectory(const TPath& path);
    // A copy takes the path and the current entry, not the running scan.
    TDirectory(const TDirectory& other);
    TDirectory& operator=(const TDirectory& other);
    // Ends a running scan.
    ~TDirectory();

    void SetPath(const TPath& path);
    TPath GetPath() const { return mPath; }

    bool Exists(const TPath& name) const;
    bool IsReadOnly(const TPath& name) const;
    bool Delete(const TPath& name) const;
    bool Touch(const TPath& name) const;
    bool SetWriteable(const TPath& name) const;
    bool SetHidden(const TPath& name, bool hidden) const;
    bool DirExists() const;
    bool Rename(const TPath& oldName, const TPath& newName) const;
    // From source's path plus sourceName to this path plus destName, overwriting.
    bool Copy(const TDirectory& source, const TPath& sourceName, const TPath& destName) const;
    // Deletes everything inside, read-only entries included; the directory
    // stays. Symbolic links are removed, never followed.
    bool DeleteAllContents() const;
    bool CreatePath() const;

    // Opened for reading (writing); null when it does not open. The caller
    // owns the file.
    TRealFile* CreateReadHandle(const TPath& name) const;
    TRealFile* CreateWriteHandle(const TPath& name) const;
    // A new directory on path (taken literally) when it is one; else null.
    static TDirectory* OpenNewDirectory(const TPath& path);

    bool MoveToSubdirectory(const TPath& name, bool force);
    bool MoveToParentDirectory();
    bool MoveToParentDirectory(TPath& leaf);
    TPath GetLeaf() const;

    bool IsNewerThan(const TPath& name, const TDirectory& other, const TPath& otherName) const;
    bool IsNewerThan(const TPath& name, const TFileTime& time) const;
    TError SetFileTime(const TPath& name, const TFileTime& time, int which) const;
    // The last write time.
    TError GetFileTime(const TPath& name, TFileTime& time) const;
    uint32_t GetFileSize(const TPath& name) const;

    // Scanning: pattern with the wildcards "*" and "?".
    bool GetFirstFile(const TPath& pattern);
    bool GetNextFile();
    bool EndGetFile();
    TPath GetFileName() const;
    bool IsADirectory() const;
    TError GetFileSize(int& size) const;
    void GetFileLatestWriteTime(TFileTime& time) const;
    TPath FilePath() const;
    TPath FilePath(const TPath& name) const;
    // Entries matching "*", "." and ".." included.
    int NumberOfFiles() const;
    // Appends every matching name; the scan stays open until EndGetFile.
    void GetFiles(const char* pattern, TLibVector<TPath>& names);

    TDirectory& MakeAbsolute();
    static TPath& MakeAbsolute(TPath& path);

private:
    TPath Full(const TPath& name) const { return mPath.Plus(name.GetData()); }

    TPath mPath;
    WIN32_FIND_DATAA mFindData;
    HANDLE mFindHandle;
};
