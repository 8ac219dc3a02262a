#pragma once
// TResourceStorage_I: where a bank's files live, a directory or a packed
// archive. Files are named by their path relative to the storage root or by
// the hash of that path. Modes are the TRealFile open modes (2 read, 4 write,
// 0x20 append, ...).
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"

class TFileObj;
class TFileTime;
class TResourceStorage_I;
#include "TarnBase/General/Strings/StringFwd.h"

class TResourceStorageVisitor {
public:
    virtual ~TResourceStorageVisitor() = default;
    // Called once per file with its relative path; false stops the walk.
    virtual bool Visit(TResourceStorage_I* storage, const char* path) = 0;
};

class TResourceStorage_I : public TBaseAllocator {
public:
    typedef TString TPath;

    // Virtual operations, in slot order; only 9, 10 and 20 have a default.
    virtual int GetStorageKind() = 0; // 0 directory, 1 packed archive
    // The folder or archive the storage was opened on.
    virtual TPath GetPath() = 0;
    // Opens an existing folder or archive.
    virtual bool Open(const TPath& path, bool readOnly) = 0;
    // Creates a new, empty storage at path and opens it.
    virtual bool Create(const TPath& path) = 0;
    // Writes pending changes (an archive's directory).
    virtual bool Flush() = 0;
    // Flushes and closes.
    virtual bool Close() = 0;
    // Opens a file by the hash of its relative path.
    virtual TFileObj* OpenFileByID(uint32_t pathHash, uint32_t mode) = 0;
    // Opens a file by its relative path.
    virtual TFileObj* OpenFile(const TPath& path, uint32_t mode) = 0;
    // Opens a file as a section of its host file on disk, for direct reads.
    virtual TFileObj* OpenFileDirect(const TPath& path, uint32_t mode) = 0;
    // Records a relative path for lookups by ID.
    virtual void AddFileName(const TPath& path) {}
    // Forgets a path recorded by AddFileName.
    virtual void RemoveFileName(const TPath& path) {}
    // Closes a file opened by this storage.
    virtual void CloseFile(TFileObj* file) = 0;
    // Deletes a file.
    virtual bool DeleteFile(const TPath& path) = 0;
    // Whether a file exists.
    virtual bool FileExists(const TPath& path) = 0;
    // Sets a file's last-write time.
    virtual bool SetFileTime(const TPath& path, const TFileTime& time) = 0;
    // A file's last-write time.
    virtual bool GetFileTime(const TPath& path, TFileTime& time) = 0;
    // A file's size in bytes; 0 if missing.
    virtual int GetFileSize(const TPath& path) = 0;
    // Visits each file's relative path until the visitor stops.
    virtual bool EnumerateFiles(TResourceStorageVisitor& visitor) = 0;
    // Host file, offset and length of a file given its path hash.
    virtual bool GetFileLocationByID(uint32_t pathHash, TPath& hostFile, uint64_t& offset, uint32_t& length) = 0;
    // The same given its path.
    virtual bool GetFileLocation(const TPath& path, TPath& hostFile, uint64_t& offset, uint32_t& length) = 0;
    // The relative path recorded for a path hash; empty if unknown.
    virtual TPath GetFileNameByID(uint32_t pathHash);
    virtual ~TResourceStorage_I() = default;
};
