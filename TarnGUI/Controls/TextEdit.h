#pragma once
// TTextEdit: editable text in a framed box, one line or several lines that
// wrap at word boundaries, with a blinking cursor. The text is held as lines
// of tokens (TextEditToken.h): words, runs of spaces, line breaks and the
// two end markers; the cursor is an insertion point between two tokens or
// inside a word or a space run. Typing, deleting and the cursor keys change
// the tokens around the cursor, and the lines from the cursor's on are
// re-wrapped: a word that passes the right edge moves whole to the next
// line, a word wider than the area is split over lines and joined again when
// the text around it changes. Each word keeps its own glyph mesh.
//
// Typing is limited by a character count that grows by every character
// given (SetString counts collapsed spaces and skipped carriage returns
// too); nothing can be typed while it equals the maximum.
//
// Copies: the lines and tokens are copied (the cursor at the same place);
// the border and the cursor icon, held by value, are copied into the copy's
// own parts, which take the copy as their parent and replace the source's in
// its children; the font is shared with a reference of the copy's own. A copy
// does not have the key focus. Parent and controller links are copied as
// they are.
#include <cstdint>
#include <string>

#include "TarnBase/General/Time.h"
#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnGUI/Controls/Border.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/TextEditToken.h"

class TFont;
class TGuiTextKeyMessage;

class TTextEdit : public TControl {
public:
    enum TDirection { Up = 0, Down = 1, Left = 2, Right = 3, StartOfText = 4, EndOfText = 5 };
    // Windows virtual-key codes the control acts on.
    enum : int {
        VKBack = 8,
        VKReturn = 13,
        VKEnd = 35,
        VKHome = 36,
        VKLeft = 37,
        VKUp = 38,
        VKRight = 39,
        VKDown = 40,
        VKDelete = 46
    };
    static constexpr float kMinWidth = 40.0f;
    static constexpr float kMinHeight = 20.0f;
    static constexpr int kBlinkMillis = 500;

    TTextEdit();
    TTextEdit(const TTextEdit& other);
    TTextEdit& operator=(const TTextEdit& other);
    ~TTextEdit() override;

    TElementType GetElementType() override { return eTextEdit; }
    TCSType GetSettingsType() override { return eCSTextEdit; }
    bool EventHandler(TGuiMessage* message) override;
    // The control itself, strictly inside its world clip region; tangibility
    // is not tested and children are not searched.
    TControl* GetPointOver(TVector2& point) override;
    void SetWorldTrans(const TMatrix4& matrix) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Render(const TLightingBase* lighting) override;
    void ApplySettings(TControlSettings* settings) override;
    using TControl::SetSize;
    void SetSize(const TVector2& size) override;

    void SetString(const TText& text, bool cursorToEnd);
    void SetString(const TUnicodeString& text, bool cursorToEnd);
    void GetString(TText& out);
    void GetString(TUnicodeString& out);
    void ClearTextBuffer();
    // The cursor at the end of the first line.
    void EndOfLine();

    void SetFont(TFont* font);
    // The configured default font when there is none of that name.
    void SetFont(const TText& fontName);
    TFont* GetFont() const { return mFont; }
    void SetTextColour(TColour& colour);
    TPackColour GetTextColour() const { return mBlendColour; }
    int GetTextBufferLength() const { return mCharCount; }
    void ForceLoseFocus() { mHasFocus = false; }
    bool HasFocus() const { return mHasFocus; }

    void SetSingleLine(bool on) { mSingleLine = on; }
    bool IsSingleLine() const { return mSingleLine; }
    void SetReadOnly(bool on) { mReadOnly = on; }
    void SetMaxCharacters(int count) { mMaxCharacters = count; }
    void SetMaxLines(int lines) {
        mLineLimit = lines > 0;
        mMaxLines = lines;
    }

