// The dialog templates of the sound library's tool windows, registered
// with the library's module as its resources (sizes in dialog units).
#include <mutex>

#include "TarnSound/Managers/ReverbEditDialog.h"
#include "TarnSound/Managers/SoundDialogs.h"

namespace {
// Takes position and size but stores edges: x 5, y 25, width 450 and height 35 become the
// rectangle 5, 25, 455, 60.
Win32DialogItemTemplate Item(const char* className, const char* text, int id, int x, int y, int w, int h,
                             DWORD style = 0) {
    Win32DialogItemTemplate item;
    item.className = className;
    item.text = text;
    item.id = id;
    item.rect = RECT{x, y, x + w, y + h};
    item.style = style;
    return item;
}

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
constexpr DWORD kToolButton = BS_MULTILINE | BS_CENTER;
constexpr DWORD kVerticalBar = PBS_VERTICAL | PBS_SMOOTH;
constexpr DWORD kVerticalFader = TBS_VERT | TBS_AUTOTICKS | TBS_LEFT;

// Builds a row of equal buttons, a framed block of status lines below it, and two upright meters
// with a reading under them at the right.
Win32DialogTemplate Toolbar() {
    Win32DialogTemplate t;
    t.caption = "Sound Toolbar";
    t.rect = RECT{0, 0, 476, 62};
    t.style = kPopup;
    const struct {
        int id;
        const char* text;
        bool disabled;
    } buttons[] = {{1746, "Mixer\nEdit", false},    {1755, "Levels\nView", false}, {1747, "RT\nView", false},
                   {1754, "Vehicle", true},         {1748, "SFX\nEdit", false},    {1749, "World\nSound", false},
                   {1750, "Music\nFiddler", false}, {1751, "Music\nMode", true},   {1752, "Filter\nedit", true},
                   {1757, "Reverb\nEdit", false},   {1753, "Debug\nLog", false},   {1756, "Speakr\nTest", false},
                   {1758, "Resrc\nDump", false}};
    // Buttons follow the table's order, each 35 units further on: 5, 40, 75. Disabled ones keep
    // their place, so enabling one later moves nothing.
    int x = 5;
    for (const auto& b : buttons) {
        t.items.push_back(Item("Button", b.text, b.id, x, 0, 35, 25, kToolButton | (b.disabled ? WS_DISABLED : 0)));
        x += 35;
    }
    t.items.push_back(Item("Button", "", 0, 5, 25, 450, 35, BS_GROUPBOX));
    t.items.push_back(Item("Static", "Mixer:", 1809, 10, 30, 125, 10, SS_LEFT));
    t.items.push_back(Item("Static", "Music:", 1810, 145, 30, 135, 10, SS_CENTER));
    t.items.push_back(Item("Static", "BGM:", 1811, 285, 30, 165, 10, SS_RIGHT));
    t.items.push_back(Item("Static", "Active:", 1808, 10, 40, 200, 10, SS_LEFT));
    t.items.push_back(Item("Static", "Position", 1812, 220, 40, 230, 10, SS_RIGHT));
    t.items.push_back(Item("Static", "Reverb:\ntest\ntest", 1813, 10, 50, 440, 8, SS_LEFT));
    t.items.push_back(Item(PROGRESS_CLASSA, "", 2082, 455, 0, 10, 45, kVerticalBar));
    t.items.push_back(Item(PROGRESS_CLASSA, "", 2084, 466, 0, 10, 45, kVerticalBar));
    t.items.push_back(Item("Static", "5.0\n471", 2083, 455, 45, 20, 15, SS_CENTER));
    return t;
}

// Takes its control ids from the dialog's own tables: a meter and a check box per channel above, a
// meter per spectrum id below.
Win32DialogTemplate Levels() {
    Win32DialogTemplate t;
    t.caption = "SfxManager Levels View";
    t.rect = RECT{0, 0, 528, 113};
    t.style = kPopup | DS_MODALFRAME;
    t.items.push_back(Item("Button", "SubBand Streams", 0, 2, 0, 524, 56, BS_GROUPBOX));
    // Columns are 8 units wide and 8 apart, so neighbours touch; channel 3 starts at 7 + 24 = 31.
    // The frame ends at 526, which leaves room for 64 channels, the last spanning 511 to 519.
    for (int i = 0; i < TLevelsDialog::kChannels; ++i) {
        t.items.push_back(Item(PROGRESS_CLASSA, "", int(TLevelsDialog::ChannelLevelDebug_idc[i]), 7 + 8 * i, 9, 8, 32,
                               kVerticalBar | WS_BORDER));
        t.items.push_back(Item("Button", "", int(TLevelsDialog::ChannelActiveDebug_idc[i]), 7 + 8 * i, 44, 8, 8,
                               BS_AUTOCHECKBOX | BS_FLAT));
    }
    t.items.push_back(Item("Button", "Spectrums", 0, 2, 56, 192, 54, BS_GROUPBOX));
    int x = 4;
    for (uint32_t id : TLevelsDialog::Spectrum_idc) {
        // Skipped ids do not advance x, so the remaining bars close up without a gap and a bar's
        // place follows the number of bars made, not its index in the table.
        if (id == 0 || id == 1808) continue;
        t.items.push_back(Item(PROGRESS_CLASSA, "", int(id), x, 66, 6, 40, kVerticalBar));
        x += 6;
    }
    return t;
}

// Lays out a selection row at the top, the base sliders with the damping boxes beside them, and
// the variance part below. Ids 2082 to 2084 also occur in the toolbar on other kinds of control,
// so an id identifies a control only within its own dialog.
Win32DialogTemplate ReverbEdit() {
    Win32DialogTemplate t;
    t.caption = "Reverb Editing";
    t.rect = RECT{0, 0, 368, 329};
    t.style = kPopup | DS_MODALFRAME | DS_CENTER;
    auto& items = t.items;
    items.push_back(Item("Button", "Reverb", 0, 8, 0, 352, 48, BS_GROUPBOX));
    // For a drop-down list the height covers the opened list, hence 230 in a 48-unit frame.
    // CBS_SORT orders the entries by text, so an entry's index need not match the order of adding.
    items.push_back(Item("ComboBox", "", 2047, 16, 10, 152, 230, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL));
    items.push_back(Item("Edit", "", 2060, 184, 8, 168, 14, WS_BORDER | ES_AUTOHSCROLL));
    items.push_back(Item("Button", "Save", 2048, 184, 24, 40, 16));
    items.push_back(Item("Button", "Revert", 2049, 232, 24, 40, 16));
    items.push_back(Item("Button", "New", 2050, 280, 24, 32, 16));
    items.push_back(Item("Button", "Delete", 2051, 320, 24, 32, 16));
    items.push_back(Item("Button", "Base Parameters", 0, 8, 48, 240, 144, BS_GROUPBOX));
    // These three id arrays and the two text arrays run in parallel: index i is one column. The
    // ids are not ascending, so a change of order must be made in all five. Column 2, at x 80, has
    // slider 2037, label 2055, value 2044 and the input damping text.
    const int sliders[] = {2033, 2034, 2037, 2035, 2036, 2038, 2039};
    const int labels[] = {2053, 2054, 2055, 2056, 2057, 2058, 2059};
    const int values[] = {2040, 2041, 2044, 2042, 2043, 2045, 2046};
    const char* labelTexts[] = {"Room\nSize",      "Reverb\nTime", "Input\nDamping", "FDN\nDamping",
                                "Channel\nSpread", "Early\nLevel", "Tail\nLevel"};
    const char* valueTexts[] = {"metres", "seconds", "0.0", "0.0", "0.0", "0.0", "0.0"};
    for (int i = 0; i < 7; ++i) {
        const int x = 16 + 32 * i;
        items.push_back(Item(TRACKBAR_CLASSA, "", sliders[i], x, 72, 32, 96, kVerticalFader));
        items.push_back(Item("Static", labelTexts[i], labels[i], x, 56, 32, 16, SS_CENTER));
        items.push_back(Item("Static", valueTexts[i], values[i], x, 168, 32, 16, SS_CENTER));
    }
    items.push_back(Item("Button", "Damping Modes", 0, 248, 48, 112, 144, BS_GROUPBOX));
    items.push_back(Item("Static", "Input Damping Mode", 0, 256, 56, 96, 8, SS_CENTER));
    items.push_back(Item("ComboBox", "", 2083, 256, 64, 96, 72, CBS_DROPDOWNLIST));
    items.push_back(Item("Static", "Input Damping Response", 0, 256, 80, 96, 8, SS_CENTER));
    items.push_back(Item("Static", "", 2081, 256, 88, 96, 24, SS_BLACKFRAME));
    items.push_back(Item("Static", "FDN Damping Mode", 0, 256, 120, 96, 8, SS_CENTER));
    items.push_back(Item("ComboBox", "", 2084, 256, 128, 96, 72, CBS_DROPDOWNLIST));
    items.push_back(Item("Static", "FDN Damping Response", 0, 256, 144, 96, 8, SS_CENTER));
    items.push_back(Item("Static", "", 2082, 256, 152, 96, 24, SS_BLACKFRAME));
    // Every control of this part carries WS_DISABLED itself, because a group box is a sibling of
    // the controls it surrounds, not their parent, and disabling it does not reach them.
    items.push_back(Item("Button", "Band Variance Parameters", 0, 8, 192, 352, 128, BS_GROUPBOX | WS_DISABLED));
    const int vSliders[] = {2052, 2062, 2066, 2070, 2072};
    const int vLabels[] = {2061, 2063, 2067, 2071, 2073};
    const int vValues[] = {2074, 2075, 2077, 2079, 2080};
    const char* vLabelTexts[] = {"Room\nSize", "Reverb\nTime", "Channel\nSpread", "Early\nLevel", "Tail\nLevel"};
    const char* vValueTexts[] = {"metres", "seconds", "0.0", "0.0", "0.0"};
    for (int i = 0; i < 5; ++i) {
        const int x = 16 + 32 * i;
        items.push_back(Item(TRACKBAR_CLASSA, "", vSliders[i], x, 224, 32, 80, kVerticalFader | WS_DISABLED));
        items.push_back(Item("Static", vLabelTexts[i], vLabels[i], x, 208, 32, 16, SS_CENTER | WS_DISABLED));
        items.push_back(Item("Static", vValueTexts[i], vValues[i], x, 304, 32, 8, SS_CENTER | WS_DISABLED));
    }
    // Each row is id, x and y, matched by index to the titles. The frames stand in two columns, at
    // 184 and 272, with rows 40 apart; the sixth cell, at 272, 288, is taken by the button added
    // last.
    const int frames[][3] = {{2086, 184, 208}, {2087, 272, 208}, {2088, 184, 248}, {2089, 272, 248}, {2090, 184, 288}};
    const char* frameTitles[] = {"Room Size Variance", "Reverb Time Variance", "Channel Spread Variance",
                                 "Early Level Variance", "Tail Level Variance"};
    for (int i = 0; i < 5; ++i) {
        items.push_back(
            Item("Static", "", frames[i][0], frames[i][1], frames[i][2], 80, 24, SS_BLACKFRAME | WS_DISABLED));
        items.push_back(
            Item("Static", frameTitles[i], 0, frames[i][1], frames[i][2] - 8, 80, 8, SS_CENTER | WS_DISABLED));
    }
    items.push_back(Item("Button", "DON'T PANIC!", 2085, 272, 288, 80, 24, WS_DISABLED));
    return t;
}
} // namespace

void TSoundDialogs::RegisterTemplates() {
    static std::once_flag once;
    // Repeated or simultaneous calls build and register the templates once; a caller arriving
    // meanwhile waits until the running registration has finished.
    std::call_once(once, [] {
        // Registers the common control classes, among them the progress bars and trackbars the
        // templates name; it comes first so that they exist before a template can be used.
        InitCommonControls();
        Win32SetDialogResource(Module(), ToolbarTemplate, Toolbar());
        Win32SetDialogResource(Module(), LevelsTemplate, Levels());
        Win32SetDialogResource(Module(), ReverbEditTemplate, ReverbEdit());
    });
}
