/*
 * Turns pattern text into a set's list of condition grids and keeps a registry of all loaded sets.
 * LoadAscii opens the text and ReadAscii handles it line by line: modifier lines collect in a
 * pending record, which the next pattern line uses up. ReadPattern then reads the cells, writes
 * facts into the descriptions named as results and appends the turned copies, in that order,
 * because the copies take over what the earlier steps wrote. EndRead finishes extents and floor
 * links once the lines are read. An include runs ReadAscii again on the same set, so patterns,
 * friends and defines are shared while numbering and pending modifiers are not.
 */
#include "DravexGame/World/PatternSet.h"

#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/System/KeywordLineEnd.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

TResourceFactoryOf<TPatternSetTraits> gPatternSetFactory;

// The pending rotation modes.
enum { RotateAll = 0, RotateLimited = 1, RotateNone = 2 };

// The length test comes first so that the pointer never steps back past the start of a shorter
// name.
bool EndsWithPat(const char* name) {
    size_t length = std::strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".pat") == 0;
}

TPatternString Trimmed(const TPatternString& text) {
    TPatternString result = text;
    result.TrimLeft(" \t\r\n").TrimRight(" \t\r\n");
    return result;
}

// The bits one cell term adds: {plain required, plain forbidden, negated
// required, negated forbidden}.
struct TTermBits {
    const char* mText;
    uint32_t mBits[4];
};
// Terms are compared whole, so "TA" and "TARP" cannot be confused and the order is free. "B" and
// "F" work the other way round from the rest: plain "B" forbids 0x1000 and "~B" requires it. "F"
// covers the bits of both "E" and "I" (0x20000 and 0x10000).
const TTermBits kTerms[] = {
    {"B", {0, 0x1000, 0x1000, 0}},      {"D", {0x40, 0, 0, 0x40}},          {"E", {0x20000, 0, 0, 0x20000}},
    {"F", {0, 0x30000, 0x30000, 0}},    {"I", {0x10000, 0, 0, 0x10000}},    {"O", {0x10, 0, 0, 0x10}},
    {"RA", {0x100000, 0, 0, 0x100000}}, {"RB", {0x200000, 0, 0, 0x200000}}, {"TARP", {0x2000, 0, 0, 0x2000}},
    {"TA", {0x40000, 0, 0, 0x40000}},   {"TB", {0x80000, 0, 0, 0x80000}},
};

int ReadTermNumber(const char* text) {
    TPatternString number(text);
    int value = 0;
    number.ReadNextNumber(&value, nullptr, 0);
    return value;
}

// Terms add to the cell and never clear anything, so their order does not matter. A leading "~"
// swaps the bit columns of a known term but has no effect on labels: "~*" does the same as "*". An
// empty or unknown term is dropped without a report.
void AddTerm(TPatternCell& cell, const char* term) {
    bool negated = term[0] == '~';
    if (negated) ++term;
    if (term[0] == '*' && term[1] == 0) {
        cell.mLabels |= 1u;
        return;
    }
    if (term[0] == '#' || term[0] == '@') {
        // Numbers count from 1: "#1" sets bit 0, the same result label as "*", "#3" sets 0x4 and
        // "@2" sets 0x2000. The mask keeps the shift within 0 to 31, so number 0 gives -1 and
        // lands on bit 31 rather than shifting by an invalid amount.
        unsigned shift = static_cast<unsigned>(ReadTermNumber(term + 1) - 1) & 31u;
        cell.mLabels |= (term[0] == '#' ? 1u : 0x1000u) << shift;
        return;
    }
    for (const TTermBits& known : kTerms) {
        if (strcasecmp(known.mText, term) != 0) continue;
        cell.mRequired |= known.mBits[negated ? 2 : 0];
        cell.mForbidden |= known.mBits[negated ? 3 : 1];
        return;
    }
}

// Splits at slashes and trims each term. "#1/~B/O" gives label 0x1 and required bits 0x1000 + 0x10
// = 0x1010. Empty text passes through the loop once with an empty term and yields a cell without
// conditions.
TPatternCell ParseCell(const std::string& text) {
    TPatternCell cell;
    size_t start = 0;
    for (;;) {
        size_t slash = text.find('/', start);
        std::string term = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        size_t first = term.find_first_not_of(" \t\r\n");
        size_t last = term.find_last_not_of(" \t\r\n");
        term = first == std::string::npos ? std::string() : term.substr(first, last - first + 1);
        AddTerm(cell, term.c_str());
        if (slash == std::string::npos) return cell;
        start = slash + 1;
    }
}

} // namespace

