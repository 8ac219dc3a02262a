/*
 * Builds lightings on top of another one. The modified lighting holds a counted reference to the
 * wrapped lighting and forwards calls to its light control, with neutral answers when there is
 * none. Damage and tint derive their own colours from the wrapped ones, and the additional
 * lightings append their own lights to the wrapped list. The tree lighting works instead from the
 * session's outdoor lighting and a colour computed from the position, which ProcessQuery has to
 * set before SetupFixedFunction uses it.
 */
#include "DravexGame/Visuals/Lighting/EffectLighting.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "TarnBase/Maths/Hash.h"
#include "TarnBase/Maths/RandomIsaac.h"

IMPLEMENT_CLASS_ID(TModifiedLighting)
IMPLEMENT_CLASS_DERIVATION_1(TModifiedLighting, TDiriVoviZadezade, "Visuals/Lighting/EffectLighting")
IMPLEMENT_CLASS_ID(TDamageLighting)
IMPLEMENT_CLASS_DERIVATION_1(TDamageLighting, TModifiedLighting, "Visuals/Lighting/EffectLighting")
IMPLEMENT_CLASS_ID(TTintLighting)
IMPLEMENT_CLASS_DERIVATION_1(TTintLighting, TModifiedLighting, "Visuals/Lighting/EffectLighting")
IMPLEMENT_CLASS_ID(TAdditionalLighting)
IMPLEMENT_CLASS_DERIVATION_1(TAdditionalLighting, TModifiedLighting, "Visuals/Lighting/EffectLighting")
IMPLEMENT_CLASS_ID(TAdditionalNightLighting)
IMPLEMENT_CLASS_DERIVATION_1(TAdditionalNightLighting, TAdditionalLighting, "Visuals/Lighting/EffectLighting")
IMPLEMENT_CLASS_ID(TTreeLighting)
IMPLEMENT_CLASS_DERIVATION_1(TTreeLighting, TModifiedLighting, "Visuals/Lighting/EffectLighting")
IMPLEMENT_CLASS_ID(TDynamicLighting)
IMPLEMENT_CLASS_DERIVATION_1(TDynamicLighting, TDiriVoviZadezade, "Visuals/Lighting/EffectLighting")

namespace {

TColourAlpha Weighted(const TColourAlpha& a, float t, const TColourAlpha& b, float u) {
    return TColourAlpha(t * a.r + u * b.r, t * a.g + u * b.g, t * a.b + u * b.b, t * a.a + u * b.a);
}

} // namespace

// --- Modified ---

TModifiedLighting::~TModifiedLighting() {
    RemoveAllLights();
    if (m_pModified) m_pModified->Release();
}

void TModifiedLighting::SetModifiedLighting(TLightingBase* lighting) {
    // The new reference is taken before the old one is dropped, so setting the same lighting again
    // cannot destroy it in between.
    if (lighting) lighting->AddRef();
    if (m_pModified) m_pModified->Release();
    m_pModified = lighting;
    // This pointer takes no reference here and relies on the one in m_pModified. It is null when
    // the lighting offers no light control, although m_pModified still counts for IsValid.
    m_pControl = lighting ? static_cast<TLightControl*>(lighting->GetAPI(TLightControl::CLASS_ID)) : nullptr;
}

bool TModifiedLighting::Average(int unused, const TVector3& position, TColourAlpha& colour, TVector3& direction) {
    // Without a wrapped control the result is false and the outputs stay untouched.
    return m_pControl && m_pControl->Average(unused, position, colour, direction);
}

bool TModifiedLighting::GetShadowCasterLightDirection(TVector3& direction) {
    return m_pControl && m_pControl->GetShadowCasterLightDirection(direction);
}

THWManagedLight* TModifiedLighting::GetLight(int index) const {
    return m_pControl ? m_pControl->GetLight(index) : nullptr;
}

int TModifiedLighting::GetNumLights() const { return m_pControl ? m_pControl->GetNumLights() : 0; }

// Either side can end the validity: the wrapper's own flag or the wrapped lighting.
bool TModifiedLighting::IsValid() const { return GetValidFlag() && m_pModified && m_pModified->IsValid(); }

