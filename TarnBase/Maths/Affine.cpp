/*
 * Splits an affine matrix into translation, sign, rotation and a stretch along its own axes,
 * inverts those parts, and multiplies them back into a matrix. DecompAffine copies the 3x3 block
 * into column-vector form, PolarDecomp separates the rotation from a symmetric stretch,
 * SpectralDecomp finds the stretch axes and factors, and Snuggle relabels the axes so that their
 * rotation is as small as possible. InvertAffine works on the parts alone, and MakeMatrix goes
 * back to row vectors.
 */
#include "TarnBase/Maths/Affine.h"

#include <cmath>

namespace {
// 3x3 work matrices in column-vector form, a[row][column].
struct TMat3 {
    float a[3][3];
};

constexpr float kSqrtHalf = 0.70710677f;
const int kNext[3] = {1, 2, 0};

TQuaternion Conj(const TQuaternion& q) { return TQuaternion(q.w, -q.x, -q.y, -q.z); }

TMat3 Transposed(const TMat3& m) {
    TMat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.a[i][j] = m.a[j][i];
    return r;
}

TMat3 Product(const TMat3& x, const TMat3& y) {
    TMat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.a[i][j] = x.a[i][0] * y.a[0][j] + x.a[i][1] * y.a[1][j] + x.a[i][2] * y.a[2][j];
    return r;
}

TMat3 Identity() {
    TMat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.a[i][j] = i == j ? 1.0f : 0.0f;
    return r;
}

float NormOne(const TMat3& m) {
    float best = 0.0f;
    for (int j = 0; j < 3; ++j) {
        float s = std::fabs(m.a[0][j]) + std::fabs(m.a[1][j]) + std::fabs(m.a[2][j]);
        if (s > best) best = s;
    }
    return best;
}

float NormInf(const TMat3& m) {
    float best = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float s = std::fabs(m.a[i][0]) + std::fabs(m.a[i][1]) + std::fabs(m.a[i][2]);
        if (s > best) best = s;
    }
    return best;
}

// out must not overlap a or b: out[0] is written before a[0] and b[0] are read for out[1].
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The Householder vector that reflects v onto the z axis, scaled so that the
// reflection is c - h (h . c). A zero v gives the zero vector (no reflection).
void MakeReflector(const float* v, float* h) {
    float s = std::sqrt(Dot(v, v));
    h[0] = v[0];
    h[1] = v[1];
    // Adding the length with the sign of v[2] avoids cancellation, and v lands on the opposite
    // side of z. For (3, 0, 4) the length is 5, h is (3, 0, 9) before scaling, and the reflected
    // vector is (0, 0, -5).
    h[2] = v[2] + (v[2] < 0.0f ? -s : s);
    float hh = Dot(h, h);
    float f = hh > 0.0f ? std::sqrt(2.0f / hh) : 0.0f;
    h[0] *= f;
    h[1] *= f;
    h[2] *= f;
}

void ReflectColumns(TMat3& m, const float* h) {
    for (int c = 0; c < 3; ++c) {
        float s = h[0] * m.a[0][c] + h[1] * m.a[1][c] + h[2] * m.a[2][c];
        for (int r = 0; r < 3; ++r) m.a[r][c] -= h[r] * s;
    }
}

void ReflectRows(TMat3& m, const float* h) {
    for (int r = 0; r < 3; ++r) {
        float s = Dot(h, m.a[r]);
        for (int c = 0; c < 3; ++c) m.a[r][c] -= h[c] * s;
    }
}

// Column of the first entry, in row order, larger in magnitude than all
// before it; -1 for the zero matrix.
int FindMaxColumn(const TMat3& m) {
    float best = 0.0f;
    int col = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(m.a[i][j]) > best) {
                best = std::fabs(m.a[i][j]);
                col = j;
            }
    return col;
}

void Column(const TMat3& m, int c, float* out) {
    for (int r = 0; r < 3; ++r) out[r] = m.a[r][c];
}

