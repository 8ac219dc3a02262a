/*
 * Keeps many files inside one archive: a header, the files' data, then a directory at the end.
 * Reads of a read-only archive go through windows onto the archive file, while OpenFile on a
 * writable one hands out a memory buffer that CloseFile stores. Stored data is appended where the
 * directory stood, and the directory is written again behind it by Flush or Close. From the first
 * change until that directory write, the header carries a version that makes the archive
 * unreadable. Replaced and deleted files leave dead space, which Close removes by packing the
 * archive into a new one.
 */
#include "TarnBase/Resources/PackedFileStorage.h"

#include <cstring>
#include <mutex>
#include <string>

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Resources/ResourceStorage.h"

namespace {
constexpr uint64_t kSizeLimit = 0x80000000ull; // an archive stays below 2^31 bytes
// The smallest directory entry: an empty path's terminating zero, a 4-byte size, an 8-byte offset
// and an 8-byte time, 21 bytes together.
constexpr uint32_t kMinEntryBytes = 1 + 4 + 8 + 8;

typedef TResourceStorage_I::TPath TPath;

// The directory parts of every archive's paths, each stored once.
struct TDirectoryNames {
    // The list is shared by all archives, so their own locks do not protect it.
    std::mutex mLock;
    TLibVector<TPath> mNames;
};

TDirectoryNames& DirectoryNames() {
    static TDirectoryNames names;
    return names;
}

// Returns the index of the directory, adding it when it is new. Names are not removed or
// reordered, so an index held by an entry stays valid for the life of the process.
uint32_t InternDirectory(const TPath& directory) {
    TDirectoryNames& names = DirectoryNames();
    std::lock_guard<std::mutex> guard(names.mLock);
    for (size_t i = 0; i < names.mNames.size(); ++i)
        if (names.mNames[i] == directory) return static_cast<uint32_t>(i);
    names.mNames.push_back(directory);
    return static_cast<uint32_t>(names.mNames.size() - 1);
}

// Returns a copy made under the lock, because another archive may add a name and make the vector
// move its elements.
TPath DirectoryName(uint32_t index) {
    TDirectoryNames& names = DirectoryNames();
    std::lock_guard<std::mutex> guard(names.mLock);
    return index < names.mNames.size() ? names.mNames[index] : TPath();
}

// Writes the lowest byte first whatever the host's byte order: 20 becomes 14 00 00 00 in
// hexadecimal.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutU64(std::string& out, uint64_t value) {
    PutU32(out, static_cast<uint32_t>(value));
    PutU32(out, static_cast<uint32_t>(value >> 32));
}

// Each byte is widened before its shift; a plain p[3] of 0x80 or more shifted by 24 would not fit
// a signed int.
uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t GetU64(const unsigned char* p) { return GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32); }

TPath ArchivePathOf(const TPath& path) {
    TPath archive(path);
    // The extension is looked for in the whole path, not just at its end, and is added only when
    // it is found nowhere.
    if (archive.FindSubstring(".erb", 0, false) < 0) archive.Append(".erb");
    return archive;
}
} // namespace

TPackedFileStorage::~TPackedFileStorage() { Close(); }

TPackedFileStorage::TEntry* TPackedFileStorage::Find(uint32_t hash) {
    auto it = mEntries.find(hash);
    return it == mEntries.end() ? nullptr : &it->second;
}

// Joins without adding a separator, since the stored directory part ends in its own slash.
TPath TPackedFileStorage::FullPath(const TEntry& entry) const {
    return DirectoryName(entry.mDirectory).Plus(entry.mFileName);
}

// Splits the path behind its last slash: "maps/a/b.dat" gives the directory "maps/a/" and the name
// "b.dat", and a path without a slash gets the empty directory. Size, offset and time are left for
// the caller to fill in.
TPackedFileStorage::TEntry TPackedFileStorage::MakeEntry(const char* path) const {
    TEntry entry;
    TPath text(path);
    int slash = text.FindLastOccurence('/');
    entry.mDirectory = InternDirectory(slash >= 0 ? text.Left(slash + 1) : TPath());
    entry.mFileName = slash >= 0 ? text.From(slash + 1) : text;
    return entry;
}

