#include "TarnBase/Files/SafeFileWriter.h"

#include "Platform/Win32/windows.h"

#include <cstring>

bool TSafeFileWriter::TCheckedFilter::Open(TFileObj* inner) {
    if (!WriteFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagWriteable);
    mInner = inner;
    mFailed = false;
    if (!mBuffer) mBuffer = std::make_unique<char[]>(kBufferBytes);
    mUsed = 0;
    return true;
}

bool TSafeFileWriter::TCheckedFilter::Write(const void* src, int count) {
    if (!mInner || count < 0 || (count > 0 && !src)) {
        mFailed = true;
        return false;
    }
    if (mUsed + count > kBufferBytes) Drain();
    if (count >= kBufferBytes) {
        bool ok = mInner->Write(src, count);
        if (!ok) mFailed = true;
        return ok;
    }
    std::memcpy(mBuffer.get() + mUsed, src, size_t(count));
    mUsed += count;
    return !mFailed;
}

char* TSafeFileWriter::TCheckedFilter::ReserveBlock(int least, int& room) {
    if (!IsOpen() || !mInner || least < 0 || least > kBufferBytes) return nullptr;
    if (kBufferBytes - mUsed < least) Drain();
    room = kBufferBytes - mUsed;
    return mBuffer.get() + mUsed;
}

bool TSafeFileWriter::TCheckedFilter::CommitBlock(const char* end) {
    mUsed = int(end - mBuffer.get());
    return !mFailed;
}

void TSafeFileWriter::TCheckedFilter::Drain() {
    if (mUsed == 0) return;
    if (!mInner || !mInner->Write(mBuffer.get(), mUsed)) mFailed = true;
    mUsed = 0;
}

// Only what is buffered goes to the file: the temporary file counts for
// nothing until Commit, which syncs it once. (Passed down, every flush of the
// layers above, each CloseLayer among them, would sync the file again.)
bool TSafeFileWriter::TCheckedFilter::Flush() {
    Drain();
    return !mFailed;
}

bool TSafeFileWriter::TCheckedFilter::Close() {
    Drain();
    return TFilter::Close();
}

bool TSafeFileWriter::TCheckedFilter::Seek(int offset, TSeekMode mode) {
    Drain();
    return TFilter::Seek(offset, mode);
}

int TSafeFileWriter::TCheckedFilter::GetPos() { return TFilter::GetPos() + mUsed; }

int TSafeFileWriter::TCheckedFilter::Length() {
    Drain();
    return TFilter::Length();
}

TSafeFileWriter::~TSafeFileWriter() { Abandon(); }

bool TSafeFileWriter::Open(const char* target) {
    Abandon();
    mTarget = target ? target : "";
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
    written = mFile.Close() && written;
    mOpen = false;
    if (written &&
        MoveFileExA(mTemporary.GetData(), mTarget.GetData(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(mTemporary.GetData());
    return false;
}

void TSafeFileWriter::Abandon() {
    if (!mOpen && !mFile.IsOpen()) return;
    if (mChecked.IsOpen()) mChecked.CloseLayer();
    if (mFile.IsOpen()) mFile.Close();
    mOpen = false;
    DeleteFileA(mTemporary.GetData());
}
