// The text model of TTextEdit: the lines of tokens, the insertion point,
// setting and reading the text, the editing operations and re-wrapping.
#include <algorithm>
#include <climits>

#include "Middleware/TarnGraphics/Font.h"
#include "TarnBase/General/Strings/EncodingManager.h"
#include "TarnGUI/Controls/TextEdit.h"

namespace {

constexpr char16_t kLineFeed = 10;
constexpr char16_t kReturn = 13;
constexpr char16_t kSpace = 32;
// Larger than any position in a line, so PlaceInsertionPointInLine walks on until it meets what
// ends the line.
constexpr int kEndOfLine = INT_MAX;
// Where a text set with the cursor at its end puts it: past any first line.
constexpr int kEndOfFirstLine = 666666;

} // namespace

// --- Lines ---

int TTextEdit::LineIndex(const TTextEditLine* line) const {
    // A line that is not in the text, null included, gives -1. InsertLineAfter adds one to the
    // result, so such a line would put the new one at the front.
    auto found = std::find(mText.begin(), mText.end(), line);
    return found == mText.end() ? -1 : static_cast<int>(found - mText.begin());
}

// Null outside the text, so callers can ask for the line before the first or after the last and
// test only the pointer.
TTextEditLine* TTextEdit::LineAt(int index) const {
    return index >= 0 && index < GetNumLines() ? mText[static_cast<size_t>(index)] : nullptr;
}

// Tokens do not know their line, so this searches the whole text. A token taken out of its line,
// or null, gives null.
TTextEditLine* TTextEdit::LineOf(const TTextEditToken* token) const {
    for (TTextEditLine* line : mText)
        if (token && line->IndexOf(token) >= 0) return line;
    return nullptr;
}

// The new line is empty. The caller has to put a token in it or remove it again, since the text is
// meant to hold no empty lines between edits.
TTextEditLine* TTextEdit::InsertLineAfter(TTextEditLine* line) {
    auto* fresh = new TTextEditLine;
    mText.insert(mText.begin() + (LineIndex(line) + 1), fresh);
    return fresh;
}

// Destroys the tokens still in the line as well. The insertion point may still name the line
// afterwards, so callers refresh it with UpdateCursorLines or place it anew.
void TTextEdit::RemoveLine(TTextEditLine* line) {
    mText.erase(std::remove(mText.begin(), mText.end(), line), mText.end());
    delete line;
}

void TTextEdit::DeleteText() {
    for (TTextEditLine* line : mText) delete line;
    mText.clear();
}

// Words and the spaces before them; spaces after the last word do not count.
float TTextEdit::LineWidth(const TTextEditLine* line) const {
    float width = 0.0f;
    float spaces = 0.0f;
    for (const TTextEditToken* token : line->mTokens) {
        if (token->IsSpaces()) spaces += static_cast<float>(token->mCount) * mSpaceWidth;
        if (!token->IsWord()) continue;
        // Spaces count once a word follows them: a word of 30, a space of 5, a word of 20 and a
        // last space give 55, not 60.
        width += spaces + token->mWidth;
        spaces = 0.0f;
    }
    return width;
}

TUnicodeString TTextEdit::GetLineText(int index) const {
    std::u16string text;
    if (const TTextEditLine* line = LineAt(index))
        for (const TTextEditToken* token : line->mTokens) {
            if (token->IsWord()) text.append(token->GetCharacters(), static_cast<size_t>(token->Length()));
            if (token->IsSpaces()) text.append(static_cast<size_t>(token->mCount), kSpace);
            if (token->IsLineBreak()) text.push_back(kLineFeed);
        }
    return TUnicodeString(text.c_str());
}

// --- Setting and reading the text ---

void TTextEdit::ClearTextBuffer() {
    // Even an empty text has one line with the start and end markers. Other methods use
    // mText.front() and mText.back() unchecked and take the last token to be the end marker, so
    // they depend on this having run.
    DeleteText();
    auto* line = new TTextEditLine;
    line->Append(new TTextEditToken(TTextEditToken::Marker));
    line->Append(new TTextEditToken(TTextEditToken::Marker));
    mText.push_back(line);
    // Only after the line is in mText: placing the cursor looks up its lines there.
    PlaceBetween(line->First(), line->Last());
    mColumn.mValid = false;
    mCharCount = 0;
}

