/*
 * Runs three front-end screens: a credits page that scrolls by itself and then leaves, a list of
 * shortcuts with their keys, and a panel that shows a pressed key with the shortcut already bound
 * to it. Button clicks either act on the shortcut manager directly or go to the controller as
 * accept and back user messages. Clearing a key or loading the defaults changes the live bindings
 * at once, and the edit-keys state is told so through its changed flag. The visible key list and
 * its table of shortcuts are filled together and have to stay in step row by row.
 */
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndScreens.h"

#include "DravexGame/GUI/Dialogs/HyperlinkText.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>
#include <string>

TCVar<float> CreditScrollSpeed("CreditScrollSpeed", "", 50.0f);
TCVar<float> CreditWaitAtEnd("CreditWaitAtEnd", "", 10.0f);
TCVar<bool> DF_RedefineDebugShortcuts("DF_RedefineDebugShortcuts", "Show debug shortcuts on redefine keys dialog.",
                                      false);

namespace {

bool IsClickOn(TGuiMessage* message, const TGuiElement& control) {
    return message && message->GetMessageID() == TGuiButtonClickMessage::Type && message->IsFrom(&control);
}

// The message lives on the stack, which is enough because the controller processes it before the
// call returns. Without a controller nothing is sent.
void PostUser(TGuiElement* source, TGuiController* controller, uint32_t type) {
    if (!controller) return;
    TGuiUserMessage message(source, type, nullptr);
    controller->ProcessImmediateMessage(&message);
}

// Loading the file is wanted for its effect on the bindings, not for the object, so the reference
// is given back at once. A resource that cannot be had is passed over.
void LoadAndRelease(const char* name) {
    if (TResource* resource = GetResourceManager().GetResource(name, 0)) resource->ReleaseRef();
}

// Categories are compared as the ids of their names. "Super Secret Debug" counts when the caller
// asks for it: the key list does, the lookup of a pressed key does not.
bool IsDebugCategory(uint32_t category, bool superSecretToo) {
    return category == TResource::StrToID("Debug") || category == TResource::StrToID("Cheat") ||
           (superSecretToo && category == TResource::StrToID("Super Secret Debug"));
}

} // namespace

// --- Credits ---

void FE_CreditsDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    GetDescription().Load("FE_Credits.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    m_CreditRegion.Initialize(this, controller, TText("m_CreditRegion"), true);
    UseSettings(TText("FE_Credits.csb"), TText("FE_CreditsDialog"), TText(""));
    // Hiding does not go through Rebuild, so no page exists until the credits are first shown.
    SetHidden(true);
}

// Replaces the page instead of rewinding the old one. The old children are deleted first, so
// showing the credits repeatedly does not pile up pages.
void FE_CreditsDialog::Rebuild() {
    m_CreditRegion.DeleteChildren();
    auto* page = new THyperlinkPage;
    page->Initialize(this, mParentGC, TText("m_Credits"), true);
    // The layout is applied a second time because the page has only just been created and missed
    // the pass in Initialize. It comes before SetPage and SetSize, which keeps the width it gives.
    UseSettings(TText("FE_Credits.csb"), TText("FE_CreditsDialog"), TText(""));
    TResource* resource = GetResourceManager().GetResource("Credits.xml", 0);
    if (auto* document = dynamic_cast<TXMLFile*>(resource)) {
        page->SetPage(document, document->GetRootTag());
        // Half a region of empty space is added below the text so that the last lines scroll well
        // into view: a page 1200 high in a region 400 high becomes 1400.
        page->SetSize(TVector2(page->GetSize().x, page->GetHeight() + m_CreditRegion.GetSize().y * 0.5f));
    }
    // The cast may fail on a resource that did load, so the release tests the resource and not the
    // document.
    if (resource) resource->ReleaseRef();
    m_CreditRegion.AddControl(page);
    m_CreditRegion.RecomputeLimits();
    // A deliberately large step back to the top; positive y goes towards the start here, while
    // Update uses negative steps to move on. The limits must be recomputed for the new page first.
    m_CreditRegion.ScrollBy(0.0f, 10000.0f);
    m_CreditRegion.SnapToTarget();
    mRemainingWait = CreditWaitAtEnd;
}

void FE_CreditsDialog::SetHidden(bool hidden) {
    if (!hidden) Rebuild();
    TMovieDialog::SetHidden(hidden);
}

