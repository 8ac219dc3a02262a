#include "TarnBase/Files/SafeFileWriter.h"

#include "Platform/Win32/windows.h"

bool TSafeFileWriter::TCheckedFilter::Open(TFileObj* inner) {
    if (!WriteFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagWriteable);
    mInner = inner;
    mFailed = false;
    mBuffer.clear();
    mBuffer.reserve(kBufferBytes);
    return true;
}

bool TSafeFileWriter::TCheckedFilter::Write(const void* src, int count) {
    if (!mInner || count < 0 || (count > 0 && !src)) {
        mFailed = true;
        return false;
    }
    if (int(mBuffer.size()) + count > kBufferBytes) Drain();
    if (count >= kBufferBytes) {
        bool ok = mInner->Write(src, count);
        if (!ok) mFailed = true;
        return ok;
    }
    const char* bytes = static_cast<const char*>(src);
    mBuffer.insert(mBuffer.end(), bytes, bytes + count);
    return !mFailed;
}

void TSafeFileWriter::TCheckedFilter::Drain() {
    if (mBuffer.empty()) return;
    if (!mInner || !mInner->Write(mBuffer.data(), int(mBuffer.size()))) mFailed = true;
    mBuffer.clear();
}

bool TSafeFileWriter::TCheckedFilter::Flush() {
    Drain();
    return TFilter::Flush();
}

bool TSafeFileWriter::TCheckedFilter::Close() {
    Drain();
    return TFilter::Close();
}

bool TSafeFileWriter::TCheckedFilter::Seek(int offset, TSeekMode mode) {
    Drain();
    return TFilter::Seek(offset, mode);
}

int TSafeFileWriter::TCheckedFilter::GetPos() { return TFilter::GetPos() + int(mBuffer.size()); }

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
