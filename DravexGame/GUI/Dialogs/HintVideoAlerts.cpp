#include "DravexGame/GUI/Dialogs/HintVideoAlerts.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnBase/Maths/ColourPack.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cmath>
#include <cstdio>

namespace {

TLibVector<uint32_t>* PendingHintVideos() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    TAlertHistory* log = player ? player->GetMessageLog() : nullptr;
    return log ? &log->m_pendingHintVids : nullptr;
}

// Waits while its glossary entry has a hint video not watched yet; without
// a glossary nothing can be judged and everything waits.
bool StillWaits(uint32_t eventID) {
    TGlossaryManager* glossary = GetGlossaryManager();
    if (!glossary) return true;
    const TGlossaryEntry* video = glossary->FindVideoEntry(glossary->FindEntryIDByLink(eventID));
    return video && !video->mVisited;
}

// An ID already waiting is not added again: a message repeated by the
// scripts offers its video once, not once per repeat.
void Append(TLibVector<uint32_t>& list, uint32_t eventID) {
    for (uint32_t waiting : list)
        if (waiting == eventID) return;
    if (list.size() == list.capacity()) list.reserve(list.size() + (list.size() > 1 ? list.size() : 1));
    list.push_back(eventID);
}

constexpr float kPi = 3.14159265358979f;

} // namespace

// --- The icon ---

void TVideoAlertIcon::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mIcon.Initialize(this, controller, TText("Icon"), true);
    mNumber.Initialize(this, controller, TText("Number"), true);
    UseSettings(TText("VideoAlertIcon.csb"), TText("VideoAlertIcon"), TText());
    mIcon.SetBlendColour(TPackColour(0x00FFFFFFu));
    mNumber.SetTangible(false);
}

void TVideoAlertIcon::Show(uint32_t eventID, size_t count) {
    mVideoID = eventID;
    mPulse = 1.0f;
    char text[24];
    std::snprintf(text, sizeof(text), "%zu", count);
    mNumber.SetCaption(TText(text));
}

void TVideoAlertIcon::Update() {
    TDialog::Update();
    mPulse -= GetRealTimeTimer().GetFrameStepSeconds();
    if (mPulse <= 0.0f) {
        mPulse = 1.0f;
        return;
    }
    const float wave = std::sin(2.0f * kPi * mPulse - kPi * 0.5f) + 1.0f;
    const auto alpha = uint32_t(int32_t(wave * 127.5f));
    mIcon.SetBlendColour(TPackColour((alpha << 24) | 0x00FFFFFFu));
}

bool TVideoAlertIcon::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiButtonClickMessage::Type && message->GetFrom() == &mIcon) {
        if (TGlossaryManager* glossary = GetGlossaryManager()) glossary->OpenEntry(mVideoID);
        return false;
    }
    return TDialog::EventHandler(message);
}

void TVideoAlertIcon::GetToolTip(TText& out) {
    TGlossaryManager* glossary = GetGlossaryManager();
    const TGlossaryEntry* video = glossary ? glossary->FindVideoEntry(glossary->FindEntryIDByLink(mVideoID)) : nullptr;
    out = video ? TText(video->mTitle.GetData()) : TText();
}

// --- The strip ---

// The icons the strip made and marked are still its children until its next
// update: they go with it.
THintVideoAlertContainer::~THintVideoAlertContainer() {
    const TChildren children = mChildren;
    for (TControl* child : children)
        if (auto* icon = dynamic_cast<TVideoAlertIcon*>(child)) {
            RemoveControl(icon);
            delete icon;
        }
    mIcon = nullptr;
}

void THintVideoAlertContainer::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                          bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    UseSettings(TText("VideoAlertIcon.csb"), TText("HintVideoAlertContainer"), TText());
    Refresh();
}

// The icon may be the one whose click or closing runs now: it is marked, and
// the strip's next update deletes it.
void THintVideoAlertContainer::DeleteIcon() {
    if (!mIcon) return;
    mIcon->Delete();
    mIcon = nullptr;
}

bool THintVideoAlertContainer::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiDialogClosingMessage::Type && mIcon && message->GetFrom() == mIcon)
        DeleteIcon();
    return TControl::EventHandler(message);
}

void THintVideoAlertContainer::AddPendingHintVideo(uint32_t eventID) {
    if (TLibVector<uint32_t>* pending = PendingHintVideos()) Append(*pending, eventID);
    Refresh();
}

void THintVideoAlertContainer::Refresh() {
    TLibVector<uint32_t>* pending = PendingHintVideos();
    if (pending) {
        TLibVector<uint32_t> kept;
        for (uint32_t id : *pending)
            if (StillWaits(id)) kept.push_back(id);
        *pending = kept;
    }
    const size_t count = pending ? pending->size() : 0;
    if (count != mShownCount) TracewellDebugPrintf("Hint videos waiting: %zu\n", count);
    mShownCount = count;
    if (count == 0) {
        DeleteIcon();
        return;
    }
    if (!mIcon) {
        mIcon = new TVideoAlertIcon;
        mIcon->Initialize(this, GetParentGC(), TText("VideoAlertIcon"), true);
    }
    mIcon->Show(pending->back(), pending->size());
}

void AddHintVideoAlert(uint32_t eventID) {
    auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController());
    if (THintVideoAlertContainer* strip = controller ? controller->GetHintVideoAlerts() : nullptr) {
        strip->AddPendingHintVideo(eventID);
        return;
    }
    if (TLibVector<uint32_t>* pending = PendingHintVideos()) Append(*pending, eventID);
}