bool TPackedFileStorage::Open(const TPath& path, bool readOnly) {
    if (mOpen) return false;
    mArchivePath = ArchivePathOf(path);
    mReadOnly = readOnly;
    if (OpenArchive(readOnly)) return true;
    // A read-only open reports failure here and leaves the file on disk as it was.
    if (readOnly) return false;
    // A writable archive that cannot be read starts again empty; the old
    // file is kept beside it so that nothing is lost without a trace.
    // Each damaged file gets a name of its own (".damaged", then
    // ".damaged.2", ...), so a later failure never overwrites an earlier
    // copy; without a copy, the archive is not replaced.
    if (GetFileAttributesA(mArchivePath) != INVALID_FILE_ATTRIBUTES) {
        TPath kept = mArchivePath.Plus(".damaged");
        for (int n = 2; GetFileAttributesA(kept) != INVALID_FILE_ATTRIBUTES; ++n) {
            TPath numbered;
            numbered.SPrintf("%s.damaged.%d", mArchivePath.begin(), n);
            kept = numbered;
        }
        // TRUE makes the copy fail if the name has come into use since the loop tested it, so an
        // existing copy is not overwritten even then.
        if (!CopyFileA(mArchivePath, kept, TRUE)) {
            TracewellDebugPrintf("Error in %s: archive cannot be read and cannot be kept as %s; left as it is\n",
                                 mArchivePath.begin(), kept.begin());
            return false;
        }
        TracewellDebugPrintf("Error in %s: archive cannot be read; kept as %s and started anew\n", mArchivePath.begin(),
                             kept.begin());
    }
    return Create(path);
}

bool TPackedFileStorage::Create(const TPath& path) {
    if (mOpen || path.IsEmpty()) return false;
    char last = path.GetCharacter(path.GetLength() - 1);
    // A path that ends in a separator names a directory and leaves no file name for the archive.
    if (last == '/' || last == '\\') return false;
    mArchivePath = ArchivePathOf(path);
    TRealFile empty;
    // OpenArchive below has to meet a file of length zero, to which it gives a header and an empty
    // directory; this open without FlagReadable is counted on to leave one.
    if (!empty.Open(mArchivePath, TFileObj::FlagWriteable)) return false;
    empty.Close();
    mReadOnly = false;
    return OpenArchive(false);
}

// Opens mArchivePath and brings the entries and directory position in line with it. An empty file
// becomes a new archive when writable and is refused when read-only, as no header could be
// written. On failure mFile is closed and mOpen stays false.
bool TPackedFileStorage::OpenArchive(bool readOnly) {
    uint32_t mode = TFileObj::FlagReadable | (readOnly ? 0u : static_cast<uint32_t>(TFileObj::FlagWriteable));
    if (!mFile.Open(mArchivePath, mode)) return false;
    mEntries.clear();
    mChanged = false;
    mCompactionNeeded = false;
    if (mFile.Length() == 0) {
        if (readOnly) {
            mFile.Close();
            return false;
        }
        // A new archive holds no data, so its directory starts right behind the header and
        // consists of the 4-byte count alone.
        mDirectoryOffset = kHeaderSize;
        mDirectorySize = 4;
        if (!WriteHeader(kVersion)) {
            mFile.Close();
            return false;
        }
        std::string count;
        PutU32(count, 0);
        // No seek comes before this write: the count lands where WriteHeader stopped, after 4 + 4
        // + 8 = 16 bytes, so kHeaderSize must match what WriteHeader writes.
        if (!mFile.Write(count.data(), 4)) {
            mFile.Close();
            return false;
        }
        mOpen = true;
        return true;
    }
    if (!ReadDirectory()) {
        mFile.Close();
        // ReadDirectory adds entries as it goes, so a failure halfway leaves some behind that must
        // not be found later.
        mEntries.clear();
        return false;
    }
    mOpen = true;
    return true;
}

