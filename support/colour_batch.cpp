#include "support/colour_batch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TORVANE_SSE2 1
#endif

namespace {

// ---- Four floats ---------------------------------------------------------------
// The same operations on SSE2 or on plain floats; masks are all-ones or all-zeros lanes.

#ifdef TORVANE_SSE2
struct F4 {
    __m128 v;
};
inline F4 load(const float* p) {
    return {_mm_loadu_ps(p)};
}
inline void store(float* p, F4 x) {
    _mm_storeu_ps(p, x.v);
}
inline F4 broadcast(float x) {
    return {_mm_set1_ps(x)};
}
inline F4 operator+(F4 x, F4 y) {
    return {_mm_add_ps(x.v, y.v)};
}
inline F4 operator-(F4 x, F4 y) {
    return {_mm_sub_ps(x.v, y.v)};
}
inline F4 operator*(F4 x, F4 y) {
    return {_mm_mul_ps(x.v, y.v)};
}
inline F4 operator/(F4 x, F4 y) {
    return {_mm_div_ps(x.v, y.v)};
}
inline F4 squareRoot(F4 x) {
    return {_mm_sqrt_ps(x.v)};
}
inline F4 minimum(F4 x, F4 y) {
    return {_mm_min_ps(x.v, y.v)};
}
inline F4 maximum(F4 x, F4 y) {
    return {_mm_max_ps(x.v, y.v)};
}
inline F4 absolute(F4 x) {
    return {_mm_andnot_ps(_mm_set1_ps(-0.0f), x.v)};
}
inline F4 less(F4 x, F4 y) {
    return {_mm_cmplt_ps(x.v, y.v)};
}
inline F4 greater(F4 x, F4 y) {
    return {_mm_cmpgt_ps(x.v, y.v)};
}
inline F4 equal(F4 x, F4 y) {
    return {_mm_cmpeq_ps(x.v, y.v)};
}
inline F4 both(F4 x, F4 y) {
    return {_mm_and_ps(x.v, y.v)};
}
inline F4 unless(F4 mask, F4 x) {
    return {_mm_andnot_ps(mask.v, x.v)};
} // x where not mask
inline F4 select(F4 mask, F4 yes, F4 no) {
    return {_mm_or_ps(_mm_and_ps(mask.v, yes.v), _mm_andnot_ps(mask.v, no.v))};
}
inline bool any(F4 mask) {
    return _mm_movemask_ps(mask.v) != 0;
}
inline int laneMask(F4 mask) {
    return _mm_movemask_ps(mask.v);
}
// The bits of each lane as an integer, times a float factor, back to bits (for a first guess).
inline F4 scaledBits(F4 x, float factor, float offset) {
    __m128 bits = _mm_cvtepi32_ps(_mm_castps_si128(x.v));
    __m128 scaled = _mm_add_ps(_mm_mul_ps(bits, _mm_set1_ps(factor)), _mm_set1_ps(offset));
    return {_mm_castsi128_ps(_mm_cvttps_epi32(scaled))};
}
#else
struct F4 {
    float v[4];
};
template <class Op> inline F4 lanes(F4 x, F4 y, Op op) {
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = op(x.v[i], y.v[i]);
    return r;
}
inline float maskValue(bool on) {
    std::uint32_t bits = on ? 0xffffffffu : 0;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline std::uint32_t bitsOf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
inline float floatOf(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline F4 load(const float* p) {
    return {{p[0], p[1], p[2], p[3]}};
}
inline void store(float* p, F4 x) {
    std::memcpy(p, x.v, sizeof x.v);
}
inline F4 broadcast(float x) {
    return {{x, x, x, x}};
}
inline F4 operator+(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return a + b; });
}
inline F4 operator-(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return a - b; });
}
inline F4 operator*(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return a * b; });
}
inline F4 operator/(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return a / b; });
}
inline F4 squareRoot(F4 x) {
    return lanes(x, x, [](float a, float) { return std::sqrt(a); });
}
// As minps and maxps: the second operand when either is not a number.
inline F4 minimum(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return a < b ? a : b; });
}
inline F4 maximum(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return a > b ? a : b; });
}
inline F4 absolute(F4 x) {
    return lanes(x, x, [](float a, float) { return floatOf(bitsOf(a) & 0x7fffffffu); });
}
inline F4 less(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return maskValue(a < b); });
}
inline F4 greater(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return maskValue(a > b); });
}
inline F4 equal(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return maskValue(a == b); });
}
inline F4 both(F4 x, F4 y) {
    return lanes(x, y, [](float a, float b) { return floatOf(bitsOf(a) & bitsOf(b)); });
}
inline F4 unless(F4 mask, F4 x) {
    return lanes(mask, x, [](float m, float a) { return floatOf(~bitsOf(m) & bitsOf(a)); });
}
inline F4 select(F4 mask, F4 yes, F4 no) {
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = bitsOf(mask.v[i]) != 0 ? yes.v[i] : no.v[i];
    return r;
}
inline int laneMask(F4 mask) {
    int m = 0;
    for (int i = 0; i < 4; ++i)
        m |= (bitsOf(mask.v[i]) >> 31) << i;
    return m;
}
inline bool any(F4 mask) {
    return laneMask(mask) != 0;
}
inline F4 scaledBits(F4 x, float factor, float offset) {
    F4 r;
    for (int i = 0; i < 4; ++i) {
        float bits = static_cast<float>(static_cast<std::int32_t>(bitsOf(x.v[i])));
        r.v[i] =
            floatOf(static_cast<std::uint32_t>(static_cast<std::int32_t>(bits * factor + offset)));
    }
    return r;
}
#endif

