#include "TarnBase/Files/ChunkFile.h"

#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/Filter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/NameHash.h"
#include "Platform/Tracewell/Tracewell.h"

namespace {

enum TLineKind { LineData, LineComment, LineStartTag, LineEndTag };

TLineKind KindOf(const TString& line) {
    char first = line.GetLength() > 0 ? line.GetCharacter(0) : 0;
    if (first == '#') return LineComment;
    if (first != '<') return LineData;
    return line.GetCharacter(1) == '/' ? LineEndTag : LineStartTag;
}

// The text after the last "=" of the index-th comma-separated piece.
TString PieceValue(const TString& tag, int index) {
    TLibVector<TString> pieces;
    int start = 0;
    for (int i = 0;; ++i) {
        int comma = tag.FindAny(",", start);
        if (i == index) {
            TString piece = comma < 0 ? tag.From(start) : tag.Middle(start, comma - start);
            int equals = piece.FindLastOccurence('=');
            return equals < 0 ? piece : piece.From(equals + 1);
        }
        if (comma < 0) return TString();
        start = comma + 1;
    }
}

// A name its tag can carry and give back unchanged.
bool IsWritableName(const TString& name) { return std::strpbrk(name, ",=>\r\n") == nullptr; }
} // namespace

// --- TExtensibleFile ---

TExtensibleFile::TExtensibleFile() : mLineFilter(new TLineFilter) {}

TExtensibleFile::~TExtensibleFile() {
    if (mLineFilter->IsOpen()) mLineFilter->CloseLayer();
    delete mLineFilter;
}

void TExtensibleFile::SetSource(TFileObj* source) {
    if (mLineFilter->IsOpen()) mLineFilter->CloseLayer();
    mSource = source;
    if (mSource && mSource->IsReadable()) mLineFilter->Open(mSource);
}

const char* TExtensibleFile::GetSourceName() const { return mSource ? mSource->GetFileName().GetData() : ""; }

int TExtensibleFile::GetLineNumber() const { return static_cast<int>(mLineFilter->GetLineNumber()); }

bool TExtensibleFile::AtEnd() const { return !mSource || mSource->AtEOF() || mSource->IsBad(); }

TError TExtensibleFile::ReadLine() {
    char line[kLineBufferSize];
    int count = mLineFilter->IsOpen() ? mLineFilter->Read(line, kLineBufferSize) : 0;
    if (!mLineFilter->IsOpen()) line[0] = 0;
    mWorkLine = line;
    const char* text = line + std::strspn(line, " \t");
    mLineBuffer = text;
    return TError(count);
}

TError TExtensibleFile::WriteLine() {
    TString line;
    line.CreateFilled(mIndent, '\t');
    line.Append(mLineBuffer);
    // A line that fills the reader's buffer (511 characters and its
    // terminator) is taken as one that goes on, and its line end then reads
    // as an empty line: the longest line written is one shorter.
    bool readable = !std::strpbrk(mLineBuffer, "\r\n") && line.GetLength() < kLineBufferSize - 1;
    if (readable && mLineBuffer.GetLength() > 0) {
        char first = mLineBuffer.GetCharacter(static_cast<int>(std::strspn(mLineBuffer, " \t")));
        readable = first != '<' && first != '#';
    }
    mLineBuffer = "";
    if (!readable || !mSource) return kErrFail;
    line.Append("\r\n");
    return mSource->Write(line.GetData(), line.GetLength()) ? TError(kErrOk) : TError(kErrFail);
}

// Writes a tag line, which WriteLine would refuse for its "<". A tag line
// longer than the reader's buffer would come back as a tag and data lines:
// it is refused, as WriteLine refuses a data line.
static TError WriteTagLine(TExtensibleFile* file, TFileObj* source, const TString& tag, int indent) {
    TString line;
    line.CreateFilled(indent, '\t');
    line.Append(tag);
    file->GetLineBuffer() = "";
    if (line.GetLength() >= TExtensibleFile::kLineBufferSize - 1) return kErrFail;
    line.Append("\r\n");
    return source && source->Write(line.GetData(), line.GetLength()) ? TError(kErrOk) : TError(kErrFail);
}

