#pragma once
// Colours of a sprite quad written straight into its four vertices, which
// lie in the order top left, bottom left, top right, bottom right. Note the
// argument order: top left, top right, bottom left, bottom right.
#include <cstdint>

struct TSpriteVertex;

void SetQuadDiffuse(TSpriteVertex* quad, uint32_t c0, uint32_t c2, uint32_t c1, uint32_t c3);
void SetQuadSpecular(TSpriteVertex* quad, uint32_t c0, uint32_t c2, uint32_t c1, uint32_t c3);
