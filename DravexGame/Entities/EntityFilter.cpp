/*
 * Reads conditions on entities from "<keyword>=<value>" lines and tests entities against them.
 * Each criterion class has a global factory that enters itself in one registry; ReadEntityFilter
 * matches a line with the registry's keywords, lets the factory at the matched index make the
 * criterion and hands it the line. PassesEntityFilters then asks the criteria in turn and stops at
 * the first that refuses, so the lines of a list are joined by "and", while the names within one
 * line are alternatives. Two criteria keep an answer for the length of a frame, because it does
 * not depend on the entity asked about. Separate helpers at the end draw debug arcs and circles.
 */
#include "DravexGame/Entities/EntityFilter.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CharacterDescription.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "TarnBase/Maths/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// The position in the table is the weapon type number that GetWeaponType is compared with, so the
// order must not change: "Sword" is 2. The count 7 is also the answer of WeaponTypeFromName for an
// unknown name.
const char* const kWeaponTypeNames[7] = {"Pistol", "Rifle", "Sword", "Fists", "Thrown", "Flamethrower", "Knife"};
// ParseAgentGroupType returns the position plus one, so "Agent" is 1 and "PlayerControlled" is 5,
// which leaves 0 for unknown words.
const char* const kAgentGroupTypeNames[5] = {"Agent", "Tourist", "Conspirator", "Freak", "PlayerControlled"};
const char kOperationLetters[] = "IRSA"; // terminated: strchr reads it

// The words of a value separated by any of the characters; empty words are
// left out.
TLibVector<TString> Words(const TString& value, const char* separators) {
    // White space inside a word stays unless it is one of the separators. Split at ",", the value
    // "Big Desk, ,Chair" gives "Big Desk" and "Chair".
    TLibVector<TString> words;
    for (TString word : value.Split(separators)) {
        word.Trim(" \t\r\n");
        if (!word.IsEmpty()) words.push_back(word);
    }
    return words;
}

TString Value(const TString& line) { return line.ReadValue(); }

bool EqualsIgnoringCase(const TString& text, const char* word) { return text.Compare(word, false) == 0; }

template <class T>
bool Contains(const TLibVector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A value of two words (either letter case): true for the first; any other
// text is reported and read as the second.
bool ReadChoice(const TString& line, const char* keyword, const char* first, const char* second) {
    TString value = Value(line).Trim(" \t\r\n");
    // The fallback is the second word, so a typing mistake does not stop the reading: "Armed=yes"
    // is reported and then read as "Armed=false".
    if (EqualsIgnoringCase(value, first)) return true;
    if (!EqualsIgnoringCase(value, second))
        ReportKeywordError("%s needs %s or %s; read as %s", keyword, first, second, second);
    return false;
}

void ReportBadName(const char* keyword, const TString& name) {
    ReportKeywordError("%s: \"%.100s\" is not a known name; it matches no entity", keyword, name.GetData());
}

// Names joined by "," after the key.
template <class F>
void WriteList(TString& out, const char* key, const TLibVector<int32_t>& values, F name) {
    // The assignment drops what the string held, so a criterion's text starts afresh and is not
    // added to earlier text.
    out = key;
    out.Append("=");
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out.Append(",");
        out.Append(name(values[i]));
    }
}

// A frame's cached answer: valid while the game timer is on the same frame.
struct TFrameCache {
    // Holds one value for the whole criterion, not one per entity, so it suits only answers that
    // are the same for every entity tested in the frame.
    bool mValid = false;
    TTime mFrame = TTime::Zero;
    int32_t mValue = 0;
    bool Get(int32_t& value) const {
        // The frame times are compared for equality, so a timer that was set back makes the answer
        // invalid too. Within one frame, changes in the game after the first test are not seen.
        if (!mValid || mFrame.GetValue() != GetGameTimer().GetFrameTime().GetValue()) return false;
        value = mValue;
        return true;
    }
    void Set(int32_t value) {
        mValid = true;
        mFrame = GetGameTimer().GetFrameTime();
        mValue = value;
    }
};

