#pragma once
// Frames of the game's own mouse path for tests that play the pointer: the
// device's buttons, the pointer at a device position (the game mouse and
// the controller's mouse state), the controller's mouse pass, then its
// per-frame update, as the GUI controller array runs them; and the device
// position at which the main camera shows a grid square.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Mouse.h"

namespace mouseframetest {

struct TButtons {
    bool mLeft = false;
    bool mRight = false;
};

inline void MouseFrame(TWorldGuiController& controller, TMouse& mouse, TVector2 device, TButtons buttons = {}) {
    TScreen::StartFrame(true, true, 0);
    mouse.ScriptButton(0, buttons.mLeft);
    mouse.ScriptButton(1, buttons.mRight);
    mouse.Poll();
    TMouseState& state = controller.GetMouseState();
    state.StartFrame(&mouse);
    // The game mouse and the frame's pointer (after the frame began, so
    // that the state sees the move).
    controller.SetMousePosition(device);
    controller.ProcessGuiMouse();
    state.EndFrame();
    controller.Update();
    TScreen::EndFrame(true, true);
}

// The game's input started and the controller open over "Default", as the
// running game has them, on a game clock stepped by hand; undone at the end.
// Without the game's input there is no game mouse, and every square the
// pointer asks for is the one in the middle of the screen.
class TGameMouse {
public:
    explicit TGameMouse(TWorldGuiController& controller) : mController(controller) {
        mStarted = StartGameInput(nullptr).GetCode() == 0;
        if (!mStarted) return;
        controller.Initialize(nullptr, GetGameInput()->mMouse, GetGameInput()->mKeyboardBuffer);
        controller.Open();
        controller.SetFrontEndMode(false);
        controller.PopToUIState(nullptr);
        controller.PushUIState(&GetDefaultUIState(), -1);
    }
    ~TGameMouse() {
        if (!mStarted) return;
        mController.PopToUIState(nullptr);
        mController.Close();
        StopGameInput();
    }
    TGameMouse(const TGameMouse&) = delete;
    TGameMouse& operator=(const TGameMouse&) = delete;
    bool IsStarted() const { return mStarted; }
    void Frame(TVector2 device, TButtons buttons = {}) {
        MouseFrame(mController, *GetGameInput()->mMouse, device, buttons);
    }
    // The game camera looks straight down on the ground point from height
    // 20; the first frame gives the scene the camera's view.
    void LookDownAt(float x, float y) {
        GetGameCamera().SetView(TVector3(x, y, 20.0f), TVector3(x, y, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
        Frame(TVector2(0.5f, 0.5f));
    }
    // A drag between two squares: the pointer rests on the first, the held
    // buttons go down there, the pointer passes the square between and
    // rests on the last, and the buttons come up there.
    void Drag(int fromColumn, int fromRow, int toColumn, int toRow, TButtons held);
    // The pointer comes to rest on the device position, the button goes
    // down and comes up there; half a second of game time before it keeps
    // it from being taken for the second half of a double click.
    void Click(TVector2 device, int button) {
        mTime.Step(0.5);
        Frame(device);
        Frame(device, {button == 0, button == 1});
        Frame(device);
    }

private:
    TWorldGuiController& mController;
    enttest::TGameTimeStepper mTime;
    bool mStarted = false;
};

// Where the main camera shows the square's centre at the height.
inline TVector2 DeviceOfSquare(int column, int row, float height = 3.0f) {
    TCamera* camera = GetWorldGrid().GetSceneCamera();
    if (!camera) return TVector2(0.5f, 0.5f);
    TVector3 point(2.0f * float(column), 2.0f * float(row), height);
    point.Mul(camera->GetViewProjection());
    return TVector2((point.x + 1.0f) * 0.5f, (1.0f - point.y) * 0.5f);
}

inline void TGameMouse::Drag(int fromColumn, int fromRow, int toColumn, int toRow, TButtons held) {
    Frame(DeviceOfSquare(fromColumn, fromRow));
    Frame(DeviceOfSquare(fromColumn, fromRow), held);
    Frame(DeviceOfSquare((fromColumn + toColumn + 1) / 2, (fromRow + toRow + 1) / 2), held);
    Frame(DeviceOfSquare(toColumn, toRow), held);
    Frame(DeviceOfSquare(toColumn, toRow));
}

// Gives the entity a model of the name, standing at the entity's place in
// the main 3D world, for the pick to find.
inline void PutInScene(TEntity* entity, const char* model) {
    auto* clump = new TEntityElementClump;
    clump->AddGeometry(model, 0);
    entity->SetClump(clump);
    clump->SetUserPointer(entity);
    TMatrix4 at = TMatrix4::StaticI;
    at.SetTranslate(entity->GetPosition());
    clump->SetWorldTrans(at);
    GetWorldGrid().AddToScene(clump);
}

} // namespace mouseframetest
