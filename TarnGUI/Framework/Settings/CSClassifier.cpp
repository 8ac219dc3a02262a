/*
 * Translates between control type values and their names, and creates the settings record or the
 * control that belongs to a type. A name found in text can be turned into a type by GetCSType, and
 * that type then selects the matching classes in CreateSettings and CreateControl. The name table
 * and both switches describe the same set of types, so a new type needs an entry in each of them.
 * Nothing is kept between calls; the table is constant.
 */
#include "TarnGUI/Framework/Settings/CSClassifier.h"

#include <cstring>

#include "TarnGUI/Controls/Border.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/CheckBox.h"
#include "TarnGUI/Controls/ColourPicker.h"
#include "TarnGUI/Controls/ComboBox.h"
#include "TarnGUI/Controls/Collapser.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/DialogManager.h"
#include "TarnGUI/Controls/FileSelector.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/LineGraph.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/Menu.h"
#include "TarnGUI/Controls/MenuBar.h"
#include "TarnGUI/Controls/NumberField.h"
#include "TarnGUI/Controls/ScrollBar.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Controls/TrackBar.h"
#include "TarnGUI/Framework/Settings/BorderSettings.h"
#include "TarnGUI/Framework/Settings/ButtonSettings.h"
#include "TarnGUI/Framework/Settings/CheckBoxSettings.h"
#include "TarnGUI/Framework/Settings/CollapserSettings.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"
#include "TarnGUI/Framework/Settings/IconSettings.h"
#include "TarnGUI/Framework/Settings/ListBoxSettings.h"
#include "TarnGUI/Framework/Settings/MenuSettings.h"
#include "TarnGUI/Framework/Settings/ScrollBarSettings.h"
#include "TarnGUI/Framework/Settings/TrackBarSettings.h"
#include "TarnGUI/Framework/Settings/RadioGroupSettings.h"
#include "TarnGUI/Framework/Settings/DialogSettings.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"
#include "TarnGUI/Framework/Settings/ValueControlSettings.h"

// Indexed by TCSType, so the order must follow the enumeration exactly; swapping two names would
// make text select the wrong classes. A surplus name does not compile, but a missing one leaves a
// null pointer at the end, which GetCSType would hand to strcmp. Renaming an entry means the old
// name is no longer recognised.
const char* const TCSClassifier::TypeNames[eCSNumTypes] = {
    "SimpleIcon", "AutoCollapser", "Border",        "BorderRegion", "Button",       "CheckBox",     "Collapser",
    "ComboBox",   "Dialog",        "DialogManager", "Icon",         "ListBox",      "Menu",         "NumberField",
    "RadioGroup", "VertScroll",    "HorizScroll",   "Static",       "TextEdit",     "TrackBar",     "UVTrackBar",
    "LineGraph",  "MenuBar",       "MenuPanel",     "SimpleButton", "FileSelector", "ColourPicker", "Control",
};

TCSClassifier::TText TCSClassifier::GetTypeName(TCSType type) {
    // The value is used as an array index, so both ends are checked; a type outside the table
    // gives an empty text.
    if (type < 0 || type >= eCSNumTypes) return TText();
    return TText(TypeNames[type]);
}

TCSType TCSClassifier::GetCSType(const char* name) {
    // Null is answered here because strcmp must not be given a null pointer.
    if (!name) return eCSUnknown;
    // Compares whole names and respects case: "Border" does not match "BorderRegion", and "border"
    // gives eCSUnknown. The position of the match is itself the type.
    for (int i = 0; i < eCSNumTypes; ++i)
        if (std::strcmp(name, TypeNames[i]) == 0) return static_cast<TCSType>(i);
    return eCSUnknown;
}

TControlSettings* TCSClassifier::CreateSettings(TCSType type) {
    // The new record has only its initial field values. SetupDefaults is not called here, and the
    // caller has to do so before reading lines into it. The record comes from new and belongs to
    // the caller.
    switch (type) {
    case eCSSimpleIcon: return new TCSSimpleIcon;
    case eCSAutoCollapser: return new TCSAutoCollapser;
    case eCSBorder: return new TCSBorder;
    case eCSBorderRegion: return new TCSBorderRegion;
    case eCSButton: return new TCSButton;
    case eCSCheckBox: return new TCSCheckBox;
    case eCSCollapser: return new TCSCollapser;
    case eCSIcon: return new TCSIcon;
    case eCSRadioGroup: return new TCSRadioGroup;
    case eCSSimpleButton: return new TCSSimpleButton;
    case eCSStatic: return new TCSStatic;
    case eCSTextEdit: return new TCSTextEdit;
    case eCSDialog: return new TCSDialog;
    case eCSDialogManager: return new TCSDialogManager;
    case eCSFileSelector: return new TCSFileSelector;
    case eCSColourPicker: return new TCSColourPicker;
    case eCSNumberField: return new TCSNumberField;
    case eCSLineGraph: return new TCSLineGraph;
    case eCSComboBox: return new TCSComboBox;
    case eCSListBox: return new TCSListBox;
    case eCSMenu: return new TCSMenu;
    case eCSVertScroll: return new TCSVertScroll;
    case eCSHorizScroll: return new TCSHorizScroll;
    // The UV track bar keeps the plain track bar's settings.
    case eCSTrackBar:
    case eCSUVTrackBar: return new TCSTrackBar;
    case eCSMenuBar: return new TCSMenuBar;
    case eCSMenuPanel: return new TCSMenuPanel;
    // The plain base record, for a control with no settings class of its own.
    case eCSControl: return new TControlSettings;
    // Reached by a type without a case, so the caller must test for null before using the result.
    default: return nullptr;
    }
}

// Every type of the table has its control class.
TControl* TCSClassifier::CreateControl(TCSType type) {
    // The new control is likewise handed over to the caller, and no settings are attached to it
    // here. The class chosen should fit the record CreateSettings makes for the same type, since
    // the settings classes cast to their own type without a check when copying.
    switch (type) {
    case eCSSimpleIcon: return new TSimpleIcon;
    case eCSAutoCollapser: return new TAutoCollapser;
    case eCSBorder: return new TBorder;
    case eCSBorderRegion: return new TBorderRegion;
    case eCSButton: return new TButton;
    case eCSCheckBox: return new TCheckBox;
    case eCSCollapser: return new TCollapser;
    case eCSDialog: return new TDialog;
    case eCSDialogManager: return new TDialogManager;
    case eCSComboBox: return new TComboBox;
    case eCSIcon: return new TIcon;
    case eCSListBox: return new TListBox;
    case eCSRadioGroup: return new TRadioGroup;
    case eCSVertScroll: return new TVertScroll;
    case eCSHorizScroll: return new THorizScroll;
    case eCSStatic: return new TStatic;
    case eCSTextEdit: return new TTextEdit;
    case eCSFileSelector: return new TFileSelector;
    case eCSSimpleButton: return new TSimpleButton;
    case eCSNumberField: return new TNumberField;
    case eCSMenu: return new TMenu;
    case eCSMenuBar: return new TMenuBar;
    case eCSMenuPanel: return new TMenuPanel;
    case eCSTrackBar: return new TTrackBar;
    // A class of its own here, although CreateSettings gives both track bars the same kind of
    // record.
    case eCSUVTrackBar: return new TUVTrackBar;
    case eCSLineGraph: return new TLineGraph;
    case eCSColourPicker: return new TColourPicker;
    case eCSControl: return new TControl;
    // Null for a type without a case, as in CreateSettings, so a failed name lookup has to be
    // caught by the caller.
    default: return nullptr;
    }
}
