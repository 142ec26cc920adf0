// Vector3<T>: three components; for pixels x, y, z are red, green, blue in that byte order.
#pragma once

#include "support/types.h"

// Arithmetic is done per component and cast back to T, with no clamping: for Byte, 200 + 100 gives
// 44. Convert to a wider T first when sums or differences may leave the range.
template <class T> class Vector3 {
public:
    Vector3() : x(), y(), z() {}
    Vector3(T x, T y, T z) : x(x), y(y), z(z) {}
    template <class U>
    explicit Vector3(const Vector3<U>& other)
        : x(static_cast<T>(other.x)), y(static_cast<T>(other.y)), z(static_cast<T>(other.z)) {}

    Vector3 operator+(const Vector3& other) const {
        return Vector3(static_cast<T>(x + other.x), static_cast<T>(y + other.y),
                       static_cast<T>(z + other.z));
    }
    Vector3 operator-(const Vector3& other) const {
        return Vector3(static_cast<T>(x - other.x), static_cast<T>(y - other.y),
                       static_cast<T>(z - other.z));
    }
    Vector3 operator*(T scale) const {
        return Vector3(static_cast<T>(x * scale), static_cast<T>(y * scale),
                       static_cast<T>(z * scale));
    }
    // Integer components truncate, and an integer divisor must not be zero.
    Vector3 operator/(T divisor) const {
        return Vector3(static_cast<T>(x / divisor), static_cast<T>(y / divisor),
                       static_cast<T>(z / divisor));
    }
    Vector3& operator+=(const Vector3& other) { return *this = *this + other; }
    Vector3& operator-=(const Vector3& other) { return *this = *this - other; }
    Vector3& operator*=(T scale) { return *this = *this * scale; }
    bool operator==(const Vector3& other) const = default;

    T x;
    T y;
    T z;
};

// T is deduced from both arguments and must match exactly, so a plain int scale does not compile
// with Vector3<Byte>.
template <class T> Vector3<T> operator*(T scale, const Vector3<T>& v) {
    return v * scale;
}

// Guards against padding, which would break the three-byte pixel layout.
static_assert(sizeof(Vector3<Byte>) == 3, "an RGB pixel is three bytes");
