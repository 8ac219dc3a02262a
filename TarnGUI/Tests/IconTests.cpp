// Icons: pictures from image records and textures, clipping of the
// texture coordinates, the shaped hit test, the missing-texture picture and
// settings; borders and border regions.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include "Middleware/TarnGraphics/Surface.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/Controls/Border.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Framework/Settings/BorderSettings.h"
#include "TarnGUI/Framework/Settings/IconSettings.h"
#include "TarnGUI/Framework/SpriteFactory.h"

namespace {

using namespace controltest;

// Adds the one step the tests share, putting a control into the tree. What the control shows is
// set afterwards by Create, SetSize or UseSettings.
class IconTest : public ControlTest {
protected:
    // Attaches the control under the parent with the test's graphics context and shows it. The
    // name matters for tests that look settings up under the same one.
    void Place(TControl& c, TGuiElement& parent, const char* name = "Icon") {
        c.Initialize(&parent, &gc, name, true);
        c.ShowControl(true);
    }
};

TEST_F(IconTest, ImageRecordGivesTextureCoordinatesAndSize) {
    TTexture* texture = AddTexture("sheet.tga", 64, 32);
    // Rectangles are given as left, right, top, bottom. Half of 64 texels by half of 32 gives the
    // 32 x 16 size of the record. The texture is named by ID, so it has to be added before Create.
    TImageRecord record{TResource::StrToID("pic"), TRectangle(0.25f, 0.75f, 0.0f, 0.5f),
                        TResource::StrToID("sheet.tga"), 32, 16};
    TSimpleIcon icon;
    Place(icon, gc);
    icon.Create(record);
    EXPECT_EQ(icon.GetTexture(), texture);
    EXPECT_EQ(icon.GetFullSize(), TVector2(32, 16));
    EXPECT_EQ(icon.GetSize(), TVector2(32, 16));
    EXPECT_FLOAT_EQ(icon.GetUVRect().mLeft, 0.25f);
    EXPECT_FLOAT_EQ(icon.GetUVRect().mBottom, 0.5f);
}

// The parent lets through x from 0 to 32 of a 64 wide icon, so u ends at 32 / 64 = 0.5. The full
// height is inside and v still reaches 1.
TEST_F(IconTest, IconClippedByHalfItsWidthDrawsHalfThePicture) {
    AddTexture("pane.tga", 64, 64);
    TControl parent;
    Place(parent, gc, "Parent");
    parent.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(32, 64));
    parent.UpdateControlTrans(true);
    TIcon icon;
    Place(icon, parent);
    icon.Create(TText("pane.tga"), TVector2(0, 0), TVector2(0, 0), TVector2(0, 0), TVector2(1, 1));
    EXPECT_EQ(icon.GetSize(), TVector2(64, 64)); // a maximum of (0, 0) is the texture's own size
    EXPECT_TRUE(icon.PerformClip());
    EXPECT_FLOAT_EQ(icon.GetClippedUVRect().mLeft, 0.0f);
    EXPECT_FLOAT_EQ(icon.GetClippedUVRect().mRight, 0.5f);
    EXPECT_FLOAT_EQ(icon.GetClippedUVRect().mBottom, 1.0f);
}

TEST_F(IconTest, RenderIssuesOneTintedQuadThroughTheFactory) {
    AddTexture("pane.tga", 8, 8);
    gc.Open();
    TIcon icon;
    Place(icon, gc);
    icon.Create(TText("pane.tga"), TVector2(10, 20), TVector2(18, 28), TVector2(0, 0), TVector2(1, 1));
    icon.SetBlendColour(TPackColour(0xFF808080u));
    icon.Render(nullptr);
    TSpriteFactory* factory = gc.GetSpriteFactory();
    ASSERT_EQ(factory->GetCount(), 1);
    // The write position stands just past the last vertex written, so the icon's quad starts four
    // vertices before it. This has to be read before Close.
    const TSpriteVertex* quad = factory->GetVertexWritePosition() - 4;
    // Corners are moved by half a pixel, as Direct3D 9 needs to line texels up with pixels: 10
    // becomes 9.5 and 28 becomes 27.5.
    EXPECT_FLOAT_EQ(quad[0].x, 9.5f);
    EXPECT_FLOAT_EQ(quad[3].y, 27.5f);
    EXPECT_EQ(quad[0].diffuse, 0xFF808080u);
    // The tint is passed through a static colour. It has to be white again after Render, or the
    // next control drawn would take on this icon's tint.
    EXPECT_EQ(TControl::CurrentBlendColour.GetWord(), 0xFFFFFFFFu);
    gc.Close();
}

