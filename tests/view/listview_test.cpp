/*
 * Renders an event list into its Buffer and reads single pixels back to check where rows,
 * selection, join button and empty-list texts land. Input is sent as Qt mouse and wheel events,
 * and the effects are read from the scroll offset, the focused row and the callbacks. Geometry
 * getters answer straight after a state change, but Buffer shows it only after the next Render. A
 * last parameterised test covers clock formatting alone and swaps the default format settings for
 * its duration.
 */
#include "platform/formatsettings.h"
#include "view/eventlistview.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>

namespace pellmara {
namespace {

constexpr int kRowHeight = 20;
// Opaque primaries: premultiplying leaves them unchanged, so a pixel read from Buffer can be
// compared with the constant exactly.
constexpr QRgb kDotRed = 0xFFFF0000;
constexpr QRgb kDotGreen = 0xFF00FF00;
constexpr QRgb kDotBlue = 0xFF0000FF;

// Holds a list with three rows, 60 pixels in all, in a control 40 high over a picture of 200 x
// 100. The scroll range is therefore 60 - 40 = 20, one row, while the taller Buffer still lets the
// third row be read at y = 50.
class ListViewTest : public ::testing::Test {
protected:
    ListViewTest() {
        // A QImage built from a size has undefined pixels, so it must be filled before anything is
        // drawn over it.
        background_.fill(Qt::transparent);
        list_.Background = &background_;
        list_.resize(200, 40);
        list_.DefaultNodeHeight = kRowHeight;
        list_.SelectionColor = qRgba(190, 190, 190, 170);
        list_.DateTimeFont.Color = 0xFFFFFFFF;
        list_.DateTimeFont.X = 16;
        list_.DateTimeFont.Width = 50;
        list_.SummaryFont.Color = 0xFFFFFFFF;
        list_.SummaryFont.X = 72;
        list_.SummaryFont.Width = 120;
        for (const QRgb colour : {kDotRed, kDotGreen, kDotBlue}) {
            // The last two values are fractions of a day: 0.375 * 24 is 09:00 and 0.4375 * 24 is
            // 10:30. The summary is empty, so the area from x = 72 on stays free of text.
            list_.AddItem(ListRow{"", "", colour, "cal", "id", 0.375, 0.4375});
        }
    }

    // The row colour whose dot is centred at the point, or 0.
    QRgb DotAt(int y) const {
        if (y < 0 || y >= list_.Buffer.height()) {
            return 0;
        }
        // Dots are centred at x = 7 and halfway down their row, so unscrolled row n has its dot at
        // y = 20 * n + 10.
        return list_.Buffer.pixel(7, y);
    }

