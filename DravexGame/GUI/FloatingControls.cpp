/*
 * Creates, shows and deletes the controls that lie above the game's dialogs, all held in one
 * file-wide record. The create functions skip a control that already exists, so they can be called
 * again, and the show functions do nothing visible until their control has been made. The subtitle
 * table is loaded at the first lookup and kept until DestroyFloatingControls, which also resets
 * the state for a fresh start.
 */
#include "DravexGame/GUI/FloatingControls.h"

#include "DravexGame/System/StringTable.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/GuiController.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/TypedResource.h"

namespace {

TFloatingControls g_Controls;
uint32_t g_SubtitleID = 0;
TStringTable* g_Subtitles = nullptr;
bool g_SubtitlesAsked = false;

typedef TControl::TText TText;

TFloatingText* MakeText(TGuiController* controller, const char* name, const char* bank, const char* settings) {
    auto* control = new TFloatingText;
    control->Initialize(controller, controller, TText(name), true);
    control->UseSettings(TText(bank), TText(settings), TText(""));
    control->SetHidden(true);
    return control;
}

template <class T>
void Destroy(T*& control) {
    // The control is taken out of its parent before deletion, so the parent keeps no pointer to
    // it. The caller's pointer is nulled, which lets the create functions build it again.
    if (!control) return;
    if (TGuiElement* parent = control->GetParent()) parent->RemoveControl(control);
    delete control;
    control = nullptr;
}

const TStringTable* Subtitles() {
    // The flag is set before loading, so a missing file is asked for once and not at each
    // subtitle. A resource of another type is released and counts as missing.
    if (!g_SubtitlesAsked) {
        g_SubtitlesAsked = true;
        TResource* resource = GetResourceManager().GetResource("Subtitles.txt", 0);
        g_Subtitles = dynamic_cast<TStringTable*>(resource);
        if (!g_Subtitles && resource) resource->ReleaseRef();
    }
    return g_Subtitles;
}

} // namespace

void TFloatingText::Update() {
    TButton::Update();
    if (TGuiElement* parent = GetParent()) parent->BringToFront(this);
}

void CreateSubtitleControl(TGuiController* controller) {
    if (!g_Controls.Subtitle && controller)
        g_Controls.Subtitle = MakeText(controller, "m_pSubtitle", "subtitle.csb", "Subtitle");
}

void CreateToolTipAndPauseIcon(TGuiController* controller) {
    if (!controller) return;
    if (!g_Controls.ToolTip) {
        g_Controls.ToolTip = MakeText(controller, "m_pToolTip", "tooltip.csb", "ToolTipControl");
        // Only shows text: a click beside the pointer never lands on it.
        g_Controls.ToolTip->SetTangible(false);
    }
    if (g_Controls.PauseIcon) return;
    auto* icon = new TSimpleIcon;
    icon->Initialize(controller, controller, TText("m_pauseIcon"), true);
    if (TImageSet* set = GetResourceAs<TImageSet>("Shared.is")) {
        icon->Create(TText("GUI_InGame_Pause_A_01"), set);
        set->ReleaseRef();
    }
    // The top right corner: the parent's (1, 0), moved left by its width.
    const TVector2 corner = controller->GetSize();
    // With a controller 1024 wide and an icon 32 wide, the left edge lands at 992. The size must
    // be read after Create above.
    icon->SetControlTrans(TVector2(corner.x - icon->GetSize().x, 0.0f), true);
    // Shown and hidden by the pause state alone, never by the hidden flag.
    icon->ShowControl(false);
    g_Controls.PauseIcon = icon;
}

void DestroyFloatingControls() {
    Destroy(g_Controls.PauseIcon);
    Destroy(g_Controls.ToolTip);
    Destroy(g_Controls.Subtitle);
    if (g_Subtitles) g_Subtitles->ReleaseRef();
    g_Subtitles = nullptr;
    g_SubtitlesAsked = false;
    g_SubtitleID = 0;
}

const TFloatingControls& GetFloatingControls() { return g_Controls; }

void ShowSubtitle(uint32_t textID) {
    if (textID == g_SubtitleID) return;
    // The ID is remembered even when no control exists or the line is not found, so GetSubtitleID
    // reports the last request, not what is visible.
    g_SubtitleID = textID;
    TFloatingText* control = g_Controls.Subtitle;
    if (!control) return;
    const TString* line = textID ? FindString(Subtitles(), textID) : nullptr;
    if (!line) {
        control->SetHidden(true);
        return;
    }
    control->SetTitle(TText(line->GetData()));
    const float width = control->GetSize().x;
    // The width stays and the height follows the text, so the title has to be set before its
    // minimum height is asked for.
    control->SetSize(TVector2(width, control->GetTitleControl()->GetMinHeight(0.0f)));
    control->SetHidden(false);
}

uint32_t GetSubtitleID() { return g_SubtitleID; }

void UpdatePauseIcon(bool paused) {
    TSimpleIcon* icon = g_Controls.PauseIcon;
    if (!icon) return;
    icon->ShowControl(paused);
    if (paused)
        if (TGuiElement* parent = icon->GetParent()) parent->BringToFront(icon);
}
