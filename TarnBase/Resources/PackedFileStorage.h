#pragma once
// TPackedFileStorage: a packed archive (".erb"), many resource files in one
// disk file. Layout, little-endian:
//   0  magic 0x5041434B ("KCAP" on disk), 4 version 2 (-1 while changing),
//   8  64-bit directory offset, 16 data blocks, then the directory:
//   count, and per file: path + NUL, 32-bit size, 64-bit offset, 64-bit time.
// Opening reads only the directory; a read-only archive hands out windows
// onto its data, a writable one memory files that are appended when closed.
// Dead blocks of replaced or deleted files are packed away on close.
#include <cstdint>

#include "TarnBase/Files/FileTime.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/CriticalSection.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

class TPackedFileStorage : public TResourceStorage_I {
public:
    static constexpr uint32_t kMagic = 0x5041434Bu;
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kChangingVersion = 0xFFFFFFFFu;
    static constexpr uint32_t kNeverWritten = 0xFFFFFFFFu;
    static constexpr uint32_t kHeaderSize = 16;

    TPackedFileStorage() = default;
    TPackedFileStorage(const TPackedFileStorage&) = delete;
    TPackedFileStorage& operator=(const TPackedFileStorage&) = delete;
    ~TPackedFileStorage() override;

    int GetStorageKind() override { return 1; }
    TPath GetPath() override { return mArchivePath; }
    bool Open(const TPath& path, bool readOnly) override;
    bool Create(const TPath& path) override;
    bool Flush() override;
    bool Close() override;
    TFileObj* OpenFileByID(uint32_t pathHash, uint32_t mode) override;
    TFileObj* OpenFile(const TPath& path, uint32_t mode) override;
    TFileObj* OpenFileDirect(const TPath& path, uint32_t mode) override;
    void CloseFile(TFileObj* file) override;
    bool DeleteFile(const TPath& path) override;
    bool FileExists(const TPath& path) override;
    bool SetFileTime(const TPath& path, const TFileTime& time) override;
    bool GetFileTime(const TPath& path, TFileTime& time) override;
    int GetFileSize(const TPath& path) override;
    bool EnumerateFiles(TResourceStorageVisitor& visitor) override;
    bool GetFileLocationByID(uint32_t pathHash, TPath& hostFile, uint64_t& offset, uint32_t& length) override;
    bool GetFileLocation(const TPath& path, TPath& hostFile, uint64_t& offset, uint32_t& length) override;

    bool IsReadOnly() const { return mReadOnly; }
    bool IsCompactionNeeded() const { return mCompactionNeeded; }

private:
    struct TEntry {
        uint32_t mSize = 0;
        uint32_t mOffset = kNeverWritten;
        TFileTime mTime;
        uint32_t mDirectory = 0; // index in the shared directory-name list
        TPath mFileName;
    };
    struct TWindow {
        bool mInUse;
        TRealFileSection* mSection;
    };
    class TGuard {
    public:
        explicit TGuard(TCriticalSection& lock) : mLock(lock) { mLock.Lock(); }
        ~TGuard() { mLock.Release(); }

    private:
        TCriticalSection& mLock;
    };

    // Opens the disk file; false (file closed) when it is missing or damaged.
    bool OpenArchive(bool readOnly);
    bool ReadDirectory();
    bool WriteHeader(uint32_t version);
    bool WriteDirectory();
    bool CutFile();
    void SetChanged();
    void CloseOpenWrites();
    void CloseWindows();
    bool Compact();
    TFileObj* OpenWindow(const TEntry& entry, uint32_t mode);
    TEntry* Find(uint32_t hash);
    TPath FullPath(const TEntry& entry) const;
    TEntry MakeEntry(const char* path) const;
    // Closes one memory file handed out by OpenFile and appends its data.
    void CommitWrite(TFileObj* file, uint32_t hash);
    bool IsBeingWritten(uint32_t hash) const;

    TRealFile mFile;
    TPath mArchivePath;
    bool mReadOnly = false;
    bool mChanged = false;
    bool mOpen = false;
    uint64_t mDirectoryOffset = kHeaderSize;
    uint64_t mDirectorySize = 4;
    TLibMap<uint32_t, TEntry> mEntries;
    TLibMap<TFileObj*, uint32_t> mOpenWrites;
    TLibVector<TWindow> mWindows;
    bool mCompactionNeeded = false;
    TCriticalSection mLock;
};