void TTextEdit::SetString(const TText& text, bool cursorToEnd) { SetString(TUnicodeString(text), cursorToEnd); }

void TTextEdit::SetString(const TUnicodeString& text, bool cursorToEnd) {
    ClearTextBuffer();
    AppendToTextBuffer(text.GetData(), text.GetLength(), cursorToEnd);
}

// Writes at most count characters and no terminator. Only break tokens give a line feed, so lines
// made by wrapping leave no trace in the result.
int TTextEdit::GetTextBuffer(char16_t* buffer, int count) const {
    int written = 0;
    auto put = [&](char16_t c) {
        if (written < count) buffer[written++] = c;
    };
    for (const TTextEditLine* line : mText)
        for (const TTextEditToken* token : line->mTokens) {
            for (int i = 0; token->IsWord() && i < token->Length(); ++i) put(token->GetCharacters()[i]);
            for (int i = 0; token->IsSpaces() && i < token->mCount; ++i) put(kSpace);
            if (token->IsLineBreak()) put(kLineFeed);
        }
    return written;
}

void TTextEdit::GetString(TUnicodeString& out) {
    // After a text is set, mCharCount may exceed what is stored, as dropped characters were
    // counted too: "a", two spaces, "b" and a return count 5 but write 3. The buffer is made for
    // the count and then cut to what was written.
    std::u16string buffer(static_cast<size_t>(std::max(mCharCount, 0)), u'\0');
    buffer.resize(static_cast<size_t>(GetTextBuffer(buffer.data(), static_cast<int>(buffer.size()))));
    out = TUnicodeString(buffer.c_str());
}

void TTextEdit::GetString(TText& out) {
    TUnicodeString text;
    GetString(text);
    out = text.GetLength() ? GetEncodingManager().FromUnicode(text) : TText();
}

// Carriage returns are dropped and a run of spaces becomes one space; the
// count grows by every character given.
void TTextEdit::AppendToTextBuffer(const char16_t* characters, int count, bool cursorToEnd) {
    if (!characters || count <= 0) return;
    // Remembered because the loop moves line on to the lines it adds, while re-wrapping has to
    // start where the new text began.
    TTextEditLine* lastBefore = mText.back();
    TTextEditLine* line = lastBefore;
    TTextEditToken* endMarker = line->Last();
    // The end marker is taken out, not destroyed, and goes back after the loop, so it stays the
    // last token of the last line.
    line->Remove(endMarker);
    // Each branch moves i past what it used. "ab", two spaces, "c", a line feed and "d" become
    // word, run of one space, word and break on one line, then a word on the next.
    for (int i = 0; i < count;) {
        const char16_t c = characters[i];
        if (c == kReturn) {
            ++i;
        } else if (c == kLineFeed) {
            line->Append(new TTextEditToken(TTextEditToken::LineBreak));
            line = InsertLineAfter(line);
            ++i;
        } else if (c == kSpace) {
            line->Append(new TTextEditToken(TTextEditToken::Spaces, 1));
            while (i < count && characters[i] == kSpace) ++i;
        } else {
            const int start = i;
            while (i < count && characters[i] != kSpace && characters[i] != kLineFeed && characters[i] != kReturn) ++i;
            auto* word = new TTextEditToken(characters + start, i - start);
            // The width is 0 until the word is measured, and the wrap test below depends on it.
            Remesh(word);
            line->Append(word);
            // A word alone on its line stays: re-wrapping splits it.
            const bool afterWords = LineWidth(line) > word->mWidth;
            // With an area of 100, a line of 80, a space of 5 and a word of 30 make 115, so the
            // word opens a new line. The space stays behind at the end of the old line, where it
            // adds no width.
            if (Wraps() && afterWords && LineWidth(line) > mAreaWidth) {
                line->Remove(word);
                line = InsertLineAfter(line);
                line->Append(word);
            }
        }
    }
    line->Append(endMarker);
    // The cursor goes into the first line even when the text has several. It is tied to tokens,
    // not to a line number, so the re-wrap that follows carries it along.
    PlaceInsertionPointInLine(mText.front(), cursorToEnd ? kEndOfFirstLine : 0);
    // Re-wraps to the end, since the added text may hold several paragraphs and stopping at the
    // first break would leave the others as they are.
    ReformatFromHereOnwards(lastBefore, true);
    mColumn.mValid = false;
    mCharCount += count;
}