int PatternMatchMode = 2;

TResourceFactory* TPatternSet::mFactory = &gPatternSetFactory;

// "Cave" and "Cave.pat" give the same ID, so files may name a set either way.
uint32_t PatternNameToID(const char* name) {
    if (EndsWithPat(name)) return TResource::StrToID(name);
    TPatternString withExtension(name);
    withExtension.Append(".pat");
    return TResource::StrToID(withExtension.GetData());
}

// For a pure yaw turn w is the cosine of half the angle: 1 for none, about 0.707 for a quarter, 0
// for a half and about -0.707 for three quarters. The sign matters, since it is all that tells
// step 1 from step 3. The thresholds leave room for rounding around each value.
int QuaternionToRotationStep(float w) {
    if (w > 0.9f) return 0;
    if (w < -0.1f) return 3;
    if (w > 0.1f) return 1;
    return 2;
}

// --- TTilePattern ---

TTilePattern::TTilePattern(TPatternSet* owner, int width, int height)
    : mWidth(width), mHeight(height), mMinColumn(0), mMinRow(0), mMaxColumn(-1), mMaxRow(-1), mOwner(owner),
      mCells(size_t(std::max(width, 0) * std::max(height, 0))) {}

void TTilePattern::GetExtents(int& minColumn, int& maxColumn, int& minRow, int& maxRow) const {
    minColumn = mMinColumn;
    maxColumn = mMaxColumn;
    minRow = mMinRow;
    maxRow = mMaxRow;
}

// The second modulo keeps the index valid for negative coordinates: with three results, column -3
// and row 1 sum to -2, the remainder is -2, and adding 3 gives index 1. Returns 0 when the pattern
// has no results.
uint32_t TTilePattern::GetResultForTile(int column, int row) const {
    if (mResults.empty()) return 0;
    int count = static_cast<int>(mResults.size());
    return mResults[size_t(((column + row) % count + count) % count)];
}

// Column and row count cells of the pattern, not grid tiles. Positions outside the pattern and a
// null tile are ignored, so callers may pass a border cell.
void TTilePattern::AddCellRequirements(int column, int row, TGridTile* tile) const {
    if (column < 0 || row < 0 || column >= mWidth || row >= mHeight || !tile) return;
    tile->mFlags |= Cell(column, row).mRequired;
}

// Forbidding the bits a result itself brings keeps a cell from matching where such a piece already
// stands. The wall overlay bit depends on the turn: 0x800000 for rotation 0 up to 0x4000000 for
// rotation 3.
void TTilePattern::ApplyResultBits(bool add, const TEntSceneryDescription* description) {
    for (TPatternCell& cell : mCells) {
        if (!cell.IsResultCell()) continue;
        if (add) {
            cell.mForbidden |= (description ? description->GetDescriptionTileBits() : 0u) | (mOverlay ? 2u : 1u);
            if (description && description->mIsWallOverlay) cell.mForbidden |= 0x800000u << mRotation;
        } else {
            // Removal ignores the description and clears a fixed set of bits, 0x078007C3: the base
            // and overlay bits, the four wall overlay bits and 0x7C0.
            cell.mForbidden &= 0xF87FF83Cu;
        }
    }
}

// Starts from an inverted range, so a pattern without labelled cells ends with minimum above
// maximum, which is what HasLabelledCells tests.
void TTilePattern::ComputeExtents() {
    mResultCount = static_cast<int>(mResults.size());
    mMinColumn = mMinRow = 2147483647;
    mMaxColumn = mMaxRow = -2147483647;
    mUsesTA = mUsesTB = mUsesRA = mUsesRB = false;
    for (int row = 0; row < mHeight; ++row)
        for (int column = 0; column < mWidth; ++column) {
            TPatternCell& cell = Cell(column, row);
            if (cell.IsLabelled()) {
                mMinColumn = std::min(mMinColumn, column);
                mMaxColumn = std::max(mMaxColumn, column);
                mMinRow = std::min(mMinRow, row);
                mMaxRow = std::max(mMaxRow, row);
                // A set that is only outdoor requires 0x10 under its labelled cells, one that is
                // only indoor forbids it, and one that is both leaves the bit open. The bits are
                // only added here, so the owner's indoor and outdoor flags must be settled first.
                if (!mOwner->IsIndoorTileSet()) cell.mRequired |= 0x10u;
                if (!mOwner->IsOutdoorTileSet()) cell.mForbidden |= 0x10u;
            }
            // Every cell counts here, labelled or not, and a negated term counts as much as a
            // plain one.
            uint32_t both = cell.mRequired | cell.mForbidden;
            mUsesTA |= (both & 0x40000u) != 0;
            mUsesTB |= (both & 0x80000u) != 0;
            mUsesRA |= (both & 0x100000u) != 0;
            mUsesRB |= (both & 0x200000u) != 0;
        }
}

