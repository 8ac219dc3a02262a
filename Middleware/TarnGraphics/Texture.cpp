/*
 * Stores pixel images row by row, keeps a process-wide bank of them by ID, and draws into or saves
 * them. The drawing helpers all write through SetPixel, whose bounds check does the clipping for
 * them. Textures are reference counted: the bank owns one reference for each entry and gives it
 * back when the entry is replaced or the bank is emptied.
 */
#include "Middleware/TarnGraphics/Texture.h"

#include "Middleware/TarnGraphics/TextResource.h"
#include "TarnBase/General/Console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
constexpr char TextureName[] = "TTexture";
class TTextureFactory : public TResourceFactoryOf<TTextGraphicsResourceTraits<TTexture, TextureName>> {};
TTextureFactory TextureFactory;
} // namespace

TResourceFactory* TTexture::mFactory = &TextureFactory;

// A negative size counts as 0, so (-5, 4) gives a texture without pixels. The pixel count reads
// mWidth and mHeight, which works because they are declared before mPixels and so are initialised
// first.
TTexture::TTexture(int width, int height)
    : mWidth(width > 0 ? width : 0), mHeight(height > 0 ? height : 0),
      mPixels(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), 0u) {}

uint32_t TTexture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    // Rows follow one another from the top: in a texture 4 wide, pixel (1, 2) is word 2 * 4 + 1 =
    // 9. The product is taken in size_t so that it is not limited to the range of int.
    return mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
}

void TTexture::SetPixel(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)] = colour;
}

// Built on first use, so it also works during the start-up of other static objects. A map keeps
// its nodes in place, so a pointer from GetTex stays valid while other IDs are added, until
// RemoveAll.
std::map<uint32_t, TTextureCacheNode>& TTexBank::Nodes() {
    static std::map<uint32_t, TTextureCacheNode> nodes;
    return nodes;
}

TTextureCacheNode* TTexBank::GetTex(uint32_t id) {
    auto it = Nodes().find(id);
    return it == Nodes().end() ? nullptr : &it->second;
}

void TTexBank::AddTex(uint32_t id, TTexture* texture) {
    if (!texture) return;
    // Acquired before the old texture is released, so adding the same texture again under its ID
    // cannot destroy it in between.
    texture->AcquireRef();
    auto [it, added] = Nodes().try_emplace(id);
    if (!added && it->second.mTexture) it->second.mTexture->ReleaseRef();
    it->second = {id, texture};
}

uint32_t TTexture::m_TotalTextureSysMem = 0;

void TTexBank::ListTextures() {
    for (const auto& [id, node] : Nodes()) {
        const TTexture* texture = node.mTexture;
        TCCmd::Output(TCCmd::TText().SPrintf("Texture 0x%08X %d x %d", id, texture ? texture->GetWidth() : 0,
                                             texture ? texture->GetHeight() : 0));
    }
}

void TTexBank::RemoveAll() {
    // The nodes hold plain pointers, so clearing the map alone would leave the bank's references
    // open.
    for (auto& [id, node] : Nodes())
        if (node.mTexture) node.mTexture->ReleaseRef();
    Nodes().clear();
}

TTexture* TTextureUtils::CreateBlank(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // A new resource starts with the one reference that goes to the caller.
    return new TTexture(width, height);
}

void TTextureUtils::Clear(TTexture* texture, TPackColour colour) {
    if (!texture) return;
    for (int y = 0; y < texture->GetHeight(); ++y)
        for (int x = 0; x < texture->GetWidth(); ++x) texture->SetPixel(x, y, colour);
}

void TTextureUtils::DrawPixel(TTexture* texture, int x, int y, TPackColour colour) {
    if (texture) texture->SetPixel(x, y, colour);
}

bool TTextureUtils::Save(const TTexture* texture, const char* folder, const char* fileName) {
    const int width = texture ? texture->GetWidth() : 0;
    const int height = texture ? texture->GetHeight() : 0;
    // The header stores each side in 16 bits, which sets the limit of 0xFFFF.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || !fileName) return false;
    // The two parts are simply joined, so folder has to end with its own separator.
    std::string path = std::string(folder ? folder : "") + fileName;
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2; // uncompressed true colour
    // Low byte first: a width of 300 (0x012C) is stored as 0x2C, 0x01.
    bytes[12] = uint8_t(width);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = 32;   // bits a pixel
    bytes[17] = 0x28; // eight alpha bits, top row first
    for (uint32_t colour : texture->GetPixels())
        for (int shift : {0, 8, 16, 24}) bytes.push_back(uint8_t(colour >> shift));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed first, whether or not the write succeeded; buffered data may reach the
    // disk only here, so a failed close also counts as a failed save.
    return std::fclose(file) == 0 && written;
}

// Bresenham's line for all directions; dy is kept negative so that one error term serves both
// axes. From (0, 0) to (3, 1), dx = 3, dy = -1 and the error starts at 2; the pixels set are (0,
// 0), (1, 0), (2, 1) and (3, 1).
void TTextureUtils::DrawLine(TTexture* texture, int x0, int y0, int x1, int y1, TPackColour colour) {
    if (!texture) return;
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        texture->SetPixel(x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        // Taken once before both tests, since the first changes error; when both pass, the step is
        // diagonal.
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}