inline F4 operator-(F4 x) {
    return broadcast(0) - x;
}

// ---- The pieces ------------------------------------------------------------------

constexpr float pi = 3.14159265358979f;

// Cube root for t > 0.008: a first guess from the exponent bits (the biased exponent with the
// mantissa as its fraction, divided by three; within 10%), then two of Halley's steps, each
// cubing the relative error.
F4 cubeRoot(F4 t) {
    F4 y = scaledBits(t, 1.0f / 3, 127.0f * 2 / 3 * 8388608.0f);
    for (int k = 0; k < 2; ++k) {
        F4 y3 = y * y * y;
        y = y * (y3 + t + t) / (y3 + y3 + t);
    }
    return y;
}

// The L*a*b* curve: the cube root, with its straight segment near black.
F4 labCurve(F4 t) {
    constexpr float delta = 6.0f / 29;
    F4 straight = t * broadcast(1 / (3 * delta * delta)) + broadcast(4.0f / 29);
    F4 above = greater(t, broadcast(delta * delta * delta));
    // Lanes on the straight segment take a cube root of 1 instead, so nothing is a denormal.
    F4 root = cubeRoot(select(above, t, broadcast(1)));
    return select(above, root, straight);
}

// Arc tangent of y / x in degrees, (-180, 180]: on [0, 1] arguments above tan 15 degrees are
// turned by 30 degrees, and the series to the eleventh power does the rest.
F4 atan2Degrees(F4 y, F4 x) {
    F4 ax = absolute(x);
    F4 ay = absolute(y);
    F4 big = maximum(maximum(ax, ay), broadcast(1e-30f));
    F4 a = minimum(ax, ay) / big;
    constexpr float tan15 = 0.267949192f;
    constexpr float root3 = 1.73205081f;
    F4 turned = greater(a, broadcast(tan15));
    a = select(turned, (a * broadcast(root3) - broadcast(1)) / (a + broadcast(root3)), a);
    F4 s = a * a;
    F4 series = broadcast(1.0f / 9) - s * broadcast(1.0f / 11);
    series = broadcast(1.0f / 7) - s * series;
    series = broadcast(1.0f / 5) - s * series;
    series = broadcast(1.0f / 3) - s * series;
    F4 r = a * (broadcast(1) - s * series) + both(turned, broadcast(pi / 6));
    r = select(greater(ay, ax), broadcast(pi / 2) - r, r);
    r = select(less(x, broadcast(0)), broadcast(pi) - r, r);
    r = select(less(y, broadcast(0)), -r, r);
    return r * broadcast(180 / pi);
}

// e^-z for 0 <= z <= 16: the series of e^(-z/16) to its tenth term, squared four times.
F4 expNegative(F4 z) {
    F4 u = z * broadcast(-1.0f / 16);
    F4 e = broadcast(1);
    for (int k = 10; k >= 1; --k)
        e = broadcast(1) + e * u * broadcast(1.0f / k);
    e = e * e;
    e = e * e;
    e = e * e;
    return e * e;
}

