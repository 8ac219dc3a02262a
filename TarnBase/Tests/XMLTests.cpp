/*
 * Feeds XML text and its binary form to the parser and to TXMLFile, then checks the node tree, the
 * error texts and the saved bytes. Parser tests go through TParsed, which owns the string pool,
 * the parser and the tree. File tests load from memory, save into a sink and often load the result
 * again, so that the reader and the writer check each other. Several tests fix habits that callers
 * must know, such as a tree being returned along with an error.
 */
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/Files/XMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarnBase/Tests/FileTestSupport.h"

namespace {

// Parses `text` as the document "test.xml"; the parser is kept for its error.
struct TParsed {
    // Declared first so that it is destroyed last: attributes point at strings in the pool, and
    // the destructor deletes the tree before the members go.
    TXMLStringPool pool;
    TXMLParser parser;
    // Owned here; null when the parser refuses the document.
    TXMLTag* root = nullptr;
    TParsed(const std::string& text, bool strip = true) {
        parser.SetStripWhitespace(strip);
        root = parser.Parse("test.xml", TString(text.c_str()), &pool, nullptr);
    }
    ~TParsed() { delete root; }
    // Empty after a parse without errors. A tree can exist together with an error, so tests check
    // both.
    std::string Error() const { return parser.GetLastError().GetData(); }
};

// Returns null for a node that is not an element, so a wrong kind of child can be caught with an
// ASSERT.
TXMLTag* Tag(TXMLNode* node) { return node->GetType() == XMLNodeTag ? static_cast<TXMLTag*>(node) : nullptr; }
// Casts without a check: the caller must know that the node is a text.
std::string Text(TXMLNode* node) { return static_cast<TXMLText*>(node)->GetText().GetData(); }

// Uses a new sink on each call, so the result holds one save and nothing from earlier ones.
std::string SavedText(TXMLFile& file) {
    TMemorySink sink;
    EXPECT_TRUE(file.SaveAscii(sink.Get()));
    return sink.Text();
}
} // namespace

TEST(TXMLParser, DeclarationAttributesAndEmptyElements) {
    TParsed doc("<?xml version=\"1.0\"?>\n<Root a=\"1\">\n  <Item/>\n</Root>\n");
    ASSERT_NE(doc.root, nullptr) << doc.Error();
    EXPECT_STREQ(*doc.root->GetName(), "Root");
    ASSERT_EQ(doc.root->GetNumAttrs(), 1);
    EXPECT_STREQ(*doc.root->GetAttr(0)->mName, "a");
    EXPECT_STREQ(*doc.root->GetAttrVal("a"), "1");
    // The line breaks and blanks around Item make no text nodes, or there would be three children.
    ASSERT_EQ(doc.root->GetNumChildren(), 1);
    TXMLTag* item = Tag(doc.root->GetChild(0));
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(*item->GetName(), "Item");
    EXPECT_EQ(item->GetNumChildren(), 0);
    EXPECT_EQ(item->GetParent(), doc.root);
    // Lines count from 1, and the declaration takes the first.
    EXPECT_EQ(doc.root->GetLineNo(), 2);
    EXPECT_EQ(item->GetLineNo(), 3);
    EXPECT_EQ(doc.Error(), "");
}

TEST(TXMLParser, CommentsAndDocTypeMakeNoNodes) {
    TParsed doc("<!-- lead -->\n<!DOCTYPE Root SYSTEM \"r.dtd\">\n<Root><A/><!--between--><B/></Root>");
    ASSERT_NE(doc.root, nullptr) << doc.Error();
    ASSERT_EQ(doc.root->GetNumChildren(), 2);
    EXPECT_STREQ(*Tag(doc.root->GetChild(1))->GetName(), "B");

    // One literal after the document type's keyword is accepted above; two make the whole document
    // fail.
    TParsed twoLiterals("<!DOCTYPE R PUBLIC \"a\" \"b\"><R></R>");
    EXPECT_EQ(twoLiterals.root, nullptr);
}

