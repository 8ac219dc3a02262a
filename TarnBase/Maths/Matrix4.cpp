/*
 * Implements the heavier work of the 4x4 and 4x3 matrices: inverses, cofactors, view and
 * projection builders, and checks on a finished matrix. Both view builders share one routine for
 * the axes, and both axis rotations go through TMatrix3. The 4x4 inverse works from shared pair
 * products, while the 4x3 inverse needs just the 3x3 adjugate and a transformed translation.
 * GetPlanes and NudgeProjPlanes rely on the element layout that MakeProjection writes.
 */
#include "TarnBase/Maths/Matrix4.h"

#include <bit>
#include <cstdint>

namespace {
// The view axes shared by both matrix forms.
void ViewAxes(const TVector3& eye, const TVector3& at, const TVector3& up, TVector3& x, TVector3& y, TVector3& z) {
    z.SetSub(at, eye);
    z.Norm();
    // The cross product order sets the handedness. Here up need not be a unit vector or
    // perpendicular to z, but if it is parallel to z the cross product is zero and gives no
    // direction.
    x.SetCross(up, z);
    y.SetCross(z, x);
    x.Norm();
    y.Norm();
}

// a / b, or 0 where b is zero: a degenerate builder argument leaves its
// element 0 rather than spreading an infinity or a NaN.
float SafeDiv(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// The twelve 2x2 products of two rows of four (s[0..3] and s[4..7]) from
// which the inverse builds the cofactors of the other two rows.
void PairProducts(const float* s, float* t) {
    // Entries 2k and 2k+1 are the two halves of one 2x2 minor: t[0] - t[1] is s[2]*s[7] -
    // s[3]*s[6]. The formulas below depend on this order.
    static const int kPairs[12][2] = {{2, 7}, {3, 6}, {1, 7}, {3, 5}, {1, 6}, {2, 5},
                                      {0, 7}, {3, 4}, {0, 6}, {2, 4}, {0, 5}, {1, 4}};
    for (int i = 0; i < 12; ++i) t[i] = s[kPairs[i][0]] * s[kPairs[i][1]];
}

// Four cofactors of one row from the pair products t and the row r of four
// they are combined with.
void CofactorsFromPairs(const float* t, const float* r, float* dst) {
    // Added and subtracted terms are grouped, so each cofactor carries its sign already.
    dst[0] = (t[0] * r[1] + t[3] * r[2] + t[4] * r[3]) - (t[1] * r[1] + t[2] * r[2] + t[5] * r[3]);
    dst[1] = (t[1] * r[0] + t[6] * r[2] + t[9] * r[3]) - (t[0] * r[0] + t[7] * r[2] + t[8] * r[3]);
    dst[2] = (t[2] * r[0] + t[7] * r[1] + t[10] * r[3]) - (t[3] * r[0] + t[6] * r[1] + t[11] * r[3]);
    dst[3] = (t[5] * r[0] + t[8] * r[1] + t[11] * r[2]) - (t[4] * r[0] + t[9] * r[1] + t[10] * r[2]);
}
} // namespace

TMatrix3 TMatrix4::GetRotate() const { return TMatrix3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]); }

float TMatrix4::GetCofactor(int r, int c) const {
    // Lists the three rows and columns that remain: r = 1 leaves rows 0, 2, 3. Both r and c must
    // lie in 0 to 3, or nothing is skipped and a fourth index would overrun the arrays.
    int rows[3], cols[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != r) rows[n++] = i;
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != c) cols[n++] = i;
    auto e = [&](int i, int j) { return m[4 * rows[i] + cols[j]]; };
    float det = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    return ((r + c) & 1) ? -det : det;
}

float TMatrix4::GetMaxScale() const {
    // Compares squared column lengths so that a single square root is enough.
    float a = TVector3(m[0], m[4], m[8]).GetLenSq();
    float b = TVector3(m[1], m[5], m[9]).GetLenSq();
    float c = TVector3(m[2], m[6], m[10]).GetLenSq();
    float big = a > b ? a : b;
    return std::sqrt(c > big ? c : big);
}

void TMatrix4::GetPlanes(float& nearPlane, float& farPlane) const {
    // Undoes MakeProjection: with m[10] = 1.25 and m[14] = -1.25, near is 1 and far is 1.25 / 0.25
    // = 5.
    nearPlane = SafeDiv(-m[14], m[10]);
    farPlane = SafeDiv(nearPlane * m[10], m[10] - 1.0f);
}

