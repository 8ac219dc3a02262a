#include "DravexGame/GUI/GameInput.h"

#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameConfig.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/WorldSprite.h"

namespace {

TGameInput* g_GameInput = nullptr;
const TError InputFailed(kErrFail);
// The cursor's world is drawn after everything else.
constexpr float CursorWorldOrder = 1.0e15f;

struct TMouseSettings {
    float Sensitivity = 0.001f;
    float Top = 0.1f;
    float Bottom = 0.1f;
    float LeftRight = 0.1f;
};

TMouseSettings ReadMouseSettings() {
    TMouseSettings settings;
    if (const TGameConfig* config = GetGameConfig()) {
        settings.Sensitivity = config->MouseSensitivity;
        settings.Top = config->MouseScrollTopRegion;
        settings.Bottom = config->MouseScrollBottomRegion;
        settings.LeftRight = config->MouseScrollLeftRightRegion;
    }
    return settings;
}

// The game mouse takes the input object's mouse and starts at the screen
// centre; its rectangle reaches beyond the screen by the scroll regions.
void SetupGameMouse(TGameInput& input) {
    const TMouseSettings settings = ReadMouseSettings();
    input.mFollowPosition.AddMouse(input.mMouse, settings.Sensitivity);
    input.mFollowPosition.SetVirtualRectangle(TVector2(-settings.LeftRight, -settings.Top),
                                              TVector2(1.0f + settings.LeftRight, 1.0f + settings.Bottom));
    input.mFollowPosition.Set(TVector2(0.5f, 0.5f));
    input.mMousePosition = input.mFollowPosition.GetPosition();
    input.mCursorSprite = new TSprite;
}

} // namespace

TGameInput::~TGameInput() {
    delete mCursorSprite;
    if (mCursorWorld) RemoveRenderWorld(mCursorWorld);
    delete mCursorWorld;
    delete mKeyboardBuffer;
    delete mInput;
}

TError StartGameInput(void* window) {
    StopGameInput();
    auto* input = new TGameInput;
    input->mInput = new TInput(window);
    if (!input->mInput->Initialise()) {
        delete input;
        return InputFailed;
    }
    input->mMouse = input->mInput->GetMouse();
    SetupGameMouse(*input);
    TKeyboard* keyboard = input->mInput->GetKeyboard();
    if (!keyboard) {
        delete input;
        return InputFailed;
    }
    input->mKeyboardBuffer = new TKeyboardBuffer(keyboard);
    input->mCursorWorld = new T2DWorld;
    AddRenderWorld(input->mCursorWorld, CursorWorldOrder);
    g_GameInput = input;
    return 0;
}

void StopGameInput() {
    delete g_GameInput;
    g_GameInput = nullptr;
}

void PollGameInput() {
    TGameInput* input = g_GameInput;
    if (!input) return;
    bool active = TScreen::IsActive();
    if (input->mFramesToIgnore > 0) {
        --input->mFramesToIgnore;
        active = false;
    }
    input->mInput->Poll();
    if (active) {
        input->mKeyboardBuffer->SetModifierState();
        input->mFollowPosition.Update();
        input->mMousePosition = input->mFollowPosition.GetPosition();
    } else {
        input->mInput->ResetStatus();
    }
}

void IgnoreGameInputFrames(int32_t frames) {
    if (g_GameInput) g_GameInput->mFramesToIgnore = frames;
}

TVector2 GetMousePosition() { return g_GameInput ? g_GameInput->mMousePosition : TVector2(0.5f, 0.5f); }

void SetGameMousePosition(const TVector2& position) {
    if (!g_GameInput) return;
    g_GameInput->mMousePosition = position;
    g_GameInput->mFollowPosition.Set(position);
}

TMouseFollowPosition* GetFollowPosition() { return g_GameInput ? &g_GameInput->mFollowPosition : nullptr; }

TGameInput* GetGameInput() { return g_GameInput; }

bool AnyGameInputPressed() {
    if (!g_GameInput) return false;
    return g_GameInput->mMouse->AnyPressed() || g_GameInput->mInput->GetKeyboard()->AnyPressed();
}
