/*
 * Writes to a temporary file and moves it over the target only when everything succeeded, so the
 * target keeps its old contents until Commit. Data gathers in the filter's block, and Drain passes
 * it to the file; a failed write is remembered in mBlockFailed rather than lost. Callers open,
 * write and commit; reopening or destroying the writer without Commit discards the temporary file.
 */
#include "TarnBase/Files/SafeFileWriter.h"

#include "Platform/Win32/windows.h"

#include <cstring>

bool TSafeFileWriter::TCheckedFilter::Open(TFileObj* inner) {
    if (!WriteFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagWriteable);
    mInner = inner;
    mBlockFailed = false;
    if (!mBuffer) mBuffer = std::make_unique<char[]>(kBufferBytes);
    mBlockNext = mBuffer.get();
    mBlockEnd = mBuffer.get() + kBufferBytes;
    return true;
}

bool TSafeFileWriter::TCheckedFilter::Write(const void* src, int count) {
    if (!mInner || count < 0 || (count > 0 && !src)) {
        mBlockFailed = true;
        return false;
    }
    if (Used() + count > kBufferBytes) Drain();
    // Nothing is pending here: with anything buffered, a count this large has just caused a Drain.
    // The direct write therefore keeps the byte order.
    if (count >= kBufferBytes) {
        bool ok = mInner->Write(src, count);
        if (!ok) mBlockFailed = true;
        return ok;
    }
    std::memcpy(mBlockNext, src, size_t(count));
    mBlockNext += count;
    return !mBlockFailed;
}

// Hands out space in the block for writing in place; mBlockNext is not moved here.
char* TSafeFileWriter::TCheckedFilter::MakeRoom(int least, int& room) {
    if (!IsOpen() || !mInner || least < 0 || least > kBufferBytes) return nullptr;
    if (mBlockEnd - mBlockNext < least) Drain();
    room = int(mBlockEnd - mBlockNext);
    return mBlockNext;
}

void TSafeFileWriter::TCheckedFilter::Drain() {
    if (!mBuffer || Used() == 0) return;
    if (!mInner || !mInner->Write(mBuffer.get(), Used())) mBlockFailed = true;
    // The block is emptied even after a failed write; mBlockFailed keeps the loss on record.
    mBlockNext = mBuffer.get();
}

// Only what is buffered goes to the file: the temporary file counts for
// nothing until Commit, which syncs it once. (Passed down, every flush of the
// layers above, each CloseLayer among them, would sync the file again.)
bool TSafeFileWriter::TCheckedFilter::Flush() {
    Drain();
    return !mBlockFailed;
}

// A closed layer offers no block: reserving goes to MakeRoom, which refuses.
bool TSafeFileWriter::TCheckedFilter::Close() {
    Drain();
    mBlockEnd = mBlockNext;
    return TFilter::Close();
}

void TSafeFileWriter::TCheckedFilter::CloseLayer() {
    TFilter::CloseLayer(); // flushes first
    mBlockEnd = mBlockNext;
}

bool TSafeFileWriter::TCheckedFilter::Seek(int offset, TSeekMode mode) {
    // Pending bytes belong at the old position, so they must go out before the move.
    Drain();
    return TFilter::Seek(offset, mode);
}

int TSafeFileWriter::TCheckedFilter::GetPos() { return TFilter::GetPos() + Used(); }

int TSafeFileWriter::TCheckedFilter::Length() {
    Drain();
    return TFilter::Length();
}

TSafeFileWriter::~TSafeFileWriter() { Abandon(); }

bool TSafeFileWriter::Open(const char* target) {
    Abandon();
    mTarget = target ? target : "";
    // The temporary file sits beside the target, so the final move stays within one directory.
    mTemporary = mTarget;
    mTemporary.Append(".tmp");
    if (mTarget.IsEmpty() || !mFile.Open(TFileObj::TFileName(mTemporary.GetData()), TFileObj::FlagWriteable))
        return false;
    mOpen = mChecked.Open(&mFile);
    if (!mOpen) Abandon();
    return mOpen;
}

bool TSafeFileWriter::AllWritten() {
    if (mOpen) mChecked.Drain();
    return mOpen && !mChecked.Failed() && !mFile.IsBad();
}

bool TSafeFileWriter::Commit() {
    if (!mOpen) return false;
    mChecked.CloseLayer();
    bool written = AllWritten() && mFile.Flush();
    // Close comes first in the expression so that it runs even after a failure; the file must be
    // closed before it can be moved or deleted.
    written = mFile.Close() && written;
    mOpen = false;
    if (written &&
        MoveFileExA(mTemporary.GetData(), mTarget.GetData(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(mTemporary.GetData());
    return false;
}

void TSafeFileWriter::Abandon() {
    // After a Commit nothing is open, so the destructor deletes nothing.
    if (!mOpen && !mFile.IsOpen()) return;
    if (mChecked.IsOpen()) mChecked.CloseLayer();
    if (mFile.IsOpen()) mFile.Close();
    mOpen = false;
    DeleteFileA(mTemporary.GetData());
}
