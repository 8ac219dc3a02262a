#include "TarnGUI/Controls/TextEdit.h"

#include <algorithm>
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

constexpr char16_t kLineFeed = 10;
constexpr char16_t kReturn = 13;
constexpr char16_t kSpace = 32;
constexpr int kEndOfLine = 2147483647;

int TextInputCodePage() {
    static const int codePage = TConfigInfo::Config ? TConfigInfo::Config->m_iTextInputCodePage : 0;
    return codePage;
}

} // namespace

TTextEdit::TTextEdit() {
    mXOffset.MakeZero();
    mYOffset.MakeZero();
    ClearTextBuffer();
}

TTextEdit::~TTextEdit() {
    if (mHasFocus && mParentGC && mParentGC->GetKeyboardFocus() == this) mParentGC->SetKeyboardFocus(nullptr);
    if (mFont) mFont->ReleaseRef();
}

TTextEdit::TTextEdit(const TTextEdit& other) : TTextEdit() { *this = other; }

TTextEdit& TTextEdit::operator=(const TTextEdit& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mText = other.mText;
    mLines = other.mLines;
    mCursor = other.mCursor;
    mColumnValid = other.mColumnValid;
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
}

// --- Text ---

void TTextEdit::ClearTextBuffer() {
    mText.clear();
    mCursor = 0;
    mColumnValid = false;
    mCharCount = 0;
    Reflow();
}

void TTextEdit::SetString(const TText& text, bool cursorToEnd) { SetString(TUnicodeString(text), cursorToEnd); }

void TTextEdit::SetString(const TUnicodeString& text, bool cursorToEnd) {
    ClearTextBuffer();
    AppendToTextBuffer(text.GetData(), text.GetLength(), cursorToEnd);
}

void TTextEdit::GetString(TUnicodeString& out) {
    out = TUnicodeString(mText.substr(0, static_cast<size_t>(std::max(mCharCount, 0))).c_str());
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
    for (int i = 0; i < count; ++i) {
        const char16_t c = characters[i];
        if (c == kReturn) continue;
        if (c == kSpace && !mText.empty() && mText.back() == kSpace) continue;
        mText.push_back(c);
    }
    mCharCount += count;
    mColumnValid = false;
    Reflow();
    PlaceInsertionPointInLine(0, cursorToEnd ? kEndOfLine : 0);
}

void TTextEdit::EndOfLine() { PlaceInsertionPointInLine(0, kEndOfLine); }

// --- Layout ---

float TTextEdit::WordWidth(int start, int end) const {
    if (!mFont || end <= start) return 0.0f;
    return static_cast<float>(mFont->TextWidth(mText.c_str() + start, end - start));
}

// Words and the spaces before them; spaces after the last word do not count.
float TTextEdit::LineWidth(int start, int end) const {
    float width = 0.0f;
    int i = start;
    while (i < end) {
        int spaces = 0;
        while (i < end && mText[static_cast<size_t>(i)] == kSpace) ++spaces, ++i;
        int word = i;
        while (i < end && mText[static_cast<size_t>(i)] != kSpace) ++i;
        if (i > word) width += static_cast<float>(spaces) * mSpaceWidth + WordWidth(word, i);
    }
    return width;
}

void TTextEdit::Reflow() {
    mLines.clear();
    int start = 0;
    const int length = static_cast<int>(mText.size());
    for (int i = 0; i <= length; ++i) {
        if (i < length && mText[static_cast<size_t>(i)] != kLineFeed) continue;
        WrapParagraph(start, i);
        start = i + 1;
    }
}

// One paragraph into lines: a word that would reach the area's width goes
// to the next line, a word wider than the area alone is split.
void TTextEdit::WrapParagraph(int start, int end) {
    if (mSingleLine || mAreaWidth <= 0.0f || !mFont) {
        mLines.push_back({start, end});
        return;
    }
    int lineStart = start;
    int i = start;
    while (i < end) {
        int word = i;
        while (word < end && mText[static_cast<size_t>(word)] == kSpace) ++word;
        int wordEnd = word;
        while (wordEnd < end && mText[static_cast<size_t>(wordEnd)] != kSpace) ++wordEnd;
        if (wordEnd == word) break; // spaces to the end stay on this line
        if (LineWidth(lineStart, wordEnd) < mAreaWidth) {
            i = wordEnd;
            continue;
        }
        if (LineWidth(lineStart, word) > 0.0f) {
            // The word goes whole to the next line; the spaces stay behind.
            mLines.push_back({lineStart, word});
            lineStart = i = word;
            continue;
        }
        // Alone and too wide: as many characters as fit, at least one.
        int cut = word + 1;
        while (cut < wordEnd && WordWidth(word, cut + 1) < mAreaWidth) ++cut;
        mLines.push_back({lineStart, cut});
        lineStart = i = cut;
    }
    mLines.push_back({lineStart, end});
}

