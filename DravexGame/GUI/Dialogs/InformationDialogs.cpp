/*
 * Builds three dialogs out of named child controls and turns their button clicks into ways of
 * leaving a screen. Each one creates its children first and applies its settings resource
 * afterwards; a close click then either pops the UI state or reaches the controller as an
 * immediate user message. The research card view also holds a counted reference to a card, reads
 * it on each update to size the shades, and drops it when the card's flag bit clears, when the
 * player leaves or when the dialog is destroyed.
 */
#include "DravexGame/GUI/Dialogs/InformationDialogs.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cstdio>

namespace {

void SendUserMessage(TGuiController* controller, TGuiElement* source, uint32_t type) {
    if (!controller) return;
    // The message lives on this stack frame, so it has to be dealt with before the call returns; a
    // receiver must not keep its address.
    TGuiUserMessage message(source, type, nullptr);
    controller->ProcessImmediateMessage(&message);
}

void PopState(TGuiController* controller) {
    // A null controller, or one that is not the world's, fails the cast and nothing is popped.
    if (auto* world = dynamic_cast<TWorldGuiController*>(controller)) world->PopUIState();
}

// Back from a card to the research screen; the "Research" mode's own
// meaning of the user type that "BuildRoom" uses for changing a room type.
constexpr uint32_t kUserResearchCardBack = 3;

bool IsClick(TGuiMessage* message) { return message->GetMessageID() == TGuiButtonClickMessage::Type; }

} // namespace

// --- Information page ---

MessagesDialog::~MessagesDialog() {
    // These controls are members, not heap objects, so they are detached here while they are still
    // alive; their own destructors run after this body.
    TControl* parts[] = {&mTitle, &mClose, &mContent, &mScrollUp, &mScrollDown};
    for (TControl* part : parts) RemoveControl(part);
}

void MessagesDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mScrollDown.Initialize(this, controller, TText("m_scrollDown"), true);
    mScrollUp.Initialize(this, controller, TText("m_scrollUp"), true);
    mContent.Initialize(this, controller, TText("m_messageContent"), true);
    mClose.Initialize(this, controller, TText("m_close"), true);
    mTitle.Initialize(this, controller, TText("m_title"), true);
    UseSettings(TText("messages.csb"), TText("MessagesDialog"), TText());
}

void MessagesDialog::SetPage(TXMLFile* page) {
    if (page) mContent.SetPage(page, page->GetRootTag());
}

bool MessagesDialog::EventHandler(TGuiMessage* message) {
    // Clicks from buttons other than close are swallowed here, while the other two dialogs pass
    // unknown clicks on to the base.
    if (!IsClick(message)) return TDialog::EventHandler(message);
    // The scroll buttons do nothing: the page scrolls by itself.
    if (message->IsFrom(&mClose)) PopState(mParentGC);
    return false;
}

// --- Minion-management title ---

MinionManagementTitleDialog::~MinionManagementTitleDialog() { RemoveControl(&mClose); }

void MinionManagementTitleDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                             bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mClose.Initialize(this, controller, TText("m_Close"), true);
    UseSettings(TText("MinionManagementTitle.csb"), TText("MinionManagementTitleDialog"), TText());
}

bool MinionManagementTitleDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message) || !message->IsFrom(&mClose)) return TDialog::EventHandler(message);
    SendUserMessage(mParentGC, this, UserBack);
    return false;
}

// --- Research card ---

ResearchCardDialog::~ResearchCardDialog() {
    // Gives back the dialog's reference. With null, SetCard returns before it touches the
    // pictures, so the call fits in a destructor.
    SetCard(nullptr);
    // Each shade is a child of its picture and not of the dialog, so it leaves the picture before
    // the picture itself is detached below.
    for (int i = 0; i < kPictures; ++i) mFurniturePics[i].RemoveControl(&mShades[i]);
    TControl* parts[] = {&mClose, &mCancel, &mFurniturePics[2], &mFurniturePics[1], &mFurniturePics[0], &mSubjectPic};
    for (TControl* part : parts) RemoveControl(part);
}

void ResearchCardDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                    bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mSubjectPic.Initialize(this, controller, TText("m_subjectPic"), true);
    for (int i = 0; i < kPictures; ++i) {
        char picture[32];
        std::snprintf(picture, sizeof picture, "m_furniturePic[%d]", i);
        mFurniturePics[i].Initialize(this, controller, TText(picture), true);
    }
    mCancel.Initialize(this, controller, TText("m_cancel"), true);
    mClose.Initialize(this, controller, TText("m_close"), true);
    UseSettings(TText("researchcard.csb"), TText("ResearchCardDialog"), TText());

    // The image set may be null, in which case the shades exist without a picture. The reference
    // obtained here is given back once the loop is done.
    TImageSet* renders = GetResourceAs<TImageSet>("Entity_Renders.is");
    for (int i = 0; i < kPictures; ++i) {
        TItemButton& picture = mFurniturePics[i];
        mShades[i].Initialize(&picture, controller, TText(), true);
        if (renders) mShades[i].Create(TText("Door_Button_O"), renders);
        TGuiElement::TChildren& children = *picture.GetChildren();
        // The button made children of its own in Initialize, and the shade was added after them;
        // this moves it next to the first one. The size check keeps the shade from being ordered
        // against itself when it is the sole child.
        if (children.size() > 1) picture.MoveAhead(&mShades[i], children.front());
        mShades[i].SetBlendColour(TPackColour(0, 0, 0, 63));
    }
    if (renders) renders->ReleaseRef();
}

