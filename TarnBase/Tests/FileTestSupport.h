#pragma once
// Small helpers of the file-format tests: text in a memory file, the bytes
// a memory file holds (and the capture of the debug output).
#include <cstdio>
#include <string>
#include <vector>

#include "TarnBase/Files/MemoryFile.h"
#include "TestSupport/DebugCapture.h"

// A file of the tests' temporary folder, named after the process so that
// parallel test runs do not share it, and deleted with this object.
class TTempFilePath {
public:
    explicit TTempFilePath(const std::string& path) : mPath(path) {}
    ~TTempFilePath() { std::remove(mPath.c_str()); }
    TTempFilePath(const TTempFilePath&) = delete;
    TTempFilePath& operator=(const TTempFilePath&) = delete;
    const std::string& Get() const { return mPath; }

private:
    std::string mPath;
};

// A memory file holding `text`, open for reading.
class TMemoryText {
public:
    explicit TMemoryText(const std::string& text) {
        mFile.Open(TFileObj::FlagWriteable, 0);
        if (!text.empty()) mFile.Write(text.data(), static_cast<int>(text.size()));
        mFile.Close();
        mFile.Open(TFileObj::FlagReadable, 0);
    }
    TManagedFileBuf* operator->() { return &mFile; }
    TManagedFileBuf* Get() { return &mFile; }

private:
    TManagedFileBuf mFile;
};

// A memory file open for writing; Text() gives what was written.
class TMemorySink {
public:
    TMemorySink() { mFile.Open(TFileObj::FlagWriteable, 0); }
    TManagedFileBuf* Get() { return &mFile; }
    std::string Text() {
        return std::string(reinterpret_cast<const char*>(mFile.GetBuffer()), static_cast<size_t>(mFile.Length()));
    }
    // Reopens the written bytes for reading.
    TManagedFileBuf* Reread() {
        mFile.Close();
        mFile.Open(TFileObj::FlagReadable, 0);
        return &mFile;
    }

private:
    TManagedFileBuf mFile;
};
