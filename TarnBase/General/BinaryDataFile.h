#pragma once
// TBinaryDataFile: a resource that holds one block of bytes as it was read.
// Both file forms are a 32-bit little-endian length followed by that many
// bytes; the text form cannot be written.
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

class TBinaryDataFile;

struct TBinaryDataFileTraits {
    typedef TBinaryDataFile TResourceClass;
    static const char* TypeName() { return "TBinaryDataFile"; }
    static constexpr int AsciiVersion = 0;
    static constexpr int BinaryVersion = 0;
    static constexpr bool AsciiVersioned = false;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

class TBinaryDataFileFactory : public TResourceFactoryOf<TBinaryDataFileTraits> {};

class TBinaryDataFile : public TResource {
public:
    TBinaryDataFile() = default;
    TBinaryDataFile(const TBinaryDataFile&) = delete;
    TBinaryDataFile& operator=(const TBinaryDataFile&) = delete;
    ~TBinaryDataFile() override;

    // A length the file cannot hold, or a short read, fails (0x10000) and
    // leaves the resource empty.
    TError LoadAscii(TFileObj* file) override { return Load(file); }
    TError LoadBinary(TFileObj* file) override { return Load(file); }
    // Writes the length of the whole block and its bytes.
    TError SaveBinary(TFileObj* file) override;
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    const unsigned char* GetData() const { return mStart; }
    unsigned char* GetCursor() const { return mCursor; }
    uint32_t GetSize() const { return mSize; }

    static TBinaryDataFileFactory mFactory;

private:
    TError Load(TFileObj* file);
    void Unallocate();

    unsigned char* mStart = nullptr;
    unsigned char* mCursor = nullptr;
    uint32_t mSize = 0;
};