// Orthogonal factor of a matrix of rank 1 or 0.
TMat3 Rank1Factor(TMat3 mk) {
    TMat3 q = Identity();
    int col = FindMaxColumn(mk);
    if (col < 0) return q; // rank 0
    float v1[3], v2[3];
    Column(mk, col, v1);
    MakeReflector(v1, v1);
    ReflectColumns(mk, v1);
    MakeReflector(mk.a[2], v2);
    ReflectRows(mk, v2);
    // After both reflections only this corner is left of a rank 1 matrix, so its sign is all the
    // orthogonal factor needs before the same reflections, which undo themselves, are applied to
    // q.
    if (mk.a[2][2] < 0.0f) q.a[2][2] = -1.0f;
    ReflectColumns(q, v1);
    ReflectRows(q, v2);
    return q;
}

// Orthogonal factor of a singular matrix, from its adjoint transpose.
TMat3 Rank2Factor(TMat3 mk, const TMat3& adj) {
    // For rank 2, each nonzero column of the adjoint transpose is perpendicular to all columns of
    // the matrix. Reflecting it onto z empties the last row, and the second reflection empties the
    // last column, leaving a 2x2 block. A zero adjoint means rank 1 or less.
    int col = FindMaxColumn(adj);
    if (col < 0) return Rank1Factor(mk);
    float v1[3], v2[3];
    Column(adj, col, v1);
    MakeReflector(v1, v1);
    ReflectColumns(mk, v1);
    Cross(mk.a[0], mk.a[1], v2);
    MakeReflector(v2, v2);
    ReflectRows(mk, v2);
    float w = mk.a[0][0], x = mk.a[0][1], y = mk.a[1][0], z = mk.a[1][1];
    float c, s;
    // A positive determinant gives a rotation, otherwise a reflection. The block (0, -2; 2, 0)
    // gives c = 0 and s = 4, scaled to 1, hence the quarter turn (0, -1; 1, 0). The block (2, 0;
    // 0, -3) gives c = -5, hence (1, 0; 0, -1).
    bool proper = w * z > x * y;
    if (proper) {
        c = z + w;
        s = y - x;
    } else {
        c = z - w;
        s = y + x;
    }
    float d = std::sqrt(c * c + s * s);
    if (d > 0.0f) {
        c /= d;
        s /= d;
    } else {
        c = 1.0f; // no angle to recover: the identity turn
        s = 0.0f;
    }
    TMat3 q = Identity();
    q.a[0][0] = proper ? c : -c;
    q.a[0][1] = proper ? -s : s;
    q.a[1][0] = s;
    q.a[1][1] = c;
    ReflectColumns(q, v1);
    ReflectRows(q, v2);
    return q;
}

// A = Q S with Q orthogonal and S symmetric; returns the last determinant.
float PolarDecomp(const TMat3& a, TMat3& q, TMat3& s) {
    // The iteration runs on the transpose, so it ends in the transpose of Q, and Product(mk, a)
    // below is directly S.
    TMat3 mk = Transposed(a);
    float n1 = NormOne(mk), nInf = NormInf(mk);
    float det = 0.0f;
    // The iteration converges quadratically; the cap only guards against
    // input (infinities) that would never settle.
    for (int iter = 0; iter < 100; ++iter) {
        TMat3 adj;
        Cross(mk.a[1], mk.a[2], adj.a[0]);
        Cross(mk.a[2], mk.a[0], adj.a[1]);
        Cross(mk.a[0], mk.a[1], adj.a[2]);
        det = Dot(mk.a[0], adj.a[0]);
        if (det == 0.0f) {
            mk = Rank2Factor(mk, adj);
            break;
        }
        // Each step averages the matrix with its inverse transpose, adj / det, after g has
        // balanced their sizes. For twice the identity, adj has 4 on its diagonal, det is 8 and g
        // is 0.5, so next is 0.25 * 2 + 0.125 * 4 = 1 there at once.
        float g = std::sqrt(std::sqrt(NormOne(adj) * NormInf(adj) / (n1 * nInf)) / std::fabs(det));
        float g1 = g * 0.5f, g2 = 0.5f / (g * det);
        TMat3 e;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float next = g1 * mk.a[i][j] + g2 * adj.a[i][j];
                e.a[i][j] = mk.a[i][j] - next;
                mk.a[i][j] = next;
            }
        float eOne = NormOne(e);
        n1 = NormOne(mk);
        nInf = NormInf(mk);
        if (!(eOne > n1 * 1.0e-6)) break;
    }
    q = Transposed(mk);
    s = Product(mk, a);
    // Rounding leaves the two halves slightly different, and SpectralDecomp reads only one entry
    // of each pair, so they are averaged.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j) s.a[i][j] = s.a[j][i] = 0.5f * (s.a[i][j] + s.a[j][i]);
    return det;
}

