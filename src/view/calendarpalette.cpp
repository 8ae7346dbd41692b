/*
 * Adjusts the calendars' colours so that their dots stand out on a skin. CalendarPalette runs the
 * colours through ReadableColor once, when it is built, and ColorOf looks the results up, so a
 * palette fits one background and one set of colours and must be built anew when either changes.
 */
#include "view/calendarpalette.h"

#include <algorithm>
#include <cmath>

namespace pellmara {
namespace {

constexpr int kMixSteps = 10;

double Channel(double value) {
    // Luminance is a sum of linear light, so the sRGB curve is undone first: 0.5 becomes about
    // 0.214.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& color) {
    return 0.2126 * Channel(color.redF()) + 0.7152 * Channel(color.greenF()) + 0.0722 * Channel(color.blueF());
}

QColor Mixed(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return {mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())};
}

} // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableColor(const QColor& wanted, const QColor& background) {
    const QColor opaque(wanted.red(), wanted.green(), wanted.blue());
    // The luminance at which white and black stand out equally.
    const QColor target = RelativeLuminance(background) < 0.179 ? QColor(Qt::white) : QColor(Qt::black);
    // Step 0 is the colour itself, so a readable one stays unchanged. At step 3 a red of 200 going
    // towards black becomes 140.
    for (int step = 0; step < kMixSteps; ++step) {
        const QColor mixed = Mixed(opaque, target, static_cast<double>(step) / kMixSteps);
        if (ContrastRatio(mixed, background) >= kDotContrast) {
            return mixed;
        }
    }
    return target;
}

CalendarPalette::CalendarPalette(const std::map<std::string, std::string>& colors, SkinColor fallback,
                                 const QColor& background)
    : fallback_(QColor::fromRgba(fallback)) {
    for (const auto& [calendarId, color] : colors) {
        const QColor wanted(QString::fromStdString(color));
        // A text that is no colour is left out, so ColorOf gives its calendar the fallback.
        if (wanted.isValid()) {
            readable_.emplace(calendarId, ReadableColor(wanted, background));
        }
    }
}

QColor CalendarPalette::ColorOf(const std::string& calendarId) const {
    const auto found = readable_.find(calendarId);
    return found != readable_.end() ? found->second : fallback_;
}

} // namespace pellmara
