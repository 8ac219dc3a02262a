/*
 * Renders the world grid from above into a square picture, one or more pixels per tile, and saves
 * it in the radar folder. The RadarGen console command parses and checks its arguments, then calls
 * one of two public functions, which differ only in the colour function they hand to Generate.
 * Generate casts a ray down onto the tile's building block for each pixel, turns the height into a
 * colour, and then saves and registers the file. The public functions take any pixel count from 1
 * up; the narrower choice is the command's.
 */
#include "DravexGame/GUI/Dialogs/RadarBitmap.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Files/Directory.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/ResourceManager.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kRayStart = 50.0f;
constexpr float kRayLength = 100.0f;

// 50 minus the distance to what a downward ray from 50 above the point hits
// on the tile's building block; -50 when it hits nothing.
float SampleHeight(const TGridTile& tile, float x, float y) {
    // A hit after 40 units is a height of 10, one after 60 a height of -10. A tile without a block
    // or clump gives -50 like a miss, the height at which the ray ends.
    TEntity* block = tile.mBuildingBlock;
    TElementClump* clump = block ? static_cast<TElementClump*>(block->GetClump()) : nullptr;
    float distance = kRayLength;
    if (!clump || !clump->GetIntersection(TVector3(x, y, kRayStart), TVector3(x, y, kRayStart - kRayLength), &distance))
        return -kRayStart;
    return kRayStart - distance;
}

uint32_t MaterialColour(const TGridTile& tile, float height, bool firstOfTile) {
    uint32_t colour;
    // The tests run from low to high, so a miss at -50 takes the first colour and -5 the second.
    // Heights from -0.1 up to but not including 0.01 count as ground and are told apart by the
    // block's description ID, 21500 to 21998 being the group that is split by walkability.
    if (height < -9.85f)
        colour = 0xFF0000FFu;
    else if (height < -0.1f)
        colour = 0xFFFFFF00u;
    else if (height >= 0.01f)
        colour = 0xFFFF0000u;
    else {
        const TEntityDescription* description = tile.mBuildingBlock ? tile.mBuildingBlock->GetDescription() : nullptr;
        uint32_t id = description ? description->GetDescriptionID() : 0;
        if (id >= 21500 && id < 21999)
            colour = tile.IsWalkable() ? 0xFFFFFFFFu : 0xFF00FF00u;
        else
            colour = 0xFF777777u;
    }
    // The tile's first pixel keeps the full value and the others lose the top byte, which marks
    // where each tile begins. At one pixel per tile every pixel is a first one.
    return firstOfTile ? colour : colour & 0x00FFFFFFu;
}

template <class TColourOf>
bool Generate(const char* fileName, int32_t pixelsPerTile, TColourOf colourOf) {
    // Without a configuration there is no resource folder to write to.
    if (!HasWorldGrid() || pixelsPerTile < 1 || !GetGameConfig()) return false;
    TWorldLayout& grid = GetWorldGrid();
    const TRadarPictureLayout layout = GetRadarPictureLayout(grid.GetWidth(), grid.GetHeight(), pixelsPerTile);
    TTexture* picture = TTextureUtils::CreateBlank(layout.mSide, layout.mSide);
    if (!picture) return false;
    const float p = float(pixelsPerTile);
    for (int32_t py = 0; py < layout.mHeight; ++py)
        for (int32_t px = 0; px < layout.mWidth; ++px) {
            // Integer division maps the pixel to its tile: at 4 pixels per tile, pixel 9 belongs
            // to tile 2 with a remainder of 1. Pixels without a tile stay as CreateBlank left
            // them.
            TGridTile* tile = grid.GetTile(px / pixelsPerTile, py / pixelsPerTile);
            if (!tile) continue;
            const int32_t fx = px % pixelsPerTile, fy = py % pixelsPerTile;
            float x = tile->mCentre.x, y = tile->mCentre.y;
            if (pixelsPerTile > 1) {
                // Samples the middle of each pixel on a tile that reaches 1 unit to either side of
                // its centre. Two pixels give offsets of -0.5 and 0.5, four give -0.75, -0.25,
                // 0.25 and 0.75; a single pixel is the centre itself.
                x += -1.0f + float(2 * fx + 1) / p;
                y += -1.0f + float(2 * fy + 1) / p;
            }
            const uint32_t colour = colourOf(*tile, SampleHeight(*tile, x, y), fx == 0 && fy == 0);
            // The offsets centre the map in the square picture; the margin around it is not drawn
            // on.
            TTextureUtils::DrawPixel(picture, layout.mOffsetX + px, layout.mOffsetY + py, TPackColour(colour));
        }
    // The pointer refers to a static buffer that the next GetRadarFolder call rewrites, so that
    // function must not be called again before the last use below.
    const char* folder = GetRadarFolder();
    if (!tnfs::IsDirectory(folder)) tnfs::CreatePath(folder);
    const bool saved = TTextureUtils::Save(picture, folder, fileName);
    TCCmd::TText line;
    if (saved)
        line.SPrintf("Saved radar file: %s%s", folder, fileName);
    else
        line.SPrintf("** Failed to save radar file: %s%s **   (read only/bad path/bad name?)", folder, fileName);
    TCCmd::Output(line);
    // The resource manager learns of the file, so that a load by name finds
    // it now and not only after the next start.
    TCCmd::TText path(folder);
    path.Append(fileName);
    GetResourceManager().AddFile(TResourceManager_I::TName(path.GetData()), nullptr);
    picture->ReleaseRef();
    return saved;
}