TQuaternion QuatFromMatrix(const TMat3& r) {
    const auto& m = r.a;
    float tr = m[0][0] + m[1][1] + m[2][2];
    if (tr >= 0.0f) {
        float s = std::sqrt(tr + 1.0f);
        float w = s * 0.5f;
        s = 0.5f / s;
        return TQuaternion(w, (m[2][1] - m[1][2]) * s, (m[0][2] - m[2][0]) * s, (m[1][0] - m[0][1]) * s);
    }
    // With a negative trace w may be zero, so the largest diagonal entry picks the component to
    // divide by. The half turn diag(1, -1, -1) gives h = 0, s = 2 and the quaternion (0, 1, 0, 0).
    int h = 0;
    if (m[1][1] > m[0][0]) h = 1;
    if (m[2][2] > m[h][h]) h = 2;
    int i = h, j = kNext[i], k = kNext[j];
    float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    float v[3];
    v[i] = s * 0.5f;
    s = 0.5f / s;
    v[j] = (m[i][j] + m[j][i]) * s;
    v[k] = (m[k][i] + m[i][k]) * s;
    return TQuaternion((m[k][j] - m[j][k]) * s, v[0], v[1], v[2]);
}

// S = U K U^T by cyclic Jacobi rotations; returns K's diagonal.
TVector3 SpectralDecomp(const TMat3& s, TMat3& u) {
    u = Identity();
    float diag[3] = {s.a[0][0], s.a[1][1], s.a[2][2]};
    // off[i] holds the entry that couples the two axes other than i.
    float off[3] = {s.a[1][2], s.a[2][0], s.a[0][1]};
    for (int sweep = 0; sweep < 20; ++sweep) {
        if (std::fabs(off[0]) + std::fabs(off[1]) + std::fabs(off[2]) == 0.0f) break;
        for (int i = 2; i >= 0; --i) {
            int p = kNext[i], q = kNext[p];
            float absOff = std::fabs(off[i]);
            if (!(absOff > 0.0f)) continue;
            float h = diag[q] - diag[p];
            float absH = std::fabs(h);
            float t;
            if (absH + 100.0f * absOff == absH) {
                t = off[i] / h;
            } else {
                float theta = 0.5f * h / off[i];
                // This is the smaller root for the tangent, so the turn stays within 45 degrees.
                // With both diagonal entries 2 and the entry between them 1, theta is 0 and t is
                // 1, and the diagonal becomes 1 and 3.
                t = 1.0f / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
                if (theta < 0.0f) t = -t;
            }
            float c = 1.0f / std::sqrt(t * t + 1.0f);
            float sn = t * c;
            float tau = sn / (c + 1.0f);
            float ta = t * off[i];
            off[i] = 0.0f;
            diag[p] -= ta;
            diag[q] += ta;
            float offQ = off[q];
            off[q] -= sn * (off[p] + tau * off[q]);
            off[p] += sn * (offQ - tau * off[p]);
            for (int j = 2; j >= 0; --j) {
                // u takes the same turn, so its columns stay matched to diag and it remains a
                // proper rotation for QuatFromMatrix.
                float a = u.a[j][p], b = u.a[j][q];
                u.a[j][p] -= sn * (b + tau * a);
                u.a[j][q] += sn * (a - tau * b);
            }
        }
    }
    return TVector3(diag[0], diag[1], diag[2]);
}

