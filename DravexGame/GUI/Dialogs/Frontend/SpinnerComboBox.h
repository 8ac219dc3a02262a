#pragma once
// TSpinnerComboBox: the option screens' combo box that also steps through
// its rows with two buttons, "m_Up" (the previous row) and "m_Down" (the
// next). Every selection hides "m_Up" on the first row and "m_Down" on the
// last and tells the parent at once with a user message of type 39.
#include "TarnGUI/Controls/ComboBox.h"

#include <cstdint>

class TSpinnerComboBox : public TComboBox {
public:
    static constexpr uint32_t kSelectionMessage = 39;

    TSpinnerComboBox() = default;
    TSpinnerComboBox(const TSpinnerComboBox&) = delete;
    TSpinnerComboBox& operator=(const TSpinnerComboBox&) = delete;
    // The two buttons leave the combo before they go.
    ~TSpinnerComboBox() override;

    using TComboBox::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // Keys are swallowed; the buttons step within the rows, and only from a
    // selected row.
    bool EventHandler(TGuiMessage* message) override;
    void SelectRow(int row) override;

    TButton& GetUp() { return mUp; }
    TButton& GetDown() { return mDown; }

private:
    void Selected();

    TButton mUp, mDown;
};
