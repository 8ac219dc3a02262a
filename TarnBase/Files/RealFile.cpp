/*
 * Reads and writes disk files through Win32 handles, and gives a read-only window onto part of
 * one. Open turns the mode into flags and settles the length, and Read then picks a route from the
 * flags: straight from the system, from a whole-file buffer, or through one cached 64 KB chunk.
 * The buffered routes keep their own place in mBufferedPosition, and the system pointer follows
 * only when a chunk is loaded or a seek calls for it; writes go to the system pointer. The section
 * class keeps a third, window-relative position and adds its start before calling the base class.
 */
#include "TarnBase/Files/RealFile.h"

#include <climits>
#include <cstring>

#include "Platform/Win32/windows.h"

TFileObj::TFileName ConvertPath(TFileObj::TFileName path) {
    path.Replace('/', '\\');
    return path;
}

TFileObj::TFileName GetDriveString(const TFileObj::TFileName& path) { return path.Left(3); }

// --- TRealFile ---

// A file still open when its object goes would keep its handle for the rest
// of the run and lose whatever a buffered write held; owners are meant to
// close first, and when one forgets the file is closed here.
TRealFile::~TRealFile() {
    if (IsOpen()) Close();
    FreeBuffer();
}

// Aligned and plain blocks go back through different allocator calls, and mBufferAligned remembers
// which one applies. The null pointer left behind makes a second call do nothing.
void TRealFile::FreeBuffer() {
    if (!mBuffer) return;
    if (mBufferAligned)
        GetAllocatorInstance().UnallocAligned(mBuffer);
    else
        GetAllocatorInstance().Unalloc(mBuffer);
    mBuffer = nullptr;
    mBufferAligned = false;
}

// A buffer already there is kept whatever its size, so a caller that needs another size must call
// FreeBuffer first.
bool TRealFile::EnsureBuffer(int size) {
    if (mBuffer) return true;
    if (size < 0) return false;
    if (mSectorSize > 0) {
        // Round up so that whole sectors fit.
        long long rounded = (static_cast<long long>(size) + mSectorSize - 1) / mSectorSize * mSectorSize;
        // An empty file still gets one sector, because the readers take a null mBuffer to mean
        // there is no buffer. Other sizes round up: 1000 bytes with 512-byte sectors give 1511 /
        // 512 * 512 = 1024.
        if (rounded == 0) rounded = mSectorSize;
        if (rounded > INT_MAX) return false;
        mBuffer = GetAllocatorInstance().AllocAligned(static_cast<int>(rounded), mSectorSize);
        mBufferAligned = true;
    } else {
        mBuffer = GetAllocatorInstance().Alloc(static_cast<uint32_t>(size > 0 ? size : 1));
        mBufferAligned = false;
    }
    return mBuffer != nullptr;
}

