/*
 * Keys and clicks arrive in EventHandler, move or change an insertion point in a list of token
 * lines, and Render draws those tokens word by word. HandleKey passes keys to the HandleTextEdit
 * methods and then tells the parent; PlaceCursorFromPoint turns a click into a token and an
 * offset. Margins, size and font must be set in that order: SetSize derives the text area from the
 * margins, and SetFont derives the visible line count and scroll step from that area before
 * Rebuild lays the text out again. Render scrolls to the cursor before it picks the lines to draw.
 */
#include "TarnGUI/Controls/TextEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/General/Strings/EncodingManager.h"
#include "TarnGUI/Controls/HeldResource.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMesh.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"

namespace {

constexpr char16_t kSpace = 32;

int TextInputCodePage() {
    // Read once, at the first call: a configuration that appears or changes afterwards has no
    // effect, and a first call without one fixes the code page at 0.
    static const int codePage = TConfigInfo::Config ? TConfigInfo::Config->m_iTextInputCodePage : 0;
    return codePage;
}

} // namespace

// A field that no settings reach still takes text: the limit is the one a
// settings record starts from, and Initialize gives it the default font.
TTextEdit::TTextEdit() {
    mMaxCharacters = TCSTextEdit::kMaxCharacters;
    mXOffset.MakeZero();
    mYOffset.MakeZero();
    // SetSize and ReformatFromHereOnwards work from mText.front() without testing for an empty
    // list, so the text buffer is set up before any other method can run.
    ClearTextBuffer();
}

TTextEdit::~TTextEdit() {
    // The controller's focus pointer is cleared only while it still names this control, so
    // destroying a field that has already lost the focus leaves the new holder alone.
    if (mHasFocus && mParentGC && mParentGC->GetKeyboardFocus() == this) mParentGC->SetKeyboardFocus(nullptr);
    if (mFont) mFont->ReleaseRef();
    DeleteText();
}

// Delegating to the default constructor first gives the assignment a valid text and a null font to
// replace.
TTextEdit::TTextEdit(const TTextEdit& other) : TTextEdit() { *this = other; }

namespace {

// Where a token of one text is in another of the same shape.
TTextEditToken* SameToken(const TLibVector<TTextEditLine*>& from, const TLibVector<TTextEditLine*>& to,
                          const TTextEditToken* token) {
    // Matches by line number and index within the line, so both texts need the same lines and
    // token counts. A null token, or one found in no line, gives null.
    for (size_t line = 0; token && line < from.size(); ++line) {
        const int index = from[line]->IndexOf(token);
        if (index >= 0) return to[line]->GetToken(index);
    }
    return nullptr;
}

} // namespace

TTextEdit& TTextEdit::operator=(const TTextEdit& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    // The old tokens go before the new ones are made, which is why self-assignment has to return
    // early above: it would delete the very lines it is about to copy.
    DeleteText();
    for (const TTextEditLine* line : other.mText) mText.push_back(new TTextEditLine(*line));
    mInsertion.mBetween = other.mInsertion.mBetween;
    // The source's cursor points at the source's tokens, so its pointers are translated by
    // position. This needs the copied lines to be complete, and UpdateCursorLines then finds the
    // lines from the translated tokens.
    mInsertion.mLeftToken = SameToken(other.mText, mText, other.mInsertion.mLeftToken);
    mInsertion.mRightToken = SameToken(other.mText, mText, other.mInsertion.mRightToken);
    mInsertion.mOffset = other.mInsertion.mOffset;
    UpdateCursorLines();
    mColumn = other.mColumn;
    mCharCount = other.mCharCount;
    mScroll = other.mScroll;
    mFirstVisibleLine = other.mFirstVisibleLine;
    mAreaWidth = other.mAreaWidth;
    mAreaHeight = other.mAreaHeight;
    mAreaLeft = other.mAreaLeft;
    mAreaTop = other.mAreaTop;
    std::copy(std::begin(other.mMargins), std::end(other.mMargins), std::begin(mMargins));
    HoldResource(mFont, other.mFont);
    mSingleLine = other.mSingleLine;
    mReadOnly = other.mReadOnly;
    mLineLimit = other.mLineLimit;
    mMaxLines = other.mMaxLines;
    mMaxCharacters = other.mMaxCharacters;
    mLinePitch = other.mLinePitch;
    mSpaceWidth = other.mSpaceWidth;
    mCursorWidth = other.mCursorWidth;
    mFontHeight = other.mFontHeight;
    mVisibleLines = other.mVisibleLines;
    mScrollStep = other.mScrollStep;
    // The controller's focus pointer still names whichever control had it, so the flag is not
    // taken from the source.
    mHasFocus = false;
    mBlinkTime = other.mBlinkTime;
    mXOffset = other.mXOffset;
    mYOffset = other.mYOffset;
    mBorder = other.mBorder;
    mCursorIcon = other.mCursorIcon;
    AdoptCopiedPart(other, other.mBorder, mBorder);
    AdoptCopiedPart(other, other.mCursorIcon, mCursorIcon);
    return *this;
}