int TTextEdit::GetCursorLine() const {
    int line = 0;
    for (int i = 0; i < GetNumLines(); ++i)
        if (mLines[static_cast<size_t>(i)].mStart <= mCursor) line = i;
    return line;
}

void TTextEdit::PlaceInsertionPointInLine(int line, int position) {
    if (mLines.empty()) return;
    line = std::clamp(line, 0, GetNumLines() - 1);
    const TLine& l = mLines[static_cast<size_t>(line)];
    // Spaces that end a wrapped line are not a place for the cursor.
    int end = l.mEnd;
    if (line + 1 < GetNumLines() && mLines[static_cast<size_t>(line + 1)].mStart == end)
        while (end > l.mStart && mText[static_cast<size_t>(end - 1)] == kSpace) --end;
    mCursor = l.mStart + std::clamp(position, 0, end - l.mStart);
}

float TTextEdit::GetCurrentInsertionPointOffset() const {
    const TLine& line = mLines[static_cast<size_t>(GetCursorLine())];
    float offset = 0.0f;
    int i = line.mStart;
    while (i < mCursor) {
        if (mText[static_cast<size_t>(i)] == kSpace) {
            offset += mSpaceWidth;
            ++i;
            continue;
        }
        int end = i;
        while (end < line.mEnd && mText[static_cast<size_t>(end)] != kSpace) ++end;
        const int upTo = std::min(end, mCursor);
        offset +=
            WordWidth(i, end) - WordWidth(upTo, end) - (upTo < end && upTo > i && mFont ? mFont->GetTracking() : 0);
        i = upTo;
    }
    return offset;
}

// --- Editing ---

void TTextEdit::HandleTextEditCharacter(char16_t character) {
    if (mCharCount == mMaxCharacters) return;
    ++mCharCount;
    mText.insert(static_cast<size_t>(mCursor), 1, character);
    ++mCursor;
    mColumnValid = false;
    Reflow();
    if (mLineLimit && GetNumLines() > mMaxLines) HandleTextEditDelete(true, true);
}

void TTextEdit::HandleTextEditNewLine() { HandleTextEditCharacter(kLineFeed); }

void TTextEdit::HandleTextEditDelete(bool backwards, bool) {
    mColumnValid = false;
    if (backwards) {
        if (mCursor == 0) return;
        --mCursor;
    } else if (mCursor >= static_cast<int>(mText.size())) {
        return;
    }
    mText.erase(static_cast<size_t>(mCursor), 1);
    --mCharCount;
    Reflow();
}

void TTextEdit::HandleTextEditCursorMove(TDirection direction, bool) {
    const int line = GetCursorLine();
    switch (direction) {
    case Up:
    case Down: {
        const int target = direction == Up ? line - 1 : line + 1;
        if (target < 0 || target >= GetNumLines()) return;
        if (!mColumnValid) {
            mColumn = GetCurrentPosInLine();
            mColumnValid = true;
        }
        PlaceInsertionPointInLine(target, mColumn);
        return;
    }
    case Left:
        mColumnValid = false;
        if (mCursor > 0) --mCursor;
        return;
    case Right:
        mColumnValid = false;
        if (mCursor < static_cast<int>(mText.size())) ++mCursor;
        return;
    case StartOfText: PlaceInsertionPointInLine(0, 0); return;
    case EndOfText: PlaceInsertionPointInLine(GetNumLines() - 1, kEndOfLine); return;
    }
}

// --- Size, font and colour ---

