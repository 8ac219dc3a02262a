/*
 * Builds, fills and stacks the panels that show and edit the settings of one selected entity, and
 * carries out the orders a player can give about a prisoner. The panel set hands the same entity
 * to its whole list of panels, and a panel keeps it only when its AppliesTo accepts it. OnApply
 * fills a panel once for a new entity, Refresh follows changes on later updates, and clicks arrive
 * in EventHandler, where false marks a message as dealt with and others go on to TDialog. The set
 * holds the counted reference while panels keep plain pointers, so the entity must be changed
 * through the set. Show lays out what SetEntity has accepted, so it comes after it.
 */
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/Movers.h"
#include "DravexGame/System/StringTable.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/MoveObjectState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "TarnBase/General/ConsoleVar.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Null until CreateEntitySettingsPanels runs and again after DestroyEntitySettingsPanels, so code
// that asks for the set has to allow for null.
TEntitySettingsPanelSet* g_panels = nullptr;

// Compares the sender by address, so the control passed in must be the bound member itself and not
// a copy. A null message simply gives false.
bool IsClickFrom(TGuiMessage* message, const TControl& control) {
    return message && message->GetMessageID() == TGuiButtonClickMessage::Type && message->IsFrom(&control);
}

// The kind test comes before the static_cast because the cast itself checks nothing. Null goes in
// and comes out as null, so callers test only the result.
TEntCharacter* AsCharacter(TEntity* entity) {
    return entity && entity->IsKindOf(ET_Character) ? static_cast<TEntCharacter*>(entity) : nullptr;
}

TEntObject* AsObject(TEntity* entity) {
    return entity && entity->IsKindOf(ET_Object) ? static_cast<TEntObject*>(entity) : nullptr;
}

// Null covers a null entity, an entity that is no object and an object without a description,
// which lets AppliesTo methods make a single check.
const TEntObjectDescription* ObjectDescription(TEntity* entity) {
    TEntObject* object = AsObject(entity);
    return object ? object->GetObjectDescription() : nullptr;
}

// An entity without a player is refused before the comparison, so a null owner can't match a
// session whose local player is null.
bool IsLocalPlayers(TEntity* entity) {
    TGameSession* session = GetGameSession();
    return entity && entity->GetPlayer() && session && entity->GetPlayer() == session->GetLocalPlayer();
}

// The format must take exactly one int. Output longer than 31 characters is cut by snprintf rather
// than written past the buffer.
void Format(TStatic& text, const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    text.SetCaption(buffer);
}

void FormatTitle(TButton& button, const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    button.SetTitle(buffer);
}

} // namespace

// --- The panel protocol ---

void TEntitySettingsPanel::SetEntity(TEntity* entity) {
    // An entity the panel doesn't apply to is stored as null, just like no entity. The null test
    // comes first because the AppliesTo overrides dereference their argument without checking it.
    TEntity* kept = entity && AppliesTo(entity) ? entity : nullptr;
    // Stored before OnApply, because the overrides read mEntity and not a parameter. OnApply and
    // the Refresh call in Update thus run only with an accepted entity, which is why they cast and
    // dereference it freely.
    mEntity = kept;
    if (kept) OnApply();
}

// The slide goes on without an entity, so a panel that has lost its entity can still finish
// moving; only the refresh depends on mEntity.
void TEntitySettingsPanel::Update() {
    SlidingDialog::Update();
    if (mEntity) Refresh();
}

// The constant false lets a handler write "return LeaveState()" and report the click as dealt with
// in the same statement.
bool TEntitySettingsPanel::LeaveState() {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
    return false;
}

// --- Characters ---

void TCharacterBasePanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                     bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mClass, "m_characterClass");
    Bind(mName, "m_characterName");
}

// Henchmen are left out because THenchmanBasePanel takes them; without the second test both base
// panels would show for one entity.
bool TCharacterBasePanel::AppliesTo(TEntity* entity) const {
    return entity->IsKindOf(ET_Character) && !entity->IsKindOf(ET_Henchman);
}

// Returns an index into the labels of OnApply, so a new result needs a matching entry there. The
// order of tests matters: a listed special agent gives 3 even if it would also pass the
// conspirator test, and Henchman is tested before Minion so that an entity of both kinds gives 2.
// An entity matching no test gives 0.
int32_t TCharacterBasePanel::ClassIconIndex(TEntity* character) {
    if (character->IsKindOf(ET_Freak)) return 3;
    if (character->IsKindOf(ET_Agent)) {
        auto* agent = dynamic_cast<TEntAgent*>(character);
        if (agent && agent->IsListedSpecialAgent()) return 3;
        if (agent && agent->IsConspiratorOrPlayerControlled()) {
            // No character description carries a skilled flag yet.
            return 6;
        }
        return agent && agent->IsTourist() ? 5 : 0;
    }
    if (character->IsKindOf(ET_Henchman)) return 2;
    if (character->IsKindOf(ET_Minion)) return 3;
    if (character->IsKindOf(ET_Dravex)) return 4;
    return 0;
}

void TCharacterBasePanel::OnApply() {
    static const char* const labels[] = {
        "GUI_InGame_StatsCharacter_Type_Agent",      "GUI_InGame_StatsCharacter_Type_SkilledCivilian",
        "GUI_InGame_StatsCharacter_Type_Henchman",   "GUI_InGame_StatsCharacter_Type_Minion",
        "GUI_InGame_StatsCharacter_Type_Dravex",     "GUI_InGame_StatsCharacter_Type_Tourist",
        "GUI_InGame_StatsCharacter_Type_Conspirator"};
    // The index picks the label directly: a tourist gives 5, which selects the Tourist entry.
    // There is no bounds check, so the table and ClassIconIndex have to change together.
    mClass.Create(TText(labels[ClassIconIndex(mEntity)]), nullptr);
    mName.SetCaption(static_cast<TEntCharacter*>(mEntity)->GetName().GetData());
}

void THenchmanBasePanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                    bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mName, "m_characterName");
    Bind(mClass, "m_characterClass");
    // The control names are built from the index, so m_life[0] to m_life[2] must match mLife
    // position by position; Refresh relies on that order to light them from the first one on.
    for (int i = 0; i < 3; ++i) {
        char button[16];
        std::snprintf(button, sizeof button, "m_life[%d]", i);
        Bind(mLife[i], button);
    }
}

bool THenchmanBasePanel::AppliesTo(TEntity* entity) const { return entity->IsKindOf(ET_Henchman); }