void TTextEdit::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mBorder.Initialize(this, controller, "Border", true);
    mCursorIcon.Initialize(this, controller, "Cursor", true);
    // A font set earlier, by settings for example, is kept.
    if (!mFont) SetFont(TText(GetDefaultFontName().GetData()));
}

// --- Size, font and colour ---

void TTextEdit::SetSize(const TVector2& requested) {
    // A request below the minimum is raised on each axis separately: 10 by 100 becomes 40 by 100.
    const TVector2 size(std::max(requested.x, kMinWidth), std::max(requested.y, kMinHeight));
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), size);
    mAreaLeft = mMargins[0];
    mAreaTop = mMargins[1];
    // The margins are left, top, right, bottom. A width of 200 with side margins of 5 and 15
    // leaves a text area of 180 starting at 5.
    mAreaWidth = size.x - mMargins[2] - mMargins[0];
    mAreaHeight = size.y - mMargins[3] - mMargins[1];
    mBorder.SetSize(size);
    // A new width can move every wrap point, so the reflow starts at the first line.
    ReformatFromHereOnwards(mText.front(), false);
}

void TTextEdit::SetFont(TFont* font) {
    HoldResource(mFont, font);
    // A null font leaves the previous measures in place; drawing and clicking test mFont before
    // they use it.
    if (font) {
        mSpaceWidth = static_cast<float>(font->GetLetterWidth(kSpace));
        mCursorWidth = 0.25f * mSpaceWidth;
        mFontHeight = static_cast<float>(font->GetFontHeight());
        mLinePitch = static_cast<float>(font->GetLeading());
    }
    // Only whole lines count, and at least one: an area 100 high with a pitch of 18 shows 5 lines,
    // and the scroll step is then 5 / 3 + 1 = 2. The step is never below 1, which the loops in
    // ScrollToCursor need in order to end.
    mVisibleLines = mSingleLine || mLinePitch <= 0.0f ? 1 : std::max(1, static_cast<int>(mAreaHeight / mLinePitch));
    mScrollStep = mVisibleLines / 3 + 1;
    Rebuild();
}

void TTextEdit::SetFont(const TText& fontName) {
    TFont* font = TFont::ImportFont(fontName.GetData());
    if (!font) font = TFont::ImportFont(GetDefaultFontName().GetData());
    SetFont(font);
    // SetFont has taken a reference of its own by now, so the one from the import is given back.
    // The font may still be null here when the default is not found either.
    if (font) font->ReleaseRef();
}

void TTextEdit::SetTextColour(TColour& colour) {
    mBlendColour = TStatic::OpaqueColour(colour);
    // Word meshes are built with the blend colour, so changing it alone would leave the existing
    // words in the old one.
    Rebuild();
}