// Loads everything from the directory offset to the end of the file in one block and parses it
// there, testing each field against the block's end before reading it. A damaged entry fails the
// whole archive, whereas one with an unacceptable path is merely left out.
bool TPackedFileStorage::ReadDirectory() {
    const char* name = mArchivePath;
    int length = mFile.Length();
    unsigned char header[kHeaderSize];
    if (length < static_cast<int>(kHeaderSize + 4) || !mFile.Seek(0, TFileObj::SeekStart) ||
        mFile.Read(header, kHeaderSize) != static_cast<int>(kHeaderSize)) {
        ReportFileErrorAtByte(name, 0, "archive shorter than its 20-byte header and directory");
        return false;
    }
    // SetChanged wrote this version and no directory write replaced it, so data may lie where the
    // directory was and the rest cannot be relied on.
    if (GetU32(header + 4) == kChangingVersion) {
        ReportFileErrorAtByte(name, 4, "archive was being changed and not closed properly");
        return false;
    }
    uint64_t directoryOffset = GetU64(header + 8);
    if (directoryOffset < kHeaderSize || directoryOffset + 4 > static_cast<uint64_t>(length)) {
        TPath what;
        what.SPrintf("directory offset %llu lies outside the file of %d bytes",
                     static_cast<unsigned long long>(directoryOffset), length);
        ReportFileErrorAtByte(name, 8, what);
        return false;
    }
    int blockSize = length - static_cast<int>(directoryOffset);
    TLibVector<unsigned char> block(static_cast<size_t>(blockSize));
    if (!mFile.Seek(static_cast<int>(directoryOffset), TFileObj::SeekStart) ||
        mFile.Read(block.data(), blockSize) != blockSize) {
        ReportFileErrorAtByte(name, static_cast<int>(directoryOffset), "directory cannot be read");
        return false;
    }
    uint32_t count = GetU32(block.data());
    // The count is tested against the block before the loop trusts it. A block of 46 bytes has 42
    // behind the count, room for at most 42 / 21 = 2 entries, so a count of 3 is refused.
    if (count > static_cast<uint32_t>(blockSize - 4) / kMinEntryBytes) {
        TPath what;
        what.SPrintf("directory claims %u files, more than its %d bytes can hold", count, blockSize);
        ReportFileErrorAtByte(name, static_cast<int>(directoryOffset), what);
        return false;
    }
    size_t pos = 4;
    for (uint32_t i = 0; i < count; ++i) {
        int at = static_cast<int>(directoryOffset + pos);
        const unsigned char* start = block.data() + pos;
        // The search is limited to the rest of the block, so a path without its terminating zero
        // is caught before TPath reads it as a string.
        const void* nul = std::memchr(start, 0, block.size() - pos);
        if (!nul) {
            ReportFileErrorAtByte(name, at, "directory entry path runs past the end of the file");
            return false;
        }
        TPath path(reinterpret_cast<const char*>(start));
        pos += static_cast<size_t>(static_cast<const unsigned char*>(nul) - start) + 1;
        if (pos + 20 > block.size()) {
            ReportFileErrorAtByte(name, at, "directory entry cut short by the end of the file");
            return false;
        }
        uint32_t size = GetU32(block.data() + pos);
        uint64_t offset = GetU64(block.data() + pos + 4);
        TFileTime time(GetU64(block.data() + pos + 12));
        pos += 20;
        // The offset is compared with directoryOffset first, so the subtraction cannot wrap. With
        // the directory at 1000, an entry at 900 has 100 bytes available, and a size of 200 is
        // refused.
        if (offset < kHeaderSize || offset > directoryOffset || size > directoryOffset - offset) {
            TPath what;
            what.SPrintf("entry %u \"%s\" claims %u bytes at offset %llu, outside the %llu data bytes of the file", i,
                         path.begin(), size, static_cast<unsigned long long>(offset),
                         static_cast<unsigned long long>(directoryOffset));
            ReportFileErrorAtByte(name, at, what);
            return false;
        }
        if (!CheckResourcePath(path, name)) continue; // reported; the entry is left out
        TEntry entry = MakeEntry(path);
        entry.mSize = size;
        entry.mOffset = static_cast<uint32_t>(offset);
        entry.mTime = time;
        // If two entries have the same hash, emplace keeps the first and ignores the later one.
        mEntries.emplace(HashResourcePath(path), entry);
    }
    mDirectoryOffset = directoryOffset;
    // The size counts the entries that were left out as well, since it describes the directory as
    // it stands on disk. Whatever follows the last entry is not counted, and CutFile removes it
    // from a writable archive.
    mDirectorySize = pos;
    return true;
}

