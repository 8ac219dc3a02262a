/*
 * Runs four full-screen modes as UI states. On entry each one looks its dialog up from the game
 * controller, hands it to SetDialog and only then calls the shared TDialogUIState::Enter; without
 * a controller the dialog is null and entry still goes on. Research also moves between its screen
 * and a card through user messages, so both dialogs belong to one state. Info holds one counted
 * page, and whether it has one decides which dialog is shown. A console command at the end drives
 * Info by setting a page and then pushing the state.
 */
#include "DravexGame/GUI/ScreenStates.h"

#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/GUI/Dialogs/EmpireStatsDialog.h"
#include "DravexGame/GUI/Dialogs/InformationDialogs.h"
#include "DravexGame/GUI/Dialogs/ObjectivesDialog.h"
#include "DravexGame/GUI/Dialogs/ResearchDialog.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

// The cast gives null both when there is no controller and when the one in place is of another
// type, so callers test the result before they use it.
TGameGuiController* GameController() { return dynamic_cast<TGameGuiController*>(GetGameGuiController()); }

// The research card's own user types inside "Research": back from the card
// to the research screen, and on from the screen to a research item's card.
constexpr uint32_t kUserCardBack = 3;
// The handler casts this message's user data straight to TEntResearchCard, so the sender has to
// put a card there.
constexpr uint32_t kUserShowCard = 17;

} // namespace

// --- "Research" ---

uint32_t TResearchUIState::GetStateID() const {
    static const uint32_t id = StrToID("Research");
    return id;
}

// Only a push starts the research dialog afresh. The dialog is looked up again for each entry, so
// no pointer from an earlier game is kept here.
void TResearchUIState::Enter(int code) {
    TGameGuiController* controller = GameController();
    ResearchDialog* research = controller ? controller->GetResearchDialog() : nullptr;
    // A new visit; coming back from a screen above keeps the choice.
    if (research && code == EnterPushed) research->StartAfresh();
    SetDialog(research);
    TDialogUIState::Enter(code);
    PostGameEvent(TGameEvent(TEventID("EVENT_RESEARCH_DIALOG")));
    TraceScreenMode("Research", true, code);
}

// The base state was given the research dialog alone, so the card, which may be the one in view,
// has to be slid out here.
void TResearchUIState::Exit(int code) {
    if (TGameGuiController* controller = GameController())
        if (ResearchCardDialog* card = controller->GetResearchCardDialog()) card->Slide(true);
    TDialogUIState::Exit(code);
    TraceScreenMode("Research", false, code);
}

bool TResearchUIState::HandleMessage(TGuiMessage* message) {
    TGameGuiController* controller = GameController();
    // The static cast below is valid only after this test of the message type; other messages, and
    // null, go to the shared handling.
    if (!message || message->GetMessageID() != TGuiUserMessage::Type || !controller)
        return TDialogUIState::HandleMessage(message);
    auto* user = static_cast<TGuiUserMessage*>(message);
    ResearchCardDialog* card = controller->GetResearchCardDialog();
    ResearchDialog* research = controller->GetResearchDialog();
    switch (user->GetUserMessageID()) {
    case UserBack:
    case UserResearch:
        // Escape, the close button and the bar's research button leave the
        // screen: with incentives paid the player is asked first.
        if (research && research->AskBeforeLeaving()) return false;
        return TDialogUIState::HandleMessage(message);
    // The card is emptied before it slides out, and then the research screen comes back in. Both
    // dialogs stay within this one state, so no state is pushed or popped.
    case kUserCardBack:
        if (card) {
            card->SetCard(nullptr);
            card->Slide(true);
        }
        if (research) research->Slide(false);
        return false;
    case kUserShowCard:
        // The card gets its item before it slides in, so it never comes up showing the one before.
        if (card) card->SetCard(static_cast<TEntResearchCard*>(user->GetUserData()));
        if (research) research->Slide(true);
        if (card) card->Slide(false);
        return false;
    default: return TDialogUIState::HandleMessage(message);
    }
}

// --- "MinionManagement" ---

uint32_t TMinionManagementUIState::GetStateID() const {
    static const uint32_t id = StrToID("MinionManagement");
    return id;
}

void TMinionManagementUIState::Enter(int code) {
    TGameGuiController* controller = GameController();
    SetDialog(controller ? controller->GetMinionManagementTitleDialog() : nullptr);
    TDialogUIState::Enter(code);
    if (controller) controller->SetViewMode(TGameGuiController::ViewMinionManagement);
    PostGameEvent(TGameEvent(TEventID("EVENT_MINIONMANAGEMENT")));
    TraceScreenMode("MinionManagement", true, code);
}