void ResearchCardDialog::SetCard(TEntResearchCard* card) {
    // The new reference is taken before the old one is released, so passing the card already held
    // cannot drop its last reference in between.
    if (card) card->AddRef();
    if (mCard) mCard->Release();
    mCard = card;
    if (!card) return;
    mSubjectPic.SetDescription(FindEntityDescription(card->GetResearchSubject()));
    // Slots past the count are hidden together with their shades: a card with two machines fills
    // slots 0 and 1 and hides slot 2. Machines beyond the third are not shown.
    const int count = std::min(card->GetFurnitureCount(), kPictures);
    for (int i = 0; i < kPictures; ++i) {
        const bool shown = i < count;
        if (shown) mFurniturePics[i].SetDescription(FindEntityDescription(card->GetResearchFurniture(i)));
        mFurniturePics[i].SetHidden(!shown);
        mShades[i].SetHidden(!shown);
    }
}

void ResearchCardDialog::UpdateShades() {
    if (!mCard) return;
    const float now = GetGameTimer().GetFrameTimeSeconds();
    for (int i = 0; i < std::min(mCard->GetFurnitureCount(), kPictures); ++i) {
        const uint32_t furniture = mCard->GetResearchFurniture(i);
        // The stored progress counts down: it is the time still to do. For the machine at work
        // now, the time since the start is taken off as well; the others show their stored value.
        // With 30 left at the start, 15 seconds gone and 60 required, the fraction is 15 / 60 =
        // 0.25, so a picture 80 high gets a shade 20 high.
        float progress = mCard->GetFurnitureProgress(furniture);
        if (mCard->IsBeingResearched() && mCard->GetCurrentFurniture() == furniture)
            progress -= float(double(now) - mCard->GetStartTime());
        auto* description = dynamic_cast<TEntObjectDescription*>(FindEntityDescription(furniture));
        // An unknown machine or a required time of zero gives a fraction of 0 and so a shade
        // without height, which also avoids dividing by zero. Overrun time is held at 0 in the
        // same way.
        const float total = description ? description->mResearchTimeRequired : 0.0f;
        const float fraction = total > 0.0f ? std::max(0.0f, progress / total) : 0.0f;
        const TVector2 size = mFurniturePics[i].GetSize();
        mShades[i].SetSize(TVector2(size.x, size.y * fraction));
    }
}

void ResearchCardDialog::Update() {
    SlidingDialog::Update();
    if (!mCard) return;
    if (mCard->GetFlags() & 0x01) {
        UpdateShades();
        return;
    }
    // The card is gone: empty the view and leave.
    SetCard(nullptr);
    // By now mCard is null, so later updates return early and the message goes out once. A dialog
    // in another slide state sends nothing.
    if (mSlideState == SlideOpening || mSlideState == SlideOpen) SendUserMessage(mParentGC, this, UserBack);
}

bool ResearchCardDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message)) return TDialog::EventHandler(message);
    if (message->IsFrom(&mClose)) {
        // Closing lets go of the card but leaves its research running; the cancel branch is the
        // one that stops it.
        SetCard(nullptr);
        SendUserMessage(mParentGC, this, kUserResearchCardBack);
    } else if (message->IsFrom(&mCancel)) {
        // The research is cancelled before SetCard(nullptr), which clears mCard and may release
        // the last reference.
        if (mCard) mCard->CancelResearch();
        SetCard(nullptr);
        SendUserMessage(mParentGC, this, UserBack);
    } else {
        return TDialog::EventHandler(message);
    }
    return false;
}

TControl* ResearchCardDialog::GetPointOver(TVector2& point) {
    // When the dialog's own test finds nothing, its children are asked in list order and the first
    // hit wins, so a child can be found where the dialog itself reports no hit. Children marked
    // for deletion are passed over.
    if (TControl* hit = TControl::GetPointOver(point)) return hit;
    for (TControl* control : *GetSubControls()->GetChildren())
        if (!control->IsMarkedForDeletion())
            if (TControl* hit = control->GetPointOver(point)) return hit;
    return nullptr;
}
