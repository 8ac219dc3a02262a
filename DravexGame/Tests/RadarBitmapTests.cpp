// The radar pictures: their square layout, the height shading, the saved
// TGA file and the console command's arguments.
#include "DravexGame/GUI/Dialogs/RadarBitmap.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/General/Console.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The command prints through a plain function, which can carry no state of its own, so the lines
// land in this global in the order they come. The command test empties it before each case.
std::vector<std::string> gRadarConsole;
void CollectRadarConsole(const TCCmd::TText& text) { gRadarConsole.push_back(text.GetData()); }

TEST(RadarBitmap, TheLevelLiesCentredInTheSmallestSquarePowerOfTwo) {
    // The longer side in pixels decides the square. At 2 pixels a tile 100x60 becomes 200x120, so
    // the side is 256 and the offsets are (256 - 200) / 2 = 28 and (256 - 120) / 2 = 68. A side
    // that is already a power of two is kept, as 64 shows.
    const struct {
        int32_t width, height, pixels, side, x, y;
    } cases[] = {{100, 60, 1, 128, 14, 34}, {100, 60, 2, 256, 28, 68}, {64, 64, 1, 64, 0, 0}, {1, 1, 1, 1, 0, 0}};
    for (const auto& c : cases) {
        TRadarPictureLayout layout = GetRadarPictureLayout(c.width, c.height, c.pixels);
        EXPECT_EQ(layout.mSide, c.side) << c.width << "x" << c.height << " at " << c.pixels;
        EXPECT_EQ(layout.mOffsetX, c.x);
        EXPECT_EQ(layout.mOffsetY, c.y);
        EXPECT_EQ(layout.mWidth, c.width * c.pixels);
    }
}

TEST(RadarBitmap, HeightsShadeFromBlackToWhite) {
    // Heights from -15 to 15 spread over 0 to 255 and are clamped outside. Height 0 lies halfway,
    // at 127.5, which is cut to 127 or 0x7F.
    EXPECT_EQ(GetRadarHeightColour(0.0f, true), 0xFF7F7F7Fu);
    EXPECT_EQ(GetRadarHeightColour(15.0f, true), 0xFFFFFFFFu);
    EXPECT_EQ(GetRadarHeightColour(40.0f, true), 0xFFFFFFFFu);
    EXPECT_EQ(GetRadarHeightColour(-15.0f, true), 0xFF000000u);
    EXPECT_EQ(GetRadarHeightColour(-50.0f, true), 0xFF000000u);
    EXPECT_EQ(GetRadarHeightColour(0.0f, false), 0xFF7F7F00u) << "only a tile's first pixel keeps its blue";
}

TEST(RadarBitmap, PicturesAreSavedAsTopDown32BitTga) {
    TScratchDir folder;
    TTexture* picture = TTextureUtils::CreateBlank(2, 1);
    TTextureUtils::DrawPixel(picture, 0, 0, TPackColour(0x80112233u));
    TTextureUtils::DrawPixel(picture, 1, 0, TPackColour(0xFFAABBCCu));
    const std::string path = folder.Path() + "/";
    ASSERT_TRUE(TTextureUtils::Save(picture, path.c_str(), "radar.tga"));
    EXPECT_FALSE(TTextureUtils::Save(picture, (path + "missing/").c_str(), "radar.tga"));
    picture->ReleaseRef();

    std::ifstream file(path + "radar.tga", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The last eight bytes are the two pixels with their lowest byte first, so 0x80112233 is
    // stored as 33 22 11 80.
    const std::vector<unsigned char> expected = {0, 0, 2, 0,  0,    0,    0,    0,    0,    0,    0,    0,    2,
                                                 0, 1, 0, 32, 0x28, 0x33, 0x22, 0x11, 0x80, 0xCC, 0xBB, 0xAA, 0xFF};
    EXPECT_EQ(bytes, expected);
}

TEST(RadarBitmap, TheCommandChecksItsArgumentsBeforeWritingAnything) {
    const TCCmd* command = TCCmd::Get("RadarGen");
    ASSERT_NE(command, nullptr);
    TCCmd::SetOutput(&CollectRadarConsole);
    // The two messages tell the failures apart: only a missing or unreadable number is named, the
    // other refusals give the bare error.
    const struct {
        const char* arguments;
        const char* output;
    } cases[] = {{"mat 3", "Error"},
                 {"4", "Error"},
                 {"MAT 8 test.tga", "Error"},
                 {"x", "Error, tiletopixel should be a number"},
                 {"", "Error, tiletopixel should be a number"}};
    for (const auto& c : cases) {
        gRadarConsole.clear();
        const_cast<TCCmd*>(command)->Execute(TCCmd::TText(c.arguments));
        // Comparing the whole list also demands that exactly one line was printed.
        EXPECT_EQ(gRadarConsole, std::vector<std::string>{c.output}) << c.arguments;
    }
    TCCmd::SetOutput(nullptr);
}

} // namespace
