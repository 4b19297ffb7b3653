#pragma once
// DRef<T>: holds one reference on a DRefObj-derived object. Starts null; the object
// lives while any DRef holds it. A single DRef is not itself thread-safe; copies are.
#include <cstddef>
#include <utility>

namespace vtl {

template <class T>
class DRef {
public:
    DRef() = default;
    DRef(std::nullptr_t) {}
    DRef(T* p) : m_p(p) {
        if (m_p)
            m_p->addref();
    }
    DRef(const DRef& o) : m_p(o.m_p) {
        if (m_p)
            m_p->addref();
    }
    DRef(DRef&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    template <class U>
    DRef(const DRef<U>& o) : m_p(o.get()) {
        if (m_p)
            m_p->addref();
    }
    ~DRef() { reset(); }

    DRef& operator=(const DRef& o) {
        DRef(o).swap(*this);
        return *this;
    }
    DRef& operator=(DRef&& o) noexcept {
        DRef(std::move(o)).swap(*this);
        return *this;
    }
    DRef& operator=(T* p) {
        DRef(p).swap(*this);
        return *this;
    }

    void reset() {
        T* p = m_p;
        m_p = nullptr;
        if (p)
            p->release();
    }
    void swap(DRef& o) noexcept { std::swap(m_p, o.m_p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const DRef& o) const { return m_p == o.m_p; }
    bool operator!=(const DRef& o) const { return m_p != o.m_p; }

private:
    T* m_p = nullptr;
};

}  // namespace vtl
