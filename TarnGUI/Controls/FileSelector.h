#pragma once
// TFileSelector: a text field showing the chosen file and a browse button
// that opens the system's open-file or save-file dialog; after each browse
// the parent is told with a TGuiFileSelectorMessage.
//
// Copies: the field and the button, held by value, are copied into the copy's
// own parts (see TTextEdit and TButton), which take the copy as their parent
// and replace the source's in its children; the names and flags are copied;
// parent and controller links are copied as they are.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/TextEdit.h"

class TFileSelector : public TControl {
public:
    TFileSelector() = default;
    TFileSelector(const TFileSelector& other);
    TFileSelector& operator=(const TFileSelector& other);
    ~TFileSelector() override = default;

    TElementType GetElementType() override { return eFileSelector; }
    TCSType GetSettingsType() override { return eCSFileSelector; }
    // Only its own button's click; every other message stops here.
    bool EventHandler(TGuiMessage* message) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;

    TText GetFullFileName() const { return mFullFileName; }
    // Shows the name (or its file part) in the field; sends nothing.
    void SetFullFileName(const TText& name);
    void SetSaver(bool saver) { mSaver = saver; }
    void SetFullPath(bool fullPath) { mFullPath = fullPath; }
    TTextEdit& GetField() { return mField; }
    TButton& GetBrowseButton() { return mBrowse; }

private:
    void ShowFileName();

    TTextEdit mField;
    TButton mBrowse;
    bool mSaver = false;
    bool mFullPath = false;
    TText mPattern{"*"};
    TText mTitle{"Please select a file"};
    TText mFullFileName;
};
