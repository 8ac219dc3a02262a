/*
 * Runs the dialogs of the world map: the territory, a region, an act of infamy, an attrition
 * piece, a minion and the quick info. Each makes its child controls under fixed names and then
 * applies its settings; a setter binds it to its object, and the dialogs with changing numbers
 * poll the game state in Update. Selecting a view and clicking a minion figure go out as user
 * messages processed at once, so that the world-map states decide what follows. The territory and
 * region dialogs each hold a minion selection, a control whose figures are drawn by a 3D scene of
 * its own.
 */
#include "DravexGame/GUI/Dialogs/WorldMapDialogs.h"

#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "Middleware/TarnGraphics/Device.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Tracewell/Tracewell.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/WorldMap/ActFigureParts.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/MinionSelectionScene.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/System/GameTask.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The control panel whose information share divides the region's bar.
constexpr uint32_t kControlPanelDescription = 13005;

// A null message counts as no click, so the handlers below may use the message without a further
// test once this has returned true.
bool IsClick(TGuiMessage* message) { return message && message->GetMessageID() == TGuiButtonClickMessage::Type; }

TString TextOf(const TString& text) { return TString(text.GetData() ? text.GetData() : ""); }

TString ShortName(uint32_t descriptionID) {
    const TEntityDescription* description = FindEntityDescription(descriptionID);
    return description ? TextOf(description->GetShortName()) : TString("");
}

// Processes a message 37 with the entity at once: the world-map states
// choose the view.
void SelectNow(TGuiController* controller, TGuiElement* source, TEntity* entity) {
    if (!controller) return;
    // The message lives on the stack, which works because it is processed before this function
    // returns; a queued message would have to outlive it.
    TGuiUserMessage message(source, UserWorldMapSelect, entity);
    controller->ProcessImmediateMessage(&message);
}

TWorldGuiController* WorldController(TGuiController* controller) {
    return dynamic_cast<TWorldGuiController*>(controller);
}

TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

// The notoriety titles, read once from "RodaZediva.xml".
void LoadTitles(TNotorietyTitles& titles) {
    TResource* resource = GetResourceManager().GetResource("RodaZediva.xml", 0);
    // A missing resource, or one that is not XML, leaves the titles as they were. The tags belong
    // to the file, so they are read before its reference is given back.
    if (auto* file = dynamic_cast<TXMLFile*>(resource)) titles = CollectNotorietyTitles(file->GetRootTag());
    if (resource) resource->ReleaseRef();
}

} // namespace

// --- Digit rows ---

void TDigitRow::Bind(TDialog* dialog, TGuiController* controller, const char* name, int32_t count, const char* imageSet,
                     bool leadingZeros, bool indexed) {
    // With indexed set, a name "m_X" and a count of 2 give "m_X[0]" and "m_X[1]". Without it each
    // digit takes the plain name, as the one-digit ratings of the region dialog do.
    for (int32_t i = 0; i < count; ++i) {
        mIcons.push_back(std::make_unique<TSimpleIcon>());
        const std::string control = indexed ? std::string(name) + "[" + std::to_string(i) + "]" : std::string(name);
        mIcons.back()->Initialize(dialog, controller, TControl::TText(control.c_str()), true);
        mRaw.push_back(mIcons.back().get());
    }
    // Made only after the loop: mRaw can move its storage while it grows, and the display is
    // handed a plain pointer to its first element.
    mDisplay = std::make_unique<TIconNumberDisplay>(mRaw.data(), count);
    mDisplay->mLeadingZeros = leadingZeros;
    if (TImageSet* set = GetResourceAs<TImageSet>(imageSet)) {
        mDisplay->SetImageSet(set);
        set->ReleaseRef();
    }
}

void TDigitRow::Release(TDialog* dialog) {
    // The display goes first, since it was given pointers to the icons. The icons leave the dialog
    // before they are destroyed, so that the dialog keeps no pointer to a dead control.
    mDisplay.reset();
    for (auto& icon : mIcons) dialog->RemoveControl(icon.get());
    mIcons.clear();
    mRaw.clear();
}

void TDigitRow::Show(int64_t value) {
    if (mDisplay) mDisplay->SetValue(value);
}

void TDigitRow::ShowUnknown() {
    if (mDisplay) mDisplay->ShowPlaceholder();
}

// --- The minion selection ---

TWorldMapMinionSelection::~TWorldMapMinionSelection() {
    // The scene is not deleted here. It is cut off from this control first, so that it cannot
    // reach a dead one, and is then switched off and marked as finished.
    if (!mScene) return;
    mScene->DetachControl();
    mScene->SetActive(false);
    mScene->SetFinished();
    mScene = nullptr;
}

void TWorldMapMinionSelection::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                          bool addToParent) {
    TSimpleIcon::Initialize(parent, controller, name, addToParent);
    // A scene is made just once, and only when there is a task manager. Without one mScene stays
    // null while the control still keeps its entries and index, which is why each later use tests
    // the pointer.
    if (!mScene && GetGameTaskManager()) mScene = new TMinionSelectionScene(this);
}

void TWorldMapMinionSelection::SceneGone(TMinionSelectionScene* scene) {
    if (mScene == scene) mScene = nullptr;
}

