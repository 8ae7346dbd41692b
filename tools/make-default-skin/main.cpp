// Draws the pictures of the default skin "moSkin" and writes its skin.json into the folder given as the only
// argument. The pictures hold no text, so the result does not depend on the fonts of the machine that draws them.
// Each picture is drawn twice from the same shapes: "name.png" and, at twice the size for screens above 1 device pixel
// per window unit, "name@2x.png".
//
// The look: a dark, translucent glass card with rounded corners, light text, one blue accent for today and pressed
// buttons, and a dot per calendar for days with events (amber for one without a colour of its own).

#include "calendarglyph.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace {

using pellmara::tools::DrawCalendarGlyph;
using Json = nlohmann::ordered_json;

constexpr int kWidth = 300;
constexpr int kHeight = 420;
// The band left of the grid holds the week numbers when they are shown.
constexpr int kGridLeft = 22;
constexpr int kGridTop = 70;
constexpr int kCellWidth = 38;
constexpr int kCellHeight = 31;
constexpr int kListLeft = 10;
constexpr int kListTop = 286;
constexpr int kListWidth = 280;
constexpr int kListHeight = 124;
constexpr int kButtonSize = 28;
constexpr int kHintBandWidth = 24;
constexpr int kHintLineHeight = 20;
constexpr int kHintFooterHeight = 12;
constexpr int kPopupWidth = 320;
constexpr int kPopupHeight = 128; // the texts, and a row of buttons below them

const QColor kAccent(76, 141, 255);
const QColor kAccentDark(58, 111, 224);
const QColor kMarker(255, 181, 71);
const QColor kText(238, 242, 250);
const QColor kGlassTop(36, 42, 58, 212);
const QColor kGlassBottom(22, 26, 38, 224);
const QColor kHairline(255, 255, 255, 34);
const QColor kListTimeText(180, 190, 208);
const QColor kSelection(30, 60, 130);

const char* const kFont = "DejaVu Sans";

class Skin {
public:
    explicit Skin(std::filesystem::path folder)
        : folder_(std::move(folder)) {}

    // Draws a picture of the given size with draw and saves it under name, and at twice the size under its "@2x"
    // name (draw works in the units of the small one); returns the name for skin.json.
    std::string Picture(const std::string& name, QSize size, const std::function<void(QPainter&)>& draw) const {
        const std::filesystem::path path = folder_ / name;
        for (const int scale : {1, 2}) {
            QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                draw(painter);
            }
            std::filesystem::path file = path;
            if (scale != 1) {
                file.replace_filename(path.stem().string() + "@" + std::to_string(scale) + "x" +
                                      path.extension().string());
            }
            if (!image.save(QString::fromStdString(file.string()), "PNG")) {
                throw std::runtime_error("cannot write picture \"" + file.string() + "\"");
            }
        }
        return name;
    }

    void WriteDescription(const Json& skin) const {
        const std::filesystem::path path = folder_ / "skin.json";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << skin.dump(2) << '\n';
        if (!file.flush()) {
            throw std::runtime_error("cannot write \"" + path.string() + "\"");
        }
    }

private:
    std::filesystem::path folder_;
};

QPainterPath RoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The glass card behind the calendar and the popup: a vertical gradient, a soft highlight at the top and a hairline.
// opaque: nothing of the desktop shows through (a popup over other windows must stay readable).
void DrawGlassCard(QPainter& painter, const QRectF& rect, qreal radius, bool opaque = false) {
    const QPainterPath card = RoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    QLinearGradient body(rect.topLeft(), rect.bottomLeft());
    const auto solid = [opaque](QColor colour) {
        if (opaque) {
            colour.setAlpha(255);
        }
        return colour;
    };
    body.setColorAt(0, solid(kGlassTop));
    body.setColorAt(1, solid(kGlassBottom));
    painter.fillPath(card, body);
    QLinearGradient highlight(rect.topLeft(), rect.topLeft() + QPointF(0, 56));
    highlight.setColorAt(0, QColor(255, 255, 255, 20));
    highlight.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(card, highlight);
    painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
    painter.drawPath(card);
}

void DrawChevron(QPainter& painter, QPointF centre, bool left, qreal size) {
    const qreal direction = left ? 1 : -1;
    QPainterPath path;
    path.moveTo(centre + QPointF(direction * size / 2, -size));
    path.lineTo(centre + QPointF(-direction * size / 2, 0));
    path.lineTo(centre + QPointF(direction * size / 2, size));
    painter.drawPath(path);
}