void TTextEdit::Rebuild() {
    TText text;
    // The text has to be read out before ClearTextBuffer drops the tokens it is assembled from.
    GetString(text);
    TUnicodeString wide(text);
    ClearTextBuffer();
    AppendToTextBuffer(wide.GetData(), wide.GetLength(), false);
}

// --- Settings ---

void TTextEdit::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* edit = dynamic_cast<TCSTextEdit*>(settings);
    // Settings of another kind still get the base class's treatment above, but change nothing
    // specific to text editing.
    if (!edit) return;
    mSingleLine = edit->mSingleLineOnly;
    mReadOnly = edit->mReadOnly;
    mMaxCharacters = edit->mMaxCharacters;
    // Without a given maximum the line limit stays as it was, rather than being switched off.
    if (edit->mMaxLinesGiven) SetMaxLines(edit->mMaxLines);
    if (edit->mHasBorder) {
        TVector2 width(edit->mBorderWidth, edit->mBorderWidth);
        mBorder.SetBorderWidth(width);
        TVector2 corner = edit->mSize;
        if (!edit->mBackBorderImage.IsEmpty())
            mBorder.Create(edit->mBackImage, edit->mBackBorderImage, edit->mBorderRect, corner);
        else
            mBorder.Create(edit->mBackImage, edit->mBorderRect, corner);
        mBorder.SetSize(edit->mSize);
    } else {
        mBorder.SetHidden(true);
    }
    mCursorIcon.Create(edit->mCursorTexture, TVector2(0, 0), TVector2(1, 1), TVector2(0, 0), TVector2(1, 1));
    // The icon stays hidden until the focus arrives; PlaceCursorIcon then does the blinking.
    mCursorIcon.SetHidden(true);
    // SetSize computes the text area from these margins, and SetFont counts visible lines from
    // that area's height, so the three steps must keep this order.
    std::copy(edit->mTextPaneDimensions, edit->mTextPaneDimensions + 4, mMargins);
    SetSize(edit->mSize);
    SetFont(edit->mFontName);
    mBlendColour = TStatic::OpaqueColour(edit->mTextColour);
}

// --- Messages ---

bool TTextEdit::HandleKey(TGuiTextKeyMessage* key) {
    const int code = key->GetKeyPressed();
    if (key->IsChar()) {
        const char16_t translated =
            TEncodingManager::TranslateCodePageChar(static_cast<char>(code), TextInputCodePage());
        // The translated character only decides whether the font can show the key; the
        // untranslated code is what gets inserted. A space passes even when the font has no letter
        // for it, and other characters without a letter are dropped.
        if (code == kSpace || (mFont && mFont->HasLetter(translated))) {
            if (mReadOnly) return TGuiElement::EventHandler(key);
            HandleTextEditCharacter(static_cast<char16_t>(code));
        }
    } else if (key->IsVKey()) {
        switch (code) {
        case VKBack:
            if (!mReadOnly) HandleTextEditDelete(true, false);
            break;
        case VKReturn:
            if (mSingleLine) {
                // A one-line field hands Enter to its owner.
                if (mParent) mParent->EventHandler(key);
                // Returns before the change message below, so the parent sees only the key itself.
                return false;
            }
            if (!mReadOnly) HandleTextEditNewLine();
            break;
        case VKEnd: HandleTextEditCursorMove(EndOfText); break;
        case VKHome: HandleTextEditCursorMove(StartOfText); break;
        case VKLeft: HandleTextEditCursorMove(Left); break;
        case VKUp:
            // With no line to move to, the key goes to the base handler, and no change message is
            // sent.
            if (mSingleLine) return TGuiElement::EventHandler(key);
            HandleTextEditCursorMove(Up);
            break;
        case VKRight: HandleTextEditCursorMove(Right); break;
        case VKDown:
            if (mSingleLine) return TGuiElement::EventHandler(key);
            HandleTextEditCursorMove(Down);
            break;
        case VKDelete:
            if (!mReadOnly) HandleTextEditDelete(false, false);
            break;
        default: break;
        }
    }
    // Sent for cursor keys, unhandled keys and edits refused by read-only as well, so a parent
    // that gets it cannot take it that the text differs.
    TGuiTextEditMessage changed(this);
    if (mParent) mParent->EventHandler(&changed);
    return TGuiElement::EventHandler(key);
}