void THenchmanBasePanel::OnApply() {
    mName.SetCaption(static_cast<TEntCharacter*>(mEntity)->GetName().GetData());
    Refresh();
}

// Lives are shown as a row of pressed buttons: with 2 lives, buttons 0 and 1 are pressed and 2 is
// not. More than 3 lives look the same as 3, and a failed cast counts as none.
void THenchmanBasePanel::Refresh() {
    auto* henchman = dynamic_cast<TEntHenchman*>(mEntity);
    const int32_t lives = henchman ? henchman->GetNumLives() : 0;
    for (int i = 0; i < 3; ++i) mLife[i].SetPressed(i < lives);
}

// Refresh reads this each time, so the bars of a shown panel become editable soon after a change.
// AppliesTo reads it only when an entity is set, so a plain building block must be selected again
// before the panel appears for it.
TCVar<bool> DF_TweakMinionStats("DF_TweakMinionStats",
                                "Allows character scales to be adjusted using the character stats pane.", false);

void TCharacterHealthPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < 5; ++i) {
        char control[24];
        std::snprintf(control, sizeof control, "TTRegion[%d]", i);
        Bind(mRegion[i], control);
        std::snprintf(control, sizeof control, "ScaleBar[%i]", i);
        Bind(mBar[i], control);
        for (int d = 0; d < 3; ++d) {
            std::snprintf(control, sizeof control, "ScaleDigit[%d][%d]", i, d);
            Bind(mDigits[i][d], control);
            // These are addresses of the panel's own members, so they hold only as long as the
            // panel stays where it was built; a copied panel would point into the original.
            mDigitIcons[i][d] = &mDigits[i][d];
        }
    }
    TImageSet* numbers = GetResourceAs<TImageSet>("Numbers_Small.is");
    for (TIconNumberDisplay& display : mDisplays) display.SetImageSet(numbers);
    // The reference obtained above is given back here because the panel keeps no pointer to the
    // image set. The check covers a load that returned null.
    if (numbers) numbers->ReleaseRef();
}

// The digits are detached in the destructor body, while they still exist. Members are destroyed
// before the base class destructor runs, so that would be too late to take them out of the panel's
// controls.
TCharacterHealthPanel::~TCharacterHealthPanel() {
    for (auto& scale : mDigits)
        for (TSimpleIcon& digit : scale) RemoveControl(&digit);
}

bool TCharacterHealthPanel::AppliesTo(TEntity* entity) const {
    return entity->IsKindOf(ET_Character) || (DF_TweakMinionStats && entity->IsKindOf(ET_BuildingBlock));
}

void TCharacterHealthPanel::Refresh() {
    // The cast is to the building block type rather than the character type, because AppliesTo can
    // also accept plain building blocks when the tweak variable is on.
    auto* block = static_cast<TEntBuildingBlock*>(mEntity);
    for (int i = 0; i < 5; ++i) {
        mBar[i].SetEditable(DF_TweakMinionStats);
        // The range is set before the value, so the value is placed against this entity's maximum
        // and not that of the one shown before. Both are rounded to whole numbers: a maximum of
        // 99.6 becomes 100 and a scale of 42.4 becomes 42.
        mBar[i].SetMinMax(0, int(std::lround(block->GetAttributeMax(i))));
        mBar[i].SetValue(int(std::lround(block->GetScale(i))));
        // The number follows the bar's value and not the raw scale, so the two agree on screen.
        // The comparison avoids setting the digits again when nothing has changed.
        if (mDisplays[i].GetValue() != mBar[i].GetValue()) mDisplays[i].SetValue(mBar[i].GetValue());
    }
}

bool TCharacterHealthPanel::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiTrackBarMessage::Type && mEntity) {
        for (int i = 0; i < 5; ++i) {
            if (!message->IsFrom(&mBar[i])) continue;
            auto* block = static_cast<TEntBuildingBlock*>(mEntity);
            // AdjustAttribute is given a difference, so the current scale is subtracted from the
            // bar: a bar dragged to 60 with the scale at 42.5 passes 17.5. The Refresh that
            // follows reads the scale back, so the bar shows what the entity really holds after
            // the change.
            block->AdjustAttribute(i, float(mBar[i].GetValue()) - block->GetScale(i));
            Refresh();
            return false;
        }
    }
    return TDialog::EventHandler(message);
}

void TMinionTrainingPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                      bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mSpecialisation, "m_specialisation");
    Bind(mArrow, "m_arrow");
    Bind(mTraining, "m_trainingButton");
}

// Henchmen are excluded because they have an abilities panel of their own.
bool TMinionTrainingPanel::AppliesTo(TEntity* entity) const {
    return entity->IsKindOf(ET_Minion) && !entity->IsKindOf(ET_Henchman);
}

namespace {
// The parameter is taken by value, so the upper-casing can't alter the description text the caller
// passed.
TString UpperCase(TString text) { return text.UpperCase(); }
} // namespace

TMinionTrainingPanel::~TMinionTrainingPanel() { ReleaseImages(); }

// Can be called repeatedly: the pointer is cleared after the release, so the destructor doesn't
// give the reference back a second time.
void TMinionTrainingPanel::ReleaseImages() {
    if (mImages) mImages->ReleaseRef();
    mImages = nullptr;
}

// Covers both a null entity and one the panel refuses, since the base turns either into a null
// mEntity. The training icons are thus held only while a minion is shown.
void TMinionTrainingPanel::SetEntity(TEntity* entity) {
    TEntitySettingsPanel::SetEntity(entity);
    if (!mEntity) ReleaseImages();
}

void TMinionTrainingPanel::OnApply() {
    // Going straight from one minion to another keeps the reference already held; loading again
    // here would take a second one that ReleaseImages gives back only once.
    if (!mImages) mImages = GetResourceAs<TImageSet>("TrainingIcons.is");
    TEntitySettingsPanel::OnApply();
}

