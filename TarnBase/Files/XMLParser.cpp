#include "TarnBase/Files/XMLParser.h"

#include <algorithm>
#include <cstring>

namespace {
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every character but white space, "<=>./*+" and the zero byte.
struct TNameChars {
    bool mIs[256];
    TNameChars() {
        for (int c = 0; c < 256; ++c) mIs[c] = c != 0 && !IsWhite(static_cast<char>(c)) && !std::strchr("<=>./*+", c);
    }
};
const TNameChars kNameChars;

bool IsNameChar(char c) { return kNameChars.mIs[static_cast<unsigned char>(c)]; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}
} // namespace

TXMLTag* TXMLParser::Parse(const TString& fileName, const TString& text, TXMLStringPool* dict, int* user) {
    mDict = dict;
    mFileName = fileName;
    if (!mDict || !FillFromFileString(text, user)) return nullptr;
    TXMLTag* root = mRoot;
    mRoot = nullptr;
    mCurrent = nullptr;
    return root;
}

TXMLTag* TXMLParser::DoParse(const TString& fileName, const TString& text, TXMLStringPool* dict, int* user) {
    TXMLParser parser;
    parser.SetStripWhitespace(true);
    return parser.Parse(fileName, text, dict, user);
}

bool TXMLParser::FillFromFileString(const TString& text, int* user) {
    mUser = user;
    mText = text.GetData();
    mLength = text.GetLength();
    mPos = 0;
    mRoot = nullptr;
    mCurrent = nullptr;
    mDepth = 0;
    mPendingAttrs.clear();
    if (mLength > 0 && mText[0] == '\n') ++mLine;
    return ParseXMLDocument();
}

void TXMLParser::ReportError(const char* what) {
    mLastError.SPrintf("XML error in %s at line %d: %s\n", mFileName.GetData(), mLine, what);
}

bool TXMLParser::IncParse() {
    if (AtEnd()) {
        ReportError("Unexpected EOF");
        return false;
    }
    ++mPos;
    if (mPos < mLength && mText[mPos] == '\n') ++mLine;
    return true;
}

void TXMLParser::ResetParseIndex(const TMark& mark) {
    mPos = mark.mPos;
    mLine = mark.mLine;
}

bool TXMLParser::ParseEatWhite() {
    while (mPos < mLength && IsWhite(mText[mPos])) {
        if (++mPos < mLength && mText[mPos] == '\n') ++mLine;
    }
    if (!AtEnd()) return true;
    ReportError("Unexpected EOF");
    ReportError("EOF on eating whitespace - possible incomplete file");
    return false;
}

bool TXMLParser::Expect(char c) {
    if (Current() != c || AtEnd()) return false;
    IncParse();
    return true;
}

bool TXMLParser::ExpectText(const char* text) {
    size_t length = std::strlen(text);
    if (static_cast<size_t>(mLength - mPos) < length || std::memcmp(mText + mPos, text, length) != 0) return false;
    for (size_t i = 0; i < length; ++i) IncParse();
    return true;
}

bool TXMLParser::ParseXMLTagNameChar() const { return !AtEnd() && IsNameChar(Current()); }

bool TXMLParser::ParseXMLName(std::string_view& name) {
    int start = mPos;
    while (mPos < mLength && IsNameChar(mText[mPos])) ++mPos; // a name holds no line feed
    if (mPos < mLength && mText[mPos] == '\n') ++mLine;
    name = std::string_view(mText + start, static_cast<size_t>(mPos - start));
    return mPos > start;
}

// A double-quoted run of characters without escapes.
bool TXMLParser::ParseXMLQuoted(std::string_view& value) {
    if (Current() != '"' || AtEnd()) {
        ReportError("Expected '\"'");
        return false;
    }
    IncParse();
    int start = mPos;
    const void* quote = std::memchr(mText + mPos, '"', static_cast<size_t>(mLength - mPos));
    if (!quote) {
        ReportError("Expected '\"'");
        return false;
    }
    int end = static_cast<int>(static_cast<const char*>(quote) - mText);
    mLine += static_cast<int>(std::count(mText + mPos + 1, mText + end + 1, '\n'));
    mPos = end;
    value = std::string_view(mText + start, static_cast<size_t>(end - start));
    IncParse();
    return true;
}