    // Declared before list_, which keeps a pointer to it, so it is built first and destroyed last.
    // Tests may repaint it and the next Render picks that up.
    QImage background_{200, 100, QImage::Format_ARGB32_Premultiplied};
    EventListView list_{nullptr};
};

TEST_F(ListViewTest, RowsFollowEachOtherAndTheScrollOffset) {
    list_.Render();
    EXPECT_EQ(list_.Buffer.size(), background_.size());
    EXPECT_EQ(DotAt(10), kDotRed);
    EXPECT_EQ(DotAt(30), kDotGreen);
    EXPECT_EQ(DotAt(50), kDotBlue);

    int scrolls = 0;
    list_.OnScroll = [&] { ++scrolls; };
    // A negative step moves the rows up: the offset is added to a row's place, so row 1 goes from
    // y = 20 to y = 0.
    list_.ScrollBy(-kRowHeight);
    EXPECT_EQ(list_.OffsetY(), -kRowHeight);
    EXPECT_EQ(scrolls, 1);
    list_.Render();
    EXPECT_EQ(DotAt(10), kDotGreen); // the first row is now above the picture
    EXPECT_EQ(DotAt(30), kDotBlue);
    EXPECT_EQ(qAlpha(DotAt(50)), 0);
    // Clicked height minus offset gives the place in the list: 5 + 20 = 25, which lies in row 1
    // (20 to 39).
    EXPECT_EQ(list_.RowAt(5), 1);

    // Three rows of 20 in a 40-high list scroll by one row at most, and never down past the first row.
    list_.ScrollBy(-3 * kRowHeight);
    list_.ScrollBy(10 * kRowHeight);
    EXPECT_EQ(list_.OffsetY(), 0);
    // The step up found the offset already at its limit of -20, so nothing changed and nothing was
    // reported. The step down by 200 was held at 0 and made the second report.
    EXPECT_EQ(scrolls, 2);
}

TEST_F(ListViewTest, LeftPressFocusesItsRowAndIsKeptFromTheWindow) {
    const QPointF secondRow(50, kRowHeight + kRowHeight / 2);
    QMouseEvent press(QEvent::MouseButtonPress, secondRow, secondRow, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and leaves ownership here, so the event can live on the stack and
    // its accepted flag can be read afterwards.
    QCoreApplication::sendEvent(&list_, &press);
    EXPECT_EQ(list_.FocusedRow(), 1);
    EXPECT_TRUE(press.isAccepted()) << "an ignored press reaches the window, which starts moving itself";
}

TEST_F(ListViewTest, WheelScrollsByRows) {
    // An angle delta of 120 is one notch of a common wheel; negative turns it towards the user and
    // moves on down the list. The expected -20 is also the furthest these rows can scroll.
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&list_, &down);
    EXPECT_EQ(list_.OffsetY(), -kRowHeight);
}

TEST_F(ListViewTest, SelectedRowIsFilledAcrossTheControlBeforeItsTexts) {
    std::vector<int> selections;
    list_.OnSelectionChange = [&](int row) { selections.push_back(row); };
    list_.SetFocusedRow(1);
    list_.SetFocusedRow(1); // no change, no report
    list_.Render();
    EXPECT_EQ(selections, std::vector<int>{1});
    // The last column is clear of texts, and y = 21 is inside row 1. Buffer holds premultiplied
    // colours, so red 190 at alpha 170 is stored as about 190 * 170 / 255 = 127. The points at y =
    // 1 and y = 45 fall in rows 0 and 2, which are not selected.
    const QRgb fill = list_.Buffer.pixel(199, 21);
    EXPECT_EQ(qAlpha(fill), 170);
    EXPECT_EQ(qRed(fill), qRed(qPremultiply(qRgba(190, 190, 190, 170))));
    EXPECT_EQ(qAlpha(list_.Buffer.pixel(199, 1)), 0); // an unselected row
    EXPECT_EQ(list_.Buffer.pixel(200 - 1, 45), 0u);   // below the rows
    EXPECT_EQ(DotAt(30), kDotGreen);                  // the dot is drawn over the fill
}

TEST_F(ListViewTest, SelectionStaysInsideARoundedBackgroundAndLongSummariesEndInside) {
    // A background whose top-left corner is cut away, as a rounded list's is.
    background_.fill(qRgba(255, 255, 255, 10));
    // Clears a triangle of 4 + 3 + 2 + 1 pixels. Elsewhere the background is faint but not empty,
    // and the selection must still appear there at full strength.
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4 - x; ++y) {
            background_.setPixel(x, y, 0);
        }
    }
    // Opaque, so the fill hides the background and pixels can be compared with this exact colour.
    list_.SelectionColor = qRgba(30, 60, 130, 255);
    list_.SummaryFont.Width = 400; // reaches far past the picture
    list_.Clear();
    list_.AddItem(ListRow{"", std::string(80, 'W'), kDotRed, "cal", "id", 0.375, 0.4375});
    list_.SetFocusedRow(0);
    list_.Render();
    EXPECT_EQ(list_.Buffer.pixel(0, 0), 0u) << "the cut corner stays empty";
    EXPECT_EQ(list_.Buffer.pixel(150, 1), qRgba(30, 60, 130, 255));
    // The ellipsis ends before the picture's right edge: the last column holds the selection only.
    for (int y = 0; y < kRowHeight; ++y) {
        ASSERT_EQ(list_.Buffer.pixel(199, y), qRgba(30, 60, 130, 255)) << y;
    }
}

