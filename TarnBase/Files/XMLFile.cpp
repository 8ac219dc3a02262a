/*
 * Moves an XML document between a file and a tree of nodes owned by mRoot. Text is gathered whole
 * and handed to the parser, while the binary form is read and written record by record by the tags
 * themselves. A successful load sets mOpen, and further loads are then refused, so a tree is never
 * replaced.
 */
#include "TarnBase/Files/XMLFile.h"

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/XMLParser.h"
#include "TarnBase/Resources/ResourceBank_I.h"

TXMLFileFactory TXMLFile::mFactory;

namespace {
constexpr uint32_t kBinaryVersion = 1;

// Checks the whole tree, because each count must fit its one-byte field: 127 children pass, 128
// fail at any depth. SaveBinary calls it before writing anything.
bool FitsBinaryForm(const TXMLTag* tag) {
    if (tag->GetNumAttrs() > kXMLMaxBinaryCount || tag->GetNumChildren() > kXMLMaxBinaryCount) return false;
    for (int i = 0; i < tag->GetNumChildren(); ++i) {
        const TXMLNode* child = tag->GetChild(i);
        if (child->GetType() == XMLNodeTag && !FitsBinaryForm(static_cast<const TXMLTag*>(child))) return false;
    }
    return true;
}
} // namespace

TXMLFile::~TXMLFile() {
    // The nodes go before the pool that holds their names and values.
    delete mRoot;
    mDict.Clear();
}

TError TXMLFile::LoadAscii(TFileObj* file) {
    if (mOpen || !file) return kErrFail;
    TAsciiInFilter in;
    if (!in.Open(file)) return kErrFail;
    TLibVector<char> bytes;
    char chunk[16384];
    for (int got; (got = in.Read(chunk, static_cast<int>(sizeof(chunk)))) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bytes.push_back('\n');
    // The text is handed on as a C string, so it needs this end; a zero byte inside the data would
    // end it sooner.
    bytes.push_back(0);
    TString fileName(in.GetFileName());
    in.CloseLayer();

    TXMLParser parser;
    TResourceBankEntry_I* entry = GetBankEntry();
    parser.SetStripWhitespace(entry ? entry->GetBoolParameter("StripWhitespace", true) : true);
    mRoot = parser.Parse(fileName, TString(bytes.data()), &mDict, nullptr);
    mLastError = parser.GetLastError();
    if (!mLastError.IsEmpty()) TracewellDebugOutput(mLastError);
    if (!mRoot) return kErrFail;
    mOpen = true;
    return kErrOk;
}

TError TXMLFile::SaveAscii(TFileObj* file) {
    if (!mRoot || !mRoot->IsWritableAsText()) return kErrFail;
    TAsciiOutFilter out;
    if (!file || !out.Open(file)) return kErrFail;
    TString text;
    TString indent;
    mRoot->OutputXML(&text, indent);
    bool written = out.Write(text.GetData(), text.GetLength());
    out.CloseLayer();
    return written ? kErrOk : kErrFail;
}

TError TXMLFile::LoadBinary(TFileObj* file) {
    if (mOpen || !file) return kErrFail;
    unsigned char header[5];
    // Four version bytes and the root's record mark. The mark is consumed here, so LoadSubBinary
    // starts after it.
    if (file->Read(header, 5) != 5) {
        ReportFileErrorAtByte(file->GetFileName(), file->GetPos(), "XML binary data too short");
        return kErrFail;
    }
    if (header[4] != kXMLTagRecord) {
        ReportFileErrorAtByte(file->GetFileName(), 4, "XML binary data does not start with a tag");
        return kErrFail;
    }
    TXMLTag* root = new TXMLTag;
    if (!root->LoadSubBinary(file, this)) {
        // Only a complete tree reaches mRoot, so a failed load leaves the object unopened.
        delete root;
        return kErrFail;
    }
    mRoot = root;
    mOpen = true;
    return kErrOk;
}

TError TXMLFile::SaveBinary(TFileObj* file) {
    if (!file || !mRoot || !FitsBinaryForm(mRoot)) return kErrFail;
    unsigned char version[4] = {kBinaryVersion & 0xFF, 0, 0, 0};
    if (!file->Write(version, 4)) return kErrFail;
    return mRoot->SaveSubBinary(file) ? kErrOk : kErrFail;
}