bool TTextEdit::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiTextKeyMessage::Type: return HandleKey(static_cast<TGuiTextKeyMessage*>(message));
    case TGuiGainKeyFocusMessage::Type:
        mHasFocus = true;
        mBlinkTime = GetGlobalTime().GetTime();
        mCursorIcon.SetHidden(false);
        // The focus goes to the sender of the message, which the cast requires to be a TControl.
        if (mParentGC) mParentGC->SetKeyboardFocus(static_cast<TControl*>(message->GetFrom()));
        return TGuiElement::EventHandler(message);
    case TGuiLoseKeyFocusMessage::Type:
        mHasFocus = false;
        mCursorIcon.SetHidden(true);
        HandleLoseFocus(static_cast<TGuiLoseKeyFocusMessage*>(message));
        return false;
    case TGuiMouseClickMessage::Type: {
        TMouseState* mouse = GetMouseState();
        // A click counts only if the control wants the focus, while a button held down is accepted
        // regardless. Holding the button thus keeps moving the cursor as messages arrive.
        if (mouse && ((WantsFocus() && mouse->LeftButtonClick()) || mouse->LeftButtonDown())) {
            mouse->mKeyFocusRequest = this;
            PlaceCursorFromPoint(static_cast<TGuiMouseClickMessage*>(message)->GetMouseCoord());
            return false;
        }
        return TGuiElement::EventHandler(message);
    }
    default: return TGuiElement::EventHandler(message);
    }
}

TControl* TTextEdit::GetPointOver(TVector2& point) {
    if (!IsVisible() || mMarkedForDeletion || !mWorldClipRegion.Intersect(point)) return nullptr;
    return this;
}

void TTextEdit::SetWorldTrans(const TMatrix4& matrix) {
    mWorldTrans = matrix;
    TMatrix4 parentWorld;
    parentWorld.MakeI();
    if (mParent) parentWorld = *mParent->GetWorldTrans();
    TMatrix4 unitX, unitY;
    unitX.MakeZero();
    unitY.MakeZero();
    unitX.m[12] = 1.0f;
    unitY.m[13] = 1.0f;
    // Each unit matrix is zero but for a translation of 1, so the product holds only how far the
    // parent's transform carries one local unit. Under a parent scaled by 2, a pen step of 1 moves
    // a word by 2. DrawWord adds multiples of these to the world matrix without disturbing its
    // rotation or scale.
    mXOffset.SetMul(unitX, parentWorld);
    mYOffset.SetMul(unitY, parentWorld);
}

