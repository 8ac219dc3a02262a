/*
 * Edits a caption held by a child static, with the caret kept here as an index into that caption.
 * Key messages enter through EventHandler, which changes a copy of the text and hands it back to
 * the static, or just moves the index. PositionCursor then turns the index into a place for the
 * caret icon, and also fits the text to the border or offset. The children exist between
 * Initialise and Terminate, so code outside that span has to cope with null pointers.
 */
#include "TarnGUI/tngui/TextEdit.h"

#include "Middleware/TarnGraphics/Font.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/General/Strings/EncodingManager.h"
#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/MouseState.h"
#include "TarnGUI/tngui/Settings.h"

namespace tngui {

namespace {
TControlCreator<TTextEdit> sCreator("TextEdit");

// The configured code page of typed characters, read once.
int TextInputCodePage() {
    // The first call fixes the value, so the configuration must be loaded before the first
    // character is typed; otherwise page 0 stays in use.
    static const int codePage = TConfigInfo::Config ? TConfigInfo::Config->m_iTextInputCodePage : 0;
    return codePage;
}
} // namespace

TTextEdit::~TTextEdit() = default;

void TTextEdit::Initialise(const char* name, TControl* parent) {
    TControl::Initialise(name, parent);
    // The casts rely on each creator name yielding the matching class.
    mBorder = static_cast<TBorder*>(CreateControl("Border", "Border", this));
    mText = static_cast<TStatic*>(CreateControl("Static", "Static", this));
    mCursor = static_cast<TIcon*>(CreateControl("Icon", "Cursor", this));
    // The caret stays hidden until keyboard focus arrives.
    if (mCursor) mCursor->SetHidden(true);
    PositionCursor();
}

void TTextEdit::Terminate() {
    DestroyControl(mCursor);
    DestroyControl(mText);
    DestroyControl(mBorder);
    // Cleared so that later calls such as SetText or Text see null instead of a destroyed child.
    mCursor = nullptr;
    mText = nullptr;
    mBorder = nullptr;
    TControl::Terminate();
}

void TTextEdit::SetText(const TUnicodeString& text) {
    if (mText) mText->SetCaption(text);
    // Length() reads the static, so the text has to be set first. With the caret at 8, a new text
    // of 5 characters pulls it back to 5.
    if (static_cast<uint32_t>(Length()) < mCaret) mCaret = static_cast<uint32_t>(Length());
    PositionCursor();
}

int TTextEdit::Text(TUnicodeString& out) const {
    out = mText ? mText->GetString() : TUnicodeString();
    return out.GetLength();
}

void TTextEdit::SetCursorPosition(uint32_t index) {
    // The index counts the characters before the caret, from 0 to Length(), and is stored as
    // given.
    mCaret = index;
    PositionCursor();
}

void TTextEdit::SetCursorToEnd() { SetCursorPosition(static_cast<uint32_t>(Length())); }

void TTextEdit::SetFont(const TText& name) {
    if (mText) mText->SetFont(name.Plus(".fnt"));
}

void TTextEdit::ApplySettings(const TSettings& settings) {
    TControl::ApplySettings(settings);
    settings.Value("ReadOnly", mReadOnly);
    unsigned long maxCharacters;
    // The local has no initial value and is read only when the key was found.
    if (settings.Value("MaxCharacters", maxCharacters)) mMaxCharacters = static_cast<uint32_t>(maxCharacters);
    bool noBorder = false;
    settings.Value("NoBorder", noBorder);
    if (noBorder && mBorder) mBorder->SetHidden(true);
    TText image, set;
    TRectangle inner;
    // The border image needs all three keys; if one is absent, the border keeps what it had.
    if (!noBorder && mBorder && settings.Value("BorderImageName", image) && settings.Value("BorderImageSet", set) &&
        settings.Value("BorderInnerRect", inner)) {
        mBorder->SetMiddleRect(inner);
        mBorder->SetImageSet(set);
        mBorder->Create(image);
        mBorder->SetSize(Size(), false);
    }
    if (mCursor && settings.Value("CursorImageSet", set)) {
        mCursor->SetImageSet(set);
        // Value leaves its output untouched when the key is absent, so this name serves as the
        // default.
        TText cursorImage("black.tga");
        settings.Value("CursorImageName", cursorImage);
        mCursor->Create(cursorImage);
        TVector2 size;
        if (settings.Value("CursorSize", size)) mCursor->SetSize(size, false);
    }
    settings.Value("TextOffset", mTextOffset);
    TText font;
    if (settings.Value("Font", font)) SetFont(font);
    TPackColour colour;
    if (settings.Value("TextColour", colour)) SetBlendColour(colour);
    PositionCursor();
}

void TTextEdit::PositionCursor() {
    if (!mText || !mText->Font()) return;
    TVector2 pen;
    // An offset counts only if its x is above 0; otherwise the border's middle icon sets the text
    // area. For a 200 by 30 editor, offset (8, 4) gives a text area of 192 by 26 and a caret
    // starting at (8, 4).
    if (mTextOffset.x > 0.0f) {
        mText->SetPosition(mTextOffset);
        mText->SetSize(Size().x - mTextOffset.x, Size().y - mTextOffset.y, false);
        pen = mTextOffset;
    } else if (mBorder && mBorder->MiddleIcon()) {
        TIcon* middle = mBorder->MiddleIcon();
        mText->SetPosition(middle->Position2D());
        mText->SetSize(middle->Size(), false);
        pen = middle->Position2D();
    }
    // Moves right by the width of the characters before the caret; index 0 needs no measuring.
    if (mCaret > 0) pen.x += mText->Font()->TextWidthFloat(mText->GetString().GetData(), static_cast<int>(mCaret));
    if (mCursor) mCursor->SetPosition(pen);
}

void TTextEdit::InsertCharacter(char16_t character) {
    // Needs a non-null mText, which both callers check. The edit is made on a copy because
    // SetCaption is what triggers the new layout.
    TUnicodeString text = mText->GetString();
    uint32_t at = std::min(mCaret, static_cast<uint32_t>(text.GetLength()));
    text.Insert(static_cast<int>(at), character);
    mText->SetCaption(text);
    mCaret = std::min(mCaret, static_cast<uint32_t>(text.GetLength())) + 1;
    PositionCursor();
}

void TTextEdit::HandleTextEditCharacter(char16_t character) {
    if (mText) InsertCharacter(character);
}

void TTextEdit::HandleTextEditDelete(bool backwards) {
    if (!mText) return;
    TUnicodeString text = mText->GetString();
    if (backwards) {
        if (mCaret == 0) return;
        // Stepping back first lets both directions delete the character at mCaret. Backspace in
        // "abc" with the caret at 2 moves it to 1 and removes the b; Delete with the caret at 1
        // removes the same letter and leaves the caret.
        --mCaret;
    } else if (mCaret >= static_cast<uint32_t>(text.GetLength())) {
        return;
    }
    text.DeleteSubstring(static_cast<int>(mCaret), 1);
    SetText(text);
}

bool TTextEdit::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiMessage::TextKey: {
        // Ends before the base handler, so a read-only editor ignores caret keys as well as
        // typing.
        if (mReadOnly || !mText || !mText->Font()) return true;
        auto* key = static_cast<old::TGuiTextKeyMessage*>(message);
        int code = key->GetKeyPressed();
        if (key->IsChar()) {
            char16_t translated = TEncodingManager::TranslateCodePageChar(static_cast<char>(code), TextInputCodePage());
            // A space is accepted even if the font has no letter for it.
            if (code == ' ' || mText->Font()->HasLetter(translated)) InsertCharacter(static_cast<char16_t>(code));
        } else if (key->IsVKey()) {
            uint32_t length = static_cast<uint32_t>(Length());
            switch (code) {
            case VK_Back: HandleTextEditDelete(true); break;
            case VK_Delete: HandleTextEditDelete(false); break;
            case VK_End: mCaret = length; break;
            case VK_Home: mCaret = 0; break;
            case VK_Left:
                if (mCaret > 0) --mCaret;
                break;
            case VK_Right:
                if (mCaret < length) ++mCaret;
                break;
            default: break;
            }
            // The Home, End and arrow cases change just the index, so the icon is moved here.
            PositionCursor();
        }
        break;
    }
    case TGuiMessage::FocusLost:
    case TGuiMessage::FocusGained: {
        auto* focus = static_cast<old::TGuiFocusMessage*>(message);
        // Other kinds of focus leave the caret as it is.
        if (focus->FocusType() == old::TGuiFocusMessage::Keyboard && mCursor)
            mCursor->SetHidden(message->GetMessageID() == TGuiMessage::FocusLost);
        return false;
    }
    case TGuiMessage::FlagChanged: {
        auto* flag = static_cast<old::TGuiFlagMessage*>(message);
        // RenderControl draws the children without testing this control's own flag, so the change
        // is copied to them.
        if (flag->ChangingThisFlagP(CF_Visible))
            for (TControl* child :
                 {static_cast<TControl*>(mText), static_cast<TControl*>(mBorder), static_cast<TControl*>(mCursor)})
                if (child) child->SetFlag(CF_Visible, flag->SettingP());
        break;
    }
    case TGuiMessage::MouseClick: {
        old::TMouseState* state = static_cast<old::TGuiMouseClickMessage*>(message)->MouseState();
        if (state && state->CheckButtonState(old::TMouseState::BitClick)) {
            // The switch has no case for ClaimFocus, so this nested call passes the message on to
            // TControl. The message lives on the stack and ends with this block.
            old::TGuiFocusMessage claim(TGuiMessage::ClaimFocus, this, old::TGuiFocusMessage::Keyboard);
            EventHandler(&claim);
            return false;
        }
        break;
    }
    default: break;
    }
    return TControl::EventHandler(message);
}

void TTextEdit::RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) {
    // Drawing order matters: text goes over the border, and the caret over both.
    for (TControl* child :
         {static_cast<TControl*>(mBorder), static_cast<TControl*>(mText), static_cast<TControl*>(mCursor)})
        if (child) child->RenderControl(lighting, world, factory);
}

} // namespace tngui
