/*
 * Exercises Bitmap as a handle on reference-counted pixel storage, and the component arithmetic of
 * Vector3. One helper checks the size, stride, storage and zeroed pixels of a new bitmap; the
 * other builds bitmaps whose values spell their coordinates, so that a wrong offset or stride
 * shows up as a wrong number. With these the tests follow sub-bitmaps into the storage they share,
 * check that filling and copying stay within the view, and balance the reference counts after
 * assignments. Oversized and negative dimensions have to throw.
 */
#include "support/bitmap.h"

#include "support/vector3.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

template <class T> void expectFreshBitmap(int width, int height) {
    Bitmap<T> bitmap(width, height);
    EXPECT_EQ(bitmap.width(), width);
    EXPECT_EQ(bitmap.height(), height);
    // The stride is in bytes and rows have no padding: 7 three-byte pixels give 21, which is not
    // rounded up to 24.
    EXPECT_EQ(bitmap.stride(), width * static_cast<int>(sizeof(T)));
    ASSERT_TRUE(bitmap.storage().valid());
    EXPECT_EQ(bitmap.storage()->count(), width * height * static_cast<int>(sizeof(T)));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(bitmap.data()), bitmap.storage()->elements());
    // A count of 1 also shows that storage() hands out no extra reference.
    EXPECT_EQ(bitmap.storage()->referenceCount(), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_TRUE(bitmap.pixel(x, y) == T()) << x << "," << y;
}

// A bitmap whose pixel (x, y) holds 100 y + x.
Bitmap<int> numbered(int width, int height) {
    Bitmap<int> bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.row(y)[x] = 100 * y + x;
    return bitmap;
}

} // namespace

TEST(BitmapTest, NewBitmapsAreZeroedWithTheirOwnStride) {
    expectFreshBitmap<Vector3<Byte>>(7, 3);
    expectFreshBitmap<Byte>(5, 4);
    expectFreshBitmap<short>(3, 2);
    expectFreshBitmap<int>(4, 4);
    expectFreshBitmap<DWORD>(2, 9);
}

TEST(BitmapTest, EmptyAndZeroSizedBitmaps) {
    Bitmap<int> empty;
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
    EXPECT_FALSE(empty.storage().valid());
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.stride(), 0);

    for (auto [w, h] : {std::pair{0, 5}, std::pair{6, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(w * 10 + h);
        Bitmap<int> zero(w, h);
        ASSERT_TRUE(zero.storage().valid());
        EXPECT_EQ(zero.storage()->count(), 0);
        zero.fill(7);
        // The source is larger than the target, so the copy has to be limited by the target's
        // size, here to nothing.
        zero.copyFrom(numbered(3, 3));
        Bitmap<int> view = zero.subBitmap(0, 0, 0, 0);
        view.fill(9);
        EXPECT_EQ(zero.storage()->referenceCount(), 2);
    }
    Bitmap<int> source = numbered(2, 2);
    // The empty view points at a real pixel, so a fill that wrote even one value would overwrite
    // the 101.
    Bitmap<int> none = source.subBitmap(1, 1, 0, 0);
    none.fill(-1);
    EXPECT_EQ(source.pixel(1, 1), 101);
}

TEST(BitmapTest, ViewsShareStorageAndAddThePixelOffsets) {
    Bitmap<int> whole = numbered(10, 8);
    Bitmap<int> first = whole.subBitmap(2, 1, 6, 5);
    // Offsets add up: (2, 1) and (1, 2) make (3, 3), whose value is 303.
    Bitmap<int> second = first.subBitmap(1, 2, 3, 2);
    Bitmap<int> direct = whole.subBitmap(3, 3, 3, 2);
    EXPECT_EQ(second.data(), direct.data());
    EXPECT_EQ(second.stride(), whole.stride());
    EXPECT_EQ(second.width(), 3);
    EXPECT_EQ(second.height(), 2);
    EXPECT_EQ(second.pixel(0, 0), 303);
    EXPECT_EQ(second.row(1)[2], 405);
    EXPECT_EQ(whole.storage()->referenceCount(), 4);

    // No copy on write: every view sees the change.
    second.pixel(0, 0) = -5;
    EXPECT_EQ(whole.pixel(3, 3), -5);
    EXPECT_EQ(first.pixel(1, 2), -5);
}

TEST(BitmapTest, FillTouchesOnlyTheView) {
    Bitmap<int> whole = numbered(6, 5);
    whole.subBitmap(1, 2, 3, 2).fill(-1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(whole.pixel(x, y), inside ? -1 : 100 * y + x) << x << "," << y;
        }
    }
}

