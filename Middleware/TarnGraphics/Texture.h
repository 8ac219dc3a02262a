#pragma once
// Textures: pixel images in 0xAARRGGBB words, the bank that holds them by
// ID, and the drawing helpers used to build textures in code.
#include "Middleware/TarnGraphics/GraphicsResource.h"
#include "TarnBase/Maths/ColourPack.h"

#include <cstdint>
#include <map>
#include <vector>

class TTexture : public TGraphicsResource {
public:
    static TResourceFactory* mFactory;

    // A new texture carries one reference, its creator's.
    TTexture() = default;
    TTexture(int width, int height);

    // System memory held by every texture's pixels (headless the renderer
    // keeps no textures beside the bank's; tests set it).
    static uint32_t m_TotalTextureSysMem;

    TResourceFactory* GetFactory() override { return mFactory; }
    // The text form (GraphicsTextForms.cpp): "size <width> <height>", then
    // "fill <0xAARRGGBB>" and "pixel <x> <y> <0xAARRGGBB>" lines.
    TError LoadAscii(TFileObj* file) override;
    bool IsValidVersion(uint32_t, bool ascii) override { return ascii; }

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    // 0 outside the texture.
    uint32_t GetPixel(int x, int y) const;
    // Ignored outside the texture.
    void SetPixel(int x, int y, uint32_t colour);
    const std::vector<uint32_t>& GetPixels() const { return mPixels; }

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint32_t> mPixels;
};

// A bank entry: a texture known by ID.
struct TTextureCacheNode {
    uint32_t mID = 0;
    TTexture* mTexture = nullptr;
    TTexture* GetTexture() const { return mTexture; }
};

class TTexBank {
public:
    // The entry of that texture ID, or null.
    static TTextureCacheNode* GetTex(uint32_t id);
    // Test seams: the bank takes one reference of the texture and lets go of
    // it on removal.
    static void AddTex(uint32_t id, TTexture* texture);
    static void RemoveAll();
    // One line a texture of the bank, through the console's output.
    static void ListTextures();

private:
    static std::map<uint32_t, TTextureCacheNode>& Nodes();
};

class TTextureUtils {
public:
    // A new texture of that size, every pixel 0, with one reference for the
    // caller; null for a size that is not positive.
    static TTexture* CreateBlank(int width, int height);
    static void Clear(TTexture* texture, TPackColour colour);
    static void DrawPixel(TTexture* texture, int x, int y, TPackColour colour);
    // Both ends included; pixels outside the texture are skipped.
    static void DrawLine(TTexture* texture, int x0, int y0, int x1, int y1, TPackColour colour);
    // Writes the texture to folder + file name as an uncompressed 32-bit TGA
    // (top row first, blue, green, red, alpha); false when it cannot.
    static bool Save(const TTexture* texture, const char* folder, const char* fileName);
};
