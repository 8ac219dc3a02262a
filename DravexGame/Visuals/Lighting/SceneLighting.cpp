/*
 * Builds fixed light set-ups, each an ambient colour plus one light that the object creates and
 * adds in its constructor and destroys in its destructor. Where a shadow direction is given, it is
 * set apart from the light's own direction. The mission mini-game lighting also keeps its colours
 * and direction as members, and a change to them reaches the light only through Apply. In its
 * fading form StartFade just sets the offsets, and Update then has to run each frame to move them
 * back to zero and apply them.
 */
#include "DravexGame/Visuals/Lighting/SceneLighting.h"

#include "DravexGame/System/GameTimer.h"

#include <algorithm>

IMPLEMENT_CLASS_ID(TInsideAboveLighting)
IMPLEMENT_CLASS_DERIVATION_1(TInsideAboveLighting, TDiriVoviZadezade, "Visuals/Lighting/InsideAboveLighting")
IMPLEMENT_CLASS_ID(TGUICharacterLighting)
IMPLEMENT_CLASS_DERIVATION_1(TGUICharacterLighting, TDiriVoviZadezade, "Visuals/Lighting/GUICharacterLighting")
IMPLEMENT_CLASS_ID(TMissionMiniGameLighting)
IMPLEMENT_CLASS_DERIVATION_1(TMissionMiniGameLighting, TDiriVoviZadezade, "Visuals/Lighting/MissionMiniGameLighting")
IMPLEMENT_CLASS_ID(TMinionManagementLighting)
IMPLEMENT_CLASS_DERIVATION_1(TMinionManagementLighting, TDiriVoviZadezade, "Visuals/Lighting/MissionMiniGameLighting")

namespace {

TVector3 Normalised(float x, float y, float z) {
    TVector3 v;
    v.SetNorm(TVector3(x, y, z));
    return v;
}

// Scaled to length 1, this is about (0.41, 0.41, -0.82).
const TVector3 kDownSlant = Normalised(0.5f, 0.5f, -1.0f);

// The caller owns the new light and has to release it with DestroyLight.
THWManagedLight* MakeKeyLight(const TVector3& direction, const TColour& specular) {
    return new TInfiniteLight(direction, TColour(1.0f, 1.0f, 1.0f), specular);
}

} // namespace

// --- Indoor ---

TInsideAboveLighting::TInsideAboveLighting() {
    m_pKeyLight = MakeKeyLight(kDownSlant, TColour(0.3f, 0.3f, 0.3f));
    AddLight(m_pKeyLight);
    SetAmbient(TColourAlpha(0.6f, 0.6f, 0.6f, 1.0f));
}

TInsideAboveLighting::~TInsideAboveLighting() {
    // The light leaves the control's list first, so the list never holds a destroyed light.
    RemoveAllLights();
    DestroyLight(m_pKeyLight);
}

bool TInsideAboveLighting::GetShadowCasterLightDirection(TVector3& direction) {
    direction = TVector3(0.0f, 0.0f, -1.0f);
    return true;
}

// --- GUI characters ---

TGUICharacterLighting::TGUICharacterLighting() {
    m_pKeyLight = MakeKeyLight(kDownSlant, TColour(0.3f, 0.3f, 0.3f));
    AddLight(m_pKeyLight);
    SetAmbient(TColourAlpha(0.6f, 0.6f, 0.6f, 1.0f));
    // Replaces the slanted direction given at creation; the slant is still what this class reports
    // for shadows.
    SetLightDirection(m_pKeyLight, TVector3(0.0f, -1.0f, 0.0f));
}

TGUICharacterLighting::~TGUICharacterLighting() {
    RemoveAllLights();
    DestroyLight(m_pKeyLight);
}

bool TGUICharacterLighting::GetShadowCasterLightDirection(TVector3& direction) {
    direction = kDownSlant;
    return true;
}

// --- Mission mini-game ---

TMissionMiniGameLighting::TMissionMiniGameLighting() : m_Direction(kDownSlant) {
    // The member initialisers have already run, so the specular colour is 0.5 grey here.
    m_pKeyLight = MakeKeyLight(m_Direction, TColour(m_Specular.r, m_Specular.g, m_Specular.b));
    AddLight(m_pKeyLight);
    SetAmbient(m_Ambient);
    TMissionMiniGameLighting::Apply();
}

TMissionMiniGameLighting::~TMissionMiniGameLighting() {
    RemoveAllLights();
    DestroyLight(m_pKeyLight);
}

bool TMissionMiniGameLighting::GetShadowCasterLightDirection(TVector3& direction) {
    direction = TVector3(0.0f, 0.0f, -1.0f);
    return true;
}

void TMissionMiniGameLighting::Apply() {
    SetLightDiffuse(m_pKeyLight, TColourAlpha(m_Diffuse.r, m_Diffuse.g, m_Diffuse.b, m_Diffuse.a));
    SetLightSpecular(m_pKeyLight, TColourAlpha(m_Specular.r, m_Specular.g, m_Specular.b, 1.0f));
    SetLightDirection(m_pKeyLight, m_Direction);
    SetAmbient(m_Ambient);
}

void TMissionMiniGameFadeLighting::Update() {
    // Once all four offsets are back at zero nothing more is pushed to the light.
    if (std::all_of(std::begin(m_Offset), std::end(m_Offset), [](float o) { return o == 0.0f; })) return;
    float step = GetRealTimeTimer().GetFrameStepSeconds();
    // Starting from -1, a quarter of a second leaves -0.75; the clamp makes the last step land on
    // exactly 0.
    for (float& offset : m_Offset) offset = std::clamp(offset + step, -1.0f, 0.0f);
    Apply();
}

// The base class reads m_Diffuse, so the faded colour is put there for the call and the normal one
// restored afterwards. Without that the offsets would add up from frame to frame. A diffuse of 1
// with offset -0.75 is applied as 0.25.
void TMissionMiniGameFadeLighting::Apply() {
    const TColourAlpha normal = m_Diffuse;
    m_Diffuse =
        TColourAlpha(normal.r + m_Offset[0], normal.g + m_Offset[1], normal.b + m_Offset[2], normal.a + m_Offset[3]);
    TMissionMiniGameLighting::Apply();
    m_Diffuse = normal;
}

// Doesn't touch the light itself; the next Update applies the dark colour, one step into the fade.
void TMissionMiniGameFadeLighting::StartFade() {
    for (float& offset : m_Offset) offset = -1.0f;
}

// --- Minion management ---

TMinionManagementLighting::TMinionManagementLighting() {
    m_pLight = new TRangedLight(100.0f, TColour(1.0f, 1.0f, 1.0f), TColour(0.2f, 0.2f, 0.2f));
    AddLight(m_pLight);
    SetAmbient(TColourAlpha(0.7f, 0.7f, 0.7f, 1.0f));
    if (m_pLight->GetPosition() != TVector3(0.0f, 0.0f, -10.0f)) {
        m_pLight->SetPosition(TVector3(0.0f, 0.0f, -10.0f));
        THWLightSlots::Update(m_pLight);
    }
}

TMinionManagementLighting::~TMinionManagementLighting() {
    RemoveAllLights();
    DestroyLight(m_pLight);
}
