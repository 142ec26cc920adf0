#include "ntsc/gamut_view.h"

#include "model/ntsc_decoder.h"

#include <algorithm>
#include <cmath>

namespace {

struct Offset {
    int x, y;
};

// The disc of radius 2 without its centre: the 5 x 5 square less its corners.
const Offset disc[20] = {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1},
                         {2, -1},  {-2, 0}, {-1, 0}, {1, 0},   {2, 0},   {-2, 1}, {-1, 1},
                         {0, 1},   {1, 1},  {2, 1},  {-1, 2},  {0, 2},   {1, 2}};
// The white ring that shows a dark colour point against the black.
const Offset ring[16] = {{-1, -3}, {0, -3}, {1, -3},  {-1, 3}, {0, 3},  {1, 3},  {-2, -2}, {2, -2},
                         {-2, 2},  {2, 2},  {-3, -1}, {-3, 0}, {-3, 1}, {3, -1}, {3, 0},   {3, 1}};
// The same for a dark outline point.
const Offset corners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

void put(const Bitmap<DWORD>& bitmap, int x, int y, DWORD pixel) {
    if (x >= 0 && x < bitmap.width() && y >= 0 && y < bitmap.height())
        bitmap.row(y)[x] = pixel;
}

} // namespace

void plotPoint(const Bitmap<DWORD>& bitmap, const GamutPoint& point, int distance, int zoom) {
    int w = bitmap.width();
    int h = bitmap.height();
    // Behind the eye the picture is mirrored, which users see while dragging
    // the distance through zero; at the eye f is infinite and the position
    // below is not finite, so the point is skipped there.
    double f = zoom * 0.01 / (distance * 0.01 + point.z);
    double px = point.x * f * w * 0.2 + w / 2;
    double py = point.y * f * w * 0.2 + h / 2;
    // Outside the picture (or not a number): nothing to show, and the
    // conversion to int would be undefined for huge values.
    if (!(px > -1 && px < w && py > -1 && py < h))
        return;
    int sx = static_cast<int>(px);
    int sy = static_cast<int>(py);
    int r = clampedByte(point.red);
    int g = clampedByte(point.green);
    int b = clampedByte(point.blue);
    DWORD pixel =
        (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | static_cast<DWORD>(b);
    put(bitmap, sx, sy, pixel);
    if (point.colourPoint)
        for (const Offset& o : disc)
            put(bitmap, sx + o.x, sy + o.y, pixel);
    if (r < 16 && g < 16 && b < 16) {
        if (point.colourPoint) {
            for (const Offset& o : ring)
                put(bitmap, sx + o.x, sy + o.y, 0xffffff);
        } else {
            for (const Offset& o : corners)
                put(bitmap, sx + o.x, sy + o.y, 0xffffff);
        }
    }
}

void GamutView::add(const GamutPoint& point) {
    if (pointCount < static_cast<int>(points.size()))
        points[pointCount] = point;
    else
        points.push_back(point);
    ++pointCount;
}

void GamutView::resetPoints() {
    static const double edges[12][2][3] = {
        {{0, 0, 0}, {255, 0, 0}},         {{0, 0, 0}, {0, 255, 0}},
        {{0, 0, 0}, {0, 0, 255}},         {{255, 0, 0}, {255, 255, 0}},
        {{255, 0, 0}, {255, 0, 255}},     {{0, 255, 0}, {255, 255, 0}},
        {{0, 255, 0}, {0, 255, 255}},     {{0, 0, 255}, {0, 255, 255}},
        {{0, 0, 255}, {255, 0, 255}},     {{255, 255, 0}, {255, 255, 255}},
        {{255, 0, 255}, {255, 255, 255}}, {{0, 255, 255}, {255, 255, 255}},
    };
    pointCount = 0;
    for (const auto& edge : edges) {
        const double* first = edge[0];
        const double* second = edge[1];
        for (int k = 0; k <= 100; ++k) {
            // From the second corner to the first.
            double a = (100 - k) * 0.01;
            double b = k * 0.01;
            GamutPoint point;
            point.red = second[0] * a + first[0] * b;
            point.green = second[1] * a + first[1] * b;
            point.blue = second[2] * a + first[2] * b;
            point.colourPoint = false;
            add(point);
        }
    }
}

void GamutView::addPoint(double red, double green, double blue) {
    GamutPoint point;
    point.red = red;
    point.green = green;
    point.blue = blue;
    point.colourPoint = true;
    add(point);
}

void GamutView::rotateStep() {
    Quaternion a{std::cos(spinX), 0, std::sin(spinX), 0};
    Quaternion b{std::cos(-spinY), std::sin(-spinY), 0, 0};
    orientation = b.multiply(a).multiply(orientation);
    orientation.toMatrix(rotation);
    spinX *= 0.95;
    spinY *= 0.95;
}

void GamutView::transformPoint(GamutPoint& p) const {
    double r = (p.red - 128) * 0.0078125;
    double g = (p.green - 128) * 0.0078125;
    double b = (p.blue - 128) * 0.0078125;
    const double(*m)[3] = rotation;
    p.x = m[0][0] * r + m[0][1] * g + m[0][2] * b;
    p.y = m[1][0] * r + m[1][1] * g + m[1][2] * b;
    p.z = m[2][0] * r + m[2][1] * g + m[2][2] * b;
}

void GamutView::render(Bitmap<DWORD> bitmap) {
    bitmap.fill(0);
    order.clear();
    for (int i = 0; i < pointCount; ++i) {
        transformPoint(points[i]);
        order.push_back(&points[i]);
    }
    // Far points first, so that nearer ones cover them.
    std::sort(order.begin(), order.end(),
              [](const GamutPoint* a, const GamutPoint* b) { return a->z > b->z; });
    for (const GamutPoint* point : order)
        plotPoint(bitmap, *point, distance, zoom);
}

GamutView::MouseResult GamutView::mouse(int x, int y, int buttons) {
    MouseResult result;
    bool wasLeftDragging = leftDragging;
    if ((buttons & 1) != 0) {
        if (!leftDragging) {
            leftDragging = true;
            result.capture = true;
            lastX = x;
            lastY = y;
        }
    } else {
        leftDragging = false;
    }
    if ((buttons & 2) != 0) {
        if (!rightDragging) {
            rightDragging = true;
            result.capture = true;
            lastX = x;
            lastY = y;
        }
    } else {
        rightDragging = false;
    }
    if (leftDragging) {
        spinX = (x - lastX) * 0.01;
        spinY = (y - lastY) * 0.01;
        if (x != lastX || y != lastY) {
            rotateStep();
            result.invalidate = true;
        }
        lastX = x;
        lastY = y;
    } else if (wasLeftDragging && spinning()) {
        result.restartAnimation = true;
    }
    if (rightDragging && (x != lastX || y != lastY)) {
        distance += x - lastX;
        zoom += y - lastY;
        lastX = x;
        lastY = y;
        // Nothing else renders a cube that is not spinning.
        result.redraw = true;
    }
    return result;
}