// The caller owns the copy. Copying the whole pattern first brings along results, index and tile
// sets; the cell count stays the same because width and height only trade places. Each source cell
// maps to a different target, so every copied cell is overwritten.
TTilePattern* TTilePattern::MakeRotatedCopy(int rotation) const {
    bool swap = rotation == 1 || rotation == 3;
    TTilePattern* copy = new TTilePattern(*this);
    copy->mWidth = swap ? mHeight : mWidth;
    copy->mHeight = swap ? mWidth : mHeight;
    copy->mRotation = rotation;
    for (int row = 0; row < mHeight; ++row)
        for (int column = 0; column < mWidth; ++column) {
            int c = column, r = row;
            switch (rotation) {
            // In a pattern 3 wide and 2 high, cell (2, 0) moves to (0, 0) and cell (0, 1) to (1,
            // 2), the last cell of the copy, which is 2 wide.
            case 1: c = row, r = mWidth - 1 - column; break;
            case 2: c = mWidth - 1 - column, r = mHeight - 1 - row; break;
            default: c = mHeight - 1 - row, r = column; break;
            }
            TPatternCell cell = Cell(column, row);
            // The wall overlay bit names a direction, so it has to turn with the pattern: rotation
            // 2 moves 0x800000 to 0x2000000. This expects the source to be unrotated, with its
            // result bits already applied.
            if (cell.IsResultCell() && (cell.mForbidden & 0x800000u)) {
                cell.mForbidden &= ~0x800000u;
                cell.mForbidden |= 0x800000u << rotation;
            }
            copy->mCells[size_t(c + r * copy->mWidth)] = cell;
        }
    return copy;
}

// --- TPatternSet: reading ---

struct TPatternSet::TPending {
    // These fields hold for the next pattern only; ReadPattern resets them whether it keeps or
    // skips that pattern.
    int mRotationMode = RotateAll;
    bool mWallOverlay = false;
    bool mAllowDuplicates = false;
    uint32_t mTileSetA = 0;
    uint32_t mTileSetB = 0;
    TEntSceneryDescription* mConstructedFrom = nullptr;
};

// One per ReadAscii call: an included file numbers its own patterns from 1, and modifiers standing
// before the include line do not reach its patterns.
struct TPatternSet::TReadState {
    int mIndex = 1;
    std::vector<TEntSceneryDescription*> mFloorCandidates;
    TPending mPending;
};

TPatternSet::~TPatternSet() {
    for (auto it = mPatterns.rbegin(); it != mPatterns.rend(); ++it) delete *it;
}

TResourceFactory* TPatternSet::GetFactory() { return mFactory; }

// Every damage is reported, but only the first is kept, since later ones often follow from it.
void TPatternSet::NoteDamage(const char* what) {
    ReportKeywordError("%s", what);
    if (!mDamage.IsEmpty()) return;
    char text[1024];
    std::snprintf(text, sizeof text, "Error in %s at line %d: %s", GetKeywordFileName(), GetKeywordLineNumber(), what);
    mDamage = text;
}

// The tag serves as the name until a "Name" line replaces it; the ID stays that of the tag.
void TPatternSet::SetTag(const char* tag) {
    mTag = tag;
    mName = tag;
    mOwnID = TResource::StrToID(tag);
}