// A dynamic_cast of a null pointer gives null, so both helpers here accept a null entity.
const TEntCharacter* AsCharacter(const TEntity* entity) { return dynamic_cast<const TEntCharacter*>(entity); }

// The agent group of an agent, or null.
const TEntAgentGroup* GroupOf(const TEntity* entity) {
    auto* agent = dynamic_cast<const TEntAgent*>(entity);
    return agent ? agent->GetGroup() : nullptr;
}

} // namespace

// --- The criteria ---

class TEntityFilterArmed : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        const TEntCharacter* character = AsCharacter(entity);
        // An entity that is not a character counts as unarmed and so passes "Armed=false". So does
        // a character for whom FindLongRangeWeapon finds nothing.
        return (character && character->FindLongRangeWeapon()) == mValue;
    }
    void Read(const TString& line) override { mValue = ReadChoice(line, "Armed", "true", "false"); }
    void Write(TString& out) const override { out.SPrintf("Armed=%s", mValue ? "true" : "false"); }

private:
    bool mValue = false;
};

class TEntityFilterEntityType : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        // One matching type is enough. An empty list passes no entity, which is what remains when
        // every name in the line was unknown.
        for (int32_t type : mTypes)
            if (entity->IsKindOf(type)) return true;
        return false;
    }
    void Read(const TString& line) override {
        mTypes.clear();
        for (const TString& word : Words(Value(line), ",")) {
            int32_t type = TypeFromName(word.GetData());
            // Unknown names are left out of the list, so the known names in the same line still
            // work.
            if (type < 0)
                ReportBadName("EntityType", word);
            else
                mTypes.push_back(type);
        }
    }
    void Write(TString& out) const override {
        WriteList(out, "EntityType", mTypes, [](int32_t type) { return GetEntityTypeName(type); });
    }

private:
    TLibVector<int32_t> mTypes;
};

class TEntityFilterEntityDescription : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        // An entity without a description fails, whatever IDs are listed.
        return entity->GetDescription() && Contains(mIDs, entity->GetDescription()->GetDescriptionID());
    }
    void Read(const TString& line) override {
        mIDs.clear();
        for (const TString& word : Words(Value(line), ",")) mIDs.push_back(word.GetUnsignedInteger());
    }
    void Write(TString& out) const override {
        out = "EntityDescription=";
        for (size_t i = 0; i < mIDs.size(); ++i)
            out.Append(TString().SPrintf(i ? ",%d" : "%d", int(mIDs[i])).GetData());
    }

private:
    TLibVector<uint32_t> mIDs;
};

// A list of names kept as the indices a lookup gives them, written back by
// name.
class TEntityFilterIndexList : public TEntityFilterCriterion {
public:
    // Plain function pointers, so a derived class can pass its lookups as functions or as a lambda
    // without captures, as the alert status does.
    typedef int32_t (*TLookup)(const char* name);
    typedef const char* (*TNameOf)(int32_t index);

    TEntityFilterIndexList(const char* keyword, TLookup lookup, TNameOf nameOf)
        : mKeyword(keyword), mLookup(lookup), mNameOf(nameOf) {}
    void Read(const TString& line) override {
        mIndices.clear();
        // The lookup's result is stored as it comes, without a report, so the derived classes rely
        // on their lookup for how an unknown name is treated.
        for (const TString& word : Words(Value(line), ",")) mIndices.push_back(mLookup(word.GetData()));
    }
    void Write(TString& out) const override { WriteList(out, mKeyword, mIndices, mNameOf); }

protected:
    bool Lists(int32_t index) const { return Contains(mIndices, index); }

private:
    // Only the pointer is kept, so the keyword must outlive the criterion. The derived classes
    // pass string literals.
    const char* mKeyword;
    TLookup mLookup;
    TNameOf mNameOf;
    TLibVector<int32_t> mIndices;
};

