/*
 * Shows glossary pages beside a contents list, and turns clicks, keys and hyperlinks into page
 * changes. NavigateTo records a page in a ring of recent pages and then calls ShowEntry; the back
 * and forward buttons move within the ring and call ShowEntry directly. ShowEntry loads the page,
 * marks its entry visited and sets mDirty, and the next Update rebuilds the contents from the
 * manager's tables. The selected entry and the categories are pointers into those tables, so the
 * tables must not grow while the dialog holds them.
 */
#include "DravexGame/GUI/Dialogs/GlossaryDialog.h"

#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/NameHash.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Controls/ListEntry.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <string>

TCVar<TPackColour> Glossary_ColourActive("Glossary_ColourActive", "Colour of the active entry in the glossary index.",
                                         TPackColour(255, 255, 255, 255));
TCVar<TPackColour> Glossary_ColourNew("Glossary_ColourNew", "Colour of a glossary index entry that's not been visited.",
                                      TPackColour(255, 255, 0, 255));
TCVar<TPackColour> Glossary_ColourVisited("Glossary_ColourVisited",
                                          "Colour of a glossary index entry that's been visited.",
                                          TPackColour(210, 210, 0, 255));

namespace {

// The page resource of an entry ID, with a reference the caller releases;
// null when there is none.
TXMLFile* LoadPage(uint32_t id) {
    TResource* resource = GetResourceManager().GetResource(id, 0, nullptr, "<glossary page>");
    auto* page = dynamic_cast<TXMLFile*>(resource);
    // A resource of another type is released here, because the caller gets null and could not
    // release it.
    if (!page && resource) resource->ReleaseRef();
    return page;
}

} // namespace

TGlossaryDialog::~TGlossaryDialog() {
    TControl* parts[] = {&mPlayVideo,  &mGoToVideos, &mHistForward, &mHistBack, &mContentsDown,
                         &mContentsUp, &mClose,      &mEntry,       &mList};
    // The controls are members and die before the base class does, so they are detached first;
    // otherwise the dialog would still list destroyed controls.
    for (TControl* part : parts) RemoveControl(part);
}

void TGlossaryDialog::Bind(TControl& control, const char* name) {
    control.Initialize(this, mParentGC, TText(name), true);
}

void TGlossaryDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mList, "GlossaryList");
    Bind(mEntry, "Entry");
    Bind(mClose, "m_close");
    Bind(mContentsUp, "m_contentsUp");
    Bind(mContentsDown, "m_contentsDown");
    Bind(mHistBack, "m_histBack");
    Bind(mHistForward, "m_histForward");
    Bind(mGoToVideos, "m_goToVideos");
    Bind(mPlayVideo, "m_playVideo");
    UseSettings(TText("Glossary.csb"), TText("GlossaryDialog"), TText());
    // Out of sight until the "Glossary" mode slides it in.
    SetHidden(true);
}

void TGlossaryDialog::SetHidden(bool hidden) {
    SlidingDialog::SetHidden(hidden);
    // Reset on showing as well as on hiding, so ScrollContents counts from the top row again.
    mContentsRow = 0;
}

void TGlossaryDialog::Update() {
    SlidingDialog::Update();
    // Rebuilding waits for the next update, so a click on a row does not clear the list while that
    // row's message is still being handled. Several changes before an update cost one rebuild.
    if (!mDirty) return;
    RebuildContents();
    mDirty = false;
}

// --- History ---

int32_t TGlossaryDialog::GetHistoryLength() const {
    if (mHistCurrent < 0) return 0;
    // Equal ends mean a full ring here, as the empty one has already returned. Otherwise the
    // difference wraps: first 3 and end 1 give (1 - 3 + 10) % 10 = 8 pages.
    return mHistEnd == mHistFirst ? kHistorySize : (mHistEnd - mHistFirst + kHistorySize) % kHistorySize;
}

int32_t TGlossaryDialog::GetHistoryStep() const {
    // Counted from the oldest page, not from slot 0: first 8 and current 1 give step 3, the fourth
    // page kept.
    return mHistCurrent < 0 ? -1 : (mHistCurrent - mHistFirst + kHistorySize) % kHistorySize;
}

