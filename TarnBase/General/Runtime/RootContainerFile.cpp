/*
 * Stacks an IO adapter on a disk file, with a text or compression filter between them when the
 * form needs one. A write runs in a fixed order: open a temporary file, stream through the
 * adapter, finish, then replace the target. Finishing flushes from the top of the stack down,
 * closes it and compares sizes; only that success lets the replace step run. The open flag says
 * whether there is a stack to close, and a non-empty temporary name says there is a file to
 * delete.
 */
#include "TarnBase/General/Runtime/RootContainerFile.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/Files/FileError.h"
#include "Platform/Tracewell/Tracewell.h"

namespace {
// The compression level of the compressed form.
constexpr int kDeflateLevel = 6;

void Report(const TString& file, const char* what) {
    TracewellDebugPrintf("Error in %s: %s\n", file.IsEmpty() ? "<unnamed>" : file.GetData(), what);
}

// The writer ends every line of the text form: when the last byte of the
// file is no line end, the file was cut inside its last line. Returns that
// line's number, 0 for a whole (or empty) file. Read through a file of its
// own: the end a read reaches stays with the file object.
int CutLastLine(const TString& fileName) {
    TRealFile file;
    if (!file.Open(fileName, TFileObj::FlagReadable)) return 0;
    // Counts from 1, so the result is the number of the line being read when the data ends. "a\nb"
    // gives 2; "a\nb\n" ends in a line end and gives 0. An empty file keeps the initial line end
    // and also gives 0.
    int lines = 1;
    char last = '\n';
    char buffer[4096];
    for (int read; (read = file.Read(buffer, sizeof buffer)) > 0;) {
        for (int i = 0; i < read; ++i) lines += buffer[i] == '\n';
        last = buffer[read - 1];
    }
    file.Close();
    return last == '\n' ? 0 : lines;
}
} // namespace

TRootContainerFile::~TRootContainerFile() { Abandon(); }

bool TRootContainerFile::Open(const TString& fileName, bool writing, int form) {
    // Lets one object be opened repeatedly: an earlier temporary file is deleted here, before its
    // name is overwritten.
    Abandon();
    mFileName = fileName;
    mWriting = writing;
    mForm = form;
    if (form < 0 || form > 2) {
        Report(fileName, "unknown save form");
        return false;
    }
    if (writing) {
        if (!CreateTemporary()) return false;
        if (!mFile.Open(mTemporaryName, TFileObj::FlagWriteable)) {
            Report(fileName, "cannot write the temporary file beside it");
            DeleteTemporary();
            return false;
        }
    } else if (!mFile.Open(fileName, TFileObj::FlagReadable)) {
        Report(fileName, "cannot open the file for reading");
        return false;
    } else if (form == 1) {
        if (int line = CutLastLine(fileName)) {
            ReportFileError(fileName.GetData(), line, "the last line has no line end: the file was cut");
            mFile.Close();
            return false;
        }
    }
    // Set before the layers are opened, so that Abandon closes the disk file if one of them fails.
    mOpen = true;
    if (OpenLayers()) return true;
    Report(fileName, "cannot open the file's filters");
    Abandon();
    return false;
}

bool TRootContainerFile::CreateTemporary() {
    TString directory = tnfs::path::Split(mFileName).first;
    // A bare file name has no directory part; the current directory then keeps the temporary file
    // beside the target, on the same volume, as the later move needs.
    if (directory.IsEmpty()) directory = ".";
    char name[MAX_PATH];
    // With 0 as the unique number, Windows creates the file as well as choosing its name, so from
    // here on every failure has to delete it.
    if (!GetTempFileNameA(directory, "rct", 0, name)) {
        Report(mFileName, "cannot create a temporary file beside it");
        return false;
    }
    mTemporaryName = name;
    return true;
}