bool TXMLParser::ParseXMLAttr() {
    TMark start = Mark();
    std::string_view name;
    std::string_view value;
    if (!ParseXMLName(name)) return false;
    ParseEatWhite();
    if (!Expect('=')) {
        ResetParseIndex(start);
        return false;
    }
    ParseEatWhite();
    if (!ParseXMLQuoted(value)) {
        ResetParseIndex(start);
        return false;
    }
    ParseEatWhite();
    mPendingAttrs.push_back(TXMLAttr{mDict->Insert(name), mDict->Insert(value)});
    return true;
}

bool TXMLParser::ParseXMLHeaderTag() {
    TMark start = Mark();
    std::string_view name;
    if (!ExpectText("<?")) return false;
    ParseEatWhite();
    if (!ParseXMLName(name)) {
        ResetParseIndex(start);
        return false;
    }
    ParseEatWhite();
    while (ParseXMLAttr()) {}
    mPendingAttrs.clear();
    ParseEatWhite();
    const char* error = nullptr;
    if (!Expect('?')) {
        error = "Expected '?'";
    } else if (!Expect('>')) {
        error = "Expected '>'";
    }
    if (error) {
        ReportError(error);
        ResetParseIndex(start);
        return false;
    }
    ParseEatWhite();
    return true;
}

bool TXMLParser::ParseXMLDocType() {
    TMark start = Mark();
    std::string_view name;
    if (!Expect('<') || !ParseXMLName(name) || name != "!DOCTYPE" || !ParseEatWhite() || !ParseXMLName(name)) {
        ResetParseIndex(start);
        return false;
    }
    for (;;) {
        ParseEatWhite();
        if (Expect('>')) return true;
        std::string_view keyword;
        if (!ParseXMLName(keyword) || (keyword != "SYSTEM" && keyword != "PUBLIC")) break;
        ParseEatWhite();
        std::string_view literal;
        if (Current() == '"' && !ParseXMLQuoted(literal)) break;
    }
    ResetParseIndex(start);
    return false;
}

bool TXMLParser::ParseXMLComment() {
    TMark start = Mark();
    if (!ExpectText("<!--")) return false;
    std::string_view rest(mText + mPos, static_cast<size_t>(mLength - mPos));
    size_t end = rest.find("-->");
    if (end == std::string_view::npos) {
        ReportError("Expected '-->'");
        ResetParseIndex(start);
        return false;
    }
    mLine += static_cast<int>(std::count(rest.begin() + 1, rest.begin() + static_cast<long>(end) + 3, '\n'));
    mPos += static_cast<int>(end) + 2;
    IncParse();
    return true;
}

// The node's line is the line its start tag begins on.
TXMLTag* TXMLParser::MakeTag(std::string_view name, int line) {
    TXMLTag* tag = new TXMLTag;
    tag->SetLineNo(line);
    tag->SetName(mDict->Insert(name));
    tag->ReserveAttrs(static_cast<int>(mPendingAttrs.size()));
    for (const TXMLAttr& attr : mPendingAttrs) tag->PushAttr(attr);
    mPendingAttrs.clear();
    tag->SetParent(mCurrent);
    if (mCurrent) {
        mCurrent->PushChild(tag);
    } else {
        mRoot = tag;
    }
    return tag;
}

// Both kinds of element start alike: "<", name, attributes. An empty element
// ends "/>" and is complete; a start tag ends ">" and is followed by content
// and its end tag. The start is read once and the ending decides.
bool TXMLParser::ParseXMLTag() {
    TMark start = Mark();
    std::string_view name;
    bool ok = Expect('<');
    if (ok) ParseEatWhite();
    ok = ok && ParseXMLName(name);
    if (ok) {
        ParseEatWhite();
        while (ParseXMLAttr()) {}
        ParseEatWhite();
    }
    if (ok && mCurrent && Current() == '/') {
        IncParse();
        if (Expect('>')) {
            MakeTag(name, start.mLine);
            return true;
        }
    } else if (ok && Expect('>')) {
        return ParseXMLTagPair(start, name);
    }
    ResetParseIndex(start);
    mPendingAttrs.clear();
    return false;
}

