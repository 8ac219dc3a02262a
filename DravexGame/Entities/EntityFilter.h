#pragma once
// Entity filters: which entities something applies to (who may use an
// interaction slot, whom an area effect touches, which entities a building
// block accepts). A description lists its criteria after a "NumFilters=<n>"
// line, one "<keyword>=<value>" line each, for example
//   EntityType=Minion,Agent
//   Scale=Health < 50%
//   TimeOfDay=22:00 - 06:00
// An entity passes a list when it passes every criterion (an empty list
// passes everything).
//
// There are 17 criteria, each made by its factory; the factories form one
// program-wide registry (one each, in a fixed order, for the program's life)
// that ReadEntityFilter matches line keywords against.
//
// Game thread only.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TEntity;

class TEntityFilterCriterion : public TBaseAllocator {
public:
    virtual ~TEntityFilterCriterion() = default;
    // Whether the entity passes; every caller passes false as the flag
    // (a set flag makes TimeOfDay pass).
    virtual bool Test(TEntity* entity, bool flag) = 0;
    // Reads the value from the keyword line.
    virtual void Read(const TString& line) = 0;
    // The criterion's line; some criteria write nothing.
    virtual void Write(TString& out) const {}
};

class TEntityFilterFactory {
public:
    // Joins the registry.
    explicit TEntityFilterFactory(const char* keyword);
    // Leaves it.
    virtual ~TEntityFilterFactory();
    TEntityFilterFactory(const TEntityFilterFactory&) = delete;
    TEntityFilterFactory& operator=(const TEntityFilterFactory&) = delete;

    // A new criterion with its defaults.
    virtual TEntityFilterCriterion* Create() const = 0;
    const char* GetKeyword() const { return mKeyword; }

    static const TLibVector<TEntityFilterFactory*>& GetRegistry();

private:
    const char* mKeyword;
};

// Reads the next line as a criterion; the caller owns it. Null at the end of
// the input. A line that names no criterion is reported, passed over and
// read as a criterion that every entity passes (the data's list keeps its
// length).
TEntityFilterCriterion* ReadEntityFilter(TAsciiInFilter& filter);
// Reads count criteria onto the list; an input that ends first is reported
// and the criteria read so far are kept.
void ReadEntityFilters(TAsciiInFilter& filter, int32_t count, TLibVector<TEntityFilterCriterion*>& out);

// Whether the entity passes every criterion of the list, tested in order.
bool PassesEntityFilters(const TLibVector<TEntityFilterCriterion*>& criteria, TEntity* entity);

// The weapon type names Pistol .. Knife (0 to 6); 7 for any other name.
int32_t WeaponTypeFromName(const char* name);
// Agent group types: Agent 1, Tourist 2, Conspirator 3, Freak 4,
// PlayerControlled 5; 0 for any other word.
int32_t ParseAgentGroupType(const char* word);

// Debug views of objects: an arc of world-space lines starting at centre +
// radius and turning about the axis by angle in that many equal steps; a
// circle is the arc of a whole turn.
void DrawDebugArc(const TVector3& centre, const TVector3& axis, const TVector3& radius, float angle, int32_t segments,
                  TPackColour colour);
void DrawDebugCircle(const TVector3& centre, const TVector3& axis, const TVector3& radius, int32_t segments,
                     TPackColour colour);
