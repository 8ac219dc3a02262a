#pragma once
// The security-ID selector: the number of a security network with its link
// picture and a previous and a next button, made as controls inside a
// parent (an object's settings panel, or an item button of the purchase
// list). It holds the link pictures of "ItemListPane.is" for its life.
//
// For an object it shows the object's network and its buttons step the
// object through the local player's networks. For a description it shows
// what a new object of it would join: a security desk the first free
// network, anything else the default security ID, which it then follows.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

#include <cstdint>

class TEntityDescription;
class TGuiMessage;
class TImageSet;
class TSecurityNetworks;

class TSecurityIDSelector {
public:
    TSecurityIDSelector() = default;
    TSecurityIDSelector(const TSecurityIDSelector&) = delete;
    TSecurityIDSelector& operator=(const TSecurityIDSelector&) = delete;
    ~TSecurityIDSelector();

    // Makes "m_IDBackground", "m_ID", "m_PrevID" and "m_NextID" inside the
    // parent and loads the link pictures.
    void Create(TControl* parent, TGuiController* controller);

    // The number and the link picture of network n (no picture outside
    // 0 .. 8).
    void Show(int32_t id);
    int32_t GetShownID() const { return mShown; }
    // What a new object of the description would join; a desk enables the
    // buttons, anything else hides them.
    void ShowDescription(const TEntityDescription* description);
    // Unless it shows a desk, the default security ID when it changed.
    void Follow();
    void SetHidden(bool hidden);
    bool IsHidden() const { return mID.IsHidden(); }
    void SetButtonsEnabled(bool enabled);
    // -1 for a click of the previous button, +1 of the next, else 0.
    int32_t ClickStep(TGuiMessage* message) const;

    TSimpleIcon mBackground;
    TStatic mID;
    TSimpleButton mPrev, mNext;

private:
    TControl* mParent = nullptr;
    TImageSet* mLinkImages = nullptr; // "ItemListPane.is", counted
    int32_t mShown = -1;
    // Set for a description other than a desk.
    bool mFollowsDefault = false;
    // Cleared for a description other than a desk.
    bool mButtonsShown = true;
};

// The local player's networks, or null.
TSecurityNetworks* GetLocalSecurityNetworks();
// The network that a security camera or tannoy placed next joins: the
// placing mode's remembered network, shared by every item button.
int32_t GetDefaultSecurityID();
// Steps it through the local player's networks by -1 or +1.
void StepDefaultSecurityID(int32_t step);
// The next network of the local player's from the number, by the step.
int32_t NextLocalSecurityID(int32_t from, int32_t step);