// The start tag of a chunk as WriteStartTag writes it, to see that it can
// be read back before anything of the chunk is written.
static bool TagFits(const TString& name, uint32_t version, int indent) {
    TString tag;
    tag.SPrintf("<CHUNK,DATA=%s,VERSION=%u>", name.GetData(), version);
    return indent + static_cast<int>(tag.GetLength()) < TExtensibleFile::kLineBufferSize - 1;
}

TError TExtensibleFile::Read(TExtensibleChunkData* root) {
    mDepth = 0;
    while (!AtEnd()) {
        int before = mSource->GetPos();
        ReadLine();
        if (KindOf(mLineBuffer) == LineStartTag) {
            root->DoRead(this, root);
        } else if (mSource->GetPos() == before && !AtEnd()) {
            break; // no progress: the source gives nothing more
        }
    }
    return kErrOk;
}

TError TExtensibleFile::Write(TExtensibleChunkData* root) { return root->DoWrite(this, root); }

// --- TExtensibleChunkData ---

TExtensibleChunkData::~TExtensibleChunkData() {
    for (auto& entry : mChildrenByID) {
        if (entry.second.mOwned) delete entry.second.mChunk;
    }
}

bool TExtensibleChunkData::AddChildData(TExtensibleChunkData* child, bool owned) {
    uint32_t id = StrToID(child->mName);
    if (mChildrenByID.count(id)) return false;
    mChildrenByID[id] = TChild{owned, child};
    mChildren.push_back(child);
    return true;
}

TExtensibleChunkData* TExtensibleChunkData::GetChildData(TString name) const {
    auto found = mChildrenByID.find(StrToID(name));
    return found == mChildrenByID.end() ? nullptr : found->second.mChunk;
}

void TExtensibleChunkData::ParseStartTag(const TString& tag, TString& name, uint32_t& version) {
    name = PieceValue(tag, 1);
    version = static_cast<uint32_t>(std::strtoul(PieceValue(tag, 2), nullptr, 10));
}

void TExtensibleChunkData::ParseEndTag(const TString& tag, TString& name) {
    TString value = PieceValue(tag, 1);
    name = value.GetLength() > 0 ? value.Left(value.GetLength() - 1) : value;
}

TError TExtensibleChunkData::WriteStartTag(TExtensibleFile* file, TExtensibleChunkData* chunk) {
    TString tag;
    tag.SPrintf("<CHUNK,DATA=%s,VERSION=%u>", chunk->mName.GetData(), chunk->GetVersion());
    return WriteTagLine(file, file->GetSource(), tag, file->GetIndentCount());
}

TError TExtensibleChunkData::WriteEndTag(TExtensibleFile* file, TExtensibleChunkData* chunk) {
    TString tag;
    tag.SPrintf("</CHUNK,DATA=%s>", chunk->mName.GetData());
    return WriteTagLine(file, file->GetSource(), tag, file->GetIndentCount());
}

