/*
 * Finds the eigenvalues and eigenvectors of a real symmetric matrix. A Set or Reserve call sizes
 * the buffers and the values go into matrix; an EigenStuff call then reduces it to tridiagonal
 * form, with the diagonal in diag, the couplings in subd and the accumulated transform written
 * over matrix. QLAlgorithm rotates the couplings away, which leaves the eigenvalues in diag and
 * the eigenvector of diag[i] in column i of matrix. Sort belongs after that. The input is lost in
 * the process, so matrix must be filled again before another solve.
 */
#include "TarnBase/Maths/Eigen.h"

#include "TarnBase/General/LibAllocator.h"

#include <cmath>

namespace {
template <class T>
T* AllocArray(int n) {
    return reinterpret_cast<T*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(sizeof(T) * n)));
}

void Free(void* block) {
    if (block) GetAllocatorInstance().Unalloc(static_cast<unsigned char*>(block));
}

// The closed-form reduction of a symmetric 3x3 given by its upper triangle:
// diag, subd and the transform m (rows of three, m[r][c]).
void Reduce3(float a00, float a01, float a02, float a11, float a12, float a22, float* diag, float* subd,
             float* const* m, int offset) {
    // offset shifts the block written, so that Tridiagonal4 can reduce the lower right 3x3 of its
    // matrix.
    auto set = [&](int r, int c, float v) { m[offset + r][offset + c] = v; };
    diag[0] = a00;
    subd[2] = 0.0f;
    if (a02 == 0.0f) {
        diag[1] = a11;
        diag[2] = a22;
        subd[0] = a01;
        subd[1] = a12;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) set(r, c, r == c ? 1.0f : 0.0f);
        return;
    }
    // The second axis becomes (a01, a02) / len, and the third is perpendicular to it. a01 = 3, a02
    // = 4, a11 = 1, a12 = 0, a22 = 2 give len = 5, q = 0.8, diag 1.64 and 1.36 (their sum stays 3)
    // and subd[1] = -0.48.
    float len = std::sqrt(a01 * a01 + a02 * a02);
    float inv = 1.0f / len;
    a01 *= inv;
    a02 *= inv;
    float q = 2.0f * a01 * a12 + a02 * (a22 - a11);
    diag[1] = a11 + a02 * q;
    diag[2] = a22 - a02 * q;
    subd[0] = len;
    subd[1] = a12 - a01 * q;
    set(0, 0, 1.0f), set(0, 1, 0.0f), set(0, 2, 0.0f);
    set(1, 0, 0.0f), set(1, 1, a01), set(1, 2, a02);
    set(2, 0, 0.0f), set(2, 1, a02), set(2, 2, -a01);
}
} // namespace

void TEigen::Release() {
    if (matrix) {
        // capacity and not size counts the rows, as Reserve may have lowered size below the number
        // allocated.
        for (int i = 0; i < capacity; ++i) Free(matrix[i]);
        Free(matrix);
    }
    Free(diag);
    Free(subd);
    matrix = nullptr;
    diag = subd = nullptr;
    capacity = 0;
}

void TEigen::Set(int n) {
    Release();
    size = n < 1 ? 0 : n;
    if (size == 0) return;
    matrix = AllocArray<float*>(size);
    for (int i = 0; i < size; ++i) matrix[i] = AllocArray<float>(size);
    diag = AllocArray<float>(size);
    subd = AllocArray<float>(size);
    capacity = size;
}

// Keeps larger buffers and their contents: Reserve(3) after Set(4) uses the first three entries of
// the first three rows. Growing goes through Set, which drops the old values.
void TEigen::Reserve(int n) {
    if (capacity >= n) {
        size = n;
        return;
    }
    Set(n);
}

void TEigen::Set(const TMatrix2& m) {
    Reserve(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) matrix[r][c] = m.m[2 * r + c];
}

void TEigen::Set(const TMatrix3& m) {
    Reserve(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) matrix[r][c] = m.m[3 * r + c];
}

void TEigen::Tridiagonal2() {
    diag[0] = matrix[0][0];
    diag[1] = matrix[1][1];
    subd[0] = matrix[0][1];
    subd[1] = 0.0f;
    matrix[0][0] = 1.0f, matrix[0][1] = 0.0f;
    matrix[1][0] = 0.0f, matrix[1][1] = 1.0f;
}

void TEigen::Tridiagonal3() {
    float** a = matrix;
    // The six values are passed by copy, since Reduce3 overwrites the matrix they come from. Only
    // the upper triangle is read.
    Reduce3(a[0][0], a[0][1], a[0][2], a[1][1], a[1][2], a[2][2], diag, subd, matrix, 0);
}