class TEntityFilterMinionClass : public TEntityFilterIndexList {
public:
    TEntityFilterMinionClass() : TEntityFilterIndexList("MinionClass", GetMinionClassIndexByName, GetMinionClassName) {}
    bool Test(TEntity* entity, bool) override {
        auto* minion = dynamic_cast<TEntMinion*>(entity);
        // The kind test decides whether the entity counts as a minion; the cast is needed besides
        // to reach GetMinionClass.
        return entity->IsKindOf(ET_Minion) && minion && Lists(minion->GetMinionClass());
    }
};

class TEntityFilterMinionType : public TEntityFilterIndexList {
public:
    TEntityFilterMinionType() : TEntityFilterIndexList("MinionType", GetMinionTypeIndexByName, GetMinionTypeName) {}
    bool Test(TEntity* entity, bool) override {
        return entity->IsKindOf(ET_Minion) && Lists(GetMinionTypeIndex(entity));
    }
};

class TEntityFilterAlertStatus : public TEntityFilterIndexList {
public:
    TEntityFilterAlertStatus()
        : TEntityFilterIndexList("AlertStatus", TPlayer::AlertStatusFromName, [](int32_t status) {
              const char* name = TPlayer::AlertStatusName(status);
              // WriteList appends whatever text this returns, so a status without a name gives an
              // empty word here in place of a null pointer.
              return name ? name : "";
          }) {}
    // An entity without a player has no alert status and fails.
    bool Test(TEntity* entity, bool) override {
        return entity->GetPlayer() && Lists(entity->GetPlayer()->GetAlertStatus());
    }
};

// Compares one attribute of a building block with a lower bound, an upper bound or both. The value
// has the form "<attribute> < 60%", "<attribute> > 20" or "<attribute> 20% - 60%", where a bound
// with "%" is a share of the attribute's maximum.
class TEntityFilterScale : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        TEntBuildingBlock* block = dynamic_cast<TEntBuildingBlock*>(entity);
        // A negative attribute stands for a line that could not be read, so such a criterion
        // passes nothing, and entities that are not building blocks fail as well.
        if (!block || mAttribute < 0) return false;
        double value = block->GetScale(mAttribute);
        double maximum = block->GetAttributeMax(mAttribute);
        // The bounds themselves pass, although the text uses "<" and ">". With "< 60%" and a
        // maximum of 100, a value of 60 passes and 60.5 fails.
        if (mHasUpper && value > Bound(mUpper, mUpperPercent, maximum)) return false;
        if (mHasLower && value < Bound(mLower, mLowerPercent, maximum)) return false;
        return true;
    }
    void Read(const TString& line) override {
        TString value = Value(line);
        value.Trim(" \t\r\n");
        TString name = value.GetFirstWord(" \t\r\n");
        mAttribute = TEntBuildingBlock::AttributeFromName(name.GetData());
        if (mAttribute < 0) ReportBadName("Scale", name);
        // The search for bounds starts behind the attribute's name, so digits within the name are
        // not taken for a bound.
        int position = name.GetLength();
        // If both signs occur, "<" wins. With neither sign the line is a range and needs both
        // numbers.
        mHasUpper = value.FindSubstring("<") >= 0;
        mHasLower = !mHasUpper && value.FindSubstring(">") >= 0;
        if (!mHasUpper && !mHasLower) mHasLower = mHasUpper = true;
        bool found = true;
        // The lower bound must be read first, because both reads move the same position forward.
        // In "20% - 60%" the first read takes 20 and stops at "%"; the second skips "% - " and
        // takes 60.
        if (mHasLower) found = ReadBound(value, position, mLower, mLowerPercent);
        if (mHasUpper && found) found = ReadBound(value, position, mUpper, mUpperPercent);
        if (!found) {
            ReportKeywordError("Scale: a bound is missing; the criterion passes no entity");
            // Dropping the attribute turns the criterion off for Test, which checks it before it
            // looks at the half-read bounds.
            mAttribute = -1;
        }
    }
    void Write(TString& out) const override {
        const char* name = mAttribute >= 0 ? TEntBuildingBlock::AttributeName(mAttribute) : "";
        // The percent sign is passed as an argument because in the format string it would begin a
        // conversion.
        if (mHasLower && mHasUpper)
            out.SPrintf("Scale=%s %g%s - %g%s", name, double(mLower), mLowerPercent ? "%" : "", double(mUpper),
                        mUpperPercent ? "%" : "");
        else if (mHasUpper)
            out.SPrintf("Scale=%s < %g%s", name, double(mUpper), mUpperPercent ? "%" : "");
        else
            out.SPrintf("Scale=%s > %g%s", name, double(mLower), mLowerPercent ? "%" : "");
    }

