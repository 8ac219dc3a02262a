#include "TarnBase/Files/SafeFileWriter.h"

#include "Platform/Win32/windows.h"

bool TSafeFileWriter::TCheckedFilter::Open(TFileObj* inner) {
    if (!WriteFilterOpenValid(inner)) return HandleOpenFailed(inner);
    AttachTo(inner, FlagWriteable);
    mInner = inner;
    mFailed = false;
    return true;
}

bool TSafeFileWriter::TCheckedFilter::Write(const void* src, int count) {
    bool ok = mInner && mInner->Write(src, count);
    if (!ok) mFailed = true;
    return ok;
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

bool TSafeFileWriter::AllWritten() const { return mOpen && !mChecked.Failed() && !mFile.IsBad(); }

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
