/*
 * Shows 3D models inside the GUI and lets the mouse act on them. A scene maps each clump to the
 * model that wraps it, and draws through a 3D world and a 2D world that are on the render list
 * only while it is active. Initialise must come before SetActive, because it creates those worlds.
 * Process finds the model under the pointer, sends it enter, leave and button events, and then
 * updates every model. Models are reference counted, and a group holds its own references to those
 * it moves together.
 */
#include "DravexGame/GUI/Gui3DScene.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"

#include <limits>

IMPLEMENT_ABSTRACT_CLASS_ID(TGui3DScene)
IMPLEMENT_CLASS_DERIVATION_1(TGui3DScene, TGameTask, "GUI/Gui3DScene")

namespace {

T3DWorld* WorldOf(const TElementClump* clump) { return clump->GetRayWorld(); }

void AddToWorld(TElementClump* clump, T3DWorld* world) {
    if (!world) return;
    world->AddClump(clump);
    clump->SetWorld(world);
}

// Clears the clump's link as well as the world's list. IsVisible reads that link, so the two must
// change together.
void TakeFromWorld(TElementClump* clump) {
    if (T3DWorld* world = WorldOf(clump)) world->RemoveClump(clump);
    clump->SetWorld(nullptr);
}

// The scene's own world: its models' clumps drawn into the camera's
// rectangle of the screen.
class TSceneWorld : public TQuadWorld {
public:
    TSceneWorld() : TQuadWorld(1, 1, 1.0f) {}
    void Render() override {
        if (const TCamera* camera = GetCamera()) {
            const float* v = camera->GetViewport();
            TGraphicsLog::Get().Record("TGui3DScene::Viewport", {v[0], v[1], v[2], v[3]}, 0, this);
        }
        TQuadWorld::Render();
        for (TElementClump* clump : GetClumps()) clump->Draw(&clump->GetWorldTrans());
    }
};

} // namespace

// --- TGui3DModel ---

TElementClump* LoadClump(const char* modelName) {
    auto* clump = new TElementClump;
    clump->AddGeometry(modelName, 0);
    return clump;
}

// The map entry takes no reference of its own, yet removal releases one, so the scene lives on the
// reference the model was created with. A clump that already has lighting or a world keeps it. The
// transform is set before the clump joins the world, so it does not appear out of place.
TGui3DModel::TGui3DModel(TGui3DScene* scene, TElementClump* clump, const char* name)
    : mClump(clump), mScene(scene), mNameID(TResource::StrToID(name ? name : "")) {
    if (mScene) mScene->mModels[mClump] = this;
    if (mScene && !mClump->GetLighting() && mScene->mLights) mClump->SetLighting(mScene->mLights);
    UpdateTransform();
    if (!WorldOf(mClump) && mScene) AddToWorld(mClump, mScene->m3DWorld);
}

// The order matters: the scene and the world forget the clump before it is deleted, so neither is
// left pointing at it.
TGui3DModel::~TGui3DModel() {
    if (mScene) mScene->Detach(this);
    TakeFromWorld(mClump);
    if (mOwnsClump) delete mClump;
}

void TGui3DModel::SetPosition(const TVector3& position) {
    mPosition = position;
    UpdateTransform();
}

void TGui3DModel::SetOrientation(const TQuaternion& orientation) {
    mOrientation = orientation;
    UpdateTransform();
}

// Rebuilds the whole matrix from the stored position and orientation, so a transform set directly
// on the clump is lost at the next change.
void TGui3DModel::UpdateTransform() {
    TMatrix4 transform;
    mOrientation.ToRotationMatrix(&transform);
    transform.SetTranslate(mPosition);
    mClump->SetWorldTrans(transform);
}

// There is no separate flag: visible means being in a world. A hidden model therefore cannot be
// picked either, as PickModel asks the world for hits.
bool TGui3DModel::IsVisible() const { return WorldOf(mClump) != nullptr; }

void TGui3DModel::SetVisible(bool visible) {
    if (visible == IsVisible()) return;
    if (visible)
        AddToWorld(mClump, mScene ? mScene->m3DWorld : nullptr);
    else
        TakeFromWorld(mClump);
}

// The scene gives up its reference here, so a caller without one of its own must not use the model
// afterwards.
void TGui3DModel::RemoveFromScene() {
    if (mScene) mScene->RemoveModel(this);
}

