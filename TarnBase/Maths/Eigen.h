#pragma once
// TEigen: eigenvalues and eigenvectors of a real symmetric matrix of any
// size, by reduction to tridiagonal form (closed forms for sizes 2, 3 and 4,
// Householder otherwise) and the QL algorithm with implicit shifts.
// Fill the matrix, call one EigenStuff form, then read Eigenvalue(i) and
// Eigenvector(row, i) (column i belongs to eigenvalue i). Storage comes from
// the library allocator, once per Set(n); solving allocates nothing.
#include "TarnBase/Maths/Matrix3.h"

class TEigen {
public:
    TEigen() = default;
    ~TEigen() { Release(); }
    // Copies would share or duplicate the storage; nothing needs either.
    TEigen(const TEigen&) = delete;
    TEigen& operator=(const TEigen&) = delete;

    // Sizes the solver for an n x n matrix (contents unset); n < 1 releases
    // the storage.
    void Set(int n);
    void Set(int row, int col, float value) { matrix[row][col] = value; }
    // These size the solver to 2 or 3, allocating when the current storage
    // is smaller.
    void Set(const TMatrix2& m);
    void Set(const TMatrix3& m);

    int GetSize() const { return size; }
    float Eigenvalue(int i) const { return diag[i]; }
    float Eigenvector(int row, int col) const { return matrix[row][col]; }

    // Each form solves in place; a size-specific form called for another
    // size runs the general reduction instead.
    void EigenStuff2();
    void EigenStuff3();
    void EigenStuff4();
    void EigenStuffN();
    void EigenStuff();
    void DecrSortEigenStuff2() {
        EigenStuff2();
        Sort(true);
    }
    void DecrSortEigenStuff3() {
        EigenStuff3();
        Sort(true);
    }
    void DecrSortEigenStuff4() {
        EigenStuff4();
        Sort(true);
    }
    void DecrSortEigenStuffN() {
        EigenStuffN();
        Sort(true);
    }
    void DecrSortEigenStuff() {
        EigenStuff();
        Sort(true);
    }
    void IncrSortEigenStuff2() {
        EigenStuff2();
        Sort(false);
    }
    void IncrSortEigenStuff3() {
        EigenStuff3();
        Sort(false);
    }
    void IncrSortEigenStuff4() {
        EigenStuff4();
        Sort(false);
    }
    void IncrSortEigenStuffN() {
        EigenStuffN();
        Sort(false);
    }
    void IncrSortEigenStuff() {
        EigenStuff();
        Sort(false);
    }

private:
    void Release();
    // Makes room for an n x n matrix, keeping storage that is large enough.
    void Reserve(int n);
    void Tridiagonal2();
    void Tridiagonal3();
    void Tridiagonal4();
    void TridiagonalN();
    void QLAlgorithm();
    void Sort(bool decreasing);

    int size = 0;
    int capacity = 0; // rows allocated, which Release frees
    float** matrix = nullptr;
    float* diag = nullptr;
    float* subd = nullptr;
};
