#pragma once
// TSafeFileWriter: writes a file so that a failure never destroys the one
// it replaces. The text goes to a temporary file beside the target (the
// target's name with ".tmp"), every write is checked, and only a complete
// file is renamed over the old one; otherwise the temporary file is deleted
// and the old file stays as it was. Writes are gathered in a buffer and
// reach the file in large blocks: a level save is tens of thousands of small
// writes.
//
//   TSafeFileWriter writer;
//   if (writer.Open(path)) { ...write through writer.GetFile()...; ok = writer.Commit(); }
#include "TarnBase/Files/BlockSink.h"
#include "TarnBase/Files/Filter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <memory>

class TSafeFileWriter {
public:
    typedef TString TPath;

    TSafeFileWriter() = default;
    // Abandons a file that was opened and not committed.
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    // Creates the temporary file; false when it cannot be created.
    bool Open(const char* target);
    // The file to write (or to open a filter on); it notes failed writes.
    TFileObj* GetFile() { return &mChecked; }
    // True when every write so far succeeded (what is buffered is written
    // first).
    bool AllWritten();
    // Closes the temporary file and, when every write succeeded, renames it
    // over the target. False (the target unchanged) otherwise.
    bool Commit();
    // Closes and deletes the temporary file.
    void Abandon();

    const TPath& GetTarget() const { return mTarget; }
    const TPath& GetTemporary() const { return mTemporary; }

private:
    // Passes writes to the file below in blocks of kBufferBytes and
    // remembers whether any failed. Flush, Seek, Length, Close and CloseLayer
    // write what is buffered first; GetPos counts it. Flush does not sync:
    // Commit syncs the file, once. The text filter formats into the block
    // itself (TBlockSink).
    class TCheckedFilter : public TFilter, public TBlockSink {
    public:
        static constexpr int kBufferBytes = 64 * 1024;

        bool Open(TFileObj* inner);
        int Read(void*, int) override { return 0; }
        bool Write(const void* src, int count) override;
        bool Flush() override;
        bool Close() override;
        void CloseLayer() override;
        bool Seek(int offset, TSeekMode mode) override;
        int GetPos() override;
        int Length() override;
        bool Failed() const { return mBlockFailed; }
        // Writes what is buffered to the file below.
        void Drain();

    private:
        char* MakeRoom(int least, int& room) override;
        // Bytes of mBuffer not yet written.
        int Used() const { return int(mBlockNext - mBuffer.get()); }

        TFileObj* mInner = nullptr;
        std::unique_ptr<char[]> mBuffer; // the block, from mBlockNext on free
    };

    TRealFile mFile;
    TCheckedFilter mChecked;
    TPath mTarget;
    TPath mTemporary;
    bool mOpen = false;
};
