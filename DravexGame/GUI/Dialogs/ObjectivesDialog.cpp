/*
 * Shows the local player's objectives as a tree of rows on two tabs and keeps it in step with the
 * objective list. Refresh decides whether both lists start over, then RefreshTab matches the
 * top-level rows by ID and passes the list down: level 0 rows rebuild their level 1 rows, which
 * rebuild their level 2 pictures. Sizes travel back up, since a parent places its children by the
 * width or height they report and then fits itself. Embedded controls come first among a row's
 * children and generated ones follow, which is why child indices start at kOwnControls.
 */
#include "DravexGame/GUI/Dialogs/ObjectivesDialog.h"

#include "DravexGame/GUI/ScreenStates.h"

#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/Objectives.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>

namespace {

// Not owned. It is null until a dialog is set and again once that dialog is destroyed, so the
// console command tests it before use.
ObjectivesDialog* g_objectivesDialog = nullptr;

// The static is built on the first call, so it does not depend on the order in which global
// objects are constructed.
const TEventID& ExpandedObjectiveEvent() {
    static const TEventID event("EVENT_UI_EXPANDED_OBJECTIVE");
    return event;
}

// Returns a pointer into the list's own storage, which moves as the list grows, so use it at once
// and do not keep it. Null when no objective has the ID.
const TObjective* FindObjective(const TObjectiveList& list, uint32_t id) {
    for (const TObjective& objective : list.GetObjectives())
        if (objective.mID == id) return &objective;
    return nullptr;
}

// The result is in the parent's coordinates, so only the bottoms of siblings can be compared.
float Bottom(TControl& control) { return control.GetControlTrans().y + control.GetSize().y; }

// The incremental walk shared by every level: the objectives that pass the
// filter, in list order, matched against the children from `first` on by
// ID. A child whose ID differs is deleted and the same objective compared
// with the next; a missing child is made. `visit` gets each matched or new
// child; children past the last match are deleted.
template <class TEntry, class TFilter, class TMake, class TVisit>
void MatchChildren(TControlGroup& group, size_t first, const TObjectiveList& list, TFilter filter, TMake make,
                   TVisit visit) {
    TGuiElement::TChildren& children = *group.GetChildren();
    size_t r = first;
    // The pointer leaves the vector before the delete, so the list never holds a dead child.
    // Everything behind it moves down one place, which is why callers do not advance r afterwards.
    auto remove = [&](size_t at) {
        TControl* child = children[at];
        children.erase(children.begin() + ptrdiff_t(at));
        child->SetParent(nullptr);
        delete child;
    };
    // With children 5, 7, 9 and objectives 5, 9, 12, child 5 matches, 7 is deleted, 9 matches and
    // 12 is made. An objective inserted between 5 and 9 would instead delete 9 and make both anew,
    // because the walk does not look ahead.
    for (const TObjective& objective : list.GetObjectives()) {
        if (!filter(objective)) continue;
        TEntry* entry = nullptr;
        while (r < children.size()) {
            auto* candidate = static_cast<TEntry*>(children[r]);
            if (candidate->GetObjectiveID() == objective.mID) {
                entry = candidate;
                break;
            }
            remove(r);
        }
        // With no match the loop has deleted everything from r on, so r equals the child count.
        // make has to append exactly one child, which then sits at r and keeps the child order
        // equal to the list order.
        if (!entry) entry = make(objective);
        visit(*entry, objective);
        ++r;
    }
    while (children.size() > r) remove(children.size() - 1);
}

} // namespace

// The dialog must not be deleted through this pointer. Its destructor clears the pointer only if
// it still refers to that dialog, so setting a new dialog before the old one dies is fine.
void SetObjectivesDialog(ObjectivesDialog* dialog) { g_objectivesDialog = dialog; }
ObjectivesDialog* GetObjectivesDialog() { return g_objectivesDialog; }

// --- Rows ---

TObjectiveEntry::~TObjectiveEntry() {
    // The controls are members and die before the base class does, so they are taken off the child
    // list first. The other destructors here follow the same rule.
    RemoveControl(&mIcon);
    RemoveControl(&mDescription);
}

// These two controls are always added first. Together with what the derived class adds they make
// up kOwnControls, so a control added here or there has to be counted in that constant too.
void TObjectiveEntry::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControlGroup::Initialize(parent, controller, name, addToParent);
    mDescription.Initialize(this, controller, TText("m_description"), true);
    mIcon.Initialize(this, controller, TText("m_icon"), true);
}