void TTextEdit::SetSize(const TVector2& requested) {
    const TVector2 size(std::max(requested.x, kMinWidth), std::max(requested.y, kMinHeight));
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), size);
    mAreaLeft = mMargins[0];
    mAreaTop = mMargins[1];
    mAreaWidth = size.x - mMargins[2] - mMargins[0];
    mAreaHeight = size.y - mMargins[3] - mMargins[1];
    mBorder.SetSize(size);
    Reflow();
}

void TTextEdit::SetFont(TFont* font) {
    HoldResource(mFont, font);
    if (font) {
        mSpaceWidth = static_cast<float>(font->GetLetterWidth(kSpace));
        mCursorWidth = 0.25f * mSpaceWidth;
        mFontHeight = static_cast<float>(font->GetFontHeight());
        mLinePitch = static_cast<float>(font->GetLeading());
    }
    mVisibleLines = mSingleLine || mLinePitch <= 0.0f ? 1 : std::max(1, static_cast<int>(mAreaHeight / mLinePitch));
    mScrollStep = mVisibleLines / 3 + 1;
    Rebuild();
}

void TTextEdit::SetFont(const TText& fontName) {
    TFont* font = TFont::ImportFont(fontName.GetData());
    if (!font) font = TFont::ImportFont(GetDefaultFontName().GetData());
    SetFont(font);
    if (font) font->ReleaseRef();
}

void TTextEdit::SetTextColour(TColour& colour) {
    mBlendColour = TStatic::OpaqueColour(colour);
    Rebuild();
}

void TTextEdit::Rebuild() {
    TText text;
    GetString(text);
    TUnicodeString wide(text);
    ClearTextBuffer();
    AppendToTextBuffer(wide.GetData(), wide.GetLength(), false);
}

// --- Settings ---

void TTextEdit::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* edit = dynamic_cast<TCSTextEdit*>(settings);
    if (!edit) return;
    mSingleLine = edit->mSingleLineOnly;
    mReadOnly = edit->mReadOnly;
    mMaxCharacters = edit->mMaxCharacters;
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
    mCursorIcon.SetHidden(true);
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
                return false;
            }
            if (!mReadOnly) HandleTextEditNewLine();
            break;
        case VKEnd: HandleTextEditCursorMove(EndOfText); break;
        case VKHome: HandleTextEditCursorMove(StartOfText); break;
        case VKLeft: HandleTextEditCursorMove(Left); break;
        case VKUp:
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
        if (mParentGC) mParentGC->SetKeyboardFocus(static_cast<TControl*>(message->GetFrom()));
        return TGuiElement::EventHandler(message);
    case TGuiLoseKeyFocusMessage::Type:
        mHasFocus = false;
        mCursorIcon.SetHidden(true);
        HandleLoseFocus(static_cast<TGuiLoseKeyFocusMessage*>(message));
        return false;
    case TGuiMouseClickMessage::Type: {
        TMouseState* mouse = GetMouseState();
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
    mXOffset.SetMul(unitX, parentWorld);
    mYOffset.SetMul(unitY, parentWorld);
}

void TTextEdit::PlaceCursorFromPoint(const TVector2& point) {
    TMatrix4 inverse;
    inverse.SetInv(mWorldTrans);
    TVector3 local(point.x, point.y, 0.0f);
    local.Mul(inverse);
    if (!mClipRegion.Intersect(TVector2(local.x, local.y))) return;
    float x = local.x - mAreaLeft + (mSingleLine ? mScroll : 0.0f);
    const float y = local.y - mAreaTop;
    if (mLinePitch <= 0.0f || y < 0.0f) return;
    const int line = static_cast<int>(y / mLinePitch);
    if (line >= GetNumLines()) return;
    const TLine& l = mLines[static_cast<size_t>(line)];
    float pen = 0.0f;
    for (int i = l.mStart; i < l.mEnd; ++i) {
        const char16_t c = mText[static_cast<size_t>(i)];
        const float advance =
            c == kSpace ? mSpaceWidth : static_cast<float>(mFont->GetLetterWidth(c) + mFont->GetTracking());
        if (pen + advance >= x) {
            mCursor = i;
            mColumnValid = false;
            return;
        }
        pen += advance;
    }
    PlaceInsertionPointInLine(line, kEndOfLine);
}

// --- Drawing ---