void TMinionTrainingPanel::Refresh() {
    mSpecialisation.SetCaption(TText(UpperCase(mEntity->GetTextDescription()).GetData()));
    // Training towards a target: the description its route lists at the
    // minion's training index, and the progress made towards it.
    auto* minion = dynamic_cast<TEntMinion*>(mEntity);
    const int32_t index = minion ? minion->GetAdvancementScheme() : -1;
    // A failed cast gives index -1, so the first test ends the expression before minion is
    // dereferenced. Later uses of minion depend on training, or on target, being set for the same
    // reason.
    const bool training = index >= 0 && index < int32_t(minion->GetAdvancementProgress().size());
    auto* target = training ? dynamic_cast<TEntMinionDescription*>(
                                  FindEntityDescription(minion->GetAdvancementProgress()[size_t(index)].mScheme))
                            : nullptr;
    // The description may not be found or may not be a minion's, and then the title and progress
    // stay as they are. Progress is stored in percent and shown as a fraction: 45 becomes 0.45.
    if (target) {
        if (mImages)
            mTraining.SetProgress(*mImages, GetMinionClassTrainingIcon(target->GetMinionClass()),
                                  minion->GetAdvancementProgress()[size_t(index)].mProgress / 100.0f);
        mTraining.SetTitle(TText(UpperCase(target->GetTextDescription()).GetData()));
    }
    mArrow.SetHidden(!training);
    // The height follows the training state only while the panel is closed. Once it is opening or
    // open it keeps mOpenHeight, because Show has already placed the panels below it by that
    // height; changing it would leave a gap or an overlap when training starts or ends.
    const float height = GetSlideState() == SlideClosed ? (training ? kTrainingHeight : kPlainHeight) : mOpenHeight;
    SetSize(TVector2(GetSize().x, height));
}

// A slide in shows the panel through here too.
void TMinionTrainingPanel::SetHidden(bool hidden) {
    // Opening from the closed state is the moment the height gets fixed. Refresh runs first, while
    // the state still reads closed, so it chooses between the training and plain heights; that
    // result is then recorded for as long as the panel is open.
    if (!hidden && GetSlideState() == SlideClosed) {
        if (mEntity) Refresh();
        mOpenHeight = GetSize().y;
    }
    TEntitySettingsPanel::SetHidden(hidden);
}

namespace {

// A format of a string and a number ("%s ... %d") filled in; a format of
// another shape is shown as it is.
std::string FormatNameAndCost(const std::string& format, const std::string& name, int cost) {
    const size_t s = format.find("%s"), d = format.find("%d");
    if (s == std::string::npos || d == std::string::npos || s > d) return format;
    return format.substr(0, s) + name + format.substr(s + 2, d - s - 2) + std::to_string(cost) + format.substr(d + 2);
}

} // namespace

void THenchmanAbilitiesPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                         bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < 3; ++i) {
        char button[16];
        std::snprintf(button, sizeof button, "m_ability[%d]", i);
        Bind(mAbility[i], button);
        // The icon is a child of its button, so the control under the mouse can be the icon
        // instead of the button; GetToolTip checks the parent for that reason.
        mAbilityIcon[i].Initialize(&mAbility[i], controller, TText("m_abilityIcon"), true);
    }
    for (int d = 0; d < 4; ++d) {
        char digit[16];
        std::snprintf(digit, sizeof digit, "m_epDigit[%d]", d);
        Bind(mEpDigits[d], digit);
    }
    TImageSet* numbers = GetResourceAs<TImageSet>("Numbers_Small.is");
    mEp.SetImageSet(numbers);
    if (numbers) numbers->ReleaseRef();
}

// Icons and digits are members of this panel but are listed as children of the buttons and of the
// panel. They are taken out while both sides still exist, before member destruction starts.
THenchmanAbilitiesPanel::~THenchmanAbilitiesPanel() {
    for (int i = 0; i < 3; ++i) mAbility[i].RemoveControl(&mAbilityIcon[i]);
    for (TSimpleIcon& digit : mEpDigits) RemoveControl(&digit);
}

bool THenchmanAbilitiesPanel::AppliesTo(TEntity* entity) const { return entity->IsKindOf(ET_Henchman); }

// A slot is in one of three states. A bought one shows its recharge, an unbought one with an
// ability shows the price and the points gathered towards it, and one without an ability is only
// disabled.
void THenchmanAbilitiesPanel::Refresh() {
    auto* henchman = dynamic_cast<TEntHenchman*>(mEntity);
    if (!henchman) return;
    const float ep = henchman->GetEvilPoints();
    // Points are compared and shown without their fraction, so the digits are set again only when
    // the whole number changes: 12.3 to 12.9 does nothing.
    if (mEp.GetValue() != int64_t(ep)) mEp.SetValue(int64_t(ep));
    for (int i = 0; i < 3; ++i) {
        const THenchmanAbilitySlot& slot = henchman->GetSlot(i);
        const bool bought = slot.IsTrainingComplete();
        TAbilityButton& button = mAbility[i];
        button.SetImages(TText(bought ? "GUI_InGame_StatsCharacter_HenchmenAbility_Charging_"
                                      : "GUI_InGame_StatsCharacter_HenchmenAbility_MoreEP_"));
        button.GetProgress().GetNeedle().SetImages(TText(bought
                                                             ? "GUI_InGame_StatsCharacter_HenchmenAbility_Charged_"
                                                             : "GUI_InGame_StatsCharacter_HenchmenAbility_EnoughEP_"));
        // A negative ability index means the slot has none, so it must not be used to look up an
        // icon or a name.
        if (slot.mAbility >= 0) {
            // The ability's icon: its prefix without the last character.
            std::string icon = GetHenchmanAbilityIconPrefix(slot.mAbility);
            if (!icon.empty()) icon.pop_back();
            mAbilityIcon[i].Create(TText(icon.c_str()), nullptr);
        }
        TTrackBar& bar = button.GetProgress();
        if (bought) {
            button.SetTitle(
                TText(LookupString(GetStringTable(), GetHenchmanAbilityDisplayName(slot.mAbility)).GetData()));
            const float recharge = slot.GetRechargeTime();
            // The bar takes whole numbers, so times are scaled by 100 to keep it moving smoothly.
            // With a recharge time of 30 and 12 left, the range is 0 to 3000 and the value 1800;
            // at 0 left the bar is full.
            bar.SetMinMax(0, int(recharge * 100.0f));
            bar.SetValue(int((recharge - slot.mTimeUntilNextUse) * 100.0f));
        } else if (slot.mAbility >= 0) {
            const int cost = int(slot.GetEvilPointCost());
            const std::string format = LookupString("ABILITY_EPREQUIRED_FMT").GetData();
            const std::string name =
                LookupString(GetStringTable(), GetHenchmanAbilityDisplayName(slot.mAbility)).GetData();
            button.SetTitle(TText(FormatNameAndCost(format, name, cost).c_str()));
            // The same bar counts points towards the price here, so its range must be set again
            // whenever a slot changes between bought and unbought.
            bar.SetMinMax(0, cost);
            bar.SetValue(int(ep));
        }
        // A bought ability can be clicked once its wait is over. An unbought one also needs a
        // learnable ability and no promotion ability already chosen, so a henchman works towards
        // one at a time.
        button.SetEnabled(bought ? slot.mTimeUntilNextUse <= 0.0f
                                 : slot.mAbility >= 0 && slot.CanBeLearned(ep) && !henchman->HasPromotionAbility());
    }
}