    // The model, for the keys and for those who look at the layout.
    void HandleTextEditCharacter(char16_t character);
    void HandleTextEditNewLine();
    void HandleTextEditDelete(bool backwards, bool reflowToEnd);
    void HandleTextEditCursorMove(TDirection direction, bool unused = false);
    int GetNumLines() const { return static_cast<int>(mText.size()); }
    const TTextEditLine& GetLine(int index) const { return *mText[static_cast<size_t>(index)]; }
    // The characters of a line as the text is read back (a line break as 10).
    TUnicodeString GetLineText(int index) const;
    const TTextEditInsertionPoint& GetInsertionPoint() const { return mInsertion; }
    // The index of the cursor's line: the right token's when between tokens.
    int GetCursorLine() const { return LineIndex(CursorLine()); }
    // Characters before the cursor in its line.
    int GetCurrentPosInLine() const;
    // The cursor's distance in pixels from the start of its left token's line.
    float GetCurrentInsertionPointOffset() const;
    // The cursor from a point in screen units.
    void PlaceCursorFromPoint(const TVector2& point);
    float GetTextAreaWidth() const { return mAreaWidth; }
    int GetFirstVisibleLine() const { return mFirstVisibleLine; }
    int GetVisibleLines() const { return mVisibleLines; }
    int GetScrollStep() const { return mScrollStep; }
    float GetScroll() const { return mScroll; }
    TBorder& GetBorder() { return mBorder; }
    TIcon& GetCursorIcon() { return mCursorIcon; }

private:
    // --- The text model (TextEditModel.cpp) ---
    void AppendToTextBuffer(const char16_t* characters, int count, bool cursorToEnd);
    int GetTextBuffer(char16_t* buffer, int count) const;
    void DeleteText();
    bool Wraps() const { return !mSingleLine && mAreaWidth > 0.0f; }
    float LineWidth(const TTextEditLine* line) const;
    void Remesh(TTextEditToken* token) { token->UpdateMesh(mFont, mBlendColour); }
    int LineIndex(const TTextEditLine* line) const;
    TTextEditLine* LineAt(int index) const;
    TTextEditLine* LineOf(const TTextEditToken* token) const;
    TTextEditLine* InsertLineAfter(TTextEditLine* line);
    void RemoveLine(TTextEditLine* line);
    TTextEditLine* CursorLine() const;
    // The cursor placed directly; its lines follow from the tokens.
    void PlaceBetween(TTextEditToken* left, TTextEditToken* right);
    void PlaceInside(TTextEditToken* token, int offset);
    void UpdateCursorLines();
    void PlaceInsertionPointInLine(TTextEditLine* line, int position);
    void PlaceInsertionPointInLine(int line, int position) { PlaceInsertionPointInLine(LineAt(line), position); }
    void PlaceInsertionPointLeftOfToken(TTextEditToken* token);
    void PlaceInsertionPointRightOfToken(TTextEditToken* token);
    TTextEditToken* SplitToken(TTextEditToken* token, TTextEditLine* line, int offset);
    bool SplitWordToFitOnLine(TTextEditToken* word, TTextEditLine* line);
    void DeleteTextEditToken(TTextEditToken* token, TTextEditLine* line, bool reflowToEnd);
    void ReformatFromHereOnwards(TTextEditLine* line, bool reflowToEnd);
    // Re-wraps from the changed token's line, or the line before it when the
    // token starts its line (it may join a word there), or the cursor's line
    // when that comes first.
    void RewrapAround(TTextEditToken* changed, bool reflowToEnd);
    void RejoinSplitWord(int line);
    void PushTokensDown(int line);
    bool PullTokensUp(int line, bool reflowToEnd);
    void MoveCursorLeft();
    void MoveCursorRight();

    // --- The control ---
    // The text read back and given again, in the font and colour now set.
    void Rebuild();
    // Keeps the cursor's line in the visible lines, or its offset in view.
    void ScrollToCursor();
    void DrawLine(const TLightingBase* lighting, int line, float penX, float penY);
    void DrawWord(const TLightingBase* lighting, TTextEditToken* word, float penX, float penY);
    void DrawClippedWord(const TLightingBase* lighting, TTextEditToken* word, float penX, float penY);
    void PlaceCursorIcon(float penX, float penY);
    bool HandleKey(TGuiTextKeyMessage* key);

    TLibVector<TTextEditLine*> mText;
    TTextEditInsertionPoint mInsertion;
    TTextEditColumn mColumn;
    int mCharCount = 0;
    float mScroll = 0.0f;
    int mFirstVisibleLine = 0;
    float mAreaWidth = 0.0f;
    float mAreaHeight = 0.0f;
    float mAreaLeft = 0.0f;
    float mAreaTop = 0.0f;
    float mMargins[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    TFont* mFont = nullptr;
    bool mSingleLine = false;
    bool mReadOnly = false;
    bool mLineLimit = false;
    int mMaxLines = 0;
    int mMaxCharacters = 0;
    float mLinePitch = 0.0f;
    float mSpaceWidth = 0.0f;
    float mCursorWidth = 0.0f;
    float mFontHeight = 0.0f;
    int mVisibleLines = 1;
    int mScrollStep = 1;
    bool mHasFocus = false;
    TTime mBlinkTime = TTime::Zero;
    TMatrix4 mXOffset;
    TMatrix4 mYOffset;
    TBorder mBorder;
    TIcon mCursorIcon;
};
