#pragma once
// TCountedRef: a pointer that holds one reference on what it points at
// (through its AddRef and Release), taken before the old one is given back,
// so that setting the same object again is safe. Copies hold a reference of
// their own. It reads as the plain pointer; the object stays allocated while
// held, and a holder that must not act on a destroyed entity asks it so.
template <class T>
class TCountedRef {
public:
    TCountedRef() = default;
    TCountedRef(T* object) { Set(object); }
    TCountedRef(const TCountedRef& other) { Set(other.mObject); }
    TCountedRef& operator=(const TCountedRef& other) {
        Set(other.mObject);
        return *this;
    }
    TCountedRef& operator=(T* object) {
        Set(object);
        return *this;
    }
    ~TCountedRef() { Set(nullptr); }

    T* Get() const { return mObject; }
    operator T*() const { return mObject; }
    T* operator->() const { return mObject; }

private:
    void Set(T* object) {
        if (object) object->AddRef();
        T* old = mObject;
        mObject = object;
        if (old) old->Release();
    }

    T* mObject = nullptr;
};