void TTextEdit::EndOfLine() { PlaceInsertionPointInLine(mText.front(), kEndOfLine); }

// --- The insertion point ---

void TTextEdit::PlaceBetween(TTextEditToken* left, TTextEditToken* right) {
    mInsertion.mBetween = 1;
    mInsertion.mLeftToken = left;
    mInsertion.mRightToken = right;
    mInsertion.mOffset = 0;
    UpdateCursorLines();
}

// Both token fields name the same token. Callers pass an offset from 1 to Length() - 1; a cursor
// at either edge is placed between tokens instead, and the editing methods rely on that.
void TTextEdit::PlaceInside(TTextEditToken* token, int offset) {
    mInsertion.mBetween = 0;
    mInsertion.mLeftToken = token;
    mInsertion.mRightToken = token;
    mInsertion.mOffset = offset;
    UpdateCursorLines();
}

// The lines are cached here, so this has to run after tokens change lines or a line is removed.
// Without a right token, at the end of the text, the left line serves for both.
void TTextEdit::UpdateCursorLines() {
    mInsertion.mLeftLine = LineOf(mInsertion.mLeftToken);
    mInsertion.mRightLine = mInsertion.mRightToken ? LineOf(mInsertion.mRightToken) : mInsertion.mLeftLine;
}

// Between the last token of one line and the first of the next, the cursor counts as being on the
// lower line.
TTextEditLine* TTextEdit::CursorLine() const {
    TTextEditLine* line = mInsertion.mBetween ? mInsertion.mRightLine : mInsertion.mLeftLine;
    return line ? line : mInsertion.mLeftLine;
}

void TTextEdit::PlaceInsertionPointLeftOfToken(TTextEditToken* token) {
    TTextEditLine* line = LineOf(token);
    const int index = line ? line->IndexOf(token) : -1;
    if (index > 0) {
        // The first token of a line has the last token of the line before as its left neighbour.
        // If there is no such line, or the token is in no line, the cursor stays where it is.
        PlaceBetween(line->GetToken(index - 1), token);
    } else if (TTextEditLine* previous = LineAt(LineIndex(line) - 1)) {
        PlaceBetween(previous->Last(), token);
    }
}

void TTextEdit::PlaceInsertionPointRightOfToken(TTextEditToken* token) {
    TTextEditLine* line = LineOf(token);
    if (!line) return;
    const int index = line->IndexOf(token);
    if (index + 1 < line->GetCount()) {
        PlaceBetween(token, line->GetToken(index + 1));
    } else {
        TTextEditLine* next = LineAt(LineIndex(line) + 1);
        PlaceBetween(token, next ? next->First() : nullptr);
    }
}

// Finds the token by taking each length off the position. In "ab", a space and "cde", position 4
// leaves 2 after the word and 1 after the space, so the cursor goes inside "cde" at offset 1.
// Breaks and markers have length 0 and stop the walk, as do spaces that end the line, so a
// position too far right ends up before them.
void TTextEdit::PlaceInsertionPointInLine(TTextEditLine* line, int position) {
    if (!line || line->IsEmpty()) return;
    const bool first = line == mText.front();
    for (int i = 0; i < line->GetCount(); ++i) {
        TTextEditToken* token = line->GetToken(i);
        // The start marker is passed over, or the cursor would land to its left, outside the text.
        if (first && i == 0 && token->IsMarker()) continue;
        // A space run is line-ending when only a break or the end marker follows.
        const bool endingSpaces = token->IsSpaces() && (i + 1 == line->GetCount() || !line->GetToken(i + 1)->IsWord());
        if (token->IsLineBreak() || token->IsMarker() || endingSpaces) {
            PlaceInsertionPointLeftOfToken(token);
            return;
        }
        if (token->Length() > position) {
            if (position == 0)
                PlaceInsertionPointLeftOfToken(token);
            else
                PlaceInside(token, position);
            return;
        }
        position -= token->Length();
    }
    // Reached, for example, when a wrapped line ends with a word and the position is at or past
    // its end.
    PlaceInsertionPointRightOfToken(line->Last());
}

