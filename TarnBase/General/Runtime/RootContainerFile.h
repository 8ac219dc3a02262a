#pragma once
// TRootContainerFile: one save file of the root containers, opened in one of
// the three forms (0 binary, 1 text, 2 compressed binary), with the IO
// adapter that streams through it.
//
// Reading opens the named file. Writing goes to a new temporary file in the
// same directory; Commit moves it over the target only when every layer
// closed cleanly and the file on disk holds every byte written, and Abandon
// (or the destructor) deletes it, so the target is never left half written.
// Every file and filter opened is closed on every path.
#include <cstdint>
#include <memory>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Files/ZlibFilter.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Strings/StringInt.h"

class TRootContainerFile {
public:
    TRootContainerFile() = default;
    TRootContainerFile(const TRootContainerFile&) = delete;
    TRootContainerFile& operator=(const TRootContainerFile&) = delete;
    // Closes what is open; an uncommitted temporary file is deleted.
    ~TRootContainerFile();

    // False, with the problem reported, when the file (or the temporary
    // file) cannot be opened or the form is unknown.
    bool Open(const TString& fileName, bool writing, int form);
    // Valid after a successful Open.
    TIOAdapter& GetAdapter() { return *mAdapter; }
    // Reading: closes the stack. Writing: closes it, checks the temporary
    // file and moves it over the target. False (reported) when any of it
    // failed; the target is then unchanged.
    bool Commit() { return Finish() && Replace(); }
    // The two halves of Commit, so that several files can all be finished
    // before any replaces its target. After a failed Finish, Replace fails.
    bool Finish();
    bool Replace();
    // Closes the stack; a temporary file is deleted.
    void Abandon();

    const TString& GetFileName() const { return mFileName; }

private:
    bool CreateTemporary();
    bool OpenLayers();
    // Closes the top of the stack (which closes what is under it); false
    // when a layer failed to close or to write.
    bool CloseStack();
    void DeleteTemporary();

    TString mFileName;
    TString mTemporaryName;
    bool mWriting = false;
    int mForm = 0;
    bool mOpen = false;
    bool mFinished = false;
    TRealFile mFile;
    std::unique_ptr<TAsciiInFilter> mTextIn;
    std::unique_ptr<TAsciiOutFilter> mTextOut;
    std::unique_ptr<TInflateFilter> mInflate;
    std::unique_ptr<TDeflateFilter> mDeflate;
    std::unique_ptr<TIOAdapter> mAdapter;
};