TEST(TXMLParser, ManyCommentsParseInLinearTime) {
    std::string text = "<R>";
    // Sixty is plenty: if each comment doubled the work, 2^60 steps would be needed and the test
    // would not end.
    for (int i = 0; i < 60; ++i) text += "<!--c--><A/>";
    text += "</R>";
    TParsed doc(text);
    ASSERT_NE(doc.root, nullptr);
    EXPECT_EQ(doc.root->GetNumChildren(), 60);
}

TEST(TXMLParser, TextAndWhiteSpace) {
    // One document with the strip setting and the number of children expected. A null `first`
    // leaves the first child's text unchecked.
    struct Case {
        const char* text;
        bool strip;
        int children;
        const char* first;
    } cases[] = {
        {"<A>  text  </A>", true, 1, "text"},
        {"<A>  text  </A>", false, 1, "  text  "},
        {"<A>   </A>", true, 0, nullptr},
        {"<A>   </A>", false, 0, nullptr},
        {"<A><B/> tail &amp; more </A>", true, 2, nullptr},
    };
    for (const Case& c : cases) {
        TParsed doc(c.text, c.strip);
        ASSERT_NE(doc.root, nullptr) << c.text;
        EXPECT_EQ(doc.root->GetNumChildren(), c.children) << c.text;
        if (c.first) {
            EXPECT_EQ(Text(doc.root->GetChild(0)), c.first);
        }
    }
    // Entities are kept as written, in values and in texts: "&amp;" stays five characters long,
    // and decoding is left to the caller.
    TParsed entity("<A v=\"&amp;\">x &lt; y</A>");
    EXPECT_STREQ(*entity.root->GetAttrVal("v"), "&amp;");
    EXPECT_EQ(Text(entity.root->GetChild(0)), "x &lt; y");
}

TEST(TXMLParser, CloseTagsAndErrors) {
    // End tags match without regard to case.
    TParsed sameName("<A></a>");
    ASSERT_NE(sameName.root, nullptr);
    EXPECT_EQ(sameName.Error(), "");

    // A wrong end tag is reported, yet the tree is returned. A non-null root therefore does not
    // mean that the parse was free of errors.
    TParsed wrongName("<A>\n</B>");
    ASSERT_NE(wrongName.root, nullptr);
    EXPECT_STREQ(*wrongName.root->GetName(), "A");
    EXPECT_EQ(wrongName.Error(), "XML error in test.xml at line 2: Unknown Close Tag\n");

    // These give no tree at all. Among them are a root written as an empty element, a value in
    // single quotes and an empty document.
    struct Case {
        const char* text;
        const char* error;
    } failures[] = {
        {"<Root/>", "Error Processing XML Document"},
        {"<A><B></A>", "Error Processing XML Document"},
        {"<R><X/><A><B/>t<=</R>", "Error Processing XML Document"}, // A and all in it are dropped
        {"<A x='1'></A>", "Error Processing XML Document"},
        {"", "Error Processing XML Document"},
    };
    for (const Case& c : failures) {
        TParsed doc(c.text);
        EXPECT_EQ(doc.root, nullptr) << c.text;
        EXPECT_NE(doc.Error().find(c.error), std::string::npos) << c.text << ": " << doc.Error();
    }
    // The declaration has to end with "?>", not with ">" alone.
    TParsed badDeclaration("<?xml version=\"1.0\"><A></A>");
    EXPECT_EQ(badDeclaration.root, nullptr);
    TParsed openComment("<A><!-- never closed </A>");
    EXPECT_EQ(openComment.root, nullptr);
}