void TTextEdit::PlaceCursorFromPoint(const TVector2& point) {
    TMatrix4 inverse;
    inverse.SetInv(mWorldTrans);
    TVector3 local(point.x, point.y, 0.0f);
    local.Mul(inverse);
    // The point is tested in local space, after undoing the world transform, because the clip
    // region was set from the control's own size.
    if (!mClipRegion.Intersect(TVector2(local.x, local.y))) return;
    // A single line is drawn shifted left by mScroll, so the shift is added back: with a scroll of
    // 30, a point 10 into the area is 40 into the text.
    float x = local.x - mAreaLeft + (mSingleLine ? mScroll : 0.0f);
    const float y = local.y - mAreaTop;
    if (mLinePitch <= 0.0f || y < 0.0f || !mFont) return;
    TTextEditLine* line = LineAt(static_cast<int>(y / mLinePitch));
    if (!line) return;
    // A column remembered from the cursor's former place does not apply to the new one.
    mColumn.mValid = false;
    for (TTextEditToken* token : line->mTokens) {
        int offset = -1;
        if (token->IsSpaces()) {
            const float room = static_cast<float>(token->mCount) * mSpaceWidth;
            if (x <= room) offset = mSpaceWidth > 0.0f ? static_cast<int>(x / mSpaceWidth) : 0;
            x -= room;
        } else if (token->IsWord()) {
            if (x <= token->mWidth) {
                float advance = 0.0f;
                // Stops at the letter under the point. With letters 6 wide, no tracking and x at
                // 14, the advance runs 6, 12, 18, and the cursor goes before the third letter,
                // offset 2.
                for (offset = 0; offset < token->Length(); ++offset) {
                    const char16_t letter = token->GetCharacters()[offset];
                    advance += static_cast<float>(mFont->GetLetterWidth(letter) + mFont->GetTracking());
                    if (advance >= x) break;
                }
            }
            // From here x is measured from the end of this token, ready for the next one.
            x -= token->mWidth;
        }
        if (offset < 0) continue;
        // The letter loop can run off the end when rounding keeps the advance below x; the clamp
        // brings it back to the last letter. A token's start is expressed as a place between
        // tokens instead of inside one.
        offset = std::clamp(offset, 0, std::max(token->Length() - 1, 0));
        if (offset == 0)
            PlaceInsertionPointLeftOfToken(token);
        else
            PlaceInside(token, offset);
        return;
    }
    // The point lies right of the tokens, so the position asked for is beyond any line's length.
    PlaceInsertionPointInLine(line, INT_MAX);
}

// --- Drawing ---

void TTextEdit::ScrollToCursor() {
    if (mSingleLine) {
        const float d = GetCurrentInsertionPointOffset();
        // One spare pixel keeps the cursor off the edge: an offset of 50 with a scroll of 80 gives
        // 49. On the right, an offset of 250 in an area of 200 gives 51, which puts the cursor at
        // 199.
        if (d < mScroll) mScroll = d - 1.0f;
        if (d > mAreaWidth + mScroll) mScroll = d - mAreaWidth + 1.0f;
        return;
    }
    const int line = GetCursorLine();
    while (line < mFirstVisibleLine) mFirstVisibleLine = std::max(0, mFirstVisibleLine - mScrollStep);
    while (line >= mFirstVisibleLine + mVisibleLines)
        mFirstVisibleLine = std::min(GetNumLines() - 1, mFirstVisibleLine + mScrollStep);
}

// The word's mesh at the pen, through the offset matrices.
void TTextEdit::DrawWord(const TLightingBase* lighting, TTextEditToken* word, float penX, float penY) {
    if (!word->mMesh || word->mMesh->GetNumTri() == 0) return;
    TMatrix4 world = mWorldTrans;
    // The shift is applied to a copy of the matrix, so scrolling or moving text needs no new
    // meshes.
    for (int i = 0; i < 16; ++i) world.m[i] += penX * mXOffset.m[i] + penY * mYOffset.m[i];
    TRenderStateManager::Get().SetWorldTransN(1, world);
    word->mMesh->Render(lighting, world);
}

// A single-line word that reaches past the window: a copy cut to it, never
// past the cursor when the cursor is inside the word.
void TTextEdit::DrawClippedWord(const TLightingBase* lighting, TTextEditToken* word, float penX, float penY) {
    const float left = mAreaLeft;
    const float right = mAreaLeft + mAreaWidth;
    const bool cursorInside = !mInsertion.mBetween && mInsertion.mLeftToken == word;
    // Front letters may go only up to this offset: with the cursor at offset 3, at most three are
    // removed and the letter after the cursor stays.
    const int keepFrom = cursorInside ? mInsertion.mOffset : word->Length();
    // The cutting is done on a temporary token, so the word in the text keeps its letters and
    // mesh.
    TTextEditToken cut(word->GetCharacters(), word->Length());
    int removedFront = 0;
    float start = penX;
    // With the left edge at 10, the start at -2 and letters 5 wide, the start moves to 3, 8 and
    // 13, and three letters go.
    while (start < left && cut.Length() > 0 && removedFront < keepFrom) {
        start += static_cast<float>(mFont->GetLetterWidth(cut.GetCharacters()[0]));
        cut.DeleteCharacters(0, 1);
        ++removedFront;
    }
    cut.UpdateMesh(mFont, mBlendColour);
    while (start + cut.mWidth > right && cut.Length() > 0 && removedFront + cut.Length() > keepFrom) {
        cut.DeleteCharacters(cut.Length() - 1, 1);
        cut.UpdateMesh(mFont, mBlendColour);
    }
    if (cut.Length() > 0) DrawWord(lighting, &cut, start, penY);
}