bool TRootContainerFile::OpenLayers() {
    TFileObj* bottom = &mFile;
    switch (mForm) {
    case 0: mAdapter.reset(new TIOAdapter(bottom, mWriting)); return true;
    case 1:
        if (mWriting) {
            mTextOut.reset(new TAsciiOutFilter);
            if (!mTextOut->Open(bottom)) return false;
            mAdapter.reset(new TIOAdapter(mTextOut.get()));
        } else {
            mTextIn.reset(new TAsciiInFilter);
            if (!mTextIn->Open(bottom)) return false;
            mAdapter.reset(new TIOAdapter(mTextIn.get()));
        }
        return true;
    case 2:
        if (mWriting) {
            mDeflate.reset(new TDeflateFilter);
            if (!mDeflate->Open(bottom, kDeflateLevel)) return false;
            mAdapter.reset(new TIOAdapter(mDeflate.get(), true));
        } else {
            mInflate.reset(new TInflateFilter);
            if (!mInflate->Open(bottom)) return false;
            mAdapter.reset(new TIOAdapter(mInflate.get(), false));
        }
        return true;
    default: return false;
    }
}

bool TRootContainerFile::CloseStack() {
    bool ok = true;
    TFileObj* top = &mFile;
    // A form and direction use at most one filter, so at most one of these tests succeeds. A
    // filter that is not open is passed over, which leaves the disk file as the top.
    if (mTextIn && mTextIn->IsOpen()) top = mTextIn.get();
    if (mTextOut && mTextOut->IsOpen()) top = mTextOut.get();
    if (mInflate && mInflate->IsOpen()) top = mInflate.get();
    if (mDeflate && mDeflate->IsOpen()) top = mDeflate.get();
    if (top != &mFile) {
        // The error state is read before closing, and a failed close counts as well, since a
        // filter may still have data to write then.
        ok = !top->IsBad();
        if (!top->Close()) ok = false;
    }
    if (mFile.IsBad()) ok = false;
    if (mFile.IsOpen()) mFile.Close();
    // The adapter goes first because it points at the filter below it.
    mAdapter.reset();
    mTextIn.reset();
    mTextOut.reset();
    mInflate.reset();
    mDeflate.reset();
    return ok;
}

void TRootContainerFile::DeleteTemporary() {
    if (mTemporaryName.IsEmpty()) return;
    DeleteFileA(mTemporaryName);
    // An empty name makes a repeated call do nothing.
    mTemporaryName = TString();
}

void TRootContainerFile::Abandon() {
    if (mOpen) CloseStack();
    mOpen = false;
    mFinished = false;
    DeleteTemporary();
}

bool TRootContainerFile::Finish() {
    mFinished = false;
    if (!mOpen) return false;
    if (!mWriting) {
        mOpen = false;
        // A read has no size to check; success means only that the stack closed without error.
        return mFinished = CloseStack();
    }
    // Everything the top layers hold goes to the disk file before its length
    // is taken: the compressed stream is finished here.
    TFileObj* top = mDeflate   ? static_cast<TFileObj*>(mDeflate.get())
                    : mTextOut ? static_cast<TFileObj*>(mTextOut.get())
                               : static_cast<TFileObj*>(&mFile);
    bool ok = top->Flush() && !top->IsBad();
    // Taken after the flush and while the file is still open. If 1000 bytes were written and 996
    // are found on disk after closing, the comparison below fails and the temporary file is
    // deleted.
    int written = mFile.Length();
    if (!CloseStack()) ok = false;
    mOpen = false;
    uint32_t onDisk = 0;
    if (!ok) {
        Report(mFileName, "writing failed; the file was left as it was");
    } else if (!tnfs::FileSize(mTemporaryName, onDisk) || onDisk != static_cast<uint32_t>(written)) {
        Report(mFileName, "the temporary file does not hold what was written; the file was left as it was");
        ok = false;
    }
    if (!ok) DeleteTemporary();
    return mFinished = ok;
}

bool TRootContainerFile::Replace() {
    if (!mFinished) return false;
    // One finish allows one replace: a second call returns false.
    mFinished = false;
    if (!mWriting) return true;
    if (!MoveFileExA(mTemporaryName, mFileName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Report(mFileName, "cannot replace the file (is it read-only?); it was left as it was");
        DeleteTemporary();
        return false;
    }
    // The temporary file has become the target, so its name is forgotten and a later Abandon has
    // nothing to delete.
    mTemporaryName = TString();
    return true;
}