int TTextEdit::GetCurrentPosInLine() const {
    const TTextEditLine* line = CursorLine();
    if (!line) return 0;
    // The count stops at the token that follows the cursor, or at the one it is inside, whose
    // offset is then added. For offset 1 in "cde" after "ab" and a space this gives 2 + 1 + 1 = 4,
    // the position PlaceInsertionPointInLine would take.
    const TTextEditToken* at = mInsertion.mBetween ? mInsertion.mRightToken : mInsertion.mLeftToken;
    int position = 0;
    for (const TTextEditToken* token : line->mTokens) {
        if (token == at) break;
        position += token->Length();
    }
    return position + (mInsertion.mBetween ? 0 : mInsertion.mOffset);
}

// Measured along the left token's line, so a cursor between two lines gets the end of the upper
// one, unlike CursorLine. The left token is added whole and the part after the cursor taken off:
// four spaces of 5 with the cursor at 1 give 20 - 15 = 5.
float TTextEdit::GetCurrentInsertionPointOffset() const {
    const TTextEditLine* line = mInsertion.mLeftLine;
    if (!line) return 0.0f;
    float offset = 0.0f;
    for (const TTextEditToken* token : line->mTokens) {
        if (token->IsWord()) offset += token->mWidth;
        if (token->IsSpaces()) offset += static_cast<float>(token->mCount) * mSpaceWidth;
        if (token == mInsertion.mLeftToken) break;
    }
    const TTextEditToken* inside = mInsertion.mLeftToken;
    if (mInsertion.mBetween || !inside) return offset;
    if (inside->IsWord() && mFont)
        offset -=
            mFont->TextWidthFloat(inside->GetCharacters() + mInsertion.mOffset, inside->Length() - mInsertion.mOffset);
    if (inside->IsSpaces()) offset -= static_cast<float>(inside->mCount - mInsertion.mOffset) * mSpaceWidth;
    return offset;
}

// --- Token surgery ---

TTextEditToken* TTextEdit::SplitToken(TTextEditToken* token, TTextEditLine* line, int offset) {
    TTextEditToken* second = nullptr;
    if (token->IsSpaces()) {
        second = new TTextEditToken(TTextEditToken::Spaces, token->mCount - offset);
        token->mCount = offset;
    } else {
        second = new TTextEditToken(token->GetCharacters() + offset, token->Length() - offset);
        token->DeleteCharacters(offset, token->Length() - offset);
        Remesh(token);
        Remesh(second);
    }
    line->Insert(line->IndexOf(token) + 1, second);
    return second;
}

// False when the word cannot lose a character and still hold one.
bool TTextEdit::SplitWordToFitOnLine(TTextEditToken* word, TTextEditLine* line) {
    const int length = word->Length();
    const float tracking = mFont ? static_cast<float>(mFont->GetTracking()) : 0.0f;
    int keep = length;
    float width = word->mWidth;
    // Drops letters from the end until the word is narrower than the area, but keeps at least one.
    // With six letters of 10, no tracking and an area of 50, the width goes from 60 to 50 to 40,
    // so four letters stay and two form the new word.
    while (keep > 1 && width >= mAreaWidth) {
        --keep;
        width -= (mFont ? static_cast<float>(mFont->GetLetterWidth(word->GetCharacters()[keep])) : 0.0f) + tracking;
    }
    if (keep == length) return false;
    auto* second = new TTextEditToken(word->GetCharacters() + keep, length - keep);
    word->DeleteCharacters(keep, length - keep);
    Remesh(word);
    Remesh(second);
    line->Insert(line->IndexOf(word) + 1, second);
    TTextEditInsertionPoint& at = mInsertion;
    // A cursor just after the word has to stay after its last letter, which is now in the second
    // part. One inside moves by offset: with four letters kept, 3 stays, 4 falls between the parts
    // and 5 becomes 1 in the second.
    if (at.mBetween && at.mLeftToken == word) {
        at.mLeftToken = second;
    } else if (!at.mBetween && at.mLeftToken == word && at.mOffset >= keep) {
        if (at.mOffset == keep)
            PlaceBetween(word, second);
        else
            PlaceInside(second, at.mOffset - keep);
    }
    UpdateCursorLines();
    return true;
}

