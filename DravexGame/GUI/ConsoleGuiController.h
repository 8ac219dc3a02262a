#pragma once
// TConsoleGuiController: a GUI controller that holds the developer console
// while it is open, toggles it from the keyboard and drops the key focus when the player clicks
// outside the GUI.
#include "TarnGUI/Framework/GuiController.h"

class TConsoleGuiController : public TGuiController {
public:
    TConsoleGuiController() = default;
    TConsoleGuiController(const TConsoleGuiController&) = delete;
    TConsoleGuiController& operator=(const TConsoleGuiController&) = delete;

    // Opening brings the console and the log window to this controller and
    // puts its 2D world in the render list; closing takes them off again.
    void Open() override;
    void Close() override;
    void ProcessGuiMouse() override;
    uint32_t ProcessGuiKeyboard() override;
    virtual bool UsesConsole() const { return true; }

    bool IsMouseOverGui() const { return mMouseOverGui; }

    // The controller's place in the render list.
    static constexpr float RenderOrder = 5.0f;

protected:
    bool mMouseOverGui = false;
};
