#pragma once
// Tile pattern sets (".pat" files, resource type "TPatternSet"). A pattern is
// a small grid of cells, each a condition on the flags of the tile under it
// (required bits, forbidden bits) and labels that say what the cell is for;
// the pattern names the descriptions placed where it matches. Every pattern
// read is followed by its rotated copies (a quarter turn, a half turn, three
// quarters), unless the file limits them.
//
// Reading a set also writes facts into the descriptions it names: their
// pattern set, walls, wall-overlay flag, room tile set use and the floor they
// are constructed from.
//
// Matching a pattern on the grid and placing its results is PatternMatch.cpp.
// Game thread only: the reader and the match state are shared.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TEntSceneryDescription;
class TEntity;
class TGridTile;
class TPatternSet;

typedef TString TPatternString;

struct TPatternCell {
    uint32_t mRequired = 0;
    uint32_t mForbidden = 0;
    uint32_t mLabels = 0;

    bool HasCondition() const { return mRequired || mForbidden || mLabels; }
    bool IsResultCell() const { return (mLabels & 1u) != 0; }
    bool IsLabelled() const { return (mLabels & 0xFFFu) != 0; }
};

// How tiles of a construction site past planning (flag 0x4000) meet a cell
// with conditions: 0 fit every cell, 1 fit none, 2 are tested as any tile.
extern int PatternMatchMode;

class TTilePattern {
public:
    TTilePattern(TPatternSet* owner, int width, int height);
    virtual ~TTilePattern() = default;
    TTilePattern(const TTilePattern&) = default;
    TTilePattern& operator=(const TTilePattern&) = default;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    TPatternSet* GetOwner() const { return mOwner; }
    int GetIndex() const { return mIndex; }
    int GetRotation() const { return mRotation; }
    bool IsOverlay() const { return mOverlay; }
    bool IsSpecial() const { return mSpecial; }
    const std::vector<uint32_t>& GetResults() const { return mResults; }
    TPatternCell& Cell(int column, int row) { return mCells[size_t(column + row * mWidth)]; }
    const TPatternCell& Cell(int column, int row) const { return mCells[size_t(column + row * mWidth)]; }

    void GetExtents(int& minColumn, int& maxColumn, int& minRow, int& maxRow) const;
    bool HasLabelledCells() const { return mMinColumn <= mMaxColumn; }
    // results[(column + row) mod count], in grid coordinates.
    uint32_t GetResultForTile(int column, int row) const;
    bool TestCellFlags(int column, int row, uint32_t mask) const { return (Cell(column, row).mLabels & mask) != 0; }
    bool CellForbidsWalls(int column, int row) const { return (Cell(column, row).mForbidden & 0x30000u) != 0; }
    void AddCellRequirements(int column, int row, TGridTile* tile) const;
    // Whether a piece placed by this pattern at (x, y) would still be placed
    // there: the bits the piece itself gives its tiles do not count.
    bool StillFitsAt(int x, int y, const TEntSceneryDescription* description);
    // Adds the description's result bits to (or removes them from) the
    // forbidden word of every result cell.
    void ApplyResultBits(bool add, const TEntSceneryDescription* description);
    void ComputeExtents();

    // Matching and placement (PatternMatch.cpp).
    bool MatchAt(int column, int row);
    bool CellFits(int column, int row, const TPatternCell& cell);
    bool FitsAt(int column, int row);
    void Apply(int column, int row);
    bool NeedsResultAt(int column, int row, const TPatternCell& cell);
    void PlaceResultAt(int column, int row, const TPatternCell& cell);

    // The copy turned by rotation quarter turns (1 to 3).
    TTilePattern* MakeRotatedCopy(int rotation) const;

    int mWidth;
    int mHeight;
    int mMinColumn, mMinRow, mMaxColumn, mMaxRow;
    TPatternSet* mOwner;
    std::vector<TPatternCell> mCells;
    bool mOverlay = false;
    bool mSpecial = false;
    int mIndex = 0;
    int mResultCount = 0;
    uint32_t mTileSetA = 0;
    uint32_t mTileSetB = 0;
    bool mUsesTA = false, mUsesTB = false, mUsesRA = false, mUsesRB = false;
    bool mAllowDuplicates = false;
    std::vector<uint32_t> mResults;
    int mRotation = 0;
};

class TPatternSet : public TResource {
public:
    TPatternSet() = default;
    ~TPatternSet() override;
    TPatternSet(const TPatternSet&) = delete;
    TPatternSet& operator=(const TPatternSet&) = delete;