// A strip of three button states side by side: normal, hover, pressed. A double chevron steps the year.
std::string Button(const Skin& skin, const std::string& name, bool left, bool twice) {
    return skin.Picture(name, QSize(3 * kButtonSize, kButtonSize), [&](QPainter& painter) {
        const QColor backgrounds[3] = {QColor(0, 0, 0, 0), QColor(255, 255, 255, 30),
                                       QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 210)};
        const QColor strokes[3] = {QColor(214, 222, 236, 210), QColor(255, 255, 255), QColor(255, 255, 255)};
        for (int state = 0; state < 3; ++state) {
            const QPointF centre(state * kButtonSize + kButtonSize / 2.0, kButtonSize / 2.0);
            painter.setPen(Qt::NoPen);
            painter.setBrush(backgrounds[state]);
            painter.drawEllipse(centre, kButtonSize / 2.0 - 1, kButtonSize / 2.0 - 1);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(strokes[state], 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (twice) {
                DrawChevron(painter, centre + QPointF(-3.5, 0), left, 4.5);
                DrawChevron(painter, centre + QPointF(3.5, 0), left, 4.5);
            } else {
                DrawChevron(painter, centre, left, 5.5);
            }
        }
    });
}

std::string Tile(const Skin& skin, const std::string& name, const std::function<void(QPainter&, QRectF)>& draw) {
    return skin.Picture(name, QSize(kCellWidth, kCellHeight),
                        [&](QPainter& painter) { draw(painter, QRectF(3, 2, kCellWidth - 6, kCellHeight - 4)); });
}

// The colour as skin.json writes it: RRGGBBAA.
std::string Rgba(const QColor& color) {
    return QString::asprintf("%02X%02X%02X%02X", color.red(), color.green(), color.blue(), color.alpha()).toStdString();
}

Json Text(const std::string& text, int x, int y, const QColor& color, int size, const std::string& align,
          const std::string& style) {
    return Json{{"text", text},     {"posx", x},         {"posy", y},      {"fontcolor", Rgba(color)},
                {"fontsize", size}, {"fontname", kFont}, {"align", align}, {"fontstyle", style}};
}

// The day number, centred in its cell.
Json DayText(const QColor& color, const std::string& style) {
    return Json::array({Text("", kCellWidth / 2, kCellHeight / 2, color, 13, "center", style)});
}

// A font object of "eventlist" or "notificationwindow".
Json Font(int size, const QColor& color, int x, int y, int width, const std::string& style) {
    Json font{{"Name", kFont}, {"fontsize", size}, {"fontcolor", Rgba(color)}, {"posx", x},
              {"posy", y},     {"width", width},   {"fontantialias", true},    {"Align", "left"}};
    if (!style.empty()) {
        font["fontstyle"] = style;
    }
    return font;
}

constexpr int kHintCardHeight = kHintLineHeight * 2 + kHintFooterHeight;

// The hint's card at a scale: the bands are cut from it.
QImage HintCard(qreal scale) {
    const int height = kHintCardHeight;
    QImage card(QSize(kHintBandWidth, height) * scale, QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(scale);
    card.fill(Qt::transparent);
    {
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = RoundedRect(QRectF(0.5, 0.5, kHintBandWidth - 1, height - 1), 7);
        painter.fillPath(shape, QColor(26, 31, 44, 246));
        painter.save();
        painter.setClipRect(0, 0, kHintBandWidth, kHintLineHeight);
        painter.fillPath(shape, QColor(46, 56, 80, 246));
        painter.restore();
        painter.setPen(QPen(QColor(255, 255, 255, 56), 1));
        painter.drawPath(shape);
        painter.setPen(QPen(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 150), 1));
        painter.drawLine(QPointF(1, kHintLineHeight - 0.5), QPointF(kHintBandWidth - 1, kHintLineHeight - 0.5));
    }
    return card;
}

// The hint is one card cut into bands: the header with the caption, a body band per line, the footer.
Json HintSection(const Skin& skin) {
    const auto band = [&](const std::string& name, int top, int bandHeight) {
        return skin.Picture(name, QSize(kHintBandWidth, bandHeight), [&](QPainter& painter) {
            const qreal scale = painter.device()->devicePixelRatioF();
            painter.drawImage(QRectF(0, 0, kHintBandWidth, bandHeight), HintCard(scale),
                              QRectF(0, top * scale, kHintBandWidth * scale, bandHeight * scale));
        });
    };
    const auto text = [](int size, const QColor& color, const std::string& style) {
        return Json{{"fontname", kFont},
                    {"fontsize", size},
                    {"fontcolor", Rgba(color)},
                    {"fontstyle", style},
                    {"align", "left"}};
    };
    return Json{{"header", {{"image", band("hintheader.png", 0, kHintLineHeight)}, {"text", text(12, kText, "bold")}}},
                {"body",
                 {{"image", band("hintbody.png", kHintLineHeight, kHintLineHeight)},
                  {"text", text(11, QColor(213, 219, 230), "")}}},
                {"footer",
                 {{"image", band("hintfooter.png", 2 * kHintLineHeight, kHintFooterHeight)},
                  {"text", text(11, QColor(213, 219, 230), "")}}}};
}