private:
    // A percentage of the maximum, in double so that a bound of 60% of 100
    // is exactly 60.
    static double Bound(float bound, bool percent, double maximum) {
        return percent ? double(bound) * maximum / 100.0 : double(bound);
    }

    // The next run of digits and "." from position, and whether "%" follows.
    static bool ReadBound(const TString& value, int& position, float& bound, bool& percent) {
        // Everything before the next digit is skipped, a "-" included. So "20-60" reads as 20 and
        // 60, and a bound is never negative.
        const char* text = value.GetData();
        int length = value.GetLength();
        while (position < length && !(text[position] >= '0' && text[position] <= '9')) ++position;
        if (position >= length) return false;
        int start = position;
        while (position < length && ((text[position] >= '0' && text[position] <= '9') || text[position] == '.'))
            ++position;
        bound = value.Middle(start, position - start).GetFloat();
        // The "%" must follow the number directly; in "60 %" the bound is the plain value 60.
        percent = position < length && text[position] == '%';
        return true;
    }

    int32_t mAttribute = -1;
    bool mHasLower = false;
    bool mHasUpper = false;
    float mLower = 0.0f;
    float mUpper = 0.0f;
    bool mLowerPercent = false;
    bool mUpperPercent = false;
};

class TEntityFilterTimeOfDay : public TEntityFilterCriterion {
public:
    bool Test(TEntity*, bool flag) override {
        // The flag makes the criterion pass whatever the time is. PassesEntityFilters sends false,
        // so there the clock is asked.
        if (flag) return true;
        int32_t result = 0;
        if (!mCache.Get(result)) {
            const TDate& now = GetGameClock().GetDate();
            int32_t t = now.GetHour() * 60 + now.GetMinute();
            // Both ends are exclusive, in minutes since midnight. An end before the start runs
            // over midnight: for 22:00 - 06:00, which is 1320 and 360, 23:00 (1380) and 05:00
            // (300) pass and noon (720) fails. Equal times pass nothing, which Read uses for a bad
            // line.
            result = mEnd >= mStart ? (mStart < t && t < mEnd) : (t > mStart || t < mEnd);
            mCache.Set(result);
        }
        return result != 0;
    }
    void Read(const TString& line) override {
        TString value = Value(line);
        // An answer kept from the old times would otherwise still be given for the rest of the
        // frame.
        mCache = TFrameCache();
        int first = value.FindSubstring(":");
        int last = value.FindLastOccurence(':');
        // The first time may already be stored when the second one fails, so both are reset
        // together.
        if (!TimeAround(value, first, mStart) || !TimeAround(value, last, mEnd)) {
            ReportKeywordError("TimeOfDay needs two times as hh:mm - hh:mm; the criterion passes no entity");
            mStart = mEnd = 0;
        }
    }
    void Write(TString& out) const override {
        out.SPrintf("TimeOfDay = %02d:%02d - %02d:%02d", int(mStart / 60), int(mStart % 60), int(mEnd / 60),
                    int(mEnd % 60));
    }

private:
    // The two digits before and the two after the colon at position.
    static bool TimeAround(const TString& value, int colon, int32_t& minutes) {
        // Two characters are needed on either side of the colon, so "8:30" is refused and "08:30"
        // is read. A colon that was not found arrives as a negative position and is refused here
        // as well.
        if (colon < 2 || colon + 2 >= value.GetLength()) return false;
        for (int i : {colon - 2, colon - 1, colon + 1, colon + 2})
            if (!value.IsNumeric(i)) return false;
        // "08:30" gives 8 * 60 + 30 = 510.
        minutes = value.Middle(colon - 2, 2).GetInteger() * 60 + value.Middle(colon + 1, 2).GetInteger();
        return true;
    }

