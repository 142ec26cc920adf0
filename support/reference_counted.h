// The intrusive reference count that every shared implementation object of the support library
// carries, and the counted pointer that the value types hold.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// Base of every implementation object: such objects are shared, never copied.
class Uncopyable {
public:
    Uncopyable(const Uncopyable&) = delete;
    Uncopyable& operator=(const Uncopyable&) = delete;

protected:
    Uncopyable() = default;
    ~Uncopyable() = default;
};

// An object that destroys itself when the last Reference to it goes. The count starts at 0 and
// counts References only. It is atomic because torvane-batch converts several pictures at once
// (--jobs), and their threads share some objects: the root and current directories, and the
// texts of the options.
class ReferenceCounted : public Uncopyable {
public:
    ReferenceCounted() : count(0) {}
    virtual ~ReferenceCounted() = default;

    // Called when the count falls to 0.
    virtual void destroy() { delete this; }

    void addReference() { count.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        // The last release must see every write the other holders made before theirs.
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }
    int referenceCount() const { return count.load(std::memory_order_relaxed); }

private:
    std::atomic<int> count;
};

// A counted pointer to a ReferenceCounted object, possibly null. Copies share the object.
template <class T> class Reference {
public:
    Reference() : object(nullptr) {}
    Reference(std::nullptr_t) : object(nullptr) {}
    // Adopting a raw pointer is safe any number of times: the count lives in the object.
    Reference(T* t) : object(t) { acquire(); }
    Reference(const Reference& other) : object(other.object) { acquire(); }
    Reference(Reference&& other) noexcept : object(other.object) { other.object = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Reference(const Reference<U>& other) : object(other.get()) {
        acquire();
    }
    ~Reference() { dispose(); }

    // Assigning the object already held does nothing. The new object is counted before the old
    // one is released, so an old object that holds the only reference to the new one (a parent
    // reached through its child) cannot take the new one down with it.
    Reference& operator=(const Reference& other) {
        set(other.object);
        return *this;
    }
    Reference& operator=(Reference&& other) noexcept {
        if (this != &other) {
            T* old = object;
            object = other.object;
            other.object = nullptr;
            if (old != nullptr)
                old->release();
        }
        return *this;
    }
    Reference& operator=(T* t) {
        set(t);
        return *this;
    }
    Reference& operator=(std::nullptr_t) {
        set(nullptr);
        return *this;
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    bool valid() const { return object != nullptr; }
    explicit operator bool() const { return object != nullptr; }

    bool operator==(std::nullptr_t) const { return object == nullptr; }
    template <class U> bool operator==(const Reference<U>& other) const {
        return object == other.get();
    }

private:
    void acquire() {
        if (object != nullptr)
            object->addReference();
    }
    void dispose() {
        if (object != nullptr)
            object->release();
    }
    void set(T* t) {
        if (t == object)
            return;
        T* old = object;
        object = t;
        acquire();
        if (old != nullptr)
            old->release();
    }

    T* object;
};

// A counted object followed in the same allocation by a zeroed array of trivial elements.
// Derived (the most derived class) must be default-constructible; make objects with create().
template <class Derived, class Element> class ReferenceCountedArray : public ReferenceCounted {
    static_assert(std::is_trivial_v<Element>, "the elements are zeroed bytes");

public:
    // A new object with count zeroed elements (count >= 0).
    static Derived* create(int count) {
        if (count < 0)
            throw std::bad_array_new_length();
        void* block =
            ::operator new(headerSize() + static_cast<std::size_t>(count) * sizeof(Element));
        std::memset(static_cast<unsigned char*>(block) + headerSize(), 0,
                    static_cast<std::size_t>(count) * sizeof(Element));
        Derived* derived;
        try {
            derived = ::new (block) Derived();
        } catch (...) {
            ::operator delete(block);
            throw;
        }
        derived->elementCount = count;
        return derived;
    }

    Element* elements() {
        return reinterpret_cast<Element*>(reinterpret_cast<unsigned char*>(this) + headerSize());
    }
    const Element* elements() const {
        return reinterpret_cast<const Element*>(reinterpret_cast<const unsigned char*>(this) +
                                                headerSize());
    }
    int count() const { return elementCount; }

    // The block came from ::operator new in create(); destroy() deletes through here.
    static void operator delete(void* block) { ::operator delete(block); }

protected:
    ReferenceCountedArray() : elementCount(0) {}

private:
    static constexpr std::size_t headerSize() {
        constexpr std::size_t alignment = alignof(std::max_align_t);
        return (sizeof(Derived) + alignment - 1) / alignment * alignment;
    }

    int elementCount;
};