void TEigen::Tridiagonal4() {
    float** a = matrix;
    if (a[0][2] == 0.0f && a[0][3] == 0.0f) {
        diag[0] = a[0][0];
        subd[0] = a[0][1];
        subd[3] = 0.0f;
        Reduce3(a[1][1], a[1][2], a[1][3], a[2][2], a[2][3], a[3][3], diag + 1, subd + 1, matrix, 1);
        for (int i = 1; i < 4; ++i) matrix[0][i] = matrix[i][0] = 0.0f;
        matrix[0][0] = 1.0f;
        return;
    }
    // Householder reflections from the first row: the first clears a02 and
    // a03, the second the element a13 left outside the band.
    float s[4][4], q[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            s[r][c] = c >= r ? a[r][c] : a[c][r]; // the upper triangle, mirrored
            q[r][c] = r == c ? 1.0f : 0.0f;
        }
    for (int k = 0; k < 2; ++k) {
        float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float tail = 0.0f;
        for (int i = k + 2; i < 4; ++i) tail += s[i][k] * s[i][k];
        if (tail == 0.0f) continue; // nothing to clear: the reflection would have zero length
        float x0 = s[k + 1][k];
        float norm = std::sqrt(x0 * x0 + tail);
        // alpha takes the sign opposite to x0, so x0 - alpha cannot cancel. x0 = 3 and one tail
        // element 4 give alpha = -5 and v = (8, 4), which maps (3, 4) to (-5, 0).
        float alpha = x0 < 0.0f ? norm : -norm;
        v[k + 1] = x0 - alpha;
        for (int i = k + 2; i < 4; ++i) v[i] = s[i][k];
        float vv = v[k + 1] * v[k + 1] + tail;
        // S = H S H and Q = Q H with H = I - 2 v v^T / (v^T v).
        float sv[4], qv[4];
        for (int r = 0; r < 4; ++r) {
            sv[r] = 0.0f;
            qv[r] = 0.0f;
            for (int c = 0; c < 4; ++c) {
                sv[r] += s[r][c] * v[c];
                qv[r] += q[r][c] * v[c];
            }
        }
        // H S H is expanded into terms of v, sv and vsv; sv and qv must be complete before s and q
        // change.
        float vsv = 0.0f;
        for (int i = 0; i < 4; ++i) vsv += v[i] * sv[i];
        float f = 2.0f / vv;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                s[r][c] += -f * (v[r] * sv[c] + sv[r] * v[c]) + f * f * vsv * v[r] * v[c];
                q[r][c] -= f * qv[r] * v[c];
            }
    }
    for (int i = 0; i < 4; ++i) {
        diag[i] = s[i][i];
        subd[i] = i < 3 ? s[i][i + 1] : 0.0f;
        for (int c = 0; c < 4; ++c) matrix[i][c] = q[i][c];
    }
}

// Householder reduction for any size, from the last row up. It reads the lower triangle, where the
// fixed-size versions read the upper one, so matrix must be filled on both sides. During the first
// loop subd[i] couples rows i - 1 and i, and diag[i] holds h as a marker, 0 meaning no reflection.
void TEigen::TridiagonalN() {
    const int n = size;
    float** a = matrix;
    for (int i = n - 1; i > 0; --i) {
        int l = i - 1;
        float h = 0.0f, scale = 0.0f;
        if (l > 0) {
            for (int k = 0; k <= l; ++k) scale += std::fabs(a[i][k]);
            if (scale == 0.0f) {
                subd[i] = a[i][l];
            } else {
                for (int k = 0; k <= l; ++k) {
                    a[i][k] /= scale;
                    h += a[i][k] * a[i][k];
                }
                float f = a[i][l];
                float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
                subd[i] = scale * g;
                h -= f * g;
                a[i][l] = f - g;
                f = 0.0f;
                for (int j = 0; j <= l; ++j) {
                    // Column i keeps the vector divided by h for the accumulation loop below.
                    a[j][i] = a[i][j] / h;
                    g = 0.0f;
                    for (int k = 0; k <= j; ++k) g += a[j][k] * a[i][k];
                    for (int k = j + 1; k <= l; ++k) g += a[k][j] * a[i][k];
                    subd[j] = g / h;
                    f += subd[j] * a[i][j];
                }
                float hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = a[i][j];
                    g = subd[j] - hh * f;
                    subd[j] = g;
                    for (int k = 0; k <= j; ++k) a[j][k] -= f * subd[k] + g * a[i][k];
                }
            }
        } else {
            subd[i] = a[i][l];
        }
        diag[i] = h;
    }
    diag[0] = 0.0f;
    subd[0] = 0.0f;
    // Builds the transform from the top left outwards, using the vectors stored in row and column
    // i, and then turns that row and column into identity for the next step.
    for (int i = 0; i < n; ++i) {
        int l = i - 1;
        if (diag[i] != 0.0f) {
            for (int j = 0; j <= l; ++j) {
                float g = 0.0f;
                for (int k = 0; k <= l; ++k) g += a[i][k] * a[k][j];
                for (int k = 0; k <= l; ++k) a[k][j] -= g * a[k][i];
            }
        }
        diag[i] = a[i][i];
        a[i][i] = 1.0f;
        for (int j = 0; j <= l; ++j) a[j][i] = a[i][j] = 0.0f;
    }
    // Moves each coupling to the index QLAlgorithm expects, where subd[i] joins i and i + 1.
    for (int i = 1; i < n; ++i) subd[i - 1] = subd[i];
    subd[n - 1] = 0.0f;
}