// A mismatched end tag leaves its element current: what follows belongs to it.
TEST(TXMLParser, ElementsAfterAMismatchedEndTagJoinTheOpenElement) {
    TParsed doc("<R>\n<A>\n</X>\n<B/>t\n<C></C>\n</R>");
    ASSERT_NE(doc.root, nullptr) << doc.Error();
    // R has A as its only child, because B, the text and C went into A, which "</X>" did not
    // close.
    ASSERT_EQ(doc.root->GetNumChildren(), 1);
    TXMLTag* a = Tag(doc.root->GetChild(0));
    ASSERT_EQ(a->GetNumChildren(), 3);
    EXPECT_STREQ(*Tag(a->GetChild(0))->GetName(), "B");
    EXPECT_EQ(Text(a->GetChild(1)), "t");
    EXPECT_STREQ(*Tag(a->GetChild(2))->GetName(), "C");
    EXPECT_EQ(a->GetChild(2)->GetParent(), a);
    EXPECT_EQ(a->GetChild(0)->GetLineNo(), 4);
}

TEST(TXMLParser, LinesCountAcrossValuesCommentsAndTexts) {
    TParsed doc("<R a=\"x\ny\">\n<!-- c\n-->\ntext\n<B/>\n</R>");
    ASSERT_NE(doc.root, nullptr) << doc.Error();
    ASSERT_EQ(doc.root->GetNumChildren(), 2);
    EXPECT_EQ(doc.root->GetChild(0)->GetLineNo(), 5);
    EXPECT_EQ(doc.root->GetChild(1)->GetLineNo(), 6);
    TParsed broken("<R>\n<A>\n\n<!-- open");
    EXPECT_EQ(broken.root, nullptr);
    // Only checks that a line is named, not which one.
    EXPECT_NE(broken.Error().find("at line "), std::string::npos);
}