void TTextEdit::DeleteTextEditToken(TTextEditToken* token, TTextEditLine* line, bool reflowToEnd) {
    int lineIndex = LineIndex(line);
    const int index = line->IndexOf(token);
    if (lineIndex < 0 || index < 0) return;
    line->Remove(token);
    delete token;
    TTextEditLine* previous = LineAt(lineIndex - 1);
    TTextEditLine* next = LineAt(lineIndex + 1);
    // With the token gone, its index names the one that followed it. Both neighbours may be in
    // adjoining lines, and they are found before an emptied line is removed and the indexes shift.
    TTextEditToken* left = index > 0 ? line->GetToken(index - 1) : (previous ? previous->Last() : nullptr);
    TTextEditToken* right = index < line->GetCount() ? line->GetToken(index) : (next ? next->First() : nullptr);
    if (line->IsEmpty()) RemoveLine(line);
    // Needed even if the tokens are joined below, since the insertion point may still name the
    // destroyed token.
    PlaceBetween(left, right);
    const bool bothSpaces = left && right && left->IsSpaces() && right->IsSpaces();
    const bool bothWords = left && right && left->IsWord() && right->IsWord();
    // Neighbours of one kind become one token, with the left one's content put in front of the
    // right's. Deleting the space between "ab" and "cd" gives "abcd" with the cursor inside at 2,
    // where the two met.
    if (bothSpaces || bothWords) {
        const int joined = left->Length();
        if (bothSpaces)
            right->mCount += left->mCount;
        else
            right->InsertCharacters(0, left->GetCharacters(), left->Length());
        Remesh(right);
        TTextEditLine* leftLine = LineOf(left);
        leftLine->Remove(left);
        delete left;
        if (leftLine->IsEmpty()) RemoveLine(leftLine);
        PlaceInside(right, joined);
    }
    // The line before joins in when the token began this line, unless a break
    // ends it; the merge above is re-wrapped too, since a longer word may no
    // longer fit.
    lineIndex = std::min(lineIndex, GetNumLines() - 1);
    TTextEditLine* before = LineAt(lineIndex - 1);
    if (index == 0 && before && !(before->Last() && before->Last()->IsLineBreak())) --lineIndex;
    ReformatFromHereOnwards(LineAt(std::max(lineIndex, 0)), reflowToEnd);
}

// --- Re-wrapping ---

void TTextEdit::RewrapAround(TTextEditToken* changed, bool reflowToEnd) {
    int start = LineIndex(LineOf(changed));
    const int cursor = LineIndex(CursorLine());
    // Starts at the cursor's line if that comes first, or if the changed token is in no line.
    if (start < 0 || (cursor >= 0 && cursor < start)) start = cursor;
    TTextEditLine* line = LineAt(start);
    TTextEditLine* before = LineAt(start - 1);
    // A changed token that starts its line may now fit on the line before, so wrapping begins
    // there, unless a break keeps the two apart.
    if (line && line->First() == changed && before && !(before->Last() && before->Last()->IsLineBreak())) --start;
    if (TTextEditLine* from = LineAt(std::max(start, 0))) ReformatFromHereOnwards(from, reflowToEnd);
}

void TTextEdit::ReformatFromHereOnwards(TTextEditLine* from, bool reflowToEnd) {
    if (mSingleLine) return;
    // Moving tokens between lines makes the remembered column stale.
    mColumn.mValid = false;
    int index = LineIndex(from);
    if (index < 0 || !Wraps()) return;
    for (; index < GetNumLines(); ++index) {
        // Rejoined before measuring, so a word split earlier is judged whole and split again only
        // if it still does not fit.
        RejoinSplitWord(index);
        // Too wide means at least the area width, and PullTokensUp refuses a word that would reach
        // that width. The two tests have to match, or a word could be pulled up and pushed down
        // again. Pushed tokens land on the next line, which the loop visits next.
        if (LineWidth(LineAt(index)) >= mAreaWidth) {
            PushTokensDown(index);
        } else if (!PullTokensUp(index, reflowToEnd)) {
            break;
        }
    }
    UpdateCursorLines();
}