// The quaternion p that permutes the stretch axes (and turns freely about
// an axis of equal factors) so that u*p has the largest w; k is permuted to
// match.
TQuaternion Snuggle(const TQuaternion& u, TVector3& k) {
    const TQuaternion xToZ(kSqrtHalf, 0.0f, kSqrtHalf, 0.0f);
    const TQuaternion yToZ(kSqrtHalf, kSqrtHalf, 0.0f, 0.0f);
    const TQuaternion cycleA(-0.5f, 0.5f, 0.5f, -0.5f);
    const TQuaternion cycleB(0.5f, 0.5f, 0.5f, 0.5f);
    const TQuaternion cycleC(-0.5f, -0.5f, 0.5f, -0.5f);
    const TQuaternion cycleD(-0.5f, 0.5f, 0.5f, 0.5f);
    const TQuaternion halfTurnX(0.0f, 1.0f, 0.0f, 0.0f);
    auto cycleZXY = [&k] { k = TVector3(k.z, k.x, k.y); }; // x <- z, y <- x, z <- y
    auto cycleYZX = [&k] { k = TVector3(k.y, k.z, k.x); }; // x <- y, y <- z, z <- x

    enum { OddX, OddY, OddZ, AllEqual, AllDifferent } turn;
    if (k.x == k.y)
        turn = k.x == k.z ? AllEqual : OddZ;
    else if (k.x == k.z)
        turn = OddY;
    else if (k.y == k.z)
        turn = OddX;
    else
        turn = AllDifferent;

    if (turn == AllEqual) return Conj(u);
    // The odd axis is brought onto z, which leaves the turn about z free because the other two
    // factors are equal.
    if (turn != AllDifferent) {
        TQuaternion v = u, toZ = TQuaternion::IDENTITY;
        if (turn == OddX) {
            toZ = xToZ;
            v = u * toZ;
            k = TVector3(k.z, k.y, k.x);
        } else if (turn == OddY) {
            toZ = yToZ;
            v = u * toZ;
            k = TVector3(k.x, k.z, k.y);
        }
        TQuaternion q = Conj(v);
        float mag[3] = {q.z * q.z + q.w * q.w - 0.5f, q.x * q.z - q.y * q.w, q.y * q.z + q.x * q.w};
        bool neg[3];
        for (int i = 0; i < 3; ++i) {
            neg[i] = mag[i] < 0.0f;
            if (neg[i]) mag[i] = -mag[i];
        }
        int win;
        if (mag[0] > mag[1])
            win = mag[0] > mag[2] ? 0 : 2;
        else
            win = mag[1] > mag[2] ? 1 : 2;
        TQuaternion p;
        if (win == 0) {
            p = neg[0] ? halfTurnX : TQuaternion::IDENTITY;
        } else if (win == 1) {
            p = neg[1] ? cycleA : cycleB;
            cycleZXY();
        } else {
            p = neg[2] ? cycleC : cycleD;
            cycleYZX();
        }
        TQuaternion qp = q * p;
        float t = std::sqrt(mag[win] + 0.5f);
        // This turn about z cancels the z part of q * p and leaves w = t. The divisor t is at
        // least sqrt(0.5), since mag[win] is not negative.
        p = p * TQuaternion(qp.w / t, 0.0f, 0.0f, -qp.z / t);
        return toZ * Conj(p);
    }

    // With three different factors only turns that carry axes onto axes are allowed. They have
    // four components of 0.5, two of sqrt(0.5) or one of 1, and all, two and big below are the w
    // that each kind reaches.
    float qa[4] = {u.x, u.y, u.z, u.w};
    bool neg[4];
    int par = 0;
    for (int i = 0; i < 4; ++i) {
        neg[i] = qa[i] < 0.0f;
        if (neg[i]) qa[i] = -qa[i];
        par ^= neg[i] ? 1 : 0;
    }
    int lo = qa[0] > qa[1] ? 0 : 1;
    int hi = qa[2] > qa[3] ? 2 : 3;
    if (qa[lo] > qa[hi]) {
        if (qa[lo ^ 1] > qa[hi]) {
            hi = lo;
            lo ^= 1;
        } else {
            int t = hi;
            hi = lo;
            lo = t;
        }
    } else if (qa[hi ^ 1] > qa[lo]) {
        lo = hi ^ 1;
    }
    float all = (qa[0] + qa[1] + qa[2] + qa[3]) * 0.5f;
    float two = (qa[hi] + qa[lo]) * kSqrtHalf;
    float big = qa[hi];
    float pa[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    auto sgn = [&neg](int i, float v) { return neg[i] ? -v : v; };
    if (all > two && all > big) {
        for (int i = 0; i < 4; ++i) pa[i] = sgn(i, 0.5f);
        // Whether the number of negative components is odd or even decides which way the third of
        // a turn cycles the axes.
        if (par)
            cycleYZX();
        else
            cycleZXY();
    } else if (all <= two && two > big) {
        pa[hi] = sgn(hi, kSqrtHalf);
        pa[lo] = sgn(lo, kSqrtHalf);
        if (lo > hi) {
            int t = hi;
            hi = lo;
            lo = t;
        }
        // With w among the two it is a quarter turn about axis lo, which swaps the other two axes:
        // lo = 0 gives hi = 1 and lo = 2, so k.y and k.z trade places. Otherwise it is a half turn
        // that swaps hi and lo themselves.
        if (hi == 3) {
            static const int kSwap[3] = {1, 2, 0};
            hi = kSwap[lo];
            lo = 3 - hi - lo;
        }
        float* kc[3] = {&k.x, &k.y, &k.z};
        float t = *kc[hi];
        *kc[hi] = *kc[lo];
        *kc[lo] = t;
    } else {
        pa[hi] = sgn(hi, 1.0f);
    }
    return TQuaternion(pa[3], -pa[0], -pa[1], -pa[2]);
}

// R(x) transposed into the 3x3 block of an identity 4x4: the row-vector form.
TMatrix4 RowRotation(const TQuaternion& x) {
    TMatrix4 m;
    x.ToRotationMatrix(&m);
    m.Transpose();
    return m;
}
} // namespace

