// Quaternion: a rotation of the gamut view as a unit quaternion (w, x, y, z); the identity by
// default.
#pragma once

struct Quaternion {
    double w = 1, x = 0, y = 0, z = 0;

    // The Hamilton product other (x) this.
    Quaternion multiply(const Quaternion& other) const;
    // The rotation matrix, row by row.
    void toMatrix(double matrix[3][3]) const;
};
