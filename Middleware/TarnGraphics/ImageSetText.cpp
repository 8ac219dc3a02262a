/*
 * Fills an image set from text records, replacing what it held before.
 */
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/TextResource.h"

#include <cstdlib>

TError TImageSet::LoadAscii(TFileObj* file) {
    if (!file) return TError(kErrFail);
    mRecords.clear();
    std::string text = TTextGraphicsResource::ReadAll(file);
    for (const TTextGraphicsResource::TRecord& record : TTextGraphicsResource::ParseRecords(text)) {
        if (record.size() < 8) continue; // not a picture line
        auto number = [&](size_t i) { return float(std::atof(record[i].c_str())); };
        // The line gives u0 v0 u1 v1, but the rectangle takes both u values first: "0 0 0.5 0.25"
        // becomes (0, 0.5, 0, 0.25).
        TRectangle uv(number(2), number(4), number(3), number(5));
        AddImage(record[0].c_str(), uv, TResource::StrToID(record[1].c_str()), std::atoi(record[6].c_str()),
                 std::atoi(record[7].c_str()));
    }
    return TError(kErrOk);
}