void TObjectiveEntry::SetObjective(const TObjective& objective) {
    mID = objective.mID;
    float width = GetSize().x;
    // The row reaches from its own left edge to the parent's right edge: at x 20 in a parent 400
    // wide it becomes 380 wide. The row therefore needs its parent before this call; without one
    // it keeps its width.
    if (TGuiElement* parent = GetParent()) width = parent->GetSize().x - GetControlTrans().x;
    SetSize(TVector2(width, GetSize().y));
    mText = objective.GetText();
    // An empty text may have no data, and the pointer arithmetic below needs a real string.
    const char* text = mText.GetData() ? mText.GetData() : "";
    mDescription.AddText(text, text + mText.GetLength(), -1);
}

float TObjectiveEntry::TextBottom() { return std::max(Bottom(mIcon), Bottom(mDescription)); }

TObjectiveEntryLevel2::~TObjectiveEntryLevel2() { RemoveControl(&mPic); }

void TObjectiveEntryLevel2::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TControlGroup::Initialize(parent, controller, name, addToParent);
    mPic.Initialize(this, controller, TText("m_pic"), true);
    UseSettings(TText("objectives.csb"), TText("Level2ObjectiveEntry"), TText());
}

void TObjectiveEntryLevel2::SetObjective(const TObjective& objective) {
    mID = objective.mID;
    // The picture is chosen by the objective's ID, and the pressed state shows completion. This
    // runs on every rebuild, for matched entries as well as new ones.
    TString images = GetObjectiveLinkOrMissing(objective.mID);
    mPic.SetImages(TText(images.GetData()));
    mPic.SetPressed(objective.mStatus == ObjectiveCompleted);
    // The level 1 row reads this size to place the next picture and to find its own height.
    SetSize(mPic.GetSize());
}

TObjectiveEntryLevel1::~TObjectiveEntryLevel1() { RemoveControl(&mBullet); }

void TObjectiveEntryLevel1::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TObjectiveEntry::Initialize(parent, controller, name, addToParent);
    mBullet.Initialize(this, controller, TText("m_Bullet"), true);
    UseSettings(TText("objectives.csb"), TText("Level1ObjectiveEntry"), TText());
}

// The index counts generated entries only, skipping the embedded controls. The cast holds because
// RebuildChildren puts nothing but level 2 entries behind them. Null when the index is past the
// end.
TObjectiveEntryLevel2* TObjectiveEntryLevel1::GetChildEntry(size_t index) {
    size_t at = kOwnControls + index;
    return at < mChildren.size() ? static_cast<TObjectiveEntryLevel2*>(mChildren[at]) : nullptr;
}

void TObjectiveEntryLevel1::RebuildChildren(const TObjectiveList& list) {
    // The pictures stand in one line directly below the text or icon, whichever reaches lower.
    const float top = TextBottom();
    float x = 0.0f;
    // Starting from the present height means that the row can grow here but does not shrink. With
    // top at 30 and a row 35 high, a picture 40 high gives 70.
    float bottom = GetSize().y;
    MatchChildren<TObjectiveEntryLevel2>(
        *this, kOwnControls, list, [&](const TObjective& o) { return o.mParentID == mID; },
        [&](const TObjective&) {
            auto* entry = new TObjectiveEntryLevel2;
            entry->Initialize(this, mParentGC, TText("L2ObjectiveEntry"), true);
            return entry;
        },
        [&](TObjectiveEntryLevel2& entry, const TObjective& objective) {
            // The size is only valid after SetObjective, so this comes before x and bottom are
            // advanced. Two pictures 32 wide land at x 0 and 32.
            entry.SetObjective(objective);
            entry.SetControlTrans(TVector2(x, top), true);
            x += entry.GetSize().x;
            bottom = std::max(bottom, top + entry.GetSize().y);
        });
    SetSize(TVector2(GetSize().x, bottom));
}

TObjectiveEntryLevel0::~TObjectiveEntryLevel0() {
    RemoveControl(&mDetailedDesc);
    RemoveControl(&mExpand);
    RemoveControl(&mBottomLine);
}

void TObjectiveEntryLevel0::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TObjectiveEntry::Initialize(parent, controller, name, addToParent);
    mBottomLine.Initialize(this, controller, TText("m_bottomLine"), true);
    mExpand.Initialize(this, controller, TText("m_expand"), true);
    mDetailedDesc.Initialize(this, controller, TText("m_detailedDesc"), true);
    UseSettings(TText("objectives.csb"), TText("Level0ObjectiveEntry"), TText());
}