TEST_F(ListViewTest, TheSelectedRowOfAMeetingShowsAJoinButtonThatReportsItsLink) {
    list_.Clear();
    list_.JoinText = "Join";
    list_.SummaryFont.Width = 400;
    // Only this row carries a link, its last value; the row after it leaves the link out and so
    // must get no button.
    list_.AddItem(ListRow{"", std::string(80, 'W'), kDotRed, "cal", "a", 0.375, 0.4375, "", DaySpan::Times,
                          "https://meet.jit.si/Weekly"});
    list_.AddItem(ListRow{"", "Lunch", kDotGreen, "cal", "b", 0.5, 0.55});
    std::vector<std::string> joined;
    list_.OnJoin = [&](const std::string& link) { joined.push_back(link); };
    EXPECT_TRUE(list_.JoinButtonBox().isEmpty()) << "nothing selected";
    list_.SetFocusedRow(1);
    EXPECT_TRUE(list_.JoinButtonBox().isEmpty()) << "a row without a meeting";

    list_.SetFocusedRow(0);
    const QRect button = list_.JoinButtonBox();
    ASSERT_FALSE(button.isEmpty());
    EXPECT_GT(button.top(), 0);
    EXPECT_LT(button.bottom(), kRowHeight);
    EXPECT_LT(button.right(), 200);
    list_.Render();
    // Two pixels in from the left edge, the button's fill shows rather than its label.
    EXPECT_EQ(list_.Buffer.pixel(button.left() + 2, button.center().y()), kDotRed) << "the calendar's colour";
    // The long summary ends before the button: the column just left of it holds the selection only.
    for (int y = 0; y < kRowHeight; ++y) {
        ASSERT_EQ(list_.Buffer.pixel(button.left() - 2, y), list_.Buffer.pixel(button.left() - 2, 0)) << y;
    }

    const QPointF centre = button.center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&list_, &press);
    EXPECT_EQ(joined, std::vector<std::string>{"https://meet.jit.si/Weekly"});
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(list_.FocusedRow(), 0);
    // Still in the selected row but left of the button, so this press must add no second entry to
    // joined.
    const QPointF besideIt(button.left() - 20, centre.y());
    QMouseEvent pressBeside(QEvent::MouseButtonPress, besideIt, besideIt, Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QCoreApplication::sendEvent(&list_, &pressBeside);
    EXPECT_EQ(joined.size(), 1u);
}

// A long day lays out only the rows near the view; the picture must be the one every row would give, the rows cut
// by the edges included.
TEST_F(ListViewTest, ALongListScrolledGivesThePictureOfTheRowsInView) {
    const auto colourOf = [](int row) { return std::array{kDotRed, kDotGreen, kDotBlue}[row % 3]; };
    const auto item = [&](int row) {
        // Row n starts at hour n % 24 and lasts one hour, so row 100 runs from 04:00 to 05:00 and
        // row 23 ends at 1.0, midnight.
        return ListRow{"",
                       "Event " + std::to_string(row),
                       colourOf(row),
                       "cal",
                       "id" + std::to_string(row),
                       (row % 24) / 24.0,
                       (row % 24 + 1) / 24.0};
    };
    constexpr int kFirstInView = 100;
    constexpr int kCut = 7; // the first row in view shows all but its top pixels
    list_.Clear();
    for (int row = 0; row < 200; ++row) {
        list_.AddItem(item(row));
    }
    // The offset becomes -2007, well within the limit of -(4000 - 40). Row 100 then covers y = -7
    // to 12, with its dot at y = 3.
    list_.ScrollBy(-(kFirstInView * kRowHeight + kCut));
    list_.Render();

    // The reference picture: a short list given the same background, size, row height and fonts.
    // Any setting that affects unselected rows must be copied here too, or the buffers will
    // differ.
    EventListView inView(nullptr);
    inView.Background = &background_;
    inView.resize(list_.size());
    inView.DefaultNodeHeight = kRowHeight;
    inView.DateTimeFont = list_.DateTimeFont;
    inView.SummaryFont = list_.SummaryFont;
    // Ten rows starting at y = -7 reach y = 192, past the picture's height of 100, so no part of
    // it is left without a row.
    for (int row = kFirstInView; row < kFirstInView + 10; ++row) {
        inView.AddItem(item(row));
    }
    inView.ScrollBy(-kCut);
    inView.Render();

    EXPECT_EQ(DotAt(kRowHeight / 2 - kCut), colourOf(kFirstInView)) << "the cut row is drawn";
    EXPECT_TRUE(list_.Buffer == inView.Buffer);
}

TEST_F(ListViewTest, EmptySummaryDrawsTimesAndDotOnly) {
    list_.Render();
    const QImage withoutSummary = list_.Buffer;
    bool timesDrawn = false;
    // Columns 16 to 65 are the time column set in the fixture (X 16, width 50); the summary column
    // starts at 72.
    for (int x = 16; x < 66 && !timesDrawn; ++x) {
        for (int y = 0; y < kRowHeight && !timesDrawn; ++y) {
            timesDrawn = qAlpha(withoutSummary.pixel(x, y)) != 0;
        }
    }
    EXPECT_TRUE(timesDrawn);
    for (int x = 72; x < 200; ++x) {
        for (int y = 0; y < kRowHeight; ++y) {
            ASSERT_EQ(qAlpha(withoutSummary.pixel(x, y)), 0) << x << "," << y;
        }
    }
}

