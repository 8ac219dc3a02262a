/*
 * Lets the user pick a file name. A click on the browse button runs the system dialog with
 * mFullFileName, ShowFileName refreshes the text field, and the parent is told last. The field may
 * show only part of the name, so mFullFileName is the one to read.
 */
#include "TarnGUI/Controls/FileSelector.h"

#include "TarnBase/General/WindowsOpenFileDialog.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/Settings/ValueControlSettings.h"

TFileSelector::TFileSelector(const TFileSelector& other)
    : TControl(other), mField(other.mField), mBrowse(other.mBrowse), mSaver(other.mSaver), mFullPath(other.mFullPath),
      mPattern(other.mPattern), mTitle(other.mTitle), mFullFileName(other.mFullFileName) {
    // These calls come last, since they need both the child links from the base copy and the
    // finished parts.
    AdoptCopiedPart(other, other.mField, mField);
    AdoptCopiedPart(other, other.mBrowse, mBrowse);
}

TFileSelector& TFileSelector::operator=(const TFileSelector& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mField = other.mField;
    mBrowse = other.mBrowse;
    mSaver = other.mSaver;
    mFullPath = other.mFullPath;
    mPattern = other.mPattern;
    mTitle = other.mTitle;
    mFullFileName = other.mFullFileName;
    AdoptCopiedPart(other, other.mField, mField);
    AdoptCopiedPart(other, other.mBrowse, mBrowse);
    return *this;
}

void TFileSelector::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mField.Initialize(this, controller, "FileName", true);
    mBrowse.Initialize(this, controller, "FileBox", true);
}

void TFileSelector::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    ApplyChildSettings(settings);
    auto* selector = dynamic_cast<TCSFileSelector*>(settings);
    // Settings of another type still reach the base and the children; only the four values below
    // keep what they had.
    if (!selector) return;
    mPattern = selector->mPattern;
    mTitle = selector->mTitle;
    mSaver = selector->mSaver;
    mFullPath = selector->mFullPath;
}

void TFileSelector::ShowFileName() {
    // With mFullPath off, a name such as C:\maps\a.txt shows as a.txt, while mFullFileName keeps
    // the whole path.
    if (mFullFileName.IsEmpty())
        mField.ClearTextBuffer();
    else
        mField.SetString(mFullPath ? mFullFileName : mFullFileName.ExtractFileName(), false);
}

void TFileSelector::SetFullFileName(const TText& name) {
    mFullFileName = name;
    ShowFileName();
}

bool TFileSelector::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiButtonClickMessage::Type || !message->IsFrom(&mBrowse)) return true;
    if (mSaver)
        TWindowsOpenFileDialog::Save(mPattern, mTitle, mFullFileName);
    else
        TWindowsOpenFileDialog::Open(mPattern, mTitle, mFullFileName);
    // The field is refreshed before the parent hears of it, so a handler finds field and name in
    // step. The dialog's outcome is not looked at: the message goes out after each browse.
    ShowFileName();
    // The message lives on the stack, so the parent may use it only during the call.
    TGuiFileSelectorMessage chosen(this);
    if (mParent) mParent->EventHandler(&chosen);
    return false;
}
