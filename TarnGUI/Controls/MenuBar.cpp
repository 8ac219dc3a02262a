/*
 * Lays out a bar of entries and opens the panel whose place in mPanels equals the clicked entry's
 * index. Each new entry is put at the end of mExtent, which then grows by its size. An entry
 * passes clicks on its image or caption to the bar as clicks from itself, and the bar hands them
 * to BarClick. mSelectedEntry and mOpenPanel hold the open state, and CloseOpenMenuPanel clears
 * both before another entry is selected.
 */
#include "TarnGUI/Controls/MenuBar.h"

#include <algorithm>
#include <cmath>

#include "Middleware/TarnGraphics/Font.h"
#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnGUI/Controls/HeldResource.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/Settings/MenuSettings.h"
#include "TarnGUI/Framework/MouseState.h"

// --- TMenuBarItem ---

TMenuBarItem::~TMenuBarItem() {
    // Only entries created from text have a caption. It is taken out of the children before the
    // delete, so the child list keeps no dead pointer.
    if (!mCaption) return;
    RemoveControl(mCaption);
    delete mCaption;
}

void TMenuBarItem::Create(const TText& text, const TColour& colour, TFont* font, const TText& normalLook,
                          const TText& selectedLook) {
    mNormalLook = normalLook;
    mSelectedLook = selectedLook;
    mSelected = false;
    mImage.Initialize(this, mParentGC, "Image", true);
    // A second call reuses the caption made by the first.
    if (!mCaption) {
        mCaption = new TStatic;
        mCaption->Initialize(this, mParentGC, "Caption", true);
    }
    TVector2 size(0.0f, 0.0f);
    if (font) {
        const TUnicodeString wide(text);
        // The width leaves room for two spaces beside the text. A text 40 wide with spaces of 5
        // and a font 16 high gives 50 by 24; without a font the size stays 0 by 0.
        size = TVector2(static_cast<float>(font->TextWidth(wide.GetData()) + 2 * font->GetLetterWidth(u' ')),
                        static_cast<float>(font->GetFontHeight()) * 1.5f);
    }
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), size);
    mImage.UseSettings(kIconBank, mNormalLook, TText());
    mCaption->SetVerticalJustification(VJ_CentreLow);
    mCaption->Create(text, font, HJ_Centre, colour, size);
    SetHidden(false);
}

void TMenuBarItem::Create(const TText& normalLook, const TText& selectedLook) {
    mNormalLook = normalLook;
    mSelectedLook = selectedLook;
    mSelected = false;
    mImage.Initialize(this, mParentGC, "Image", true);
    // The look is applied before the size is read, because the entry takes its size from the
    // image.
    mImage.UseSettings(kIconBank, mNormalLook, TText());
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), mImage.GetSize());
    SetHidden(false);
}

void TMenuBarItem::SetSelected(bool selected) {
    // Nothing to do when the state is unchanged, so the image settings are not applied again.
    if (selected == mSelected) return;
    mSelected = selected;
    mImage.UseSettings(kIconBank, selected ? mSelectedLook : mNormalLook, TText());
}

bool TMenuBarItem::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiMouseClickMessage::Type) return TGuiElement::EventHandler(message);
    // The click is sent on with the entry as its source, because the bar recognises entries by
    // casting the sender.
    TGuiMouseClickMessage click(this, static_cast<TGuiMouseClickMessage*>(message)->GetMouseCoord());
    return mParent ? mParent->EventHandler(&click) : true;
}

// --- TMenuBar ---

TMenuBar::~TMenuBar() {
    // Panels leave the child list first, so the loop below deletes only what remains. A panel that
    // declines deletion here survives the bar and stays with its owner.
    for (TMenuPanel* panel : mPanels) {
        RemoveControl(panel);
        if (mParentGC) mParentGC->ClearControlDependencies(panel);
        if (panel->DeleteWhenMenuBarDeleted()) delete panel;
    }
    TChildren entries = mChildren;
    mChildren.clear();
    for (TControl* entry : entries) {
        if (mParentGC) mParentGC->ClearControlDependencies(entry);
        delete entry;
    }
    HoldResource<TFont>(mFont, nullptr);
}