void FE_CreditsDialog::Update() {
    TMovieDialog::Update();
    // A long frame counts as 0.1 seconds at most, so a stall cannot make the text jump: at the
    // default speed of 50 one frame moves it by 5 at the most.
    const float dt = std::min(GetRealTimeTimer().GetFrameStepSeconds(), 0.1f);
    if (IsHidden()) return;
    m_CreditRegion.ScrollBy(0.0f, -(CreditScrollSpeed * dt));
    m_CreditRegion.SnapToTarget();
    if (!m_CreditRegion.IsAtEnd()) return;
    // The wait runs down only while the region is at its end, so the time spent scrolling does not
    // use it up.
    mRemainingWait -= dt;
    TWorldGuiController* controller = GetGameGuiController();
    // The state is popped only when the credits are on top; otherwise the pop would remove some
    // other screen's state.
    if (mRemainingWait < 0.0f && controller && controller->GetUIState(-1) == &GetCreditsUIState())
        controller->PopUIState();
}

// --- Key redefinition ---

void FE_EditKeysDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    GetDescription().Load("FE_EditKeys.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    for (auto [control, label] : {std::pair<TControl*, const char*>{&m_ScreenTitle, "m_ScreenTitle"},
                                  {&m_KeyList, "m_KeyList"},
                                  {&m_Back, "m_Back"},
                                  {&m_Redefine, "m_Redefine"},
                                  {&m_Default, "m_Default"},
                                  {&m_Clear, "m_Clear"},
                                  {&m_Apply, "m_Apply"}})
        control->Initialize(this, controller, TText(label), true);
    UseSettings(TText("FE_EditKeys.csb"), TText("FE_EditKeysDialog"), TText(""));
}

// Fills the list on the change from hidden to shown. The test has to come before the base call,
// which changes what IsHidden returns.
void FE_EditKeysDialog::SetHidden(bool hidden) {
    if (!hidden && IsHidden()) FillKeyList();
    TMovieDialog::SetHidden(hidden);
}

// Rebuilds rows and mRowShortcuts side by side: each AddRow is matched by one push_back, with null
// for a heading, so a row number indexes both. The scroll and the selection are read before Clear
// and put back at the end.
void FE_EditKeysDialog::FillKeyList() {
    TVector2 scroll = *m_KeyList.GetScrollPosition();
    const int selected = m_KeyList.GetSelectedRow();
    m_KeyList.Clear();
    mRowShortcuts.clear();
    TShortcutManager& manager = GetShortcutManager();
    std::vector<TShortcut*> shortcuts;
    std::vector<TKeyCombination> keys;
    manager.GetShortcutsAndKeys(shortcuts, keys);
    uint32_t previous = 0;
    bool listed = true;
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        const uint32_t category = shortcuts[i]->GetCategory();
        // A heading is added whenever the category differs from the one before, so shortcuts of
        // one category must arrive next to each other to share a heading. The listed flag holds
        // for the whole run, which drops a hidden category's heading and its shortcuts together.
        if (category != previous) {
            previous = category;
            listed = DF_RedefineDebugShortcuts || !IsDebugCategory(category, true);
            if (listed) {
                const TShortcutCategory* found = manager.GetCategory(category);
                std::string heading = "SHORTCUT_" + std::string(found ? found->name.GetData() : "");
                const TString& text = LookupString(heading.c_str());
                // Without a translated text the lookup key itself becomes the heading, for example
                // "SHORTCUT_Camera" for a category named Camera.
                TText cell(text.GetData() && *text.GetData() ? text.GetData() : heading.c_str());
                m_KeyList.AddRow(1, &cell);
                mRowShortcuts.push_back(nullptr);
            }
        }
        if (!listed) continue;
        TText cells[2] = {TText(manager.GetShortcutDisplayName(*shortcuts[i]).GetData()),
                          TText(keys[i].IsEmpty() ? "" : keys[i].GetText().GetData())};
        m_KeyList.AddRow(2, cells);
        mRowShortcuts.push_back(shortcuts[i]);
    }
    m_KeyList.SetScrollPosition(scroll);
    if (selected >= 0) m_KeyList.SelectRow(selected);
}

void FE_EditKeysDialog::ReloadKeyList() {
    if (GetResourceManager().ResourceExists(TResource::StrToID("Current.ksb")))
        LoadAndRelease("Current.ksb");
    else
        LoadAndRelease("Default.ksb");
    // Runs after the load so that the rows show the reloaded keys. The changed flag is cleared
    // because the bindings are those of the file again.
    FillKeyList();
    GetEditKeysUIState().SetChanged(false);
}

