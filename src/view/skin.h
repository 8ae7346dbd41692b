#pragma once
// The skin: skin.json and the pictures it names, read once at start-up and kept for the windows to read. For a screen
// above 1 device pixel per window unit, a picture "name.png" with a "name@2x.png" beside it is read from that (its
// ratio 2); the rest stay at ratio 1 and are scaled as they are drawn (view/skinpicture.h).

#include "view/skinjson.h"
#include "view/skinstyles.h"

#include <string>

namespace pellmara {

class Skin {
public:
    // Loads skin.json at fileName and every picture it names for screens of deviceRatio, or throws SkinError naming
    // the member, object or file that failed; there is no partly loaded skin. A double-size picture must be exactly
    // twice its picture's size.
    explicit Skin(const std::string& fileName, qreal deviceRatio = 1);
    virtual ~Skin() = default;

    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    std::string Folder; // the folder of skin.json, with a trailing separator
    CalendarStyle Calendar;
    QImage TrayImage;
    PopupStyle Notification;

    // The week numbers' defaults where the grid's "weeknumber" does not say: the width of the band left of the grid
    // they are centred in, and their text height.
    static constexpr std::int32_t kWeekNumberWidth = 20;
    static constexpr std::int32_t kWeekNumberSize = 9;

private:
    void LoadCalendar(const SkinNode& calendar);
    void LoadGrid(const SkinNode& grid);
    // The grid's "weeknumber" text (posx, posy, fontsize, fontname, fontcolor, fontstyle), each with a default.
    void LoadWeekNumber(const SkinNode& grid);
    void LoadHint(const SkinNode& hint);
    void LoadEventList(const SkinNode& eventList);
    void LoadNotification(const SkinNode& notification);

    ButtonStyle ReadButton(const SkinNode& button) const;
    // A picture member with an empty default; the picture must load.
    QImage Picture(const SkinNode& node, std::string_view key) const;
    // A picture member that must be present.
    QImage RequiredPicture(const SkinNode& node, std::string_view key) const;
    QImage LoadPicture(const std::string& name, const std::string& member) const;

    qreal deviceRatio_ = 1;
};

// The three states of a button strip, each floor(width / 3) wide and as high as the strip; the rightmost one or two
// columns of a width that is not a multiple of 3 are never used.
struct ButtonStates {
    QImage Normal;
    QImage Hover;
    QImage Pressed;
};
ButtonStates SliceButtonStrip(const QImage& strip);

// A text record of "textout" or of a tile's "text" array.
TextStyle ReadTextRecord(const SkinNode& record);

} // namespace pellmara