void TMenuBar::SetFont(TFont* font) { HoldResource(mFont, font); }
void TMenuBar::SetFont(const TText& name) { HoldFontNamed(mFont, name.GetData()); }

TMenuPanel* TMenuBar::GetPanel(int index) const {
    return index >= 0 && index < static_cast<int>(mPanels.size()) ? mPanels[static_cast<size_t>(index)] : nullptr;
}

void TMenuBar::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* bar = dynamic_cast<TCSMenuBar*>(settings);
    if (!bar) return;
    // Font, colours and images are set before the entries are added, since AddEntry reads them
    // from the bar.
    SetFont(bar->mFontName);
    mTextColour = bar->mTextColour;
    mNormalBackImage = bar->mNormalBackImage;
    mSelectedBackImage = bar->mSelectedBackImage;
    mVertical = bar->mVerticalMenu;
    mTabPullOut = bar->mTabStylePullOut;
    mAlignPanels = bar->mAlignPanelsWithMenuBarItems;
    mFixedPanelPosition = bar->mPanelPositionGiven;
    mPanelPosition = bar->mPanelPosition;
    mExtent = TVector2(0.0f, 0.0f);
    for (const TCSMenuBarEntry& entry : bar->mEntries) {
        // An entry with text uses the bar's own two images; one without text brings its own pair.
        if (!entry.mText.IsEmpty())
            AddEntry(entry.mText);
        else
            AddEntry(entry.mNormalLook, entry.mSelectedLook);
    }
    AddMenuPanels(bar);
}

void TMenuBar::InsertPanel(TMenuPanel* panel) {
    mPanels.push_back(panel);
    // Passing false keeps Initialize from adding the panel, which is then put in front of the
    // entries by hand. The children therefore hold the panels in reverse order, while mPanels
    // keeps the order of adding that the entry indexes rely on.
    panel->Initialize(this, mParentGC, panel->GetControlName(), false);
    mChildren.insert(mChildren.begin(), panel);
    panel->SetHidden(true);
}

void TMenuBar::AddMenuPanels(TCSMenuBar* settings) {
    for (const TText& name : settings->mPanelNames) {
        auto* panel = new TMenuPanel;
        // The name has to be set first, because InsertPanel passes it on to Initialize.
        panel->SetControlName(name);
        InsertPanel(panel);
        // A panel's settings are looked up by the hash of its name; a panel without a block gets
        // the defaults.
        if (TControlSettings* block = settings->GetChild(TResource::StrToID(name))) {
            panel->ApplySettings(block);
        } else {
            TCSMenuPanel defaults;
            defaults.SetupDefaults(eCSMenuBar);
            panel->ApplySettings(&defaults);
        }
        // Hidden once more, in case the settings just applied have shown it.
        panel->SetHidden(true);
    }
}

// Null is ignored. Whether the bar deletes the panel later is the panel's own answer to
// DeleteWhenMenuBarDeleted.
void TMenuBar::AddMenuPanel(TMenuPanel* panel) {
    if (panel) InsertPanel(panel);
}

TMenuBarItem* TMenuBar::NewEntry() {
    auto* entry = new TMenuBarItem(mNextIndex++);
    entry->Initialize(this, mParentGC, "newentry", true);
    return entry;
}

TMenuBarItem* TMenuBar::AddEntry(const TText& text) {
    TMenuBarItem* entry = NewEntry();
    entry->Create(text, mTextColour, mFont, mNormalBackImage, mSelectedBackImage);
    CompleteAddEntry(entry);
    return entry;
}

TMenuBarItem* TMenuBar::AddEntry(const TText& normalLook, const TText& selectedLook) {
    TMenuBarItem* entry = NewEntry();
    entry->Create(normalLook, selectedLook);
    CompleteAddEntry(entry);
    return entry;
}