void TWorldMapMinionSelection::Render(const TLightingBase* lighting) {
    TSimpleIcon::Render(lighting);
    float viewport[4];
    T3DWorld* world = mScene ? mScene->Get3DWorld() : nullptr;
    if (!world || !IsVisible() || IsHidden() || !mScene->GetControlViewport(viewport)) return;
    // What the controller batched so far (the dialog's background among it)
    // is drawn first, so that it lies under the row and not over it.
    if (TSpriteFactory* factory = mParentGC ? mParentGC->GetSpriteFactory() : nullptr) factory->Render();
    // The row draws over the 2D interface: in front of whatever was drawn
    // in the control's rectangle, and only there.
    TGuiClipRegion* rect = GetWorldClipRegion();
    const TVector2 low = rect->GetBL();
    const TVector2 size = rect->GetSize();
    const D3DRECT area{int32_t(low.x), int32_t(low.y), int32_t(low.x + size.x), int32_t(low.y + size.y)};
    // Only the depth values inside this rectangle are reset, to the far end at 1.0. The colours
    // stay, so the background remains visible behind the figures, and depth outside the rectangle
    // is untouched.
    TDevice::GetD3DDevice()->Clear(1, &area, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    TScreen::SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    world->Render();
    // Drawing the 3D world needed another viewport and may have changed render states, so the
    // viewport is put back and the controller sets up its own drawing again before further
    // controls follow.
    TScreen::ResetViewport();
    if (mParentGC) mParentGC->SetupForRendering();
}

void TWorldMapMinionSelection::Update() {
    if (mScene && IsVisible() && !IsHidden()) {
        // The tool tip belongs to the figure under the mouse, not to the control as a whole. When
        // the figure changes the open tip is hidden, so that the former figure's name does not
        // stay up.
        const uint32_t hovered = mScene->GetHoveredDescription();
        if (hovered != mHovered) {
            mHovered = hovered;
            if (auto* controller = dynamic_cast<TGameGuiController*>(mParentGC)) controller->HideToolTipFor(this);
        }
    }
    TSimpleIcon::Update();
}

void TWorldMapMinionSelection::GetToolTip(TText& out) {
    const uint32_t hovered = mScene ? mScene->GetHoveredDescription() : 0;
    if (!hovered) {
        TSimpleIcon::GetToolTip(out);
        return;
    }
    out = ShortName(hovered);
}

// Keeps one entry for each description with figures here or on the way. Pending may be negative:
// the territory dialog passes committed minions as a minus number. An entry leaves when both
// numbers are 0, and the row is laid out again only when an entry comes or goes, not when just its
// counts change.
void TWorldMapMinionSelection::SetCounts(uint32_t descriptionID, int32_t count, int32_t pending) {
    auto found = mEntries.find(descriptionID);
    if (mScene) mScene->SetCounts(descriptionID, count, pending);
    if (count == 0 && pending == 0) {
        if (found == mEntries.end()) return;
        mEntries.erase(found);
        Layout();
        return;
    }
    if (found == mEntries.end()) {
        found = mEntries.emplace(descriptionID, TEntry()).first;
        Layout();
    }
    found->second.mCount = count;
    found->second.mPending = pending;
}

void TWorldMapMinionSelection::Clear() {
    mEntries.clear();
    if (mScene) mScene->Clear();
    mRow.SetEntryCount(0);
    // An index of -1 means that no place has been chosen yet; GetCurrentDescription then takes the
    // middle entry.
    SetIndex(-1);
}

void TWorldMapMinionSelection::Scroll(int32_t delta) {
    mRow.Scroll(delta);
    if (mScene) mScene->AimCamera(mRow);
}

void TWorldMapMinionSelection::SetIndex(int32_t index) {
    mRow.SetIndex(index);
    if (mScene) mScene->AimCamera(mRow);
}

void TWorldMapMinionSelection::Layout() {
    mRow.SetEntryCount(int32_t(mEntries.size()));
    mRow.SetIndex(mRow.GetIndex());
    if (mScene) mScene->Place(mRow);
}

uint32_t TWorldMapMinionSelection::GetCurrentDescription() const {
    if (mEntries.empty()) return 0;
    int32_t index = mRow.GetIndex();
    // With 5 entries and no index chosen this gives 5 / 2 = 2, the middle one in the order of
    // mEntries. An index past the end is held at the last entry by the line below.
    if (index < 0) index = int32_t(mEntries.size()) / 2;
    auto it = mEntries.begin();
    std::advance(it, std::min<size_t>(size_t(index), mEntries.size() - 1));
    return it->first;
}

// Turns a click on a figure into a message: a positive direction sends UserWorldMapRequest, any
// other UserWorldMapRecall. A description without an entry, or one whose counts are both 0 or
// less, is ignored.
void TWorldMapMinionSelection::Click(uint32_t descriptionID, int32_t direction) {
    auto found = mEntries.find(descriptionID);
    if (found == mEntries.end() || (found->second.mCount <= 0 && found->second.mPending <= 0)) return;
    if (!mParentGC) return;
    const auto* dialog = dynamic_cast<const TControl*>(FindParent(eDialog));
    const char* dialogName = dialog && dialog->GetControlName().GetData() ? dialog->GetControlName().GetData() : "";
    TracewellDebugPrintf("World map: the minion selection of %s sends %s for minion %u\n", dialogName,
                         direction > 0 ? "+1" : "-1", descriptionID);
    // The pointer argument carries the description ID itself, not an address; a receiver has to
    // cast it back to a number and must not follow it.
    TGuiUserMessage message(this, direction > 0 ? UserWorldMapRequest : UserWorldMapRecall,
                            reinterpret_cast<void*>(uintptr_t(descriptionID)));
    mParentGC->ProcessImmediateMessage(&message);
}

// --- The territory dialog ---

TNotorietyTitles& TWorldMapTerritoryDialog::Titles() {
    static TNotorietyTitles titles;
    return titles;
}

TWorldMapTerritoryDialog::~TWorldMapTerritoryDialog() {
    // The controls are members, which die before the base class does its own clean-up, so they are
    // taken out of the dialog while they still exist.
    TControl* parts[] = {&mIslandTransfer,  &mReplayTime,    &mReplay,     &mClose,        &mViewWorld,
                         &mShow[2],         &mShow[1],       &mShow[0],    &mPrevMinion,   &mNextMinion,
                         &mMinionSelection, &mNotorietyName, &mRegionName, &mTerritoryName};
    for (TControl* part : parts) RemoveControl(part);
    RemoveControl(&mHeat);
    RemoveControl(&mNotoriety);
    for (TDigitRow* row : {&mCash, &mIncome, &mIncomeInterval}) row->Release(this);
}

void TWorldMapTerritoryDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                          bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mTerritoryName.Initialize(this, controller, TText("m_TerritoryName"), true);
    mRegionName.Initialize(this, controller, TText("m_RegionName"), true);
    mNotorietyName.Initialize(this, controller, TText("m_NotorietyName"), true);
    mMinionSelection.Initialize(this, controller, TText("m_MinionSelection"), true);
    mNextMinion.Initialize(this, controller, TText("m_NextMinion"), true);
    mPrevMinion.Initialize(this, controller, TText("m_PrevMinion"), true);
    mShow[0].Initialize(this, controller, TText("m_ShowMinions"), true);
    mShow[1].Initialize(this, controller, TText("m_ShowQuickInfo"), true);
    mShow[2].Initialize(this, controller, TText("m_ShowActs"), true);
    mViewWorld.Initialize(this, controller, TText("m_ViewWorld"), true);
    mClose.Initialize(this, controller, TText("m_Close"), true);
    mReplay.Initialize(this, controller, TText("m_Replay"), true);
    mReplayTime.Initialize(this, controller, TText("m_ReplayTime"), true);
    mIslandTransfer.Initialize(this, controller, TText("m_IslandTransfer"), true);
    mHeat.Initialize(this, controller, TText("m_Heat"), true);
    mNotoriety.Initialize(this, controller, TText("m_Notoriety"), true);
    mHeat.SetMinMax(0, 100);
    mNotoriety.SetMinMax(0, 100);
    mCash.Bind(this, controller, "m_CashDigit", 10);
    mIncome.Bind(this, controller, "m_IncomeDigit", 5);
    mIncomeInterval.Bind(this, controller, "m_IncomeFreqDigit", 3);
    UseSettings(TText("WorldMapTerritory.csb"), TText("WorldMapTerritoryDialog"), TText());
    // Cleared first because LoadTitles leaves the list alone when the file cannot be read; a
    // repeated Initialize then keeps nothing from the earlier read.
    Titles().clear();
    LoadTitles(Titles());
}

