// The bitmap window: the three-slot exchange of pictures and painting (clipped, partial).
#include "toolkit/bitmap_window.h"
#include "toolkit/headless_test_fixture.h"
#include "toolkit/root_window.h"

namespace {

constexpr int pictureWidth = 40;
constexpr int pictureHeight = 30;

// Renders a picture of one colour per draw, as the program's renderers do.
class Canvas : public BitmapWindow {
public:
    Canvas() { setSize(pictureWidth, pictureHeight); }
    void draw() override {
        ++draws;
        drawnBeforeWindow = drawnBeforeWindow || hWnd() == nullptr;
        if (!drawing.storage().valid())
            drawing = Bitmap<DWORD>(pictureWidth, pictureHeight);
        drawing.fill(colour);
        drawing = setNextBitmap(drawing);
    }
    void aboutToPaint() override { ++paints; }
    // What the window ends up recording as its size (the main window records none itself).
    void sizeSet(int width, int height) override {
        if (!frozen)
            BitmapWindow::sizeSet(width, height);
    }

    Bitmap<DWORD> drawing;
    DWORD colour = 0x112233;
    int draws = 0;
    int paints = 0;
    bool drawnBeforeWindow = false;
    bool frozen = false;
};

class Root : public RootWindow {
public:
    void setClass(WindowClass* windowClass) override {
        addChild(&canvas);
        RootWindow::setClass(windowClass);
    }
    void create() override {
        canvas.setPosition(5, 5);
        RootWindow::create();
    }
    Canvas canvas;
};

class BitmapWindowTest : public HeadlessTest {
protected:
    void make() {
        root.setClass(&windowClass);
        root.create();
        ShowWindow(root.hWnd(), SW_SHOWNORMAL);
        // The first paint, with nothing to show yet.
        pump();
    }
    DWORD pixel(int x, int y) { return headlessPaintedPixel(root.canvas.hWnd(), x, y); }
    static Bitmap<DWORD> picture(DWORD colour) {
        Bitmap<DWORD> bitmap(pictureWidth, pictureHeight);
        bitmap.fill(colour);
        return bitmap;
    }
    Root root;
};

TEST_F(BitmapWindowTest, CreationDrawsTheFirstPictureBeforeTheNativeWindowExists) {
    make();
    EXPECT_EQ(root.canvas.draws, 1);
    EXPECT_TRUE(root.canvas.drawnBeforeWindow);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(root.canvas.hWnd(), GWL_STYLE)), 0x5000000Du);
    // That hand-in had no window to notify: nothing is displayed yet.
    pump();
    EXPECT_EQ(root.canvas.displayedBitmap().data(), nullptr);
    EXPECT_EQ(root.canvas.paints, 0);
}

TEST_F(BitmapWindowTest, PicturesCirculateThroughThreeSlots) {
    make();
    pump();
    Bitmap<DWORD> a = picture(1), b = picture(2), c = picture(3);

    EXPECT_EQ(root.canvas.setNextBitmap(a).data(), nullptr);
    pump();
    EXPECT_EQ(root.canvas.displayedBitmap().data(), a.data());
    EXPECT_EQ(root.canvas.setNextBitmap(b).data(), nullptr);
    pump();
    EXPECT_EQ(root.canvas.displayedBitmap().data(), b.data());
    // From the third hand-in on, the renderer gets back the picture shown before.
    EXPECT_EQ(root.canvas.setNextBitmap(c).data(), a.data());
    pump();
    EXPECT_EQ(root.canvas.displayedBitmap().data(), c.data());
    EXPECT_EQ(root.canvas.setNextBitmap(a).data(), b.data());
}