TObjectiveEntryLevel1* TObjectiveEntryLevel0::GetChildEntry(size_t index) {
    size_t at = kOwnControls + index;
    return at < mChildren.size() ? static_cast<TObjectiveEntryLevel1*>(mChildren[at]) : nullptr;
}

void TObjectiveEntryLevel0::LoadDetailedDescription() {
    // Needs the text already in place, so SetObjective has to run first. The expand button counts
    // as well, since it may reach lower than the text.
    const float top = std::max(TextBottom(), Bottom(mExpand)) + 10.0f;
    mDetailedDesc.SetControlTrans(TVector2(mDetailedDesc.GetControlTrans().x, top), true);
    TString name = GetObjectiveLinkFile(mID);
    TResource* resource = GetResourceManager().GetResource(name.GetData(), 0);
    // A missing resource and one of another type both give null here, and the description then
    // keeps its size. The resource is released below in either case.
    auto* page = dynamic_cast<TXMLFile*>(resource);
    if (page) {
        mDetailedDesc.SetPage(page, page->GetRootTag());
        // The height is asked for after SetPage, so that it is that of the new page.
        // RebuildChildren places the sub-objectives below this bottom edge.
        mDetailedDesc.SetSize(TVector2(mDetailedDesc.GetSize().x, mDetailedDesc.GetHeight()));
    }
    if (resource) resource->ReleaseRef();
}

void TObjectiveEntryLevel0::RebuildChildren(const TObjectiveList& list) {
    // Sub-objectives start 10 below the detail page, so LoadDetailedDescription has to run before
    // the first rebuild.
    float y = Bottom(mDetailedDesc) + 10.0f;
    MatchChildren<TObjectiveEntryLevel1>(
        *this, kOwnControls, list, [&](const TObjective& o) { return o.mParentID == mID; },
        [&](const TObjective& objective) {
            auto* entry = new TObjectiveEntryLevel1;
            entry->Initialize(this, mParentGC, TText("L1ObjectiveEntry"), true);
            // The text is set only when the row is made; a matched row has just its icon, position
            // and children updated below.
            entry->SetObjective(objective);
            return entry;
        },
        [&](TObjectiveEntryLevel1& entry, const TObjective& objective) {
            entry.GetIcon().SetPressed(objective.mStatus == ObjectiveCompleted);
            entry.SetControlTrans(TVector2(entry.GetControlTrans().x, y), true);
            // The row's height is final only after its pictures are placed, so this precedes the
            // advance of y. With the page ending at 120, a first row 40 high sits at 130 and the
            // next at 180.
            entry.RebuildChildren(list);
            y += entry.GetSize().y + 10.0f;
        });
    // The row may have been the last one at the previous refresh, with its line hidden. RefreshTab
    // hides the line of the new last row afterwards.
    mBottomLine.SetHidden(false);
    if (const TObjective* own = FindObjective(list, mID)) mIcon.SetPressed(own->mStatus == ObjectiveCompleted);
    Resize();
}

void TObjectiveEntryLevel0::Resize() {
    float height = 0.0f;
    if (mExpanded) {
        // The bottom line is left out because its position is derived from this height. Counting
        // it would make the row grow by the line's height on each call: content of 200 and a line
        // of 4 give 204, then 208.
        for (size_t i = 0; i < mChildren.size(); ++i)
            if (mChildren[i] != &mBottomLine) height = std::max(height, Bottom(*mChildren[i]));
    } else {
        height = std::max(TextBottom(), Bottom(mExpand));
    }
    if (!mBottomLine.IsHidden()) {
        // The line goes below the content and adds its own height; a hidden line takes no space.
        mBottomLine.SetControlTrans(TVector2(mBottomLine.GetControlTrans().x, height), true);
        height += mBottomLine.GetSize().y;
    }
    SetSize(TVector2(GetSize().x, height));
    mExpand.SetPressed(mExpanded);
    mDetailedDesc.SetHidden(!mExpanded);
    for (size_t i = kOwnControls; i < mChildren.size(); ++i) mChildren[i]->SetHidden(!mExpanded);
    // A row's parent is the rows container inside its list.
    for (TGuiElement* up = GetParent(); up && !up->IsRoot(); up = up->GetParent())
        if (auto* list = dynamic_cast<TListBox*>(up)) {
            // The row's height has changed, so the list must lay out its rows again. A row not yet
            // inside a list skips this.
            list->UpdateDisplay();
            break;
        }
}

