/*
 * Copies the renderer's normal, alpha and self-lit states into three tables, gives each copy its
 * own static texture matrix, and hands the copies out by index. The tables own the states, so
 * callers only borrow them and must fetch them again after a create or destroy. Creating destroys
 * the old copies first, so it may be repeated.
 */
#include "DravexGame/Characters/AnimRenderStates.h"

#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Maths/Matrix4.h"

#include <cstdint>

namespace {

constexpr int kBandCount = 4;
constexpr int kSelfLitCount = 3;
// Texture transforms of two texture coordinates.
constexpr uint32_t kTwoCoordinates = 2;

// The band matrices live as long as the program: the states point at them.
TMatrix4 gBands[kBandCount];
TMatrix4 gSelfLitBands[kSelfLitCount];

TRenderState* gNormal[kBandCount] = {};
TRenderState* gAlpha[kBandCount] = {};
TRenderState* gSelfLit[kSelfLitCount] = {};

TRenderState* MakeVariant(const TRenderState* from, const TMatrix4* band) {
    TRenderState* state = new TRenderState(*from);
    state->SetTextureTransform(0, band, kTwoCoordinates);
    state->RecordStateBlock();
    return state;
}

// With two texture coordinates the offset sits in the third matrix row, not the fourth: k = 3
// moves V by 0.75.
void SetBand(TMatrix4& band, int k) {
    band.MakeI();
    band[2][1] = float(k) * 0.25f;
}

template <int N>
void DestroyTable(TRenderState* (&table)[N]) {
    for (TRenderState*& state : table) {
        delete state;
        // The cleared entry makes a second destroy harmless and lets the getters answer null.
        state = nullptr;
    }
}

} // namespace

void CreateAnimRenderStates() {
    DestroyAnimRenderStates();
    for (int i = 0; i < kBandCount; ++i) {
        gNormal[i] = MakeVariant(NormalRenderStateP, &gBands[i]);
        gAlpha[i] = MakeVariant(AlphaRenderStateP, &gBands[i]);
        SetBand(gBands[i], i);
    }
    for (int j = 0; j < kSelfLitCount; ++j) {
        gSelfLit[j] = MakeVariant(SelfLitRenderStateP, &gSelfLitBands[j]);
        SetBand(gSelfLitBands[j], j);
    }
}

void DestroyAnimRenderStates() {
    DestroyTable(gNormal);
    DestroyTable(gAlpha);
    DestroyTable(gSelfLit);
}

TRenderState* GetNormalRenderStateVariant(int index) {
    return index >= 0 && index < kBandCount ? gNormal[index] : nullptr;
}

TRenderState* GetAlphaRenderStateVariant(int index) {
    return index >= 0 && index < kBandCount ? gAlpha[index] : nullptr;
}

// The byte casts rule out a negative entry, so only the upper bound is tested: index 0 with second
// 1 gives entry 2, while 1 with 1 gives 3 and null.
TRenderState* GetAnimRenderStateVariant(int index, int second) {
    int entry = int(uint8_t(index)) + 2 * int(uint8_t(second));
    return entry < kSelfLitCount ? gSelfLit[entry] : nullptr;
}