void TMinionManagementUIState::Exit(int code) {
    TDialogUIState::Exit(code);
    TraceScreenMode("MinionManagement", false, code);
}

// --- "Info" ---

uint32_t TInfoUIState::GetStateID() const {
    static const uint32_t id = StrToID("Info");
    return id;
}

// The page itself was handed to the messages dialog by SetInfoPage, so only the choice of dialog
// is made here. The objectives have no such earlier step and are refreshed before they are shown.
void TInfoUIState::Enter(int code) {
    TGameGuiController* controller = GameController();
    if (mPage) {
        SetDialog(controller ? controller->GetMessagesDialog() : nullptr);
    } else {
        ObjectivesDialog* objectives = controller ? controller->GetObjectivesDialog() : nullptr;
        if (objectives) objectives->Refresh();
        SetDialog(objectives);
    }
    TDialogUIState::Enter(code);
    TraceScreenMode("Info", true, code);
}

// Both dialogs are slid out because SetInfoPage or ReleasePage may have changed mPage since Enter,
// so it no longer tells for certain which one is in view.
void TInfoUIState::Exit(int code) {
    if (TGameGuiController* controller = GameController()) {
        if (MessagesDialog* messages = controller->GetMessagesDialog()) messages->Slide(true);
        if (ObjectivesDialog* objectives = controller->GetObjectivesDialog()) objectives->Slide(true);
    }
    // When another state covers this one, the page stays held and the next Enter shows it again;
    // with other codes it is released and a later Enter without a new page shows the objectives.
    const bool removed = code != ExitCovered;
    TraceScreenMode("Info", false, code);
    if (removed) ReleasePage();
    TDialogUIState::Exit(code);
}

// The new resource is fetched before the old page is released. Asking for the same page twice
// therefore never drops its last reference in between.
bool TInfoUIState::SetInfoPage(const char* name) {
    TResource* resource = name ? GetResourceManager().GetResource(name, 0) : nullptr;
    auto* page = dynamic_cast<TXMLFile*>(resource);
    // A resource that is no XML file gives its reference back at once and then counts as not
    // found.
    if (resource && !page) resource->ReleaseRef();
    ReleasePage();
    mPage = page;
    // The former page is already gone at this point, so after a failure the next Enter shows the
    // objectives.
    if (!page) return false;
    if (TGameGuiController* controller = GameController())
        if (MessagesDialog* messages = controller->GetMessagesDialog()) messages->SetPage(page);
    return true;
}

// Clearing the pointer makes a second call do nothing, which matters as both Exit and SetInfoPage
// come here.
void TInfoUIState::ReleasePage() {
    if (mPage) mPage->ReleaseRef();
    mPage = nullptr;
}

// --- "EmpireStats" ---

uint32_t TEmpireStatsUIState::GetStateID() const {
    static const uint32_t id = StrToID("EmpireStats");
    return id;
}

void TEmpireStatsUIState::Enter(int code) {
    TGameGuiController* controller = GameController();
    SetDialog(controller ? controller->GetEmpireStatsDialog() : nullptr);
    TDialogUIState::Enter(code);
    if (TGameConfig* config = GetGameConfig(); config && controller)
        controller->SetToolTipsEnabled(config->EnableToolTips);
    TraceScreenMode("EmpireStats", true, code);
}

void TEmpireStatsUIState::Exit(int code) {
    TDialogUIState::Exit(code);
    TraceScreenMode("EmpireStats", false, code);
}

// --- The states ---

TResearchUIState& GetResearchUIState() {
    // Built on the first call and kept until the program ends, so its address can stay on the
    // controller's state stack.
    static TResearchUIState state;
    return state;
}
TMinionManagementUIState& GetMinionManagementUIState() {
    static TMinionManagementUIState state;
    return state;
}
TInfoUIState& GetInfoUIState() {
    static TInfoUIState state;
    return state;
}
TEmpireStatsUIState& GetEmpireStatsUIState() {
    static TEmpireStatsUIState state;
    return state;
}

// --- Console ---

namespace {

// Shows the sample information page in the "Info" screen.
void TestMessages(const TConsoleText&) {
    TGameGuiController* controller = GameController();
    if (!controller || !controller->GetMessagesDialog()) return;
    // The page must be set before the push, because Enter picks its dialog by whether a page is
    // held.
    TInfoUIState& info = GetInfoUIState();
    if (!info.SetInfoPage("example.xml")) return;
    controller->PushUIState(&info, -1);
}

TGameCommand TestMessagesCommand("TestMessages", "Test messages screen.", TestMessages);

} // namespace