TEST_F(IconTest, HitTestFollowsAlphaAndIsStrictAtTheEdges) {
    TTexture* texture = AddTexture("shape.tga", 4, 4, 0x00000000u);
    // Set before the first hit test, because a texture's map is kept and handed out again.
    texture->SetPixel(1, 2, 0xFF000000u); // one opaque pixel: column 1, row 2
    TIcon icon;
    Place(icon, gc);
    icon.SetTangible(true);
    icon.Create(texture, TVector2(0, 0), TVector2(40, 40), TVector2(0, 0), TVector2(1, 1));
    icon.SetControlTrans(TVector2(100, 100), true);
    // Each texel covers 10 x 10 units from (100, 100). The point (115, 125) lies 15 and 25 units
    // in, which is column 1, row 2, the opaque one; (105, 105) falls in column 0, row 0.
    TVector2 opaque(115, 125), clear(105, 105), edge(100, 120);
    EXPECT_EQ(icon.GetPointOver(opaque), &icon);
    EXPECT_EQ(icon.GetPointOver(clear), nullptr);
    EXPECT_EQ(icon.GetPointOver(edge), nullptr);
    // Without the map the rectangle alone decides, so the transparent texel now hits.
    icon.SetUseHitTestMap(false);
    EXPECT_EQ(icon.GetPointOver(clear), &icon);
}

TEST_F(IconTest, MapsAreSharedAndAFullyOpaqueTextureKeepsNoBits) {
    TTexture* solid = AddTexture("solid.tga", 3, 3);
    const THitTestMap* map = TSimpleIcon::GetHitTestMap(solid);
    // Null bits mean that every point hits, so a solid texture needs no storage.
    EXPECT_EQ(map->mBits, nullptr);
    EXPECT_EQ(TSimpleIcon::GetHitTestMap(solid), map);
    // Building a map reads the texture through a surface, which has to be released again.
    EXPECT_EQ(IDirect3DSurface9::GetNumLive(), 0);
    // A surface that cannot be made leaves the map without bits: every point hits.
    TTexture* holed = AddTexture("holed.tga", 2, 2, 0);
    // The switch is static and has to be turned off again, or surfaces would go on failing in
    // later tests.
    TSurfaceFailures::sCreateFails = true;
    EXPECT_EQ(TSimpleIcon::BuildHitTestMap(holed).mBits, nullptr);
    TSurfaceFailures::sCreateFails = false;
}

TEST_F(IconTest, TextureWithoutResourceIDStopsUsingMaps) {
    TTexture* loose = TTextureUtils::CreateBlank(4, 4);
    TIcon icon;
    Place(icon, gc);
    icon.Create(loose, TVector2(0, 0), TVector2(0, 0), TVector2(0, 0), TVector2(1, 1));
    // The icon holds its own reference, so the texture outlives this one.
    loose->ReleaseRef();
    icon.UpdateControlTrans(true);
    TVector2 inside(2, 2);
    EXPECT_EQ(icon.GetPointOver(inside), &icon);
    // The hit test itself turned the maps off: without a resource ID there is nothing to file a
    // map under, and the rectangle decides from then on.
    EXPECT_FALSE(icon.GetUseHitTestMap());
}

TEST_F(IconTest, SettingsNamingAMissingImageShowTheTenByTenPictureAndAreReported) {
    WriteBank("icons.csb", "Type=SimpleIcon\nName=Lost\n---\nImageSetName=nowhere.is\nImage=ghost\n---\n");
    Mount();
    // Has to exist before UseSettings, as it collects only what is reported during its lifetime.
    TDebugCapture capture;
    TSimpleIcon icon;
    Place(icon, gc, "Lost");
    icon.UseSettings("icons.csb", "Lost", "");
    EXPECT_EQ(icon.GetSize(), TVector2(10, 10));
    EXPECT_EQ(icon.GetFullSize(), TVector2(10, 10));
    EXPECT_NE(capture.Text().find("icons.csb at line 1: no image 'ghost'"), std::string::npos) << capture.Text();
}