void TModifiedLighting::Activate() {
    if (m_pControl) m_pControl->Activate();
}

void TModifiedLighting::Deactivate() {
    if (m_pControl) m_pControl->Deactivate();
    TLightControl::Deactivate();
}

void TModifiedLighting::CopyWrappedAmbient() {
    // Replaces this object's own ambient, including one stored by SetDamage or SetTint, so those
    // have to run afterwards to last. Without a wrapped control the old value stays.
    if (m_pControl) SetAmbient(m_pControl->GetAmbient());
}

void TModifiedLighting::PositionalQuery(const TVector3& position, float radius, bool flag) {
    CopyWrappedAmbient();
    if (m_pControl) m_pControl->PositionalQuery(position, radius, flag);
}

void TModifiedLighting::PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) {
    CopyWrappedAmbient();
    if (m_pControl) m_pControl->PositionalQuery(minimum, maximum, flag);
}

TColourAlpha TModifiedLighting::GetReflectionColour() {
    TDiriVoviZadezade* game = WrappedGame();
    // The base version answers from this object's own ambient, which the queries copy from the
    // wrapped control.
    return game ? game->GetReflectionColour() : TDiriVoviZadezade::GetReflectionColour();
}

TColourAlpha TModifiedLighting::GetCharacterAmbient() {
    TDiriVoviZadezade* game = WrappedGame();
    return game ? game->GetCharacterAmbient() : TDiriVoviZadezade::GetCharacterAmbient();
}

THWManagedLight* TModifiedLighting::GetKeyLight() {
    TDiriVoviZadezade* game = WrappedGame();
    // Gives null, not this object's own m_pKeyLight, when no game lighting is wrapped.
    return game ? game->GetKeyLight() : nullptr;
}

TLightingBase* TModifiedLighting::GetFallbackLighting(TEntity* entity) {
    // When only the wrapper has become invalid, the entity goes back to the lighting underneath.
    if (m_pModified && m_pModified->IsValid()) return m_pModified;
    return TDiriVoviZadezade::GetFallbackLighting(entity);
}

// --- Damage and tint ---

void TDamageLighting::SetDamage(float amount) {
    TLightControl* wrapped = Wrapped();
    if (!wrapped) return;
    // Full damage leaves a quarter of the light, and 0.5 leaves 0.625. The colours are read from
    // the wrapped lighting each time, so repeated calls do not darken further.
    float k = 1.0f - 0.75f * amount;
    TColourAlpha diffuse, ambient;
    diffuse.SetMul(wrapped->GetDiffuse(), k);
    ambient.SetMul(wrapped->GetAmbient(), k);
    SetDiffuse(diffuse);
    SetAmbient(ambient);
}

void TTintLighting::SetTint(float tint) {
    // Stored even without a wrapped control, because GetCharacterAmbient blends with it later.
    m_fTint = tint;
    TLightControl* wrapped = Wrapped();
    if (!wrapped) return;
    float u = 1.0f - tint;
    // A tint of 0 gives the wrapped colours and 1 the tint colours. The diffuse is blended from
    // the wrapped material diffuse, not the light diffuse that SetDamage reads.
    SetAmbient(Weighted(m_TintAmbient, tint, wrapped->GetAmbient(), u));
    SetDiffuse(Weighted(m_TintDiffuse, tint, wrapped->GetMaterialDiffuse(), u));
    SetMaterialEmissive(Weighted(m_TintEmissive, tint, wrapped->GetMaterialEmissive(), u));
    SetUseMaterial(true);
}

TColourAlpha TTintLighting::GetCharacterAmbient() {
    TDiriVoviZadezade* game = WrappedGame();
    if (!game) return TModifiedLighting::GetCharacterAmbient();
    // Blends anew from the wrapped character ambient, which a game lighting may define differently
    // from the plain ambient stored by SetTint.
    return Weighted(m_TintAmbient, m_fTint, game->GetCharacterAmbient(), 1.0f - m_fTint);
}

// --- Additional lights ---

THWManagedLight* TAdditionalLighting::GetLight(int index) const {
    int wrapped = TModifiedLighting::GetNumLights();
    // Wrapped lights come first: with three of them, index 4 is this object's own light 1.
    // GetNumLights adds up the same two lists.
    return index < wrapped ? TModifiedLighting::GetLight(index) : TLightControl::GetLight(index - wrapped);
}

