/*
 * A button's index is its network ID throughout; layout changes its place but not its meaning.
 * Initialize records the places given by the settings, and each visible update packs the buttons
 * of existing networks into them again, so networks that come or go are followed. A click checks
 * the network once more, gives its ID to the held object or to the members of that object's
 * network, and pops the UI state.
 */
#include "DravexGame/GUI/Dialogs/SecurityIDDialog.h"
#include "DravexGame/GUI/Dialogs/SecurityIDSelector.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>
#include <cstdio>
#include <vector>

SecurityIDDialog::~SecurityIDDialog() { SetObject(nullptr); }

void SecurityIDDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mSelectionPane.Initialize(this, controller, "m_SelectionPane", true);
    for (int i = 0; i < kButtons; ++i) {
        char button[24];
        std::snprintf(button, sizeof button, "m_IDSelection[%d]", i);
        mIDSelection[i].Initialize(this, controller, button, true);
    }
    UseSettings("SecurityID.csb", "SecurityIDDialog", "");
    // The places must be read after the settings are applied and before the first Layout, which
    // moves the buttons; read later, they would be the packed places.
    RememberLayoutPositions();
    SetObject(nullptr);
}

void SecurityIDDialog::RememberLayoutPositions() {
    for (int i = 0; i < kButtons; ++i) mLayoutPositions[i] = mIDSelection[i].GetControlTrans2D();
}

// The new object is counted before the old one is released, so setting the same object again
// cannot free it. Layout may hide the dialog but does not show it, which is left to the caller.
void SecurityIDDialog::SetObject(TEntObject* object) {
    if (object) {
        object->AddRef();
    }
    if (mObject) mObject->Release();
    mObject = object;
    if (object) Layout();
}

void SecurityIDDialog::Layout() {
    TSecurityNetworks* networks = GetLocalSecurityNetworks();
    // Counts the buttons placed so far and is also the next free place. With networks 0, 2 and 5,
    // those buttons take places 0, 1 and 2, and k ends at 3.
    int k = 0;
    for (int i = 0; i < kButtons; ++i) {
        const bool exists = networks && networks->HasNetwork(i);
        mIDSelection[i].SetHidden(!exists);
        if (!exists) continue;
        mIDSelection[i].SetControlTrans(mLayoutPositions[k], true);
        ++k;
    }
    if (k < 2) {
        mPaneLabel.clear();
        SetHidden(true);
        return;
    }
    char label[48];
    // The picture number is one less than the button count: two buttons use _01, nine use _08.
    std::snprintf(label, sizeof label, "GUI_InGame_CursorMenu_SecurityLink_%02d", k - 1);
    mPaneLabel = label;
    mSelectionPane.Create(mPaneLabel.c_str(), nullptr);
    // The pane is moved by minus its own height, read after Create has set the picture for this
    // count; a height of 60 gives y -60.
    mSelectionPane.SetControlTrans(TVector2(0.0f, -mSelectionPane.GetSize().y), true);
}

void SecurityIDDialog::Update() {
    TDialog::Update();
    if (!IsHidden()) Layout();
}

bool SecurityIDDialog::EventHandler(TGuiMessage* message) {
    if (!message || message->GetMessageID() != TGuiButtonClickMessage::Type) return TDialog::EventHandler(message);
    for (int i = 0; i < kButtons; ++i) {
        if (!message->IsFrom(&mIDSelection[i])) continue;
        TSecurityNetworks* networks = GetLocalSecurityNetworks();
        // The network may have gone since the last layout. Nothing is assigned then, and the
        // buttons are packed anew.
        if (!networks || !networks->HasNetwork(i)) {
            Layout();
            return false;
        }
        TKeyboardBuffer* keys = mParentGC ? mParentGC->GetKeyboardBuffer() : nullptr;
        if (mObject && keys && keys->CheckModifier(MOD_SHIFT, false)) {
            // The whole network moves; its desk stays. Moving changes the
            // lists: walk a copy.
            std::vector<TEntObject*> members;
            // The members are looked up by the object's present ID, before any ID changes. If that
            // network is not found the list stays empty and nothing moves.
            if (TSecurityNetwork* network = networks->GetNetwork(mObject->GetSecurityID())) {
                for (TEntity* member : network->GetCameras())
                    if (auto* object = dynamic_cast<TEntObject*>(member)) members.push_back(object);
                for (TEntity* member : network->GetTannoys())
                    if (auto* object = dynamic_cast<TEntObject*>(member)) members.push_back(object);
            }
            for (TEntObject* member : members) member->SetSecurityID(i);
        } else if (mObject) {
            mObject->SetSecurityID(i);
        }
        // The state is popped after the assignment, and also when no object was held.
        if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
        return false;
    }
    return TDialog::EventHandler(message);
}
