#pragma once
// Small 3D scenes inside the interface (the world-map table, the
// minion-management table). TGui3DScene is a game task that owns a 3D world
// of model clumps, a 2D world for overlays, a camera and a light control, and
// routes the mouse to the models in it: once a frame, while active, it picks
// the model under a free mouse (no control under it), moves the hover and
// passes button presses and releases to the hovered model. TGui3DModel is a
// named, counted object of such a scene; TGui3DModelGroup moves, turns and
// lights several models together.
//
// The scene's worlds join the render list at orders 3.0 and 4.0 while it is
// active; its camera may draw into a control's rectangle (SetViewport).
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/Runtime/RefCount.h"
#include "TarnBase/General/Strings/StringFwd.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class T2DWorld;
class T3DWorld;
class TCamera;
class TClump;
class TElementClump;
class TGui3DScene;
class TSpriteFactory3D;
class TLightControl;
class TLightingBase;

struct TLine;

// A new clump of the named model's geometry, for a model of a scene to own.
TElementClump* LoadClump(const char* modelName);

class TGui3DModel : public TRefCount {
public:
    enum TPickMode : int32_t { PickNone = 0, Pickable = 1, PickableFirstFlag = 2 };

    // One reference, the scene's. Enters the scene's map under the clump,
    // lights an unlit clump with the scene's light control, places it and
    // puts it into the scene's 3D world when it is in none.
    TGui3DModel(TGui3DScene* scene, TElementClump* clump, const char* name);
    TGui3DModel(const TGui3DModel&) = delete;
    TGui3DModel& operator=(const TGui3DModel&) = delete;

    virtual void Update() {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseButtonDown(int) {}
    virtual void OnMouseButtonUp(int) {}
    virtual void SetPosition(const TVector3& position);
    virtual TVector3 GetPosition() const { return mPosition; }
    virtual void SetOrientation(const TQuaternion& orientation);
    virtual TQuaternion GetOrientation() const { return mOrientation; }
    virtual void UpdateTransform();

    // Adds the clump to the scene's 3D world or takes it out.
    void SetVisible(bool visible);
    bool IsVisible() const;
    // Detaches from the scene and drops its reference (which may destroy
    // the model).
    void RemoveFromScene();

    TGui3DScene* GetScene() const { return mScene; }
    TElementClump* GetClump() const { return mClump; }
    uint32_t GetNameID() const { return mNameID; }
    int32_t GetPickMode() const { return mPickMode; }
    void SetPickMode(int32_t mode) { mPickMode = mode; }
    uint32_t GetToolTipID() const { return mToolTipID; }
    void SetToolTipID(uint32_t id) { mToolTipID = id; }
    // A model made on a clump that an entity owns leaves the clump to it.
    void SetOwnsClump(bool owns) { mOwnsClump = owns; }

protected:
    ~TGui3DModel() override;

private:
    friend class TGui3DScene;
    int32_t mPickMode = Pickable;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TQuaternion mOrientation = TQuaternion::IDENTITY;
    TElementClump* mClump;
    TGui3DScene* mScene;
    uint32_t mNameID;
    uint32_t mToolTipID = 0;
    bool mOwnsClump = true;
};

class TGui3DScene : public TGameTask {
    DECLARE_CLASS_ID(TGui3DScene)

public:
    // The mouse-button state word's down bit of each button.
    static constexpr uint32_t kButtonDownBits[3] = {0x2, 0x40, 0x800};

    TGui3DScene();

    // Takes the camera and a reference to the light control; uses the world
    // or, when null, a new quad world; makes the 2D world. Owns all three.
    void Initialise(TCamera* camera, TLightControl* lights, T3DWorld* world);

    void Process() override;
    virtual void SetActive(bool active);
    virtual const TString& GetToolTipText() const;
    virtual uint32_t GetToolTipID() const;
    // The game mouse, the screen spanning 0 to 1 on both axes.
    virtual void GetMousePosition(TVector2& out) const;
    // No control of the in-game GUI controller under the mouse.
    virtual bool IsMouseFree() const;
    // The in-game GUI controller's mouse-button state word.
    virtual uint32_t GetMouseButtonWord() const;

    // The nearest pickable model the ray meets, or null (no reference).
    TGui3DModel* PickModel(const TLine& ray) const;
    void RemoveModel(TGui3DModel* model);
    TGui3DModel* FindModelByName(uint32_t nameID) const;
    TGui3DModel* GetHoveredModel() const { return mHovered; }

    bool IsActive() const { return mActive; }
    TCamera* GetCamera() const { return mCamera; }
    TLightControl* GetLightControl() const { return mLights; }
    T3DWorld* Get3DWorld() const { return m3DWorld; }
    T2DWorld* Get2DWorld() const { return m2DWorld; }
    const std::map<TClump*, TGui3DModel*>& GetModels() const { return mModels; }

protected:
    ~TGui3DScene() override;

private:
    friend class TGui3DModel;
    void Detach(TGui3DModel* model);
    void PassButtons(TGui3DModel* candidate);

    bool mActive = false;
    std::map<TClump*, TGui3DModel*> mModels;
    TCamera* mCamera = nullptr;
    TLightControl* mLights = nullptr;
    T3DWorld* m3DWorld = nullptr;
    T2DWorld* m2DWorld = nullptr;
    TSpriteFactory3D* mSpriteBatch = nullptr; // counted, in the 2D world
    uint32_t mLastButtons = 0;
    TGui3DModel* mHovered = nullptr;
};

class TGui3DModelGroup {
public:
    TGui3DModelGroup() = default;
    TGui3DModelGroup(const TGui3DModelGroup&) = delete;
    TGui3DModelGroup& operator=(const TGui3DModelGroup&) = delete;
    virtual ~TGui3DModelGroup();

    // Moves every model by the change of the group's position.
    virtual void SetPosition(const TVector3& position);
    // Turns each model about its own position.
    virtual void SetOrientation(const TQuaternion& orientation);
    virtual void SetLighting(TLightingBase* lighting);

    // Takes a reference.
    void AddModel(TGui3DModel* model);
    // A model of the geometry file in the scene, not pickable, held by the
    // group.
    TGui3DModel* CreateModel(TGui3DScene* scene, const char* geometry);
    const std::vector<TGui3DModel*>& GetModels() const { return mModels; }
    const TVector3& GetPosition() const { return mPosition; }

private:
    std::vector<TGui3DModel*> mModels;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
};