// A word that ends the line and one that starts the next are one word that
// was split: joined again, the cursor kept on the same character.
void TTextEdit::RejoinSplitWord(int index) {
    TTextEditLine* line = LineAt(index);
    TTextEditLine* next = LineAt(index + 1);
    if (!line || !next || !line->Last() || !next->First()) return;
    TTextEditToken* word = line->Last();
    TTextEditToken* tail = next->First();
    if (!word->IsWord() || !tail->IsWord()) return;
    // Taken before the letters are added: it is the offset at which the two parts meet.
    const int length = word->Length();
    word->InsertCharacters(length, tail->GetCharacters(), tail->Length());
    Remesh(word);
    TTextEditInsertionPoint& at = mInsertion;
    // A cursor at the join is now inside the word. One in the second part is shifted by the first
    // part's length: offset 1 in "ef" after "abcd" becomes 5. This has to come before the second
    // part is destroyed.
    if (at.mBetween && at.mLeftToken == word && at.mRightToken == tail) {
        at.mBetween = 0;
        at.mRightToken = word;
        at.mOffset = length;
    } else if (at.mLeftToken == tail) {
        at.mLeftToken = word;
        if (!at.mBetween) {
            at.mRightToken = word;
            at.mOffset += length;
        }
    }
    next->Remove(tail);
    delete tail;
    if (next->IsEmpty()) RemoveLine(next);
    UpdateCursorLines();
}

// The line is too wide: its last tokens go to the front of the next line
// until a word has gone; a first word wider than the area is split instead.
// A line that ends a paragraph (with a break or the end marker) gets a new
// line after it, and the break goes down with the tokens.
void TTextEdit::PushTokensDown(int index) {
    TTextEditLine* line = LineAt(index);
    while (LineWidth(line) >= mAreaWidth) {
        TTextEditLine* next = LineAt(index + 1);
        TTextEditToken* last = line->Last();
        if (!next || last->IsLineBreak() || last->IsMarker()) next = InsertLineAfter(line);
        bool progressed = false;
        for (;;) {
            TTextEditToken* token = line->Last();
            const bool firstWord =
                token->IsWord() && std::find_if(line->mTokens.begin(), line->mTokens.end(),
                                                [](auto* t) { return t->IsWord(); }) == line->mTokens.end() - 1;
            // At least the area wide, like the line test: a word exactly as wide
            // as the area would otherwise stay on a line that is too wide.
            if (firstWord && token->mWidth >= mAreaWidth) {
                // The cut-off part is now the line's last token and no longer its first word, so
                // the next turn moves it down.
                if (!SplitWordToFitOnLine(token, line)) break;
                progressed = true;
                continue;
            }
            // A line keeps its only token, so pushing never empties it.
            if (line->GetCount() < 2) break;
            line->Remove(token);
            // Tokens are taken from the back and put at the front, which keeps their order.
            next->Insert(0, token);
            progressed = true;
            // Spaces at the end add no width, so only losing a word makes the line narrower. After
            // each word the line is measured again.
            if (token->IsWord()) break;
        }
        if (next->IsEmpty()) RemoveLine(next);
        UpdateCursorLines();
        // When nothing could be moved or split, as with a single letter wider than the area, the
        // line stays too wide; going on would loop forever.
        if (!progressed) return;
    }
}

// The line has room: tokens come up from the next line while they fit.
// False ends the re-wrap (a paragraph ends here and only this paragraph was
// asked for).
bool TTextEdit::PullTokensUp(int index, bool reflowToEnd) {
    TTextEditLine* line = LineAt(index);
    float width = LineWidth(line);
    // Spaces already at the end of the line are not in its width, but will count once a word comes
    // up behind them.
    float pending =
        line->Last() && line->Last()->IsSpaces() ? static_cast<float>(line->Last()->mCount) * mSpaceWidth : 0.0f;
    for (;;) {
        TTextEditLine* next = LineAt(index + 1);
        if (!next) return true;
        if (next->IsEmpty()) {
            RemoveLine(next);
            continue;
        }
        if (line->Last() && line->Last()->IsLineBreak()) return reflowToEnd;
        TTextEditToken* token = next->First();
        if (token->IsWord()) {
            // With an area of 100, a line of 60 and a space of 5, a word of 34 comes up and one of
            // 35 does not.
            if (width + pending + token->mWidth >= mAreaWidth) return true;
            width += pending + token->mWidth;
            pending = 0.0f;
        } else if (token->IsSpaces()) {
            // Spaces come up without a test, as they take no room until a word follows. Breaks and
            // the end marker come up too, and the line they leave empty is removed on the next
            // turn.
            pending += static_cast<float>(token->mCount) * mSpaceWidth;
        }
        next->Remove(token);
        line->Append(token);
        UpdateCursorLines();
    }
}

