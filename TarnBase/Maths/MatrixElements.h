#pragma once
// The element-wise arithmetic every matrix type shares, written once over its
// N floats `m`. A matrix T derives from TMatrixElements<T, N> (or from
// TMatrixCompare<T, N>, which adds the element-wise comparisons) and brings
// these SetMul and Mul overloads beside its own matrix products with
// using-declarations. The bases are empty, so a matrix stays a plain block of
// floats.

template <class T, int N>
class TMatrixElements {
public:
    void SetAdd(const T& a, const T& b) {
        for (int i = 0; i < N; ++i) M()[i] = a.m[i] + b.m[i];
    }
    void SetAdd(const T& a, float s) {
        for (int i = 0; i < N; ++i) M()[i] = a.m[i] + s;
    }
    void SetSub(const T& a, const T& b) {
        for (int i = 0; i < N; ++i) M()[i] = a.m[i] - b.m[i];
    }
    void SetSub(const T& a, float s) {
        for (int i = 0; i < N; ++i) M()[i] = a.m[i] - s;
    }
    void SetNeg(const T& a) {
        for (int i = 0; i < N; ++i) M()[i] = -a.m[i];
    }
    void SetMul(const T& a, float s) {
        for (int i = 0; i < N; ++i) M()[i] = a.m[i] * s;
    }
    void Add(const T& a) { SetAdd(Self(), a); }
    void Add(float s) { SetAdd(Self(), s); }
    void Sub(const T& a) { SetSub(Self(), a); }
    void Sub(float s) { SetSub(Self(), s); }
    void Neg() { SetNeg(Self()); }
    void Mul(float s) { SetMul(Self(), s); }

protected:
    T& Self() { return static_cast<T&>(*this); }
    const T& Self() const { return static_cast<const T&>(*this); }
    float* M() { return Self().m; }
    const float* M() const { return Self().m; }
};

template <class T, int N>
class TMatrixCompare : public TMatrixElements<T, N> {
public:
    // Exact equality of every element.
    bool IsEqual(const T& a) const {
        for (int i = 0; i < N; ++i)
            if (!(this->M()[i] == a.m[i])) return false;
        return true;
    }
    // The sum of the squared element differences.
    float GetDifference(const T& a) const {
        float s = 0.0f;
        for (int i = 0; i < N; ++i) s += (this->M()[i] - a.m[i]) * (this->M()[i] - a.m[i]);
        return s;
    }
};
