#pragma once
// TCameraView: one stored view of the game camera. A user view or a named
// view is empty, a view (from, to, up, name), or an entity the view shortcut
// follows; an entity view read from a level holds the entity's ID until the
// level's entities exist.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;

struct TCameraView {
    enum TKind : int32_t { Empty = 0, View = 1, Entity = 2 };

    TCameraView() = default;
    ~TCameraView() { SetEntity(nullptr); }
    TCameraView(const TCameraView&) = delete;
    TCameraView& operator=(const TCameraView&) = delete;

    // Back to empty, named "User"; a held entity is released.
    void Clear();
    // Kind 2 with a reference on the entity (the one held before released).
    void SetEntity(TEntity* entity);
    void Set(const TVector3& from, const TVector3& to, const TVector3& up, const TString& name);

    // "ViewName=", "ViewFrom=", "ViewTo=", "ViewUp=" for a view; "EntityID="
    // for an entity view; nothing for an empty one.
    void Write(TAsciiOutFilter& out) const;
    // The view keys that follow, until a line that is none of them (kept
    // for the caller).
    void Read(TAsciiInFilter& in);
    // An entity view read from a file takes its entity; an ID that names
    // none empties the view.
    void Resolve();

    TKind mKind = Empty;
    TVector3 mFrom{0.0f, 0.0f, 0.0f};
    TEntity* mEntity = nullptr;
    uint32_t mEntityID = 0; // read from a file, until resolved
    TVector3 mTo{0.0f, 0.0f, 0.0f};
    TVector3 mUp{0.0f, 0.0f, 0.0f};
    TString mName{"User"};
};