void TTextEdit::DrawLine(const TLightingBase* lighting, int index, float penX, float penY) {
    const float left = mAreaLeft;
    const float right = mAreaLeft + mAreaWidth;
    for (TTextEditToken* token : LineAt(index)->mTokens) {
        // Spaces only advance the pen. Breaks and end markers neither draw nor take up width.
        if (token->IsSpaces()) penX += static_cast<float>(token->mCount) * mSpaceWidth;
        if (!token->IsWord()) continue;
        if (!mSingleLine) {
            DrawWord(lighting, token, penX, penY);
        } else if (penX > right) {
            // The pen only moves right, so nothing later in the line can be in view.
            return;
        } else if (penX + token->mWidth > left) {
            if (penX >= left && penX + token->mWidth <= right)
                DrawWord(lighting, token, penX, penY);
            else
                DrawClippedWord(lighting, token, penX, penY);
        }
        penX += token->mWidth;
    }
}

// The pen is the start of the cursor's line.
void TTextEdit::PlaceCursorIcon(float penX, float penY) {
    const TTime now = GetGlobalTime().GetTime();
    // At most one switch happens per frame, and the interval restarts from now: after a pause of
    // two seconds the icon changes once instead of catching up.
    if ((now - mBlinkTime).GetIntMilliSeconds() > kBlinkMillis) {
        mBlinkTime = now;
        mCursorIcon.SetHidden(!mCursorIcon.IsHidden());
    }
    if (mCursorIcon.IsHidden()) return;
    // After a token that ends its line the cursor stands at the next line's start.
    const bool lineStart = mInsertion.mBetween && mInsertion.mLeftLine != CursorLine();
    // The offset is measured along the left token's line, so it would be wrong on the line that
    // follows and is replaced by 0 there.
    const float x = penX + (lineStart ? 0.0f : GetCurrentInsertionPointOffset());
    mCursorIcon.SetAbsoluteSize(TVector2(x, penY), TVector2(x + mCursorWidth, penY + mFontHeight));
}

void TTextEdit::Render(const TLightingBase* lighting) {
    if (!IsVisible()) return;
    mBorder.Render(lighting);
    const TRectangle& shown = mWorldClipRegion.mRect;
    if (shown.XMax > shown.XMin && shown.YMax > shown.YMin && mFont) {
        if (mParentGC && mParentGC->GetSpriteFactory()) mParentGC->GetSpriteFactory()->Render();
        // Must come before the line range and pen position are read, or this frame would still
        // show the text at the old scroll position.
        ScrollToCursor();
        const int first = mSingleLine ? 0 : mFirstVisibleLine;
        const int last = mSingleLine ? GetNumLines() : std::min(GetNumLines(), mFirstVisibleLine + mVisibleLines);
        const int cursorLine = GetCursorLine();
        float penY = mAreaTop;
        const float penX = mAreaLeft - (mSingleLine ? mScroll : 0.0f);
        for (int line = first; line < last; ++line) {
            DrawLine(lighting, line, penX, penY);
            // The cursor's line is the only one whose pen position suits the icon, and blinking
            // advances only here, so it stands still without the focus.
            if (mHasFocus && line == cursorLine) PlaceCursorIcon(penX, penY);
            penY += mLinePitch;
        }
    }
    // Drawn after the words, so that the cursor lies over the text.
    mCursorIcon.Render(lighting);
}
