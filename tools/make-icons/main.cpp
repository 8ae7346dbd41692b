// Draws the program's icon into an icon theme folder (the argument, usually desktop/icons/hicolor): one PNG per
// size under <size>x<size>/apps and the SVG under scalable/apps, all named by the application id.

#include "calendarglyph.h"
#include "platform/version.h"

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each entry gets a folder of its own: 16 goes to 16x16/apps.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

void WritePng(const fs::path& theme, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this the area around the glyph would
    // show garbage.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is saved; its destructor finishes the
        // painting.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        pellmara::tools::DrawCalendarGlyph(painter, QRectF(0, 0, size, size));
    }
    const fs::path folder = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    // Creates missing parents too, and accepts a folder that is already there.
    fs::create_directories(folder);
    const fs::path path = folder / (std::string(pellmara::kApplicationId) + ".png");
    if (!image.save(QString::fromStdString(path.string()), "PNG")) {
        throw std::runtime_error("cannot write picture \"" + path.string() + "\"");
    }
}

void WriteSvg(const fs::path& theme) {
    const fs::path folder = theme / "scalable" / "apps";
    fs::create_directories(folder);
    const fs::path path = folder / (std::string(pellmara::kApplicationId) + ".svg");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << pellmara::tools::CalendarGlyphSvg();
    // A failed open or write shows up here. Without the flush, an error in writing the buffered
    // rest would surface only in the destructor, which reports nothing.
    if (!file.flush()) {
        throw std::runtime_error("cannot write \"" + path.string() + "\"");
    }
}

} // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so 2 means exactly one folder.
    if (argc != 2) {
        std::cerr << "usage: make-icons <icon theme folder>\n";
        return 2;
    }
    try {
        const fs::path theme(argv[1]);
        for (const int size : kSizes) {
            // A failure ends the run at once; icons already written stay in place.
            WritePng(theme, size);
        }
        WriteSvg(theme);
    } catch (const std::exception& error) {
        std::cerr << "make-icons: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
