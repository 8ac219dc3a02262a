#pragma once
// TXMLFile: one parsed XML document as a resource, with the string pool that
// holds its names and values. It loads from XML text or from the compact
// binary form and saves in both.
//
// Binary form (little-endian): a 32-bit version (1), then the root's tag
// record: 0xFE, name, attribute count (one byte, 1 to 127), name and value
// per attribute, child count (one byte), each child's record; a text record
// is 0xFD and the text. Strings end with a zero byte.
#include "TarnBase/Files/XMLNode.h"
#include "TarnBase/Files/XMLStringPool.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

class TXMLFile;

struct TXMLFileTraits {
    typedef TXMLFile TResourceClass;
    static const char* TypeName() { return "TXMLFile"; }
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = 1;
    static constexpr bool AsciiVersioned = false;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

class TXMLFileFactory : public TResourceFactoryOf<TXMLFileTraits> {};

class TXMLFile : public TResource {
public:
    TXMLFile() = default;
    TXMLFile(const TXMLFile&) = delete;
    TXMLFile& operator=(const TXMLFile&) = delete;
    ~TXMLFile() override;

    TError LoadAscii(TFileObj* file) override;
    // Refuses (0x10000, nothing written) a document its own reader would not
    // read back the same: markup in a text, a quote in an attribute value, a
    // name with characters no name may hold.
    TError SaveAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj* file) override;
    // Refuses a tag with more than 127 attributes or children.
    TError SaveBinary(TFileObj* file) override;
    bool IsValidVersion(uint32_t version, bool ascii) override { return version <= 1; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    TXMLTag* GetRootTag() const { return mRoot; }
    bool IsOpen() const { return mOpen; }
    TXMLStringPool* GetDict() { return &mDict; }
    // The parser's error of the last failed text load (empty otherwise).
    const TString& GetLastError() const { return mLastError; }

    static TXMLFileFactory mFactory;

private:
    bool mOpen = false;
    TXMLTag* mRoot = nullptr;
    TXMLStringPool mDict;
    TString mLastError;
};
