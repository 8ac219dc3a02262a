/*
 * Shows the security network number while an object is being placed, in one of two modes picked by
 * ShowDescription. A desk gets a free network and arrow buttons; anything else shows the
 * remembered network of the placing state, which Follow keeps up to date. ClickStep merely turns
 * an arrow click into a direction, and the caller applies it. Create must come first, since it
 * attaches the parts to their parent and loads the pictures that Show uses.
 */
#include "DravexGame/GUI/Dialogs/SecurityIDSelector.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/TypedResource.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstdio>

// Null when the session, the player or the player's networks are missing, so callers test the
// result.
TSecurityNetworks* GetLocalSecurityNetworks() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    return player ? player->GetSecurityNetworks() : nullptr;
}

int32_t GetDefaultSecurityID() { return GetPlacingObjectState().GetRememberedNetwork(); }

// Without local networks NextLocalSecurityID hands back its input, so the remembered number stays
// as it was.
void StepDefaultSecurityID(int32_t step) {
    GetPlacingObjectState().SetRememberedNetwork(NextLocalSecurityID(GetDefaultSecurityID(), step));
}

int32_t NextLocalSecurityID(int32_t from, int32_t step) {
    TSecurityNetworks* networks = GetLocalSecurityNetworks();
    return networks ? networks->NextNetwork(from, step) : from;
}

TSecurityIDSelector::~TSecurityIDSelector() {
    // The parts are members of this selector, so the parent must let go of them before they are
    // destroyed. The parent has to outlive the selector; if Create was not called there is nothing
    // to remove.
    if (mParent)
        for (TControl* part : {static_cast<TControl*>(&mNext), static_cast<TControl*>(&mPrev),
                               static_cast<TControl*>(&mID), static_cast<TControl*>(&mBackground)})
            mParent->RemoveControl(part);
    if (mLinkImages) mLinkImages->ReleaseRef();
}

void TSecurityIDSelector::Create(TControl* parent, TGuiController* controller) {
    mParent = parent;
    mBackground.Initialize(parent, controller, TControl::TText("m_IDBackground"), true);
    mID.Initialize(parent, controller, TControl::TText("m_ID"), true);
    mPrev.Initialize(parent, controller, TControl::TText("m_PrevID"), true);
    mNext.Initialize(parent, controller, TControl::TText("m_NextID"), true);
    // Loaded once, so a repeated Create takes no second reference and the single release in the
    // destructor balances it.
    if (!mLinkImages) mLinkImages = GetResourceAs<TImageSet>("ItemListPane.is");
}

// The number is written for any ID, but the picture changes only for one in range: -1 shows "-1"
// over the previous picture, 0 uses the _X picture and 7 uses _07.
void TSecurityIDSelector::Show(int32_t id) {
    mShown = id;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(id));
    mID.SetCaption(TControl::TText(text));
    if (id < 0 || id >= TSecurityNetworks::kNetworkCount) return;
    char label[48];
    if (id == 0)
        std::snprintf(label, sizeof label, "GUI_InGame_Select_SecurityLink_X");
    else
        std::snprintf(label, sizeof label, "GUI_InGame_Select_SecurityLink_%02d", int(id));
    mBackground.Create(TControl::TText(label), mLinkImages);
}

void TSecurityIDSelector::ShowDescription(const TEntityDescription* description) {
    const bool desk = description && IsKindOfType(description->GetEntityType(), ET_SecurityDesk);
    // A desk's number is its own choice, so Follow must not overwrite it with the remembered
    // network.
    mFollowsDefault = !desk;
    mButtonsShown = desk;
    if (desk) {
        TSecurityNetworks* networks = GetLocalSecurityNetworks();
        // Without local networks the desk shows -1.
        Show(networks ? networks->FindFreeNetwork() : -1);
    } else {
        Show(GetDefaultSecurityID());
    }
    // SetHidden hides the number together with the rest, so a hidden mID means the whole selector
    // is hidden and the arrows must not appear alone.
    mPrev.SetHidden(!desk || mID.IsHidden());
    mNext.SetHidden(!desk || mID.IsHidden());
    SetButtonsEnabled(desk);
}

void TSecurityIDSelector::Follow() {
    if (!mFollowsDefault) return;
    const int32_t id = GetDefaultSecurityID();
    // Comparing with the number last shown avoids setting the caption and picture again when
    // nothing changed.
    if (id != mShown) Show(id);
}

void TSecurityIDSelector::SetHidden(bool hidden) {
    mBackground.SetHidden(hidden);
    mID.SetHidden(hidden);
    // The mode is remembered in mButtonsShown, so showing the selector again for a camera does not
    // bring the arrows back.
    mPrev.SetHidden(hidden || !mButtonsShown);
    mNext.SetHidden(hidden || !mButtonsShown);
}

void TSecurityIDSelector::SetButtonsEnabled(bool enabled) {
    mPrev.SetEnabled(enabled);
    mNext.SetEnabled(enabled);
}

// Returns -1 for the previous arrow, 1 for the next and 0 for any other message, null included, so
// 0 also tells the caller the click was not for the selector.
int32_t TSecurityIDSelector::ClickStep(TGuiMessage* message) const {
    if (!message || message->GetMessageID() != TGuiButtonClickMessage::Type) return 0;
    if (message->IsFrom(&mPrev)) return -1;
    if (message->IsFrom(&mNext)) return 1;
    return 0;
}
