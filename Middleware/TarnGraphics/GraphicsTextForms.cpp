// The text forms of textures and fonts that the headless renderer reads.
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/TextResource.h"
#include "Middleware/TarnGraphics/Texture.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <strings.h>

namespace {

// A missing field reads as 0. Base 0 lets the text choose the notation: "65" and "0x41" both give
// 65, and a leading 0 means octal.
int Int(const TTextGraphicsResource::TRecord& record, size_t i) {
    return i < record.size() ? int(std::strtol(record[i].c_str(), nullptr, 0)) : 0;
}

// Parsed as unsigned so that colours with the top bit set, such as 0xFF000000, fit even where long
// has 32 bits.
uint32_t Colour(const TTextGraphicsResource::TRecord& record, size_t i) {
    return i < record.size() ? uint32_t(std::strtoul(record[i].c_str(), nullptr, 0)) : 0u;
}

// Reads the first word without a check, so the record must not be empty. Case is ignored.
bool Is(const TTextGraphicsResource::TRecord& record, const char* keyword) {
    return strcasecmp(record[0].c_str(), keyword) == 0;
}

} // namespace

namespace {

// An uncompressed 32-bit TGA, as TTextureUtils::Save writes it (either row
// order); false, nothing changed, for anything else.
bool ReadTga(const std::string& file, int& width, int& height, std::vector<uint32_t>& pixels) {
    constexpr size_t kHeader = 18;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    // The size test must come first, as the others index into the header. They ask for no colour
    // map, type 2 (uncompressed true colour) and 32 bits a pixel.
    if (file.size() < kHeader || bytes[1] != 0 || bytes[2] != 2 || bytes[16] != 32) return false;
    const int w = bytes[12] | (bytes[13] << 8), h = bytes[14] | (bytes[15] << 8);
    // Byte 0 is the length of an optional ID field between the header and the pixels.
    const size_t first = kHeader + bytes[0];
    // Everything is checked before any output is written, so a refused file leaves the texture
    // untouched. A 2 by 2 picture without an ID field needs 18 + 16 = 34 bytes.
    if (w <= 0 || h <= 0 || file.size() < first + size_t(w) * size_t(h) * 4u) return false;
    // Bit 0x20 set means the top row is stored first. Otherwise rows are flipped on reading: with
    // height 4, the file's row 0 lands in row 3.
    const bool topFirst = (bytes[17] & 0x20) != 0;
    width = w;
    height = h;
    pixels.assign(size_t(w) * size_t(h), 0u);
    // Each pixel is stored blue, green, red, alpha, lowest byte first, so bytes 10 20 30 FF (hex)
    // become 0xFF302010.
    const unsigned char* at = bytes + first;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x, at += 4)
            pixels[size_t(topFirst ? row : h - 1 - row) * size_t(w) + size_t(x)] =
                uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    return true;
}

} // namespace

TError TTexture::LoadAscii(TFileObj* file) {
    if (!file) return TError(kErrFail);
    const std::string bytes = TTextGraphicsResource::ReadAll(file);
    // A picture saved as a TGA reads back as it was written.
    if (ReadTga(bytes, mWidth, mHeight, mPixels)) return TError(kErrOk);
    // Anything that is not such a picture is taken as text, its records applied in order; unknown
    // keywords are passed over.
    for (const auto& record : TTextGraphicsResource::ParseRecords(bytes)) {
        if (Is(record, "size")) {
            mWidth = Int(record, 1) > 0 ? Int(record, 1) : 0;
            mHeight = Int(record, 2) > 0 ? Int(record, 2) : 0;
            // Resizing clears the picture, so a size record must precede the fill and pixel
            // records it is meant to hold. Negative sizes have become 0, which leaves no pixels.
            mPixels.assign(size_t(mWidth) * size_t(mHeight), 0u);
        } else if (Is(record, "fill")) {
            for (int y = 0; y < mHeight; ++y)
                for (int x = 0; x < mWidth; ++x) SetPixel(x, y, Colour(record, 1));
        } else if (Is(record, "pixel")) {
            SetPixel(Int(record, 1), Int(record, 2), Colour(record, 3));
        }
    }
    return TError(kErrOk);
}

TError TFont::LoadAscii(TFileObj* file) {
    if (!file) return TError(kErrFail);
    for (const auto& record : TTextGraphicsResource::ParseRecords(TTextGraphicsResource::ReadAll(file))) {
        if (Is(record, "metrics")) {
            SetMetrics(Int(record, 1), Int(record, 2), Int(record, 3));
        } else if (Is(record, "letter")) {
            // The fields run x0, x1, y0, y1, not corner by corner: "letter 65 9 0 8 16 32" gives
            // letter 65 an advance of 9 and a rectangle from 0 to 8 across and 16 to 32 down.
            TRectangle rect(float(Int(record, 3)), float(Int(record, 4)), float(Int(record, 5)), float(Int(record, 6)));
            // A later line for the same letter replaces the earlier one; letters already in the
            // font and not named stay.
            SetLetter(char16_t(Int(record, 1)), Int(record, 2), rect);
        }
    }
    return TError(kErrOk);
}