TEST(TXMLStringPool, EqualTextsShareOneCopy) {
    TXMLStringPool pool;
    std::vector<const TString*> first;
    // Enough different texts to make the table grow; the pointers are kept to compare with a
    // second round of inserts.
    for (int i = 0; i < 5000; ++i) first.push_back(pool.Insert(std::to_string(i)));
    EXPECT_EQ(pool.GetCount(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        const TString* again = pool.Insert(std::to_string(i));
        ASSERT_EQ(again, first[static_cast<size_t>(i)]) << i; // stable across the table's growth
        EXPECT_EQ(std::string(again->GetData()), std::to_string(i));
    }
    using std::literals::operator""sv;
    // Names that differ in case stay apart in the pool, although end tags and RecurseTo treat them
    // as equal.
    EXPECT_NE(pool.Insert("Name"sv), pool.Insert("name"sv));
    // The view is five characters long, but the pool takes the text up to the first zero. The sv
    // suffix is needed to pass the characters behind that zero at all.
    EXPECT_EQ(pool.Insert("ab\0cd"sv), pool.Insert("ab"sv));
    // A default string_view has a null data pointer and must count as the empty text.
    EXPECT_EQ(pool.Insert(""sv), pool.Insert(std::string_view()));
    // Long texts that share their first characters, or end early at a zero.
    const TString* longText = pool.Insert("models/minion0001.gr2"sv);
    // Same length and different only in the last character, then a plain prefix: neither may be
    // taken for the longer text.
    EXPECT_NE(longText, pool.Insert("models/minion0001.gr3"sv));
    EXPECT_NE(longText, pool.Insert("models/minion0001.gr"sv));
    EXPECT_EQ(longText, pool.Insert("models/minion0001.gr2\0tail"sv));
    EXPECT_EQ(pool.Insert("models/minion0001\0.gr2"sv), pool.Insert("models/minion0001"sv));
    EXPECT_STREQ(*longText, "models/minion0001.gr2");
    // None of the pointers gathered above is used after this.
    pool.Clear();
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_STREQ(*pool.Insert("x"sv), "x");
}

TEST(TXMLParser, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::string text;
    // One nested call per level would need 100000 stack frames, so the parser has to stop at a
    // limit of its own.
    for (int i = 0; i < 100000; ++i) text += "<a>";
    for (int i = 0; i < 100000; ++i) text += "</a>";
    TParsed doc(text);
    EXPECT_EQ(doc.root, nullptr);
}

TEST(TXMLTag, LookupsByName) {
    TParsed doc("<R name=\"n\"><Item id=\"1\"/><Group><item id=\"2\"/></Group></R>");
    ASSERT_NE(doc.root, nullptr);
    // Attribute names must match in case; element names below need not.
    EXPECT_EQ(doc.root->GetAttrVal("Name"), nullptr);
    EXPECT_STREQ(*doc.root->GetAttrVal("name"), "n");
    // The direct child comes before the one inside Group, so id 1 is expected, not 2.
    TXMLTag* found = doc.root->RecurseTo("ITEM");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(*found->GetAttrVal("id"), "1");
    // The search begins with the tag it is called on.
    EXPECT_EQ(doc.root->RecurseTo("r"), doc.root);

    // X stands behind a text and is not found, so a null result does not prove that the element is
    // absent.
    TParsed textFirst("<R>hello<X/></R>");
    EXPECT_EQ(textFirst.root->RecurseTo("X"), nullptr);

    TString debug;
    doc.root->DebugOutput(&debug);
    // Only the tag itself and its attributes are written, not its children.
    EXPECT_STREQ(debug, "R( Attr[1]: Name = \"name\", Value = \"n\" ) ");
}

TEST(TXMLFile, TextLoadAndSave) {
    TMemoryText source("<Root a=\"1\"><Group><Item/>words<Item b=\"2\"/></Group><Empty/></Root>");
    TXMLFile file;
    ASSERT_TRUE(file.LoadAscii(source.Get()));
    EXPECT_TRUE(file.IsOpen());
    std::string saved = SavedText(file);
    // One node per line with one tab per level, texts included. The added blanks do no harm,
    // because loading trims them again.
    EXPECT_EQ(
        saved,
        "<Root a=\"1\">\n\t<Group>\n\t\t<Item/>\n\t\twords\n\t\t<Item b=\"2\"/>\n\t</Group>\n\t<Empty/>\n</Root>\n");
    TMemoryText again(saved);
    EXPECT_FALSE(file.LoadAscii(again.Get())); // loaded once

    TXMLFile reread;
    TMemoryText savedSource(saved);
    ASSERT_TRUE(reread.LoadAscii(savedSource.Get()));
    // Saving what was saved changes nothing more.
    EXPECT_EQ(SavedText(reread), saved);
}

TEST(TXMLFile, SavedTextReadsBackOrIsRefused) {
    TMemoryText source("<Root/>");
    TXMLFile broken;
    // Has to exist before the load whose message it catches.
    TDebugCapture capture;
    EXPECT_FALSE(broken.LoadAscii(source.Get()));
    EXPECT_NE(capture.Text().find("XML error in ManagedFileBuf at line"), std::string::npos) << capture.Text();

    // A root without children is written with an end tag: "<Root/>" would
    // not read back.
    TXMLFile lone;
    TMemoryText loneSource("<Root x=\"1\"></Root>");
    ASSERT_TRUE(lone.LoadAscii(loneSource.Get()));
    EXPECT_EQ(SavedText(lone), "<Root x=\"1\"></Root>\n");

    TXMLFile file;
    TMemoryText withText("<R k=\"v\">text</R>");
    ASSERT_TRUE(file.LoadAscii(withText.Get()));
    // Points into the file's own tree, so SetText below changes what the next save writes.
    TXMLText* text = static_cast<TXMLText*>(file.GetRootTag()->GetChild(0));
    // A '<' inside a text would start a tag when read back.
    text->SetText("a < b");
    TMemorySink sink;
    EXPECT_FALSE(file.SaveAscii(sink.Get()));
    // The tree is checked before the first byte goes out, so a refused save leaves nothing half
    // written.
    EXPECT_EQ(sink.Text(), "");
    // Both characters read back as they are, so they are allowed.
    text->SetText("a > b & c");
    EXPECT_TRUE(file.SaveAscii(sink.Get()));
    // The reader trims a text's ends: blanks there would not come back.
    for (const char* changed : {" lead", "trail\t", "\n", ""}) {
        text->SetText(changed);
        TMemorySink refused;
        EXPECT_FALSE(file.SaveAscii(refused.Get())) << changed;
        EXPECT_EQ(refused.Text(), "");
    }
    // A tag the reader took for "!--" would read back as a comment.
    TXMLFile commentLike;
    TMemoryText oddName("<!--> k=\n<`roup><Deet k=\"v\"/></Group>\xd4\n</Root>><!--|\xc3\n");
    ASSERT_TRUE(commentLike.LoadAscii(oddName.Get()));
    TMemorySink refused;
    EXPECT_FALSE(commentLike.SaveAscii(refused.Get()));
    // Only blanks at the ends are lost on reading; a double blank inside the text survives.
    text->SetText("inner  blanks stay");
    TMemorySink kept;
    ASSERT_TRUE(file.SaveAscii(kept.Get()));
    TXMLFile again;
    ASSERT_TRUE(again.LoadAscii(kept.Reread()));
    EXPECT_STREQ(static_cast<TXMLText*>(again.GetRootTag()->GetChild(0))->GetText(), "inner  blanks stay");
    // The attribute holds a pointer, so the new value has to come from the file's own pool. Its
    // quote would end the value early on reading, and the save is refused.
    file.GetRootTag()->GetAttr(0)->mValue = file.GetDict()->Insert(TString("say \"hi\""));
    EXPECT_FALSE(file.SaveAscii(sink.Get()));
}

TEST(TXMLFile, BinaryFormRoundTrips) {
    TMemoryText source("<Root a=\"1\" b=\"two\">\n<Item x=\"y\"/>\nsome text\n<Group><Deep/></Group>\n</Root>");
    TXMLFile file;
    ASSERT_TRUE(file.LoadAscii(source.Get()));
    TMemorySink sink;
    ASSERT_TRUE(file.SaveBinary(sink.Get()));
    std::string bytes = sink.Text();
    // The length is given because the text contains zeros, at which a plain literal would end.
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x01\x00\x00\x00\xFE", 5));

    TXMLFile back;
    ASSERT_TRUE(back.LoadBinary(sink.Reread()));
    EXPECT_TRUE(back.IsOpen());
    EXPECT_EQ(SavedText(back), SavedText(file));
    TXMLTag* root = back.GetRootTag();
    // Unlike a tree read from text, one from the binary form has no parent links and no line
    // numbers. Code that climbs with GetParent() cannot be used on it.
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetChild(0)->GetParent(), nullptr);
    EXPECT_EQ(root->GetChild(0)->GetLineNo(), 0);
    EXPECT_EQ(Text(root->GetChild(1)), "some text");
}