TEST_F(ListViewTest, AnEmptyListShowsItsTextAndReportsClicks) {
    list_.Clear();
    list_.EmptyTexts = {"No events"};
    list_.Render();
    bool drawn = false;
    for (int x = 0; x < background_.width() && !drawn; ++x) {
        drawn = qAlpha(list_.Buffer.pixel(x, background_.height() / 2)) != 0;
    }
    EXPECT_TRUE(drawn) << "the text lies across the middle";
    int clicks = 0;
    list_.OnEmptyClick = [&](int) { ++clicks; };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 10), QPointF(50, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&list_, &press);
    EXPECT_EQ(clicks, 1);
    list_.AddItem(ListRow{"", "", kDotRed, "cal", "id", 0.375, 0.4375});
    // The same press again: now that a row exists, it must no longer count as a click on the empty
    // list.
    QCoreApplication::sendEvent(&list_, &press);
    EXPECT_EQ(clicks, 1) << "a list with rows is no empty list";
}

TEST_F(ListViewTest, EmptyListParagraphsLieTogetherInTheMiddleAndClicksNameTheirs) {
    list_.Clear();
    list_.EmptyTexts = {"No calendars yet. Click here to add one.", "Add the sample calendar"};
    list_.Render();
    // The rows of the picture that hold text, and which paragraph each row belongs to.
    std::vector<int> paragraphs;
    int firstInk = -1;
    int lastInk = -1;
    for (int y = 0; y < background_.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < background_.width() && !ink; ++x) {
            ink = qAlpha(list_.Buffer.pixel(x, y)) != 0;
        }
        if (ink) {
            // Keeps the first row with ink, while lastInk is overwritten until the last one.
            firstInk = firstInk < 0 ? y : firstInk;
            lastInk = y;
            paragraphs.push_back(list_.EmptyTextAt(QPoint(background_.width() / 2, y)));
        }
    }
    ASSERT_GE(firstInk, 0);
    // For a block centred on y = 50 the two ends add up to 100; a tolerance of 12 on the sum lets
    // the middle be off by 6 pixels.
    EXPECT_NEAR(firstInk + lastInk, background_.height(), 12) << "centred as a block";
    EXPECT_TRUE(std::is_sorted(paragraphs.begin(), paragraphs.end())) << "the first paragraph above the second";
    EXPECT_EQ(paragraphs.front(), 0);
    EXPECT_EQ(paragraphs.back(), 1);
    EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), -1), 0) << "no ink outside the paragraphs";

    std::vector<int> clicked;
    list_.OnEmptyClick = [&](int paragraph) { clicked.push_back(paragraph); };
    // The top edge lies above the texts and gives -1, then come the first and the second
    // paragraph. lastInk lies below the 40-high control, but sendEvent does no hit testing, so the
    // press still arrives.
    for (const int y : {0, firstInk, lastInk}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, y), QPointF(100, y), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&list_, &press);
    }
    EXPECT_EQ(clicked, (std::vector<int>{-1, 0, 1}));
}

TEST_F(ListViewTest, NoRowsGiveTheBackgroundAlone) {
    background_.fill(qRgba(10, 20, 30, 255));
    list_.Clear();
    list_.Render();
    EXPECT_EQ(list_.Buffer, background_);
}

struct TimeFormatCase {
    const char* name;
    FormatSettings formats;
    const char* start;
    const char* end;
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
    // bytes of the struct.
    friend void PrintTo(const TimeFormatCase& row, std::ostream* out) { *out << row.name; }
};

class ListTimeFormatTest : public ::testing::TestWithParam<TimeFormatCase> {
protected:
    // The default settings are shared by the whole process, so they are put back even when a check
    // fails. previous_ is read while the fixture is built, before the test body replaces them.
    void TearDown() override { SetDefaultFormatSettings(previous_); }
    FormatSettings previous_ = DefaultFormatSettings();
};

TEST_P(ListTimeFormatTest, TimesUseTheLocalesClock) {
    SetDefaultFormatSettings(GetParam().formats);
    // The pattern is asked for after the default is set, since it follows that default. 9:05 shows
    // the leading zero, and 17:30 tells a 12-hour clock from a 24-hour one.
    EXPECT_EQ(FormatDateTime(HourMinutePattern(), EncodeTime(9, 5, 0)), GetParam().start);
    EXPECT_EQ(FormatDateTime(HourMinutePattern(), EncodeTime(17, 30, 0)), GetParam().end);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Locales, ListTimeFormatTest,
                         ::testing::Values(TimeFormatCase{"English", FormatSettings::EnglishUnitedStates(), "09:05 AM",
                                                          "05:30 PM"},
                                           TimeFormatCase{"Russian", FormatSettings::Russian(), "09:05", "17:30"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellmara
