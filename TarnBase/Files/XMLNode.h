#pragma once
// The nodes of a parsed XML document: tags (TXMLTag) and texts (TXMLText).
// Tag names, attribute names and attribute values are interned in the
// document's string pool; a tag owns its children, never the texts it points
// to. Each node reads and writes its own record of the binary form.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Files/XMLNodeList.h"
#include "TarnBase/General/Strings/StringInt.h"

class TFileObj;
class TXMLFile;

enum TXMLNodeType : int {
    XMLNodeTag = 0,
    XMLNodeText = 1,
};

// Marker bytes of the binary records.
inline constexpr unsigned char kXMLTagRecord = 0xFE;
inline constexpr unsigned char kXMLTextRecord = 0xFD;
// A record counts its attributes and children in one signed byte.
inline constexpr int kXMLMaxBinaryCount = 127;

class TXMLNode : public TBaseAllocator {
public:
    TXMLNode() = default;
    TXMLNode(const TXMLNode&) = default;
    TXMLNode& operator=(const TXMLNode&) = default;

    // Virtual operations, in slot order.
    virtual ~TXMLNode() = default;
    // Reads the record after its marker byte; false on broken data.
    virtual bool LoadSubBinary(TFileObj* file, TXMLFile* document) = 0;
    virtual bool SaveSubBinary(TFileObj* file) = 0;
    virtual void DebugOutput(TString* out) {}
    virtual void OutputXML(TString* out, TString& indent) = 0;
    virtual TXMLNodeType GetType() const = 0;
    virtual bool HasChildren() const { return false; }

    TXMLNode* GetParent() const { return mParent; }
    void SetParent(TXMLNode* parent) { mParent = parent; }
    int GetLineNo() const { return mLineNo; }
    void SetLineNo(int line) { mLineNo = line; }

protected:
    TXMLNode* mParent = nullptr;
    int mLineNo = 0;
};

struct TXMLAttr {
    const TString* mName;
    const TString* mValue;
};

class TXMLTag : public TXMLNode {
public:
    TXMLTag() = default;
    TXMLTag(const TXMLTag&) = delete;
    TXMLTag& operator=(const TXMLTag&) = delete;
    ~TXMLTag() override;

    bool LoadSubBinary(TFileObj* file, TXMLFile* document) override;
    bool SaveSubBinary(TFileObj* file) override;
    void DebugOutput(TString* out) override;
    void OutputXML(TString* out, TString& indent) override;
    TXMLNodeType GetType() const override { return XMLNodeTag; }
    bool HasChildren() const override { return true; }

    const TString* GetName() const { return mName; }
    void SetName(const TString* name) { mName = name; }
    int GetNumChildren() const { return static_cast<int>(mChildren.size()); }
    TXMLNode* GetChild(int index) const { return mChildren[static_cast<size_t>(index)]; }
    int GetNumAttrs() const { return static_cast<int>(mAttrs.size()); }
    TXMLAttr* GetAttr(int index) { return &mAttrs[static_cast<size_t>(index)]; }
    void PushChild(TXMLNode* child) { mChildren.push_back(child); }
    // Appends count children at once, growing the list a single time.
    void AdoptChildren(TXMLNode* const* children, size_t count) { mChildren.append(children, count); }
    void PushAttr(const TXMLAttr& attr) { mAttrs.push_back(attr); }
    void ReserveAttrs(int count) { mAttrs.reserve(static_cast<size_t>(count)); }
    // Takes the child out of the list without deleting it.
    void RemoveChild(TXMLNode* child);
    // The value of the first attribute of exactly that name, or null.
    const TString* GetAttrVal(const char* name) const;
    // Depth first, this tag first, names compared without case; the scan of
    // a tag's children stops at its first text child.
    TXMLTag* RecurseTo(const char* name);

    // Every name, attribute value and text can be written as text and read
    // back unchanged (see TXMLFile::SaveAscii).
    bool IsWritableAsText() const;

private:
    static void FetchOwnedBlocks(const TXMLNode* child);
    static void FetchChildren(const TXMLNode* child);

    const TString* mName = nullptr;
    // A data file's tags rarely have more than four of either.
    TXMLNodeList<TXMLNode*, 4> mChildren;
    TXMLNodeList<TXMLAttr, 4> mAttrs;
};

class TXMLText : public TXMLNode {
public:
    TXMLText() = default;
    explicit TXMLText(const TString& text) : mText(text) {}

    bool LoadSubBinary(TFileObj* file, TXMLFile* document) override;
    bool SaveSubBinary(TFileObj* file) override;
    void DebugOutput(TString* out) override { out->Append(mText); }
    void OutputXML(TString* out, TString& indent) override;
    TXMLNodeType GetType() const override { return XMLNodeText; }

    const TString& GetText() const { return mText; }
    void SetText(const TString& text) { mText = text; }
    // The first length characters of text, copied straight into the node.
    void SetText(const char* text, int length) { mText.CopyDataToBuffer(text, length); }

private:
    TString mText;
};
