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
class TDynamicStringAllocationStrategy;
template <class TStrategy> class TStringInt;

class TResourceStorageVisitor {
public:
    virtual ~TResourceStorageVisitor() = default;
    // Called once per file with its relative path; false stops the walk.
    virtual bool Visit(TResourceStorage_I* storage, const char* path) = 0;
};

class TResourceStorage_I : public TBaseAllocator {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TPath;

    // Virtual operations, in slot order; only 9, 10 and 20 have a default.
    virtual int GetStorageKind() = 0; // 0 directory, 1 packed archive
    virtual TPath GetPath() = 0;
    virtual bool Open(const TPath& path, bool readOnly) = 0;
    virtual bool Create(const TPath& path) = 0;
    virtual bool Flush() = 0;
    virtual bool Close() = 0;
    virtual TFileObj* OpenFileByID(uint32_t pathHash, uint32_t mode) = 0;
    virtual TFileObj* OpenFile(const TPath& path, uint32_t mode) = 0;
    virtual TFileObj* OpenFileDirect(const TPath& path, uint32_t mode) = 0;
    virtual void AddFileName(const TPath& path) {}
    virtual void RemoveFileName(const TPath& path) {}
    virtual void CloseFile(TFileObj* file) = 0;
    virtual bool DeleteFile(const TPath& path) = 0;
    virtual bool FileExists(const TPath& path) = 0;
    virtual bool SetFileTime(const TPath& path, const TFileTime& time) = 0;
    virtual bool GetFileTime(const TPath& path, TFileTime& time) = 0;
    virtual int GetFileSize(const TPath& path) = 0;
    virtual bool EnumerateFiles(TResourceStorageVisitor& visitor) = 0;
    virtual bool GetFileLocationByID(uint32_t pathHash, TPath& hostFile, uint64_t& offset, uint32_t& length) = 0;
    virtual bool GetFileLocation(const TPath& path, TPath& hostFile, uint64_t& offset, uint32_t& length) = 0;
    virtual TPath GetFileNameByID(uint32_t pathHash);
    virtual ~TResourceStorage_I() = default;
};
