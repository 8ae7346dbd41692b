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
    bool AntiAlias = false;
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
    TextList SelectedText;
    QImage SelectedTile;

    std::int32_t BarLeft = 0;
    std::int32_t BarTop = 0;
    std::int32_t BarWidth = 0;
    std::int32_t BarHeight = 0;
    SkinColor BarFillColor = 0;
    SkinColor BarBorderColor = 0;
    SkinColor EventFillColor = 0;
    SkinColor EventBorderColor = 0;

    std::int32_t TaskLeft = 0;
    std::int32_t TaskTop = 0;
    std::int32_t TaskWidth = 0;
    std::int32_t TaskHeight = 0;
    QImage TaskImage;

    QImage EventImage;
};

// A skin may carry a "clock" object, but no clock keys are defined and nothing draws one, so the record stays empty.
struct ClockStyle {};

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

struct HintStyle {
    QImage HeaderImage;
    QImage FooterImage;
    QImage BodyImage;
    TextStyle Header;
    TextStyle Footer;
    TextStyle Body;
};

struct CalendarStyle {
    QImage Background;
    std::vector<ButtonStyle> Buttons;
    TextList TextOut;
    GridStyle Grid;
    ClockStyle Clock;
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
