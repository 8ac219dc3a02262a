#include "DravexGame/GUI/GameInput.h"

#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/Common/MovieDialog.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/MinionManagementScene.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/SystemInfo.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>
#include <cstdlib>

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
    input.mDirection = new TMouseDirection(input.mMouse, settings.Sensitivity, 0.01f);
}

// The scripted input named by the configuration ("ScriptedInput" of
// section "Debug", a resource; none when empty) is handed to the input
// object line by line; a bad line is reported with its file and line and
// left out. With "ScriptedInputEndFrame" the script stops before the first
// line of that frame or later.
void LoadInputScript(TInput& input) {
    TGameConfig* config = GetGameConfig();
    if (!config) return;
    config->BeginSectionRead("Debug");
    const TString name = config->ReadString("ScriptedInput", "");
    if (name.IsEmpty()) return;
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    if (!OpenResourceFile(name.GetData(), source, file, &filter)) {
        TracewellDebugPrintf("Scripted input %s could not be opened\n", name.GetData());
        return;
    }
    ResetKeywordLine();
    std::string error;
    const long endFrame = config->ScriptedInputEndFrame;
    while (ReadKeywordLine(&filter)) {
        const TKeywordString& line = GetKeywordLine();
        const char* text = line.GetData() ? line.GetData() : "";
        if (endFrame > 0 && std::strtol(text, nullptr, 10) >= endFrame) break;
        if (!input.AddScriptLine(text, error))
            TracewellDebugPrintf("Error in %s at line %d: %s\n", name.GetData(), GetKeywordLineNumber(), error.c_str());
    }
    CloseResourceFile(source, file, &filter);
    ResetKeywordLine();
}

// The numeric keypad moves the camera, so on XP the game keeps Num Lock on
// while it runs and gives the player's own state back when it stops. Nothing
// is changed once the program is on its way out.
constexpr BYTE NumLockScanCode = 69;
bool g_NumLockWasOn = false;

bool ManagesNumLock() {
    TGameConfig* config = GetGameConfig();
    return config && !config->QuitRequested && config->GetSystemInfo().GetWindowsVersion() == TSystemInfo::OSWindowsXP;
}

bool IsNumLockOn() { return (GetKeyState(VK_NUMLOCK) & 1) != 0; }

void ToggleNumLock() {
    keybd_event(VK_NUMLOCK, NumLockScanCode, 0, 0);
    keybd_event(VK_NUMLOCK, NumLockScanCode, KEYEVENTF_KEYUP, 0);
}

// While the world-map table shows, points are the table's and seen through
// its camera: a region at the middle of its overlay, an act or attrition
// piece at its place on the table.
bool PointAtOnTable(const TInput::TPointAt& target, TVector3& point, TCamera*& camera) {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (!table || !table->IsActive()) return false;
    camera = &table->GetGuiCamera();
    if (!target.Entity) return true;
    TEntity* entity = FindEntity(target.Entity);
    if (!entity) return true;
    point = entity->GetPosition();
    if (entity->GetEntityType() != ET_WorldRegion || !entity->GetClump()) return true;
    const TElementClump* clump = entity->GetClump();
    const TVector3 &low = clump->GetBoundsMin(), &high = clump->GetBoundsMax();
    point = TVector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    point.Mul(clump->GetWorldTrans());
    return true;
}

// Scripted input's "point": where the entity's model (the centre of its
// bounds) or the world point shows through the scene camera becomes the game
// mouse's position. Test harness only: a player's hands cannot do this.
void PointAt(const TInput::TPointAt& target) {
    TVector3 point(target.X, target.Y, target.Z);
    TCamera* camera = nullptr;
    if (PointAtOnTable(target, point, camera)) {
        if (target.Entity && !FindEntity(target.Entity)) {
            TracewellDebugPrintf("Scripted input: no entity %u to point at\n", target.Entity);
            return;
        }
    } else if (target.Entity) {
        TEntity* entity = FindEntity(target.Entity);
        if (!entity) {
            TracewellDebugPrintf("Scripted input: no entity %u to point at\n", target.Entity);
            return;
        }
        point = entity->GetPosition();
        if (const TElementClump* clump = entity->GetClump()) {
            const TVector3 &low = clump->GetBoundsMin(), &high = clump->GetBoundsMax();
            point = TVector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
            point.Mul(clump->GetWorldTrans());
        }
    }
    TVector2 screen(0.0f, 0.0f);
    if (!camera) camera = GetWorldGrid().GetSceneCamera();
    if (!camera || !TScreen::TransformFastV3ToScreenV2(*camera, point, screen) || TScreen::m_vScreenSize.x <= 0.0f ||
        TScreen::m_vScreenSize.y <= 0.0f) {
        TracewellDebugPrintf("Scripted input: %.2f, %.2f, %.2f is not on the screen\n", point.x, point.y, point.z);
        return;
    }
    SetGameMousePosition(TVector2(screen.x / TScreen::m_vScreenSize.x, screen.y / TScreen::m_vScreenSize.y));
    TracewellDebugPrintf("Scripted input: pointing at %.0f, %.0f of the screen\n", screen.x, screen.y);
}

} // namespace