bool TMatrix4::IsGoodWorldTrans() const {
    // Written as a negated equality so that a NaN in the fourth column fails too.
    if (!(m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f)) return false;
    if (!(std::fabs(m[15] - 1.0f) <= 1.1920929e-7f)) return false;
    // Expands along row 0; the m[3] term is left out because m[3] was just found to be zero.
    float det = m[0] * GetCofactor(0, 0);
    det += m[1] * GetCofactor(0, 1);
    det += m[2] * GetCofactor(0, 2);
    // Rejects mirrored transforms; a determinant of exactly zero goes on to the later tests.
    if (det < 0.0f) return false;
    for (float e : m) {
        if (std::bit_cast<uint32_t>(e) == 0xFFC00000u) return false;
        if (std::fabs(e) > 1e15f) return false;
    }
    // The three axis rows must not all be zero. A MakeScale(0.0f) matrix gets this far and is
    // refused here, whatever its translation.
    for (int i = 0; i < 12; ++i)
        if (m[i] != 0.0f) return true;
    return false;
}

void TMatrix4::SetAdj(const TMatrix4& a) {
    TMatrix4 r;
    // The swapped indices transpose the cofactors, and r keeps a intact while it is read, since
    // Adj passes this matrix.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[4 * i + j] = a.GetCofactor(j, i);
    *this = r;
}

void TMatrix4::SetInv(const TMatrix4& a) {
    float src[16], dst[16], t[12];
    for (int i = 0; i < 4; ++i) {
        // Loads the transpose, so the cofactors land in dst already in adjugate order. Working
        // from src also lets a be this matrix.
        src[i] = a.m[4 * i];
        src[i + 4] = a.m[4 * i + 1];
        src[i + 8] = a.m[4 * i + 2];
        src[i + 12] = a.m[4 * i + 3];
    }
    // Cofactors of the first two rows from products of pairs of the last two.
    PairProducts(src + 8, t);
    CofactorsFromPairs(t, src + 4, dst);
    // Row 1 cofactors have the opposite signs to row 0, so the groups are swapped and the helper
    // can't be used.
    dst[4] = (t[1] * src[1] + t[2] * src[2] + t[5] * src[3]) - (t[0] * src[1] + t[3] * src[2] + t[4] * src[3]);
    dst[5] = (t[0] * src[0] + t[7] * src[2] + t[8] * src[3]) - (t[1] * src[0] + t[6] * src[2] + t[9] * src[3]);
    dst[6] = (t[3] * src[0] + t[6] * src[1] + t[11] * src[3]) - (t[2] * src[0] + t[7] * src[1] + t[10] * src[3]);
    dst[7] = (t[4] * src[0] + t[9] * src[1] + t[10] * src[2]) - (t[5] * src[0] + t[8] * src[1] + t[11] * src[2]);
    // Cofactors of the last two rows from products of pairs of the first two.
    PairProducts(src, t);
    // Here t has been refilled from the first two rows; the pair products used above are gone.
    CofactorsFromPairs(t, src + 12, dst + 8);
    dst[12] = (t[2] * src[10] + t[5] * src[11] + t[1] * src[9]) - (t[4] * src[11] + t[0] * src[9] + t[3] * src[10]);
    dst[13] = (t[8] * src[11] + t[0] * src[8] + t[7] * src[10]) - (t[6] * src[10] + t[9] * src[11] + t[1] * src[8]);
    dst[14] = (t[6] * src[9] + t[11] * src[11] + t[3] * src[8]) - (t[10] * src[11] + t[2] * src[8] + t[7] * src[9]);
    dst[15] = (t[10] * src[10] + t[4] * src[8] + t[9] * src[9]) - (t[8] * src[9] + t[11] * src[10] + t[5] * src[8]);
    // Row 0 of src times its own cofactors. For diagonal (2, 2, 2, 1), dst[0] is 4 and det is 8,
    // so m[0] becomes 0.5.
    float det = src[0] * dst[0] + src[1] * dst[1] + src[2] * dst[2] + src[3] * dst[3];
    // A singular matrix has no inverse: give the zero matrix rather than
    // infinities that would spread through every later product.
    float f = std::fabs(det) > kMathsTiny ? 1.0f / det : 0.0f;
    for (int i = 0; i < 16; ++i) m[i] = dst[i] * f;
}

void TMatrix4::MakeRotateAxis(const TVector3& axis, float a) {
    TMatrix3 r;
    r.MakeRotateAxis(axis, a);
    MakeRotate(r);
}

void TMatrix4::MakeRotate(const TMatrix3& r) {
    *this = TMatrix4(r.m[0], r.m[1], r.m[2], 0, r.m[3], r.m[4], r.m[5], 0, r.m[6], r.m[7], r.m[8], 0, 0, 0, 0, 1);
}

void TMatrix4::MakeView(const TVector3& eye, const TVector3& at, const TVector3& up) {
    TVector3 x, y, z;
    // The axes go into columns, and the negated dot products move the eye to the origin. With eye
    // (0, 0, -5) looking at the origin, m[14] is 5, the origin's view depth.
    ViewAxes(eye, at, up, x, y, z);
    *this = TMatrix4(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -x.GetDot(eye), -y.GetDot(eye),
                     -z.GetDot(eye), 1);
}

