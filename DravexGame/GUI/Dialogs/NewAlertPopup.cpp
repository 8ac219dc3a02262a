/*
 * Announces newly available things one at a time in three stacked sliding panes. Update takes the
 * front of the local player's queue once the title pane is hidden, fills the panes through
 * SetAlert and calls Close when the time is up. Sliding in is a separate step, made by Show.
 * mCurrent links these steps: it is set while an announcement runs and null between two. Create
 * has to come first; until then Show, Hide and Update do nothing.
 */
#include "DravexGame/GUI/Dialogs/NewAlertPopup.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstdio>
#include <string>

// Read when an alert starts, so a changed value counts from the next alert on.
TCVar<float> NewAlert_ShowTime("NewAlert_ShowTime", "How long to annoy the player for.", 3.0f);

namespace {

// Only a pointer to the popup in use; nothing here deletes it, so whoever sets it must also reset
// it before the popup goes.
TNewAlertPopup* g_popup = nullptr;

// Indexed by the alert's type, 0 to 5, so the order must match the type numbers.
const char* const kTitleImages[6] = {
    "GUI_InGame_NewAlert_TitleResearched_A_01", "GUI_InGame_NewAlert_TitleRoom_A_01",
    "GUI_InGame_NewAlert_TitleObject_A_01",     "GUI_InGame_NewAlert_TitleFeature_A_01",
    "GUI_InGame_NewAlert_TitleMinion_A_01",     "GUI_InGame_NewAlert_TitleHenchman_A_01"};

// Null without a session or a local player; callers then treat the queue as absent.
TAlertHistory* LocalHistory() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    return player ? player->GetMessageLog() : nullptr;
}

void Bind(TDialog& pane, TControl& control, const char* name) {
    control.Initialize(&pane, pane.GetParentGC(), name, true);
}

} // namespace

TNewAlertPopup* GetNewAlertPopup() { return g_popup; }
void SetNewAlertPopup(TNewAlertPopup* popup) { g_popup = popup; }

void ShowNewAlertPopupIfActive() {
    if (g_popup && g_popup->GetCurrent()) g_popup->Show();
}

// --- Title ---

TNewAlertTitlePane::~TNewAlertTitlePane() {
    // The controls are members of the pane, so they are taken out of it before they are destroyed;
    // otherwise the base class would be left with pointers to dead children.
    RemoveControl(&mButton);
    RemoveControl(&mName);
    RemoveControl(&mCategIcon);
}

void TNewAlertTitlePane::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                    bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(*this, mCategIcon, "m_categIcon");
    Bind(*this, mName, "m_name");
    Bind(*this, mButton, "m_button");
}

void TNewAlertTitlePane::SetAlert(TEntityDescription* description, uint32_t type) {
    // Close passes null, and the early return keeps the old name and picture on the pane while it
    // slides out.
    if (!description) return;
    mButton.SetTangible(false);
    mButton.SetDescription(description);
    const char* render = description->GetObjectName().GetData();
    // An object name of "Desk" gives the image prefix "Desk_Button_". The null test is needed
    // because a std::string cannot be built from a null pointer.
    mButton.SetImages(TText((std::string(render ? render : "") + "_Button_").c_str()));
    mName.SetCaption(description->GetShortName());
    TImageSet* set = GetImageSet();
    // The six labels are looked up at the first alert and kept for later ones.
    if (!mTitleImagesFound) {
        for (int i = 0; i < 6; ++i) mTitleImages[i] = set ? set->GetLabelID(kTitleImages[i]) : TImageSet::NotFound;
        mTitleImagesFound = true;
    }
    // A type of 6 or more has no heading, and the icon then keeps the one it had.
    const int32_t index = type < 6 ? mTitleImages[type] : TImageSet::NotFound;
    if (set && index != TImageSet::NotFound) mCategIcon.Create(set->GetImageRecord(index));
}

// --- Status ---

TNewAlertStatusPane::~TNewAlertStatusPane() { RemoveControl(&mStatus); }

void TNewAlertStatusPane::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                     bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(*this, mStatus, "m_status");
}

void TNewAlertStatusPane::SetAlert(TEntityDescription* description, uint32_t) {
    if (description) mStatus.SetCaption(LookupString("NEWALERTS_NOWAVAILABLE"));
}

// --- Buttons ---

TNewAlertButtonsPane::~TNewAlertButtonsPane() {
    RemoveControl(&mGlossary);
    RemoveControl(&mClose);
}

void TNewAlertButtonsPane::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                      bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(*this, mClose, "m_close");
    Bind(*this, mGlossary, "m_glossary");
}

void TNewAlertButtonsPane::SetAlert(TEntityDescription* description, uint32_t) {
    if (!description) return;
    char name[40];
    // Padded to five digits: description 42 gives "EVENT_GLOSSARY_ENTITY_00042". Even a ten-digit
    // ID needs only 33 of the 40 bytes, the closing zero included.
    std::snprintf(name, sizeof(name), "EVENT_GLOSSARY_ENTITY_%05u", unsigned(description->GetDescriptionID()));
    mGlossaryID = TResource::StrToID(name);
    TGlossaryManager* glossary = GetGlossaryManager();
    TGlossaryEntry* video = glossary ? glossary->FindVideoEntry(glossary->FindEntryIDByLink(mGlossaryID)) : nullptr;
    // A video not yet visited gets the video button; a visited one, or none at all, gets the plain
    // glossary button.
    mGlossary.SetImages(TText(video && !video->mVisited ? "VideoClip_Button_" : "Glossary_Button_"));
    // A missing glossary counts as 1, the same result that hides the button when UnlockEntry
    // returns it.
    const int unlocked = glossary ? glossary->UnlockEntry(mGlossaryID, false) : 1;
    mGlossary.SetHidden(unlocked == 1);
}

