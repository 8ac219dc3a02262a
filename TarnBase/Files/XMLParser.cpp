#include "TarnBase/Files/XMLParser.h"

#include <cstring>

namespace {
// Character classes, one table lookup per character.
enum : unsigned char { kWhite = 1, kName = 2 };

struct TCharClasses {
    unsigned char mOf[256];
    TCharClasses() {
        for (int c = 0; c < 256; ++c) {
            bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            // Every character but white space, "<=>./*+" and the zero byte.
            bool name = c != 0 && !white && !std::strchr("<=>./*+", c);
            mOf[c] = static_cast<unsigned char>((white ? kWhite : 0) | (name ? kName : 0));
        }
    }
};
const TCharClasses kClasses;

bool IsWhite(char c) { return kClasses.mOf[static_cast<unsigned char>(c)] & kWhite; }
bool IsNameChar(char c) { return kClasses.mOf[static_cast<unsigned char>(c)] & kName; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

// The spans counted are short (a value, a text, a comment): a plain loop
// beats a library call per line feed.
int CountLineFeeds(const char* from, const char* to) {
    int count = 0;
    for (; from < to; ++from) count += *from == '\n';
    return count;
}
} // namespace

// The spans searched are mostly a few characters long (a value, the white
// space between two tags): a plain loop, no library call.
const char* TXMLParser::Find(const char* from, char c) const {
    while (from < mEnd && *from != c) ++from;
    return from < mEnd ? from : nullptr;
}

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
    mBegin = text.GetData();
    mEnd = mBegin + text.GetLength();
    mPos = mBegin;
    mRoot = nullptr;
    mCurrent = nullptr;
    mDepth = 0;
    mPendingAttrs.clear();
    mOpenTags.clear();
    mPendingChildren.clear();
    // About one new name or value per 256 bytes of data-file text.
    mDict->Reserve(static_cast<size_t>(mEnd - mBegin) / 256);
    if (mPos < mEnd && *mPos == '\n') ++mLine;
    return ParseXMLDocument();
}

void TXMLParser::ReportError(const char* what) {
    mLastError.SPrintf("XML error in %s at line %d: %s\n", mFileName.GetData(), mLine, what);
}

// The text ends in a zero byte, so the character after any position up to
// the end can be looked at.
bool TXMLParser::IncParse() {
    if (AtEnd()) {
        ReportError("Unexpected EOF");
        return false;
    }
    if (*++mPos == '\n' && mPos < mEnd) ++mLine;
    return true;
}

void TXMLParser::MoveTo(const char* to) {
    mLine += CountLineFeeds(mPos + 1, to < mEnd ? to + 1 : mEnd);
    mPos = to;
}

void TXMLParser::ResetParseIndex(const TMark& mark) {
    mPos = mark.mPos;
    mLine = mark.mLine;
}

bool TXMLParser::EatWhiteSpan() {
    const char* at = mPos;
    int line = mLine;
    while (at < mEnd && IsWhite(*at)) {
        if (*++at == '\n' && at < mEnd) ++line;
    }
    mPos = at;
    mLine = line;
    if (!AtEnd()) return true;
    ReportError("Unexpected EOF");
    ReportError("EOF on eating whitespace - possible incomplete file");
    return false;
}

bool TXMLParser::Expect(char c) {
    if (AtEnd() || *mPos != c) return false;
    IncParse();
    return true;
}

bool TXMLParser::ExpectText(const char* text) {
    size_t length = std::strlen(text);
    if (static_cast<size_t>(mEnd - mPos) < length || std::memcmp(mPos, text, length) != 0) return false;
    MoveTo(mPos + length);
    return true;
}

bool TXMLParser::ParseXMLTagNameChar() const { return !AtEnd() && IsNameChar(*mPos); }

bool TXMLParser::ParseXMLName(std::string_view& name) {
    const char* start = mPos;
    while (mPos < mEnd && IsNameChar(*mPos)) ++mPos; // a name holds no line feed
    if (mPos < mEnd && *mPos == '\n') ++mLine;
    name = std::string_view(start, static_cast<size_t>(mPos - start));
    return mPos > start;
}