// Works from the slot and points alone, without touching the panel. Bought slots get a fixed text;
// the others get the price when the ability can be learned, or else the shortfall.
std::string THenchmanAbilitiesPanel::GetAbilityToolTip(const THenchmanAbilitySlot& slot, float evilPoints) {
    if (slot.IsTrainingComplete())
        return LookupString(slot.mTimeUntilNextUse <= 0.0f ? "TT_ENTITYPANE_SPECIALABILITY_ACTIVATE"
                                                           : "TT_ENTITYPANE_SPECIALABILITY_RECHARGING")
            .GetData();
    const int cost = int(slot.GetEvilPointCost());
    const bool available = slot.mAbility >= 0 && slot.CanBeLearned(evilPoints);
    const std::string format =
        LookupString(available ? "TT_ENTITYPANE_SPECIALABILITY_BUY_FMT" : "TT_ENTITYPANE_SPECIALABILITY_NEEDEP_FMT")
            .GetData();
    // The table's text carries one number: the price, or what is missing.
    char text[256];
    // Copies the text as it stands, to be the result if the substitution below doesn't happen.
    // Going through "%s" keeps any percent signs in it from being read as a format, and longer
    // texts are cut at 255 characters.
    std::snprintf(text, sizeof text, "%s", format.c_str());
    const size_t at = format.find("%d");
    // The number goes in only if %d is the first percent sign and no other follows it; any other
    // shape keeps the plain copy. For a price of 120 and 45.9 points the shortfall is 120 - 45 =
    // 75, as the points lose their fraction first.
    if (at != std::string::npos && format.find('%') == at && format.find('%', at + 2) == std::string::npos)
        std::snprintf(text, sizeof text, "%s%d%s", format.substr(0, at).c_str(),
                      available ? cost : cost - int(evilPoints), format.substr(at + 2).c_str());
    return text;
}

void THenchmanAbilitiesPanel::GetToolTip(TText& out) {
    auto* henchman = dynamic_cast<TEntHenchman*>(mEntity);
    TControl* under = mParentGC ? mParentGC->GetLastGuiControlUnderMouse() : nullptr;
    for (int i = 0; i < 3 && henchman && under; ++i) {
        // Accepts the button itself or a direct child such as the icon. If no slot matches, the
        // base class supplies the tooltip.
        if (under != &mAbility[i] && under->GetParent() != &mAbility[i]) continue;
        out = GetAbilityToolTip(henchman->GetSlot(i), henchman->GetEvilPoints()).c_str();
        return;
    }
    TEntitySettingsPanel::GetToolTip(out);
}

bool THenchmanAbilitiesPanel::EventHandler(TGuiMessage* message) {
    auto* henchman = dynamic_cast<TEntHenchman*>(mEntity);
    for (int i = 0; i < 3 && henchman; ++i) {
        if (!IsClickFrom(message, mAbility[i])) continue;
        const THenchmanAbilitySlot& slot = henchman->GetSlot(i);
        if (!slot.IsTrainingComplete()) {
            // Clicking an unbought slot only marks it as the promotion ability and keeps the view
            // open. Using a bought one pops the UI state first and then triggers the ability.
            henchman->SetPromotionAbility(i);
            return false;
        }
        LeaveState();
        henchman->UseSpecialAbility(i);
        return false;
    }
    return TDialog::EventHandler(message);
}

void TCharacterTagPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                    bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < 4; ++i) {
        char button[16];
        std::snprintf(button, sizeof button, "m_tag[%d]", i);
        Bind(mTag[i], button);
    }
}

void TCharacterTagPanel::Update() {
    // The base update comes first so that the slide and Refresh still run on the frames where the
    // checks below return early.
    TEntitySettingsPanel::Update();
    auto* character = AsCharacter(mEntity);
    if (!character || !character->IsCaptured() || !HasWorldGrid()) return;
    const TVector3& at = character->GetPosition();
    // Halving and rounding turns a world position into a tile index, so a tile is two units wide
    // and centred on an even coordinate: x = 6.4 gives 3.2 and tile 3, while x = 7.0 gives 3.5 and
    // tile 4. The result can be null and is checked.
    TGridTile* tile = GetWorldGrid().GetTile(int(std::lround(at.x * 0.5f)), int(std::lround(at.y * 0.5f)));
    if (!tile || !tile->GetOccupantOfType(ET_HoldingCell)) return;
    // A captive in a cell: its view is left.
    if (TWorldGuiController* controller = GetGameGuiController()) {
        TGuiUserMessage back(this, UserBack, nullptr);
        controller->ProcessImmediateMessage(&back);
    }
}

// A character without a description counts as taggable here. Whether it can be tagged at the
// moment is a separate test, made when a button is clicked.
bool TCharacterTagPanel::AppliesTo(TEntity* entity) const {
    if (!entity->IsKindOf(ET_Character)) return false;
    const auto* description = static_cast<TEntCharacter*>(entity)->GetCharacterDescription();
    return !description || description->mCanBeTagged;
}

void TCharacterTagPanel::OnApply() {
    // Minions take a different settings bank but the same dialog name. The choice is made for each
    // new entity because one panel serves both kinds.
    UseSettings(mEntity->IsKindOf(ET_Minion) ? "EntitySettings_MinionTag.csb" : "EntitySettings_CharacterTag.csb",
                "EntitySettings_CharacterTagDialog", "");
    // Matches none of the button indices, so Refresh doesn't stop early when the new character has
    // the same tag as the last one.
    mShownTag = -1;
    Refresh();
}

void TCharacterTagPanel::Refresh() {
    const int32_t tag = static_cast<TEntCharacter*>(mEntity)->GetCharacterTag();
    if (tag == mShownTag) return;
    mShownTag = tag;
    for (int i = 0; i < 4; ++i) mTag[i].SetPressed(i == tag);
}