TEST(TXMLFile, BrokenBinaryDataFailsCleanly) {
    TXMLFile file;
    TMemoryText source("<Root a=\"1\"><Item/>text<G><H/></G></Root>");
    ASSERT_TRUE(file.LoadAscii(source.Get()));
    TMemorySink sink;
    ASSERT_TRUE(file.SaveBinary(sink.Get()));
    std::string bytes = sink.Text();
    TDebugCapture capture;
    // Tries each shorter prefix, from no bytes to all but the last, so data that ends inside any
    // field is covered.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryText truncated(bytes.substr(0, cut));
        TXMLFile back;
        EXPECT_FALSE(back.LoadBinary(truncated.Get())) << cut;
        EXPECT_FALSE(back.IsOpen());
    }
    EXPECT_NE(capture.Text().find("Error in ManagedFileBuf at byte"), std::string::npos);

    std::string unknown = bytes;
    // The name is stored as plain text with the marker just before it, so only the kind of node is
    // spoilt.
    unknown[unknown.find("Item") - 1] = 0x42; // the child's marker byte
    TMemoryText bad(unknown);
    TXMLFile back;
    EXPECT_FALSE(back.LoadBinary(bad.Get()));

    std::string nested("\x01\x00\x00\x00", 4);
    // Every round opens one more level and closes none. The literal is split after \xFE because
    // 'a' is a hex digit and would be read as part of the escape.
    for (int i = 0; i < 100000; ++i)
        nested += std::string("\xFE"
                              "a\0\0\x01",
                              5);
    TMemoryText deep(nested);
    EXPECT_FALSE(back.LoadBinary(deep.Get()));
}

