#pragma once
// TXMLParser: a recursive-descent parser for the XML the data files use: an
// optional declaration, document type and comments before one root element;
// elements with double-quoted attributes, nested and empty elements,
// comments and text. Nothing is unescaped. Names and attribute values are
// interned in the string pool given to Parse. The parser keeps the text of
// its last error, "XML error in <file> at line <n>: <what>".
#include "TarnBase/Files/XMLNode.h"
#include "TarnBase/Files/XMLStringPool.h"

class TXMLParser {
    struct TMark {
        const char* mPos;
        int mLine;
    };
    // An element whose content is being read: its children are gathered on
    // the parser's stack from mBase on and handed over at its end, so that
    // each child list is allocated once.
    struct TOpenTag {
        TXMLTag* mTag;
        size_t mBase;
    };

public:
    // Deeper nesting than this is refused, so hostile files cannot exhaust
    // the stack.
    static constexpr int kMaxDepth = 512;

    TXMLParser() = default;
    TXMLParser(const TXMLParser&) = delete;
    TXMLParser& operator=(const TXMLParser&) = delete;

    void SetStripWhitespace(bool strip) { mStripWhitespace = strip; }
    // The root of the document, owned by the caller, or null on failure.
    TXMLTag* Parse(const TString& fileName, const TString& text, TXMLStringPool* dict, int* user);
    // Parse on a parser of its own, stripping white space around texts.
    static TXMLTag* DoParse(const TString& fileName, const TString& text, TXMLStringPool* dict, int* user);

    const TString& GetLastError() const { return mLastError; }
    int GetLineNumber() const { return mLine; }

private:
    bool FillFromFileString(const TString& text, int* user);
    bool ParseXMLDocument();
    bool ParseXMLHeaderTag();
    bool ParseXMLDocType();
    // After a start tag: content and the end tag.
    bool ParseXMLTagPair(const TMark& start, std::string_view name);
    bool ParseXMLCloseTag(std::string_view& name);
    // An empty element, or a start tag followed by ParseXMLTagPair.
    bool ParseXMLTag();
    bool ParseXMLAttr();
    void ParseXMLContent();
    bool ParseXMLComment();
    bool ParseXMLTagNameChar() const;
    bool ParseXMLName(std::string_view& name);
    bool ParseXMLQuoted(std::string_view& value);
    void ParseContentText();

    // Most calls find no white space at all: that is decided here, inline.
    bool ParseEatWhite() {
        if (mPos<mEnd&& static_cast<unsigned char>(*mPos)> ' ') return true;
        return EatWhiteSpan();
    }
    bool EatWhiteSpan();
    bool IncParse();
    // Moves the read position forward to `to`, counting the line feeds it
    // steps onto.
    void MoveTo(const char* to);
    bool Expect(char c);
    bool ExpectText(const char* text);
    // The first c at or after from, or null.
    const char* Find(const char* from, char c) const;
    TMark Mark() const { return {mPos, mLine}; }
    void ResetParseIndex(const TMark& mark);
    void ReportError(const char* what);
    TXMLTag* MakeTag(std::string_view name, int line);
    void AddChild(TXMLNode* node) { mPendingChildren.push_back(node); }
    // Hands the gathered children to the open elements from `first` up.
    void CloseOpenTags(size_t first);
    bool AtEnd() const { return mPos >= mEnd; }
    char Current() const { return mPos < mEnd ? *mPos : 0; }

    TXMLStringPool* mDict = nullptr;
    TString mFileName;
    TString mLastError;
    int mLine = 1;
    // The text runs from mBegin to mEnd, where its terminating zero is.
    const char* mBegin = nullptr;
    const char* mPos = nullptr;
    const char* mEnd = nullptr;
    TXMLTag* mRoot = nullptr;
    TXMLTag* mCurrent = nullptr;
    TLibVector<TXMLAttr> mPendingAttrs;
    // The innermost open element is the current tag.
    TLibVector<TOpenTag> mOpenTags;
    TLibVector<TXMLNode*> mPendingChildren;
    int* mUser = nullptr;
    int mDepth = 0;
    bool mStripWhitespace = true;
};
