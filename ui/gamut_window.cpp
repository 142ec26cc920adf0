/*
 * Keeps a picture of the colour cube up to date and hands it to the window. Mouse input, new
 * statistics points and animation frames change the view, and render draws it into a spare bitmap
 * that is then swapped for another. Each paint schedules the next frame, until draw finds the cube
 * settled and stops the animation.
 */
#include "ui/gamut_window.h"

#include "toolkit/animated_window.h"

GamutWindow::GamutWindow() {
    setSize(GamutView::width, GamutView::height);
}

void GamutWindow::setPictureSize(int pictureWidth, int pictureHeight) {
    if (pictureWidth == width() && pictureHeight == height())
        return;
    setSize(pictureWidth, pictureHeight);
    // Before the native window exists only the size is recorded; create draws the first picture.
    if (hWnd() != nullptr) {
        render();
        invalidate();
    }
}

void GamutWindow::setAnimation(AnimatedWindow* animationWindow) {
    animation = animationWindow;
    if (animation)
        animation->setTarget(this);
}

void GamutWindow::create() {
    BitmapWindow::create();
    view.resetPoints();
    draw();
    invalidate();
}

bool GamutWindow::mouse(int x, int y, int buttons) {
    GamutView::MouseResult result = view.mouse(x, y, buttons);
    if (result.redraw)
        render();
    if (result.invalidate)
        invalidate();
    if (result.restartAnimation && animation)
        animation->restart();
    return result.capture;
}

void GamutWindow::draw() {
    if (view.spinning())
        view.rotateStep();
    else if (animation)
        animation->stop();
    render();
}

void GamutWindow::render() {
    // The bitmap received from the last swap may be empty or of an older size.
    if (!drawingBitmap.storage().valid() || drawingBitmap.width() != width() ||
        drawingBitmap.height() != height())
        drawingBitmap = Bitmap<DWORD>(width(), height());
    view.render(drawingBitmap);
    drawingBitmap = setNextBitmap(drawingBitmap);
}

void GamutWindow::aboutToPaint() {
    if (animation)
        animation->scheduleFrame();
}

void GamutWindow::pointsChanged() {
    draw();
    invalidate();
}