bool TObjectiveEntryLevel0::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiButtonClickMessage::Type && message->GetFrom() == &mExpand) {
        // Posted on every click of the button, whether the row opens or closes.
        PostGameEvent(TGameEvent(ExpandedObjectiveEvent()));
        SetExpanded(!mExpanded);
        return false;
    }
    return TControl::EventHandler(message);
}

// --- Dialog ---

ObjectivesDialog::~ObjectivesDialog() {
    if (g_objectivesDialog == this) g_objectivesDialog = nullptr;
    TControl* parts[] = {&mRightMargin, &mClose,   &mLists[1], &mLists[0],
                         &mOptionalTab, &mMainTab, &mScrollUp, &mScrollDown};
    for (TControl* part : parts) RemoveControl(part);
}

void ObjectivesDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mScrollDown.Initialize(this, controller, TText("m_scrollDown"), true);
    mScrollUp.Initialize(this, controller, TText("m_scrollUp"), true);
    mMainTab.Initialize(this, controller, TText("m_mainObjectives"), true);
    mOptionalTab.Initialize(this, controller, TText("m_optionalObjectives"), true);
    mRightMargin.Initialize(this, controller, TText("m_rightMarginAdjust"), true);
    // Both lists carry the same control name and so use the same layout entry. They occupy one
    // place, and Refresh shows just one of them.
    for (TListBox& list : mLists) list.Initialize(this, controller, TText("m_objectiveList"), true);
    mClose.Initialize(this, controller, TText("m_close"), true);
    UseSettings(TText("objectives.csb"), TText("ObjectivesDialog"), TText());
    mTab = 0;
}

TObjectiveEntryLevel0* ObjectivesDialog::GetRow(int32_t tab, int row) {
    // RefreshTab adds no other kind of row, which the cast relies on. The tab must be 0 or 1.
    return static_cast<TObjectiveEntryLevel0*>(mLists[tab].GetRow(row));
}

void ObjectivesDialog::Refresh() {
    mMainTab.SetPressed(mTab == 0);
    mOptionalTab.SetPressed(mTab == 1);
    TPlayer* player = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    // Stands in when there is no session, player or list, so the code below needs no null checks
    // and simply empties both tabs.
    static const TObjectiveList kNone;
    const TObjectiveList& list = player && player->GetObjectives() ? *player->GetObjectives() : kNone;
    const auto& objectives = list.GetObjectives();
    const uint32_t firstID = objectives.empty() ? 0 : objectives.front().mID;
    // A different address or first ID counts as another list, so losing the first objective also
    // rebuilds both tabs, with all rows expanded. ForgetObjectives sets the remembered address to
    // null, which no list matches.
    if (objectives.empty() || mSeenList != &list || mSeenFirstID != firstID) {
        mLists[0].Clear();
        mLists[1].Clear();
        mSeenList = objectives.empty() ? nullptr : &list;
        mSeenFirstID = firstID;
    }
    // Both tabs are refreshed, the hidden one included, so the row matching there stays current
    // too.
    for (int32_t tab = 0; tab < 2; ++tab) RefreshTab(list, tab);
    mLists[mTab].SetHidden(false);
    mLists[1 - mTab].SetHidden(true);
    RefreshScrollButtons();
}

void ObjectivesDialog::RefreshTab(const TObjectiveList& list, int32_t tab) {
    TListBox& box = mLists[tab];
    int r = 0;
    for (const TObjective& objective : list.GetObjectives()) {
        // Top-level objectives have parent ID 0. The comparison keeps optional ones for tab 1 and
        // the rest for tab 0, so each lands on exactly one tab.
        if (objective.mParentID != 0 || IsObjectiveOptional(objective.mID) != (tab == 1)) continue;
        TObjectiveEntryLevel0* row = nullptr;
        // The same walk as MatchChildren, but through the list box, which manages its rows itself.
        // When it ends without a match no row is left from r on, so the added row takes index r.
        while (r < box.GetNumRows()) {
            auto* candidate = static_cast<TObjectiveEntryLevel0*>(box.GetRow(r));
            if (candidate->GetObjectiveID() == objective.mID) {
                row = candidate;
                break;
            }
            box.DeleteRow(r);
        }
        if (!row) {
            row = new TObjectiveEntryLevel0;
            box.RegisterNewedChild(row);
            // The order matters: AddRow gives the row the parent whose width SetObjective reads,
            // the detail page is placed below the finished text, and the sub-objectives go below
            // the page.
            box.AddRow(row);
            row->SetObjective(objective);
            row->LoadDetailedDescription();
            row->SetExpanded(true);
        }
        row->RebuildChildren(list);
        ++r;
    }
    while (box.GetNumRows() > r) box.DeleteRow(box.GetNumRows() - 1);
    if (box.GetNumRows() > 0) {
        TObjectiveEntryLevel0* last = GetRow(tab, box.GetNumRows() - 1);
        last->GetBottomLine().SetHidden(true);
        // RebuildChildren sized the row with its line showing, so the height has to be worked out
        // again without it.
        last->Resize();
    }
}