void RestoreNumLock() {
    if (ManagesNumLock() && !IsNumLockOn()) ToggleNumLock();
}

TGameInput::~TGameInput() {
    delete mCursorSprite;
    delete mDirection;
    if (mCursorWorld) RemoveRenderWorld(mCursorWorld);
    delete mCursorWorld;
    delete mKeyboardBuffer;
    delete mInput;
}

TError StartGameInput(void* window) {
    StopGameInput();
    g_NumLockWasOn = IsNumLockOn();
    RestoreNumLock();
    auto* input = new TGameInput;
    input->mInput = new TInput(window);
    if (!input->mInput->Initialise()) {
        delete input;
        return InputFailed;
    }
    LoadInputScript(*input->mInput);
    input->mMouse = input->mInput->GetMouse();
    SetupGameMouse(*input);
    TKeyboard* keyboard = input->mInput->GetKeyboard();
    if (!keyboard) {
        delete input;
        return InputFailed;
    }
    input->mKeyboardBuffer = new TKeyboardBuffer(keyboard, 100, 300);
    input->mCursorWorld = new T2DWorld;
    AddRenderWorld(input->mCursorWorld, CursorWorldOrder);
    KeepRenderWorldInEveryMode(input->mCursorWorld);
    g_GameInput = input;
    return 0;
}

void StopGameInput() {
    if (g_GameInput && ManagesNumLock() && IsNumLockOn() != g_NumLockWasOn) ToggleNumLock();
    // The game controller's order confirmation, shown in the cursor world,
    // outlives the input at shutdown: it leaves the world before the world
    // goes.
    if (auto* game = dynamic_cast<TGameGuiController*>(GetGameGuiController()); game && g_GameInput)
        if (TSprite* confirmation = game->GetOrderConfirmationSprite();
            confirmation && confirmation->GetWorld() == g_GameInput->mCursorWorld)
            confirmation->RemoveFromWorld();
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
    for (const std::string& line : input->mInput->TakeTypedLines()) ExecuteConsoleLine(line.c_str());
    for (const std::string& name : input->mInput->TakeClickedControls())
        if (!ClickShownControl(name.c_str()))
            TracewellDebugPrintf("Scripted input: no control %s is shown to click\n", name.c_str());
    if (active) {
        input->mKeyboardBuffer->SetModifierState();
        input->mFollowPosition.Update();
        if (input->mDirection) input->mDirection->Update();
        input->mMousePosition = input->mFollowPosition.GetPosition();
    } else {
        input->mInput->ResetStatus();
    }
    for (const TInput::TPointAt& target : input->mInput->TakePointTargets()) PointAt(target);
    for (const std::string& name : input->mInput->TakeHoveredControls())
        if (!HoverShownControl(name.c_str()))
            TracewellDebugPrintf("Scripted input: no control %s is shown to hover over\n", name.c_str());
}

void SetMouseExclusive(bool exclusive) {
    if (g_GameInput && g_GameInput->mMouse) g_GameInput->mMouse->SetExclusive(exclusive);
}