// Writes the header from the current mDirectoryOffset, so that member must be up to date before
// the call. The file position is left right behind the header.
bool TPackedFileStorage::WriteHeader(uint32_t version) {
    std::string header;
    PutU32(header, kMagic);
    PutU32(header, version);
    PutU64(header, mDirectoryOffset);
    return mFile.Seek(0, TFileObj::SeekStart) && mFile.Write(header.data(), static_cast<int>(header.size()));
}

// Writes the header with the normal version and the directory at mDirectoryOffset, which ends the
// changing state when both succeed. Open writes must be committed first: an entry that still has
// no offset would otherwise be written out.
bool TPackedFileStorage::WriteDirectory() {
    std::string directory;
    PutU32(directory, static_cast<uint32_t>(mEntries.size()));
    for (const auto& [hash, entry] : mEntries) {
        TPath path = FullPath(entry);
        // The length plus one takes in the terminating zero by which ReadDirectory finds the
        // path's end. "a/b.txt" thus takes 8 bytes, and 28 with its size, offset and time.
        directory.append(path.begin(), static_cast<size_t>(path.GetLength()) + 1);
        PutU32(directory, entry.mSize);
        PutU64(directory, entry.mOffset);
        PutU64(directory, entry.mTime.GetTime());
    }
    bool ok = WriteHeader(kVersion) && mFile.Seek(static_cast<int>(mDirectoryOffset), TFileObj::SeekStart) &&
              mFile.Write(directory.data(), static_cast<int>(directory.size()));
    mDirectorySize = directory.size();
    if (ok) mChanged = false;
    return ok;
}

// Shortens the file to the end of the directory. This matters when the directory has shrunk: at
// offset 1000, going from 100 bytes to 60 leaves 40 stale bytes, and the file is cut from 1100 to
// 1060.
bool TPackedFileStorage::CutFile() {
    if (mReadOnly) return true;
    uint64_t end = mDirectoryOffset + mDirectorySize;
    if (static_cast<uint64_t>(mFile.Length()) == end) return true;
    return mFile.SetLength(static_cast<int>(end));
}

// Marks the archive on disk as being changed. Call it before touching bytes behind the header;
// only the first change after a directory write costs a header write.
void TPackedFileStorage::SetChanged() {
    if (mChanged) return;
    WriteHeader(kChangingVersion);
    mChanged = true;
}

// Commits and deletes each open write buffer, so pointers that writers still hold are dead
// afterwards. The loop ends because CommitWrite takes its buffer out of mOpenWrites.
void TPackedFileStorage::CloseOpenWrites() {
    while (!mOpenWrites.empty()) {
        auto it = mOpenWrites.begin();
        CommitWrite(it->first, it->second);
    }
}

// Deletes the windows that are still in use too, so no reader may keep its file past Close.
void TPackedFileStorage::CloseWindows() {
    for (TWindow& window : mWindows) {
        if (window.mSection->IsOpen()) window.mSection->Close();
        delete window.mSection;
    }
    mWindows.clear();
}

bool TPackedFileStorage::Flush() {
    TGuard guard(mLock);
    if (!mOpen) return false;
    if (mReadOnly) return true;
    // Pending buffers go first, because committing them changes both the entries and the
    // directory's position.
    CloseOpenWrites();
    bool ok = !mChanged || WriteDirectory();
    // The call stands before ok so that it runs even when the directory write failed; the file
    // flush below is ordered the same way.
    ok = CutFile() && ok;
    return mFile.Flush() && ok;
}

bool TPackedFileStorage::Close() {
    TGuard guard(mLock);
    if (!mOpen) return false;
    CloseOpenWrites();
    // The windows hold the archive file open by themselves, which could keep Compact from copying
    // over it.
    CloseWindows();
    bool ok = true;
    if (!mReadOnly) {
        ok = !mChanged || WriteDirectory();
        ok = CutFile() && ok;
        // Packing starts only once the directory is written and the file cut, so if building the
        // new archive fails, the old one is already complete on disk.
        if (ok && mCompactionNeeded) ok = Compact();
    }
    mFile.Close();
    mEntries.clear();
    mOpen = false;
    return ok;
}