// Gives null for a heading, for a negative row and for a row past the end, so callers need a
// single test.
TShortcut* FE_EditKeysDialog::GetRowShortcut(int row) const {
    return row >= 0 && size_t(row) < mRowShortcuts.size() ? mRowShortcuts[size_t(row)] : nullptr;
}

void FE_EditKeysDialog::Redefine() {
    TShortcut* shortcut = GetRowShortcut(m_KeyList.GetSelectedRow());
    TWorldGuiController* controller = GetGameGuiController();
    if (!shortcut || !controller) return;
    controller->SetKeyboardFocus(nullptr);
    controller->SetScrollFocus(nullptr);
    // The state gets its shortcut before it is pushed, so it already knows what is being redefined
    // when it becomes active. Both focuses are dropped first so that no control of this screen
    // keeps them.
    GetChooseKeyUIState().SetShortcut(shortcut);
    controller->PushUIState(&GetChooseKeyUIState(), -1);
}

bool FE_EditKeysDialog::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiListRowMessage::Type) {
        if (static_cast<TGuiListRowMessage*>(message)->IsDoubleClick()) Redefine();
        return false;
    }
    if (IsClickOn(message, m_Redefine)) {
        Redefine();
        return false;
    }
    if (IsClickOn(message, m_Apply) || IsClickOn(message, m_Back)) {
        PostUser(this, mParentGC, IsClickOn(message, m_Apply) ? UserAccept : UserBack);
        return false;
    }
    if (IsClickOn(message, m_Clear)) {
        if (TShortcut* shortcut = GetRowShortcut(m_KeyList.GetSelectedRow())) {
            // An empty combination unbinds the shortcut. With a heading or nothing selected the
            // click has no effect and the changed flag stays as it was.
            GetShortcutManager().BindKey(shortcut, TKeyCombination(), false);
            FillKeyList();
            GetEditKeysUIState().SetChanged(true);
        }
        return false;
    }
    if (IsClickOn(message, m_Default)) {
        LoadAndRelease("Default.ksb");
        FillKeyList();
        GetEditKeysUIState().SetChanged(true);
        return false;
    }
    return TMovieDialog::EventHandler(message);
}

// --- Choosing a key ---

void FE_ChooseNewKeyDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    GetDescription().Load("FE_ChooseNewKey.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    for (auto [control, label] : {std::pair<TControl*, const char*>{&m_ChooseLabel, "m_ChooseLabel"},
                                  {&m_KeyDescription, "m_KeyDescription"},
                                  {&m_PreviousLabel, "m_PreviousLabel"},
                                  {&m_Apply, "m_Apply"},
                                  {&m_Back, "m_Back"},
                                  {&m_CurrentFunction, "m_CurrentFunction"},
                                  {&m_PreviousFunction, "m_PreviousFunction"}})
        control->Initialize(this, controller, TText(label), true);
    UseSettings(TText("FE_ChooseNewKey.csb"), TText("FE_ChooseNewKeyDialog"), TText(""));
}

void FE_ChooseNewKeyDialog::SetShortcut(TShortcut* shortcut) {
    mShortcut = shortcut;
    m_CurrentFunction.SetCaption(
        TText(shortcut ? GetShortcutManager().GetShortcutDisplayName(*shortcut).GetData() : ""));
}

// The previous owner of the key is named only if it is another shortcut and not a hidden debug
// one. Pressing the key the shortcut already has therefore shows no previous function, and both
// label and caption are hidden.
void FE_ChooseNewKeyDialog::ShowKey(const TKeyCombination& key) {
    m_KeyDescription.SetCaption(TText(key.GetText().GetData()));
    TShortcut* previous = GetShortcutManager().GetShortcutForKey(key);
    if (previous && !DF_RedefineDebugShortcuts && IsDebugCategory(previous->GetCategory(), false)) previous = nullptr;
    if (previous == mShortcut) previous = nullptr;
    if (previous)
        m_PreviousFunction.SetCaption(TText(GetShortcutManager().GetShortcutDisplayName(*previous).GetData()));
    m_PreviousFunction.SetHidden(!previous);
    m_PreviousLabel.SetHidden(!previous);
}

bool FE_ChooseNewKeyDialog::EventHandler(TGuiMessage* message) {
    if (IsClickOn(message, m_Back)) {
        PostUser(this, mParentGC, UserBack);
        return false;
    }
    if (IsClickOn(message, m_Apply)) {
        // Accept runs while the choose-key state is still on the stack; the pop then returns to
        // the screen below.
        GetChooseKeyUIState().Accept();
        if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
        return false;
    }
    return TMovieDialog::EventHandler(message);
}
