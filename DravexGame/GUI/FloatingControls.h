#pragma once
// The controls that float over every dialog of the game GUI controller: the
// subtitle line, the tooltip and the pause icon. The subtitle shows the
// line of a text ID from "Subtitles.txt"; the pause icon sits in the top
// right corner while the game is paused.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"

#include <cstdint>

class TGuiController;

// A button-and-text control that brings itself to the front of its parent
// every frame.
class TFloatingText : public TButton {
public:
    void Update() override;
};

struct TFloatingControls {
    TFloatingText* Subtitle = nullptr;
    TFloatingText* ToolTip = nullptr;
    TSimpleIcon* PauseIcon = nullptr;
};

// "m_pSubtitle", made first of the controller's front-end set.
void CreateSubtitleControl(TGuiController* controller);
// "m_pToolTip" and "m_pauseIcon", made after the front-end dialogs.
void CreateToolTipAndPauseIcon(TGuiController* controller);
// Deletes the three and releases "Subtitles.txt".
void DestroyFloatingControls();
const TFloatingControls& GetFloatingControls();

// Shows the subtitle line of the text ID; 0 (or an ID the file lacks)
// hides it. The same ID twice changes nothing.
void ShowSubtitle(uint32_t textID);
uint32_t GetSubtitleID();

// Shown exactly while the game is paused, and then in front.
void UpdatePauseIcon(bool paused);