// --- Editing ---

void TTextEdit::HandleTextEditCharacter(char16_t character) {
    if (mCharCount == mMaxCharacters) return;
    ++mCharCount;
    TTextEditInsertionPoint& at = mInsertion;
    TTextEditToken* changed = nullptr;
    if (at.mBetween) {
        TTextEditToken* left = at.mLeftToken;
        TTextEditToken* right = at.mRightToken;
        // Between tokens the left word is extended first, then the right one at its front. Only
        // with no word on either side is a new one made, so typing does not split a word into
        // several tokens.
        if (left && left->IsWord()) {
            left->InsertCharacters(left->Length(), &character, 1);
            changed = left;
        } else if (right && right->IsWord()) {
            right->InsertCharacters(0, &character, 1);
            changed = right;
            PlaceInside(right, 1);
        } else {
            changed = new TTextEditToken(&character, 1);
            TTextEditLine* line = right ? LineOf(right) : at.mLeftLine;
            line->Insert(right ? line->IndexOf(right) : line->GetCount(), changed);
            PlaceBetween(changed, right);
        }
    } else {
        TTextEditToken* token = at.mLeftToken;
        if (token->IsWord()) {
            token->InsertCharacters(at.mOffset, &character, 1);
            ++at.mOffset;
            changed = token;
        } else {
            TTextEditLine* line = LineOf(token);
            // A letter typed inside a run of spaces parts it: a run of 5 with the cursor at 2
            // becomes two spaces, the new word and three spaces.
            TTextEditToken* second = SplitToken(token, line, at.mOffset);
            changed = new TTextEditToken(&character, 1);
            line->Insert(line->IndexOf(second), changed);
            PlaceBetween(changed, second);
        }
    }
    // Measured first, because the re-wrap goes by the stored widths.
    Remesh(changed);
    RewrapAround(changed, false);
    // One line too many: the character just typed is before the cursor, so deleting backwards
    // takes it out again and lowers the count.
    if (mLineLimit && GetNumLines() > mMaxLines) HandleTextEditDelete(true, true);
}

void TTextEdit::HandleTextEditNewLine() {
    if (mCharCount == mMaxCharacters) return;
    ++mCharCount;
    TTextEditInsertionPoint& at = mInsertion;
    TTextEditLine* line = nullptr;
    int index = 0;
    // Just after a break the new one goes to the front of the following line. Put behind the left
    // token, it would leave two breaks on one line.
    if (at.mBetween && at.mLeftToken && at.mLeftToken->IsLineBreak() && at.mRightToken) {
        line = LineOf(at.mRightToken);
        index = line->IndexOf(at.mRightToken);
    } else if (at.mBetween) {
        line = LineOf(at.mLeftToken);
        index = line->IndexOf(at.mLeftToken) + 1;
    } else {
        line = LineOf(at.mLeftToken);
        index = line->IndexOf(SplitToken(at.mLeftToken, line, at.mOffset));
    }
    auto* lineBreak = new TTextEditToken(TTextEditToken::LineBreak);
    line->Insert(index, lineBreak);
    TTextEditLine* rest = nullptr;
    // A break has to be the last token of its line, so whatever follows it moves to a new line,
    // back to front to keep the order.
    if (index + 1 < line->GetCount()) {
        rest = InsertLineAfter(line);
        while (line->Last() != lineBreak) {
            TTextEditToken* token = line->Last();
            line->Remove(token);
            rest->Insert(0, token);
        }
    }
    PlaceInsertionPointRightOfToken(lineBreak);
    // If nothing followed the break, no tokens changed lines and no re-wrap is needed.
    if (rest) ReformatFromHereOnwards(rest, false);
    if (mLineLimit && GetNumLines() > mMaxLines) HandleTextEditDelete(true, true);
}

