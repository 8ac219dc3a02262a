#pragma once
// TConsoleGuiController: a GUI controller that toggles the developer
// console from the keyboard and drops the key focus when the player clicks
// outside the GUI.
#include "TarnGUI/Framework/GuiController.h"

class TConsoleGuiController : public TGuiController {
public:
    TConsoleGuiController() = default;
    TConsoleGuiController(const TConsoleGuiController&) = delete;
    TConsoleGuiController& operator=(const TConsoleGuiController&) = delete;

    void ProcessGuiMouse() override;
    uint32_t ProcessGuiKeyboard() override;
    virtual bool UsesConsole() const { return true; }

    bool IsMouseOverGui() const { return mMouseOverGui; }

protected:
    bool mMouseOverGui = false;
};