// Copies every file into a fresh archive beside this one, packed from the
// header on, and puts that archive in this one's place.
bool TPackedFileStorage::Compact() {
    TPath directory = mArchivePath.ExtractFilePath();
    if (directory.IsEmpty()) directory = ".";
    char tempName[MAX_PATH + 8];
    // With 0 as its number, GetTempFileNameA creates the file it names. The temporary archive
    // normally gets that name with ".erb" added, so there are two files to delete at the end.
    if (!GetTempFileNameA(ConvertPath(directory), "TempStorage", 0, tempName)) return false;
    TPackedFileStorage temp;
    bool ok = temp.Create(TPath(tempName));
    for (auto it = mEntries.begin(); ok && it != mEntries.end(); ++it) {
        const TEntry& entry = it->second;
        TPath path = FullPath(entry);
        TLibVector<unsigned char> data(entry.mSize);
        // Empty files are not read, but they still pass through OpenFile below so that they keep
        // their entry in the new archive.
        if (entry.mOffset != kNeverWritten && entry.mSize > 0) {
            ok = mFile.Seek(static_cast<int>(entry.mOffset), TFileObj::SeekStart) &&
                 mFile.Read(data.data(), static_cast<int>(entry.mSize)) == static_cast<int>(entry.mSize);
        }
        TFileObj* out = ok ? temp.OpenFile(path, TFileObj::FlagWriteable) : nullptr;
        if (!out) {
            ok = false;
            break;
        }
        if (entry.mSize > 0) ok = out->Write(data.data(), static_cast<int>(entry.mSize));
        // Closing stores the buffer and stamps it with the current time, so the original time can
        // be set only after this call.
        temp.CloseFile(out);
        temp.SetFileTime(path, entry.mTime); // packing keeps the files' times
    }
    TPath tempArchive = temp.GetPath();
    // Close comes before ok so that the temporary archive is closed even after a failure; it must
    // be, to be copied or deleted.
    ok = temp.Close() && ok;
    // The archive's own handle has to go before the copy replaces the file. The caller must not
    // read through mFile after this.
    mFile.Close();
    if (ok) ok = CopyFileA(ConvertPath(tempArchive), ConvertPath(mArchivePath), FALSE) != 0;
    DeleteFileA(ConvertPath(tempArchive));
    DeleteFileA(tempName);
    if (!ok) TracewellDebugPrintf("Error in %s: packing the archive failed; dead space kept\n", mArchivePath.begin());
    return ok;
}

// Returns a read-only view of the entry's bytes, owned by mWindows and given back with CloseFile.
// A window no longer in use is moved to the new range before another is opened, so their number
// follows the most readers open at one time.
TFileObj* TPackedFileStorage::OpenWindow(const TEntry& entry, uint32_t mode) {
    if (entry.mOffset == kNeverWritten) return nullptr;
    // The window opens the archive by its path, apart from mFile, so bytes still buffered in mFile
    // have to reach the file first.
    if (!mReadOnly) mFile.Flush();
    int start = static_cast<int>(entry.mOffset);
    int size = static_cast<int>(entry.mSize);
    for (TWindow& window : mWindows) {
        if (window.mInUse) continue;
        if (window.mSection->SetSection(start, size)) {
            window.mInUse = true;
            return window.mSection;
        }
    }
    // Write and append flags are removed and reading is added, so a window cannot change the
    // archive whatever mode was asked for.
    uint32_t readMode =
        (mode & ~static_cast<uint32_t>(TFileObj::FlagWriteable | TFileObj::FlagAppend)) | TFileObj::FlagReadable;
    TRealFileSection* section = new TRealFileSection;
    if (!section->Open(mArchivePath, start, size, readMode)) {
        delete section;
        return nullptr;
    }
    mWindows.push_back(TWindow{true, section});
    return section;
}

TFileObj* TPackedFileStorage::OpenFileByID(uint32_t pathHash, uint32_t mode) {
    TGuard guard(mLock);
    TEntry* entry = mOpen ? Find(pathHash) : nullptr;
    return entry ? OpenWindow(*entry, mode) : nullptr;
}