TEST_F(IconTest, SimpleIconSettingsTakeTheImageOfTheNamedSet) {
    // The image is asked for as FROWN and was added as frown, so names ignore case. Size replaces
    // the displayed size, while the full size stays that of the image.
    WriteBank("icons.csb", "Type=SimpleIcon\nName=Face\n---\nImageSetName=faces.is\nImage=FROWN\nSize=48,24\n"
                           "DontUseHitTestMap\n---\n");
    Mount();
    AddImageSet("faces.is", "faces.tga", {"smile", "frown"}, 24, 12);
    TSimpleIcon icon;
    Place(icon, gc, "Face");
    icon.UseSettings("icons.csb", "Face", "");
    EXPECT_EQ(icon.GetFullSize(), TVector2(24, 12));
    EXPECT_EQ(icon.GetSize(), TVector2(48, 24));
    EXPECT_FALSE(icon.GetUseHitTestMap());
}

TEST_F(IconTest, AbsoluteSizeStretchesAndAZeroSizedIconKeepsItsScale) {
    AddTexture("pane.tga", 10, 20);
    TIcon icon;
    Place(icon, gc);
    icon.Create(TText("pane.tga"), TVector2(0, 0), TVector2(0, 0), TVector2(0, 0), TVector2(1, 1));
    // The corners are 20 x 10 apart and the picture is 10 x 20, so the scale becomes 20 / 10 = 2
    // by 10 / 20 = 0.5.
    icon.SetAbsoluteSize(TVector2(5, 5), TVector2(25, 15));
    EXPECT_EQ(icon.GetControlTrans2D(), TVector2(5, 5));
    EXPECT_EQ(*icon.GetControlScale(), TVector2(2, 0.5f));
    TIcon empty;
    Place(empty, gc);
    // An icon without a picture has size zero. Dividing by it would give an infinite scale, so the
    // scale is left at 1.
    empty.SetAbsoluteSize(TVector2(1, 1), TVector2(9, 9));
    EXPECT_EQ(*empty.GetControlScale(), TVector2(1, 1));
}

// --- Borders ---

// Where a piece lies in the border's units: position to position + scaled size.
TRectangle Covered(TIcon& piece) {
    // GetSize does not include the scale, so the two are multiplied here.
    const TVector2 at = piece.GetControlTrans2D();
    const TVector2 scale = *piece.GetControlScale();
    const TVector2 size = piece.GetSize();
    return TRectangle(at.x, at.x + size.x * scale.x, at.y, at.y + size.y * scale.y);
}

