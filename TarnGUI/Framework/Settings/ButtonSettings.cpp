/*
 * Loads, saves and copies button settings as keyed text, in layers that follow the class chain. A
 * TCSButton record holds the TCSSimpleButton lines, closed by "---", and then its own lines with a
 * second "---"; Read and Write both call the parent class first to keep that order. Values at
 * their usual defaults are largely left out on writing, so SetupDefaults must run before Read to
 * supply them. It takes the type of the parent control, because buttons built into other controls
 * start with their own size, place and images.
 */
#include "TarnGUI/Framework/Settings/ButtonSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

namespace {

// Four numbers in the order of the four-number TRectangle constructor:
// x1, x2, y1, y2.
void ReadRectangle(const TSettingsText& line, TRectangle& rectangle) {
    // Both x values come first here, unlike in the border settings: "0,0.5,0,1" gives XMin 0, XMax
    // 0.5, YMin 0 and YMax 1. The current sides are loaded beforehand, so a number that is not
    // read leaves its side unchanged.
    float v[4] = {rectangle.XMin, rectangle.XMax, rectangle.YMin, rectangle.YMax};
    ReadSettingsNumbers(line, v, 4);
    rectangle = TRectangle(v[0], v[1], v[2], v[3]);
}

void WriteRectangle(TAsciiOutFilter& out, const char* key, const TRectangle& rectangle) {
    const float v[4] = {rectangle.XMin, rectangle.XMax, rectangle.YMin, rectangle.YMax};
    // Four zeros stand for a rectangle that was not set, which is also how the fields start, so no
    // line is needed. One side other than zero is enough to write all four.
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f && v[3] == 0.0f) return;
    out << key;
    WriteSettingsNumbers(out, v, 4);
    out << "\n";
}

void WriteImage(TAsciiOutFilter& out, const char* key, const TSettingsText& image) {
    if (!image.IsEmpty()) out << key << image << "\n";
}

} // namespace

// --- TCSSimpleButton ---

void TCSSimpleButton::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mImageNameStem = "";
    mSize = TVector2(0.0f, 0.0f);
    mToggleButton = true;
    SetSoundName("gui-button");
}

// The source is of this class: the common record and every field of ours.
void TCSSimpleButton::CSCopy(const TControlSettings* source) {
    // Null or the object itself changes nothing. The cast is unchecked, so the source must really
    // be a TCSSimpleButton.
    if (source && source != this) *this = *static_cast<const TCSSimpleButton*>(source);
}

bool TCSSimpleButton::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        // Returns the key's position in the list, which the case numbers below rely on; a new key
        // is best added at the end.
        int key = SeekSettingsKey(in, buffer, {"---", "ImageNameStem", "Size", "ImageSetName", "NotToggleButton"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mImageNameStem = line.ReadValue(); break;
        case 2: ReadSettingsPair(line, mSize); break;
        case 3: mImageSetName = line.ReadValue(); break;
        // A bare key without a value. Toggling is the default, so Write puts this line out only
        // for a button that does not toggle.
        case 4: mToggleButton = false; break;
        }
    }
}

bool TCSSimpleButton::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    // Written without a test, because TCSButton::SetupDefaults can start from a stem such as
    // "Button_", which would stand if the line were left out.
    out << "ImageNameStem=" << mImageNameStem << "\n";
    if (!mImageSetName.IsEmpty()) out << "ImageSetName=" << mImageSetName << "\n";
    // Both numbers go out as soon as one differs from zero, so (0, 20) is written as "Size=0,20".
    if (mSize.x != 0.0f || mSize.y != 0.0f) out << "Size=" << mSize.x << "," << mSize.y << "\n";
    if (!mToggleButton) out << "NotToggleButton\n";
    out << "---\n\n";
    return true;
}

// --- TCSButton ---

void TCSButton::SetupDefaults(TCSType parentType) {
    // Has to come first: it resets the stem, the size and the toggle flag, and would otherwise
    // undo the values chosen below.
    TCSSimpleButton::SetupDefaults(parentType);
    // The small buttons that other controls build in.
    auto part = [this](const char* stem, float size, TVector3 position, float borderWidth) {
        if (stem) mImageNameStem = stem;
        mCaption = "";
        mSize = TVector2(size, size);
        mPosition = position;
        mBorderWidth = borderWidth;
    };
    switch (parentType) {
    case eCSComboBox: part("DropBox_", 14.0f, TVector3(100.0f, 6.0f, 0.0f), 3.0f); break;
    case eCSNumberField: part("DragBox_", 14.0f, TVector3(85.0f, 6.0f, 0.0f), 3.0f); break;
    // The null stem keeps the one the parent class has just set.
    case eCSMenuPanel: part(nullptr, 20.0f, TVector3(0.0f, 0.0f, 0.0f), 6.0f); break;
    case eCSFileSelector: part("Browse_", 14.0f, TVector3(150.0f, 6.0f, 0.0f), 3.0f); break;
    // A button that is not built into one of the controls above. Its position and border width are
    // not touched here.
    default:
        mImageNameStem = "Button_";
        mCaption = "Empty";
        mSize = TVector2(0.0f, 0.0f);
        break;
    }
    mFontName = GetDefaultFontName();
    mTextColour = TColour(0.0f, 0.0f, 0.0f);
    mTextStyle = ePlain;
    mShadowOffset = TVector2(-3.0f, -3.0f);
    mShadowColour = TPackColour(0xFF000000u);
}