void TWorldMapTerritoryDialog::SetRegion(TEntWorldRegion* region) {
    mRegion = region;
    const TEntWorldRegionDescription* description = region ? region->GetRegionDescription() : nullptr;
    // The agency comes from the region's description, so no region or no description leaves it
    // null. Its name is then blank and Refresh shows a heat of 0.
    mAgency = description ? FindLawAgency(description->mRegion) : nullptr;
    mTerritoryName.SetCaption(mAgency ? TextOf(mAgency->GetTextDescription()) : TText(""));
    mRegionName.SetCaption(region ? TextOf(region->GetTextDescription()) : TText(""));
    Refresh();
}

void TWorldMapTerritoryDialog::SetReplayTime(float t) {
    // Has to follow SetHidden, which hides both replay controls on every call, even when it shows
    // the dialog.
    mReplay.SetHidden(false);
    mReplayTime.SetHidden(false);
    mReplayTime.SetCaption(TText(FormatReplayTime(t).c_str()));
}

void TWorldMapTerritoryDialog::Refresh() {
    const int32_t total = GetTotalNotoriety();
    mHeat.SetValue(mAgency ? mAgency->GetHeat() : 0);
    mNotoriety.SetValue(total);
    const std::string title = NotorietyTitle(Titles(), total) + " (" + std::to_string(total) + ")";
    mNotorietyName.SetCaption(TText(title.c_str()));
    TPlayer* player = LocalPlayer();
    mCash.Show(player ? player->GetCash() : 0);
    const int32_t income = GetWorldDominationIncome();
    // Income and interval go to their digits only when the number differs from the last one shown,
    // while the cash is passed on at each refresh.
    if (income != mShownIncome) {
        mShownIncome = income;
        mIncome.Show(income);
    }
    const auto interval = int32_t(std::lround(GetWorldDominationLootingInterval()));
    if (interval != mShownInterval) {
        mShownInterval = interval;
        mIncomeInterval.Show(interval);
    }
}

void TWorldMapTerritoryDialog::SetDisplayButtons() {
    for (int flag = 0; flag < 3; ++flag) mShow[flag].SetPressed(GetTableDisplayFlag(flag));
}

void TWorldMapTerritoryDialog::SetHidden(bool hidden) {
    // The three display buttons mirror flags that are kept outside the dialog, so they are read
    // again as it comes into view. A call that leaves a visible dialog visible skips this.
    if (IsHidden() && !hidden) SetDisplayButtons();
    mReplay.SetHidden(true);
    mReplayTime.SetHidden(true);
    TDialog::SetHidden(hidden);
}

void TWorldMapTerritoryDialog::UpdateHomePool() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    TPlayer* player = LocalPlayer();
    if (!manager || !player) return;
    // Works out what the row shows at home for one description: the player's number less those
    // away, with the committed ones pending as a minus. Of 10 owned with 3 away and 2 committed it
    // passes 7 and -2. The HasEntry test lets a type that has dropped to zero through once more,
    // so that SetCounts can remove its entry.
    auto pool = [&](uint32_t d) {
        const int32_t n = player->GetTypeCounts().GetCountByDescriptionID(d);
        const int32_t committed = manager->GetCommittedCount(d);
        if (n || committed || mMinionSelection.HasEntry(d))
            mMinionSelection.SetCounts(d, n - manager->GetAwayCount(d), -committed);
    };
    for (int32_t index = 0; index < 13; ++index)
        if (const TEntityDescription* description = GetMinionDescriptionByIndex(index))
            pool(description->GetDescriptionID());
    for (const TEntHenchmanDescription* description : GetAllHenchmanDescriptions())
        if (description) pool(description->GetDescriptionID());
}

void TWorldMapTerritoryDialog::Update() {
    TDialog::Update();
    if (IsHidden()) return;
    const bool overviewOnTop = GetWorldMapUIState().IsTopState();
    mIslandTransfer.SetHidden(!GetIslandTransfer().IsAvailable());
    // The button pops to the overview state, which would change nothing while that state is
    // already on top, so it is disabled there.
    mViewWorld.SetState(overviewOnTop ? TSimpleButton::Disabled : TSimpleButton::Normal);
    UpdateHomePool();
    Refresh();
}

bool TWorldMapTerritoryDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message)) return TDialog::EventHandler(message);
    TWorldGuiController* controller = WorldController(mParentGC);
    if (message->IsFrom(&mNextMinion)) {
        mMinionSelection.Scroll(+1);
    } else if (message->IsFrom(&mPrevMinion)) {
        mMinionSelection.Scroll(-1);
    } else if (message->IsFrom(&mViewWorld)) {
        if (controller) controller->PopToUIState(&GetWorldMapUIState());
    } else if (message->IsFrom(&mClose)) {
        if (controller) controller->PopToUIState(&GetDefaultUIState());
    } else if (message->IsFrom(&mIslandTransfer)) {
        // Update hides the button while no transfer is available, yet a click is checked against
        // the state of the moment. The transfer is left to mTransferCommand, which is handed to
        // the box and is a member so that it outlives this call.
        if (GetIslandTransfer().IsAvailable())
            ShowGenericYesNoBox(TResource::StrToID("GUI_ISLAND_TRANSFER_IS_FINAL"), &mTransferCommand, nullptr, nullptr,
                                true, TResource::StrToID("MB_TITLE"), "");
    } else {
        for (int flag = 0; flag < 3; ++flag) {
            if (!message->IsFrom(&mShow[flag])) continue;
            // The table toggles the flag, and all three buttons are then set from the flags. They
            // so show what really took effect, also when there is no table to do it.
            if (TWorldMapTableScene* table = GetWorldMapTableScene()) table->ToggleDisplay(flag);
            SetDisplayButtons();
            return false;
        }
        return TDialog::EventHandler(message);
    }
    return false;
}