// Only the last component of a name: the folder is fixed.
TCCmd::TText FileComponent(const TCCmd::TText& name) {
    // Both kinds of slash count, so "a/b\c.tga" gives "c.tga". A name ending in a slash gives an
    // empty one, for which the command then makes up a default.
    int slash = std::max(name.FindLastOccurence('/'), name.FindLastOccurence('\\'));
    return slash < 0 ? name : name.From(slash + 1);
}

class TRadarGenCommand : public TCCmd {
public:
    TRadarGenCommand()
        : TCCmd("RadarGen", "Generates radar bitmaps. Syntax: RadarGen [mat] <tiletopixel> [filename]") {}
    void Execute(const TText& arguments) override {
        const char* blanks = " \t\r\n";
        TText rest = arguments;
        rest.TrimLeft(blanks);
        // "mat 4 x.tga" selects the material picture, and the word is removed so that the number
        // comes first in both forms.
        const bool material = rest.GetFirstWord(blanks).Compare("Mat", false) == 0;
        if (material) {
            rest.RemoveFirstWord(blanks);
            rest.TrimLeft(blanks);
        }
        int number = 0, next = 0;
        if (!rest.ReadNextNumber(&number, &next, 0)) {
            Output(TText("Error, tiletopixel should be a number"));
            return;
        }
        rest.RemoveFirstWord(blanks);
        rest.TrimLeft(blanks);
        TText fileName = FileComponent(rest.GetFirstWord(blanks));
        // The material picture also allows 4 pixels per tile, the height picture only 1 or 2.
        const bool valid = material ? (number == 1 || number == 2 || number == 4) : (number == 1 || number == 2);
        if (!valid) {
            Output(TText("Error"));
            return;
        }
        if (fileName.IsEmpty()) {
            // The layout name may hold a path, so only its last part goes into the file name.
            // Without a grid the level stays empty, and Generate then returns before writing.
            const TText level =
                HasWorldGrid() ? FileComponent(TText(GetWorldGrid().GetLayoutName().GetData())) : TText();
            fileName.SPrintf(material ? "MiniMap_Material_%s.tga" : "MiniMap_Background_%s.tga", level.GetData());
        }
        if (material)
            GenerateRadarMaterialBitmap(fileName.GetData(), number);
        else
            GenerateRadarBitmap(fileName.GetData(), number);
    }
} gRadarGenCommand;

} // namespace

TRadarPictureLayout GetRadarPictureLayout(int32_t gridWidth, int32_t gridHeight, int32_t pixelsPerTile) {
    TRadarPictureLayout layout{};
    layout.mWidth = gridWidth * pixelsPerTile;
    layout.mHeight = gridHeight * pixelsPerTile;
    const int32_t largest = std::max(layout.mWidth, layout.mHeight);
    // Finds the smallest power of two that holds the longer edge, while an empty grid keeps side
    // 0. A grid of 100 by 60 at 2 pixels per tile is 200 by 120, so the side is 256 and the
    // offsets are 28 and 68.
    int32_t side = largest < 2 ? largest : 1;
    while (side < largest) side *= 2;
    layout.mSide = side;
    layout.mOffsetX = (side - layout.mWidth) / 2;
    layout.mOffsetY = (side - layout.mHeight) / 2;
    return layout;
}

uint32_t GetRadarHeightColour(float height, bool firstOfTile) {
    // Heights from -15 to 15 cover the whole grey range and anything beyond is clamped, so a miss
    // at -50 comes out black.
    const float g = std::clamp((height + 15.0f) / 30.0f, 0.0f, 1.0f);
    const uint32_t grey = uint32_t(g * 255.0f);
    // The multiplication copies the grey byte into the three lower bytes. Height 0 gives 127 and
    // so 0xFF7F7F7F; pixels other than the tile's first have the lowest byte cleared, 0xFF7F7F00.
    const uint32_t colour = 0xFF000000u + grey * 0x10101u;
    return firstOfTile ? colour : colour & 0xFFFFFF00u;
}

const char* GetRadarFolder() {
    // Static so that the returned pointer outlives the call. The text is rebuilt each time, so a
    // changed resource path is picked up.
    static TCCmd::TText folder;
    TGameConfig* config = GetGameConfig();
    folder = config ? config->m_ResourcePath.GetData() : "";
    folder.Replace('\\', '/');
    // The separator is added only if it is missing. An empty path gets none, which leaves the
    // folder relative instead of starting at the root.
    if (!folder.IsEmpty() && folder.GetCharacter(folder.GetLength() - 1) != '/') folder.Append('/');
    folder.Append("Textures/MiniMap/");
    return folder.GetData();
}

bool GenerateRadarBitmap(const char* fileName, int32_t pixelsPerTile) {
    return Generate(fileName, pixelsPerTile, [](const TGridTile&, float height, bool firstOfTile) {
        return GetRadarHeightColour(height, firstOfTile);
    });
}

bool GenerateRadarMaterialBitmap(const char* fileName, int32_t pixelsPerTile) {
    return Generate(fileName, pixelsPerTile, MaterialColour);
}
