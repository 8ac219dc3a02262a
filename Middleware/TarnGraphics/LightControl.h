#pragma once
// TLightControl: a lighting that holds an ambient colour, material colours
// and a list of lights, and answers the renderer's light queries. The list
// does not own its lights: whoever adds a light deletes it.
#include "Middleware/TarnGraphics/Lighting.h"

#include <vector>

class TLightControl : public TLightingBase {
    DECLARE_CLASS_ID(TLightControl)

public:
    explicit TLightControl(int maxLights = 8);
    ~TLightControl() override = default;

    void AddLight(THWManagedLight* light);
    // Removes every entry of the light.
    void RemoveLight(THWManagedLight* light);
    int GetMaxLights() const { return mMaxLights; }

    // In the renderer's slot order.
    virtual bool Average(int unused, const TVector3& position, TColourAlpha& colour, TVector3& direction);
    virtual bool GetShadowCasterLightDirection(TVector3& direction);
    virtual const TColourAlpha& GetAmbient() const { return mAmbient; }
    virtual void SetAmbient(const TColourAlpha& ambient) { mAmbient = ambient; }
    virtual const TColourAlpha& GetMaterialDiffuse() const { return mMaterialDiffuse; }
    virtual const TColourAlpha& GetMaterialEmissive() const { return mMaterialEmissive; }
    virtual THWManagedLight* GetLight(int index) const;
    virtual int GetNumLights() const { return int(mLights.size()); }
    virtual void RemoveAllLights() { mLights.clear(); }
    bool IsValid() const override { return GetValidFlag(); }
    virtual bool HasLocalLights() const { return !mLights.empty(); }
    virtual void DumpSpecific() const {}
    // Includes every light of the list with its intensity at the point.
    virtual void ProcessQuery(const TVector3& position, float radius);
    virtual void SetupFixedFunction();
    virtual void Activate() { mActive = true; }
    virtual void Deactivate() { mActive = false; }
    virtual const TColourAlpha& GetDiffuse() const { return mMaterialDiffuse; }
    virtual void SetDiffuse(const TColourAlpha& diffuse) { mMaterialDiffuse = diffuse; }
    // The lights that affect an object at a point (or in a box) are added to
    // TActiveLightsources; the flag is the renderer's (the first query made
    // for an object gets the caller's, every further one false).
    virtual void PositionalQuery(const TVector3& position, float radius, bool flag);
    virtual void PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag);

    void SetMaterialEmissive(const TColourAlpha& emissive) { mMaterialEmissive = emissive; }
    void SetUseMaterial(bool use) { mUseMaterial = use; }
    bool GetUseMaterial() const { return mUseMaterial; }
    bool IsActive() const { return mActive; }

private:
    int mMaxLights;
    std::vector<THWManagedLight*> mLights;
    TColourAlpha mAmbient{0.0f, 0.0f, 0.0f, 1.0f};
    TColourAlpha mMaterialDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
    TColourAlpha mMaterialEmissive{0.0f, 0.0f, 0.0f, 0.0f};
    bool mUseMaterial = false;
    bool mActive = false;
};
