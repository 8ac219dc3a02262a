/*
 * Implements the record common to all controls: its text form, its defaults, its copying and its
 * links to parent and children. A record is normally given defaults, then perhaps a style, and
 * then read, each step overriding the one before; Write leaves out many default values and so
 * relies on that order. Derived classes run these methods first and add their own section. Copies
 * carry links along with values, which is why copying from another bank goes through
 * CopyFromForeign. Type names and object creation are passed to the current classifier.
 */
#include "TarnGUI/Framework/Settings/ControlSettings.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <typeinfo>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

TCSClassifier TControlSettings::LibraryClassifier;
// Starts at the library's instance, so types can be looked up before a program installs its own.
// The pointer is not owned: nothing here deletes a classifier that is replaced.
TCSClassifier* TControlSettings::Classifier = &TControlSettings::LibraryClassifier;

namespace {

const char* const kTrailingWhite = " \t\r\n";

// The value of a key line with trailing white space removed (names).
TControlSettings::TText TrimmedValue(const TControlSettings::TText& line) {
    TControlSettings::TText value = line.ReadValue();
    value.RemoveTrailingWhiteSpace(kTrailingWhite);
    return value;
}

// A value other than "true" counts as false, so "Enabled=1" disables the control. FlagTrue works
// the other way round and takes a line as true unless it says "=false".
bool ValueIsTrue(const TControlSettings::TText& line) { return line.ReadValue().Compare("true", false) == 0; }

} // namespace

// --- Reading and writing ---

bool TControlSettings::Read(TAsciiInFilter& in) {
    char buffer[kSettingsLineSize];
    // The name comes before the other keys because CopyDefaults finds its entry through mNameID.
    if (SeekSettingsKey(in, buffer, {"Name="}) < 0) return false;
    mControlName = TrimmedValue(TText(buffer));
    mNameID = TResource::StrToID(mControlName);
    for (;;) {
        int lineNumber = 0;
        int key = SeekSettingsKey(in, buffer,
                                  {"---", "Parent", "Position", "Scale", "Enabled", "WantFocus", "DontAcceptKeys",
                                   "Hidden", "Defaults", "Unclipped", "OriginInParent", "ToolTipID", "SoundName"},
                                  &lineNumber);
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mParentName = TrimmedValue(line); break;
        case 2: {
            // x and y start from their present values, while z starts from 0, so a Position line
            // without a third number clears z.
            float xyz[3] = {mPosition.x, mPosition.y, 0.0f};
            ReadSettingsNumbers(line, xyz, 3);
            mPosition = TVector3(xyz[0], xyz[1], xyz[2]);
            break;
        }
        case 3: ReadSettingsPair(line, mScale); break;
        case 4: mEnabled = ValueIsTrue(line); break;
        case 5: mWantFocus = ValueIsTrue(line); break;
        // DontAcceptKeys, Hidden and Unclipped act by being present; a value after them is not
        // looked at.
        case 6: mAcceptKeys = false; break;
        case 7: mHidden = true; break;
        // The place of this line matters: the copy replaces values read earlier in the block, and
        // lines after it override the copy. The sections of derived classes are read later still,
        // so they override it too.
        case 8: CopyDefaults(in, lineNumber); break;
        case 9: mClipped = false; break;
        case 10: ReadSettingsPair(line, mOriginInParent); break;
        case 11: mToolTipID = line.ReadValue(); break;
        case 12: mSoundName = line.ReadValue(); break;
        }
    }
}