// --- The island transfer ---

void TIslandTransferCommand::Execute() {
    TGameConfig* config = GetGameConfig();
    TIslandTransfer& transfer = GetIslandTransfer();
    // The target is the file-name part of the configured level.
    transfer.SetTargetLevel(config ? config->SecondLevel.GetData() : "Island_Two_Objectives.lay");
    // The target is set before this point, so that the destination's name and Begin already work
    // with it. Without a game config the fixed level name above is used.
    TracewellDebugPrintf("World map: island transfer to %s begins\n", transfer.GetDestinationIslandName().GetData());
    transfer.Begin();
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopToUIState(&GetDefaultUIState());
    ShowGenericYesNoBox(TResource::StrToID("GUI_ISLAND_TRANSFER_PROCESS"), nullptr, nullptr, nullptr, true,
                        TResource::StrToID("MB_TITLE"), "");
}

// --- The region dialog ---

TWorldMapRegionDialog::~TWorldMapRegionDialog() {
    // The dividers are made with new in LayDividers and owned here, so each is taken out of the
    // dialog and then deleted.
    for (TSimpleIcon* divider : mDividers) {
        RemoveControl(divider);
        delete divider;
    }
    TControl* parts[] = {&mInfoEntity,  &mInfoTimeout, &mInfoStatus[1], &mInfoStatus[0],   &mComplete,
                         &mCashValue,   &mCash,        &mInfo,          &mActivity[2],     &mActivity[1],
                         &mActivity[0], &mPrevMinion,  &mNextMinion,    &mMinionSelection, &mRegionName};
    for (TControl* part : parts) RemoveControl(part);
    mJusticeRating.Release(this);
    mCashRating.Release(this);
}

void TWorldMapRegionDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mRegionName.Initialize(this, controller, TText("m_RegionName"), true);
    mMinionSelection.Initialize(this, controller, TText("m_MinionSelection"), true);
    mNextMinion.Initialize(this, controller, TText("m_NextMinion"), true);
    mPrevMinion.Initialize(this, controller, TText("m_PrevMinion"), true);
    mActivity[0].Initialize(this, controller, TText("m_Plotting"), true);
    mActivity[1].Initialize(this, controller, TText("m_Stealing"), true);
    mActivity[2].Initialize(this, controller, TText("m_Hiding"), true);
    mInfo.Initialize(this, controller, TText("m_Info"), true);
    mCashRating.Bind(this, controller, "m_CashRatingDigit", 1, "numbers_small.is", false, false);
    mJusticeRating.Bind(this, controller, "m_JusticeRatingDigit", 1, "numbers_small.is", false, false);
    mCash.Initialize(this, controller, TText("m_Cash"), true);
    mCashValue.Initialize(this, controller, TText("m_CashValue"), true);
    mComplete.Initialize(this, controller, TText("m_Complete"), true);
    mInfoStatus[0].Initialize(this, controller, TText("m_InfoStatus[0]"), true);
    mInfoStatus[1].Initialize(this, controller, TText("m_InfoStatus[1]"), true);
    mInfoTimeout.Initialize(this, controller, TText("m_InfoTimeout"), true);
    mInfoEntity.Initialize(this, controller, TText("m_InfoEntity"), true);
    UseSettings(TText("WorldMapRegion.csb"), TText("WorldMapRegionDialog"), TText());
    mCash.SetMinMax(0, 100);
    mComplete.SetMinMax(0, 100);
    // What one control panel adds to the information sets the spacing of the dividers. It is read
    // before the first LayDividers, which needs it, and is 0 when the description is missing or of
    // another type.
    auto* panel = dynamic_cast<const TEntObjectDescription*>(FindEntityDescription(kControlPanelDescription));
    mInfoPerPanel = panel ? panel->mWorldDominationEffect : 0;
    LayDividers(20);
}

// Marks the information bar in steps of what one control panel brings. The icons are reused: the
// list only grows, and those beyond the count for the current maximum are hidden rather than
// deleted.
void TWorldMapRegionDialog::LayDividers(int32_t maximum) {
    const int32_t count = InfoBarDividers(maximum, mInfoPerPanel);
    while (int32_t(mDividers.size()) < count) {
        auto* divider = new TSimpleIcon;
        divider->Initialize(this, mParentGC, TText("m_Divider"), true);
        // Made after the dialog's own settings were applied, so each divider has to be given its
        // settings separately.
        divider->UseSettings(TText("WorldMapRegion.csb"), TText("m_Divider"), TText());
        mDividers.push_back(divider);
    }
    const TVector2 bar = mInfo.GetControlTrans2D();
    const TVector2 barSize = mInfo.GetSize();
    for (int32_t k = 0; k < int32_t(mDividers.size()); ++k) {
        TSimpleIcon* divider = mDividers[size_t(k)];
        divider->SetHidden(k >= count);
        if (k >= count) continue;
        const TVector2 size = divider->GetSize();
        // Centres divider k on its step of the bar: with 5 per panel, a maximum of 20 and a bar
        // 200 wide, the first stands 50 and the second 100 from the bar's left edge. Half the
        // divider's own width is taken off, so that its middle and not its edge marks the spot.
        const float x = bar.x - size.x * 0.5f + float(k + 1) * barSize.x * float(mInfoPerPanel) / float(maximum);
        divider->SetControlTrans(TVector2(x, bar.y - size.y * 0.5f + barSize.y * 0.5f), false);
    }
}

int32_t TWorldMapRegionDialog::GetShownDividerCount() const {
    return int32_t(std::count_if(mDividers.begin(), mDividers.end(), [](TSimpleIcon* d) { return !d->IsHidden(); }));
}

// The buttons stand in the order of the activity numbers, so button i is the one pressed for
// activity i. For Empty all three are disabled. The activity is remembered so that Refresh calls
// this again only when the region's own has changed.
void TWorldMapRegionDialog::ShowActivity(int32_t activity) {
    mShownActivity = activity;
    for (int i = 0; i < 3; ++i) {
        if (activity == TEntWorldRegion::Empty) {
            mActivity[i].SetState(TSimpleButton::Disabled);
            continue;
        }
        mActivity[i].SetState(TSimpleButton::Normal);
        mActivity[i].SetPressed(i == activity);
    }
}

