#include "app/batch/progress_bar.h"

#include <algorithm>
#include <cmath>

std::string ProgressBar::duration(double seconds) {
    // An estimate from a tiny start can be any size; converting a double beyond the range of
    // long long would be undefined, so the text stops at a bound no run comes near.
    constexpr double longest = 1e12;
    long long whole = std::isfinite(seconds) && seconds > 0
                          ? static_cast<long long>(std::min(seconds, longest))
                          : 0;
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string ProgressBar::line(int done, int total, double elapsedSeconds, int barWidth,
                              const std::string& stage) {
    done = std::clamp(done, 0, std::max(total, 0));
    int filled =
        total > 0 ? static_cast<int>(static_cast<long long>(done) * barWidth / total) : barWidth;
    std::string bar = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
    std::string left = "-:--";
    if (done == total)
        left = duration(0);
    else if (done > 0)
        left = duration(elapsedSeconds * (total - done) / done);
    char counts[64];
    std::snprintf(counts, sizeof counts, " %*d/%d ", static_cast<int>(std::to_string(total).size()),
                  done, total);
    return bar + counts + (stage.empty() ? std::string("rows") : stage) + "  " +
           duration(elapsedSeconds) + " elapsed  " + left + " left";
}

void ProgressBar::show(int done, int total, double elapsedSeconds, const std::string& stage) {
    if (!enabled)
        return;
    if (done != total && shown && elapsedSeconds - lastDrawn < 0.1)
        return;
    lastDrawn = elapsedSeconds;
    shown = true;
    // \r back to the start of the line; \033[K clears what a longer line left behind.
    std::fprintf(stream, "\r%s\033[K",
                 line(done, total, elapsedSeconds, 30, stage.empty() ? unit : stage).c_str());
    std::fflush(stream);
}

void ProgressBar::finish() {
    if (!enabled || !shown)
        return;
    std::fputc('\n', stream);
    std::fflush(stream);
    shown = false;
}

void ProgressBar::clear() {
    if (!enabled || !shown)
        return;
    std::fputs("\r\033[K", stream);
    std::fflush(stream);
    shown = false;
}