Json CalendarSection(const Skin& skin) {
    Json calendar;
    calendar["background"] = skin.Picture("background.png", QSize(kWidth, kHeight), [](QPainter& painter) {
        DrawGlassCard(painter, QRectF(0, 0, kWidth, kHeight), 16);
        painter.setPen(QPen(kHairline, 1));
        painter.drawLine(QPointF(16, 66.5), QPointF(kWidth - 16, 66.5));
        painter.drawLine(QPointF(16, 279.5), QPointF(kWidth - 16, 279.5));
    });

    const int right = kWidth - 10 - kButtonSize;
    calendar["buttons"] = Json::array({
        {{"text", Button(skin, "previousyear.png", true, true)}, {"left", 10}, {"top", 12}, {"action", "previousyear"}},
        {{"text", Button(skin, "previousmonth.png", true, false)},
         {"left", 10 + kButtonSize + 2},
         {"top", 12},
         {"action", "previousmonth"}},
        {{"text", Button(skin, "nextmonth.png", false, false)},
         {"left", right - kButtonSize - 2},
         {"top", 12},
         {"action", "nextmonth"}},
        {{"text", Button(skin, "nextyear.png", false, true)}, {"left", right}, {"top", 12}, {"action", "nextyear"}},
    });

    Json textout = Json::array({Text("%MONTH% %YEAR%", kWidth / 2, 17, kText, 16, "center", "bold")});
    for (int column = 0; column < 7; ++column) {
        textout.push_back(Text("%" + std::to_string(column + 1) + "DW%",
                               kGridLeft + column * kCellWidth + kCellWidth / 2, 47, QColor(141, 151, 171), 11,
                               "center", ""));
    }
    textout.push_back(
        Text("%SELECTEDDAY% %SELECTEDMONTH% %SELECTEDYEAR%", 16, 262, QColor(174, 184, 204), 12, "left", "bold"));
    calendar["textout"] = textout;

    Json grid{{"left", kGridLeft}, {"top", kGridTop}, {"width", kCellWidth}, {"height", kCellHeight}};
    grid["maintile"] = {{"text", DayText(kText, "")}, {"tile", Tile(skin, "maintile.png", [](QPainter& p, QRectF r) {
                                                           p.fillPath(RoundedRect(r, 8), QColor(255, 255, 255, 12));
                                                       })}};
    grid["weekendtile"] = {{"text", DayText(QColor(255, 138, 128), "")},
                           {"tile", Tile(skin, "weekendtile.png", [](QPainter& p, QRectF r) {
                                p.fillPath(RoundedRect(r, 8), QColor(255, 110, 110, 20));
                            })}};
    grid["currenttile"] = {{"text", DayText(QColor(255, 255, 255), "bold")},
                           {"tile", Tile(skin, "currenttile.png", [](QPainter& p, QRectF r) {
                                QLinearGradient fill(r.topLeft(), r.bottomLeft());
                                fill.setColorAt(0, kAccent);
                                fill.setColorAt(1, kAccentDark);
                                p.fillPath(RoundedRect(r, 8), fill);
                            })}};
    // Drawn over the day number, so only a ring.
    grid["selectedtile"] = {{"text", DayText(kText, "")},
                            {"tile", Tile(skin, "selectedtile.png", [](QPainter& p, QRectF r) {
                                 p.setPen(QPen(QColor(255, 255, 255, 215), 1.6));
                                 p.drawPath(RoundedRect(r.adjusted(0.8, 0.8, -0.8, -0.8), 7.5));
                             })}};
    grid["othertile"] = {{"text", DayText(QColor(112, 121, 142), "")},
                         {"tile", Tile(skin, "othertile.png", [](QPainter&, QRectF) {})}};
    grid["eventbar"] = {{"backgroundfillcolor", "FFFFFF00"},
                        {"backgroundbordercolor", "FFFFFF00"},
                        {"defaulteventfillcolor", Rgba(kAccent)},
                        {"defaulteventbordercolor", Rgba(kAccentDark)},
                        {"left", 0},
                        {"top", 0},
                        {"width", 0},
                        {"height", 0}};
    grid["task"] = {{"left", 0}, {"top", 0}, {"taskimage", skin.Picture("task.png", QSize(16, 16), [](QPainter& p) {
                                                  p.fillPath(RoundedRect(QRectF(1, 1, 14, 14), 4), kAccent);
                                                  p.setPen(
                                                      QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                                                  QPainterPath tick;
                                                  tick.moveTo(4.5, 8.5);
                                                  tick.lineTo(7, 11);
                                                  tick.lineTo(11.5, 5.5);
                                                  p.drawPath(tick);
                                              })}};
    // The marker is the calendars' dots low in the middle of the cell, drawn by the program in each calendar's
    // colour (the "dotcolor" below for a calendar without one); the picture under them stays empty.
    grid["event"] = {{"image", skin.Picture("event.png", QSize(kCellWidth, kCellHeight), [](QPainter&) {})},
                     {"dotsize", 5},
                     {"dotspacing", 2},
                     {"dottop", kCellHeight - 6}};
    grid["weeknumber"] = {
        {"posx", -kGridLeft / 2}, {"posy", kCellHeight / 2}, {"fontcolor", Rgba(QColor(112, 121, 142))},
        {"fontsize", 10},         {"fontname", kFont},       {"fontstyle", ""}};
    calendar["grid"] = grid;

    calendar["hint"] = HintSection(skin);
    calendar["eventlist"] = {{"posx", kListLeft},
                             {"posy", kListTop},
                             {"nodeheight", 31},
                             {"background",
                              {{"image", skin.Picture("eventlist.png", QSize(kListWidth, kListHeight),
                                                      [](QPainter& p) {
                                                          const QPainterPath box = RoundedRect(
                                                              QRectF(0.5, 0.5, kListWidth - 1, kListHeight - 1), 10);
                                                          p.fillPath(box, QColor(255, 255, 255, 10));
                                                          p.setPen(QPen(QColor(255, 255, 255, 26), 1));
                                                          p.drawPath(box);
                                                      })}}},
                             {"datetimefont", Font(10, kListTimeText, 16, 0, 50, "")},
                             // Ends 12 pixels before the list's right edge, clear of its rounded corner.
                             {"summaryfont", Font(12, kText, 72, 8, kListWidth - 72 - 12, "")},
                             // Dark enough for both text colours (at least 4.5:1).
                             {"selectioncolor", Rgba(kSelection)},
                             {"dotcolor", Rgba(kMarker)}};
    return calendar;
}

Json NotificationSection(const Skin& skin) {
    return Json{{"image", skin.Picture("notification.png", QSize(kPopupWidth, kPopupHeight),
                                       [](QPainter& painter) {
                                           DrawGlassCard(painter, QRectF(0, 0, kPopupWidth, kPopupHeight), 14, true);
                                           DrawCalendarGlyph(painter, QRectF(12, 22, 48, 48));
                                       })},
                // Clear of the close button in the top-right corner.
                {"titlefont", Font(14, kText, 72, 14, 212, "bold")},
                {"descriptionfont", Font(12, QColor(197, 204, 217), 72, 40, 236, "")},
                {"timefont", Font(11, QColor(127, 176, 255), 72, 68, 236, "")}};
}

Json TraySection(const Skin& skin) {
    return Json{{"calendar", {{"image", skin.Picture("tray.png", QSize(64, 64), [](QPainter& painter) {
                                   DrawCalendarGlyph(painter, QRectF(0, 0, 64, 64));
                               })}}}};
}

} // namespace

// The program's own picture (the About box, the update dialog): the calendar glyph on a rounded accent tile.
void WriteProgramPicture(const std::filesystem::path& file) {
    constexpr int kSize = 128;
    QImage picture(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(4, 4, kSize - 8, kSize - 8);
    QLinearGradient body(tile.topLeft(), tile.bottomLeft());
    body.setColorAt(0, kGlassTop.lighter(130));
    body.setColorAt(1, kGlassBottom);
    painter.fillPath(RoundedRect(tile, 26), body);
    painter.setPen(QPen(kHairline, 1.5));
    painter.drawPath(RoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), 26));
    DrawCalendarGlyph(painter, tile.adjusted(18, 16, -18, -20));
    painter.end();
    if (!picture.save(QString::fromStdString(file.string()))) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: make-default-skin <skin folder> [<program picture file>]\n";
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        const Skin skin(folder);
        Json description;
        description["skinformat"] = "1.0";
        description["calendar"] = CalendarSection(skin);
        description["tray"] = TraySection(skin);
        description["notificationwindow"] = NotificationSection(skin);
        skin.WriteDescription(description);
        if (argc == 3) {
            WriteProgramPicture(argv[2]);
        }
    } catch (const std::exception& error) {
        std::cerr << "make-default-skin: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
