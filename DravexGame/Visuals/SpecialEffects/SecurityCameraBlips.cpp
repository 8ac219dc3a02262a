/*
 * Draws flat blips at the positions of entities for about a second each. AddSecurityCameraBlip
 * puts them in a list shared by the whole program, and Update ages, draws and removes them. Each
 * entry holds one reference to its entity, given back when the blip expires or the list is
 * cleared, which the destructor does too.
 */
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>

namespace {

struct TBlipKind {
    const char* mTexture;
    float mStartSize;
    float mStartLife;
    float mSizeRate;
    float mLifeRate;
};
// Over its one second of life the first kind grows from size 0.5 to 1.5, and the second shrinks
// from 1.5 to 0.5.
const TBlipKind kKinds[2] = {
    {"Effect_SecurityCamera_Blip_B_01.tga", 0.5f, 1.0f, 1.0f, -1.0f},
    {"Effect_SecurityCamera_Blip_C_01.tga", 1.5f, 1.0f, -1.0f, -1.0f},
};

std::vector<TSecurityCameraBlip>& Blips() {
    static std::vector<TSecurityCameraBlip> blips;
    return blips;
}

TRenderState g_BlipState("SecurityCameraBlip");

// Any kind other than 1 counts as 0, so the index stays inside the table.
const TBlipKind& Kind(int32_t kind) { return kKinds[kind == 1 ? 1 : 0]; }

} // namespace

TSecurityCameraBlips::TSecurityCameraBlips() : m_pRenderState(&g_BlipState) {
    for (int i = 0; i < 2; ++i) m_Textures[i] = TResource::StrToID(kKinds[i].mTexture);
    // The shared state is filled here and not where it is defined, so AlphaRenderStateP must be
    // set before the first object is made.
    g_BlipState.AssignFrom(*AlphaRenderStateP);
    g_BlipState.mZWrite = false;
    g_BlipState.Stage(0).mAlphaOp = TOP_MODULATE;
}

TSecurityCameraBlips::~TSecurityCameraBlips() { ClearSecurityCameraBlips(); }

float TSecurityCameraBlips::GetSize(int32_t kind, float age) {
    return Kind(kind).mStartSize + age * Kind(kind).mSizeRate;
}

float TSecurityCameraBlips::GetLife(int32_t kind, float age) {
    return Kind(kind).mStartLife + age * Kind(kind).mLifeRate;
}

bool TSecurityCameraBlips::Update(float dt) {
    std::vector<TSecurityCameraBlip>& blips = Blips();
    for (size_t i = 0; i < blips.size();) {
        TSecurityCameraBlip& blip = blips[i];
        blip.m_fAge += dt;
        const float life = GetLife(blip.m_iKind, blip.m_fAge);
        if (life <= 0.0f) {
            // Release comes before the erase, which moves the next blip into this place. For the
            // same reason the index does not advance.
            blip.m_pEntity->Release();
            blips.erase(blips.begin() + ptrdiff_t(i));
            continue;
        }
        // Without a batch nothing is drawn, but blips still age and expire.
        if (EffectSpriteBatch) {
            TBaseSprite& sprite = EffectSpriteBatch->GetTemplateSprite();
            sprite.SetRenderState(m_pRenderState);
            sprite.GetTextureStage().SetBankEntry(TTexBank::GetTex(m_Textures[blip.m_iKind == 1 ? 1 : 0]));
            EffectSpriteBatch->SetUVRect(TSpriteUVRect{});
            const float size = GetSize(blip.m_iKind, blip.m_fAge);
            // Life falls from 1 to 0 and serves directly as opacity: 0.5 gives alpha 127.
            const uint32_t alpha = uint32_t(std::trunc(life * 255.0f));
            TVector3 at = blip.m_pEntity->GetPosition();
            at.z += 0.04f;
            EffectSpriteBatch->DrawSprite(at, TVector3(0.0f, 1.0f, 0.0f), TVector3(1.0f, 0.0f, 0.0f),
                                          TVector2(size, size), TPackColour((alpha << 24) | 0x00FFFFFFu));
        }
        ++i;
    }
    return true;
}

void AddSecurityCameraBlip(TEntity* entity, int32_t kind) {
    if (!entity) return;
    // Keeps the entity valid for as long as Update reads its position.
    entity->AddRef();
    Blips().push_back({entity, kind, 0.0f});
}

const std::vector<TSecurityCameraBlip>& GetSecurityCameraBlips() { return Blips(); }

void ClearSecurityCameraBlips() {
    std::vector<TSecurityCameraBlip>& blips = Blips();
    while (!blips.empty()) {
        TEntity* entity = blips.back().m_pEntity;
        // The entry goes first, so the list no longer names the entity if this was its last
        // reference.
        blips.pop_back();
        entity->Release();
    }
}