// --- TGui3DScene ---

TGui3DScene::TGui3DScene() = default;

TGui3DScene::~TGui3DScene() {
    // Detach erases the map entry, so the loop takes the first one afresh each time. It also
    // clears the model's scene, which keeps the model's destructor from calling back into this
    // one.
    while (!mModels.empty()) {
        TGui3DModel* model = mModels.begin()->second;
        Detach(model);
        model->Release();
    }
    delete mCamera;
    if (mLights) {
        mLights->Delete();
        mLights->Release();
    }
    // Takes both worlds off the render list before they are deleted.
    SetActive(false);
    delete m3DWorld;
    if (mSpriteBatch) {
        m2DWorld->RemoveObject(mSpriteBatch);
        mSpriteBatch->Release();
    }
    delete m2DWorld;
}

// The scene takes over the camera and a world passed in, and its destructor deletes both. The
// lights are shared, so a reference is added.
void TGui3DScene::Initialise(TCamera* camera, TLightControl* lights, T3DWorld* world) {
    mCamera = camera;
    mLights = lights;
    if (mLights) mLights->AddRef();
    m3DWorld = world ? world : new TSceneWorld;
    m3DWorld->SetCamera(mCamera);
    m2DWorld = new T2DWorld;
    m2DWorld->SetCamera(mCamera);
    // The world-space marks shown in the scene (the rings of highlighted
    // models) are drawn by a batch of its own 2D world.
    mSpriteBatch = new TSpriteFactory3D(64, 1);
    mSpriteBatch->SetCamera(mCamera);
    m2DWorld->AddObject(mSpriteBatch);
}

void TGui3DScene::SetActive(bool active) {
    // A repeated call changes nothing, so the worlds are not listed twice.
    if (active == mActive) return;
    mActive = active;
    if (active) {
        AddRenderWorld(m3DWorld, 3.0f);
        AddRenderWorld(m2DWorld, 4.0f);
        KeepRenderWorldInEveryMode(m3DWorld);
        KeepRenderWorldInEveryMode(m2DWorld);
    } else {
        RemoveRenderWorld(m3DWorld);
        RemoveRenderWorld(m2DWorld);
    }
}

// Cuts the links in both directions but releases nothing; that is left to the caller.
void TGui3DScene::Detach(TGui3DModel* model) {
    if (mHovered == model) mHovered = nullptr;
    model->mScene = nullptr;
    for (auto it = mModels.begin(); it != mModels.end();)
        it = it->first == model->mClump ? mModels.erase(it) : std::next(it);
}

void TGui3DScene::RemoveModel(TGui3DModel* model) {
    // A model already detached has no scene and is turned away, so removing it twice does not
    // release it twice.
    if (!model || model->mScene != this) return;
    Detach(model);
    model->Release();
}

// Names need not be unique. Among equals the first in map order is returned, which is not the
// order of adding.
TGui3DModel* TGui3DScene::FindModelByName(uint32_t nameID) const {
    for (const auto& [clump, model] : mModels)
        if (model->mNameID == nameID) return model;
    return nullptr;
}

const TString& TGui3DScene::GetToolTipText() const {
    static const TString empty;
    if (!mHovered) return empty;
    const TString* text = FindString(GetStringTable(), mHovered->mToolTipID);
    return text ? *text : empty;
}

uint32_t TGui3DScene::GetToolTipID() const { return mHovered ? mHovered->mToolTipID : 0; }

void TGui3DScene::GetMousePosition(TVector2& out) const { out = ::GetMousePosition(); }

bool TGui3DScene::IsMouseFree() const {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return true;
    TVector2 position = controller->GetMouseState().GetPosition();
    return controller->GetPointOver(position) == nullptr;
}

uint32_t TGui3DScene::GetMouseButtonWord() const {
    TWorldGuiController* controller = GetGameGuiController();
    return controller ? controller->GetMouseState().GetFlags() : 0;
}