// Succeeds even when the file is null or cannot be opened, so callers learn of damaged text from
// GetDamage, not from the result. Seeding mReading with the set's own tag is what catches a file
// that includes itself.
TError TPatternSet::LoadAscii(TFileObj* file) {
    SetTag(GetTag().GetData());
    TAsciiInFilter filter;
    if (file && filter.Open(file)) {
        ResetKeywordLine();
        mReading.assign(1, mTag);
        ReadAscii(&filter);
        // The writer ends every line: a last line without its end was cut.
        if (!KeywordLineHadLineEnd()) NoteDamage("the last line has no line end: the file was cut");
        mReading.clear();
        filter.CloseLayer();
    }
    // Defines outlive each nested ReadAscii so that an including file can use those of an included
    // one; they go only when the outermost read is over.
    ClearDefines();
    return TError(kErrOk);
}

bool TPatternSet::IsFriend(uint32_t id) const {
    return std::find(mFriends.begin(), mFriends.end(), id) != mFriends.end();
}

bool TPatternSet::IsListFriend(uint32_t id) const {
    return std::find(mListFriends.begin(), mListFriends.end(), id) != mListFriends.end();
}

// Replaces the text only when the whole of it matches a define, ignoring case. The first define of
// a name wins, and its value is not looked up again.
TPatternString TPatternSet::Substitute(const TPatternString& text) const {
    for (const TDefine& define : mDefines)
        if (strcasecmp(define.mName.GetData(), text.GetData()) == 0) return define.mValue;
    return text;
}

// The last word is the value and all before it is the name: "Big Room 0x12" defines "Big Room" as
// "0x12". Blank text defines nothing.
void TPatternSet::AddDefine(const TPatternString& value) {
    std::string text(value.GetData());
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return;
    size_t start = text.find_last_of(" \t\r\n", end);
    start = start == std::string::npos ? 0 : start + 1;
    TDefine define;
    define.mValue = text.substr(start, end + 1 - start).c_str();
    // The name is the text before the value, less the one separator.
    define.mName = text.substr(0, start > 0 ? start - 1 : 0).c_str();
    mDefines.push_back(define);
}

namespace {

// Reads under way, an "#include" counting as one more.
int gReadsUnderWay = 0;

// Counts through its lifetime, so every way out of a read lowers the counter again. Copying is
// barred because a copy would lower it without having raised it.
struct TReadUnderWay {
    TReadUnderWay() { ++gReadsUnderWay; }
    ~TReadUnderWay() { --gReadsUnderWay; }
    TReadUnderWay(const TReadUnderWay&) = delete;
    TReadUnderWay& operator=(const TReadUnderWay&) = delete;
};

} // namespace

bool IsPatternSetBeingRead() { return gReadsUnderWay > 0; }

TError TPatternSet::ReadAscii(TAsciiInFilter* filter) {
    TReadUnderWay underWay;
    TReadState state;
    for (;;) {
        // The result is the keyword's position in this list and must agree with the case numbers
        // below. A new keyword goes at the end, with the count of 19 raised and a case added.
        int keyword =
            MatchKeyword(filter, 19, "TilePattern", "OverlayPattern", "//", "Name", "IsTileSetIndifferent",
                         "IsIndoorTileSet", "IsOutdoorTileSet", "FullRotationSymmetry", "LimitedRotationSymmetry",
                         "FriendTileSet", "IsWallOverlay", "DefineTileSetA", "DefineTileSetB", "#include", "#define",
                         "ConstructedFrom", "BestFriendTileSet", "ListFriendTileSet", "AllowDuplicates");
        // A negative result means either the end of the text or an unknown line; only the latter
        // is damage. Both leave the loop, and EndRead still completes the patterns read so far.
        if (keyword < 0) {
            if (!KeywordAtEndOfInput()) {
                char what[256];
                std::snprintf(what, sizeof what, "\"%.100s\" is no line of a pattern file", GetKeywordText());
                NoteDamage(what);
            }
            break;
        }
        TPatternString value = Trimmed(GetKeywordLine().ReadValue());
        switch (keyword) {
        case 0: ReadPattern(filter, state, false); break;
        case 1: ReadPattern(filter, state, true); break;
        case 2: break;
        case 3: mName = value; break;
        case 4: mIndifferent = true; break;
        case 5: mIndoor = true; break;
        case 6: mOutdoor = true; break;
        case 7: state.mPending.mRotationMode = RotateNone; break;
        case 8: state.mPending.mRotationMode = RotateLimited; break;
        case 9: mFriends.push_back(PatternNameToID(Substitute(value).GetData())); break;
        case 10: state.mPending.mWallOverlay = true; break;
        case 11: state.mPending.mTileSetA = PatternNameToID(Substitute(value).GetData()); break;
        case 12: state.mPending.mTileSetB = PatternNameToID(Substitute(value).GetData()); break;
        case 13: Include(value); break;
        case 14: AddDefine(value); break;
        case 15: {
            // An ID of 0 clears a floor named by an earlier line for the same pattern.
            uint32_t id = 0;
            Substitute(value).ReadNextNumber(&id, nullptr, 0);
            state.mPending.mConstructedFrom = id ? FindSceneryDescription(id) : nullptr;
            break;
        }
        case 16: {
            uint32_t id = PatternNameToID(Substitute(value).GetData());
            // A best friend is entered in both lists, so IsFriend is true for it as well.
            mFriends.push_back(id);
            mBestFriends.push_back(id);
            break;
        }
        case 17: mListFriends.push_back(PatternNameToID(Substitute(value).GetData())); break;
        case 18: state.mPending.mAllowDuplicates = true; break;
        }
    }
    EndRead(state);
    return TError(kErrOk);
}

