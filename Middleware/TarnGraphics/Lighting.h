#pragma once
// Lighting: a set of lights made current for what is drawn next. The GUI
// keeps one TLightData per controller: an ambient colour and light 0.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Vector.h"

class TLightingBase : public TBaseAllocator {
public:
    // The lighting in force, or null.
    static const TLightingBase* ms_pActiveLighting;
    static void SetLighting(const TLightingBase* lighting);

    virtual ~TLightingBase();
    // Destroys the lighting; it stops being the active one first.
    void Delete() { delete this; }

    // Whether what is drawn under this lighting is drawn at all.
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }

private:
    bool mEnabled = true;
};

class THWManagedLight {
public:
    void SetDirection(const TVector3& direction) { mDirection = direction; }
    const TVector3& GetDirection() const { return mDirection; }
    void SetDiffuse(const TColourAlpha& diffuse) { mDiffuse = diffuse; }
    const TColourAlpha& GetDiffuse() const { return mDiffuse; }

private:
    TVector3 mDirection{0.0f, 0.0f, -1.0f};
    TColourAlpha mDiffuse{0.0f, 0.0f, 0.0f, 1.0f};
};

class TLightData : public TLightingBase {
public:
    static constexpr int NumLights = 4;

    void SetAmbient(const TColourAlpha& ambient) { mAmbient = ambient; }
    const TColourAlpha& GetAmbient() const { return mAmbient; }
    // Null for an index out of range.
    THWManagedLight* GetLight(int index) { return index >= 0 && index < NumLights ? &mLights[index] : nullptr; }

private:
    TColourAlpha mAmbient{0.0f, 0.0f, 0.0f, 1.0f};
    THWManagedLight mLights[NumLights];
};