// Each failure here is reported and leaves the record as it was; reading then goes on with the
// next key.
void TControlSettings::CopyDefaults(TAsciiInFilter& in, int lineNumber) {
    const char* why = nullptr;
    // GetSharedBank sets why on each path that returns null, so the message below has a reason to
    // print.
    TControlSettingsBank* defaults = TControlSettingsBank::GetSharedBank(TControlSettingsBank::eDefaultsBank, &why);
    if (!defaults) {
        TText message;
        message.SPrintf("\"Defaults\" of '%s': %s", mControlName.GetData(), why);
        ReportFileError(in.GetFileName(), lineNumber, message);
        return;
    }
    // A parent ID of 0 matches an entry under any parent; the first of that name is used.
    TControlSettings* entry = defaults->GetSettingsWithIDs(mNameID, 0);
    if (!entry) {
        TText message;
        message.SPrintf("\"Defaults\": %s holds no entry named '%s'", TControlSettingsBank::kDefaultsBankName,
                        mControlName.GetData());
        ReportFileError(in.GetFileName(), lineNumber, message);
        return;
    }
    if (typeid(*entry) != typeid(*this)) {
        TText message;
        message.SPrintf("\"Defaults\": the entry '%s' of %s is of type %s; only its common values are used",
                        mControlName.GetData(), TControlSettingsBank::kDefaultsBankName,
                        entry->GetTypeName().GetData());
        ReportFileError(in.GetFileName(), lineNumber, message);
    }
    CopyFromForeign(entry);
}

bool TControlSettings::Write(TAsciiOutFilter& out) {
    // No style name and no "Defaults" key is written: values that came from either are saved as
    // plain values of this record.
    out << "Type=" << GetTypeName() << "\n";
    out << "Name=" << mControlName << "\n";
    if (!mParentName.IsEmpty()) out << "Parent=" << mParentName << "\n";
    // One non-zero coordinate is enough to write both: a position of 5,0 gives "Position=5,0". z
    // is not saved.
    if (mPosition.x != 0.0f || mPosition.y != 0.0f) out << "Position=" << mPosition.x << "," << mPosition.y << "\n";
    if (mOriginInParent.x != 0.0f || mOriginInParent.y != 0.0f)
        out << "OriginInParent=" << mOriginInParent.x << "," << mOriginInParent.y << "\n";
    if (mScale.x != 1.0f || mScale.y != 1.0f) out << "Scale=" << mScale.x << "," << mScale.y << "\n";
    if (!mEnabled) out << "Enabled=false\n";
    if (mWantFocus) out << "WantFocus=true\n";
    if (!mAcceptKeys) out << "DontAcceptKeys\n";
    if (mHidden) out << "Hidden\n";
    if (!mClipped) out << "Unclipped\n";
    if (!mToolTipID.IsEmpty()) out << "ToolTipID=" << mToolTipID << "\n";
    out << "SoundName=" << mSoundName << "\n";
    out << "---\n";
    // Stream errors do not show in this result; SaveAscii checks the stream after the last entry.
    return true;
}

// --- Defaults and copies ---

void TControlSettings::SetupDefaults(TCSType) {
    // The name, its ID, the links and the source position are left alone, so the call does not
    // detach a record from its hierarchy.
    mParentName = "";
    mPosition = TVector3(0.0f, 0.0f, 0.0f);
    mScale = TVector2(1.0f, 1.0f);
    mOriginInParent = TVector2(0.0f, 0.0f);
    mHidden = false;
    mWantFocus = false;
    mEnabled = true;
    mAcceptKeys = true;
    mClipped = true;
    mToolTipID = "";
    mSoundName = "";
}

// Memberwise, except where the record was read from.
TControlSettings& TControlSettings::operator=(const TControlSettings& other) {
    if (this == &other) return *this;
    mParentName = other.mParentName;
    mPosition = other.mPosition;
    mScale = other.mScale;
    mOriginInParent = other.mOriginInParent;
    mHidden = other.mHidden;
    mEnabled = other.mEnabled;
    mWantFocus = other.mWantFocus;
    mAcceptKeys = other.mAcceptKeys;
    mClipped = other.mClipped;
    mToolTipID = other.mToolTipID;
    mControlName = other.mControlName;
    mSoundName = other.mSoundName;
    // The links are copied as plain pointers: afterwards both records list the same children,
    // while those children still name their old parent.
    mChildrenByID = other.mChildrenByID;
    mChildren = other.mChildren;
    mParent = other.mParent;
    mNameID = other.mNameID;
    return *this;
}

void TControlSettings::ReportProblem(const char* format, ...) const {
    char message[512];
    va_list args;
    va_start(args, format);
    // Cuts a long message to 511 characters and a terminating zero.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (!mSourceFile.IsEmpty()) {
        ReportFileError(mSourceFile.GetData(), mSourceLine, message);
        return;
    }
    TText where("the settings of '");
    where.Append(mControlName.GetData()).Append("'");
    ReportFileError(where.GetData(), 0, message);
}

