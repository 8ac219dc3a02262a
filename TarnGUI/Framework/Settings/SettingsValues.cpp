/*
 * Turns the text after a settings key into numbers, pairs, colours and font names, and writes them
 * back in the same comma-separated form. The pair and colour readers fill a small array with the
 * present values, let ReadSettingsNumbers overwrite what the line holds, and rebuild the value
 * from it.
 */
#include "TarnGUI/Framework/Settings/SettingsValues.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConfigInfo.h"
#include "Platform/Tracewell/Tracewell.h"

#include <cmath>

// A number too large for a float reads as infinity, which would be saved as
// "inf" and lost on the next load: it is refused, with the line named, and
// the value left as it was.
int ReadSettingsNumbers(const TSettingsText& line, float* values, int count, int start) {
    int next = start;
    for (int i = 0; i < count; ++i) {
        float value;
        // next is both the starting point and the result, so each pass goes on where the last
        // number ended. With "4,7" and a count of 4 the third pass fails: 2 is returned, and
        // values[2] and values[3] are untouched.
        if (!line.ReadNextNumber(&value, &next, next)) return i;
        if (!std::isfinite(value)) {
            TracewellDebugPrintf("Error in settings line \"%s\": number out of range; value left as it was\n",
                                 line.GetData());
            return i;
        }
        values[i] = value;
    }
    return count;
}

bool ReadSettingsInteger(const TSettingsText& line, int& value) {
    int read;
    if (!line.ReadNextNumber(&read, nullptr, 0)) return false;
    value = read;
    return true;
}

void WriteSettingsNumbers(TAsciiOutFilter& out, const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (i) out << ",";
        out << values[i];
    }
}

TSettingsText GetDefaultFontName() {
    if (TConfigInfo::Config) return TConfigInfo::Config->m_DefaultFont;
    return TSettingsText("Book20.fnt");
}

void ReadSettingsPair(const TSettingsText& line, TVector2& pair) {
    float xy[2] = {pair.x, pair.y};
    ReadSettingsNumbers(line, xy, 2);
    pair = TVector2(xy[0], xy[1]);
}

void ReadSettingsColour(const TSettingsText& line, TColour& colour) {
    float rgb[3] = {colour.r, colour.g, colour.b};
    ReadSettingsNumbers(line, rgb, 3);
    colour = TColour(rgb[0], rgb[1], rgb[2]);
}

void WriteSettingsColour(TAsciiOutFilter& out, const char* key, const TColour& colour) {
    out << key << colour.r << "," << colour.g << "," << colour.b << "\n";
}

void WriteSettingsFont(TAsciiOutFilter& out, const TSettingsText& fontName) {
    if (fontName.Compare(GetDefaultFontName().GetData(), false) == 0) return;
    int length = static_cast<int>(fontName.GetLength());
    // The cut goes by length alone, so the name must carry its four-character ending: "Book20.fnt"
    // has 10 characters, and Left(6) leaves "Book20".
    out << "Font=" << fontName.Left(length > 4 ? length - 4 : 0) << "\n";
}
