// The lamps of the clump effects (TBBCFXLight).
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Visuals/Core/BBClumpFX.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "Middleware/Granny/GrannyConvert.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The light records give cone angles in degrees while the light structure takes radians, so a
// HotSpot of 45 becomes about 0.785.
constexpr float kDegrees = 3.14159265f / 180.0f;

// mText is looked for anywhere in the suffix, whatever its case, and mKey is the name whose ID
// then becomes the lamp's key.
struct TKeyWord {
    const char* mText;
    const char* mKey;
};
// For suffixes that name no word of their own, searched in order.
constexpr TKeyWord kKeyWords[] = {
    {"characterambient", "CHARACTERAMBIENT"},
    {"character", "CHARACTER"},
    {"scene", "SCENE"},
    {"lagoon", "LAGOON"},
    {"rocketcave", "ROCKETCAVE"},
    {"helicopter", "HELICOPTER"},
};

// Tries the word at each position where it still fits, so a text shorter than the word returns
// false without a comparison.
bool ContainsNoCase(const std::string& text, const char* word) {
    size_t length = std::strlen(word);
    for (size_t at = 0; at + length <= text.size(); ++at)
        if (strncasecmp(text.c_str() + at, word, length) == 0) return true;
    return false;
}

// Row-vector product: the point's components weigh the matrix rows and m[12] to m[14] add the
// translation, so the origin maps to exactly those three numbers.
TVector3 Transform(const TMatrix4& m, const TVector3& p) {
    return TVector3(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                    p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                    p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
}

// The same product without the translation, because a direction turns with the matrix but must not
// shift. Nothing is normalised, so a scale in the matrix stays in the result.
TVector3 Rotate(const TMatrix4& m, const TVector3& p) {
    return TVector3(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8], p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9],
                    p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10]);
}

} // namespace

// Tries the word after the first underscore, then the table, then falls back to DYNAMIC.
// "x_lagoon1" yields the word "lagoon"; a null suffix counts as empty and ends at DYNAMIC.
uint32_t TBBCFXLight::KeyForSuffix(const char* suffix) {
    const std::string text(suffix ? suffix : "");
    const size_t u = text.find('_');
    if (u != std::string::npos) {
        size_t end = text.size();
        if (u + 2 < text.size()) {
            // The search starts after the word's first character, so that character is kept even
            // when it is a digit or a separator.
            size_t stop = text.find_first_of(",|_\n\t 0123456789", u + 2);
            if (stop != std::string::npos) end = stop;
        }
        const std::string word = text.substr(u + 1, end - (u + 1));
        // A word of one letter names no key, so "_a" goes on to the table.
        if (word.size() >= 2) return TResource::StrToID(word.c_str());
    }
    // The first hit wins, so "characterambient" has to stand before "character", which it
    // contains.
    for (const TKeyWord& row : kKeyWords)
        if (ContainsNoCase(text, row.mText)) return TResource::StrToID(row.mKey);
    return TResource::StrToID("DYNAMIC");
}

// The new lamp belongs to m_Lights and is freed in the destructor. Add lamps before SetLightsOn
// lights the set, since they are handed to their controls only on the change from off to on.
void TBBCFXLight::AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) {
    granny_light_record record;
    GrannyConvertSingleObject(GetDummyData(file, dummy), &record);
    auto* light = new TClumpLight;
    m_Lights.push_back(light);
    // The light keeps the dummy in the model's space: Place puts it in the
    // world each frame.
    GetDummyModelPos(file, dummy, light->m_vLocalPosition);
    GetDummyModelNormal(file, dummy, light->m_vLocalDirection);
    light->m_iNode = dummy;
    THWDumbLight& d3d = light->GetLight();
    d3d.Position = DummyPos(dummy);
    const TColourAlpha colour(record.Color[0], record.Color[1], record.Color[2], 1.0f);
    if (record.AffectDiffuse) d3d.Diffuse = colour;
    if (record.AffectSpecular) d3d.Specular = colour;
    if (record.AffectDiffuse || record.AffectSpecular) light->UpdatePower();
    switch (record.Type) {
    case 0: d3d.Type = D3DLIGHT_POINT; break;
    case 1:
        d3d.Type = D3DLIGHT_SPOT;
        d3d.Direction = DummyNormal(dummy);
        d3d.Theta = record.HotSpot * kDegrees;
        d3d.Phi = record.FallOff * kDegrees;
        d3d.Falloff = 1.0f;
        break;
    case 2:
        d3d.Type = D3DLIGHT_DIRECTIONAL;
        d3d.Direction = DummyNormal(dummy);
        if (d3d.Direction.GetLenSq() == 0.0f) d3d.Direction = TVector3(0.0f, 0.0f, -1.0f);
        break;
    default: break;
    }
    if (d3d.Type != D3DLIGHT_DIRECTIONAL) {
        // A record without a usable far end still reaches a sensible range.
        const float e = record.FarAttenuationEnd > 1.0f ? record.FarAttenuationEnd : 25.0f;
        // With e at 25 the range is 50 and the linear term 0.16; from e = 125 upward the range
        // stays at 250. As only the linear term is set, the light falls to a quarter at distance
        // e: 1 / (4 / e * e).
        d3d.Range = std::min(2.0f * e, 250.0f);
        d3d.Attenuation0 = 0.0f;
        d3d.Attenuation1 = std::clamp(4.0f / e, 0.0f, 1000.0f);
        d3d.Attenuation2 = 0.0f;
    }
    // The key must not change while the lamp is lit, because ControlForKey reads it again to find
    // where to remove the lamp from.
    light->m_uKey = KeyForSuffix(suffix);
    THWLightSlots::Update(light->GetSlots());
}