void TGlossaryDialog::NavigateTo(uint32_t id, bool reset) {
    if (reset) {
        mHistFirst = mHistEnd = 0;
        // -1 marks the empty ring, and the increment below turns it into slot 0 for the first
        // page.
        mHistCurrent = -1;
    }
    if (mHistFirst == mHistEnd || mHistCurrent < 0 || mHistory[mHistCurrent] != id) {
        const int32_t old = mHistCurrent;
        mHistCurrent = (mHistCurrent + 1) % kHistorySize;
        mHistory[mHistCurrent] = id;
        // When the ring is full, the new page takes the oldest one's slot and the start moves on:
        // after slots 0 to 9 are used, the eleventh page goes into slot 0 and the first becomes 1.
        // The test of old keeps the very first page, which also lands on mHistFirst, from moving
        // the start.
        if (old != -1 && mHistCurrent == mHistFirst) mHistFirst = (mHistFirst + 1) % kHistorySize;
        // The end always follows the new page, which drops the pages ahead of it. With A, B, C in
        // slots 0 to 2 and A current, going to D writes slot 1 and sets the end to 2, so C can no
        // longer be reached.
        mHistEnd = (mHistCurrent + 1) % kHistorySize;
    }
    ShowEntry(id);
}

void TGlossaryDialog::ShowEntry(uint32_t id) {
    // Null for an ID that has no page entry in the table. Its page can still be shown, but no
    // entry is then active in the contents, and the categories stay as they were.
    mSelectedEntry = mManager.FindEntry(id);
    ShowPage(id);
    if (mSelectedEntry) {
        // This also makes the entry and its category known, so a locked page reached through a
        // hyperlink appears in the contents from then on.
        mSelectedEntry->SetVisited(true);
        mSelectedCategory = mExpandedCategory = mSelectedEntry->mCategory;
        mPlayVideo.SetHidden(!mManager.FindVideoEntry(id));
        PlacePlayButton();
    }
    RefreshHistoryButtons();
    mDirty = true;
}

void TGlossaryDialog::ShowPage(uint32_t id) {
    TXMLFile* page = LoadPage(id);
    // If the page cannot be loaded, the text shown before stays.
    if (!page) return;
    mEntry.SetPage(page, page->GetRootTag());
    page->ReleaseRef();
}

void TGlossaryDialog::PlacePlayButton() {
    TChildren* children = mEntry.GetChildren();
    if (children->empty()) return;
    TControl* first = children->front();
    const TVector2 entry = mEntry.GetControlTrans2D();
    const TVector2 child = first->GetControlTrans2D();
    // Sets the button 10 to the right of the page's first element and 10 above its top. The
    // element's position is relative to mEntry, so the two are added: entry (100, 50), child (5,
    // 20) and width 200 give (315, 60). ShowEntry calls this after ShowPage because it measures
    // the new page.
    mPlayVideo.SetControlTrans(TVector2(entry.x + child.x + first->GetSize().x + 10.0f, entry.y + child.y - 10.0f),
                               true);
}

void TGlossaryDialog::RefreshHistoryButtons() {
    mHistBack.SetVisibleState(TSimpleButton::Normal);
    mHistForward.SetVisibleState(TSimpleButton::Normal);
    // Back stops at the oldest page, and forward stops when the next slot is the end. With first
    // 0, end 3 and current 1, both are enabled; at current 2 only back is.
    mHistBack.SetEnabled(mHistCurrent != mHistFirst);
    mHistForward.SetEnabled((mHistCurrent + 1) % kHistorySize != mHistEnd);
}

// --- Contents ---

void TGlossaryDialog::AddRow(const char* text, intptr_t row, TPackColour colour) {
    mList.SetTextColour(TColour(colour));
    TText cell(text);
    // The row number is stored in the pointer itself, not as an address. EventHandler casts it
    // back and gives it to HandleRowSelected.
    if (TListEntry* entry = mList.AddRow(1, &cell)) entry->SetUserData(reinterpret_cast<void*>(row));
}