TEST(TXMLFile, TagsBeyondTheBinaryCountsAreRefused) {
    std::string text = "<R>";
    // 128 is one more than a signed byte can hold. The text form has no trouble with it; only the
    // binary save refuses.
    for (int i = 0; i < 128; ++i) text += "<I/>";
    text += "</R>";
    TMemoryText source(text);
    TXMLFile file;
    ASSERT_TRUE(file.LoadAscii(source.Get()));
    TMemorySink sink;
    EXPECT_FALSE(file.SaveBinary(sink.Get()));
    EXPECT_EQ(sink.Text(), "");
}

TEST(TXMLFile, FactoryAnswers) {
    TResourceFactory& factory = TXMLFile::mFactory;
    EXPECT_EQ(factory.GetTypeID(), TResource::StrToID("txmlfile"));
    EXPECT_EQ(factory.GetVersion(true), 1);
    EXPECT_EQ(factory.GetVersion(false), 1);
    EXPECT_TRUE(factory.HasAsciiForm());
    TResource* made = factory.Create();
    // Version 0 is still accepted for text, while 2, above the current 1, is refused for binary.
    EXPECT_TRUE(made->IsValidVersion(0, true));
    EXPECT_FALSE(made->IsValidVersion(2, false));
    // Drops the only reference and gets null back; `made` must not be used after this.
    EXPECT_EQ(made->ReleaseRef(), nullptr);
}

// Lists of every length around the tag's built-in room keep their order
// through parsing, removal and a binary round trip.
TEST(TXMLTag, ListsOfAnyLengthKeepTheirOrder) {
    for (int count : {0, 1, 4, 5, 9, 40}) {
        std::string xml = "<R";
        for (int i = 0; i < count; ++i) xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        xml += ">";
        for (int i = 0; i < count; ++i) xml += "<C" + std::to_string(i) + "/>";
        // With count 0 this gives "<R></R>", since "<R/>" would be refused as a root.
        xml += "</R>";
        TMemoryText source(xml);
        TXMLFile file;
        ASSERT_TRUE(file.LoadAscii(source.Get()));
        TXMLTag* root = file.GetRootTag();
        ASSERT_EQ(root->GetNumAttrs(), count);
        ASSERT_EQ(root->GetNumChildren(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(std::string(*root->GetAttr(i)->mValue), std::to_string(i));
            EXPECT_EQ(std::string(*Tag(root->GetChild(i))->GetName()), "C" + std::to_string(i));
        }
        if (count > 1) {
            // RemoveChild only unlinks the node, so it is deleted here.
            TXMLNode* removed = root->GetChild(1);
            root->RemoveChild(removed);
            delete removed;
            ASSERT_EQ(root->GetNumChildren(), count - 1);
            // C2 moves up into the gap. It exists because the smallest count above 1 in the list
            // is 4.
            EXPECT_EQ(std::string(*Tag(root->GetChild(1))->GetName()), "C2");
        }
        TMemorySink sink;
        ASSERT_TRUE(file.SaveBinary(sink.Get()));
        TXMLFile back;
        ASSERT_TRUE(back.LoadBinary(sink.Reread()));
        // For counts above 1 this compares the tree after the removal, so a stale count or slot
        // would show in the saved form.
        EXPECT_EQ(SavedText(back), SavedText(file));
    }
}
