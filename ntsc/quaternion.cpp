/*
 * Composes rotations as quaternions and turns the result into the matrix that rotates points.
 */
#include "ntsc/quaternion.h"

Quaternion Quaternion::multiply(const Quaternion& b) const {
    const Quaternion& a = *this;
    Quaternion r;
    r.w = b.w * a.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = b.x * a.w + a.x * b.w - a.y * b.z + a.z * b.y;
    r.y = b.y * a.w + a.x * b.z + a.y * b.w - a.z * b.x;
    r.z = b.z * a.w - a.x * b.y + a.y * b.x + a.z * b.w;
    return r;
}

// Assumes unit length, since nothing is normalised here. With these signs the matrix of
// a.multiply(b) is a's times b's, so b turns a point first.
void Quaternion::toMatrix(double m[3][3]) const {
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y + w * z);
    m[0][2] = 2 * (x * z - w * y);
    m[1][0] = 2 * (x * y - w * z);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z + w * x);
    m[2][0] = 2 * (x * z + w * y);
    m[2][1] = 2 * (y * z - w * x);
    m[2][2] = 1 - 2 * (x * x + y * y);
}
