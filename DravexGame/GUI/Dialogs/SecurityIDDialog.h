#pragma once
// The strip of network buttons that moves a security camera or tannoy (or,
// with Shift, its whole network but the desk) to another of the local
// player's security networks. Only existing networks get a button, packed
// into the first layout positions in network order; with fewer than two
// networks there is nothing to choose and the dialog hides itself.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/Icon.h"

#include <string>

class TEntObject;

class SecurityIDDialog : public TDialog {
public:
    static constexpr int kButtons = 9;

    SecurityIDDialog() = default;
    SecurityIDDialog(const SecurityIDDialog&) = delete;
    SecurityIDDialog& operator=(const SecurityIDDialog&) = delete;
    ~SecurityIDDialog() override;

    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;

    // Holds the object by counted reference (null lets go) and lays the
    // buttons out for it.
    void SetObject(TEntObject* object);
    TEntObject* GetObject() const { return mObject; }
    float GetPaneHeight() { return mSelectionPane.GetSize().y; }
    // The buttons of the existing networks in the first positions, the
    // pane picture for their count; hides the dialog below two networks.
    void Layout();

    // Keeps the buttons' places as the layout put them.
    void RememberLayoutPositions();

    // The pane picture's label of the last layout ("" when hidden).
    const std::string& GetPaneLabel() const { return mPaneLabel; }
    const TVector2& GetLayoutPosition(int index) const { return mLayoutPositions[index]; }

    TSimpleIcon mSelectionPane;
    TButton mIDSelection[kButtons];

private:
    TVector2 mLayoutPositions[kButtons];
    TEntObject* mObject = nullptr; // counted
    std::string mPaneLabel;
};