void TTextEdit::ScrollToCursor() {
    if (mSingleLine) {
        const float d = GetCurrentInsertionPointOffset();
        if (d < mScroll) mScroll = d - 1.0f;
        if (d > mAreaWidth + mScroll) mScroll = d - mAreaWidth + 1.0f;
        return;
    }
    const int line = GetCursorLine();
    while (line < mFirstVisibleLine) mFirstVisibleLine = std::max(0, mFirstVisibleLine - mScrollStep);
    while (line >= mFirstVisibleLine + mVisibleLines)
        mFirstVisibleLine = std::min(GetNumLines() - 1, mFirstVisibleLine + mScrollStep);
}

// The glyph quads of the line's characters that lie in the window, drawn at
// the pen through the offset matrices.
void TTextEdit::DrawLine(const TLightingBase* lighting, int line, float penX, float penY) {
    const TLine& l = mLines[static_cast<size_t>(line)];
    const float windowLeft = mAreaLeft;
    const float windowRight = mAreaLeft + mAreaWidth;
    TGuiMeshDynamic mesh;
    mesh.SetColour(mBlendColour);
    TLibVector<TVertUV> quads;
    float x = penX;
    for (int i = l.mStart; i < l.mEnd; ++i) {
        const char16_t c = mText[static_cast<size_t>(i)];
        const float width = c == kSpace ? mSpaceWidth : static_cast<float>(mFont->GetLetterWidth(c));
        const bool shown = !mSingleLine || (x >= windowLeft && x + width <= windowRight);
        if (c != kSpace && shown) {
            const TRectangle uv = mFont->GetLetterRect(c);
            quads.push_back({x, mFontHeight, 0.0f, uv.XMin, uv.YMin});
            quads.push_back({x + width, mFontHeight, 0.0f, uv.XMax, uv.YMin});
            quads.push_back({x, 0.0f, 0.0f, uv.XMin, uv.YMax});
            quads.push_back({x + width, 0.0f, 0.0f, uv.XMax, uv.YMax});
        }
        x += c == kSpace ? mSpaceWidth : width + static_cast<float>(mFont->GetTracking());
    }
    if (quads.empty()) return;
    TVertUV* vertices = mesh.AddTris(static_cast<int>(quads.size() / 2));
    std::copy(quads.begin(), quads.end(), vertices);
    TMatrix4 world = mWorldTrans;
    for (int i = 0; i < 16; ++i) world.m[i] += penY * mYOffset.m[i];
    TRenderStateManager::Get().SetWorldTransN(1, world);
    mesh.Render(lighting, world);
}

void TTextEdit::PlaceCursorIcon(float penX, float penY) {
    const TTime now = GetGlobalTime().GetTime();
    if ((now - mBlinkTime).GetIntMilliSeconds() > kBlinkMillis) {
        mBlinkTime = now;
        mCursorIcon.SetHidden(!mCursorIcon.IsHidden());
    }
    if (mCursorIcon.IsHidden()) return;
    const float x = penX + GetCurrentInsertionPointOffset();
    mCursorIcon.SetAbsoluteSize(TVector2(x, penY), TVector2(x + mCursorWidth, penY + mFontHeight));
}

void TTextEdit::Render(const TLightingBase* lighting) {
    if (!IsVisible()) return;
    mBorder.Render(lighting);
    const TRectangle& shown = mWorldClipRegion.mRect;
    if (shown.XMax > shown.XMin && shown.YMax > shown.YMin && mFont) {
        if (mParentGC && mParentGC->GetSpriteFactory()) mParentGC->GetSpriteFactory()->Render();
        ScrollToCursor();
        const int first = mSingleLine ? 0 : mFirstVisibleLine;
        const int last = mSingleLine ? GetNumLines() : std::min(GetNumLines(), mFirstVisibleLine + mVisibleLines);
        const int cursorLine = GetCursorLine();
        float penY = mAreaTop;
        const float penX = mAreaLeft - (mSingleLine ? mScroll : 0.0f);
        for (int line = first; line < last; ++line) {
            DrawLine(lighting, line, penX, penY);
            if (mHasFocus && line == cursorLine) PlaceCursorIcon(penX, penY);
            penY += mLinePitch;
        }
    }
    mCursorIcon.Render(lighting);
}