TError TExtensibleChunkData::DoRead(TExtensibleFile* file, TExtensibleChunkData* chunk) {
    if (file->mDepth >= TExtensibleFile::kMaxDepth) {
        ReportFileError(file->GetSourceName(), file->GetLineNumber(), "chunks nested too deeply");
        return kErrFail;
    }
    ++file->mDepth;
    chunk->ReadInitialise();
    uint32_t index = 0;
    TString name;
    uint32_t version = 0;
    for (;;) {
        file->ReadLine();
        TString& line = file->GetLineBuffer();
        switch (KindOf(line)) {
        case LineComment: break;
        case LineData: chunk->Read(line, index++); break;
        case LineEndTag:
            ParseEndTag(line, name);
            if (!StringOps::EqualNoCase(name, chunk->mName)) {
                TString what;
                what.SPrintf("end tag of chunk \"%s\" inside chunk \"%s\"", name.GetData(), chunk->mName.GetData());
                ReportFileError(file->GetSourceName(), file->GetLineNumber(), what);
                --file->mDepth;
                return kErrFail;
            }
            --file->mDepth;
            chunk->ReadTerminate();
            return kErrOk;
        case LineStartTag: {
            ParseStartTag(line, name, version);
            TExtensibleChunkData* child = chunk->GetChildData(name);
            if (child && child->GetVersion() >= version) {
                child->SetDataVersion(version);
                DoRead(file, child);
                break;
            }
            TStoredChunkData* stored = new TStoredChunkData;
            stored->SetDataName(name);
            bool kept = chunk->AddChildData(stored, true);
            stored->SetDataVersion(version);
            DoRead(file, stored);
            if (!kept) delete stored; // a registered child of a lower version: its lines are dropped
            break;
        }
        }
        if (file->AtEnd()) break;
    }
    --file->mDepth;
    chunk->ReadTerminate();
    return kErrOk;
}

TError TExtensibleChunkData::DoWrite(TExtensibleFile* file, TExtensibleChunkData* chunk) {
    // A chunk its reader would not read back as written is not written, and
    // the save fails naming it: a read and write cycle never changes a file.
    if (!IsWritableName(chunk->mName) || !TagFits(chunk->mName, chunk->GetVersion(), file->GetIndentCount())) {
        TracewellDebugPrintf("Chunk \"%.200s\": its tag cannot be read back; the chunk is not saved\n",
                             chunk->mName.GetData());
        return kErrFail;
    }
    chunk->WriteInitialise();
    TError result = WriteStartTag(file, chunk);
    if (!chunk->Write(file)) result = kErrFail;
    for (TExtensibleChunkData* child : chunk->mChildren) {
        file->IncrementIndent();
        if (!DoWrite(file, child)) result = kErrFail;
        file->DecrementIndent();
    }
    if (!WriteEndTag(file, chunk)) result = kErrFail;
    chunk->WriteTerminate();
    if (!result)
        TracewellDebugPrintf("Chunk \"%.200s\": a line of it cannot be read back as written; the save fails\n",
                             chunk->mName.GetData());
    return result;
}

// --- TStoredChunkData ---

TStoredChunkData::TStoredChunkData() : mLines(new TManagedFileBuf) {}

TStoredChunkData::~TStoredChunkData() { delete mLines; }

TError TStoredChunkData::ReadInitialise() {
    if (mLines->IsOpen()) mLines->Close();
    return mLines->Open(TFileObj::FlagWriteable, 0) ? TError(kErrOk) : TError(kErrFail);
}

TError TStoredChunkData::Read(TString& line, uint32_t index) {
    line.Append("\r\n");
    return mLines->Write(line.GetData(), line.GetLength()) ? TError(kErrOk) : TError(kErrFail);
}

TError TStoredChunkData::ReadTerminate() {
    mLines->Close();
    return kErrOk;
}

TError TStoredChunkData::Write(TExtensibleFile* file) {
    int length = mLines->Length();
    if (length == 0) return kErrOk;
    // A line that filled the reader's buffer (the piece of a longer line)
    // would read back with an empty line after it: the chunk is refused, as
    // WriteLine refuses such a line.
    const char* text = reinterpret_cast<const char*>(mLines->GetBuffer());
    for (int start = 0; start < length;) {
        const void* found = std::memchr(text + start, '\n', size_t(length - start));
        int end = found ? int(static_cast<const char*>(found) - text) : length;
        int line = end - start - (end > start && text[end - 1] == '\r' ? 1 : 0);
        if (line >= TExtensibleFile::kLineBufferSize - 1) return kErrFail;
        start = end + 1;
    }
    TFileObj* source = file->GetSource();
    return source && source->Write(mLines->GetBuffer(), length) ? TError(kErrOk) : TError(kErrFail);
}
