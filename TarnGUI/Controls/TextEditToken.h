#pragma once
// The text of a TTextEdit: lines of tokens. A token is a word (with its
// glyph mesh and drawn width), a run of spaces, a line break or an end
// marker. The first line starts with the start marker and the last line
// ends with the end marker; a line break is the last token of its line.
// TTextEditInsertionPoint says where the cursor is: between two tokens, or
// inside a word or a space run at an offset.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnBase/Maths/ColourPack.h"

class TFont;
class TGuiMeshDynamic;

class TTextEditToken {
public:
    enum TKind : int32_t { Word = 0, Spaces = 1, LineBreak = 2, Marker = 3 };

    explicit TTextEditToken(TKind kind, int32_t count = 0);
    // A word of those characters, not measured until UpdateMesh.
    TTextEditToken(const char16_t* characters, int count);
    // A copy has its own characters; its mesh is a copy of the source's.
    TTextEditToken(const TTextEditToken& other);
    TTextEditToken& operator=(const TTextEditToken&) = delete;
    ~TTextEditToken();

    bool IsWord() const { return mKind == Word; }
    bool IsSpaces() const { return mKind == Spaces; }
    bool IsLineBreak() const { return mKind == LineBreak; }
    bool IsMarker() const { return mKind == Marker; }
    // Characters of a word, spaces of a run, 0 otherwise.
    int Length() const;
    // A word's characters (not terminated by the count); null otherwise.
    const char16_t* GetCharacters() const { return mText ? mText->GetData() : nullptr; }

    // Word editing; the caller rebuilds the word with UpdateMesh.
    void InsertCharacters(int at, const char16_t* characters, int count);
    void DeleteCharacters(int at, int count);

    // Measures the word and writes its glyph quads, one per character, in
    // the font and colour given; the width is the final pen position less
    // one tracking. Nothing for other kinds.
    void UpdateMesh(TFont* font, TPackColour colour);

    int32_t mKind;
    int32_t mCount = 0;
    TUnicodeString* mText = nullptr;
    TGuiMeshDynamic* mMesh = nullptr;
    float mWidth = 0.0f;
};

// One line of the text; it owns its tokens.
class TTextEditLine {
public:
    TTextEditLine() = default;
    // A copy has copies of the source's tokens.
    TTextEditLine(const TTextEditLine& other);
    TTextEditLine& operator=(const TTextEditLine&) = delete;
    ~TTextEditLine();

    int GetCount() const { return static_cast<int>(mTokens.size()); }
    bool IsEmpty() const { return mTokens.empty(); }
    TTextEditToken* GetToken(int index) const { return mTokens[static_cast<size_t>(index)]; }
    TTextEditToken* First() const { return mTokens.empty() ? nullptr : mTokens.front(); }
    TTextEditToken* Last() const { return mTokens.empty() ? nullptr : mTokens.back(); }
    // -1 when the token is not in this line.
    int IndexOf(const TTextEditToken* token) const;
    void Insert(int index, TTextEditToken* token) { mTokens.insert(mTokens.begin() + index, token); }
    void Append(TTextEditToken* token) { mTokens.push_back(token); }
    // Takes the token out without destroying it.
    void Remove(TTextEditToken* token);

    TLibVector<TTextEditToken*> mTokens;
};

struct TTextEditInsertionPoint {
    int32_t mBetween = 1;
    TTextEditToken* mLeftToken = nullptr;
    TTextEditToken* mRightToken = nullptr;
    TTextEditLine* mLeftLine = nullptr;
    TTextEditLine* mRightLine = nullptr;
    int32_t mOffset = 0;
};

// The character position that up and down keep.
struct TTextEditColumn {
    bool mValid = false;
    int32_t mColumn = 0;
};