TGui3DModel* TGui3DScene::PickModel(const TLine& ray) const {
    std::vector<TElementClump*> hits;
    m3DWorld->IntersectRay(ray, hits);
    float best = std::numeric_limits<float>::max();
    TGui3DModel* bestModel = nullptr;
    for (TElementClump* clump : hits) {
        auto it = mModels.find(clump);
        // The world may hold clumps that belong to no model of this scene, and those are passed
        // over.
        if (it == mModels.end() || it->second->mPickMode == TGui3DModel::PickNone) continue;
        float distance = best;
        // Keeps the nearest hit: with distances 5, 3 and 4, the 5 is taken, the 3 replaces it and
        // the 4 is refused.
        if (clump->GetIntersection(ray.mStart, ray.mEnd, &distance) && distance <= best) {
            best = distance;
            bestModel = it->second;
        }
    }
    return bestModel;
}

void TGui3DScene::Process() {
    if (!mActive) return;
    // A scene whose world is hidden in the present mode switches itself off, and stays off until
    // SetActive is called again.
    if (FindRenderWorld(m3DWorld) && !IsRenderWorldVisible(m3DWorld)) {
        SetActive(false);
        return;
    }
    TGui3DModel* candidate = nullptr;
    if (IsMouseFree()) {
        TVector2 mouse;
        GetMousePosition(mouse);
        if (mouse.x >= 0.0f && mouse.x <= 1.0f && mouse.y >= 0.0f && mouse.y <= 1.0f && mCamera)
            candidate = PickModel(mCamera->GetRay(mouse));
        // The event handlers below may remove the model, so a reference keeps it alive until they
        // are done.
        if (candidate) candidate->AddRef();
    }
    if (candidate != mHovered) {
        if (mHovered) mHovered->OnMouseLeave();
        if (candidate) candidate->OnMouseEnter();
    }
    PassButtons(candidate);
    // A handler may have detached the candidate, which clears its scene; it must not stay hovered
    // then.
    mHovered = candidate && candidate->mScene ? candidate : nullptr;
    if (candidate) candidate->Release();
    // Update may add or remove models, so the loop runs over a copy and not over the map itself.
    std::vector<TGui3DModel*> models;
    for (const auto& [clump, model] : mModels) models.push_back(model);
    for (TGui3DModel* model : models) model->Update();
}

void TGui3DScene::PassButtons(TGui3DModel* candidate) {
    const uint32_t buttons = GetMouseButtonWord();
    if (buttons == mLastButtons) return;
    if (candidate) {
        for (int button = 0; button < 3; ++button) {
            const bool now = (buttons & kButtonDownBits[button]) != 0;
            const bool before = (mLastButtons & kButtonDownBits[button]) != 0;
            if (now && !before) candidate->OnMouseButtonDown(button);
            if (!now && before) candidate->OnMouseButtonUp(button);
        }
    }
    // Stored even with no model under the pointer, so a button pressed elsewhere and dragged onto
    // a model does not count as a new press there.
    mLastButtons = buttons;
}

// --- TGui3DModelGroup ---

TGui3DModelGroup::~TGui3DModelGroup() {
    for (TGui3DModel* model : mModels) {
        // The group's own reference keeps the model alive through its removal from the scene and
        // is given up after it.
        model->RemoveFromScene();
        model->Release();
    }
}

void TGui3DModelGroup::AddModel(TGui3DModel* model) {
    model->AddRef();
    mModels.push_back(model);
}

TGui3DModel* TGui3DModelGroup::CreateModel(TGui3DScene* scene, const char* geometry) {
    auto* model = new TGui3DModel(scene, LoadClump(geometry), "");
    AddModel(model);
    // Models made here are not pickable unless the caller changes the mode.
    model->SetPickMode(TGui3DModel::PickNone);
    return model;
}

void TGui3DModelGroup::SetPosition(const TVector3& position) {
    // Models are shifted by the difference, which keeps their spacing. Moving the group from x = 0
    // to x = 2 takes a model at x = 1 to x = 3.
    const TVector3 delta = position - mPosition;
    for (TGui3DModel* model : mModels) model->SetPosition(model->GetPosition() + delta);
    mPosition = position;
}

// Each model turns about its own origin; positions within the group do not change.
void TGui3DModelGroup::SetOrientation(const TQuaternion& orientation) {
    for (TGui3DModel* model : mModels) model->SetOrientation(orientation);
}

// Replaces the lighting chosen in the model's constructor, but only for models already in the
// group.
void TGui3DModelGroup::SetLighting(TLightingBase* lighting) {
    for (TGui3DModel* model : mModels) model->GetClump()->SetLighting(lighting);
}
