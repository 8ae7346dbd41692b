#pragma once
// The skin as the windows read it. Every picture is a premultiplied-ARGB QImage owned by the skin manager; the
// windows borrow them by reference and never copy the pixels.

#include "view/skinvalues.h"

#include <QImage>
#include <Qt>
#include <cstdint>
#include <string>
#include <vector>

namespace pellmara {

// A font as the drawing code uses it. Size is the text height in pixels; 0 stands for the default size.
struct SkinFont {
    std::string Name;
    TextAlignment Align = TextAlignment::Left;
    std::int32_t Size = 0;
    FontStyles Style;
    SkinColor Color = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool AntiAlias = false; // read for the event list's fonts only
    std::int32_t Width = 0;
};

struct TextStyle {
    std::string Text;
    SkinFont Font;
};

using TextList = std::vector<TextStyle>;

struct ButtonStyle {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    QImage Normal;
    QImage Pressed;
    QImage Hover;
    Qt::CursorShape Cursor = Qt::PointingHandCursor;
    std::string Action;
};

struct GridStyle {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t CellWidth = 0;
    std::int32_t CellHeight = 0;

    TextList MainText;
    QImage MainTile;
    TextList WeekendText;
    QImage WeekendTile;
    TextList CurrentText;
    QImage CurrentTile;
    TextList OtherText;
    QImage OtherTile;
    QImage SelectedTile; // drawn over the selected day, texts and all: the day keeps the texts of its kind

    QImage EventImage; // drawn over a day that has events
    // Over it, a dot per calendar of the day (at most three): their diameter (0: no dots), the gap between two, and
    // the height of their middle in the cell, in pixels.
    std::int32_t DotSize = 0;
    std::int32_t DotSpacing = 0;
    std::int32_t DotTop = 0;

    // The ISO week number beside each row, when the option is on: centred on (X, Y) of the row's first cell, so a
    // negative X puts it left of the grid.
    TextStyle WeekNumber;
};

struct EventListStyle {
    std::int32_t PosX = 0;
    std::int32_t PosY = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TextStyle DateTime;
    TextStyle Summary;
    QImage Background;
    std::int32_t NodeHeight = 0;
    SkinColor SelectionColor = 0; // fill of the selected row
    SkinColor DotColor = 0;       // the dot at the start of every row
};

// The caption is written left-aligned in the header band and the lines in the body bands; the footer band carries no
// text.
struct HintStyle {
    QImage HeaderImage;
    QImage FooterImage;
    QImage BodyImage;
    TextStyle Header;
    TextStyle Body;
};

struct CalendarStyle {
    QImage Background;
    std::vector<ButtonStyle> Buttons;
    TextList TextOut;
    GridStyle Grid;
    EventListStyle EventList;
    HintStyle Hint;
};

struct PopupStyle {
    QImage Image;
    TextStyle Title;
    TextStyle Description;
    TextStyle Time;
};

} // namespace pellmara