    int32_t mStart = 0;
    int32_t mEnd = 0;
    TFrameCache mCache;
};

class TEntityFilterSex : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        auto* description = entity ? dynamic_cast<TEntCharacterDescription*>(entity->GetDescription()) : nullptr;
        // Whatever is not known to be female counts as male, so a null entity or one without a
        // character description passes "Sex=male".
        return !(description && description->mIsFemale) == mMale;
    }
    void Read(const TString& line) override { mMale = ReadChoice(line, "Sex", "male", "female"); }
    void Write(TString& out) const override { out.SPrintf("Sex=%s", mMale ? "Male" : "Female"); }

private:
    bool mMale = false;
};

// Passes a super agent whose law agency says it can be defeated and has not been defeated yet; an
// agent already defeated fails. The line's value is ignored.
class TEntityFilterDefeated : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        // The way leads from agent to group to agency, and a null at one step makes the later ones
        // null, so every gap ends as a failed test.
        auto* agent = entity->IsKindOf(ET_SuperAgent) ? dynamic_cast<TEntAgent*>(entity) : nullptr;
        TEntAgentGroup* group = agent ? agent->GetGroup() : nullptr;
        auto* agency = group ? dynamic_cast<TEntLawAgency*>(group->GetAgency()) : nullptr;
        return agency && agency->IsSuperAgentDefeatable() && !agency->IsSuperAgentDefeated();
    }
    void Read(const TString&) override {}
};

// The list is an order of preference: only minions of the first listed type that is present in the
// game pass. With "A,B,*" and no A present, the B minions pass; with neither present, "*" lets
// every minion through, and without it none. Henchmen always fail.
class TEntityFilterPriorityMinionType : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        if (!entity->IsKindOf(ET_Minion) || entity->IsKindOf(ET_Henchman)) return false;
        int32_t position = -1;
        // Finding the position walks the whole entity table, so it is done once a frame and used
        // for every minion tested in that frame.
        if (!mCache.Get(position)) {
            position = FindPresentPosition();
            mCache.Set(position);
        }
        if (position < 0) return mWildcard;
        return GetMinionTypeIndex(entity) == mTypes[size_t(position)];
    }
    void Read(const TString& line) override {
        mTypes.clear();
        mWildcard = false;
        // The cached number is a position in the old list and could lie outside the new one, so it
        // has to go when the list is read again.
        mCache = TFrameCache();
        for (const TString& word : Words(Value(line), ",")) {
            // The star is kept as a flag, so its place in the line does not matter, and Write puts
            // it last.
            if (word == "*")
                mWildcard = true;
            else
                mTypes.push_back(GetMinionTypeIndexByName(word.GetData()));
        }
    }
    void Write(TString& out) const override {
        WriteList(out, "PriorityMinionType", mTypes, GetMinionTypeName);
        if (mWildcard) out.Append(mTypes.empty() ? "*" : ",*");
    }

private:
    // The smallest list position whose minion type is in the game, or -1.
    int32_t FindPresentPosition() const {
        int32_t best = -1;
        EntityHashTable.ForEach([&](TEntity* other) {
            const TEntCharacter* character = AsCharacter(other);
            // Henchmen and entities that are destroyed, out of the game or incapacitated do not
            // count as present. When the last active minion of a preferred type falls, the next
            // type in the list takes over from the next frame.
            if (other->IsKindOf(ET_Henchman) || other->IsDestroyed() || !other->IsInGame() ||
                (character && character->IsIncapacitated()))
                return;
            int32_t type = GetMinionTypeIndex(other);
            if (type < 0) return;
            // The search stops at the first match, so a type listed twice has the priority of its
            // earlier place.
            auto found = std::find(mTypes.begin(), mTypes.end(), type);
            int32_t position = found == mTypes.end() ? -1 : int32_t(found - mTypes.begin());
            if (position >= 0 && (best < 0 || position < best)) best = position;
        });
        return best;
    }

    TLibVector<int32_t> mTypes;
    bool mWildcard = false;
    TFrameCache mCache;
};

