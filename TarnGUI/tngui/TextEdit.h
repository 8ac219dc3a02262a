#pragma once
// tngui::TTextEdit: a one-line text editor built from a border (its frame),
// a static (the text) and an icon (the caret). It takes typed characters and
// editing keys while it has key focus, asks for key focus when clicked, and
// shows its caret only while focused.
#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnGUI/tngui/Button.h"
#include "TarnGUI/tngui/Static.h"

namespace tngui {

class TTextEdit : public TControl {
public:
    // Windows virtual keys the editor handles.
    enum : int { VK_Back = 0x08, VK_End = 0x23, VK_Home = 0x24, VK_Left = 0x25, VK_Right = 0x27, VK_Delete = 0x2E };

    TTextEdit() = default;
    TTextEdit(const TTextEdit&) = delete;
    TTextEdit& operator=(const TTextEdit&) = delete;
    ~TTextEdit() override;

    void Initialise(const char* name, TControl* parent) override;
    void Terminate() override;
    void ApplySettings(const TSettings& settings) override;
    void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) override;
    bool EventHandler(TGuiMessage* message) override;

    void SetText(const TUnicodeString& text);
    void ClearText() { SetText(TUnicodeString()); }
    int Text(TUnicodeString& out) const;
    void SetCursorPosition(uint32_t index);
    void SetCursorToEnd();
    uint32_t CursorPosition() const { return mCaret; }
    void SetFont(const TText& name);

    TBorder* Border() const { return mBorder; }
    TStatic* TextControl() const { return mText; }
    TIcon* Cursor() const { return mCursor; }

private:
    void PositionCursor();
    void HandleTextEditCharacter(char16_t character);
    void HandleTextEditDelete(bool backwards);
    // Inserts at the caret and advances it.
    void InsertCharacter(char16_t character);
    int Length() const { return mText ? mText->GetString().GetLength() : 0; }

    TBorder* mBorder = nullptr;
    TStatic* mText = nullptr;
    TIcon* mCursor = nullptr;
    TVector2 mTextOffset{0.0f, 0.0f};
    bool mReadOnly = false;
    uint32_t mMaxCharacters = 1024;
    uint32_t mCaret = 0;
};

} // namespace tngui