void TGlossaryDialog::RebuildContents() {
    mGoToVideos.SetEnabled(mManager.HasHintVideos());
    mList.Clear();
    const auto& categories = mManager.GetCategories();
    const auto& entries = mManager.GetEntries();
    for (size_t c = 0; c < categories.size(); ++c) {
        const TGlossaryCategory& category = categories[c];
        if (!category.mKnown) continue;
        // A category is either active, when it holds the last selected entry, or drawn in the
        // "new" colour; the visited colour is used for entries only.
        AddRow(category.mName, CategoryRow(int32_t(c)),
               &category == mSelectedCategory ? Glossary_ColourActive : Glossary_ColourNew);
        if (&category != mExpandedCategory) continue;
        TFont* previous = mList.GetFont();
        // The extra reference keeps the list's font alive while the small one replaces it, so that
        // it can be put back after the entries.
        if (previous) previous->AcquireRef();
        mList.SetFont(TText("sansserif_smallest.fnt"));
        for (int32_t index : category.mEntries) {
            const TGlossaryEntry& entry = entries[size_t(index)];
            if (!entry.mKnown) continue;
            const TPackColour colour = &entry == mSelectedEntry ? Glossary_ColourActive
                                       : entry.mVisited         ? Glossary_ColourVisited
                                                                : Glossary_ColourNew;
            // The row carries the entry's index in the manager's whole table, not its place in the
            // category, so a click can look it up directly.
            AddRow(("- " + std::string(entry.mTitle.GetData())).c_str(), EntryRow(index), colour);
        }
        mList.SetFont(previous);
        if (previous) previous->ReleaseRef();
    }
    // Done last, since the rows just added decide whether the list can scroll.
    RefreshScrollButtons();
}

void TGlossaryDialog::RefreshScrollButtons() {
    const bool up = !mList.IsAtTop(), down = !mList.IsAtBottom();
    mContentsUp.SetEnabled(up);
    mContentsUp.SetHidden(!up);
    mContentsDown.SetEnabled(down);
    mContentsDown.SetHidden(!down);
}

void TGlossaryDialog::ScrollContents(int32_t step) {
    // The row is not limited here; RefreshScrollButtons hides and disables each button once its
    // end of the list is reached.
    mContentsRow += step;
    TVector2 position(0.0f, mList.GetRowCoord(mContentsRow));
    mList.SetScrollPosition(position);
    RefreshScrollButtons();
}

void TGlossaryDialog::HandleRowSelected(intptr_t row) {
    // Undoes CategoryRow and EntryRow: row 7 is odd and means category 3, while row 6 means entry
    // 3.
    const size_t index = size_t(row / 2);
    if (row % 2 == 1) {
        // The manager hands out its table as const, but mExpandedCategory is a plain pointer.
        // Clicking the category that is already expanded folds it up.
        auto& categories = const_cast<TLibVector<TGlossaryCategory>&>(mManager.GetCategories());
        if (index < categories.size())
            mExpandedCategory = mExpandedCategory == &categories[index] ? nullptr : &categories[index];
    } else if (index < mManager.GetEntries().size()) {
        NavigateTo(mManager.GetEntries()[index].mID, false);
    }
    mDirty = true;
}

// --- Messages ---

bool TGlossaryDialog::HandleButton(TControl* source) {
    // Returns true only for a source that is none of the dialog's buttons, null included, and
    // EventHandler then passes the message to the base class.
    if (source == &mClose) {
        mManager.Close();
    } else if (source == &mContentsUp) {
        ScrollContents(-1);
    } else if (source == &mContentsDown) {
        ScrollContents(1);
    } else if (source == &mHistBack) {
        // Steps back around the ring, from slot 0 to slot 9. Nothing here checks for the oldest
        // page; that rests on RefreshHistoryButtons having disabled the button there.
        mHistCurrent = mHistCurrent == 0 ? kHistorySize - 1 : mHistCurrent - 1;
        ShowEntry(mHistory[mHistCurrent]);
    } else if (source == &mHistForward) {
        mHistCurrent = (mHistCurrent + 1) % kHistorySize;
        ShowEntry(mHistory[mHistCurrent]);
    } else if (source == &mPlayVideo) {
        if (TGlossaryEntry* video = mSelectedEntry ? mManager.FindVideoEntry(mSelectedEntry->mID) : nullptr)
            mManager.ShowHintVideos(video->mID);
    } else if (source == &mGoToVideos) {
        mManager.ShowHintVideos(0);
    } else {
        return true;
    }
    return false;
}

