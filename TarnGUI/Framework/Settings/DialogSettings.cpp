/*
 * Gives dialog records their starting values and moves them to and from the text of a settings
 * block. Read and Write let the common base record handle its part first, then deal with the
 * dialog's own lines up to the "---" that ends them. The frame flags share one word, and a single
 * table ties the bits to their keys for both directions. Several fields have a companion "given"
 * flag, raised by Read and tested by Write, so that a value the text never held is not written
 * out. Read changes only what its lines name, so the record should hold its defaults or a copied
 * style beforehand.
 */
#include "TarnGUI/Framework/Settings/DialogSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

namespace {

// A flag key and the bit it acts on; `sets` when its presence sets the bit,
// else its presence clears it.
struct TFlagKey {
    const char* key;
    uint32_t bit;
    bool sets;
};

// The order matters, because Read and WriteFlagLines reach the entries by index. Entries 0 to 6
// are the keys before Extent, 7 and 8 are CoolTitle and NoMinimizer, and 9 is NoBackground, which
// has its own case in Read. Moving an entry means changing TDialogKey, the key list in Read and
// the loop bounds in WriteFlagLines with it.
constexpr TFlagKey kFlagKeys[] = {
    {"NoTitleBar", TCSDialog::eTitleBar, false},    {"NoCloseBox", TCSDialog::eCloseBox, false},
    {"NoLowerIcon", TCSDialog::eLowerIcon, false},  {"NoTitle", TCSDialog::eTitle, false},
    {"Resize", TCSDialog::eResizable, true},        {"VertScroll", TCSDialog::eVertScroll, true},
    {"HorizScroll", TCSDialog::eHorizScroll, true}, {"CoolTitle", TCSDialog::eCoolTitle, true},
    {"NoMinimizer", TCSDialog::eMinimizer, false},  {"NoBackground", TCSDialog::eBackground, false},
};

// The values are positions in the key list that Read passes to SeekSettingsKey, so the two must
// stay in step. The gaps leave room for flag keys without names here: eNoTitleBarKey is 3, so 3 to
// 9 are flags and eExtentKey is 10; eCoolTitleKey is 11, NoMinimizer takes 12, and
// eDefaultKeyFocusKey is 13.
enum TDialogKey {
    eEnd,
    eCompressedKey,
    eSizeKey,
    eNoTitleBarKey, // the first seven flag keys follow in kFlagKeys order
    eExtentKey = eNoTitleBarKey + 7,
    eCoolTitleKey, // then CoolTitle and NoMinimizer
    eDefaultKeyFocusKey = eCoolTitleKey + 2,
    eDefaultScrollFocusKey,
    eShortNameKey,
    eUnmanagedKey,
    eTitleBarHeightKey,
    eTitleBarOffsetKey,
    eImageSetNameKey,
    eBackgroundKey,
    eNoBackgroundKey,
    eSuppressKey,
};

// Acts on the key's presence alone; no value is looked at, and repeating a key changes nothing
// more.
void ApplyFlag(const TFlagKey& flag, uint32_t& flags) {
    if (flag.sets)
        flags |= flag.bit;
    else
        flags &= ~flag.bit;
}

// The reverse of ApplyFlag: the key is written when the bit is in the state the key would bring
// about. With the default word 0x30F the title bar bit is set, so "NoTitleBar" is not written;
// with 0x30E it is.
void WriteFlag(TAsciiOutFilter& out, const TFlagKey& flag, uint32_t flags) {
    bool set = (flags & flag.bit) != 0;
    if (set == flag.sets) out << flag.key << "\n";
}

} // namespace

// The size and extent numbers stay as they are. Clearing their given flags is what keeps them out
// of the written text until a Size or Extent line is read.
void TCSDialog::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mCompressed = false;
    mCompressedGiven = false;
    mSizeGiven = false;
    mExtentGiven = false;
    mSizeFromBackground = false;
    mDialogFlags = eDefaultFlags;
    mShortName = kNoShortName;
    mManaged = true;
    mTitleBarHeight = 20.0f;
    mTitleBarOffset = 0.0f;
    mImageSetName = "Everything.is";
    mBackground = "gamedialogbg";
    mSuppressTitleBarFunctions = false;
    SetSoundName("gui-dialog");
}

// The source is of this class: the common record and every field of ours.
void TCSDialog::CSCopy(const TControlSettings* source) { CopyDialog(source); }

// The cast is unchecked, so the source has to be a TCSDialog or a class derived from it. The
// qualified assignment copies just the part up to TCSDialog, which lets TCSDialogManager share
// this method. A null source or the record itself leaves everything unchanged.
void TCSDialog::CopyDialog(const TControlSettings* source) {
    if (source && source != this) TCSDialog::operator=(*static_cast<const TCSDialog*>(source));
}