TEST_F(IconTest, BorderLaysNinePiecesOutFromTheInnerRectangle) {
    AddTexture("frame.tga", 64, 64);
    TBorder border;
    Place(border, gc, "Border");
    TVector2 corner(0, 0);
    border.Create(TText("frame.tga"), TRectangle(0.25f, 0.75f, 0.25f, 0.75f), corner);
    TVector2 width(8, 8);
    border.SetSize(TVector2(100, 60), &width);
    // The size of 100 x 60 less 8 on each side leaves 8 to 92 by 8 to 52.
    EXPECT_EQ(Covered(border.GetMiddle()), TRectangle(8, 92, 8, 52));
    TIcon& bottomRight = border.GetPiece(TBorder::BottomRight);
    // The bottom pieces lie at low y, so y grows upwards in a border, yet they show the part of
    // the texture from v = 0.
    EXPECT_EQ(Covered(bottomRight), TRectangle(92, 100, 0, 8));
    EXPECT_FLOAT_EQ(bottomRight.GetUVRect().mLeft, 0.75f);
    EXPECT_FLOAT_EQ(bottomRight.GetUVRect().mTop, 0.0f);
    EXPECT_FLOAT_EQ(bottomRight.GetUVRect().mRight, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.GetUVRect().mBottom, 0.25f);
    // Drawing order of the pieces.
    const char* order[] = {"Middle",     "Left",        "Right",   "Bottom",  "Top",
                           "BottomLeft", "BottomRight", "TopLeft", "TopRight"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ((*border.GetChildren())[static_cast<size_t>(i)]->GetControlName(), order[i]);
}

TEST_F(IconTest, TiledBorderRepeatsThePaneEvery512Pixels) {
    AddTexture("pane.tga", 32, 32);
    AddTexture("edge.tga", 32, 32);
    TBorder border;
    Place(border, gc, "Border");
    TVector2 corner(0, 0);
    border.Create(TText("pane.tga"), TText("edge.tga"), TRectangle(0.25f, 0.75f, 0.25f, 0.75f), corner);
    TVector2 width(0, 0);
    border.SetSize(TVector2(1024, 512), &width);
    // 1024 / 512 = 2 repeats across and 512 / 512 = 1 down, whatever the size of the texture.
    EXPECT_FLOAT_EQ(border.GetMiddle().GetUVRect().mRight, 2.0f);
    EXPECT_FLOAT_EQ(border.GetMiddle().GetUVRect().mBottom, 1.0f);
    EXPECT_EQ(Covered(border.GetMiddle()), TRectangle(0, 1024, 0, 512));
}

TEST_F(IconTest, BorderSettingsWithARectangleAndOneWidth) {
    WriteBank("b.csb", "Type=Border\nName=B\n---\nImage=frame.tga\nBorderWidth=4\nRectangle=10,20,110,70\n---\n"
                       "Type=BorderRegion\nName=R\n---\nImage=frame.tga\nBorderWidth=4\nRectangle=10,20,110,70\n---\n");
    Mount();
    AddTexture("frame.tga", 16, 16);
    TBorder border;
    Place(border, gc, "B");
    border.UseSettings("b.csb", "B", "");
    EXPECT_EQ(border.BorderWidth(), TVector2(4, 4));
    EXPECT_EQ(border.GetSize(), TVector2(100, 50));
    EXPECT_EQ(border.GetControlTrans2D(), TVector2(10, 20));
    TBorderRegion region;
    Place(region, gc, "R");
    region.UseSettings("b.csb", "R", "");
    // The same rectangle places a region differently: its y is the negated lower edge, -70, where
    // the border uses 20.
    EXPECT_EQ(region.GetControlTrans2D(), TVector2(10, -70));
}

TEST_F(IconTest, BorderRegionPlacesPiecesFromItsOwnPosition) {
    AddTexture("frame.tga", 16, 16);
    TBorderRegion region;
    Place(region, gc, "Region");
    TVector2 corner(0, 0);
    region.Create(TText("frame.tga"), TRectangle(0.25f, 0.75f, 0.25f, 0.75f), corner);
    region.SetControlTrans(TVector2(10, 20), true);
    region.SetSize(TVector2(100, 50), 4.0f);
    // The region covers 10 to 110 by 20 to 70. Piece positions include the region's own, unlike a
    // border's. The top piece lies between the side pieces, while the left one runs the full
    // height.
    EXPECT_EQ(Covered(region.GetPiece(TBorderRegion::Top)), TRectangle(14, 106, 66, 70));
    EXPECT_EQ(Covered(region.GetPiece(TBorderRegion::Left)), TRectangle(10, 14, 20, 70));
}

// The sign follows the side being dragged: positive to the right and below, negative to the left
// and above. KeepWidth takes the x part out.
TEST_F(IconTest, ResizeAdjustFollowsTheBorderWidth) {
    TBorder border;
    border.SetBorderWidth(TVector2(3, 5));
    EXPECT_EQ(border.GetResizeAdjust(TControl::PlaceRight | TControl::PlaceBelow), TVector2(3, 5));
    EXPECT_EQ(border.GetResizeAdjust(TControl::PlaceLeft | TControl::PlaceAbove), TVector2(-3, -5));
    EXPECT_EQ(border.GetResizeAdjust(TControl::KeepWidth | TControl::PlaceRight | TControl::PlaceBelow),
              TVector2(0, 5));
}

} // namespace