class TEntityFilterOperationType : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        // This criterion restricts ordinary agents only. Other entities pass, and so do the
        // tourists, conspirators, player-controlled agents and super agents sorted out below.
        if (!entity->IsKindOf(ET_Agent)) return true;
        auto* agent = dynamic_cast<const TEntAgent*>(entity);
        if (!agent || agent->IsConspiratorOrPlayerControlled() || agent->IsTourist() || entity->IsKindOf(ET_SuperAgent))
            return true;
        const TEntAgentGroup* group = agent->GetGroup();
        uint32_t purposes = group ? group->GetOperationSet() : 0;
        // A group without operations, or no group at all, passes. Otherwise one common bit is
        // enough: "I,S" is 1 + 4 = 5, so a group with R and S (6) passes through bit 4, while a
        // group with R alone (2) fails.
        return purposes == 0 || (purposes & mPurposes & 0x0F) != 0;
    }
    void Read(const TString& line) override {
        mPurposes = 0;
        for (const TString& word : Words(Value(line), " ,\n")) {
            // The letters must be capitals and stand alone between separators; "i" or "IR" is
            // reported and adds no bit.
            const char* found = word.GetLength() == 1 ? std::strchr(kOperationLetters, word.GetData()[0]) : nullptr;
            if (found && *found)
                mPurposes |= 1u << (found - kOperationLetters);
            else
                ReportBadName("OperationType", word);
        }
    }

private:
    uint32_t mPurposes = 0;
};

class TEntityFilterWeaponType : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        const TEntCharacter* character = AsCharacter(entity);
        if (!character) return false;
        // The whole inventory is searched, so a weapon that is carried but not in use counts too.
        for (TEntItem* item : character->GetInventory()) {
            auto* weapon = dynamic_cast<TEntWeapon*>(item);
            if (weapon && item->IsKindOf(ET_Weapon) && weapon->GetWeaponType() == mType) return true;
        }
        return false;
    }
    void Read(const TString& line) override { mType = WeaponTypeFromName(Value(line).Trim(" \t\r\n").GetData()); }

private:
    // The same number that WeaponTypeFromName gives for an unknown name, so an unread criterion
    // and a misspelt one behave alike.
    int32_t mType = 7;
};

class TEntityFilterIslandType : public TEntityFilterCriterion {
public:
    // Looks at the world and not at the entity, so on a given island the answer is the same for
    // all entities.
    bool Test(TEntity*, bool) override { return GetWorldGrid().GetLayoutSkin() == mSkin; }
    void Read(const TString& line) override { mSkin = LayoutSkinFromName(Value(line).Trim(" \t\r\n")); }

private:
    int32_t mSkin = -1;
};

class TEntityFilterAgentType : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        if (!entity->IsKindOf(ET_Agent)) return false;
        // Super agents pass whatever types are listed, even when the list is empty.
        if (entity->IsKindOf(ET_SuperAgent)) return true;
        const TEntAgentGroup* group = GroupOf(entity);
        int32_t type = group ? group->GetAgentType() : 0;
        // Types 4 and 5 are treated as 3, so a line with "Conspirator" (position 2 plus one) also
        // covers groups of the types named "Freak" and "PlayerControlled".
        if (type == 4 || type == 5) type = 3;
        return Contains(mTypes, type);
    }
    void Read(const TString& line) override {
        mTypes.clear();
        for (const TString& word : Words(Value(line), " ,\n")) mTypes.push_back(ParseAgentGroupType(word.GetData()));
    }

private:
    TLibVector<int32_t> mTypes;
};