void TWorldMapRegionDialog::SetRegion(TEntWorldRegion* region) {
    mRegion = region;
    mRegionName.SetCaption(region ? TextOf(region->GetTextDescription()) : TText(""));
    // Refresh touches only the descriptions that the new region lists, so entries left from the
    // former region would stay in the row if they were not cleared here.
    mMinionSelection.Clear();
    if (!region) return;
    // Done before Refresh reads the minion states, so that the row is filled from the purged list.
    region->PurgeMinionState();
    if (const TEntWorldRegionDescription* description = region->GetRegionDescription()) {
        mCashRating.Show(description->GetCashRating());
        mJusticeRating.Show(description->GetJusticeRating());
    }
    ShowActivity(region->GetActivity());
    // The bar's maximum is the region's secrecy, so the dividers are laid anew for each region.
    if (const TEntWorldRegionDescription* description = region->GetRegionDescription())
        LayDividers(description->mSecrecy);
    mMinionSelection.SetHidden(false);
    Refresh();
}

void TWorldMapRegionDialog::Refresh() {
    if (!mRegion) return;
    // Pending is the balance of both directions: 3 requested and 1 returning show as +2, while 1
    // requested and 3 returning show as -2.
    for (const auto& [description, state] : mRegion->GetMinionStates())
        mMinionSelection.SetCounts(description, state.mPresent, state.mRequested - state.mReturning);
    const TEntWorldRegionDescription* description = mRegion->GetRegionDescription();
    const bool known = mRegion->IsInfoKnown();
    mInfo.SetHidden(known || !description);
    if (!known && description) {
        const int32_t needed = description->mSecrecy;
        const int32_t level = mRegion->GetInfoLevel();
        mInfo.SetMinMax(0, needed);
        mInfo.SetValue(level);
        const TString& format = LookupString(GetStringTable(), TResource::StrToID("TT_BUILD_MORE_CONTROL_PANELS"));
        std::string tip = format.GetData() ? format.GetData() : "";
        // The text names the panels still needed where it has its number.
        const std::string panels = std::to_string(ControlPanelsNeeded(needed - level, mInfoPerPanel));
        // Looks for "%d" first and for "%i" only when there is none, and replaces the first one
        // found as plain text. The string is not used as a format, so a text without a mark simply
        // stays as it is.
        for (const char* mark : {"%d", "%i"})
            if (const size_t at = tip.find(mark); at != std::string::npos) {
                tip.replace(at, 2, panels);
                break;
            }
        mInfo.SetToolTip(TText(tip.c_str()));
    }
    if (known) ShowKnown();
    ShowInfoEntity(known);
    if (mRegion->GetActivity() != mShownActivity) ShowActivity(mRegion->GetActivity());
}

void TWorldMapRegionDialog::ShowKnown() {
    const bool stealing = mRegion->GetActivity() == TEntWorldRegion::Stealing;
    // Progress is a fraction turned into percent and cut, not rounded: 0.756 shows as 75. Cash
    // counts only while the activity is stealing, and its bar stops at 100.
    mComplete.SetValue(int32_t(mRegion->GetActivityProgress() * 100.0f));
    mCash.SetValue(stealing ? std::min(mRegion->GetCashPotential(false), 100) : 0);
    mCashValue.SetCaption(TText(("$" + std::to_string(stealing ? mRegion->GetCash(false) : 0)).c_str()));
    // The countdown of the information the world keeps after the control
    // panels that brought it are gone.
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    const float left = manager ? manager->GetMemoryTimeLeft() : -1.0f;
    const TEntWorldRegionDescription* description = mRegion->GetRegionDescription();
    // Both are needed: a time of 0 or more, and an actual level below the secrecy. With enough
    // actual information the region does not depend on what is remembered, so no countdown appears
    // even if time is left.
    const bool counting = left >= 0.0f && description && mRegion->GetActualInfoLevel() < description->mSecrecy;
    if (counting) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.01fs", double(left));
        mInfoTimeout.SetCaption(TText(text));
    }
    mInfoStatus[1].SetHidden(!counting);
    mInfoTimeout.SetHidden(!counting);
    mInfoStatus[0].SetHidden(counting);
}

void TWorldMapRegionDialog::ShowInfoEntity(bool known) {
    TEntityDescription* description = mRegion->GetDescription();
    // The objective is shown only once the region's information is known; 0 stands for none and
    // hides the icon.
    const uint32_t objective = known && description ? description->GetInformationEntity() : 0;
    if (!objective) {
        mInfoEntity.SetHidden(true);
        return;
    }
    const TString link = GetObjectiveLinkFile(objective);
    const std::string name = ObjectiveIconName(link.GetData() ? link.GetData() : "");
    // The icon is made anew only when the picture's name changes, as this runs at each refresh.
    // The name is recorded only after the set was found, so a missing set is tried again next
    // time.
    if (name != mInfoEntityShown) {
        // Without the set the icon keeps what it showed.
        if (TImageSet* set = GetResourceAs<TImageSet>("MinionTaskFeedback.is")) {
            mInfoEntity.Create(TText(name.c_str()), set);
            set->ReleaseRef();
            mInfoEntityShown = name;
        }
    }
    mInfoEntity.SetHidden(false);
}

void TWorldMapRegionDialog::Update() {
    SlidingDialog::Update();
    if (!IsHidden()) Refresh();
}

bool TWorldMapRegionDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message)) return TDialog::EventHandler(message);
    if (message->IsFrom(&mNextMinion)) {
        mMinionSelection.Scroll(+1);
        return false;
    }
    if (message->IsFrom(&mPrevMinion)) {
        mMinionSelection.Scroll(-1);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!message->IsFrom(&mActivity[i])) continue;
        if (mRegion) {
            mRegion->SetActivity(i);
            ShowActivity(mRegion->GetActivity());
        }
        return false;
    }
    return TDialog::EventHandler(message);
}

// --- The act dialog ---

TWorldMapActDialog::~TWorldMapActDialog() {
    // The region would delete its children: they are this dialog's.
    for (TControl* part : ScrolledControls()) mScrollRegion.RemoveControl(part);
    TControl* parts[] = {&mScrollDown, &mScrollUp,    &mScrollRegion, &mClose,      &mAbort,
                         &mGo,         &mMissionName, &mCompleted,    &mUnknownInfo};
    for (TControl* part : parts) RemoveControl(part);
    for (int32_t row = 0; row < kRows; ++row)
        for (TControl* part : {&mRequirement[row], &mRequirementNumber[row], &mResource[row], &mResourceNumber[row]})
            RemoveControl(part);
    for (TDigitRow* digits : {&mMinutes, &mSeconds, &mRisk, &mInfamy, &mHeat}) digits->Release(this);
}

void TWorldMapActDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                    bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mMissionName.Initialize(this, controller, TText("m_MissionName"), true);
    mGo.Initialize(this, controller, TText("m_Go"), true);
    mAbort.Initialize(this, controller, TText("m_Abort"), true);
    mClose.Initialize(this, controller, TText("m_Close"), true);
    mCompleted.Initialize(this, controller, TText("m_Completed"), true);
    mUnknownInfo.Initialize(this, controller, TText("m_UnknownInfo"), true);
    auto indexed = [](const char* name, int32_t row) {
        return TText((std::string(name) + "[" + std::to_string(row) + "]").c_str());
    };
    for (int32_t row = 0; row < kRows; ++row) {
        mRequirement[row].Initialize(this, controller, indexed("m_Requirement", row), true);
        mRequirementNumber[row].Initialize(this, controller, indexed("m_RequirementNumber", row), true);
        mResource[row].Initialize(this, controller, indexed("m_Resource", row), true);
        mResourceNumber[row].Initialize(this, controller, indexed("m_ResourceNumber", row), true);
    }
    mMinutes.Bind(this, controller, "m_Minutes", 2, "Numbers_Big.is", true);
    mSeconds.Bind(this, controller, "m_Seconds", 2, "Numbers_Big.is", true);
    mRisk.Bind(this, controller, "m_Risk", 1, "Numbers_Big.is", true);
    mInfamy.Bind(this, controller, "m_Infamy", 2, "Numbers_Small.is", true);
    mHeat.Bind(this, controller, "m_Heat", 2, "Numbers_Small.is", true);
    mScrollRegion.Initialize(this, controller, TText("m_ScrollRegion"), true);
    mRequirementBack.Initialize(this, controller, TText("m_RequirementBack"), true);
    mMissionDescription.Initialize(this, controller, TText("m_MissionDescription"), true);
    mRequirementTitle.Initialize(this, controller, TText("m_RequirementTitle"), true);
    mResourcesInRegionTitle.Initialize(this, controller, TText("m_ResourcesInRegionTitle"), true);
    mScrollUp.Initialize(this, controller, TText("m_ScrollUp"), true);
    mScrollDown.Initialize(this, controller, TText("m_ScrollDown"), true);
    UseSettings(TText("WorldMapAct.csb"), TText("WorldMapActDialog"), TText());
    // The scrolled controls are made as children of the dialog and handed to the scroll region
    // after the settings were applied. The limits come last, since they depend on the content
    // being there.
    for (TControl* part : ScrolledControls()) mScrollRegion.AddControl(part);
    mScrollRegion.RecomputeLimits();
}

// The one list of what scrolls, shared by Initialize, the destructor and FitMissionName. A control
// that is to scroll has to be added here, or it is neither moved along with a taller name nor
// taken out of the region at the end.
std::vector<TControl*> TWorldMapActDialog::ScrolledControls() {
    std::vector<TControl*> parts = {&mMissionName,        &mRequirementBack,  &mCompleted,
                                    &mMissionDescription, &mRequirementTitle, &mResourcesInRegionTitle};
    for (int32_t row = 0; row < kRows; ++row)
        parts.insert(parts.end(),
                     {&mRequirement[row], &mRequirementNumber[row], &mResource[row], &mResourceNumber[row]});
    return parts;
}

float TWorldMapActDialog::TextHeight(TStatic& text) {
    const float height = text.GetMinHeight(0.0f);
    return height > 0.0f ? height : text.GetSize().y;
}

// Fits the name's height to its text and shifts what lies below by the same amount. With the name
// at 10 and 20 high, a text of 44 makes the change 24, and a control at 30 moves to 54. Since it
// starts from the current size, a later short name undoes this: from 44 to 20 is -24, and 54
// becomes 30 again.
void TWorldMapActDialog::FitMissionName() {
    const TVector2 size = mMissionName.GetSize();
    const float change = TextHeight(mMissionName) - size.y;
    if (change == 0.0f) return;
    const float below = mMissionName.GetControlTrans().y + size.y;
    mMissionName.SetSize(TVector2(size.x, size.y + change));
    for (TControl* part : ScrolledControls()) {
        const TVector3& at = part->GetControlTrans();
        if (part != &mMissionName && at.y >= below) part->SetControlTrans(TVector2(at.x, at.y + change), true);
    }
}

TEntActOfInfamy* TWorldMapActDialog::Act() const { return mAct.Get(); }

void TWorldMapActDialog::SetAct(TEntActOfInfamy* act) {
    mAct = act;
    // Only an act seen running is watched for its end. One that had already finished when it was
    // opened stays on show, instead of Update leaving for the region at once.
    mWatchCompletion = act && act->GetState() == TEntActOfInfamy::Running;
    mMissionName.SetCaption(act ? TextOf(act->GetDescription()->GetShortName()) : TText(""));
    FitMissionName();
    ShowRequirements();
    const TEntActOfInfamyDescription* description = act ? act->GetActDescription() : nullptr;
    const uint32_t briefing = description ? description->mMissionBriefingText : 0u;
    mMissionDescription.SetCaption(briefing ? TextOf(LookupString(GetStringTable(), briefing)) : TText(""));
    const TVector2 size = mMissionDescription.GetSize();
    // The height follows the text before the limits are recomputed, so that a long briefing counts
    // in full for the scrolling.
    mMissionDescription.SetSize(TVector2(size.x, TextHeight(mMissionDescription)));
    // From the top, over the content as it now stands.
    mScrollRegion.RecomputeLimits();
    mScrollRegion.ScrollBy(0.0f, mScrollRegion.GetBottom() - mScrollRegion.GetTop());
    mScrollRegion.SnapToTarget();
    RefreshNumbers();
}

void TWorldMapActDialog::ShowRequirements() {
    const TEntActOfInfamyDescription* description = Act() ? Act()->GetActDescription() : nullptr;
    // An act may list more requirements than there are rows; those past kRows are not shown, and
    // the loops over the rows test both limits.
    const size_t used = description ? description->mMinionRequired.size() : 0;
    for (int32_t row = 0; row < kRows; ++row) {
        const bool shown = size_t(row) < used;
        for (TStatic* part : {&mRequirement[row], &mRequirementNumber[row], &mResource[row], &mResourceNumber[row]})
            part->SetHidden(!shown);
        if (!shown) continue;
        const auto& required = description->mMinionRequired[size_t(row)];
        mRequirement[row].SetCaption(ShortName(required.mID));
        mResource[row].SetCaption(ShortName(required.mID));
        mRequirementNumber[row].SetCaption(TText(std::to_string(required.mCount).c_str()));
    }
    // The back reaches down to the last row in use.
    const float top = mRequirementBack.GetControlTrans().y;
    // Starts at the top, so that without any requirement the back gets a height of 0.
    float bottom = top;
    for (int32_t row = 0; row < kRows && size_t(row) < used; ++row)
        bottom = std::max(bottom, mRequirement[row].GetControlTrans().y + mRequirement[row].GetSize().y);
    mRequirementBack.SetSize(TVector2(mRequirementBack.GetSize().x, bottom - top));
    mCompleted.SetHidden(!Act() || Act()->GetState() != TEntActOfInfamy::Finished);
}