bool TCharacterTagPanel::EventHandler(TGuiMessage* message) {
    auto* character = AsCharacter(mEntity);
    for (int t = 0; t < 4 && character; ++t) {
        if (!IsClickFrom(message, mTag[t])) continue;
        // The click is still reported as dealt with when the character can't be tagged now, so it
        // goes no further and the tag stays as it was.
        if (!character->CanBeTagged()) return false;
        TKeyboardBuffer* keys = mParentGC ? mParentGC->GetKeyboardBuffer() : nullptr;
        auto* agent = character->IsKindOf(ET_Agent) ? dynamic_cast<TEntAgent*>(character) : nullptr;
        // With Ctrl held, the tag goes to the active members of the agent's group. Minions, agents
        // without a group and plain clicks fall to the else branch, which tags just this
        // character.
        if (keys && keys->CheckModifier(MOD_CTRL, false) && agent && agent->GetGroup()) {
            for (TEntAgent* member : agent->GetGroup()->GetMembers())
                if (member && member->IsActive()) member->SetTag(t);
        } else {
            character->SetTag(t);
        }
        Refresh();
        return false;
    }
    return TDialog::EventHandler(message);
}

void TCharacterStatusPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mStatus, "m_status");
}

bool TCharacterStatusPanel::AppliesTo(TEntity* entity) const { return entity->IsKindOf(ET_Character); }

// Gives a cheap number that stands for the current status, so the caption is fetched only when it
// changes. No order gives 1 and an order gives its type plus 2, so type 0 becomes 2 and clashes
// neither with that 1 nor with the 0 that OnApply uses for nothing shown.
int32_t TCharacterStatusPanel::StatusKey(TEntity* character) {
    if (character->IsKindOf(ET_Minion)) {
        auto* minion = dynamic_cast<TEntMinion*>(character);
        TMinionOrder* order = minion ? minion->GetOrder() : nullptr;
        return order ? order->GetOrderType() + 2 : 1;
    }
    // An agent's caption is its current behaviour's current action.
    if (auto* agent = dynamic_cast<TEntAgent*>(character)) {
        TAgentBehaviour* behaviour = agent->GetCurrentBehaviour();
        TAgentAction* action = behaviour ? behaviour->GetCurrentAction() : nullptr;
        // The top bit is forced on, so an action's key is negative as an int32_t and can't equal 0
        // or 1, whatever the name hashes to.
        if (action) return int32_t(TResource::StrToID(action->GetName()) | 0x80000000u);
    }
    return 1;
}

void TCharacterStatusPanel::OnApply() {
    // StatusKey doesn't give 0 for an agent or an idle minion, so the first Refresh for a new
    // entity sets the caption even if its status matches the previous entity's.
    mKey = 0;
    Refresh();
}

void TCharacterStatusPanel::Refresh() {
    const int32_t key = StatusKey(mEntity);
    // The caption changes only with the key, so text that varies within one order type or one
    // action isn't picked up until the key moves.
    if (key == mKey) return;
    mKey = key;
    mStatus.SetCaption(static_cast<TEntCharacter*>(mEntity)->GetStatusText().GetData());
}

// --- Objects and items ---

void TObjOrItemBasePanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                     bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mName, "m_objName");
    Bind(mDestroy, "m_objDestroy");
    Bind(mMove, "m_objMove");
    Bind(mPicture, "m_objPic");
}

// Scenery is matched by kind, which takes in derived kinds, while an item must have exactly the
// type ET_Item.
bool TObjOrItemBasePanel::AppliesTo(TEntity* entity) const {
    return entity->IsKindOf(ET_Scenery) || entity->GetEntityType() == ET_Item;
}

TObjOrItemBasePanel::~TObjOrItemBasePanel() { ReleaseRenders(); }

void TObjOrItemBasePanel::ReleaseRenders() {
    if (mRenders) mRenders->ReleaseRef();
    mRenders = nullptr;
}

// The shared render images are held only while an accepted entity is shown, and the base call has
// to come first because it decides what mEntity is.
void TObjOrItemBasePanel::SetEntity(TEntity* entity) {
    TEntitySettingsPanel::SetEntity(entity);
    if (!mEntity) ReleaseRenders();
}

void TObjOrItemBasePanel::OnApply() {
    if (!mRenders) mRenders = GetResourceAs<TImageSet>("Entity_Renders.is");
    const TString stem = GetDescriptionButtonStem(mEntity->GetDescription());
    // The picture name is the description's stem plus a suffix: "Chair" gives "Chair_Button_O".
    // The null test on the stem is needed because building a std::string from a null pointer is
    // undefined.
    mPicture.Create(TText((std::string(stem.GetData() ? stem.GetData() : "") + "_Button_O").c_str()), mRenders);
    mName.SetCaption(mEntity->GetTextDescription().GetData());
    Refresh();
}

// Scenery must belong to the local player and also permit the action itself. Items are not tested
// for an owner: they can be moved while available and can't be destroyed from this panel. It runs
// on updates too, so the buttons follow changes in these conditions.
void TObjOrItemBasePanel::Refresh() {
    if (mEntity->IsKindOf(ET_Scenery)) {
        auto* scenery = static_cast<TEntScenery*>(mEntity);
        const bool own = IsLocalPlayers(mEntity);
        mMove.SetEnabled(own && scenery->CanPlayerMove());
        mDestroy.SetEnabled(own && scenery->CanPlayerDestroy());
        return;
    }
    auto* item = dynamic_cast<TEntItem*>(mEntity);
    mMove.SetEnabled(item && item->IsAvailable());
    mDestroy.SetEnabled(false);
}

bool TObjOrItemBasePanel::EventHandler(TGuiMessage* message) {
    if (IsClickFrom(message, mMove) && mEntity) {
        StartMoveObject(mEntity);
        return false;
    }
    if (IsClickFrom(message, mDestroy) && mEntity) {
        // The player's delete order, then the view goes; the entity is held
        // while the state lets go of it.
        TEntity* entity = mEntity;
        entity->AddRef();
        DeleteObject(entity);
        LeaveState();
        entity->Release();
        return false;
    }
    return TDialog::EventHandler(message);
}

void TCrewPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mBar, "m_trackBar");
}

void TDoorAccessLevelPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < 4; ++i) {
        char button[16];
        std::snprintf(button, sizeof button, "m_level[%d]", i);
        Bind(mLevel[i], button);
    }
}

bool TDoorAccessLevelPanel::AppliesTo(TEntity* entity) const { return entity->IsKindOf(ET_Door); }