// A double-quoted run of characters without escapes.
bool TXMLParser::ParseXMLQuoted(std::string_view& value) {
    if (AtEnd() || *mPos != '"') {
        ReportError("Expected '\"'");
        return false;
    }
    IncParse();
    const char* start = mPos;
    const char* quote = Find(mPos, '"');
    if (!quote) {
        ReportError("Expected '\"'");
        return false;
    }
    MoveTo(quote);
    value = std::string_view(start, static_cast<size_t>(quote - start));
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
    std::string_view rest(mPos, static_cast<size_t>(mEnd - mPos));
    size_t end = rest.find("-->");
    if (end == std::string_view::npos) {
        ReportError("Expected '-->'");
        ResetParseIndex(start);
        return false;
    }
    MoveTo(mPos + end + 2);
    IncParse();
    return true;
}

// The node's line is the line its start tag begins on. It joins the current
// tag's gathered children.
TXMLTag* TXMLParser::MakeTag(std::string_view name, int line) {
    TXMLTag* tag = new TXMLTag;
    tag->SetLineNo(line);
    tag->SetName(mDict->Insert(name));
    tag->ReserveAttrs(static_cast<int>(mPendingAttrs.size()));
    for (const TXMLAttr& attr : mPendingAttrs) tag->PushAttr(attr);
    mPendingAttrs.clear();
    tag->SetParent(mCurrent);
    if (mCurrent) {
        AddChild(tag);
    } else {
        mRoot = tag;
    }
    return tag;
}

void TXMLParser::CloseOpenTags(size_t first) {
    while (mOpenTags.size() > first) {
        TOpenTag open = mOpenTags.back();
        mOpenTags.pop_back();
        open.mTag->AdoptChildren(mPendingChildren.data() + open.mBase, mPendingChildren.size() - open.mBase);
        mPendingChildren.resize(open.mBase);
    }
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

// The current tag is always the innermost open element: it changes only
// together with the open elements' stack.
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
    size_t level = mOpenTags.size();
    mOpenTags.push_back(TOpenTag{tag, mPendingChildren.size()});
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
            CloseOpenTags(mOpenTags.size() - 1);
            mCurrent = static_cast<TXMLTag*>(mCurrent->GetParent());
        }
        return true;
    }
    ResetParseIndex(start);
    ReportError("Close Tag missing");
    // The element is not part of the document: it is the last child gathered
    // for its parent, and goes with everything made inside it.
    CloseOpenTags(level);
    if (parent) {
        mPendingChildren.pop_back();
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
    if (AtEnd() || *mPos == '<') return;
    const char* start = mPos;
    int line = mLine;
    const char* open = Find(mPos, '<');
    MoveTo(open ? open : mEnd);
    if (!open) {
        ReportError("Unexpected EOF");
        return;
    }
    std::string_view text(start, static_cast<size_t>(open - start));
    std::string_view trimmed = Trimmed(text);
    if (trimmed.empty()) return;
    if (mStripWhitespace) text = trimmed;
    TXMLText* node = new TXMLText;
    node->SetText(text.data(), static_cast<int>(text.size()));
    node->SetLineNo(line);
    node->SetParent(mCurrent);
    AddChild(node);
}

void TXMLParser::ParseXMLContent() {
    ParseContentText();
    for (;;) {
        if (!ParseEatWhite()) break;
        // "<!--" can only start a comment; trying it as an element first
        // would re-read everything after it as the comment's content.
        bool comment = mEnd - mPos >= 4 && std::memcmp(mPos, "<!--", 4) == 0;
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
    bool parsed = ParseXMLTag() && mRoot;
    CloseOpenTags(0);
    if (parsed) return true;
    ResetParseIndex(start);
    ReportError("Error Processing XML Document");
    delete mRoot;
    mRoot = nullptr;
    return false;
}
