#pragma once
// Helpers shared by the fuzz targets: every target feeds its bytes through
// the same entry point the program uses, over a memory file where the reader
// takes a file object and over a private temporary file where it takes a path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TarnBase/Files/MemoryFile.h"

namespace fuzz {

// The input as a readable memory file.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) {
        mFile.Open(TFileObj::FlagWriteable, 0);
        if (size) mFile.Write(data, static_cast<int>(size));
        mFile.Close();
        mFile.Open(TFileObj::FlagReadable, 0);
    }
    TManagedFileBuf* Get() { return &mFile; }

private:
    TManagedFileBuf mFile;
};

// A writable memory file for saving what was read, to check it reads back.
class TOutput {
public:
    TOutput() { mFile.Open(TFileObj::FlagWriteable, 0); }
    TManagedFileBuf* Get() { return &mFile; }
    TManagedFileBuf* Reread() {
        mFile.Close();
        mFile.Open(TFileObj::FlagReadable, 0);
        return &mFile;
    }

private:
    TManagedFileBuf mFile;
};

// The input written to a file of its own under a folder private to this
// process; removed with the object. name is the file's leaf (its extension
// matters to some readers).
class TInputFile {
public:
    TInputFile(const uint8_t* data, size_t size, const char* name);
    ~TInputFile();
    const std::string& Path() const { return mPath; }
    const std::string& Folder() const { return mFolder; }

private:
    std::string mFolder;
    std::string mPath;
};

// The bytes as text (a reader that takes a string).
inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzz
