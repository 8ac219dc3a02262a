#include "TarnBase/Files/XMLNode.h"

#include <algorithm>
#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Files/XMLFile.h"

namespace {
// Binary records nest one level per tag; deeper data is refused, so that a
// broken or hostile file cannot exhaust the stack.
constexpr int kMaxBinaryDepth = 512;
thread_local int tBinaryDepth = 0;

struct TDepthGuard {
    TDepthGuard() { ++tBinaryDepth; }
    ~TDepthGuard() { --tBinaryDepth; }
};

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsValidName(const char* name) {
    if (!name || !*name) return false;
    // "<!" and "<?" open comments and declarations when read back.
    if (*name == '!' || *name == '?') return false;
    for (const char* p = name; *p; ++p) {
        if (IsWhite(*p) || std::strchr("<=>./*+", *p)) return false;
    }
    return true;
}

void Fail(TFileObj* file, const char* what) { ReportFileErrorAtByte(file->GetFileName(), file->GetPos(), what); }

bool ReadByte(TFileObj* file, unsigned char& byte) {
    if (file->Read(&byte, 1) == 1) return true;
    Fail(file, "unexpected end of XML binary data");
    return false;
}

// A zero-ended string; the end of the data before the zero is an error.
bool ReadString(TFileObj* file, TString& text) {
    char chunk[256];
    int used = 0;
    text = "";
    for (;;) {
        unsigned char byte = 0;
        if (!ReadByte(file, byte)) return false;
        if (used == static_cast<int>(sizeof(chunk)) - 1 || byte == 0) {
            chunk[used] = 0;
            text.Append(chunk);
            used = 0;
        }
        if (byte == 0) return true;
        chunk[used++] = static_cast<char>(byte);
    }
}

// Counts are one signed byte: 1 to 127 entries, anything else none.
int CountOf(unsigned char byte) { return byte >= 1 && byte <= 127 ? byte : 0; }

bool WriteString(TFileObj* file, const char* text) {
    return file->Write(text, static_cast<int>(std::strlen(text) + 1));
}

bool WriteByte(TFileObj* file, unsigned char byte) { return file->Write(&byte, 1); }
} // namespace

// Children go last first, so that every block of the tree is released in
// the reverse of the order the parser made it. The nodes lie scattered over
// the heap, so what a child's release will read is fetched ahead in three
// steps, each once the step before has arrived: the child itself, then its
// lists (and a text's characters), then the first of its own children. The
// cache misses of several children so overlap instead of coming one after
// another.
TXMLTag::~TXMLTag() {
    constexpr size_t kNodesAhead = 8;
    constexpr size_t kListsAhead = 4;
    constexpr size_t kGrandchildrenAhead = 2;
    size_t count = mChildren.size();
    for (size_t i = count; i-- > 0 && count - i <= kNodesAhead;) __builtin_prefetch(mChildren[i]);
    for (size_t i = count; i-- > 0 && count - i <= kListsAhead;) FetchOwnedBlocks(mChildren[i]);
    for (size_t i = count; i-- > 0;) {
        if (i >= kNodesAhead) __builtin_prefetch(mChildren[i - kNodesAhead]);
        if (i >= kListsAhead) FetchOwnedBlocks(mChildren[i - kListsAhead]);
        if (i >= kGrandchildrenAhead) FetchChildren(mChildren[i - kGrandchildrenAhead]);
        delete mChildren[i];
    }
}

// The blocks a child's release reads: a tag's lists, a text's characters.
void TXMLTag::FetchOwnedBlocks(const TXMLNode* child) {
    if (child->GetType() != XMLNodeTag) {
        __builtin_prefetch(static_cast<const TXMLText*>(child)->GetText().GetData());
        return;
    }
    const TXMLTag* tag = static_cast<const TXMLTag*>(child);
    if (tag->mChildren.IsOutOfLine()) __builtin_prefetch(tag->mChildren.data());
    if (tag->mAttrs.IsOutOfLine()) __builtin_prefetch(tag->mAttrs.data());
}

// The last few children of a child tag, which its release takes first.
void TXMLTag::FetchChildren(const TXMLNode* child) {
    if (child->GetType() != XMLNodeTag) return;
    const auto& children = static_cast<const TXMLTag*>(child)->mChildren;
    size_t count = children.size();
    for (size_t i = count; i-- > 0 && count - i <= 4;) __builtin_prefetch(children[i]);
}

void TXMLTag::RemoveChild(TXMLNode* child) {
    auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found != mChildren.end()) mChildren.erase(found);
}

const TString* TXMLTag::GetAttrVal(const char* name) const {
    for (const TXMLAttr& attr : mAttrs) {
        if (std::strcmp(attr.mName->GetData(), name) == 0) return attr.mValue;
    }
    return nullptr;
}

TXMLTag* TXMLTag::RecurseTo(const char* name) {
    if (mName && _stricmp(mName->GetData(), name) == 0) return this;
    for (TXMLNode* child : mChildren) {
        if (child->GetType() != XMLNodeTag) break;
        if (TXMLTag* found = static_cast<TXMLTag*>(child)->RecurseTo(name)) return found;
    }
    return nullptr;
}

void TXMLTag::DebugOutput(TString* out) {
    out->Append(mName ? mName->GetData() : "");
    int number = 1;
    for (const TXMLAttr& attr : mAttrs) {
        out->Append("( Attr[").Append(number++).Append("]: Name = \"").Append(attr.mName->GetData());
        out->Append("\", Value = \"").Append(attr.mValue->GetData()).Append("\" ) ");
    }
}

// A tag without children is written "<Name/>", except the root (the tag
// written without indent): an empty element cannot be a document's root, so
// the root is always given an end tag.
void TXMLTag::OutputXML(TString* out, TString& indent) {
    out->Append(indent).Append("<").Append(mName->GetData());
    for (const TXMLAttr& attr : mAttrs) {
        out->Append(" ").Append(attr.mName->GetData()).Append("=\"").Append(attr.mValue->GetData()).Append("\"");
    }
    if (mChildren.empty()) {
        if (!indent.IsEmpty()) {
            out->Append("/>\n");
        } else {
            out->Append("></").Append(mName->GetData()).Append(">\n");
        }
        return;
    }
    out->Append(">\n");
    TString deeper(indent);
    deeper.Append("\t");
    for (TXMLNode* child : mChildren) child->OutputXML(out, deeper);
    out->Append(indent).Append("</").Append(mName->GetData()).Append(">\n");
}

bool TXMLTag::IsWritableAsText() const {
    if (!mName || !IsValidName(mName->GetData())) return false;
    for (const TXMLAttr& attr : mAttrs) {
        if (!IsValidName(attr.mName->GetData()) || std::strchr(attr.mValue->GetData(), '"')) return false;
    }
    for (TXMLNode* child : mChildren) {
        if (child->GetType() == XMLNodeTag) {
            if (!static_cast<TXMLTag*>(child)->IsWritableAsText()) return false;
            continue;
        }
        const TString& text = static_cast<TXMLText*>(child)->GetText();
        if (std::strchr(text.GetData(), '<')) return false;
        // The reader trims blanks from both ends of a text, so a text that
        // starts or ends with one (or is nothing but blanks) would come back
        // changed.
        if (text.IsEmpty() || IsWhite(*text.begin()) || IsWhite(*(text.end() - 1))) return false;
    }
    return true;
}

bool TXMLTag::LoadSubBinary(TFileObj* file, TXMLFile* document) {
    TDepthGuard guard;
    if (tBinaryDepth > kMaxBinaryDepth) {
        Fail(file, "XML binary data nested too deeply");
        return false;
    }
    TString text;
    if (!ReadString(file, text)) return false;
    mName = document->GetDict()->Insert(text);
    unsigned char count = 0;
    if (!ReadByte(file, count)) return false;
    for (int i = 0; i < CountOf(count); ++i) {
        TXMLAttr attr;
        if (!ReadString(file, text)) return false;
        attr.mName = document->GetDict()->Insert(text);
        if (!ReadString(file, text)) return false;
        attr.mValue = document->GetDict()->Insert(text);
        mAttrs.push_back(attr);
    }
    if (!ReadByte(file, count)) return false;
    for (int i = 0; i < CountOf(count); ++i) {
        unsigned char marker = 0;
        if (!ReadByte(file, marker)) return false;
        TXMLNode* child = nullptr;
        if (marker == kXMLTagRecord) {
            child = new TXMLTag;
        } else if (marker == kXMLTextRecord) {
            child = new TXMLText;
        } else {
            Fail(file, "unknown XML binary record");
            return false;
        }
        mChildren.push_back(child); // owned from here, also when its record is broken
        if (!child->LoadSubBinary(file, document)) return false;
    }
    return true;
}

bool TXMLTag::SaveSubBinary(TFileObj* file) {
    if (mAttrs.size() > kXMLMaxBinaryCount || mChildren.size() > kXMLMaxBinaryCount) return false;
    if (!WriteByte(file, kXMLTagRecord) || !WriteString(file, mName ? mName->GetData() : "")) return false;
    if (!WriteByte(file, static_cast<unsigned char>(mAttrs.size()))) return false;
    for (const TXMLAttr& attr : mAttrs) {
        if (!WriteString(file, attr.mName->GetData()) || !WriteString(file, attr.mValue->GetData())) return false;
    }
    if (!WriteByte(file, static_cast<unsigned char>(mChildren.size()))) return false;
    for (TXMLNode* child : mChildren) {
        if (!child->SaveSubBinary(file)) return false;
    }
    return true;
}

bool TXMLText::LoadSubBinary(TFileObj* file, TXMLFile* document) { return ReadString(file, mText); }

bool TXMLText::SaveSubBinary(TFileObj* file) {
    return WriteByte(file, kXMLTextRecord) && WriteString(file, mText.GetData());
}

void TXMLText::OutputXML(TString* out, TString& indent) { out->Append(indent).Append(mText).Append("\n"); }
