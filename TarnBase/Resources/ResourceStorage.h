#pragma once
// The directory storage, the storage factory and the path hash shared by
// every storage. Paths inside a storage are relative to its root, with "/"
// separators; banks also name files by HashResourcePath of their path.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

// FNV-1 of the lower-cased path, each byte taken as a signed 8-bit value.
uint32_t HashResourcePath(const char* path);

// A new storage of the kind: a packed archive for 1, a directory otherwise.
TResourceStorage_I* CreateResourceStorage(int kind);

// Whether a path given to a storage stays below its root: not absolute, no
// drive, no ".." component. `where` names the file or list the path came
// from; a refused path is reported on the debug output with it.
bool CheckResourcePath(const char* path, const char* where);

class TDirectoryResourceStorage : public TResourceStorage_I {
public:
    TDirectoryResourceStorage() = default;
    TDirectoryResourceStorage(const TDirectoryResourceStorage&) = delete;
    TDirectoryResourceStorage& operator=(const TDirectoryResourceStorage&) = delete;
    ~TDirectoryResourceStorage() override = default;

    int GetStorageKind() override { return 0; }
    // Absolute after Open, always ending with a separator.
    TPath GetPath() override { return mRoot; }
    bool Open(const TPath& path, bool readOnly) override;
    bool Create(const TPath& path) override;
    bool Flush() override { return true; }
    bool Close() override { return true; }
    TFileObj* OpenFileByID(uint32_t pathHash, uint32_t mode) override;
    TFileObj* OpenFile(const TPath& path, uint32_t mode) override;
    TFileObj* OpenFileDirect(const TPath& path, uint32_t mode) override { return nullptr; }
    void AddFileName(const TPath& path) override;
    void RemoveFileName(const TPath& path) override;
    void CloseFile(TFileObj* file) override;
    bool DeleteFile(const TPath& path) override;
    bool FileExists(const TPath& path) override;
    bool SetFileTime(const TPath& path, const TFileTime& time) override;
    bool GetFileTime(const TPath& path, TFileTime& time) override;
    int GetFileSize(const TPath& path) override;
    bool EnumerateFiles(TResourceStorageVisitor& visitor) override;
    bool GetFileLocationByID(uint32_t pathHash, TPath& hostFile, uint64_t& offset, uint32_t& length) override;
    bool GetFileLocation(const TPath& path, TPath& hostFile, uint64_t& offset, uint32_t& length) override;
    TPath GetFileNameByID(uint32_t pathHash) override;

private:
    // Root + relative path as a host path of at most 260 characters; false
    // for a path that would leave the root or does not fit.
    bool FullPath(const TPath& path, TPath& full);
    bool EnumerateDirectory(TResourceStorageVisitor& visitor, const TPath& prefix);

    TLibMap<uint32_t, TPath> mFileNames;
    TPath mRoot;
    bool mReadOnly = false;
};
