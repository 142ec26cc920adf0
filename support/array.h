// Array<T>: an owning, fixed-size array that is never shared or copied, only swapped.
#pragma once

#include "support/reference_counted.h"

#include <cstddef>
#include <new>
#include <utility>

// Elements are value-initialised (zero for numbers, the empty value for classes) and destroyed
// from the last to the first. An array of 0 elements has no block and a null data pointer.
template <class T> class Array : public Uncopyable {
public:
    Array() : elements(nullptr), elementCount(0) {}
    explicit Array(int count) : Array() { allocate(count); }
    Array(Array&& other) noexcept : Array() { swap(other); }
    Array& operator=(Array&& other) noexcept {
        swap(other);
        return *this;
    }
    ~Array() { clear(); }

    // Replaces the contents by count new zeroed elements.
    void allocate(int count) {
        Array fresh;
        fresh.build(count);
        swap(fresh);
    }
    void swap(Array& other) noexcept {
        std::swap(elements, other.elements);
        std::swap(elementCount, other.elementCount);
    }

    T& operator[](int i) { return elements[i]; }
    const T& operator[](int i) const { return elements[i]; }
    int count() const { return elementCount; }
    T* data() { return elements; }
    const T* data() const { return elements; }
    T* begin() { return elements; }
    T* end() { return elements + elementCount; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + elementCount; }

private:
    void build(int count) {
        if (count < 0)
            throw std::bad_array_new_length();
        if (count == 0)
            return;
        T* block = static_cast<T*>(::operator new(static_cast<std::size_t>(count) * sizeof(T),
                                                  std::align_val_t(alignof(T))));
        int made = 0;
        try {
            for (; made < count; ++made)
                ::new (block + made) T();
        } catch (...) {
            while (made > 0)
                block[--made].~T();
            ::operator delete(block, std::align_val_t(alignof(T)));
            throw;
        }
        elements = block;
        elementCount = count;
    }
    void clear() {
        if (elements == nullptr)
            return;
        for (int i = elementCount; i > 0; --i)
            elements[i - 1].~T();
        ::operator delete(elements, std::align_val_t(alignof(T)));
        elements = nullptr;
        elementCount = 0;
    }

    T* elements;
    int elementCount;
};