bool TNewAlertButtonsPane::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiButtonClickMessage::Type) {
        TGuiElement* source = message->GetFrom();
        if (source == &mClose) {
            mPopup.Close();
        } else if (source == &mGlossary && mGlossaryID != 0) {
            if (TGlossaryManager* glossary = GetGlossaryManager()) glossary->OpenEntry(mGlossaryID);
            return false;
        }
    }
    return TDialog::EventHandler(message);
}

// --- The pop-up ---

void TNewAlertPopup::Create(TGuiElement* parent, TGuiController* controller) {
    // The first pane stands for all three, so a second call changes nothing until Destroy has run.
    if (mPanes[0]) return;
    mPanes[0] = new TNewAlertTitlePane;
    mPanes[1] = new TNewAlertStatusPane;
    mPanes[2] = new TNewAlertButtonsPane(*this);
    const char* const names[kPanes] = {"NewAlertBase", "CharacterStatus", "Base2"};
    for (int i = 0; i < kPanes; ++i) {
        TNewAlertPane* pane = mPanes[i];
        pane->Initialize(parent, controller, names[i], parent != nullptr);
        char bank[64], dialog[64];
        std::snprintf(bank, sizeof(bank), "EntitySettings_%s.csb", names[i]);
        std::snprintf(dialog, sizeof(dialog), "EntitySettings_%sDialog", names[i]);
        pane->UseSettings(TString(bank), TString(dialog), TString());
        pane->SetOriginInParent(TVector2(0.0f, 0.0f), true);
        const TVector2 position = pane->GetControlTrans2D();
        const TVector2 size = pane->GetSize();
        // Puts the pane past the parent's left edge, ready to slide in: at x 10 and 200 wide it
        // moves to -210, so its right edge lies at -10.
        pane->SetControlTrans(TVector2(-position.x - size.x, position.y), true);
        pane->SetHidden(true);
    }
}

void TNewAlertPopup::Destroy() {
    // Taken by reference so that the slot itself becomes null, which lets Create build the panes
    // anew. Each pane leaves its parent before it is deleted, so the parent keeps no dangling
    // pointer.
    for (TNewAlertPane*& pane : mPanes) {
        if (!pane) continue;
        pane->SetAlert(nullptr, 0);
        if (TGuiElement* parent = pane->GetParent()) parent->RemoveControl(pane);
        delete pane;
        pane = nullptr;
    }
    mCurrent = nullptr;
}

void TNewAlertPopup::SetAlert(TEntityDescription* description, uint32_t type) {
    mCurrent = description;
    for (TNewAlertPane* pane : mPanes)
        if (pane) pane->SetAlert(description, type);
}

void TNewAlertPopup::Show() {
    if (!mPanes[0]) return;
    TVector2 position = mPanes[0]->GetControlTrans2D();
    for (TNewAlertPane* pane : mPanes) {
        pane->SetControlTrans(position, true);
        pane->Slide(false);
        // Stacks the panes downwards from the title pane: at y 100 and 60 high, it puts the next
        // one at 160.
        position.y += pane->GetSize().y;
    }
}

void TNewAlertPopup::Hide() {
    if (!mPanes[0]) return;
    for (TNewAlertPane* pane : mPanes) pane->Slide(true);
}

// The announcement shown stays at the head of the player's new alerts until
// it ends, so that a save made meanwhile keeps it; ending it takes it off.
void TNewAlertPopup::Close() {
    TAlertHistory* history = LocalHistory();
    // Compared before SetAlert clears mCurrent. The entry goes only if it is still the one shown,
    // so a queue that changed meanwhile loses no other alert.
    if (mCurrent && history && !history->m_newAlerts.empty() &&
        history->m_newAlerts.front().DescID == mCurrent->GetDescriptionID())
        history->m_newAlerts.pop_front();
    SetAlert(nullptr, 0);
    Hide();
}

void TNewAlertPopup::Update() {
    if (!mPanes[0]) return;
    TAlertHistory* history = LocalHistory();
    // Waiting for the title pane to be hidden lets the last announcement slide out before its text
    // is replaced.
    if (!mCurrent && mPanes[0]->IsHidden() && history && !history->m_newAlerts.empty()) {
        const TNewAlert alert = history->m_newAlerts.front();
        SetAlert(FindEntityDescription(alert.DescID), alert.Type);
        // An alert whose description is gone is dropped; one shown is taken
        // off when it ends.
        if (!mCurrent) history->m_newAlerts.pop_front();
        mTimer = NewAlert_ShowTime;
    }
    // Time runs only while the title pane is fully open, so sliding does not shorten the display.
    if (mCurrent && mPanes[0]->GetSlideState() == SlidingDialog::SlideOpen) {
        mTimer -= GetGameTimer().GetFrameStepSeconds();
        if (mTimer < 0.0f) Close();
    }
}