void TTextEdit::HandleTextEditDelete(bool backwards, bool reflowToEnd) {
    mColumn.mValid = false;
    TTextEditInsertionPoint& at = mInsertion;
    if (at.mBetween) {
        TTextEditToken* token = backwards ? at.mLeftToken : at.mRightToken;
        // Markers cannot be deleted, and at either end of the text nothing changes, the count
        // included.
        if (!token || token->IsMarker()) return;
        --mCharCount;
        if (token->IsSpaces() && token->mCount > 1) {
            --token->mCount;
            RewrapAround(token, reflowToEnd);
        } else if (token->IsSpaces() || token->IsLineBreak() || token->Length() <= 1) {
            DeleteTextEditToken(token, LineOf(token), reflowToEnd);
        } else {
            token->DeleteCharacters(backwards ? token->Length() - 1 : 0, 1);
            Remesh(token);
            RewrapAround(token, reflowToEnd);
        }
        return;
    }
    TTextEditToken* token = at.mLeftToken;
    --mCharCount;
    if (token->IsSpaces()) {
        --token->mCount;
    } else {
        // With the cursor inside, the token has at least two characters and cannot become empty.
        // In "abc" at offset 1, deleting backwards removes "a" and forwards "b".
        token->DeleteCharacters(backwards ? at.mOffset - 1 : at.mOffset, 1);
        Remesh(token);
    }
    if (backwards) --at.mOffset;
    // The deletion can leave the cursor at an edge of the token, which has to be stored as between
    // tokens. "abc" at offset 2, deleted forwards, becomes "ab" with the cursor after it.
    if (at.mOffset == 0)
        PlaceInsertionPointLeftOfToken(token);
    else if (at.mOffset == token->Length())
        PlaceInsertionPointRightOfToken(token);
    RewrapAround(token, reflowToEnd);
}

// --- Cursor moves ---

void TTextEdit::MoveCursorLeft() {
    mColumn.mValid = false;
    TTextEditInsertionPoint& at = mInsertion;
    TTextEditToken* token = at.mLeftToken;
    if (!token) return;
    if (!at.mBetween) {
        if (--at.mOffset == 0) PlaceInsertionPointLeftOfToken(token);
    } else if ((token->IsWord() || token->IsSpaces()) && token->Length() > 1) {
        PlaceInside(token, token->Length() - 1);
    } else if (!token->IsMarker()) {
        PlaceInsertionPointLeftOfToken(token);
    }
}

void TTextEdit::MoveCursorRight() {
    mColumn.mValid = false;
    TTextEditInsertionPoint& at = mInsertion;
    if (!at.mBetween) {
        if (++at.mOffset == at.mLeftToken->Length()) PlaceInsertionPointRightOfToken(at.mLeftToken);
        return;
    }
    TTextEditToken* token = at.mRightToken;
    // No right token, or the end marker, means the end of the text.
    if (!token) return;
    if ((token->IsWord() || token->IsSpaces()) && token->Length() > 1)
        PlaceInside(token, 1);
    else if (!token->IsMarker())
        PlaceInsertionPointRightOfToken(token);
}

void TTextEdit::HandleTextEditCursorMove(TDirection direction, bool) {
    switch (direction) {
    case Up:
    case Down: {
        const int line = GetCursorLine();
        TTextEditLine* target = LineAt(direction == Up ? line - 1 : line + 1);
        if (!target) return;
        // The column is taken on the first move up or down and kept for the next ones: from column
        // 10 through a line of 4 characters, the cursor returns to 10 on a longer line.
        if (!mColumn.mValid) {
            mColumn.mColumn = GetCurrentPosInLine();
            mColumn.mValid = true;
        }
        PlaceInsertionPointInLine(target, mColumn.mColumn);
        return;
    }
    case Left: MoveCursorLeft(); return;
    case Right: MoveCursorRight(); return;
    case StartOfText: PlaceInsertionPointInLine(mText.front(), 0); return;
    case EndOfText: PlaceInsertionPointInLine(mText.back(), kEndOfLine); return;
    }
}