// The line holds width, height and, after a gap, the result list. Substitution takes that list as
// a whole, so a define may stand for several IDs but not for one entry among others.
void TPatternSet::ReadPattern(TAsciiInFilter* filter, TReadState& state, bool overlay) {
    const TKeywordString& line = GetKeywordLine();
    int width = 0, height = 0, next = 0;
    line.ReadNextNumber(&width, &next, 0);
    line.ReadNextNumber(&height, &next, next);
    // The gap after the height is five characters; the limit keeps the start inside the line when
    // the line is shorter.
    int resultStart = std::min(next + 5, static_cast<int>(line.GetLength()));
    TPatternString resultText = Substitute(Trimmed(TPatternString(line.GetData() + resultStart)));

    bool numbered = std::isdigit(static_cast<unsigned char>(resultText.GetCharacter(0))) != 0;
    bool sized = width > 0 && height > 0 && width <= kMaxPatternSize && height <= kMaxPatternSize;
    if (!numbered || !sized) {
        if (numbered)
            ReportKeywordError("a pattern of %d by %d cells is skipped (1 to %d cells a side)", width, height,
                               kMaxPatternSize);
        // The cell rows of a skipped pattern must still be consumed, or ReadAscii would take the
        // first of them for an unknown line and stop. A negative height consumes none.
        for (int row = 0; row < std::min(height, kMaxPatternSize); ++row)
            if (!ReadKeywordLine(filter)) {
                NoteDamage("the file ends inside a pattern");
                break;
            }
        state.mPending = TPending();
        return;
    }

    TTilePattern* pattern = new TTilePattern(this, width, height);
    mLargestPatternSize = std::max({mLargestPatternSize, width, height});
    // Collects the IDs between commas: "12,15,20" gives three results. An entry without a number
    // adds nothing, and the search goes on at the next comma.
    for (int position = 0;;) {
        uint32_t id = 0;
        int after = position;
        if (resultText.ReadNextNumber(&id, &after, position)) pattern->mResults.push_back(id);
        int comma = resultText.FindSubstring(",", after);
        if (comma < 0) break;
        position = comma + 1;
    }
    // Skipped patterns use up no number, while object patterns do, although ApplyResultFacts then
    // sets their index to 0.
    pattern->mIndex = state.mIndex++;
    pattern->mOverlay = overlay;
    pattern->mTileSetA = state.mPending.mTileSetA;
    pattern->mTileSetB = state.mPending.mTileSetB;
    pattern->mAllowDuplicates = state.mPending.mAllowDuplicates;
    // Order matters from here: the facts need the labels from the cells, and the rotated copies
    // need the index, special flag and forbidden bits that the facts set.
    ReadCells(filter, pattern);
    mPatterns.push_back(pattern);
    ApplyResultFacts(pattern, state);
    AddRotatedCopies(pattern, state.mPending.mRotationMode);
    state.mPending = TPending();
}

