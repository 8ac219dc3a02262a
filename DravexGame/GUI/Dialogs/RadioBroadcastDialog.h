#pragma once
// TRadioBroadcastDialog: while a radio voice of the game plays, a small box
// slides in with two radio icons (the second pulsing) and a line naming
// the entity the broadcast is about and whether it succeeded. It slides out
// when the voice ends or when the player clicks it.
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

#include <string>

class TEntity;

class TRadioBroadcastDialog : public SlidingDialog {
public:
    bool EventHandler(TGuiMessage* message) override;
    using SlidingDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

    // An entity slides the box in with the success or failure text about
    // it; none slides it out and leaves the text.
    void ShowBroadcast(TEntity* entity, bool success);
    // Back in game mode: a broadcast still on show is open again at once.
    void Reshow();
    bool IsBroadcastShowing() const { return mBroadcastShowing; }
    TStatic& GetMessage() { return mMessage; }
    TSimpleIcon& GetRadioIcon(int index) { return mRadioIcon[index]; }

private:
    TSimpleIcon mRadioIcon[2];
    TStatic mMessage;
    bool mBroadcastShowing = false;
};

// The string table's format with its first "%s" replaced by the text ("%%"
// gives "%"; any other conversion is left as it stands, so a text from the
// table can never read arguments that are not there).
std::string FormatWithText(const char* format, const char* text);