class TEntityFilterNinjasAllowed : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        // Entities that are not agents pass with either value; the choice concerns agents alone.
        if (!entity->IsKindOf(ET_Agent)) return true;
        uint32_t id = entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
        // Ninjas are recognised by description ID, 760 to 769 with both ends included, and 951.
        // With "true" only these agents pass, with "false" only the others, so a new ninja
        // description must be added here.
        bool ninja = (id >= 760 && id <= 769) || id == 951;
        return ninja == mValue;
    }
    // Text other than "true" reads as false without a report, unlike the criteria that use
    // ReadChoice.
    void Read(const TString& line) override { mValue = EqualsIgnoringCase(Value(line).Trim(" \t\r\n"), "true"); }

private:
    bool mValue = false;
};

class TEntityFilterSuperAgentsNotAllowed : public TEntityFilterCriterion {
public:
    bool Test(TEntity* entity, bool) override {
        return !entity->IsKindOf(ET_Agent) || !entity->IsKindOf(ET_SuperAgent);
    }
    void Read(const TString&) override {}
};

// What an unknown line reads as: a criterion every entity passes.
class TEntityFilterAnything : public TEntityFilterCriterion {
public:
    bool Test(TEntity*, bool) override { return true; }
    void Read(const TString&) override {}
};

// --- Factories and the registry ---

TEntityFilterFactory::TEntityFilterFactory(const char* keyword) : mKeyword(keyword) {
    // The registry object itself is not const, so casting the const away is allowed. Outside
    // callers get a read-only view, and only the constructor and destructor here change the list.
    const_cast<TLibVector<TEntityFilterFactory*>&>(GetRegistry()).push_back(this);
}