// Cells a row does not supply stay without conditions, and surplus ones are ignored. When the text
// ends early the pattern is kept with the rows it got.
void TPatternSet::ReadCells(TAsciiInFilter* filter, TTilePattern* pattern) {
    for (int row = 0; row < pattern->mHeight; ++row) {
        if (!ReadKeywordLine(filter)) {
            NoteDamage("the file ends inside a pattern");
            break;
        }
        std::string text(GetKeywordText());
        size_t start = 0;
        // After a trailing comma, start equals the text length, which substr accepts and which
        // gives an empty cell; anything beyond would make substr throw.
        for (int column = 0; column < pattern->mWidth && start <= text.size(); ++column) {
            size_t comma = text.find(',', start);
            pattern->Cell(column, row) =
                ParseCell(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
}

void TPatternSet::ApplyResultFacts(TTilePattern* pattern, TReadState& state) {
    uint32_t resultRequired = 0;
    // Gathers the required bits of all result cells, so one cell asking for a wall bit is enough
    // to mark every result as having that wall.
    for (const TPatternCell& cell : pattern->mCells)
        if (cell.IsResultCell()) resultRequired |= cell.mRequired;

    for (uint32_t id : pattern->mResults) {
        // A result that names no scenery description keeps its ID in the
        // pattern but teaches nothing.
        TEntSceneryDescription* d = FindSceneryDescription(id);
        if (!d) continue;
        d->SetPatternSet(this);
        bool isObject = d->IsOfType(6);
        // A single-cell base pattern whose result is no object counts as a floor; EndRead later
        // links other pieces to it. If several qualify as the default floor, the last one read
        // stays.
        if (pattern->mWidth == 1 && pattern->mHeight == 1 && !pattern->mOverlay && !isObject) {
            state.mFloorCandidates.push_back(d);
            if (!d->mCanBeMined && d->GetObjectName().FindSubstring("floor", 0, false) >= 0) mDefaultFloor = d;
        }
        if (resultRequired & 0x10000u) d->mHasInternalWalls = true;
        if (resultRequired & 0x20000u) d->mHasExternalWalls = true;
        if (resultRequired & 0x10u) mOutdoor = true;
        // Must precede ApplyResultBits, which reads this flag to decide on the wall overlay bit.
        if (state.mPending.mWallOverlay) d->mIsWallOverlay = true;
        // Runs after the outdoor test so that a set whose first known result requires 0x10 is not
        // marked indoor too.
        if (!mIndoor && !mOutdoor) mIndoor = true;
        pattern->ApplyResultBits(true, d);
        if (isObject) {
            pattern->mIndex = 0;
            if (!pattern->mOverlay && !d->IsOfType(5) && !d->IsOfType(9)) d->mUseRoomTileSetForBaseTiles = true;
        }
        if (state.mPending.mConstructedFrom) d->SetConstructedFrom(state.mPending.mConstructedFrom);
        pattern->mSpecial = d->mIsSpecial;
    }
}

// Leaves one, two or four patterns in the list for each one read, the original included.
void TPatternSet::AddRotatedCopies(TTilePattern* pattern, int mode) {
    if (mode == RotateNone) return;
    mPatterns.push_back(pattern->MakeRotatedCopy(1));
    if (mode == RotateLimited) return;
    mPatterns.push_back(pattern->MakeRotatedCopy(2));
    mPatterns.push_back(pattern->MakeRotatedCopy(3));
}

void TPatternSet::EndRead(TReadState& state) {
    // Waits until the lines are read because indoor and outdoor lines, and the results themselves,
    // can still change the set's flags after a pattern was read.
    for (TTilePattern* pattern : mPatterns) pattern->ComputeExtents();
    // Links each non-overlay result to a floor that agrees with it in walkability, ghost
    // walkability, mining and both wall flags. It must follow the whole read, since later patterns
    // may still set wall flags on the same description.
    for (TEntSceneryDescription* floor : state.mFloorCandidates)
        for (TTilePattern* pattern : mPatterns) {
            if (pattern->mOverlay) continue;
            for (uint32_t id : pattern->mResults) {
                TEntSceneryDescription* b = FindSceneryDescription(id);
                if (!b) continue;
                if (b->mIsWalkable == floor->mIsWalkable && b->mIsGhostWalkable == floor->mIsGhostWalkable &&
                    b->mCanBeMined == floor->mCanBeMined && b->mHasExternalWalls == floor->mHasExternalWalls &&
                    b->mHasInternalWalls == floor->mHasInternalWalls)
                    b->SetConstructedFrom(floor);
            }
        }
}

void TPatternSet::Include(const TPatternString& name) {
    // The outermost file counts too: with its tag in mReading, seven nested includes fit and an
    // eighth is refused.
    if (static_cast<int>(mReading.size()) >= kMaxPatternIncludeDepth) {
        ReportKeywordError("\"#include %s\" nests deeper than %d files and is skipped", name.GetData(),
                           kMaxPatternIncludeDepth);
        return;
    }
    // Only files still open are compared, so including the same file twice in a row is allowed.
    for (const TPatternString& open : mReading)
        if (strcasecmp(open.GetData(), name.GetData()) == 0) {
            ReportKeywordError("\"#include %s\" includes a file that is being read and is skipped", name.GetData());
            return;
        }
    TResourceManager_I::TName path;
    TResourceStorage_I* source = nullptr;
    GetResourceManager().GetResourceFile(path, TResourceManager_I::TName(name.GetData()), &source);
    // An include that cannot be found is passed over without a report or damage.
    if (!source) return;
    TFileObj* file = source->OpenFile(path, 2);
    if (!file) return;
    TAsciiInFilter filter;
    if (file->IsOpen() && filter.Open(file)) {
        mReading.push_back(name);
        ReadAscii(&filter);
        mReading.pop_back();
        filter.CloseLayer();
    }
    // Reached even when the file did not open properly, so the storage that handed it out gets it
    // back in each case.
    source->CloseFile(file);
}

TTilePattern* TPatternSet::FindPattern(int rotation) const {
    // A list of two is taken as a pattern and its quarter turn, so a half turn falls back to
    // rotation 0 and three quarters to rotation 1.
    if (mPatterns.size() == 2 && rotation >= 2) rotation -= 2;
    for (TTilePattern* pattern : mPatterns)
        if (pattern->mRotation == rotation) return pattern;
    return nullptr;
}

// --- The registry of all sets ---

namespace {

// Null means not collected yet; an empty list means collected with nothing found.
std::vector<TPatternSet*>* gAllPatternSets = nullptr;

// Works in two passes: Visit only notes names, and Collect loads them afterwards, so no resource
// is fetched while a bank is being walked.
class TPatternSetCollector : public TResourceBankVisitor {
public:
    explicit TPatternSetCollector(std::vector<TPatternSet*>& sets) : mSets(sets) {}
    bool Visit(TResourceBank_I*, TResourceBankEntry_I* entry, TResource*) override {
        mNames.push_back(entry->GetName());
        return true;
    }
    void Collect() {
        for (const TPatternString& name : mNames) {
            if (!EndsWithPat(name.GetData())) continue;
            TResource* resource = GetResourceManager().GetResource(name.GetData(), 0);
            TPatternSet* set = dynamic_cast<TPatternSet*>(resource);
            if (!set) {
                if (resource) resource->ReleaseRef();
                continue;
            }
            // The same name in two banks can yield the same set again. The extra reference is
            // dropped at once, so the list holds exactly one per set, as ReleaseAllPatternSets
            // expects.
            if (std::find(mSets.begin(), mSets.end(), set) != mSets.end())
                set->ReleaseRef();
            else
                mSets.push_back(set);
        }
    }

private:
    std::vector<TPatternSet*>& mSets;
    std::vector<TPatternString> mNames;
};

} // namespace

const std::vector<TPatternSet*>& GetAllPatternSets() {
    if (!gAllPatternSets) {
        // The list is published before it is filled, so a call made while the sets load gets the
        // partial list instead of starting a second collection.
        gAllPatternSets = new std::vector<TPatternSet*>;
        TPatternSetCollector collector(*gAllPatternSets);
        TResourceManager_I& manager = GetResourceManager();
        for (int i = 0; i < manager.GetNumBanks(); ++i)
            if (TResourceBank_I* bank = manager.GetBankByIndex(i)) bank->ForEachEntry(collector);
        collector.Collect();
    }
    return *gAllPatternSets;
}

// Ends the life of the list that GetAllPatternSets returned, so references to it must not be kept
// past this call. The null pointer lets a later call collect afresh.
void ReleaseAllPatternSets() {
    if (!gAllPatternSets) return;
    for (TPatternSet* set : *gAllPatternSets) set->ReleaseRef();
    delete gAllPatternSets;
    gAllPatternSets = nullptr;
}