void TAffineParts::DecompAffine(const TMatrix4& m) {
    TMat3 a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.a[i][j] = m.m[4 * j + i];
    t = TQuaternion(0.0f, m.m[12], m.m[13], m.m[14]);
    TMat3 qm, s;
    float det = PolarDecomp(a, qm, s);
    if (det < 0.0f) {
        // Negating a 3x3 mirroring makes it a rotation, which a quaternion can hold. For diag(-1,
        // 1, 1) the rotation becomes diag(1, -1, -1), a half turn about x, with f = -1 and all
        // factors 1.
        for (auto& row : qm.a)
            for (float& e : row) e = -e;
        f = -1.0f;
    } else {
        f = 1.0f;
    }
    q = QuatFromMatrix(qm);
    TMat3 um;
    TVector3 kv = SpectralDecomp(s, um);
    u = QuatFromMatrix(um);
    TQuaternion p = Snuggle(u, kv);
    k = TQuaternion(1.0f, kv.x, kv.y, kv.z);
    u = u * p;
}

void TAffineParts::InvertAffine(TAffineParts* inverse) const {
    TAffineParts inv;
    inv.f = f;
    inv.q = Conj(q);
    // The inverse is again written as a stretch followed by a rotation, so the stretch axes have
    // to be turned by q first.
    inv.u = q * u;
    // A factor of 0 has no inverse and stays 0, so a flattened axis stays flat instead of becoming
    // infinite.
    auto recip = [](float v) { return v == 0.0f ? 0.0f : 1.0f / v; };
    inv.k = TQuaternion(k.w, recip(k.x), recip(k.y), recip(k.z));
    TQuaternion tt(0.0f, -t.x, -t.y, -t.z);
    // The new translation is -t taken through the inverse 3x3 part: into the stretch axes, scaled,
    // then back and through the inverse rotation. With no rotation and f = 1, k.x = 4 and t.x = 8
    // give -2.
    tt = Conj(inv.u) * (tt * inv.u);
    tt = TQuaternion(0.0f, inv.k.x * tt.x, inv.k.y * tt.y, inv.k.z * tt.z);
    TQuaternion p = inv.q * inv.u;
    tt = p * (tt * Conj(p));
    inv.t = inv.f > 0.0f ? tt : TQuaternion(0.0f, -tt.x, -tt.y, -tt.z);
    *inverse = inv;
}

void TAffineParts::MakeMatrix(TMatrix4* out) const {
    // The stretch S = U K U^T of the column-vector decomposition reads, for
    // row vectors, U K U^-1 with U = R(u) itself (the rotation q is the one
    // that needs transposing): with R(u) transposed here the parts would not
    // give M back whenever the stretch axes are not the coordinate axes.
    TMatrix4 um, qm = RowRotation(q);
    u.ToRotationMatrix(&um);
    TMatrix4 m = um;
    m.PostScale(TVector3(f * k.x, f * k.y, f * k.z));
    TMatrix4 uInv;
    uInv.SetInv(um);
    m.Mul(uInv);
    m.Mul(qm);
    // Row vectors meet the factors from left to right, so the translation comes last and is
    // neither stretched nor turned.
    m.PostTranslate(TVector3(t.x, t.y, t.z));
    *out = m;
}