TEST(BitmapTest, CopyFromUsesEachSidesStride) {
    Bitmap<int> source = numbered(9, 7);
    Bitmap<int> destination(12, 6);
    Bitmap<int> target = destination.subBitmap(4, 1, 5, 3);
    target.copyFrom(source.subBitmap(2, 2, 6, 4));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 12; ++x) {
            bool inside = x >= 4 && x < 9 && y >= 1 && y < 4;
            // Destination (4, 1) takes source (2, 2), so 202, and (8, 3) takes (6, 4), so 406; the
            // source view's sixth column and fourth row are left out.
            int expected = inside ? 100 * (y - 1 + 2) + (x - 4 + 2) : 0;
            EXPECT_EQ(destination.pixel(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_NE(destination.storage(), source.storage());
}

TEST(BitmapTest, AssignmentKeepsTheCountBalanced) {
    Bitmap<Byte> a(4, 4);
    const auto& storage = a.storage();
    Bitmap<Byte>* alias = &a;
    // Self-assignment through a pointer: releasing the old storage before taking the new would
    // destroy it here, where the count is 1.
    a = *alias;
    EXPECT_EQ(storage->referenceCount(), 1);

    Bitmap<Byte> view = a.subBitmap(1, 1, 2, 2);
    EXPECT_EQ(a.storage()->referenceCount(), 2);
    a = view;
    EXPECT_EQ(a.storage()->referenceCount(), 2);
    EXPECT_EQ(a.width(), 2);
    view = a;
    EXPECT_EQ(a.storage()->referenceCount(), 2);

    Bitmap<Byte> other(1, 1);
    // This extra reference keeps the old storage alive once a and view have moved to other;
    // without it there would be no count left to read.
    Reference<Bitmap<Byte>::Implementation> keep = a.storage();
    a = other;
    view = other;
    EXPECT_EQ(keep->referenceCount(), 1);
    EXPECT_EQ(other.storage()->referenceCount(), 3);
}

TEST(BitmapTest, RGBPixelsAreRedGreenBlueBytes) {
    Bitmap<Vector3<Byte>> picture(2, 1);
    picture.pixel(1, 0) = Vector3<Byte>(0x11, 0x22, 0x33);
    const Byte expected[] = {0, 0, 0, 0x11, 0x22, 0x33};
    EXPECT_EQ(std::memcmp(picture.storage()->elements(), expected, 6), 0);
    EXPECT_EQ(picture.stride(), 6);
}

TEST(BitmapTest, SizesBeyondThirtyTwoBitsAreRefused) {
    // The byte count must fit a signed 32-bit int. 600000000 by 1 has few enough pixels, but at
    // four bytes each it needs 2400000000, above 2147483647.
    struct Case {
        int width;
        int height;
        const char* message;
    } cases[] = {
        {70000, 70000, "Bitmap of 70000 by 70000 pixels is too large"},
        {600000000, 1, "Bitmap of 600000000 by 1 pixels is too large"},
        {-1, 4, "Bitmap of -1 by 4 pixels is too large"},
        {3, -2, "Bitmap of 3 by -2 pixels is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            Bitmap<DWORD> bitmap(c.width, c.height);
            FAIL() << "allocated";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
    // 46341 squared is 2147488281, the first square above the limit, so one-byte pixels are
    // refused too.
    EXPECT_THROW(Bitmap<Byte>(46341, 46341), Exception);
}

TEST(Vector3Test, ArithmeticPerComponent) {
    Vector3<int> a(1, 2, 3);
    Vector3<int> b(10, 20, 30);
    EXPECT_EQ(a + b, Vector3<int>(11, 22, 33));
    EXPECT_EQ(b - a, Vector3<int>(9, 18, 27));
    EXPECT_EQ(a * 3, Vector3<int>(3, 6, 9));
    EXPECT_EQ(3 * a, Vector3<int>(3, 6, 9));
    EXPECT_EQ(b / 10, a);
    EXPECT_EQ(Vector3<double>(Vector3<Byte>(1, 2, 255)), Vector3<double>(1, 2, 255));
    a += b;
    EXPECT_EQ(a, Vector3<int>(11, 22, 33));
}