int TAdditionalLighting::GetNumLights() const {
    return TModifiedLighting::GetNumLights() + TLightControl::GetNumLights();
}

// Serves both query shapes: a box ignores the radius, while a sphere takes its centre from minimum
// and ignores maximum.
void TAdditionalLighting::Query(const TVector3& minimum, const TVector3& maximum, float radius, bool box, bool withOwn,
                                bool flag) {
    bool wrappedFlag = flag;
    if (withOwn) {
        if (box)
            TLightControl::PositionalQuery(minimum, maximum, flag);
        else
            TLightControl::PositionalQuery(minimum, radius, flag);
        // The caller's flag goes only to the first query that runs; once the own lights have had
        // it, the wrapped control gets false.
        wrappedFlag = false;
    }
    CopyWrappedAmbient();
    TLightControl* wrapped = Wrapped();
    if (!wrapped) return;
    if (box)
        wrapped->PositionalQuery(minimum, maximum, wrappedFlag);
    else
        wrapped->PositionalQuery(minimum, radius, wrappedFlag);
}

void TAdditionalLighting::PositionalQuery(const TVector3& position, float radius, bool flag) {
    Query(position, position, radius, false, true, flag);
}

void TAdditionalLighting::PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) {
    Query(minimum, maximum, 0.0f, true, true, flag);
}

void TAdditionalNightLighting::PositionalQuery(const TVector3& position, float radius, bool flag) {
    // Below a night factor of 0.75 the own lights are left out of the query, and the wrapped
    // control gets the caller's flag unchanged.
    Query(position, position, radius, false, GetGameClock().GetNightFactor() >= 0.75f, flag);
}

void TAdditionalNightLighting::PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) {
    Query(minimum, maximum, 0.0f, true, GetGameClock().GetNightFactor() >= 0.75f, flag);
}

// --- Trees ---

TColourAlpha TTreeLighting::ColourAt(const TVector3& position) {
    // One generator is shared by all calls but reseeded each time, so equal positions give equal
    // colours whatever was asked before. Calls must not overlap.
    static TIsaacRand<4> random;
    const float xyz[3] = {position.x, position.y, position.z};
    THash hash(0u);
    // The raw bytes are hashed, so even a tiny move gives an unrelated colour.
    hash.AddCrc(xyz, int(sizeof(xyz)));
    random.SetSeed(hash.GetValue());
    // The order of the draws matters: the first becomes blue, the second green and the third red,
    // so swapping them would recolour the trees.
    float first = float(double(random.iRand32()) / 4294967296.0);
    float second = float(double(random.iRand32()) / 4294967296.0);
    float third = float(double(random.iRand32()) / 4294967296.0);
    // Red and blue lie between 0.4 and 1, green between 0.6 and 1. Three draws of 0.5 give (0.7,
    // 0.8, 0.7).
    return TColourAlpha(0.4f + 0.6f * third, 0.6f + 0.4f * second, 0.4f + 0.6f * first, 1.0f);
}

void TTreeLighting::ProcessQuery(const TVector3& position, float radius) {
    // The session must exist, while the outdoor lighting may be missing; the tree colour is set
    // either way.
    if (TLightControl* outdoor = GetGameSession()->GetOutdoorLighting()) outdoor->ProcessQuery(position, radius);
    m_TreeColour = ColourAt(position);
}

void TTreeLighting::SetupFixedFunction() {
    TGameSession* session = GetGameSession();
    if (TLightControl* outdoor = session->GetOutdoorLighting()) outdoor->SetupFixedFunction();
    // Only alpha is replaced; red, green and blue stay from the last ProcessQuery. This comes
    // before the record so that the log holds the final colour.
    if (TOutsideLighting* outside = session->GetOutsideLighting()) m_TreeColour.a = outside->GetDiffuse().a;
    TGraphicsLog::Get().Record("TTreeLighting::SetDiffuse",
                               {m_TreeColour.r, m_TreeColour.g, m_TreeColour.b, m_TreeColour.a}, 0, this);
}
