#include "DravexGame/GUI/ConsoleGuiController.h"

#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameConsole.h"
#include "TarnBase/General/WindowSystem.h"

void TConsoleGuiController::Open() {
    TGuiController::Open();
    if (UsesConsole()) CreateConsole(this);
    // The render list knows the controller by its 2D world, which draws the
    // menus in the front end too.
    T2DWorld* world = this;
    if (!FindRenderWorld(world)) AddRenderWorld(world, RenderOrder);
    KeepRenderWorldInEveryMode(world);
}

void TConsoleGuiController::Close() {
    TGuiController::Close();
    if (UsesConsole()) DetachConsole();
    RemoveRenderWorld(static_cast<T2DWorld*>(this));
}

// A click outside the GUI takes the key focus away from the control that
// holds it.
void TConsoleGuiController::ProcessGuiMouse() {
    mMouseOverGui = PreProcessGuiMouse();
    const bool clicked = mMouseState.ButtonClick(TMouseState::LeftButton) ||
                         mMouseState.ButtonClick(TMouseState::RightButton) ||
                         mMouseState.ButtonClick(TMouseState::MiddleButton);
    if (!mMouseOverGui && mKeyFocus && clicked) SwitchKeyFocus(mKeyFocus, nullptr);
    PostProcessGuiMouse();
}

uint32_t TConsoleGuiController::ProcessGuiKeyboard() {
    if (WasGameShortcutPressed(GS_ToggleConsole) && UsesConsole()) {
        ToggleConsole();
        GetWindowSystem().FlushKeyMessages();
        return 1;
    }
    return TGuiController::ProcessGuiKeyboard();
}