void TWorldMapActDialog::RefreshNumbers() {
    if (!Act()) return;
    const bool running = Act()->GetState() == TEntActOfInfamy::Running;
    const bool done = Act()->GetState() == TEntActOfInfamy::Finished;
    TEntWorldRegion* region = Act()->GetRegion();
    const bool known = done || (region && region->IsInfoKnown());
    // A running act shows the time left, any other its full duration. The factor below is 1/60:
    // 125 seconds give 2 minutes, and 125 - 120 leaves 5 seconds.
    const float time = running ? Act()->GetTimeRemaining() : Act()->GetDuration();
    const auto minutes = int32_t(time * 0.016666668f);
    const auto seconds = int32_t(time - float(minutes) * 60.0f);
    const TEntActOfInfamyDescription* description = Act()->GetActDescription();
    if (known && description) {
        mMinutes.Show(minutes);
        mSeconds.Show(seconds);
        mRisk.Show(description->GetDangerRating());
        mHeat.Show(Act()->GetHeatIncrease());
        mInfamy.Show(description->mNotorietyIncrease);
    } else {
        for (TDigitRow* digits : {&mMinutes, &mSeconds, &mRisk, &mInfamy, &mHeat}) digits->ShowUnknown();
    }
    mUnknownInfo.SetHidden(known);
    const size_t used = description ? description->mMinionRequired.size() : 0;
    for (int32_t row = 0; row < kRows && size_t(row) < used; ++row) {
        const int32_t present = region ? region->GetPresentCount(description->mMinionRequired[size_t(row)].mID) : 0;
        mResourceNumber[row].SetCaption(TText(std::to_string(present).c_str()));
    }
    mGo.SetHidden(running);
    mAbort.SetHidden(!running);
    // Go and Abort take turns, so Go's state matters only while no act is running. CanStart is
    // asked at each refresh, so that the button follows changes while the dialog is open.
    if (!running) mGo.SetState(Act()->CanStart() ? TSimpleButton::Normal : TSimpleButton::Disabled);
}

// Selecting the region is how this dialog is left: the world-map states act on the message.
// Without an act the entity passed is null.
void TWorldMapActDialog::BackToRegion() { SelectNow(mParentGC, this, Act() ? Act()->GetRegion() : nullptr); }

void TWorldMapActDialog::Update() {
    SlidingDialog::Update();
    // Refreshes and leaves only while the act's own state is on top, so that it does not switch
    // the view from underneath another state.
    if (IsHidden() || !Act() || !GetWorldMapActUIState().IsTopState()) return;
    RefreshNumbers();
    const bool done = Act()->GetState() == TEntActOfInfamy::Finished;
    if (!Act()->IsAvailable() || (done && mWatchCompletion)) {
        // Cleared before BackToRegion, whose message is processed at once: if that leads to
        // SetAct, the value set there must not be overwritten afterwards.
        mWatchCompletion = false;
        BackToRegion();
    }
}

bool TWorldMapActDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message) || !Act()) return TDialog::EventHandler(message);
    if (message->IsFrom(&mGo)) {
        Act()->BeginAct();
        // Lets Update go back to the region when the act started here has finished.
        mWatchCompletion = true;
    } else if (message->IsFrom(&mAbort)) {
        Act()->AbortAct();
    } else if (message->IsFrom(&mClose)) {
        BackToRegion();
    } else if (message->IsFrom(&mScrollUp) || message->IsFrom(&mScrollDown)) {
        // A click moves by one visible page. Up is the positive direction, as in the scroll to the
        // top in SetAct.
        const float page = mScrollRegion.GetSize().y;
        mScrollRegion.ScrollBy(0.0f, message->IsFrom(&mScrollUp) ? page : -page);
    } else {
        return TDialog::EventHandler(message);
    }
    return false;
}

// --- The attrition dialog ---

TWorldMapAttritionDialog::~TWorldMapAttritionDialog() {
    SetAttrition(nullptr);
    TControl* parts[] = {&mClose, &mThreat, &mDescription, &mName};
    for (TControl* part : parts) RemoveControl(part);
}

void TWorldMapAttritionDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                          bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mName.Initialize(this, controller, TText("m_Name"), true);
    mDescription.Initialize(this, controller, TText("m_Description"), true);
    mThreat.Initialize(this, controller, TText("m_Threat"), true);
    mClose.Initialize(this, controller, TText("m_Close"), true);
    UseSettings(TText("WorldMapAttrition.csb"), TText("WorldMapAttritionDialog"), TText());
}

void TWorldMapAttritionDialog::SetAttrition(TEntWorldAttrition* piece) {
    // The new piece is referenced before the old one is released, so when both are the same piece
    // its count does not drop to 0 in between. A null piece only releases the old one and leaves
    // the captions as they were.
    if (piece) {
        piece->AddRef();
        mName.SetCaption(TextOf(piece->GetDescription()->GetShortName()));
        mDescription.SetCaption(TextOf(piece->GetTextDescription()));
        const TEntWorldAttritionDescription* description = piece->GetAttritionDescription();
        mThreat.SetCaption(description ? TextOf(description->GetThreatText()) : TText(""));
    }
    if (mPiece) mPiece->Release();
    mPiece = piece;
}

bool TWorldMapAttritionDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message) || !message->IsFrom(&mClose)) return TDialog::EventHandler(message);
    SelectNow(mParentGC, this, mPiece ? mPiece->GetRegion() : nullptr);
    return false;
}

// --- The minion dialog ---

TWorldMapMinionDialog::~TWorldMapMinionDialog() {
    RemoveControl(&mClose);
    for (TStatic& ability : mAbilities) RemoveControl(&ability);
    for (TStatic& scale : mScales) RemoveControl(&scale);
    RemoveControl(&mName);
}

void TWorldMapMinionDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mName.Initialize(this, controller, TText("m_Name"), true);
    for (int i = 0; i < 3; ++i)
        mScales[i].Initialize(this, controller, TText(("m_Scale[" + std::to_string(i) + "]").c_str()), true);
    for (int i = 0; i < 6; ++i)
        mAbilities[i].Initialize(this, controller, TText(("m_Ability[" + std::to_string(i) + "]").c_str()), true);
    mClose.Initialize(this, controller, TText("m_Close"), true);
    UseSettings(TText("WorldMapMinion.csb"), TText("WorldMapMinionDialog"), TText());
}

void TWorldMapMinionDialog::SetMinion(uint32_t descriptionID, TEntWorldRegion* region) {
    static const char* const kRatingTexts[] = {"GUI_WORLD_DOM_SCALE_VERY_LOW",  "GUI_WORLD_DOM_SCALE_LOW",
                                               "GUI_WORLD_DOM_SCALE_MEDIUM",    "GUI_WORLD_DOM_SCALE_HIGH",
                                               "GUI_WORLD_DOM_SCALE_VERY_HIGH", "GUI_WORLD_DOM_SCALE_BEST"};
    // Kept as the way back, for the close button to select. Region and name are set before the
    // early return below, so both are right even for a description that is not a minion's.
    mRegion = region;
    mName.SetCaption(ShortName(descriptionID));
    auto* minion = dynamic_cast<const TEntMinionDescription*>(FindEntityDescription(descriptionID));
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    const TEntWorldDominationManagerDescription* rates = manager ? manager->GetManagerDescription() : nullptr;
    if (!minion) return;
    // Cash potential is rated against the looting thresholds and plotting
    // against the plotting ones; a low chance of perishing rates high.
    const int32_t values[3][2] = {
        {TEntWorldDominationManagerDescription::RatingLooting, minion->mCashPotentialPercentage},
        {TEntWorldDominationManagerDescription::RatingPlotting, minion->mPlottingBenefit},
        {TEntWorldDominationManagerDescription::RatingToughness, minion->mChanceOfPerishing}};
    for (int i = 0; i < 3; ++i) {
        // The clamp keeps the index within the six texts. Without a manager there are no rates,
        // and each scale then shows the first text, for very low.
        const int32_t rating = std::clamp(rates ? rates->GetRating(values[i][0], values[i][1]) : 0, 0, 5);
        mScales[i].SetCaption(LookupString(GetStringTable(), TResource::StrToID(kRatingTexts[rating])));
    }
    const std::pair<int32_t, const char*> abilities[] = {
        {minion->mRegionalHeatBenefit, "GUI_WORLD_DOM_ABILITY_MASKS_HEAT"},
        {minion->mPerishModifier, "GUI_WORLD_DOM_ABILITY_SAVES_ALLIES"},
        {minion->mAOITimeModifier, "GUI_WORLD_DOM_ABILITY_SHORTENS_AOI"},
        {minion->mAOIHeatModifier, "GUI_WORLD_DOM_ABILITY_LESSENS_AOI_HEAT"},
        {minion->mInfoModifier, "GUI_WORLD_DOM_ABILITY_INCREASES_INFO"}};
    int line = 0;
    for (const auto& [value, text] : abilities)
        if (value != 0 && line < 6)
            mAbilities[line++].SetCaption(LookupString(GetStringTable(), TResource::StrToID(text)));
    for (; line < 6; ++line) mAbilities[line].SetCaption(TText(""));
}

bool TWorldMapMinionDialog::EventHandler(TGuiMessage* message) {
    if (!IsClick(message) || !message->IsFrom(&mClose)) return TDialog::EventHandler(message);
    SelectNow(mParentGC, this, mRegion);
    return false;
}

// --- The quick-info dialog ---

TWorldMapQuickInfoDialog::~TWorldMapQuickInfoDialog() {
    TControl* parts[] = {&mInTransit, &mJustice, &mCash};
    for (TControl* part : parts) RemoveControl(part);
}

void TWorldMapQuickInfoDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                          bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mCash.Initialize(this, controller, TText("m_Cash"), true);
    mJustice.Initialize(this, controller, TText("m_Justice"), true);
    mInTransit.Initialize(this, controller, TText("m_InTransit"), true);
    UseSettings(TText("WorldMapQuickInfo.csb"), TText("WorldMapQuickInfoDialog"), TText());
}

void TWorldMapQuickInfoDialog::SetRegion(TEntWorldRegion* region) {
    mRegion = region;
    // Differs from both 0 and 1, the values Update compares it with, so the next visible Update
    // writes the captions for the new region. It is reset before the early returns, which concern
    // only the position.
    mInfoShown = -1;
    // The dialog floats over the region's clump as the table camera sees
    // it, in the 1024 x 768 screen of the layouts.
    TWorldMapTableScene* table = GetWorldMapTableScene();
    const TVector2 size = TScreen::m_vScreenSize;
    // Without a table camera or a usable screen size, or when the transform below fails, the
    // dialog keeps its old place. The size test also guards the divisions further down.
    if (!region || !table || !table->GetCamera() || size.x <= 0.0f || size.y <= 0.0f) return;
    TVector2 pixel;
    if (!TScreen::TransformFastV3ToScreenV2(*table->GetCamera(), region->GetClumpPosition(), pixel)) return;
    // Scales from real pixels to the layout's screen and then shifts by a fixed offset: pixel 640,
    // 480 on a 1280 x 960 screen gives 512 - 9 = 503 and 384 - 14 = 370.
    SetControlTrans(TVector2(pixel.x / size.x * 1024.0f - 9.0f, pixel.y / size.y * 768.0f - 14.0f), true);
    const char* name = region->GetDescription()->GetObjectName().GetData();
    TracewellDebugPrintf("World map: quick info of %s at %.0f,%.0f\n", name ? name : "", double(GetControlTrans().x),
                         double(GetControlTrans().y));
}

void TWorldMapQuickInfoDialog::Update() {
    TDialog::Update();
    if (!mRegion || IsHidden()) return;
    const int known = mRegion->IsInfoKnown() ? 1 : 0;
    // The captions are written only when the known state changes, while the transit mark is set on
    // each visible update. Ratings not yet known show as a question mark.
    if (known != mInfoShown) {
        mInfoShown = known;
        const TEntWorldRegionDescription* description = mRegion->GetRegionDescription();
        const bool rated = known && description;
        mCash.SetCaption(TText(rated ? std::to_string(description->GetCashRating()).c_str() : "?"));
        mJustice.SetCaption(TText(rated ? std::to_string(description->GetJusticeRating()).c_str() : "?"));
    }
    mInTransit.SetHidden(!mRegion->HasRequestsOrReturns());
}
