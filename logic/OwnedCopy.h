#pragma once
// Deep copies of the records that an event owns through a pointer field: a copied event gets
// its own record, so no two events ever delete the same one. Inside the library only.
namespace ZRLogic {

// A new copy of *p, or null for null.
template <class T>
T* CloneOwned(const T* p) {
    return p ? new T(*p) : nullptr;
}

// Replaces the record owned by dst with a copy of *src (null for null). The copy is made
// before the old record is deleted, so assigning an event to itself keeps its record.
template <class T>
void AssignOwned(T*& dst, const T* src) {
    T* copy = CloneOwned(src);
    delete dst;
    dst = copy;
}

}  // namespace ZRLogic