bool TGlossaryDialog::HandleKey(int key) {
    const int selected = mList.GetSelectedRow();
    if (key == KEY_ESCAPE)
        mManager.Close();
    else if (key == KEY_UP && selected > 0)
        mList.SelectRow(selected - 1);
    else if (key == KEY_DOWN && selected + 1 < mList.GetNumRows())
        mList.SelectRow(selected + 1);
    // Every key counts as handled, and EventHandler returns this result without calling the base
    // class. With nothing selected (-1), down picks row 0 and up does nothing.
    return false;
}

bool TGlossaryDialog::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiListRowMessage::Type: {
        auto* row = static_cast<TGuiListRowMessage*>(message);
        if (row->GetList() == &mList && !row->IsDoubleClick())
            if (auto* entry = dynamic_cast<TListEntry*>(mList.GetRow(row->GetRow())))
                HandleRowSelected(reinterpret_cast<intptr_t>(entry->GetUserData()));
        break;
    }
    case TGuiButtonClickMessage::Type:
        if (!HandleButton(dynamic_cast<TControl*>(message->GetFrom()))) return false;
        break;
    case TGuiKeyMessage::Type: return HandleKey(static_cast<TGuiKeyMessage*>(message)->GetKeyPressed());
    case TGuiHyperlinkMessage::Type:
        // A link target is hashed just as the table's page names are, so it names a page directly
        // and does not go through the manager's event links.
        if (const TString* target = HyperlinkTarget(message)) NavigateTo(TResource::StrToID(target->GetData()), false);
        return false;
    default: break;
    }
    return TDialog::EventHandler(message);
}

// --- Event buttons ---

void TEventGlossaryButton::UpdateIcon() {
    mIcon.SetHidden(true);
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), mForcedSize);
    PerformClip();
}

TControl* TEventGlossaryButton::GetPointOver(TVector2& point) {
    if (!IsVisible() || mMarkedForDeletion) return nullptr;
    // Only the clip rectangle is tested, and the icon is reported as the control hit even though
    // UpdateIcon has hidden it.
    return mWorldClipRegion.IntersectI(point) ? &mIcon : nullptr;
}

bool TEventGlossaryButton::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiButtonClickMessage::Type) return TSimpleButton::EventHandler(message);
    if (mEvent.mID != 0)
        if (TGlossaryManager* manager = GetGlossaryManager())
            if (manager->UnlockEntry(mEvent.mID, false) != 1) manager->OpenEntry(mEvent.mID);
    return false;
}

// --- The mode ---

uint32_t TGlossaryUIState::GetStateID() const {
    static const uint32_t id = StrToID("Glossary");
    return id;
}

void TGlossaryUIState::Enter(int code) {
    // The dialog is fetched again on each entry and set before the base class enters, because the
    // state object outlives any one manager.
    if (TGlossaryManager* manager = GetGlossaryManager()) SetDialog(manager->GetDialog());
    TDialogUIState::Enter(code);
    TraceScreenMode("Glossary", true, code);
}

void TGlossaryUIState::Exit(int code) {
    TDialogUIState::Exit(code);
    TraceScreenMode("Glossary", false, code);
}

TGlossaryUIState& GetGlossaryUIState() {
    // One shared object, made at first use. OpenEntry puts its address on the controller's state
    // stack, so it has to outlast the call.
    static TGlossaryUIState state;
    return state;
}