    TError LoadAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj*) override { return TError(kErrFail); }
    TError SaveBinary(TFileObj*) override { return TError(kErrFail); }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override;

    // Reads pattern-file text; always succeeds. A damaged file (a line that
    // is none of the file's keywords, a file that ends inside a pattern or
    // inside its last line) is read as far as it goes and its first damage
    // is kept (GetDamage): a level that uses the set fails to load.
    TError ReadAscii(TAsciiInFilter* filter);
    // Sets tag, name and own ID from a file name (LoadAscii does this from
    // the resource's tag).
    void SetTag(const char* tag);
    // Deletes the defines of a finished read.
    void ClearDefines() { mDefines.clear(); }

    TTilePattern* FindPattern(int rotation) const;
    void ApplyInRect(int x0, int x1, int y0, int y1);

    const std::vector<TTilePattern*>& GetPatterns() const { return mPatterns; }
    const std::vector<uint32_t>& GetFriends() const { return mFriends; }
    const std::vector<uint32_t>& GetBestFriends() const { return mBestFriends; }
    const std::vector<uint32_t>& GetListFriends() const { return mListFriends; }
    bool IsFriend(uint32_t id) const;
    bool IsListFriend(uint32_t id) const;
    TEntSceneryDescription* GetDefaultFloor() const { return mDefaultFloor; }
    int GetLargestPatternSize() const { return mLargestPatternSize; }
    uint32_t GetOwnID() const { return mOwnID; }
    bool IsIndoorTileSet() const { return mIndoor; }
    bool IsOutdoorTileSet() const { return mOutdoor; }
    bool IsTileSetIndifferent() const { return mIndifferent; }
    const TPatternString& GetName() const { return mName; }
    // "Error in <file> at line <n>: <what>" for the first damage of the
    // file; empty for a whole file.
    const TPatternString& GetDamage() const { return mDamage; }

    static TResourceFactory* mFactory;

private:
    struct TDefine {
        TPatternString mName;
        TPatternString mValue;
    };
    struct TPending;
    struct TReadState;

    void ReadPattern(TAsciiInFilter* filter, TReadState& state, bool overlay);
    void ReadCells(TAsciiInFilter* filter, TTilePattern* pattern);
    void ApplyResultFacts(TTilePattern* pattern, TReadState& state);
    void AddRotatedCopies(TTilePattern* pattern, int mode);
    void EndRead(TReadState& state);
    void Include(const TPatternString& name);
    TPatternString Substitute(const TPatternString& text) const;
    void NoteDamage(const char* what);
    void AddDefine(const TPatternString& value);

    std::vector<TTilePattern*> mPatterns; // owned
    std::vector<uint32_t> mFriends;
    std::vector<uint32_t> mBestFriends;
    std::vector<uint32_t> mListFriends;
    TEntSceneryDescription* mDefaultFloor = nullptr;
    int mLargestPatternSize = 0;
    uint32_t mOwnID = 0;
    bool mIndoor = false;
    bool mOutdoor = false;
    bool mIndifferent = false;
    TPatternString mName;
    TPatternString mTag;
    std::vector<TDefine> mDefines;
    TPatternString mDamage;
    // Names of the files being read, outermost first (the include guard).
    std::vector<TPatternString> mReading;
};

struct TPatternSetTraits {
    typedef TPatternSet TResourceClass;
    static const char* TypeName() { return "TPatternSet"; }
    // The string table's answers: a text form of version 1, no binary form.
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = -1;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};

// The widest and tallest pattern read; a larger one is skipped as broken.
constexpr int kMaxPatternSize = 256;
// How deep "#include" may nest.
constexpr int kMaxPatternIncludeDepth = 8;

// StrToID of a name, ".pat" appended unless it ends so (any case).
uint32_t PatternNameToID(const char* name);
// The quarter turn of a yaw orientation from its w.
int QuaternionToRotationStep(float w);
// Every ".pat" resource of every source, read once and held to the end.
const std::vector<TPatternSet*>& GetAllPatternSets();
void ReleaseAllPatternSets();
// Whether a set's text is being read (its results look up descriptions).
bool IsPatternSetBeingRead();
// The entity the last applied pattern created or reused (null when it made
// none); valid only until that entity goes, so read it right after Apply.
TEntity* LastPlacedObject();

// The tile bits an entity adds to the tiles it stands on.
uint32_t GetEntityTileBits(TEntity* entity);