// Succeeds only on reaching the closing "---". Running out of keys before it returns false, with
// the fields read so far already changed.
bool TCSDialog::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer,
                                  {"---",
                                   "Compressed",
                                   "Size",
                                   "NoTitleBar",
                                   "NoCloseBox",
                                   "NoLowerIcon",
                                   "NoTitle",
                                   "Resize",
                                   "VertScroll",
                                   "HorizScroll",
                                   "Extent",
                                   "CoolTitle",
                                   "NoMinimizer",
                                   "DefaultKeyFocus",
                                   "DefaultScrollFocus",
                                   "ShortName",
                                   "Unmanaged",
                                   "TitleBarHeight",
                                   "TitleBarOffset",
                                   "ImageSetName",
                                   "Background",
                                   "NoBackground",
                                   "SuppressTitleBarFunctions"});
        TText line(buffer);
        if (key == -1) return false;
        if (key == eEnd) return true;
        // The distance from the first flag key is the table index: VertScroll is key 8, and 8 - 3
        // gives entry 5.
        if (key >= eNoTitleBarKey && key < eExtentKey) {
            ApplyFlag(kFlagKeys[key - eNoTitleBarKey], mDialogFlags);
            continue;
        }
        // The second run of flags resumes at table entry 7, because Extent stands between the runs
        // in the key list but has no entry in the table. NoMinimizer is key 12, so 7 + 12 - 11
        // gives entry 8.
        if (key >= eCoolTitleKey && key < eDefaultKeyFocusKey) {
            ApplyFlag(kFlagKeys[7 + key - eCoolTitleKey], mDialogFlags);
            continue;
        }
        switch (key) {
        case eCompressedKey:
            // A value other than "true" counts as false, yet still marks the setting as given, so
            // Write puts out "Compressed=false" rather than nothing.
            mCompressed = line.ReadValue().Compare("true", false) == 0;
            mCompressedGiven = true;
            break;
        case eSizeKey: {
            // Starts from the present size, so a component that the call leaves alone keeps its
            // value.
            float xy[2] = {mSize.x, mSize.y};
            ReadSettingsNumbers(line, xy, 2);
            mSize = TVector2(xy[0], xy[1]);
            mSizeGiven = true;
            break;
        }
        case eExtentKey:
            ReadSettingsNumbers(line, mExtent, 4);
            mExtentGiven = true;
            break;
        case eDefaultKeyFocusKey: mDefaultKeyFocus = line.ReadValue(); break;
        case eDefaultScrollFocusKey: mDefaultScrollFocus = line.ReadValue(); break;
        case eShortNameKey: mShortName = line.ReadValue(); break;
        case eUnmanagedKey: mManaged = false; break;
        case eTitleBarHeightKey: ReadSettingsNumbers(line, &mTitleBarHeight, 1); break;
        case eTitleBarOffsetKey: ReadSettingsNumbers(line, &mTitleBarOffset, 1); break;
        case eImageSetNameKey: mImageSetName = line.ReadValue(); break;
        case eBackgroundKey: mBackground = line.ReadValue(); break;
        // Clears only the flag bit. The name in mBackground stays, and Write still puts it out
        // beside the NoBackground line.
        case eNoBackgroundKey: ApplyFlag(kFlagKeys[9], mDialogFlags); break;
        case eSuppressKey: mSuppressTitleBarFunctions = true; break;
        }
    }
}

bool TCSDialog::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    if (mCompressedGiven) out << (mCompressed ? "Compressed=true\n" : "Compressed=false\n");
    if (mSizeGiven) out << "Size=" << mSize.x << "," << mSize.y << "\n";
    out << "TitleBarHeight=" << mTitleBarHeight << "\n";
    if (mTitleBarOffset != 0.0f) out << "TitleBarOffset=" << mTitleBarOffset << "\n";
    WriteFlagLines(out);
    if (!mDefaultKeyFocus.IsEmpty()) out << "DefaultKeyFocus=" << mDefaultKeyFocus << "\n";
    if (!mDefaultScrollFocus.IsEmpty()) out << "DefaultScrollFocus=" << mDefaultScrollFocus << "\n";
    if (mShortName.Compare(kNoShortName, false) != 0) out << "ShortName=" << mShortName << "\n";
    if (!mManaged) out << "Unmanaged\n";
    if (!mImageSetName.IsEmpty()) out << "ImageSetName=" << mImageSetName << "\n";
    if (!mBackground.IsEmpty()) out << "Background=" << mBackground << "\n";
    if (mSuppressTitleBarFunctions) out << "SuppressTitleBarFunctions\n";
    out << "---\n\n";
    return true;
}

// The frame flags that differ from the defaults, with the extent among them
// in its place. A cleared background is written too, so that a saved bank
// keeps it.
void TCSDialog::WriteFlagLines(TAsciiOutFilter& out) const {
    // The split at 7 puts the Extent line between HorizScroll and CoolTitle, the same place it has
    // in the key list of Read.
    for (int i = 0; i < 7; ++i) WriteFlag(out, kFlagKeys[i], mDialogFlags);
    if (mExtentGiven) {
        out << "Extent=";
        WriteSettingsNumbers(out, mExtent, 4);
        out << "\n";
    }
    for (int i = 7; i < 10; ++i) WriteFlag(out, kFlagKeys[i], mDialogFlags);
}
