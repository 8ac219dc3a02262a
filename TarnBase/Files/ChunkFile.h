#pragma once
// Chunked text files: a tree of named, versioned chunks of text lines.
//
//   <CHUNK,DATA=name,VERSION=n>     start tag
//   data lines of the chunk, then its child chunks, one tab deeper
//   </CHUNK,DATA=name>              end tag
//   # ...                           comment (read, never written, not kept)
//
// Lines end in CR LF when written; leading blanks mean nothing on reading.
// A program registers the chunks it understands as children of a root chunk
// before reading; a chunk nobody registered is kept as a TStoredChunkData
// and written back with its lines, so a file survives a read and write by a
// program that knows only part of it.
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TFileObj;
class TLineFilter;
class TManagedFileBuf;
class TExtensibleChunkData;

class TExtensibleFile : public TBaseAllocator {
public:
    // A line is read into 512 bytes: longer lines arrive in pieces.
    static constexpr int kLineBufferSize = 512;
    // Chunks nested deeper are refused, so a broken file cannot exhaust the
    // stack.
    static constexpr int kMaxDepth = 256;

    TExtensibleFile();
    TExtensibleFile(const TExtensibleFile&) = delete;
    TExtensibleFile& operator=(const TExtensibleFile&) = delete;
    // Detaches the line filter; the source is never closed or deleted.
    ~TExtensibleFile();

    void SetSource(TFileObj* source);
    TFileObj* GetSource() const { return mSource; }

    // Reads one line into the work line, and without its leading blanks into
    // the line buffer. The result is the number of characters delivered (0 at
    // the end, 512 for a line that goes on), never a failure.
    TError ReadLine();
    // Writes the indent, the line buffer and CR LF, and empties the buffer.
    // A line its reader would take for something else (a line break inside,
    // a first character "<" or "#", more than 510 characters) is refused:
    // nothing is written and the result is 0x10000.
    TError WriteLine();
    TString& GetLineBuffer() { return mLineBuffer; }
    void IncrementIndent() { ++mIndent; }
    void DecrementIndent() { --mIndent; }
    int GetIndentCount() const { return mIndent; }

    TError Read(TExtensibleChunkData* root);
    // 0x10000 when some chunk could not be written as its reader needs.
    TError Write(TExtensibleChunkData* root);

    // The source's name and the number of the line last read, for errors.
    const char* GetSourceName() const;
    int GetLineNumber() const;
    bool AtEnd() const;

private:
    friend class TExtensibleChunkData;

    TFileObj* mSource = nullptr;
    int mIndent = 0;
    TString mWorkLine;
    TString mLineBuffer;
    TLineFilter* mLineFilter;
    int mDepth = 0;
};

class TExtensibleChunkData : public TBaseAllocator {
public:
    TExtensibleChunkData() = default;
    TExtensibleChunkData(const TExtensibleChunkData&) = delete;
    TExtensibleChunkData& operator=(const TExtensibleChunkData&) = delete;

    // Virtual operations, in slot order.
    // The version this class writes and the highest it reads.
    virtual uint32_t GetVersion() = 0;
    virtual TError ReadInitialise() = 0;
    virtual TError Read(TString& line, uint32_t index) = 0;
    virtual TError ReadTerminate() = 0;
    virtual TError WriteInitialise() = 0;
    virtual TError Write(TExtensibleFile* file) = 0;
    virtual TError WriteTerminate() = 0;
    // Deletes the children that were added as owned.
    virtual ~TExtensibleChunkData();

    TString GetDataName() const { return mName; }
    void SetDataName(const TString& name) { mName = name; }
    uint32_t GetDataVersion() const { return mDataVersion; }
    void SetDataVersion(uint32_t version) { mDataVersion = version; }

    // False (and nothing changes) when a child of that name, in any case,
    // exists already.
    bool AddChildData(TExtensibleChunkData* child, bool owned);
    uint32_t GetChildDataCount() const { return static_cast<uint32_t>(mChildren.size()); }
    TExtensibleChunkData* GetChildData(uint32_t index) const { return mChildren[index]; }
    TExtensibleChunkData* GetChildData(TString name) const;

    TError DoRead(TExtensibleFile* file, TExtensibleChunkData* chunk);
    TError DoWrite(TExtensibleFile* file, TExtensibleChunkData* chunk);
    static void ParseStartTag(const TString& tag, TString& name, uint32_t& version);
    static void ParseEndTag(const TString& tag, TString& name);
    static TError WriteStartTag(TExtensibleFile* file, TExtensibleChunkData* chunk);
    static TError WriteEndTag(TExtensibleFile* file, TExtensibleChunkData* chunk);

private:
    struct TChild {
        bool mOwned;
        TExtensibleChunkData* mChunk;
    };

    TString mName;
    uint32_t mDataVersion = 0;
    TLibMap<uint32_t, TChild> mChildrenByID;
    TLibVector<TExtensibleChunkData*> mChildren;
};

// A chunk no registered class understood: its data lines, kept as text and
// written back unchanged (without the indentation they had).
class TStoredChunkData : public TExtensibleChunkData {
public:
    TStoredChunkData();
    ~TStoredChunkData() override;

    uint32_t GetVersion() override { return GetDataVersion(); }
    TError ReadInitialise() override;
    TError Read(TString& line, uint32_t index) override;
    TError ReadTerminate() override;
    TError WriteInitialise() override { return kErrOk; }
    TError Write(TExtensibleFile* file) override;
    TError WriteTerminate() override { return kErrOk; }

private:
    TManagedFileBuf* mLines;
};
