/*
 * Steps through a combo box's rows with two buttons, and tells the parent whenever a row is
 * chosen. A button press goes through SelectRow and a click in the list goes through the base
 * class, but both end in Selected(), which reads the list's selection again instead of being
 * passed a row. The row must therefore be set before Selected() runs.
 */
#include "DravexGame/GUI/Dialogs/Frontend/SpinnerComboBox.h"

#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>

TSpinnerComboBox::~TSpinnerComboBox() {
    RemoveControl(&mUp);
    RemoveControl(&mDown);
}

void TSpinnerComboBox::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    TComboBox::Initialize(parent, controller, name, addToParent);
    mUp.Initialize(this, controller, TText("m_Up"), true);
    mDown.Initialize(this, controller, TText("m_Down"), true);
}

bool TSpinnerComboBox::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiKeyMessage::Type) return false;
    if (message->GetMessageID() == TGuiButtonClickMessage::Type && (message->IsFrom(&mUp) || message->IsFrom(&mDown))) {
        const int selected = GetList().GetSelectedRow();
        if (selected >= 0) {
            const int step = message->IsFrom(&mUp) ? -1 : 1;
            // The clamp keeps a step inside the list: with 5 rows, a step down from row 4 gives 5
            // and is cut back to 4.
            SelectRow(std::clamp(selected + step, 0, std::max(GetList().GetNumRows() - 1, 0)));
        }
        return false;
    }
    const bool chosen = message->GetMessageID() == TGuiListRowMessage::Type &&
                        static_cast<TGuiListRowMessage*>(message)->IsCellClicked();
    const bool result = TComboBox::EventHandler(message);
    if (chosen) Selected();
    return result;
}

void TSpinnerComboBox::SelectRow(int row) {
    TComboBox::SelectRow(row);
    Selected();
}

void TSpinnerComboBox::Selected() {
    const int selected = GetList().GetSelectedRow();
    // With no selection (-1), or with a single row, both buttons are hidden.
    mUp.SetHidden(selected <= 0);
    mDown.SetHidden(selected < 0 || selected >= GetList().GetNumRows() - 1);
    TGuiUserMessage selection(this, kSelectionMessage, nullptr);
    if (TGuiElement* parent = GetParent(); parent && parent != this) parent->EventHandler(&selection);
}