void TDoorAccessLevelPanel::Refresh() {
    auto* door = static_cast<TEntDoor*>(mEntity);
    // The button index is the access level, so exactly one is pressed for levels 0 to 3 and none
    // for a level outside that range.
    for (int i = 0; i < 4; ++i) mLevel[i].SetPressed(door->GetAccessLevel() == i);
}

bool TDoorAccessLevelPanel::EventHandler(TGuiMessage* message) {
    for (int i = 0; i < 4 && mEntity; ++i) {
        if (!IsClickFrom(message, mLevel[i])) continue;
        static_cast<TEntDoor*>(mEntity)->SetAccessLevel(i);
        Refresh();
        return false;
    }
    return TDialog::EventHandler(message);
}

void TWearAndTearPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mDigits, "m_Digit[0]");
    Bind(mBar, "m_Bar");
}

// One class serves two panels, and mHeat tells them apart. Heat is cut to a whole number before
// the test, so 0.8 counts as none; Refresh cuts it the same way, so the panel doesn't open on a
// displayed 0. The test is made when the entity is set, so a later drop in heat changes the digits
// but not whether the panel applies.
bool TWearAndTearPanel::AppliesTo(TEntity* entity) const {
    if (mHeat)
        return (entity->IsKindOf(ET_Object) || entity->IsKindOf(ET_Item)) && !entity->IsKindOf(ET_Character) &&
               entity->IsActive() && int(static_cast<TEntBuildingBlock*>(entity)->GetHeatGenerated()) > 0;
    // No object description has wear yet.
    return false;
}

void TWearAndTearPanel::Refresh() {
    auto* block = static_cast<TEntBuildingBlock*>(mEntity);
    if (mHeat) {
        Format(mDigits, "%d", int(block->GetHeatGenerated()));
        return;
    }
    if (!mEntity->IsActive()) return;
    mBar.SetMinMax(0, int(std::lround(block->GetAttributeMax(0))));
    mBar.SetValue(int(std::lround(block->GetScale(0))));
    Format(mDigits, "%d", int(std::lround(block->GetScale(0))));
}

void TFreezerRackPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mSend, "m_Send");
}

bool TFreezerRackPanel::AppliesTo(TEntity* entity) const { return entity->IsKindOf(ET_FreezerRack); }

// Checked again on updates, so the button goes off once the last unreserved body bag is claimed
// and comes back when there is another.
void TFreezerRackPanel::Refresh() { mSend.SetEnabled(static_cast<TEntFreezerRack*>(mEntity)->HasUnreservedBodyBag()); }

bool TFreezerRackPanel::EventHandler(TGuiMessage* message) {
    if (mEntity && IsClickFrom(message, mSend)) {
        StartDispatch(mEntity);
        return false;
    }
    return TDialog::EventHandler(message);
}

void TSecurityIDPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mSelector.Create(this, controller);
}

bool TSecurityIDPanel::AppliesTo(TEntity* entity) const {
    TEntObject* object = AsObject(entity);
    // An ID of -1 means the object has none, so there is nothing for the selector to show or step
    // through.
    return object && object->GetSecurityID() != -1;
}

void TSecurityIDPanel::OnApply() {
    // A security desk shows its ID but can't have it changed here, so only the selector's buttons
    // are switched off.
    mSelector.SetButtonsEnabled(!mEntity->IsKindOf(ET_SecurityDesk));
    Refresh();
}

void TSecurityIDPanel::Refresh() { mSelector.Show(static_cast<TEntObject*>(mEntity)->GetSecurityID()); }

bool TSecurityIDPanel::EventHandler(TGuiMessage* message) {
    // A step of 0 means the message wasn't a click on the selector, and it goes on to the base.
    // Otherwise the step tells NextLocalSecurityID which way to move from the current ID.
    const int32_t step = mSelector.ClickStep(message);
    if (step == 0 || !mEntity) return TDialog::EventHandler(message);
    auto* object = static_cast<TEntObject*>(mEntity);
    object->SetSecurityID(NextLocalSecurityID(object->GetSecurityID(), step));
    Refresh();
    return false;
}

void TPrisonerTagPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < 3; ++i) {
        char button[16];
        std::snprintf(button, sizeof button, "m_tag[%d]", i);
        Bind(mTag[i], button);
    }
}

// Accepts holding cells by exact type, and other objects when at least one interaction slot is for
// torturing. The loop condition also tests the description, so an object without one is refused
// without a separate check.
bool TPrisonerTagPanel::AppliesTo(TEntity* entity) const {
    TEntObject* object = AsObject(entity);
    if (!object) return false;
    if (entity->GetEntityType() == ET_HoldingCell) return true;
    const TEntObjectDescription* description = object->GetObjectDescription();
    for (int32_t i = 0; description && i < description->GetSlotCount(); ++i)
        if (description->GetInteraction(i) && description->GetInteraction(i)->mInteractionReason == Torturing)
            return true;
    return false;
}

namespace {

// Only a holding cell can block access to its prisoner; for a torture device this is false, and so
// the cast is reached only for the exact cell type.
bool CellBlocksPrisoner(TEntity* entity) {
    return entity->GetEntityType() == ET_HoldingCell &&
           static_cast<TEntHoldingCell*>(entity)->IsDoorBlockedForAccessLevel(3);
}

} // namespace

void TPrisonerTagPanel::Refresh() {
    // Looked up afresh on each refresh, because a prisoner can arrive or leave and the door can
    // change while the panel stays open. The three buttons are shown or hidden together.
    const bool shown = GetPrisoner(mEntity) && !CellBlocksPrisoner(mEntity);
    for (TSimpleButton& button : mTag) button.SetHidden(!shown);
}

bool TPrisonerTagPanel::EventHandler(TGuiMessage* message) {
    if (!mEntity) return TDialog::EventHandler(message);
    // Both outcomes return false, so the click is dealt with either way; the difference is that
    // the view closes only when the order was accepted. Buttons 0, 1 and 2 are release, kill and
    // interrogate, in that fixed order.
    if (IsClickFrom(message, mTag[0])) return ReleasePrisoner(mEntity) ? LeaveState() : false;
    if (IsClickFrom(message, mTag[1])) return KillPrisoner(mEntity) ? LeaveState() : false;
    if (IsClickFrom(message, mTag[2])) {
        InterrogatePrisoner(mEntity);
        return false;
    }
    return TDialog::EventHandler(message);
}

void TPowerPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mGenerate, "m_genPower");
    Bind(mDraw, "m_drawPower");
}

