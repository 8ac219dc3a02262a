#pragma once
// TControlSettings: the stored form of one control (position, scale, state
// flags, names, tool tip, sound) and its place in a hierarchy of settings.
// A settings object is one block of text lines in a settings bank; every
// control type has a settings class derived from this one, which reads and
// writes the common section first and then its own, each ended by "---".
//
// Links to the parent and to the children are plain pointers: the bank that
// holds a settings object owns it.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/CSClassifier.h"
#include "TarnGUI/Framework/Settings/CSType.h"

class TAsciiInFilter;
class TAsciiOutFilter;

class TControlSettings : public TBaseAllocator {
public:
    typedef TString TText;
    typedef TLibVector<TControlSettings*> TSettingsList;

    TControlSettings() = default;
    TControlSettings(const TControlSettings& other) = default;
    TControlSettings& operator=(const TControlSettings& other);

    // Virtual operations, in slot order; derived classes add none.
    virtual ~TControlSettings() = default;
    virtual bool Read(TAsciiInFilter& in);
    virtual bool Write(TAsciiOutFilter& out);
    virtual void AddChild(TControlSettings* child);
    virtual void RemoveChild(TControlSettings* child);
    virtual TCSType GetType() const { return eCSControl; }
    virtual bool CheckType(TCSType type) const { return type == eCSControl; }
    // parentType: the settings type of the control that will hold this one,
    // eCSUnknown when none is known.
    virtual void SetupDefaults(TCSType parentType);
    virtual void CSCopy(const TControlSettings* source);

    const TText& GetControlName() const { return mControlName; }
    void SetControlName(const TText& name);
    const TText& GetSoundName() const { return mSoundName; }
    void SetSoundName(const TText& name) { mSoundName = name; }
    uint32_t GetId() const { return mNameID; }
    void SetId(uint32_t id) { mNameID = id; }
    TControlSettings* GetParent() const { return mParent; }
    void SetParent(TControlSettings* parent) { mParent = parent; }
    TControlSettings* GetChild(uint32_t nameID) const;
    void GetAllChildren(TSettingsList& out) const;
    // This object, then depth first every descendant, parents before children.
    void CollectSettings(TSettingsList& out);
    TText GetTypeName() const;

    // CSCopy from an entry of another bank (a style or a default entry):
    // the whole record when the source is of this class, the common record
    // otherwise; this object's own parent and child links are kept, since
    // the source's point into the other bank.
    void CopyFromForeign(const TControlSettings* source);

    // Where the record was read from: its bank's file and the line of its
    // "Type=" line; empty and 0 for a record made in code. Not part of the
    // record: copies keep their own.
    void SetSource(const TText& file, int line) {
        mSourceFile = file;
        mSourceLine = line;
    }
    const TText& GetSourceFile() const { return mSourceFile; }
    int GetSourceLine() const { return mSourceLine; }
    // A problem met while a control applies this record, reported as a bad
    // line of its bank (or naming the record when it has no bank).
    void ReportProblem(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // The current classifier's services.
    static TText GetTypeName(TCSType type);
    static TCSType GetCSType(const char* name);
    static TControlSettings* CreateSettings(TCSType type);
    static TControl* CreateControl(TCSType type);
    static TCSClassifier* GetClassifier() { return Classifier; }
    static void SetClassifier(TCSClassifier* classifier) { Classifier = classifier; }

    static TCSClassifier LibraryClassifier;
    static TCSClassifier* Classifier;

    // The common record.
    TText mParentName;
    TVector3 mPosition;
    TVector2 mScale;
    TVector2 mOriginInParent;
    // Start as SetupDefaults leaves them, so a record read before its
    // defaults were set never holds an unset flag.
    bool mHidden = false;
    bool mEnabled = true;
    bool mWantFocus = false;
    bool mAcceptKeys = true;
    bool mClipped = true;
    TText mToolTipID;

protected:
    // True unless the line contains "=false" (any letter case).
    static bool FlagTrue(const TText& line);
    // Sets or clears mask in flags by FlagTrue of the line; returns that.
    static bool SetFlag(const TText& line, uint32_t mask, uint32_t& flags);

private:
    // The "Defaults" key: the shared default entry of this name, if any.
    void CopyDefaults(TAsciiInFilter& in, int lineNumber);

    TText mControlName;
    TText mSoundName;
    TLibMap<uint32_t, TControlSettings*> mChildrenByID;
    TSettingsList mChildren;
    TControlSettings* mParent = nullptr;
    uint32_t mNameID = 0;
    TText mSourceFile;
    int mSourceLine = 0;
};