void ObjectivesDialog::RefreshScrollButtons() {
    TListBox& list = mLists[mTab];
    mScrollUp.SetEnabled(!list.IsAtTop());
    mScrollDown.SetEnabled(!list.IsAtBottom());
}

void ObjectivesDialog::Update() {
    SlidingDialog::Update();
    // Scrolling and folding rows change what can be scrolled, so the buttons are checked on each
    // update while the dialog is visible.
    if (!IsHidden()) RefreshScrollButtons();
}

bool ObjectivesDialog::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiHyperlinkMessage::Type) {
        // A link of a detailed description: the information screen shows
        // its page on top.
        const TString* target = HyperlinkTarget(message);
        // The page is set before the state is pushed, so the information screen has its target
        // when it comes up. A message without a target passes null.
        GetInfoUIState().SetInfoPage(target ? target->GetData() : nullptr);
        if (auto* controller = dynamic_cast<TWorldGuiController*>(mParentGC))
            controller->PushUIState(&GetInfoUIState(), -1);
        return false;
    }
    if (message->GetMessageID() != TGuiButtonClickMessage::Type) return TDialog::EventHandler(message);
    TGuiElement* source = message->GetFrom();
    if (source == &mClose) {
        // Closing goes through the controller's state stack, so the dialog does not hide itself
        // here.
        if (auto* controller = dynamic_cast<TWorldGuiController*>(mParentGC)) controller->PopUIState();
    } else if (source == &mScrollUp) {
        // One click moves the list by two controls.
        mLists[mTab].ScrollUpOneControl();
        mLists[mTab].ScrollUpOneControl();
    } else if (source == &mScrollDown) {
        mLists[mTab].ScrollDownOneControl();
        mLists[mTab].ScrollDownOneControl();
    } else if (source == &mMainTab || source == &mOptionalTab) {
        // Set before Refresh, which takes the pressed tab and the visible list from it.
        mTab = source == &mMainTab ? 0 : 1;
        Refresh();
    } else {
        return TDialog::EventHandler(message);
    }
    return false;
}

TControl* ObjectivesDialog::GetControlByHashedName(uint32_t hashedName) {
    TListBox& list = mLists[mTab];
    // Both lists share one name, so the visible one has to answer before the general search at the
    // end.
    if (hashedName == TResource::StrToID(list.GetControlName())) return &list;
    // Depth first below the visible list.
    TLibVector<TControl*> stack;
    for (auto it = list.GetRowsContainer().GetChildren()->rbegin(); it != list.GetRowsContainer().GetChildren()->rend();
         ++it)
        stack.push_back(*it);
    // Children are pushed in reverse so that the first is popped first, giving top-to-bottom
    // order. Rows repeat the same control names, so a name such as m_icon finds the topmost match.
    while (!stack.empty()) {
        TControl* control = stack.back();
        stack.pop_back();
        if (TResource::StrToID(control->GetControlName()) == hashedName) return control;
        for (auto it = control->GetChildren()->rbegin(); it != control->GetChildren()->rend(); ++it)
            stack.push_back(*it);
    }
    return TDialog::GetControlByHashedName(hashedName);
}

namespace {

// Execute only drops the remembered list; the rows stay until the next Refresh, which builds them
// anew, expanded and with their detail pages loaded again. Without a dialog it does nothing.
class TReloadObjectivesCommand : public TCCmd {
public:
    TReloadObjectivesCommand()
        : TCCmd("ReloadObjectives", "Forces a complete refresh of the objectives view. Takes effect the next time the "
                                    "view is opened.") {}
    void Execute(const TText&) override {
        if (g_objectivesDialog) g_objectivesDialog->ForgetObjectives();
    }
};
TReloadObjectivesCommand g_reloadObjectives;

} // namespace