bool TPowerPanel::AppliesTo(TEntity* entity) const {
    const TEntObjectDescription* description = ObjectDescription(entity);
    return description && (description->mPowerGenerator > 0 || description->mPowerConsumer > 0);
}

// The ratings come from the description and don't change while the entity is shown, so they are
// written once here. An object that has both counts as a generator: 5 generated and 3 drawn shows
// "05" on the generate button and hides the other.
void TPowerPanel::OnApply() {
    const TEntObjectDescription* description = ObjectDescription(mEntity);
    const bool generates = description->mPowerGenerator > 0;
    FormatTitle(generates ? mGenerate : mDraw, "%02d",
                generates ? description->mPowerGenerator : description->mPowerConsumer);
    mGenerate.SetHidden(!generates);
    mDraw.SetHidden(generates);
}

void TBackupPowerPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mBar, "m_powerBar");
    Bind(mGenerate, "m_genPower");
}

bool TBackupPowerPanel::AppliesTo(TEntity* entity) const {
    const TEntObjectDescription* description = ObjectDescription(entity);
    return description && description->mPowerCapacitor > 0;
}

void TBackupPowerPanel::OnApply() {
    // The capacity is fixed by the description, so the range is set once and Refresh only moves
    // the value. The description isn't checked for null because AppliesTo has already required
    // one.
    mBar.SetMinMax(0, ObjectDescription(mEntity)->mPowerCapacitor);
    Refresh();
}

void TBackupPowerPanel::Refresh() {
    const int32_t stored = static_cast<TEntObject*>(mEntity)->GetPowerStoredInCapacitor();
    FormatTitle(mGenerate, "%02d", stored);
    mBar.SetValue(stored);
}

void TBase2Panel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    Bind(mClose, "m_close");
    Bind(mGlossary, "m_glossary");
}

void TBase2Panel::SetEntity(TEntity* entity) {
    TEntitySettingsPanel::SetEntity(entity);
    mGlossaryID = 0;
    // Clearing the entity leaves the glossary ID at 0 and the button as it was; the rest needs an
    // entity to build the link from.
    if (!entity) return;
    char event[40];
    const uint32_t id = entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
    // The link is found by name, with the description ID padded to five digits: 42 gives
    // "EVENT_GLOSSARY_ENTITY_00042". Glossary entries must use the same spelling for the hash to
    // match. The 22-character prefix and at most 10 digits fit the buffer.
    std::snprintf(event, sizeof event, "EVENT_GLOSSARY_ENTITY_%05u", id);
    mGlossaryID = StrToID(event);
    TGlossaryManager* glossary = GetGlossaryManager();
    // An unwatched hint video of the entry shows as a video clip.
    const TGlossaryEntry* video =
        glossary ? glossary->FindVideoEntry(glossary->FindEntryIDByLink(mGlossaryID)) : nullptr;
    mGlossary.SetImages(TText(video && !video->mVisited ? "VideoClip_Button_" : "Glossary_Button_"));
    mGlossary.SetHidden(!glossary || glossary->UnlockEntry(mGlossaryID, false) == 1);
}

bool TBase2Panel::EventHandler(TGuiMessage* message) {
    if (IsClickFrom(message, mClose)) return LeaveState();
    if (IsClickFrom(message, mGlossary)) {
        if (TGlossaryManager* glossary = GetGlossaryManager()) glossary->OpenEntry(mGlossaryID);
        return false;
    }
    return TDialog::EventHandler(message);
}

// --- Prisoner orders ---

TEntCharacter* GetPrisoner(TEntity* entity) {
    if (!entity) return nullptr;
    if (entity->GetEntityType() == ET_HoldingCell) return static_cast<TEntHoldingCell*>(entity)->GetPrisoner();
    TEntObject* object = AsObject(entity);
    return object ? object->FindTortureVictim() : nullptr;
}

namespace {

// The shared check of the three orders: the prisoner, when one can be
// reached.
TEntCharacter* ReachablePrisoner(TEntity* entity) {
    if (!entity || CellBlocksPrisoner(entity)) return nullptr;
    return GetPrisoner(entity);
}

// Needs a non-null character, so callers test the prisoner first.
bool IsDead(TEntCharacter* character) { return character->GetHealth() <= 0.0f; }

} // namespace

// Returns true only when the order was given, which the panel uses to decide whether to close. An
// inactive prisoner skips the tag and recovery steps but is still let out of the cell and still
// reported.
bool ReleasePrisoner(TEntity* entity) {
    TEntCharacter* prisoner = ReachablePrisoner(entity);
    if (!prisoner || IsDead(prisoner)) return false;
    if (prisoner->IsActive()) {
        prisoner->SetTag(0);
        prisoner->SetTortureObject(nullptr);
        // Recovery isn't started while the prisoner is in a prison interaction.
        if (!prisoner->IsInPrisonInteraction()) prisoner->StartRecovery();
    }
    if (entity->GetEntityType() == ET_HoldingCell) static_cast<TEntHoldingCell*>(entity)->ReleasePrisoner(true, false);
    // Posted last, so listeners find the tag cleared and the cell already told to release.
    PostGameEvent(TGameEvent(TEventID("EVENT_PRISONER_RELEASE_ORDERED"), prisoner, nullptr));
    return true;
}

// Only gives the order; no health is taken here. The prisoner is tagged for execution, loses its
// torture object and is asked to reset its incapacitated order. Unlike a release, this needs an
// active prisoner.
bool KillPrisoner(TEntity* entity) {
    TEntCharacter* prisoner = ReachablePrisoner(entity);
    if (!prisoner || IsDead(prisoner) || !prisoner->IsActive()) return false;
    prisoner->SetTag(kTagExecute);
    prisoner->SetTortureObject(nullptr);
    prisoner->RequestIncapacitatedOrderReset();
    PostGameEvent(TGameEvent(TEventID("EVENT_PRISONER_KILL_ORDERED"), prisoner, nullptr));
    return true;
}

// The true result means the order was posted and the dispatch begun, not that the player has
// chosen a destination yet.
bool InterrogatePrisoner(TEntity* entity) {
    TEntCharacter* prisoner = ReachablePrisoner(entity);
    if (!prisoner) return false;
    PostGameEvent(TGameEvent(TEventID("EVENT_PRISONER_INTERROGATE_ORDERED"), prisoner, nullptr));
    // The player picks the cell or device the prisoner is taken to.
    StartDispatch(entity);
    return true;
}

// --- The set ---