TEST_F(BitmapWindowTest, TwoHandInsBeforeTheNoticeShowTheSecondAndReturnTheSameBufferTwice) {
    make();
    pump();
    Bitmap<DWORD> a = picture(1), b = picture(2), c = picture(3), d = picture(4);
    root.canvas.setNextBitmap(a);
    pump();
    root.canvas.setNextBitmap(b);
    pump();
    // Returned now holds a.
    EXPECT_EQ(root.canvas.setNextBitmap(c).data(), a.data());
    EXPECT_EQ(root.canvas.setNextBitmap(d).data(), a.data());
    pump();
    EXPECT_EQ(root.canvas.displayedBitmap().data(), d.data());
}

// A hand-in alone gets its picture painted: the gamut's animation frames rely on it, since
// nothing else repaints the window while it spins.
TEST_F(BitmapWindowTest, AHandedInPictureIsPainted) {
    make();
    root.canvas.draw(); // the hand-in that reaches the window
    pump();
    EXPECT_EQ(root.canvas.paints, 1);
    for (auto [x, y] : {std::pair{0, 0},
                        {pictureWidth - 1, 0},
                        {0, pictureHeight - 1},
                        {pictureWidth - 1, pictureHeight - 1},
                        {17, 11}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(pixel(x, y), 0x112233u);
    }
}

TEST_F(BitmapWindowTest, APartialRepaintCopiesTheRightRows) {
    make();
    // The hand-in paints the whole picture in one grey; then its pixels change in place
    // (the window shares them) to 0x00YYXX, all different, and only a small rectangle is
    // repainted.
    Bitmap<DWORD> gradient(pictureWidth, pictureHeight);
    gradient.fill(0x7F7F7F);
    root.canvas.setNextBitmap(gradient);
    pump();
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x)
            gradient.pixel(x, y) = static_cast<DWORD>(y << 8 | x);
    root.canvas.invalidateRectangle(10, 20, 5, 4);
    pump();
    EXPECT_EQ(root.canvas.paints, 2);
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            bool inside = x >= 10 && x < 15 && y >= 20 && y < 24;
            DWORD expected = inside ? static_cast<DWORD>(y << 8 | x) : 0x7F7F7F;
            ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(BitmapWindowTest, PaintingIsClippedToTheRecordedSize) {
    make();
    root.canvas.draw();
    pump();
    // The native window grows but the recorded size stays: only the recorded part is painted.
    root.canvas.frozen = true;
    headlessResize(root.canvas.hWnd(), 60, 50);
    pump();
    // One paint for the hand-in, one for the resize.
    EXPECT_EQ(root.canvas.paints, 2);
    EXPECT_EQ(pixel(pictureWidth - 1, pictureHeight - 1), 0x112233u);
    EXPECT_EQ(pixel(pictureWidth, 0), 0u);
    EXPECT_EQ(pixel(0, pictureHeight), 0u);

    // A paint wholly outside the recorded size draws nothing and does not announce a paint.
    InvalidateRect(root.canvas.hWnd(), nullptr, FALSE);
    RECT outside{45, 35, 60, 50};
    pump();
    int paints = root.canvas.paints;
    InvalidateRect(root.canvas.hWnd(), &outside, FALSE);
    pump();
    EXPECT_EQ(root.canvas.paints, paints);
}

TEST_F(BitmapWindowTest, APictureSmallerThanTheWindowIsNeverReadBeyondItsEnd) {
    make();
    Bitmap<DWORD> small(10, 8);
    small.fill(0xABCDEF);
    root.canvas.setNextBitmap(small);
    pump();
    root.canvas.invalidate();
    pump();
    EXPECT_EQ(pixel(9, 7), 0xABCDEFu);
    EXPECT_EQ(pixel(10, 0), 0u);
    EXPECT_EQ(pixel(0, 8), 0u);
}

TEST_F(BitmapWindowTest, ResizingRendersANewPicture) {
    make();
    int draws = root.canvas.draws;
    headlessResize(root.canvas.hWnd(), 30, 20);
    EXPECT_EQ(root.canvas.draws, draws + 1);
}

} // namespace