// The move is limited to a signed 32-bit distance. Open refuses files over INT_MAX bytes, so a
// valid position within one cannot be mistaken for INVALID_SET_FILE_POINTER.
bool TRealFile::SystemSeek(int position) {
    return SetFilePointer(mHandle, position, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

int TRealFile::SystemPosition() {
    DWORD pos = SetFilePointer(mHandle, 0, nullptr, FILE_CURRENT);
    return pos == INVALID_SET_FILE_POINTER ? 0 : static_cast<int>(pos);
}

bool TRealFile::Open(const TFileName& name, uint32_t mode) {
    if (IsOpen()) return false;
    // Only the upper half of the mode passes through unchanged; of the lower half just the three
    // access bits tested below are copied back.
    uint32_t flags = mode & 0xFFFF0000u;
    // Unbuffered wins when both bits are set, so that Read does not hand every request straight to
    // the system.
    if (flags & ModeUnbuffered) flags &= ~static_cast<uint32_t>(ModeDirect);
    bool reading = mode & FlagReadable;
    bool writing = mode & FlagWriteable;
    bool append = mode & FlagAppend;
    if (reading) flags |= FlagReadable;
    if (writing) flags |= FlagWriteable;
    if (append) flags |= FlagAppend;
    DWORD access = (reading ? GENERIC_READ : 0u) | (writing || append ? GENERIC_WRITE : 0u);
    DWORD disposition;
    if (append || (reading && writing))
        disposition = OPEN_ALWAYS;
    else if (writing)
        disposition = CREATE_ALWAYS;
    else if (reading)
        disposition = OPEN_EXISTING;
    else {
        ClearAll();
        return false;
    }
    SetFlags(flags);

    mSectorSize = 0;
    if (flags & ModeUnbuffered) {
        DWORD perCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        TFileName drive = GetDriveString(name);
        // Only a power of two up to 64 KB is accepted, so that a chunk is always a whole number of
        // sectors: 512 & 511 is 0, while 520 & 519 is 512 and is refused. Otherwise mSectorSize
        // stays 0 and EnsureBuffer allocates without alignment.
        if (GetDiskFreeSpaceA(drive.GetData(), &perCluster, &bytesPerSector, &freeClusters, &totalClusters) &&
            bytesPerSector > 0 && bytesPerSector <= 0x10000 && (bytesPerSector & (bytesPerSector - 1)) == 0)
            mSectorSize = static_cast<int>(bytesPerSector);
    }

    TFileName hostName = ConvertPath(name);
    DWORD hint = (flags & ModeUnbuffered) ? FILE_FLAG_NO_BUFFERING : FILE_FLAG_SEQUENTIAL_SCAN;
    // Sharing for reading only means that others can open the file to read, but not to write or
    // delete it, until Close.
    mHandle = CreateFileA(hostName.GetData(), access, FILE_SHARE_READ, nullptr, disposition, hint, nullptr);
    if (mHandle == INVALID_HANDLE_VALUE) {
        // CreateFileA reports failure with INVALID_HANDLE_VALUE, but the other methods test for
        // null.
        mHandle = nullptr;
        ClearAll();
        return false;
    }
    DWORD high = 0;
    DWORD size = GetFileSize(mHandle, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size > static_cast<DWORD>(INT_MAX)) {
        // Too large for the 32-bit positions of the file layer.
        CloseHandle(mHandle);
        mHandle = nullptr;
        ClearAll();
        return false;
    }
    mLength = static_cast<int>(size);
    // EnsureBuffer would keep an old buffer, which may be too small for this file.
    FreeBuffer();
    mBufferedPosition = 0;
    mWholeLengthRead = false;
    // Chunk starts are multiples of kChunkSize, so -1 matches none and forces a load.
    mCachedChunk = -1;

    if (reading && !(flags & ModeDirect) && (flags & ModeWholeFile)) {
        if (!EnsureBuffer(mLength)) {
            CloseHandle(mHandle);
            mHandle = nullptr;
            ClearAll();
            return false;
        }
        DWORD got = 0;
        if (mLength > 0 && (!ReadFile(mHandle, mBuffer, static_cast<DWORD>(mLength), &got, nullptr) ||
                            got != static_cast<DWORD>(mLength))) {
            // The file shrank or failed under us: keep only what arrived.
            SetBad();
            mLength = static_cast<int>(got);
        }
    }
    // The whole-file load may have moved the system pointer, so it is placed anew here for the
    // first write or direct read.
    if (append)
        SetFilePointer(mHandle, 0, nullptr, FILE_END);
    else
        SystemSeek(0);
    mFileName = name;
    SetOpen();
    mEndOfFile = 0;
    return true;
}

// Calling this again does no harm, since a null handle and buffer are skipped. The name and length
// of the last file remain.
bool TRealFile::Close() {
    FreeBuffer();
    if (mHandle) CloseHandle(mHandle);
    mHandle = nullptr;
    mCachedChunk = -1;
    ClearOpen();
    mEndOfFile = 1;
    return true;
}

// False when the system could not write the file's buffers out.
bool TRealFile::Flush() {
    if (!mHandle) return true;
    return FlushFileBuffers(mHandle) != FALSE;
}

int TRealFile::Read(void* dst, int count) {
    if (!mHandle || count <= 0) return 0;
    uint32_t flags = GetFlags();
    if (flags & ModeDirect) return ReadDirect(dst, count);
    // After a read of the whole length the position still says 0, but the
    // bytes have been read: until a seek the next read is at the end. (Else
    // a reader of one byte at a time would get a one-byte file forever.)
    if (mWholeLengthRead) {
        mEndOfFile = 1;
        return 0;
    }
    // A request for the whole file from its start goes straight into the caller's memory and needs
    // no copy through the buffer. mBufferedPosition stays 0, which is why mWholeLengthRead must
    // record it.
    if (count == mLength && mBufferedPosition == 0) {
        // The system position may have been left behind by buffered reads.
        if (!SystemSeek(0)) return 0;
        mWholeLengthRead = true;
        return ReadDirect(dst, count);
    }
    if (flags & ModeWholeFile) return ReadWholeFile(dst, count);
    return ReadChunked(dst, count);
}

int TRealFile::ReadDirect(void* dst, int count) {
    DWORD got = 0;
    if (!ReadFile(mHandle, dst, static_cast<DWORD>(count), &got, nullptr)) {
        SetBad();
        return static_cast<int>(got);
    }
    if (got < static_cast<DWORD>(count))
        mEndOfFile = 1;
    else
        mEndOfFile = SystemPosition() == mLength;
    return static_cast<int>(got);
}

int TRealFile::ReadWholeFile(void* dst, int count) {
    if (!mBuffer) return 0;
    // A request that ends exactly at the length fails this test on purpose, so that the code below
    // sets the end flag: length 10, position 6 and count 4 still return 4 bytes. The sum is 64-bit
    // because position plus count can exceed an int.
    if (static_cast<long long>(mBufferedPosition) + count < mLength && mBufferedPosition >= 0) {
        std::memcpy(dst, mBuffer + mBufferedPosition, static_cast<size_t>(count));
        mBufferedPosition += count;
        return count;
    }
    int left = mLength - mBufferedPosition;
    mEndOfFile = 1;
    if (left <= 0 || mBufferedPosition < 0) return 0;
    std::memcpy(dst, mBuffer + mBufferedPosition, static_cast<size_t>(left));
    mBufferedPosition = mLength;
    return left;
}

bool TRealFile::EnsureChunk() {
    // Clearing the low 16 bits gives the chunk's start: position 70000 lies in the chunk at 65536.
    int chunk = mBufferedPosition & ~(kChunkSize - 1);
    if (chunk == mCachedChunk) return true;
    DWORD got = 0;
    // The last chunk may be short: a 70000-byte file has only 4464 bytes there. A full chunk is
    // still requested, which keeps unbuffered reads to whole sectors.
    int expected = mLength - chunk < kChunkSize ? mLength - chunk : kChunkSize;
    DWORD toRead = kChunkSize;
    if (!SystemSeek(chunk) || !ReadFile(mHandle, mBuffer, toRead, &got, nullptr) || static_cast<int>(got) < expected) {
        // A failed or short load (the file shrank) leaves nothing cached.
        SetBad();
        mCachedChunk = -1;
        return false;
    }
    mCachedChunk = chunk;
    return true;
}

// Gives all the bytes up to the length or none: if a chunk fails to load, the position returns to
// where it started and the result is 0, though dst may already be partly filled.
int TRealFile::ReadChunked(void* dst, int count) {
    if (!mBuffer) {
        if (!EnsureBuffer(kChunkSize)) return 0;
        mCachedChunk = -1;
    }
    if (mBufferedPosition < 0 || mBufferedPosition > mLength) return 0;
    long long end = static_cast<long long>(mBufferedPosition) + count;
    if (end >= mLength) {
        end = mLength;
        count = mLength - mBufferedPosition;
        mEndOfFile = 1;
    }
    unsigned char* out = static_cast<unsigned char*>(dst);
    int start = mBufferedPosition;
    int done = 0;
    // Each pass copies what one chunk holds. Ten bytes from position 65530 take 6 from the first
    // chunk, then 4 from the one at 65536.
    while (done < count) {
        if (!EnsureChunk()) {
            mBufferedPosition = start;
            return 0;
        }
        int offset = mBufferedPosition - mCachedChunk;
        int n = kChunkSize - offset;
        if (n > count - done) n = count - done;
        std::memcpy(out + done, mBuffer + offset, static_cast<size_t>(n));
        done += n;
        mBufferedPosition += n;
    }
    mBufferedPosition = static_cast<int>(end);
    return count;
}

bool TRealFile::Write(const void* src, int count) {
    if (!mHandle || count < 0) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(mHandle, src, static_cast<DWORD>(count), &written, nullptr);
    if (!ok) SetBad();
    if (!(GetFlags() & ModeDirect)) {
        mBufferedPosition += static_cast<int>(written);
        if (mBufferedPosition > mLength) mLength = mBufferedPosition;
        // The write may have changed bytes of the cached chunk, so the next chunked read must load
        // it again.
        mCachedChunk = -1;
    }
    // A short write is a failure, not a success.
    return ok && written == static_cast<DWORD>(count);
}

bool TRealFile::Seek(int offset, TSeekMode mode) {
    if (!mHandle) return false;
    mWholeLengthRead = false;
    if (!(GetFlags() & ModeDirect) && IsReadable()) {
        // SeekEnd counts backwards: offset 10 in a 100-byte file means position 90. The system
        // branch below negates the offset to match.
        long long target = mode == SeekCurrent ? static_cast<long long>(mBufferedPosition) + offset
                           : mode == SeekEnd   ? static_cast<long long>(mLength) - offset
                                               : offset;
        if (target < INT_MIN) target = INT_MIN;
        if (target > INT_MAX) target = INT_MAX;
        mBufferedPosition = static_cast<int>(target);
        // Buffered reads take the system position along when they need it;
        // a write goes to the system position, so a writer moves it now.
        if (target >= 0 && ((GetFlags() & (FlagWriteable | FlagAppend)) || !mBuffer)) SystemSeek(mBufferedPosition);
        return true;
    }
    if (mode == SeekCurrent)
        SetFilePointer(mHandle, offset, nullptr, FILE_CURRENT);
    else if (mode == SeekEnd)
        SetFilePointer(mHandle, -offset, nullptr, FILE_END);
    else
        SetFilePointer(mHandle, offset, nullptr, FILE_BEGIN);
    return true;
}

int TRealFile::GetPos() {
    if (!mHandle) return 0;
    // Before a buffer exists the system pointer is the true position, and Seek keeps it current in
    // that case.
    if ((GetFlags() & ModeDirect) || !mBuffer) return SystemPosition();
    return mBufferedPosition;
}

bool TRealFile::SetLength(int length) {
    if (!mHandle || length < 0) return false;
    bool async = IsAsync();
    int remembered = async ? 0 : GetPos();
    // SetEndOfFile cuts or extends at the system pointer, so that must move first. It then returns
    // to the old place unless the file now ends before it: from position 80, a length of 50 leaves
    // it at 50.
    SystemSeek(length);
    SetEndOfFile(mHandle); // a failure is not reported, as before
    if (!async && length >= remembered) SystemSeek(remembered);
    mLength = length;
    return true;
}

// --- TRealFileSection ---

bool TRealFileSection::Open(const TFileName& name, int start, int length, uint32_t mode) {
    if (mode & (FlagWriteable | FlagAppend)) return false;
    if (start < 0 || length < 0) return false;
    mSectionStart = start;
    mSectionLength = length;
    mPosition = 0;
    if (!TRealFile::Open(name, mode)) return false;
    // A section read from a damaged table must lie inside the file.
    if (static_cast<long long>(start) + length > mLength) {
        Close();
        return false;
    }
    // The base Seek is named because the section's own would add the start a second time.
    return TRealFile::Seek(start, SeekStart);
}

// Moves the window within the open file. The check uses mLength, the length of the whole file, and
// a refused window leaves the old one in force.
bool TRealFileSection::SetSection(int start, int length) {
    if (start < 0 || length < 0 || static_cast<long long>(start) + length > mLength) return false;
    mSectionStart = start;
    mSectionLength = length;
    mPosition = 0;
    return TRealFile::Seek(start, SeekStart);
}

int TRealFileSection::Read(void* dst, int count) {
    int left = mSectionLength - mPosition;
    if (count > left) count = left;
    if (count <= 0) return 0;
    int got = TRealFile::Read(dst, count);
    // Advancing by what arrived, not by what was asked, keeps the window position right after a
    // short read.
    mPosition += got;
    return got;
}

bool TRealFileSection::Seek(int offset, TSeekMode mode) {
    long long target = mode == SeekCurrent ? static_cast<long long>(mPosition) + offset
                       : mode == SeekEnd   ? static_cast<long long>(mSectionLength) - offset
                                           : offset;
    // Unlike the base class, a target outside the window is refused and the position stays.
    if (target < 0 || target > mSectionLength) return false;
    mPosition = static_cast<int>(target);
    return TRealFile::Seek(mSectionStart + mPosition, SeekStart);
}

// The absolute place does not change, so no seek is needed: start 1000, length 200 and position 50
// become 1050, 150 and 0.
void TRealFileSection::Rebase() {
    mSectionStart += mPosition;
    mSectionLength -= mPosition;
    mPosition = 0;
}
