#pragma once
// Render states prepared once when the effect resources load, differing only
// in a texture matrix that moves the V texture coordinate down by a quarter
// per variant, so that one texture holds four bands of images (the doors'
// security textures choose a band by index).
class TRenderState;

void CreateAnimRenderStates();
void DestroyAnimRenderStates();
// Index 0 to 3; null before the states are made.
TRenderState* GetNormalRenderStateVariant(int index);
TRenderState* GetAlphaRenderStateVariant(int index);
// The self-lit state at index + 2 × second, both taken as bytes; callers keep
// the sum within 0 to 2.
TRenderState* GetAnimRenderStateVariant(int index, int second);