TFileObj* TPackedFileStorage::OpenFileDirect(const TPath& path, uint32_t mode) {
    TGuard guard(mLock);
    // Only a read-only archive gives out direct windows; for a writable one the caller gets null
    // and has to use OpenFile.
    if (!mOpen || !mReadOnly || (mode & (TFileObj::FlagWriteable | TFileObj::FlagAppend))) return nullptr;
    TEntry* entry = Find(HashResourcePath(path));
    return entry ? OpenWindow(*entry, mode) : nullptr;
}

// In a read-only archive this returns a window. In a writable one each open, even for reading,
// gets a memory copy of its own that CloseFile stores back; if several are open for one path, the
// last one closed decides the content.
TFileObj* TPackedFileStorage::OpenFile(const TPath& path, uint32_t mode) {
    TGuard guard(mLock);
    if (!mOpen) return nullptr;
    uint32_t hash = HashResourcePath(path);
    TEntry* entry = Find(hash);
    bool writing = (mode & TFileObj::FlagWriteable) != 0;
    if (!entry && !writing) return nullptr;
    if (mReadOnly) {
        if (mode & (TFileObj::FlagWriteable | TFileObj::FlagAppend)) return nullptr;
        return OpenWindow(*entry, mode);
    }
    bool existed = entry != nullptr;
    if (!existed) {
        if (!CheckResourcePath(path, mArchivePath)) return nullptr;
        // The new entry is visible to FileExists at once, but it has no offset, and so no window
        // or location, until its buffer is committed.
        entry = &mEntries.emplace(hash, MakeEntry(path)).first->second;
    }
    TManagedFileBuf* buffer = new TManagedFileBuf;
    buffer->Open(mode, 0);
    // Old data is loaded only when reading is asked for. Opened with FlagWriteable alone, the
    // buffer starts empty and replaces the whole file on closing.
    if (existed && (mode & TFileObj::FlagReadable) && entry->mOffset != kNeverWritten && entry->mSize > 0) {
        int size = static_cast<int>(entry->mSize);
        if (!buffer->Resize(size) || !mFile.Seek(static_cast<int>(entry->mOffset), TFileObj::SeekStart) ||
            mFile.Read(buffer->GetBuffer(), size) != size) {
            ReportFileErrorAtByte(mArchivePath, static_cast<int>(entry->mOffset), "file data cannot be read");
            delete buffer;
            return nullptr;
        }
        buffer->Seek(0, TFileObj::SeekStart);
    }
    mOpenWrites[buffer] = hash;
    return buffer;
}

// Appends the buffer's bytes at the end of the data, points the entry at them and deletes the
// buffer. With the directory at 1000, a 200-byte file gets offset 1000 and the directory moves to
// 1200. Earlier versions are not overwritten, so windows already open on them keep their content.
void TPackedFileStorage::CommitWrite(TFileObj* file, uint32_t hash) {
    // Taken out first, so that IsBeingWritten below sees only other buffers open for the same
    // file.
    mOpenWrites.erase(file);
    TManagedFileBuf* buffer = static_cast<TManagedFileBuf*>(file);
    TEntry* entry = Find(hash);
    uint64_t size = static_cast<uint64_t>(buffer->Length());
    // The sum is formed in 64 bits and kept below 2^31 because file positions are passed on as
    // int. A file refused here keeps its earlier data, if it had any.
    if (entry && mDirectoryOffset + size + mDirectorySize < kSizeLimit) {
        // The entry's previous bytes are about to become dead space, which Close then packs away.
        if (entry->mOffset != kNeverWritten) mCompactionNeeded = true;
        entry->mOffset = static_cast<uint32_t>(mDirectoryOffset);
        entry->mSize = static_cast<uint32_t>(size);
        entry->mTime = TFileTime::Now();
        mDirectoryOffset += size;
        // The data goes over the old directory, so the header must carry the changing mark before
        // the write below.
        SetChanged();
        if (!mFile.Seek(static_cast<int>(entry->mOffset), TFileObj::SeekStart) ||
            (size > 0 && !mFile.Write(buffer->GetBuffer(), static_cast<int>(size))))
            ReportFileErrorAtByte(mArchivePath, static_cast<int>(entry->mOffset), "file data cannot be written");
    } else if (entry) {
        TracewellDebugPrintf("Error in %s: \"%s\" not written, the archive would reach 2 GB\n", mArchivePath.begin(),
                             FullPath(*entry).begin());
        // A file that never had data has no place in the directory: an entry
        // without an offset would make the whole archive unreadable.
        if (entry->mOffset == kNeverWritten && !IsBeingWritten(hash)) mEntries.erase(hash);
    }
    buffer->Close();
    delete buffer;
}