// The source is of this class: the common record and every field of ours.
void TCSButton::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSButton*>(source);
}

bool TCSButton::Read(TAsciiInFilter& in) {
    // Consumes the first block up to its "---"; the loop below then reads the button's own block.
    if (!TCSSimpleButton::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key =
            SeekSettingsKey(in, buffer,
                            {"---", "NormalImage", "PressedImage", "NormalFocusImage", "PressedFocusImage", "Caption",
                             "Font", "Size", "NormalRect", "PressedRect", "NormalFocusRect", "PressedFocusRect",
                             "TextColour", "BorderWidth", "Style", "ShadowOffset", "ShadowColour"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mNormalImage = line.ReadValue(); break;
        case 2: mPressedImage = line.ReadValue(); break;
        case 3: mNormalFocusImage = line.ReadValue(); break;
        case 4: mPressedFocusImage = line.ReadValue(); break;
        case 5: mCaption = line.ReadValue(); break;
        // The text holds the bare name, so "small" becomes "small.fnt".
        case 6: mFontName = line.ReadValue().Plus(".fnt"); break;
        // The simple button block may hold a size too; one found here comes later and replaces it.
        case 7: ReadSettingsPair(line, mSize); break;
        case 8: ReadRectangle(line, mNormalRect); break;
        case 9: ReadRectangle(line, mPressedRect); break;
        case 10: ReadRectangle(line, mNormalFocusRect); break;
        case 11: ReadRectangle(line, mPressedFocusRect); break;
        case 12: {
            float rgb[3] = {mTextColour.r, mTextColour.g, mTextColour.b};
            ReadSettingsNumbers(line, rgb, 3);
            mTextColour = TColour(rgb[0], rgb[1], rgb[2]);
            break;
        }
        case 13: ReadSettingsNumbers(line, &mBorderWidth, 1); break;
        // Any value other than "Shadowed" selects the plain style.
        case 14: mTextStyle = line.ReadValue().Compare("Shadowed", false) == 0 ? eShadowed : ePlain; break;
        case 15: ReadSettingsPair(line, mShadowOffset); break;
        case 16: {
            // Starts from ones and not from the current colour, so a component that is not read
            // becomes 1: "0,0,0" gives black with alpha 1.
            float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            ReadSettingsNumbers(line, rgba, 4);
            mShadowColour.SetPack(TColourAlpha(rgba[0], rgba[1], rgba[2], rgba[3]));
            break;
        }
        }
    }
}

// The images, the rectangles and the border width are written only when
// set, so that a saved bank reads back what it held.
bool TCSButton::Write(TAsciiOutFilter& out) {
    // Also writes the size, image stem and toggle flag, which is why they do not appear below.
    if (!TCSSimpleButton::Write(out)) return false;
    out << "Caption=" << mCaption << "\n";
    TText defaultFont = GetDefaultFontName();
    if (mFontName.Compare(defaultFont.GetData(), false) != 0) {
        // Cuts off the four characters of ".fnt" that Read adds again: "small.fnt" has 9
        // characters, so the first 5 are written. A name of four characters or fewer gives an
        // empty value.
        int length = static_cast<int>(mFontName.GetLength());
        out << "Font=" << mFontName.Left(length > 4 ? length - 4 : 0) << "\n";
    }
    if (mTextColour.r != 0.0f || mTextColour.g != 0.0f || mTextColour.b != 0.0f)
        out << "TextColour=" << mTextColour.r << "," << mTextColour.g << "," << mTextColour.b << "\n";
    // The shadow's offset and colour are saved only with the shadowed style; for a plain button
    // they come back as the defaults.
    if (mTextStyle == eShadowed) {
        out << "Style=Shadowed\n";
        out << "ShadowOffset=" << mShadowOffset.x << "," << mShadowOffset.y << "\n";
        // Unpacks the colour into the r, g, b, a numbers that Read packs again.
        TColourAlpha shadow(mShadowColour);
        out << "ShadowColour=" << shadow.r << "," << shadow.g << "," << shadow.b << "," << shadow.a << "\n";
    }
    WriteImage(out, "NormalImage=", mNormalImage);
    WriteImage(out, "PressedImage=", mPressedImage);
    WriteImage(out, "NormalFocusImage=", mNormalFocusImage);
    WriteImage(out, "PressedFocusImage=", mPressedFocusImage);
    WriteRectangle(out, "NormalRect=", mNormalRect);
    WriteRectangle(out, "PressedRect=", mPressedRect);
    WriteRectangle(out, "NormalFocusRect=", mNormalFocusRect);
    WriteRectangle(out, "PressedFocusRect=", mPressedFocusRect);
    if (mBorderWidth != 0.0f) out << "BorderWidth=" << mBorderWidth << "\n";
    out << "---\n\n";
    return true;
}