TEntityFilterFactory::~TEntityFilterFactory() {
    auto& registry = const_cast<TLibVector<TEntityFilterFactory*>&>(GetRegistry());
    // Removing a factory moves the later ones down, while ReadEntityFilter keeps its own keyword
    // list by position. No factory may therefore go while filters are still being read.
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

const TLibVector<TEntityFilterFactory*>& TEntityFilterFactory::GetRegistry() {
    // A local static is built on the first call, so a global factory finds the registry ready
    // whichever source file is initialised first. It is also complete before the first factory is,
    // so at exit it is destroyed after the global factories that remove themselves from it.
    static TLibVector<TEntityFilterFactory*> registry;
    return registry;
}

namespace {

template <class T>
class TFactoryOf : public TEntityFilterFactory {
public:
    using TEntityFilterFactory::TEntityFilterFactory;
    // The caller owns the new criterion, which holds its defaults until Read is called.
    TEntityFilterCriterion* Create() const override { return new T; }
};

// One factory per criterion, in registry order.
TFactoryOf<TEntityFilterArmed> g_armed("Armed");
TFactoryOf<TEntityFilterEntityType> g_entityType("EntityType");
TFactoryOf<TEntityFilterEntityDescription> g_entityDescription("EntityDescription");
TFactoryOf<TEntityFilterMinionClass> g_minionClass("MinionClass");
TFactoryOf<TEntityFilterMinionType> g_minionType("MinionType");
TFactoryOf<TEntityFilterAlertStatus> g_alertStatus("AlertStatus");
TFactoryOf<TEntityFilterScale> g_scale("Scale");
TFactoryOf<TEntityFilterTimeOfDay> g_timeOfDay("TimeOfDay");
TFactoryOf<TEntityFilterSex> g_sex("Sex");
TFactoryOf<TEntityFilterDefeated> g_defeated("Defeated");
TFactoryOf<TEntityFilterPriorityMinionType> g_priorityMinionType("PriorityMinionType");
TFactoryOf<TEntityFilterOperationType> g_operationType("OperationType");
TFactoryOf<TEntityFilterWeaponType> g_weaponType("WeaponType");
TFactoryOf<TEntityFilterIslandType> g_islandType("IslandType");
TFactoryOf<TEntityFilterAgentType> g_agentType("AgentType");
TFactoryOf<TEntityFilterNinjasAllowed> g_ninjasAllowed("NinjasAllowed");
TFactoryOf<TEntityFilterSuperAgentsNotAllowed> g_superAgentsNotAllowed("SuperAgentsNotAllowed");

} // namespace

TEntityFilterCriterion* ReadEntityFilter(TAsciiInFilter& filter) {
    // Filled on the first call and never again, so a factory registered later is not matched.
    // Keyword and factory share the same index, which the use of the registry below relies on.
    static TLibVector<const char*> keywords;
    if (keywords.empty())
        for (TEntityFilterFactory* factory : TEntityFilterFactory::GetRegistry())
            keywords.push_back(factory->GetKeyword());
    int index = MatchKeywordArray(keywords.data(), &filter, int(keywords.size()));
    if (index < 0) {
        // Null means the end of the input and nothing else; an unknown keyword gives a criterion
        // that passes everything, so callers can still count one criterion per line.
        if (KeywordAtEndOfInput()) return nullptr;
        ReportKeywordError("\"%.100s\" is not an entity filter; every entity passes it", GetKeywordText());
        MatchKeyword(&filter, 1, "");
        return new TEntityFilterAnything;
    }
    TEntityFilterCriterion* criterion = TEntityFilterFactory::GetRegistry()[size_t(index)]->Create();
    criterion->Read(GetKeywordLine());
    return criterion;
}

// Adds to what the list already holds, and the caller owns the criteria. If the input ends early,
// those read so far stay in the list: with 3 expected and 2 found, 2 are added.
void ReadEntityFilters(TAsciiInFilter& filter, int32_t count, TLibVector<TEntityFilterCriterion*>& out) {
    for (int32_t i = 0; i < count; ++i) {
        TEntityFilterCriterion* criterion = ReadEntityFilter(filter);
        if (!criterion) {
            ReportKeywordError("%d entity filters were expected, the file ends after %d", int(count), int(i));
            return;
        }
        out.push_back(criterion);
    }
}

// An empty list passes every entity. The entity must not be null, since many of the criteria use
// it without a check.
bool PassesEntityFilters(const TLibVector<TEntityFilterCriterion*>& criteria, TEntity* entity) {
    for (TEntityFilterCriterion* criterion : criteria)
        if (!criterion->Test(entity, false)) return false;
    return true;
}

int32_t WeaponTypeFromName(const char* name) {
    for (int32_t i = 0; i < 7; ++i)
        if (name && strcasecmp(name, kWeaponTypeNames[i]) == 0) return i;
    // Reached for a null name as well as an unknown one.
    return 7;
}

int32_t ParseAgentGroupType(const char* word) {
    // The comparison ignores case, and the plus one keeps the first name apart from the 0 for a
    // word that is not found.
    for (int32_t i = 0; i < 5; ++i)
        if (word && strcasecmp(word, kAgentGroupTypeNames[i]) == 0) return i + 1;
    return 0;
}

// --- Debug drawing ---

void DrawDebugArc(const TVector3& centre, const TVector3& axis, const TVector3& radius, float angle, int32_t segments,
                  TPackColour colour) {
    // The radius is a vector from the centre to the start of the arc, so it sets both the size and
    // the direction in which drawing begins.
    TVector3 previous = centre + radius;
    // With no segments the loop does not run, so nothing is drawn and the division by the count is
    // never reached.
    for (int32_t i = 1; i <= segments; ++i) {
        TMatrix4 turn;
        // Each point is turned from the start by its full angle, not from the previous point, so
        // rounding errors do not add up. A full turn in 4 segments gives 90, 180, 270 and 360
        // degrees.
        turn.MakeRotateAxis(axis, angle * float(i) / float(segments));
        // Works on a copy because the multiplication changes the vector, and the next point needs
        // the radius unturned.
        TVector3 point = radius;
        point.Mul(turn.GetRotate());
        point = centre + point;
        THWLine::DrawWorldSpaceLine(previous, point, colour);
        previous = point;
    }
}

void DrawDebugCircle(const TVector3& centre, const TVector3& axis, const TVector3& radius, int32_t segments,
                     TPackColour colour) {
    // The last point comes back to the start, which closes the ring. The radius should be at right
    // angles to the axis: a part along the axis does not turn, and would shift the circle away
    // from the centre and make it smaller.
    DrawDebugArc(centre, axis, radius, float(2.0 * M_PI), segments, colour);
}