TVector2 GetMouseMovement() {
    return g_GameInput && g_GameInput->mDirection ? g_GameInput->mDirection->GetDirection() : TVector2(0.0f, 0.0f);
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

namespace {

// Whether a player's mouse could reach the dialog: clicks pass through a
// sliding dialog that is closing and a movie dialog fading out, as through
// a hidden one.
bool TakesClicks(TDialog* dialog) {
    if (dialog->IsHidden() || !dialog->IsVisible()) return false;
    if (auto* movie = dynamic_cast<TMovieDialog*>(dialog); movie && !movie->TakesInput()) return false;
    auto* sliding = dynamic_cast<SlidingDialog*>(dialog);
    return !sliding || sliding->GetSlideState() != SlidingDialog::SlideClosing;
}

// The top-level control of the interface that holds the control, or null.
TControl* TopLevelOf(TControl* control, TGuiController* controller) {
    while (control && control->GetParent() != controller) {
        TGuiElement* parent = control->GetParent();
        control = parent && parent != control ? dynamic_cast<TControl*>(parent) : nullptr;
    }
    return control;
}

// The named control of the front-most shown dialog of the in-game
// interface that shows it, or null. The modal focus's dialog is the
// front-most whatever its place among the others: it is drawn over them
// all, and it alone takes the mouse (a tutorial's box that takes its focus
// back as the game shows again is over a box opened while it was hidden).
TControl* FindShownControl(const char* name, TDialog*& owner) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller || !name) return nullptr;
    const TControl::TText wanted(name);
    // A copy: the caller's click may open or close dialogs.
    TGuiElement::TChildren dialogs = *controller->GetChildren();
    if (TControl* modal = TopLevelOf(controller->GetModalFocus(), controller)) {
        dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), modal), dialogs.end());
        dialogs.push_back(modal);
    }
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        auto* dialog = dynamic_cast<TDialog*>(*it);
        if (!dialog || !TakesClicks(dialog)) continue;
        TControl* control = dialog->GetControlByName(wanted);
        if (!control || control->IsHidden() || !control->GetEnabled()) continue;
        owner = dialog;
        return control;
    }
    return nullptr;
}

// Whether the mouse can reach the control: with a modal focus, only the
// focus and the controls within it are hit.
bool IsInsideModalFocus(TControl* control) {
    TWorldGuiController* controller = GetGameGuiController();
    TControl* modal = controller ? controller->GetModalFocus() : nullptr;
    if (!modal) return true;
    // The controller at the top of the tree may be its own parent.
    for (TGuiElement* at = control; at; at = at->GetParent() == at ? nullptr : at->GetParent())
        if (at == modal) return true;
    return false;
}

} // namespace

bool HoverShownControl(const char* name) {
    TDialog* dialog = nullptr;
    TControl* control = FindShownControl(name, dialog);
    const TVector2 screen = TScreen::m_vScreenSize;
    if (!control || screen.x <= 0.0f || screen.y <= 0.0f) return false;
    const TGuiClipRegion* rect = control->GetWorldClipRegion();
    const TVector2 low = rect->GetBL(), high = rect->GetTR();
    const TVector2 middle((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f);
    SetGameMousePosition(TVector2(middle.x / screen.x, middle.y / screen.y));
    TracewellDebugPrintf("Scripted input: hovering over %s of %s at %.0f, %.0f of the screen\n", name,
                         dialog->GetControlName().GetData(), middle.x, middle.y);
    return true;
}

bool ClickShownControl(const char* name) {
    if (!name) return false;
    if (ClickFrontEndControl(name)) return true;
    // While a tutorial drives the mouse, the player's own clicks land nowhere.
    if (GetTutorialCursor().IsActive()) return false;
    TDialog* dialog = nullptr;
    if (TControl* control = FindShownControl(name, dialog)) {
        // The mouse finds controls only inside the modal focus (the main
        // menu over the level, a message box): a click elsewhere lands
        // nowhere, as the player's would.
        if (!IsInsideModalFocus(control)) {
            TracewellDebugPrintf("Scripted input: %s of %s is outside the modal focus\n", name,
                                 dialog->GetControlName().GetData());
            return false;
        }
        TGuiButtonClickMessage click(control);
        control->EventHandler(&click);
        TracewellDebugPrintf("Scripted input: clicked %s of %s\n", name, dialog->GetControlName().GetData());
        return true;
    }
    return ClickShownSceneModel(name);
}

bool ClickShownSceneModel(const char* name) {
    TGui3DModel* model = name ? FindSceneModel(TResource::StrToID(name)) : nullptr;
    if (!model || !model->GetScene() || !model->GetScene()->IsActive() || !model->IsVisible()) return false;
    model->OnMouseButtonDown(0);
    model->OnMouseButtonUp(0);
    TracewellDebugPrintf("Scripted input: clicked %s of a 3D scene\n", name);
    return true;
}
