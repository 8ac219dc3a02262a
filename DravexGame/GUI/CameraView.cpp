/*
 * Stores a camera view and carries it to and from keyword text. SetEntity is the one place that
 * changes the held reference, and the other methods go through it. Loading takes two steps: Read
 * keeps only an entity's ID, and Resolve turns it into a reference once the entities exist.
 */
#include "DravexGame/GUI/CameraView.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cmath>

// The three points keep their old values; only the kind marks the view as empty.
void TCameraView::Clear() {
    SetEntity(nullptr);
    mKind = Empty;
    mEntityID = 0;
    mName = "User";
}

// The new reference is taken before the old one is released, so setting the entity already held
// cannot drop its last reference. Null releases the entity but leaves kind and ID alone, so
// callers set the kind themselves afterwards.
void TCameraView::SetEntity(TEntity* entity) {
    if (entity) entity->AddRef();
    if (mEntity) mEntity->Release();
    mEntity = entity;
    if (entity) {
        mKind = Entity;
        mEntityID = entity->GetEntityID();
    }
}

void TCameraView::Set(const TVector3& from, const TVector3& to, const TVector3& up, const TString& name) {
    SetEntity(nullptr);
    mKind = View;
    mFrom = from;
    mTo = to;
    mUp = up;
    mName = name;
}

void TCameraView::Write(TAsciiOutFilter& out) const {
    if (mKind == View) {
        out.SPrintf("ViewName=%s\n", mName.GetData());
        out.SPrintf("ViewFrom=%f,%f,%f\n", double(mFrom.x), double(mFrom.y), double(mFrom.z));
        out.SPrintf("ViewTo=%f,%f,%f\n", double(mTo.x), double(mTo.y), double(mTo.z));
        out.SPrintf("ViewUp=%f,%f,%f\n", double(mUp.x), double(mUp.y), double(mUp.z));
    } else if (mKind == Entity) {
        // An entity view that is not yet resolved writes back the ID it was read with.
        out.SPrintf("EntityID=%u\n", mEntity ? mEntity->GetEntityID() : mEntityID);
    }
}

namespace {

// Three comma-separated numbers after the key's "=".
void ReadPoint(TVector3& point, const char* key) {
    const TKeywordString& line = GetKeywordLine();
    // Seeded with the present point. A line with too few numbers is reported but not rejected: the
    // numbers read before the break are still taken.
    float v[3] = {point.x, point.y, point.z};
    int next = line.FindSubstring("=") + 1, read = 0;
    for (; read < 3; ++read)
        if (!line.ReadNextNumber(&v[read], &next, next)) break;
    if (read < 3) ReportKeywordError("\"%s\" needs three numbers separated by commas", key);
    // A number too large for a float would aim the camera at infinity when
    // the view is recalled: the point stays as it was.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
        ReportKeywordError("\"%s\" holds a number out of range", key);
        return;
    }
    point = TVector3(v[0], v[1], v[2]);
}

} // namespace

void TCameraView::Read(TAsciiInFilter& in) {
    for (;;) {
        // The case numbers are the positions of the keywords in this argument list, so the two
        // must change together. When a record holds both points and an entity ID, the later line
        // decides the kind.
        switch (MatchKeyword(&in, 5, "ViewFrom", "ViewTo", "ViewUp", "EntityID", "ViewName")) {
        case 0:
            ReadPoint(mFrom, "ViewFrom");
            mKind = View;
            break;
        case 1:
            ReadPoint(mTo, "ViewTo");
            mKind = View;
            break;
        case 2:
            ReadPoint(mUp, "ViewUp");
            mKind = View;
            break;
        case 3: {
            uint32_t id = 0;
            int next = 0;
            const TKeywordString& line = GetKeywordLine();
            if (!line.ReadNextNumber(&id, &next, line.FindSubstring("=") + 1))
                ReportKeywordError("\"EntityID\" needs an entity ID");
            // Any entity held from before is released, so that Resolve does not take this view for
            // one already resolved.
            SetEntity(nullptr);
            mKind = Entity;
            mEntityID = id;
            break;
        }
        case 4: {
            // A name alone does not make the view a View; only the point keys do.
            TString name = GetKeywordLine().ReadValue();
            name.TrimLeft(" \t").TrimRight(" \t\r\n");
            mName = name;
            break;
        }
        default: return;
        }
    }
}

void TCameraView::Resolve() {
    if (mKind != Entity || mEntity) return;
    // ID 0 is never looked up and empties the view, as an ID without an entity does.
    TEntity* entity = mEntityID ? FindEntity(mEntityID) : nullptr;
    if (entity)
        SetEntity(entity);
    else
        Clear();
}