namespace {

// Where a lamp of a key lives: a character light list (add or remove runs
// there), or a light control of the session. Null when neither applies.
TLightControl* ControlForKey(TClumpLight* light, bool adding) {
    static const uint32_t kDynamic = TResource::StrToID("DYNAMIC");
    static const uint32_t kScene = TResource::StrToID("SCENE");
    static const uint32_t kCharacter = TResource::StrToID("CHARACTER");
    static const uint32_t kCharacterAmbient = TResource::StrToID("CHARACTERAMBIENT");
    // The character lists are served right here, so the null result tells the caller that no
    // control is left to call.
    if (light->m_uKey == kCharacter) {
        adding ? AddCharacterLight(light) : RemoveCharacterLight(light);
        return nullptr;
    }
    if (light->m_uKey == kCharacterAmbient) {
        adding ? AddCharacterAmbientLight(light) : RemoveCharacterAmbientLight(light);
        return nullptr;
    }
    TGameSession* session = GetGameSession();
    if (!session) return nullptr;
    return light->m_uKey == kDynamic ? session->GetLightControl()
           : light->m_uKey == kScene ? session->GetOutdoorLighting()
                                     : session->FindLightControl(light->m_uKey);
}

} // namespace

void TBBCFXLight::AddToControl(TClumpLight* light) const {
    if (TLightControl* control = ControlForKey(light, true)) control->AddLight(light);
}

void TBBCFXLight::RemoveFromControl(TClumpLight* light) const {
    if (TLightControl* control = ControlForKey(light, false)) control->RemoveLight(light);
}

// Needs a non-null m_pClump, which SetLightsOn has checked by the time it calls this.
void TBBCFXLight::Place(TClumpLight* light) const {
    TMatrix4 m = m_pClump->GetWorldTrans();
    if (TAnimationModel* model = m_pClump->GetAnimationModel();
        model && light->m_iNode >= 0 && light->m_iNode < model->GetNumBones()) {
        // The bone's pose comes first and the clump's world matrix second, in row-vector order.
        // Without a model, or with a node outside its bones, the clump's matrix is used alone.
        m.SetMul(model->GetWorldPoseTransform(light->m_iNode), m_pClump->GetWorldTrans());
    }
    THWDumbLight& d3d = light->GetLight();
    bool changed = false;
    if (d3d.Type != D3DLIGHT_DIRECTIONAL) {
        const TVector3 position = Transform(m, light->m_vLocalPosition);
        changed = changed || position != d3d.Position;
        d3d.Position = position;
    }
    if (d3d.Type != D3DLIGHT_POINT) {
        TVector3 direction = Rotate(m, light->m_vLocalDirection);
        direction = TVector3(-direction.x, -direction.y, -direction.z);
        changed = changed || direction != d3d.Direction;
        d3d.Direction = direction;
    }
    // A lamp that stayed exactly where it was skips the slot update.
    if (changed) THWLightSlots::Update(light->GetSlots());
}

void TBBCFXLight::SetLightsOn(bool on) {
    if (m_Lights.empty()) return;
    const bool wanted = on && m_pClump && m_pClump->IsInWorld();
    if (m_bLightsOn && !wanted) {
        for (TClumpLight* light : m_Lights) RemoveFromControl(light);
        m_bLightsOn = false;
    } else if (!m_bLightsOn && wanted) {
        for (TClumpLight* light : m_Lights) AddToControl(light);
        m_bLightsOn = true;
        TEntity* owner = Owner();
        TracewellDebugPrintf("Model lamps lit: %d at entity %u\n", int(m_Lights.size()),
                             owner ? unsigned(owner->GetEntityID()) : 0u);
    }
    // By now m_bLightsOn equals wanted, so a lit set implies a clump that is in the world. Calling
    // again with on true changes no membership and just moves the lamps along.
    if (m_bLightsOn)
        for (TClumpLight* light : m_Lights) Place(light);
}

TBBCFXLight::~TBBCFXLight() {
    for (TClumpLight* light : m_Lights) {
        // The lamp must leave its control and the light slots before the delete, or they would be
        // left with a dangling pointer.
        if (m_bLightsOn) RemoveFromControl(light);
        THWLightSlots::Remove(light->GetSlots());
        delete light;
    }
}