// sin x for 0 <= x <= pi / 3, by its series to x^11.
F4 sine(F4 x) {
    F4 s = x * x;
    F4 series = broadcast(1) - s * broadcast(1.0f / 110);
    series = broadcast(1) - s * broadcast(1.0f / 72) * series;
    series = broadcast(1) - s * broadcast(1.0f / 42) * series;
    series = broadcast(1) - s * broadcast(1.0f / 20) * series;
    series = broadcast(1) - s * broadcast(1.0f / 6) * series;
    return x * series;
}

F4 pow7(F4 v) {
    F4 v2 = v * v;
    F4 v3 = v2 * v;
    return v3 * v3 * v;
}

} // namespace

void ciede2000Batch(const LabBatch& first, const LabBatch& second, float out[4]) {
    const F4 zero = broadcast(0);
    const F4 one = broadcast(1);
    const F4 pow25To7 = broadcast(6103515625.0f);
    F4 l1 = load(first.lightness), l2 = load(second.lightness);
    F4 a1 = load(first.a), a2 = load(second.a);
    F4 b1 = load(first.b), b2 = load(second.b);

    F4 c1 = squareRoot(a1 * a1 + b1 * b1);
    F4 c2 = squareRoot(a2 * a2 + b2 * b2);
    F4 cMean7 = pow7((c1 + c2) * broadcast(0.5f));
    F4 g = broadcast(0.5f) * (one - squareRoot(cMean7 / (cMean7 + pow25To7)));
    a1 = (one + g) * a1;
    a2 = (one + g) * a2;
    F4 c1Prime = squareRoot(a1 * a1 + b1 * b1);
    F4 c2Prime = squareRoot(a2 * a2 + b2 * b2);
    F4 chromaProduct = c1Prime * c2Prime;

    // Hue difference: 2 sqrt(C1 C2) sin(dh / 2) has the square 2 (C1 C2 - u1.u2), which for
    // hues less than 90 degrees apart is taken as 2 (u1 x u2)^2 / (C1 C2 + u1.u2): the plain
    // form loses most of its digits to the subtraction in single precision. The sign is the
    // cross product's.
    F4 dot = a1 * a2 + b1 * b2;
    F4 cross = a1 * b2 - b1 * a2;
    F4 near = greater(dot, zero);
    F4 square =
        select(near, broadcast(2) * cross * cross / maximum(chromaProduct + dot, broadcast(1e-30f)),
               maximum(broadcast(2) * (chromaProduct - dot), zero));
    F4 magnitude = squareRoot(square);
    F4 deltaH = select(less(cross, zero), -magnitude, magnitude);

    // The mean hue: the bisector of the two hue directions, or the one hue of a chromatic and
    // a neutral colour, or 0 for two neutral ones.
    F4 chromatic1 = greater(c1Prime, zero);
    F4 chromatic2 = greater(c2Prime, zero);
    F4 inverse1 = both(chromatic1, one / select(chromatic1, c1Prime, one));
    F4 inverse2 = both(chromatic2, one / select(chromatic2, c2Prime, one));
    F4 x = a1 * inverse1 + a2 * inverse2;
    F4 y = b1 * inverse1 + b2 * inverse2;
    F4 length = squareRoot(x * x + y * y);
    F4 neutral = equal(length, zero);
    F4 safeLength = select(neutral, one, length);
    F4 cosMean = select(neutral, one, x / safeLength);
    F4 sinMean = unless(neutral, y / safeLength);
    // Hues exactly (or all but) opposite: no bisector.
    int opposite = laneMask(both(both(chromatic1, chromatic2), less(length, broadcast(1e-3f))));

    F4 cos2 = cosMean * cosMean - sinMean * sinMean;
    F4 sin2 = broadcast(2) * sinMean * cosMean;
    F4 cos3 = cos2 * cosMean - sin2 * sinMean;
    F4 sin3 = sin2 * cosMean + cos2 * sinMean;
    F4 cos4 = cos2 * cos2 - sin2 * sin2;
    F4 sin4 = broadcast(2) * sin2 * cos2;
    const float cos30 = 0.866025404f, sin30 = 0.5f;
    const float cos6 = 0.994521895f, sin6 = 0.104528463f;
    const float cos63 = 0.4539905f, sin63 = 0.891006524f;
    F4 t = one - broadcast(0.17f) * (cosMean * broadcast(cos30) + sinMean * broadcast(sin30)) +
           broadcast(0.24f) * cos2 +
           broadcast(0.32f) * (cos3 * broadcast(cos6) - sin3 * broadcast(sin6)) -
           broadcast(0.20f) * (cos4 * broadcast(cos63) + sin4 * broadcast(sin63));

    F4 deltaL = l2 - l1;
    F4 deltaC = c2Prime - c1Prime;
    F4 lMean = (l1 + l2) * broadcast(0.5f);
    F4 cPrimeMean = (c1Prime + c2Prime) * broadcast(0.5f);
    // The rotation is centred on a mean hue of 275 degrees and falls off as a Gaussian of
    // width 25 degrees: it is taken on the lower half of the hue circle (mean hue 180 to 360
    // degrees) only, and beyond four widths; elsewhere it is below 1e-5 degrees.
    F4 deltaTheta = zero;
    F4 lower = less(sinMean, zero);
    if (any(lower)) {
        const float cos275 = 0.0871557427f, sin275 = -0.996194698f;
        F4 d = atan2Degrees(sinMean * broadcast(cos275) - cosMean * broadcast(sin275),
                            cosMean * broadcast(cos275) + sinMean * broadcast(sin275)) *
               broadcast(1.0f / 25);
        F4 z = d * d;
        F4 inside = both(lower, less(z, broadcast(16)));
        deltaTheta = both(inside, broadcast(30) * expNegative(minimum(z, broadcast(16))));
    }
    F4 cPrime7 = pow7(cPrimeMean);
    F4 rotationC = broadcast(2) * squareRoot(cPrime7 / (cPrime7 + pow25To7));
    F4 lOffset = (lMean - broadcast(50)) * (lMean - broadcast(50));
    F4 sL = one + broadcast(0.015f) * lOffset / squareRoot(broadcast(20) + lOffset);
    F4 sC = one + broadcast(0.045f) * cPrimeMean;
    F4 sH = one + broadcast(0.015f) * cPrimeMean * t;
    F4 rotation = -sine(deltaTheta * broadcast(2 * pi / 180)) * rotationC;

    F4 l = deltaL / sL;
    F4 c = deltaC / sC;
    F4 h = deltaH / sH;
    store(out, squareRoot(maximum(l * l + c * c + h * h + rotation * c * h, zero)));
    for (int i = 0; i < 4; ++i) {
        if ((opposite >> i & 1) != 0) {
            out[i] = static_cast<float>(ciede2000({first.lightness[i], first.a[i], first.b[i]},
                                                  {second.lightness[i], second.a[i], second.b[i]}));
        }
    }
}

void labFromLinearBatch(const float red[4], const float green[4], const float blue[4],
                        LabBatch& out) {
    F4 r = load(red), g = load(green), b = load(blue);
    F4 x = broadcast(0.4124564f / 0.95047f) * r + broadcast(0.3575761f / 0.95047f) * g +
           broadcast(0.1804375f / 0.95047f) * b;
    F4 y = broadcast(0.2126729f) * r + broadcast(0.7151522f) * g + broadcast(0.0721750f) * b;
    F4 z = broadcast(0.0193339f / 1.08883f) * r + broadcast(0.1191920f / 1.08883f) * g +
           broadcast(0.9503041f / 1.08883f) * b;
    F4 fx = labCurve(x);
    F4 fy = labCurve(y);
    F4 fz = labCurve(z);
    store(out.lightness, broadcast(116) * fy - broadcast(16));
    store(out.a, broadcast(500) * (fx - fy));
    store(out.b, broadcast(200) * (fy - fz));
}

float ciede2000Single(const LabColour& first, const LabColour& second) {
    LabBatch one, two;
    for (int i = 0; i < 4; ++i) {
        one.set(i, first);
        two.set(i, second);
    }
    float out[4];
    ciede2000Batch(one, two, out);
    return out[0];
}
