/*
 * Checks the TEigen solver by multiplying its results back into the matrix, and by exact values
 * where they are known. A caller sets the size and the entries, or a whole matrix at once, then
 * runs one of the solving calls and reads values and vectors. Eigenvector takes the row first, and
 * column j belongs to Eigenvalue(j). The matrices used are symmetric, which is what allows
 * orthonormal vectors.
 */
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Eigen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Checks A v = lambda v for every eigenpair and that the vectors are orthonormal.
void ExpectEigenpairs(const TEigen& e, const std::vector<std::vector<float>>& a, float tol = 1e-4f) {
    const int n = static_cast<int>(a.size());
    for (int j = 0; j < n; ++j) {
        for (int r = 0; r < n; ++r) {
            float av = 0;
            for (int c = 0; c < n; ++c) av += a[r][c] * e.Eigenvector(c, j);
            EXPECT_NEAR(av, e.Eigenvalue(j) * e.Eigenvector(r, j), tol) << "pair " << j << " row " << r;
        }
        for (int k = 0; k < n; ++k) {
            float dot = 0;
            for (int r = 0; r < n; ++r) dot += e.Eigenvector(r, j) * e.Eigenvector(r, k);
            EXPECT_NEAR(dot, j == k ? 1.0f : 0.0f, tol);
        }
    }
}

void Fill(TEigen& e, const std::vector<std::vector<float>>& a) {
    // The size has to be set first, because it provides the storage the entries go into.
    e.Set(static_cast<int>(a.size()));
    for (size_t r = 0; r < a.size(); ++r)
        for (size_t c = 0; c < a.size(); ++c) e.Set(static_cast<int>(r), static_cast<int>(c), a[r][c]);
}
} // namespace

TEST(TEigen, TwoByTwo) {
    TEigen e;
    e.Set(2);
    e.Set(TMatrix2(2, 1, 1, 2));
    e.IncrSortEigenStuff();
    // For this matrix the eigenvalues are 2 - 1 and 2 + 1.
    EXPECT_NEAR(e.Eigenvalue(0), 1, 1e-6f);
    EXPECT_NEAR(e.Eigenvalue(1), 3, 1e-6f);
    const float h = 0.70710677f;
    // The sign of an eigenvector is free, so the checks use the magnitude and the relation between
    // the components.
    EXPECT_NEAR(std::fabs(e.Eigenvector(0, 0)), h, 1e-6f);
    EXPECT_NEAR(e.Eigenvector(0, 0), -e.Eigenvector(1, 0), 1e-6f); // +-(1, -1)/sqrt 2
    EXPECT_NEAR(e.Eigenvector(0, 1), e.Eigenvector(1, 1), 1e-6f);  // +-(1, 1)/sqrt 2
    ExpectEigenpairs(e, {{2, 1}, {1, 2}});
}

TEST(TEigen, DiagonalMatrixSortsWithItsUnitVectors) {
    TEigen e;
    e.Set(TMatrix3(1, 0, 0, 0, 5, 0, 0, 0, 3)); // allocates: no Set(n) before
    // Solving alone does not sort: the values stay in diagonal order 1, 5, 3.
    e.EigenStuff3();
    EXPECT_FLOAT_EQ(e.Eigenvalue(0), 1);
    EXPECT_FLOAT_EQ(e.Eigenvalue(1), 5);
    EXPECT_FLOAT_EQ(e.Eigenvalue(2), 3);
    e.Set(TMatrix3(1, 0, 0, 0, 5, 0, 0, 0, 3));
    e.DecrSortEigenStuff();
    EXPECT_FLOAT_EQ(e.Eigenvalue(0), 5);
    EXPECT_FLOAT_EQ(e.Eigenvalue(2), 1);
    EXPECT_FLOAT_EQ(e.Eigenvector(1, 0), 1); // the Y unit vector moved with 5
    EXPECT_FLOAT_EQ(e.Eigenvector(0, 2), 1);
}

TEST(TEigen, EachReductionSolvesTheSameProblem) {
    const std::vector<std::vector<float>> a3 = {{4, 1, 2}, {1, 3, 0.5f}, {2, 0.5f, 5}};
    const std::vector<std::vector<float>> a3Zero02 = {{4, 1, 0}, {1, 3, 0.5f}, {0, 0.5f, 5}};
    const std::vector<std::vector<float>> a4 = {{4, 1, 2, 0.5f}, {1, 3, 0.5f, 1}, {2, 0.5f, 5, -1}, {0.5f, 1, -1, 2}};
    const std::vector<std::vector<float>> a4Split = {{4, 1, 0, 0}, {1, 3, 0.5f, 1}, {0, 0.5f, 5, -1}, {0, 1, -1, 2}};
    const std::vector<std::vector<float>> a5 = {
        {6, 1, 0.5f, 0, 2}, {1, 5, 1, 0.3f, 0}, {0.5f, 1, 4, 1, 0.2f}, {0, 0.3f, 1, 3, 1}, {2, 0, 0.2f, 1, 7}};
    // The matrices cover sizes 3, 4 and 5, and at sizes 3 and 4 also one whose first row is zero
    // beyond its second entry, so there is nothing to eliminate in that row.
    for (const auto* a : {&a3, &a3Zero02, &a4, &a4Split, &a5}) {
        TEigen e;
        Fill(e, *a);
        e.IncrSortEigenStuff();
        ExpectEigenpairs(e, *a);
        float trace = 0, sum = 0;
        for (size_t i = 0; i < a->size(); ++i) {
            trace += (*a)[i][i];
            sum += e.Eigenvalue(static_cast<int>(i));
            if (i > 0) {
                EXPECT_LE(e.Eigenvalue(static_cast<int>(i) - 1), e.Eigenvalue(static_cast<int>(i)));
            }
        }
        // The eigenvalues of a matrix add up to its trace, for example 4 + 3 + 5 = 12 for a3, so a
        // lost or repeated value shows up here.
        EXPECT_NEAR(sum, trace, 1e-4f);
    }
    // The general reduction on a size the closed forms also serve.
    TEigen e;
    Fill(e, a4);
    e.EigenStuffN();
    ExpectEigenpairs(e, a4);
}

TEST(TEigen, SortKeepsOrderOfEqualValues) {
    TEigen e;
    Fill(e, {{2, 0, 0}, {0, 1, 0}, {0, 0, 2}});
    // The diagonal 2, 1, 2 becomes 2, 2, 1. ExpectEigenpairs would accept the two equal values in
    // either order, so the vectors are checked directly: X first, then Z.
    e.DecrSortEigenStuff();
    EXPECT_FLOAT_EQ(e.Eigenvector(0, 0), 1); // the first 2 stays first
    EXPECT_FLOAT_EQ(e.Eigenvector(2, 1), 1);
}

TEST(TEigen, ResizingReleasesTheOldStorage) {
    TLibAllocator& heap = GetAllocatorInstance();
    uint32_t before = heap.GetTotalAlloc();
    {
        TEigen e;
        e.Set(3);
        e.Set(5);
        e.Set(TMatrix2(1, 0, 0, 1)); // reuses the larger storage
        e.EigenStuff();
        EXPECT_EQ(e.GetSize(), 2);
        e.Set(0);
        e.EigenStuff(); // nothing to solve
    }
    // By now the destructor has run, so any block kept from an earlier size would leave the total
    // higher than before.
    EXPECT_EQ(heap.GetTotalAlloc(), before);
}
