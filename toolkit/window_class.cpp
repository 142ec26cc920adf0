#include "toolkit/window_class.h"

#include "support/exception.h"

#ifdef _WIN32
#define TOOLKIT_WIDE(text) L##text
#else
#define TOOLKIT_WIDE(text) u##text
#endif

namespace {
const WCHAR className[] = TOOLKIT_WIDE("Tessel Window");
// NONCLIENTMETRICSW without its last field (iPaddedBorderWidth): the layout every system
// version accepts.
constexpr UINT metricsSize = 500;
} // namespace

WindowClass::WindowClass() : moduleHandle(nullptr), classAtom(0), messageFont(nullptr) {}

WindowClass::~WindowClass() {
    if (classAtom != 0)
        UnregisterClassW(MAKEINTATOM(classAtom), moduleHandle);
    if (messageFont != nullptr)
        DeleteObject(messageFont);
}

void WindowClass::createMessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = metricsSize;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metricsSize, &metrics, 0) == 0)
        throw lastErrorException();
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    if (font == nullptr)
        throw lastErrorException();
    if (messageFont != nullptr)
        DeleteObject(messageFont);
    messageFont = font;
}

void WindowClass::registerClass(HINSTANCE module) {
    moduleHandle = module;
#ifdef _WIN32
    // The trackbar class lives in the common controls library, which registers it only once
    // it is loaded and initialised; nothing else in the program would pull it in.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
#endif
    WNDCLASSW windowClass{};
    windowClass.style = CS_OWNDC;
    // Each window gets the toolkit's procedure once it exists; until then the default.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = module;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    classAtom = RegisterClassW(&windowClass);
    if (classAtom == 0)
        throw lastErrorException();
}