// Implicitly shifted QL sweeps, at most 30 for each eigenvalue. diag (2, 2) with subd[0] = 1
// finishes in one sweep: the shifted g is 1, the rotation has sn = cs = 0.707, p = 1, and diag
// becomes (1, 3).
void TEigen::QLAlgorithm() {
    const int n = size;
    for (int i0 = 0; i0 < n; ++i0) {
        int iter = 0;
        for (; iter < 30; ++iter) {
            int m = i0;
            for (; m <= n - 2; ++m) {
                float dd = std::fabs(diag[m]) + std::fabs(diag[m + 1]);
                // A coupling too small to change dd in float arithmetic counts as zero and ends
                // the block at m.
                if (std::fabs(subd[m]) + dd == dd) break;
            }
            if (m == i0) break;
            // subd[i0] is not 0 here for finite input, or the search would have stopped at i0.
            float g = (diag[i0 + 1] - diag[i0]) / (2.0f * subd[i0]);
            float r = std::sqrt(g * g + 1.0f);
            g = diag[m] - diag[i0] + subd[i0] / (g < 0.0f ? g - r : g + r);
            float sn = 1.0f, cs = 1.0f, p = 0.0f;
            bool underflow = false;
            for (int i = m - 1; i >= i0; --i) {
                float f = sn * subd[i], b = cs * subd[i];
                if (f == 0.0f && g == 0.0f) {
                    // No rotation is defined (0/0): this block has split,
                    // so drop the coupling and start the sweep again.
                    diag[i + 1] -= p;
                    subd[m] = 0.0f;
                    underflow = true;
                    break;
                }
                if (std::fabs(f) >= std::fabs(g)) {
                    cs = g / f;
                    r = std::sqrt(cs * cs + 1.0f);
                    subd[i + 1] = f * r;
                    sn = 1.0f / r;
                    cs *= sn;
                } else {
                    sn = f / g;
                    r = std::sqrt(sn * sn + 1.0f);
                    subd[i + 1] = g * r;
                    cs = 1.0f / r;
                    sn *= cs;
                }
                g = diag[i + 1] - p;
                r = (diag[i] - g) * sn + 2.0f * b * cs;
                p = sn * r;
                diag[i + 1] = g + p;
                g = cs * r - b;
                // The same rotation on columns i and i + 1 keeps each column paired with its diag
                // entry.
                for (int k = 0; k < n; ++k) {
                    f = matrix[k][i + 1];
                    matrix[k][i + 1] = sn * matrix[k][i] + cs * f;
                    matrix[k][i] = cs * matrix[k][i] - sn * f;
                }
            }
            if (underflow) continue;
            diag[i0] -= p;
            subd[i0] = g;
            subd[m] = 0.0f;
        }
        // Thirty iterations without convergence: later values stay as they are.
        if (iter == 30) return;
    }
}

// Selection sort that moves each column with its eigenvalue. Every swap flips the sign of the
// determinant, so a rotation can turn into a reflection.
void TEigen::Sort(bool decreasing) {
    for (int i0 = 0; i0 + 1 < size; ++i0) {
        int best = i0;
        for (int i = i0 + 1; i < size; ++i)
            if (decreasing ? diag[i] > diag[best] : diag[i] < diag[best]) best = i;
        if (best == i0) continue;
        float t = diag[i0];
        diag[i0] = diag[best];
        diag[best] = t;
        for (int r = 0; r < size; ++r) {
            t = matrix[r][i0];
            matrix[r][i0] = matrix[r][best];
            matrix[r][best] = t;
        }
    }
}

void TEigen::EigenStuff2() {
    if (size != 2) return EigenStuff();
    Tridiagonal2();
    QLAlgorithm();
}

void TEigen::EigenStuff3() {
    if (size != 3) return EigenStuff();
    Tridiagonal3();
    QLAlgorithm();
}

void TEigen::EigenStuff4() {
    if (size != 4) return EigenStuff();
    Tridiagonal4();
    QLAlgorithm();
}

void TEigen::EigenStuffN() {
    if (size < 1) return;
    TridiagonalN();
    QLAlgorithm();
}

void TEigen::EigenStuff() {
    switch (size) {
    case 2: Tridiagonal2(); break;
    case 3: Tridiagonal3(); break;
    case 4: Tridiagonal4(); break;
    default:
        // Size 1 also comes through here: diag[0] takes the single element and matrix becomes 1.
        if (size < 1) return;
        TridiagonalN();
        break;
    }
    QLAlgorithm();
}