void TMatrix4::MakeProjection(float nearPlane, float farPlane, float fovY, float aspect) {
    // k is the cotangent of half the angle, in radians. For near 1 and far 5, q is 1.25 and m[14]
    // is -1.25, so depth 5 gives (6.25 - 1.25) / 5 = 1.
    float k = SafeDiv(std::cos(fovY * 0.5f), std::sin(fovY * 0.5f));
    float q = SafeDiv(farPlane, farPlane - nearPlane);
    *this = StaticZero;
    m[0] = SafeDiv(k, aspect);
    m[5] = k;
    m[10] = q;
    m[11] = 1.0f;
    m[14] = -nearPlane * q;
}

void TMatrix4::MakeProjectionOrthographic(float nearPlane, float farPlane, float width, float height) {
    // Depth is mapped without a divide, since w stays 1: near 1 and far 5 give q = 0.25, and depth
    // 5 becomes 1.25 - 0.25 = 1.
    float q = SafeDiv(1.0f, farPlane - nearPlane);
    *this = StaticZero;
    m[0] = SafeDiv(2.0f, width);
    m[5] = SafeDiv(2.0f, height);
    m[10] = q;
    m[14] = -nearPlane * q;
    m[15] = 1.0f;
}

void TMatrix4::MakeRotationBetweenUnitVectors(const TVector3& from, const TVector3& to) {
    TVector3 v;
    v.SetCross(from, to);
    // For unit inputs e is the cosine of the angle and d the squared sine. From +X to +Y, v is (0,
    // 0, 1), e is 0 and h is 1, giving rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    float e = from.GetDot(to);
    float d = v.x * v.x + v.y * v.y + v.z * v.z;
    if (d > kMathsTiny) {
        float h = (1.0f - e) / d;
        *this = TMatrix4(e + h * v.x * v.x, h * v.x * v.y - v.z, h * v.x * v.z + v.y, 0, //
                         h * v.x * v.y + v.z, e + h * v.y * v.y, h * v.y * v.z - v.x, 0, //
                         h * v.x * v.z - v.y, h * v.y * v.z + v.x, e + h * v.z * v.z, 0, //
                         0, 0, 0, 1);
    } else if (e < 0.0f) {
        MakeRotateX(kMathsPi);
    } else {
        MakeI();
    }
}

void TMatrix4::NudgeProjPlanes(float nearScale, float farScale) {
    // These values would make one of the next two divisions divide by zero.
    if (m[10] == 0.0f || m[10] == 1.0f) return;
    float n = -m[14] / m[10];
    float f = n * m[10] / (m[10] - 1.0f);
    // Planes 1 and 5 with both scales 2 become 2 and 10, so m[10] stays 1.25 and m[14] becomes
    // -2.5. Elements 0 and 5, which hold the field of view, are untouched.
    float n2 = n * nearScale, f2 = f * farScale;
    if (f2 == n2) return;
    m[10] = f2 / (f2 - n2);
    m[14] = -n2 * m[10];
}

TMatrix3 TMatrix43::GetRotate() const { return TMatrix3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]); }

float TMatrix43::GetMaxScale() const { return GetRotate().GetMaxScale(); }

void TMatrix43::SetAdjScaled(const TMatrix43& a, float f) {
    TMatrix3 adj;
    // Both adj and t are finished before this matrix is overwritten, so a may be this one. Scale 2
    // with translation (2, 0, 0) has adj 4 on the diagonal and t = (8, 0, 0); f = 1/8 gives scale
    // 0.5 and translation -1.
    adj.SetAdj(a.GetRotate());
    TVector3 t;
    t.SetMul(a.GetTranslate(), adj);
    *this = TMatrix43(adj.m[0] * f, adj.m[1] * f, adj.m[2] * f, adj.m[3] * f, adj.m[4] * f, adj.m[5] * f, adj.m[6] * f,
                      adj.m[7] * f, adj.m[8] * f, -t.x * f, -t.y * f, -t.z * f);
}

void TMatrix43::MakeRotateAxis(const TVector3& axis, float a) {
    TMatrix3 r;
    r.MakeRotateAxis(axis, a);
    MakeRotate(r);
}

// Replaces the whole transform, so any earlier translation is reset to zero.
void TMatrix43::MakeRotate(const TMatrix3& r) {
    *this = TMatrix43(r.m[0], r.m[1], r.m[2], r.m[3], r.m[4], r.m[5], r.m[6], r.m[7], r.m[8], 0, 0, 0);
}

void TMatrix43::MakeView(const TVector3& eye, const TVector3& at, const TVector3& up) {
    TVector3 x, y, z;
    ViewAxes(eye, at, up, x, y, z);
    *this = TMatrix43(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z, -x.GetDot(eye), -y.GetDot(eye), -z.GetDot(eye));
}
