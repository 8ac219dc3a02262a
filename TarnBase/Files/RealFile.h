#pragma once
// TRealFile: a file on disk, read through a 64 KB chunk cache, a whole-file
// buffer or straight from the system; TRealFileSection: a read-only window
// [start, start + length) of a disk file. Neither closes itself when
// destroyed: owners close first.
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Strings/StringInt.h"

class TRealFile : public TFileObj {
public:
    // Open mode bits beside Readable (0x2), Writeable (0x4) and Append (0x20).
    enum TRealFileMode : uint32_t {
        ModeDirect = 0x10000,     // every read and the position go to the system
        ModeWholeFile = 0x20000,  // reading: the whole file is read at Open
        ModeUnbuffered = 0x40000, // bypass the system cache; sector-aligned chunks
    };
    static constexpr int kChunkSize = 0x10000;

    TRealFile() = default;
    TRealFile(const TRealFile&) = delete;
    TRealFile& operator=(const TRealFile&) = delete;
    // Frees the buffer and the name; an open handle stays open.
    ~TRealFile() override;

    // Read alone opens an existing file; write alone creates or empties it;
    // read and write, or append, open it, creating it when missing. False
    // when already open or the file cannot be opened (the flag word is then 0).
    bool Open(const TFileName& name, uint32_t mode);
    bool Close() override;
    bool Flush() override;
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override;
    // No bounds check: a later read from beyond the length returns 0.
    bool Seek(int offset, TSeekMode mode) override;
    int GetPos() override;
    int Length() override { return mLength; }
    int AtEOF() override { return mEndOfFile; }
    const TFileName& GetFileName() override { return mFileName; }
    bool SetLength(int length);

protected:
    int ReadDirect(void* dst, int count);
    int ReadWholeFile(void* dst, int count);
    int ReadChunked(void* dst, int count);
    bool EnsureBuffer(int size);
    bool EnsureChunk();
    void FreeBuffer();
    bool SystemSeek(int position);
    int SystemPosition();

    TFileName mFileName;
    HANDLE mHandle = nullptr;
    int mLength = 0;
    unsigned char mEndOfFile = 1;
    unsigned char* mBuffer = nullptr;
    bool mBufferAligned = false;
    int mBufferedPosition = 0;
    // The whole length was read in one go from position 0, which stays.
    bool mWholeLengthRead = false;
    int mCachedChunk = -1;
    int mSectorSize = 0;
};

class TRealFileSection : public TRealFile {
public:
    // Refuses write and append modes, and a section outside the file.
    bool Open(const TFileName& name, int start, int length, uint32_t mode);
    bool SetSection(int start, int length);
    int Read(void* dst, int count) override;
    bool Write(const void* src, int count) override { return false; }
    // Valid targets are 0 to the section length (the end itself).
    bool Seek(int offset, TSeekMode mode) override;
    int GetPos() override { return mPosition; }
    int Length() override { return mSectionLength; }
    int AtEOF() override { return mPosition == mSectionLength; }
    // Drops what has been read so far from the front of the section.
    void Rebase();

    int GetSectionStart() const { return mSectionStart; }

private:
    int mSectionStart = 0;
    int mSectionLength = 0;
    int mPosition = 0;
};

// The path with every "/" turned into "\".
TFileObj::TFileName ConvertPath(TFileObj::TFileName path);
// The first three characters: the drive root of an absolute path ("C:\").
TFileObj::TFileName GetDriveString(const TFileObj::TFileName& path);
