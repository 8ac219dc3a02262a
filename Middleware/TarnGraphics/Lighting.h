#pragma once
// Lighting: a set of lights made current for what is drawn next. The GUI
// keeps one TLightData per controller: an ambient colour and light 0.
#include "Middleware/TarnGraphics/LightSources.h"
#include "TarnBase/General/Runtime/UID.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Vector.h"

// Reference counted: made with one reference; Delete marks the lighting
// invalid and drops that reference, so holders that took their own
// reference go on using it until they choose another.
class TLightingBase : public TClassIDObject {
    DECLARE_CLASS_ID(TLightingBase)

public:
    // The lighting in force, or null.
    static const TLightingBase* ms_pActiveLighting;
    static void SetLighting(const TLightingBase* lighting);

    TLightingBase() = default;
    TLightingBase(const TLightingBase& other) : TClassIDObject(other), mEnabled(other.mEnabled) {}
    TLightingBase& operator=(const TLightingBase&) = delete;
    ~TLightingBase() override;

    void AddRef() { ++mRefCount; }
    // Destroys the lighting with its last reference.
    void Release() {
        if (--mRefCount <= 0) delete this;
    }
    int GetRefCount() const { return mRefCount; }
    // Invalidates the lighting and drops the reference it was made with.
    void Delete() {
        mValidFlag = false;
        Release();
    }
    virtual bool IsValid() const { return mValidFlag; }

    // Whether what is drawn under this lighting is drawn at all.
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }

protected:
    bool GetValidFlag() const { return mValidFlag; }

private:
    bool mEnabled = true;
    bool mValidFlag = true;
    int mRefCount = 1;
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
