/*
 * Provides what the game's lightings share: the choice of a replacement lighting, a refresh of all
 * entities in the table, and helpers for managed lights. The setters return early on a null light
 * or an unchanged value, otherwise store the value and then update the light's slots.
 */
#include "DravexGame/Visuals/Lighting/DiriVoviZadezade.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "Middleware/Granny/Granny.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Strings/StringInt.h"

IMPLEMENT_CLASS_ID(TDiriVoviZadezade)
IMPLEMENT_CLASS_DERIVATION_1(TDiriVoviZadezade, TLightControl, "Visuals/Lighting/DiriVoviZadezade")

TLightingBase* TDiriVoviZadezade::GetFallbackLighting(TEntity* entity) {
    // A session must exist. The entity may be null, which leads straight to the indoor lighting.
    TGameSession* session = GetGameSession();
    TLightingBase* here = entity ? session->GetLightingAtPosition(entity->GetPosition()) : nullptr;
    if (here && here->IsValid()) return here;
    return session->GetIndoorLighting();
}

TDiriVoviZadezade* AsGameLighting(TLightingBase* lighting) {
    return lighting ? static_cast<TDiriVoviZadezade*>(lighting->GetAPI(TDiriVoviZadezade::CLASS_ID)) : nullptr;
}

void InvalidateLighting() {
    granny_system_clock start, end;
    GrannyGetSystemSeconds(&start);
    EntityHashTable.ForEach([](TEntity* entity) { entity->RefreshLighting(); });
    GrannyGetSystemSeconds(&end);
    float elapsed = GrannyGetSecondsElapsed(&start, &end);
    // Seconds against milliseconds: the limit is 1 ms, and 0.0025 is printed as 2.50ms.
    if (elapsed > 0.001f) {
        TString text;
        text.SPrintf("** Performance Warning, fInvalidateLighting= %3.2fms, > %3.2fms %s:[%d]\n",
                     double(elapsed * 1000.0f), 1.0, "Visuals/Lighting/DiriVoviZadezade", 88);
        OutputDebugStringA(text.GetData());
    }
}

void SetLightDiffuse(THWManagedLight* light, const TColourAlpha& colour) {
    if (!light || light->GetDiffuse() == colour) return;
    light->SetDiffuse(colour);
    // The power is brought up to date with the new colour before the slots are updated.
    light->UpdatePower();
    THWLightSlots::Update(light);
}

void SetLightSpecular(THWManagedLight* light, const TColourAlpha& colour) {
    if (!light || light->GetSpecular() == colour) return;
    light->SetSpecular(colour);
    light->UpdatePower();
    THWLightSlots::Update(light);
}

void SetLightDirection(THWManagedLight* light, const TVector3& direction) {
    if (!light || light->GetDirection() == direction) return;
    light->SetDirection(direction);
    THWLightSlots::Update(light);
}

void DestroyLight(THWManagedLight* light) {
    if (!light) return;
    // The slots are read from the light itself, so removal has to come before the delete.
    THWLightSlots::Remove(light->GetSlots());
    delete light;
}