void TMenuBar::CompleteAddEntry(TMenuBarItem* entry) {
    // The entry must already have its size. On a horizontal bar, entries of 50 by 24 and 30 by 30
    // land at x 0 and 50, and mExtent ends at 80 by 30.
    const TVector2 size = entry->GetSize();
    if (mVertical) {
        entry->SetControlTrans(TVector2(0.0f, mExtent.y), TVector2(1.0f, 1.0f), true);
        mExtent = TVector2(std::max(mExtent.x, size.x), mExtent.y + size.y);
    } else {
        entry->SetControlTrans(TVector2(mExtent.x, 0.0f), TVector2(1.0f, 1.0f), true);
        mExtent = TVector2(mExtent.x + size.x, std::max(mExtent.y, size.y));
    }
}

bool TMenuBar::EventHandler(TGuiMessage* message) {
    TMouseState* mouse = GetMouseState();
    if (message->GetMessageID() == TGuiMouseClickMessage::Type && mouse && mouse->LeftButtonClick()) {
        auto* entry = dynamic_cast<TMenuBarItem*>(static_cast<TGuiElement*>(message->GetFrom()));
        if (entry && entry->GetElementType() == eMenuBarItem) {
            mouse->mVirtualMouseControl = this;
            mouse->mVirtualMouseButton = 0;
            BarClick(entry);
            return false;
        }
    }
    return TGuiElement::EventHandler(message);
}

void TMenuBar::BarClick(TMenuBarItem* entry) {
    if (!entry) return;
    // A click on the entry that is already selected closes its panel and selects nothing.
    if (entry->IsSelected()) {
        CloseOpenMenuPanel();
        return;
    }
    CloseOpenMenuPanel();
    mSelectedEntry = entry;
    entry->SetSelected(true);
    // An entry without a panel of its index opens nothing.
    mOpenPanel = GetPanel(entry->GetIndex());
    if (!mOpenPanel) return;
    // Read before the entry is pulled out, so its place along the bar is the original one.
    const TVector2 at = entry->GetControlTrans2D();
    TVector2 position;
    // A fixed position wins over the bar's direction. Otherwise the panel starts at the bar's far
    // edge, aligned with the entry if asked, with fractions dropped: an entry at x 50.7 puts it at
    // 50.
    if (mFixedPanelPosition)
        position = mPanelPosition;
    else if (mVertical)
        position = TVector2(mExtent.x, mAlignPanels ? std::trunc(at.y) : 0.0f);
    else
        position = TVector2(mAlignPanels ? std::trunc(at.x) : 0.0f, mExtent.y);
    mOpenPanel->SetControlTrans(position, TVector2(1.0f, 1.0f), true);
    // The entry moves to the panel's far edge and overlaps it by half its own size. On a
    // horizontal bar, a panel at y 24 and 100 high with an entry 24 high puts the entry at y 112.
    if (mTabPullOut) {
        const TVector2 panelSize = mOpenPanel->GetSize();
        const TVector2 entrySize = entry->GetSize();
        if (mVertical)
            entry->SetControlTrans(TVector2(position.x + panelSize.x - entrySize.x * 0.5f, at.y), true);
        else
            entry->SetControlTrans(TVector2(at.x, position.y + panelSize.y - entrySize.y * 0.5f), true);
    }
    // The panel is told while still hidden but already in place, so changes it makes are not seen
    // half done.
    mOpenPanel->AboutToBeDisplayed();
    mOpenPanel->SetHidden(false);
}

void TMenuBar::CloseOpenMenuPanel() {
    if (!mSelectedEntry) return;
    mSelectedEntry->SetSelected(false);
    if (mTabPullOut) {
        // Undoes the pull-out: the coordinate across the bar returns to 0, where CompleteAddEntry
        // put it, and the one along the bar is kept.
        const TVector2 at = mSelectedEntry->GetControlTrans2D();
        mSelectedEntry->SetControlTrans(mVertical ? TVector2(0.0f, at.y) : TVector2(at.x, 0.0f), true);
    }
    // The selected entry may have had no panel, so there may be nothing to hide.
    if (mOpenPanel) mOpenPanel->SetHidden(true);
    mOpenPanel = nullptr;
    mSelectedEntry = nullptr;
}
