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
struct TDrawFont {
    std::string Name;
    TAlignment Align = TAlignment::Left;
    std::int32_t Size = 0;
    TFontStyles Style;
    TSkinColor Color = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool AntiAlias = false;
    std::int32_t Width = 0;
};

struct TTextRecord {
    std::string Text;
    TDrawFont Font;
};

using TTextList = std::vector<TTextRecord>;

struct TSkinButton {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    QImage Normal;
    QImage Pressed;
    QImage Hover;
    Qt::CursorShape Cursor = Qt::PointingHandCursor;
    std::string Action;
};

struct TGridSkin {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t CellWidth = 0;
    std::int32_t CellHeight = 0;

    TTextList MainText;
    QImage MainTile;
    TTextList WeekendText;
    QImage WeekendTile;
    TTextList CurrentText;
    QImage CurrentTile;
    TTextList OtherText;
    QImage OtherTile;
    TTextList SelectedText;
    QImage SelectedTile;

    std::int32_t BarLeft = 0;
    std::int32_t BarTop = 0;
    std::int32_t BarWidth = 0;
    std::int32_t BarHeight = 0;
    TSkinColor BarFillColor = 0;
    TSkinColor BarBorderColor = 0;
    TSkinColor EventFillColor = 0;
    TSkinColor EventBorderColor = 0;

    std::int32_t TaskLeft = 0;
    std::int32_t TaskTop = 0;
    std::int32_t TaskWidth = 0;
    std::int32_t TaskHeight = 0;
    QImage TaskImage;

    QImage EventImage;
};

// A skin may carry a "clock" object, but no clock keys are defined and nothing draws one, so the record stays empty.
struct TClockRecord {};

struct TEventListSkin {
    std::int32_t PosX = 0;
    std::int32_t PosY = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TTextRecord DateTime;
    TTextRecord Summary;
    QImage Background;
    std::int32_t NodeHeight = 0;
    TSkinColor SelectionColor = 0; // fill of the selected row
    TSkinColor DotColor = 0;       // the dot at the start of every row
};

struct THintRecord {
    QImage HeaderImage;
    QImage FooterImage;
    QImage BodyImage;
    TTextRecord Header;
    TTextRecord Footer;
    TTextRecord Body;
};

struct TCalendarSkin {
    QImage Background;
    std::vector<TSkinButton> Buttons;
    TTextList TextOut;
    TGridSkin Grid;
    TClockRecord Clock;
    TEventListSkin EventList;
    THintRecord Hint;
};

struct TNotificationSkin {
    QImage Image;
    TTextRecord Title;
    TTextRecord Description;
    TTextRecord Time;
};

} // namespace pellmara