bool TXMLParser::ParseXMLTagPair(const TMark& start, std::string_view name) {
    if (mDepth >= kMaxDepth) {
        ReportError("Elements nested too deeply");
        ResetParseIndex(start);
        mPendingAttrs.clear();
        return false;
    }
    ++mDepth;
    TXMLTag* parent = mCurrent;
    TXMLTag* tag = MakeTag(name, start.mLine);
    mCurrent = tag;
    ParseXMLContent();
    ParseEatWhite();
    std::string_view closeName;
    bool closed = ParseXMLCloseTag(closeName);
    --mDepth;
    if (closed) {
        if (!StringOps::EqualNoCase(closeName, std::string_view(mCurrent->GetName()->GetData()))) {
            ReportError("Unknown Close Tag");
        } else if (mCurrent->GetParent()) {
            mCurrent = static_cast<TXMLTag*>(mCurrent->GetParent());
        }
        return true;
    }
    ResetParseIndex(start);
    ReportError("Close Tag missing");
    // The element is not part of the document: take it out again.
    if (parent) {
        parent->RemoveChild(tag);
    } else {
        mRoot = nullptr;
    }
    delete tag;
    mCurrent = parent;
    return false;
}

bool TXMLParser::ParseXMLCloseTag(std::string_view& name) {
    TMark start = Mark();
    if (Expect('<') && Expect('/')) {
        ParseEatWhite();
        if (ParseXMLName(name)) {
            ParseEatWhite();
            if (Expect('>')) return true;
        }
    }
    ResetParseIndex(start);
    return false;
}

// Text up to the next "<"; a text of white space only makes no node.
void TXMLParser::ParseContentText() {
    if (AtEnd() || Current() == '<') return;
    int start = mPos;
    int line = mLine;
    const void* open = std::memchr(mText + mPos, '<', static_cast<size_t>(mLength - mPos));
    int end = open ? static_cast<int>(static_cast<const char*>(open) - mText) : mLength;
    mLine += static_cast<int>(std::count(mText + mPos + 1, mText + std::min(end + 1, mLength), '\n'));
    mPos = end;
    if (!open) {
        ReportError("Unexpected EOF");
        return;
    }
    std::string_view text(mText + start, static_cast<size_t>(end - start));
    if (Trimmed(text).empty()) return;
    if (mStripWhitespace) text = Trimmed(text);
    TXMLText* node = new TXMLText;
    TString copy;
    copy.CopyDataToBuffer(text.data(), static_cast<int>(text.size()));
    node->SetText(copy);
    node->SetLineNo(line);
    node->SetParent(mCurrent);
    mCurrent->PushChild(node);
}

void TXMLParser::ParseXMLContent() {
    ParseContentText();
    for (;;) {
        if (!ParseEatWhite()) break;
        // "<!--" can only start a comment; trying it as an element first
        // would re-read everything after it as the comment's content.
        bool comment = mLength - mPos >= 4 && std::memcmp(mText + mPos, "<!--", 4) == 0;
        if (comment ? ParseXMLComment() : ParseXMLTag()) {
            ParseContentText();
            continue;
        }
        break;
    }
}

bool TXMLParser::ParseXMLDocument() {
    TMark start = Mark();
    for (;;) {
        ParseEatWhite();
        if (ParseXMLHeaderTag() || ParseXMLDocType() || ParseXMLComment()) continue;
        break;
    }
    if (ParseXMLTag() && mRoot) return true;
    ResetParseIndex(start);
    ReportError("Error Processing XML Document");
    delete mRoot;
    mRoot = nullptr;
    return false;
}