const char* TEntitySettingsPanelSet::PanelName(int index) {
    static const char* const names[kPanels] = {"CharacterBase",
                                               "HenchmanBase",
                                               "ObjOrItemBase",
                                               "CharacterHealth",
                                               "MinionTraining",
                                               "HenchmanAbilities",
                                               "Crew",
                                               "DoorAccessLevel",
                                               "WearAndTear",
                                               "Heat",
                                               "FreezerRack",
                                               "SecurityID",
                                               "PrisonerTag",
                                               "CharacterTag",
                                               "CharacterStatus",
                                               "Power",
                                               "BackupPower",
                                               "Base2"};
    return index >= 0 && index < kPanels ? names[index] : "";
}

namespace {

// The caller owns the new panel. The default case also builds the Base2 panel, so an index added
// without its own case would silently become another one of those.
TEntitySettingsPanel* MakePanel(int index) {
    switch (index) {
    case TEntitySettingsPanelSet::CharacterBase: return new TCharacterBasePanel;
    case TEntitySettingsPanelSet::HenchmanBase: return new THenchmanBasePanel;
    case TEntitySettingsPanelSet::ObjOrItemBase: return new TObjOrItemBasePanel;
    case TEntitySettingsPanelSet::CharacterHealth: return new TCharacterHealthPanel;
    case TEntitySettingsPanelSet::MinionTraining: return new TMinionTrainingPanel;
    case TEntitySettingsPanelSet::HenchmanAbilities: return new THenchmanAbilitiesPanel;
    case TEntitySettingsPanelSet::Crew: return new TCrewPanel;
    case TEntitySettingsPanelSet::DoorAccessLevel: return new TDoorAccessLevelPanel;
    case TEntitySettingsPanelSet::WearAndTear: return new TWearAndTearPanel(false);
    case TEntitySettingsPanelSet::Heat: return new TWearAndTearPanel(true);
    case TEntitySettingsPanelSet::FreezerRack: return new TFreezerRackPanel;
    case TEntitySettingsPanelSet::SecurityID: return new TSecurityIDPanel;
    case TEntitySettingsPanelSet::PrisonerTag: return new TPrisonerTagPanel;
    case TEntitySettingsPanelSet::CharacterTag: return new TCharacterTagPanel;
    case TEntitySettingsPanelSet::CharacterStatus: return new TCharacterStatusPanel;
    case TEntitySettingsPanelSet::Power: return new TPowerPanel;
    case TEntitySettingsPanelSet::BackupPower: return new TBackupPowerPanel;
    default: return new TBase2Panel;
    }
}

} // namespace

void TEntitySettingsPanelSet::Create(TGuiController* controller) {
    if (HasPanels()) return;
    for (int i = 0; i < kPanels; ++i) {
        TEntitySettingsPanel* panel = MakePanel(i);
        // Initialize binds the controls before UseSettings names the bank and dialog to use. The
        // panel then stays hidden until Show slides it in.
        panel->Initialize(controller, controller, TString(PanelName(i)), true);
        char bank[64], dialog[64];
        std::snprintf(bank, sizeof bank, "EntitySettings_%s.csb", PanelName(i));
        std::snprintf(dialog, sizeof dialog, "EntitySettings_%sDialog", PanelName(i));
        panel->UseSettings(bank, dialog, "");
        panel->SetHidden(true);
        mPanels[i] = panel;
    }
}

void TEntitySettingsPanelSet::Destroy() {
    // Clearing the entity first gives back the set's reference and lets the panels drop theirs to
    // images while they still exist.
    SetEntity(nullptr);
    for (TEntitySettingsPanel*& panel : mPanels) {
        if (!panel) continue;
        // The parent must let go of the panel before it is deleted, or it would keep a pointer to
        // freed memory.
        if (TGuiElement* parent = panel->GetParent()) parent->RemoveControl(panel);
        delete panel;
        panel = nullptr;
    }
}

void TEntitySettingsPanelSet::SetEntity(TEntity* entity) {
    if (!HasPanels()) return;
    // Only a change to a different entity hides the panels, so that they slide in afresh for it.
    // Clearing the entity leaves them visible, and setting the same one again just reapplies it.
    if (entity && entity != mEntity)
        for (TEntitySettingsPanel* panel : mPanels) panel->SetHidden(true);
    // The new reference is taken before the old one is released. If both are the same entity,
    // releasing first could destroy it while it is still needed.
    if (entity) entity->AddRef();
    if (mEntity) mEntity->Release();
    mEntity = entity;
    for (TEntitySettingsPanel* panel : mPanels) panel->SetEntity(entity);
}

void TEntitySettingsPanelSet::Show() {
    if (!HasPanels()) return;
    // The first panel marks the top of the stack. It can be read again on each call because, when
    // it applies, it is placed first and so goes back to the same spot.
    const TVector2 top = mPanels[0]->GetControlTrans2D();
    float y = top.y;
    std::string shown;
    for (int index = 0; index < kPanels; ++index) {
        TEntitySettingsPanel* panel = mPanels[size_t(index)];
        if (!panel->IsApplicable()) {
            // A panel that doesn't apply slides out and adds nothing to y, so the ones after it
            // close the gap.
            panel->Slide(true);
            continue;
        }
        panel->SetControlTrans(TVector2(top.x, y), true);
        panel->Slide(false);
        // The size is read after the slide in, because showing the training panel can change its
        // height. With panels 60 and 40 high, the second sits 60 below the top and the third 100
        // below.
        y += panel->GetSize().y;
        shown += shown.empty() ? "" : ", ";
        shown += PanelName(index);
    }
    TracewellDebugPrintf("Entity settings panels of entity %u: %s\n", mEntity ? mEntity->GetEntityID() : 0u,
                         shown.c_str());
}

// Only slides the panels out: the entity and its reference stay until SetEntity is called.
void TEntitySettingsPanelSet::Hide() {
    if (!HasPanels()) return;
    for (TEntitySettingsPanel* panel : mPanels) panel->Slide(true);
}

TEntitySettingsPanelSet* GetEntitySettingsPanels() { return g_panels; }

void CreateEntitySettingsPanels(TGuiController* controller) {
    // A second call does nothing, even with a different controller; the existing set has to be
    // destroyed first.
    if (g_panels) return;
    g_panels = new TEntitySettingsPanelSet;
    g_panels->Create(controller);
}

void DestroyEntitySettingsPanels() {
    delete g_panels;
    // Cleared so that a later create call builds a new set instead of returning early on a stale
    // pointer.
    g_panels = nullptr;
}