bool TPackedFileStorage::IsBeingWritten(uint32_t hash) const {
    for (const auto& [file, writing] : mOpenWrites)
        if (writing == hash) return true;
    return false;
}

// Gives back a window or commits a write buffer, whichever the pointer is. A pointer found in
// neither list is ignored, which includes files that Close has already dealt with.
void TPackedFileStorage::CloseFile(TFileObj* file) {
    if (!file) return;
    TGuard guard(mLock);
    for (TWindow& window : mWindows) {
        if (window.mSection == file) {
            window.mInUse = false; // stays open for the next reader
            return;
        }
    }
    auto it = mOpenWrites.find(file);
    if (it != mOpenWrites.end()) CommitWrite(file, it->second);
}

bool TPackedFileStorage::DeleteFile(const TPath& path) {
    TGuard guard(mLock);
    if (!mOpen || mReadOnly) return false;
    uint32_t hash = HashResourcePath(path);
    // A file with an open write buffer is not deleted: CommitWrite would no longer find its entry
    // and would discard the data.
    if (!Find(hash) || IsBeingWritten(hash)) return false;
    mEntries.erase(hash);
    mCompactionNeeded = true;
    SetChanged();
    return true;
}

bool TPackedFileStorage::FileExists(const TPath& path) {
    TGuard guard(mLock);
    return Find(HashResourcePath(path)) != nullptr;
}

bool TPackedFileStorage::SetFileTime(const TPath& path, const TFileTime& time) {
    TGuard guard(mLock);
    TEntry* entry = Find(HashResourcePath(path));
    if (!entry) return false;
    entry->mTime = time;
    // In a read-only archive the new time lasts only as long as the archive is open.
    if (!mReadOnly) SetChanged(); // so that the next directory write keeps it
    return true;
}

bool TPackedFileStorage::GetFileTime(const TPath& path, TFileTime& time) {
    TGuard guard(mLock);
    TEntry* entry = Find(HashResourcePath(path));
    if (!entry) return false;
    time = entry->mTime;
    return true;
}

int TPackedFileStorage::GetFileSize(const TPath& path) {
    TGuard guard(mLock);
    TEntry* entry = Find(HashResourcePath(path));
    // Zero stands for a missing file as well as an empty one; FileExists tells them apart.
    return entry ? static_cast<int>(entry->mSize) : 0;
}

bool TPackedFileStorage::EnumerateFiles(TResourceStorageVisitor& visitor) {
    // The paths are copied first, so a file the visitor deletes is still visited if its turn is
    // yet to come, and one it adds is not.
    TLibVector<TPath> paths;
    {
        TGuard guard(mLock);
        for (const auto& [hash, entry] : mEntries) paths.push_back(FullPath(entry));
    }
    // The visitor may call back into the archive: it runs outside the lock.
    for (const TPath& path : paths)
        if (!visitor.Visit(this, path)) return false;
    return true;
}

// Gives the place of the file's bytes within the archive file, for reading them without this
// class. Close may pack the archive and move them, so the location must not be kept beyond it. On
// false the output arguments are left as they were.
bool TPackedFileStorage::GetFileLocationByID(uint32_t pathHash, TPath& hostFile, uint64_t& offset, uint32_t& length) {
    TGuard guard(mLock);
    TEntry* entry = Find(pathHash);
    if (!entry || entry->mOffset == kNeverWritten) return false;
    hostFile = mArchivePath;
    offset = entry->mOffset;
    length = entry->mSize;
    return true;
}

bool TPackedFileStorage::GetFileLocation(const TPath& path, TPath& hostFile, uint64_t& offset, uint32_t& length) {
    return GetFileLocationByID(HashResourcePath(path), hostFile, offset, length);
}
