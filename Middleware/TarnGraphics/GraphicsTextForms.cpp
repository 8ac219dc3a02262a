// The text forms of textures and fonts that the headless renderer reads.
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/TextResource.h"
#include "Middleware/TarnGraphics/Texture.h"

#include <cstdlib>
#include <strings.h>

namespace {

int Int(const TTextGraphicsResource::TRecord& record, size_t i) {
    return i < record.size() ? int(std::strtol(record[i].c_str(), nullptr, 0)) : 0;
}

uint32_t Colour(const TTextGraphicsResource::TRecord& record, size_t i) {
    return i < record.size() ? uint32_t(std::strtoul(record[i].c_str(), nullptr, 0)) : 0u;
}

bool Is(const TTextGraphicsResource::TRecord& record, const char* keyword) {
    return strcasecmp(record[0].c_str(), keyword) == 0;
}

} // namespace

TError TTexture::LoadAscii(TFileObj* file) {
    if (!file) return TError(kErrFail);
    for (const auto& record : TTextGraphicsResource::ParseRecords(TTextGraphicsResource::ReadAll(file))) {
        if (Is(record, "size")) {
            mWidth = Int(record, 1) > 0 ? Int(record, 1) : 0;
            mHeight = Int(record, 2) > 0 ? Int(record, 2) : 0;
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
            TRectangle rect(float(Int(record, 3)), float(Int(record, 4)), float(Int(record, 5)), float(Int(record, 6)));
            SetLetter(char16_t(Int(record, 1)), Int(record, 2), rect);
        }
    }
    return TError(kErrOk);
}