void TControlSettings::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *source;
}

// The links are set aside, the record is overwritten, and the links are put back. The name, its ID
// and the parent's name do come from the source. For a style the block's "Name=" line then
// replaces the name, and a default entry was found by the same ID.
void TControlSettings::CopyFromForeign(const TControlSettings* source) {
    if (!source || source == this) return;
    TControlSettings* parent = mParent;
    TLibMap<uint32_t, TControlSettings*> byID;
    TSettingsList children;
    byID.swap(mChildrenByID);
    children.swap(mChildren);
    // The dynamic types must be equal because a derived CSCopy casts its source to its own class.
    // The qualified call in the other branch bypasses the virtual override and copies the common
    // record alone.
    if (typeid(*source) == typeid(*this))
        CSCopy(source);
    else
        TControlSettings::CSCopy(source);
    mParent = parent;
    // The swap leaves the source's children in the local containers, which are dropped on return
    // without deleting the children.
    mChildrenByID.swap(byID);
    mChildren.swap(children);
}

// --- The hierarchy ---

void TControlSettings::AddChild(TControlSettings* child) {
    if (!child) return;
    // The child's own parent pointer is not set here; LinkToParent does that separately. With two
    // children of one ID the list holds both, and the map finds the later one.
    mChildren.push_back(child);
    mChildrenByID[child->GetId()] = child;
}

void TControlSettings::RemoveChild(TControlSettings* child) {
    if (!child) return;
    auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found != mChildren.end()) mChildren.erase(found);
    // The map entry stays with a null value, which GetChild returns just as it does for an ID it
    // does not find. The key is the child's present ID, so a child has to be removed before its ID
    // changes.
    mChildrenByID[child->GetId()] = nullptr;
}

TControlSettings* TControlSettings::GetChild(uint32_t nameID) const {
    auto found = mChildrenByID.find(nameID);
    return found == mChildrenByID.end() ? nullptr : found->second;
}

void TControlSettings::GetAllChildren(TSettingsList& out) const {
    // Appends the direct children; what the caller already has in the list stays.
    out.insert(out.end(), mChildren.begin(), mChildren.end());
}

void TControlSettings::CollectSettings(TSettingsList& out) {
    out.push_back(this);
    for (TControlSettings* child : mChildren) child->CollectSettings(out);
}

void TControlSettings::SetControlName(const TText& name) {
    // The parent's map is keyed by ID, so the record leaves it under the old ID and joins again
    // under the new one. This also moves it to the end of the parent's list.
    if (mParent) mParent->RemoveChild(this);
    mControlName = name;
    mNameID = name.IsEmpty() ? 0 : TResource::StrToID(name);
    // Children are saved with their parent's name, so it must follow the change or they would not
    // find the parent on loading.
    for (TControlSettings* child : mChildren) child->mParentName = name;
    if (mParent) mParent->AddChild(this);
}

// --- Flags of derived readers ---

bool TControlSettings::FlagTrue(const TText& line) { return line.FindSubstring("=false", 0, false) < 0; }

// With flags 6 and mask 2, a line ending in "=false" gives 4 and returns false; the bare key
// leaves 6 and returns true.
bool TControlSettings::SetFlag(const TText& line, uint32_t mask, uint32_t& flags) {
    bool on = FlagTrue(line);
    if (on)
        flags |= mask;
    else
        flags &= ~mask;
    return on;
}

// --- Types, through the current classifier ---

TControlSettings::TText TControlSettings::GetTypeName() const { return GetTypeName(GetType()); }
TControlSettings::TText TControlSettings::GetTypeName(TCSType type) { return Classifier->GetTypeName(type); }
TCSType TControlSettings::GetCSType(const char* name) { return Classifier->GetCSType(name); }
// May return null, which LoadBlock tests for; a new object belongs to the caller until a bank
// takes it.
TControlSettings* TControlSettings::CreateSettings(TCSType type) { return Classifier->CreateSettings(type); }
TControl* TControlSettings::CreateControl(TCSType type) { return Classifier->CreateControl(type); }
