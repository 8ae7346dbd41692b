/*
 * Loads a skin in one pass from the constructor: the JSON file is read and checked, then each Load
 * method walks one object of it and fills the matching style structure. Pictures all go through
 * LoadPicture, which builds the path from Folder and picks the double-size file when deviceRatio_
 * asks for it, so those two members must be set before loading starts. Failures found here are
 * thrown as SkinError, which leaves the constructor, so no half-filled skin can be used.
 */
#include "view/skin.h"

#include "platform/jsondepth.h"
#include "platform/paths.h"
#include "view/pictureformat.h"
#include "view/skinpicture.h"

#include <filesystem>

namespace pellmara {

namespace {

// The result ends in a slash so that a picture name can be appended directly:
// "skins/blue/skin.json" gives "skins/blue/", "/skin.json" gives "/", and a bare "skin.json" gives
// "./".
std::string FolderOf(const std::string& fileName) {
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    if (folder.empty()) {
        return "./";
    }
    return folder.back() == '/' ? folder : folder + "/";
}

// Far above any real skin description; a bound so that a file that is none cannot fill the memory.
constexpr std::size_t kMaxSkinFileSize = 4 * 1024 * 1024;

nlohmann::json ParseSkinFile(const std::string& fileName) {
    try {
        const std::string text = ReadRegularFile(fileName, kMaxSkinFileSize);
        // Comes before the parse, so text nested too deeply is refused before a tree is built from
        // it.
        RequireJsonNesting(text, "skin file \"" + fileName + "\"");
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw SkinError("skin file \"" + fileName + "\" is not valid JSON: " + error.what(), fileName);
    } catch (const JsonTooDeep& error) {
        // Passed on without the "cannot open" wording of the next handler, as the file was read;
        // the label given to RequireJsonNesting already carries the file name.
        throw SkinError(error.what(), fileName);
    } catch (const std::runtime_error& error) {
        throw SkinError("cannot open skin file \"" + fileName + "\": " + error.what(), fileName);
    }
}

// The font of an "eventlist" font object; the two list fonts differ only in their default size.
TextStyle ReadListFont(const SkinNode& node, std::int32_t defaultSize) {
    TextStyle record;
    SkinFont& font = record.Font;
    // The keys here are "Name" and "Align", while the text records of ReadTextRecord use
    // "fontname" and "align". No font style is read, so it keeps the initial value of SkinFont.
    font.Name = node.Text("Name", "Arial");
    font.Size = node.Integer("fontsize", defaultSize);
    font.Color = ParseSkinColor(node.Text("fontcolor", "FFFFFFFF"));
    font.X = node.Integer("posx", 0);
    font.Y = node.Integer("posy", 0);
    font.AntiAlias = node.Boolean("fontantialias", true);
    font.Width = node.Integer("width", 0);
    font.Align = ParseAlignment(node.RequiredText("Align"));
    return record;
}

// Serves the description, title and time alike, so all three share the default size 11 and width
// 90. Only "Align" has to be present.
TextStyle ReadNotificationFont(const SkinNode& node) {
    TextStyle record;
    SkinFont& font = record.Font;
    font.Align = ParseAlignment(node.RequiredText("Align"));
    font.Name = node.Text("Name", "Arial");
    font.Size = node.Integer("fontsize", 11);
    font.Style = ParseFontStyle(node.Text("fontstyle", ""));
    font.Color = ParseSkinColor(node.Text("fontcolor", ""));
    font.X = node.Integer("posx", 0);
    font.Y = node.Integer("posy", 0);
    font.Width = node.Integer("width", 90);
    return record;
}

// The "text" object of a hint band.
TextStyle ReadHintFont(const SkinNode& band, std::int32_t defaultSize) {
    // Reads neither position nor alignment; both keep the initial values of SkinFont.
    const SkinNode text = band.Object("text");
    TextStyle record;
    SkinFont& font = record.Font;
    font.Name = text.Text("fontname", "Arial");
    font.Size = text.Integer("fontsize", defaultSize);
    font.Color = ParseSkinColor(text.Text("fontcolor", "FFFFFFFF"));
    font.Style = ParseFontStyle(text.Text("fontstyle", ""));
    return record;
}

TextList ReadTextList(const std::vector<SkinNode>& records) {
    TextList list;
    list.reserve(records.size());
    for (const SkinNode& record : records) {
        list.push_back(ReadTextRecord(record));
    }
    return list;
}

QImage ReadPicture(const std::string& path, const std::string& member) {
    // Passing an error code keeps is_regular_file from throwing its own exception: a path that
    // cannot be examined counts as no file and is reported as a SkinError.
    std::error_code error;
    // Only regular files: reading a FIFO or a device named by a skin would block or never end.
    if (!std::filesystem::is_regular_file(path, error)) {
        throw SkinError(member + ": picture \"" + path + "\" is not a file", path);
    }
    std::string reason;
    const QImage image = ReadPictureFile(path, reason);
    if (image.isNull()) {
        throw SkinError(member + ": cannot read picture \"" + path + "\": " + reason, path);
    }
    // Gives every skin picture the same pixel format whatever its file held; premultiplied ARGB is
    // the one QPainter blends most directly.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::string SizeText(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

} // namespace

// Stricter than the other font readers: text and position may be left out, but colour, size, name,
// alignment and style must all be present.
TextStyle ReadTextRecord(const SkinNode& record) {
    TextStyle result;
    result.Text = record.Text("text", "");
    SkinFont& font = result.Font;
    font.X = record.Integer("posx", 0);
    font.Y = record.Integer("posy", 0);
    font.Color = ParseSkinColor(record.RequiredText("fontcolor"));
    font.Size = record.RequiredInteger("fontsize");
    font.Name = record.RequiredText("fontname");
    font.Align = ParseAlignment(record.RequiredText("align"));
    font.Style = ParseFontStyle(record.RequiredText("fontstyle"));
    return result;
}

ButtonStates SliceButtonStrip(const QImage& strip) {
    // Counted in the image's own pixels: a strip 100 wide gives three pieces of 33, starting at 0,
    // 33 and 66, and column 99 is dropped.
    const int width = strip.width() / 3;
    const int height = strip.height();
    return ButtonStates{strip.copy(0, 0, width, height), strip.copy(width, 0, width, height),
                        strip.copy(2 * width, 0, width, height)};
}

Skin::Skin(const std::string& fileName, qreal deviceRatio)
    : Folder(FolderOf(fileName))
    , deviceRatio_(deviceRatio) {
    const nlohmann::json document = ParseSkinFile(fileName);
    const SkinNode root(document, "");
    // Checked before anything else is read, so a file of another format is refused for its format
    // and not for the first member it happens to lack. A missing "skinformat" is refused the same
    // way.
    if (root.Text("skinformat", "") != "1.0") {
        throw SkinError("skin file \"" + fileName + "\" is not of skinformat \"1.0\"", fileName);
    }
    LoadCalendar(root.Object("calendar"));
    TrayImage = Picture(root.Object("tray").Object("calendar"), "image");
    LoadNotification(root.Object("notificationwindow"));
}

void Skin::LoadCalendar(const SkinNode& calendar) {
    Calendar.Background = Picture(calendar, "background");
    for (const SkinNode& button : calendar.ObjectArray("buttons")) {
        Calendar.Buttons.push_back(ReadButton(button));
    }
    Calendar.TextOut = ReadTextList(calendar.ObjectArray("textout"));
    LoadGrid(calendar.Object("grid"));
    LoadHint(calendar.Object("hint"));
    LoadEventList(calendar.Object("eventlist"));
}

ButtonStyle Skin::ReadButton(const SkinNode& button) const {
    ButtonStyle result;
    // The "text" member of a button names its picture strip, not a caption.
    ButtonStates states = SliceButtonStrip(RequiredPicture(button, "text"));
    result.Normal = std::move(states.Normal);
    result.Hover = std::move(states.Hover);
    result.Pressed = std::move(states.Pressed);
    result.Left = button.RequiredInteger("left");
    result.Top = button.RequiredInteger("top");
    result.Action = button.RequiredText("action");
    result.Cursor = Qt::PointingHandCursor;
    return result;
}

void Skin::LoadGrid(const SkinNode& grid) {
    GridStyle& skin = Calendar.Grid;
    skin.Left = grid.Integer("left", 0);
    skin.Top = grid.Integer("top", 0);
    skin.CellWidth = grid.Integer("width", 0);
    skin.CellHeight = grid.Integer("height", 0);

    // One reader for the four kinds of day, which differ only in the key and in the two fields
    // filled. The text list and the tile are passed by reference and overwritten.
    const auto readTile = [&](std::string_view name, TextList& text, QImage& tile) {
        const SkinNode node = grid.Object(name);
        text = ReadTextList(node.ObjectArray("text"));
        tile = Picture(node, "tile");
    };
    readTile("maintile", skin.MainText, skin.MainTile);
    readTile("weekendtile", skin.WeekendText, skin.WeekendTile);
    readTile("currenttile", skin.CurrentText, skin.CurrentTile);
    readTile("othertile", skin.OtherText, skin.OtherTile);
    // The selected day keeps the texts of its kind: only the tile is read.
    skin.SelectedTile = Picture(grid.Object("selectedtile"), "tile");

    const SkinNode event = grid.Object("event");
    skin.EventImage = RequiredPicture(event, "image");
    skin.DotSize = event.Integer("dotsize", 0);
    skin.DotSpacing = event.Integer("dotspacing", 0);
    skin.DotTop = event.Integer("dottop", 0);
    // Has to come after the main texts and the cell height are read, since the week number's
    // defaults are taken from them.
    LoadWeekNumber(grid);
}

void Skin::LoadWeekNumber(const SkinNode& grid) {
    // By default left of the first column, centred on the row, in the days' font and colour, smaller and quieter.
    GridStyle& skin = Calendar.Grid;
    // The first main text stands for the days' font; a grid without main texts falls back on a
    // default SkinFont.
    const SkinFont day = skin.MainText.empty() ? SkinFont() : skin.MainText.front().Font;
    SkinFont& font = skin.WeekNumber.Font;
    // With a width of 20 this is -10, the middle of a band that ends at the grid's left edge.
    font.X = -kWeekNumberWidth / 2;
    font.Y = skin.CellHeight / 2;
    font.Size = kWeekNumberSize;
    font.Name = day.Name;
    // Only the alpha is halved, so an opaque 255 becomes 127 and the hue stays that of the days.
    font.Color = qRgba(qRed(day.Color), qGreen(day.Color), qBlue(day.Color), qAlpha(day.Color) / 2);
    font.Align = TextAlignment::Center;
    if (!grid.Has("weeknumber")) {
        return;
    }
    const SkinNode record = grid.Object("weeknumber");
    // The defaults set above serve as the fallbacks here, so a record may override just some of
    // them.
    font.X = record.Integer("posx", font.X);
    font.Y = record.Integer("posy", font.Y);
    font.Size = record.Integer("fontsize", font.Size);
    font.Name = record.Text("fontname", font.Name);
    // Asked for separately because the default is a colour already computed, not a text that
    // ParseSkinColor could take.
    if (record.Has("fontcolor")) {
        font.Color = ParseSkinColor(record.RequiredText("fontcolor"));
    }
    font.Style = ParseFontStyle(record.Text("fontstyle", ""));
}

void Skin::LoadHint(const SkinNode& hint) {
    HintStyle& skin = Calendar.Hint;
    const SkinNode header = hint.Object("header");
    skin.HeaderImage = RequiredPicture(header, "image");
    skin.Header = ReadHintFont(header, 12);
    const SkinNode body = hint.Object("body");
    skin.BodyImage = Picture(body, "image");
    skin.Body = ReadHintFont(body, 10);
    // The footer has a picture only; unlike the header and body, no font is read for it.
    const SkinNode footer = hint.Object("footer");
    skin.FooterImage = Picture(footer, "image");
}

void Skin::LoadEventList(const SkinNode& eventList) {
    EventListStyle& skin = Calendar.EventList;
    skin.PosX = eventList.Integer("posx", 0);
    skin.PosY = eventList.Integer("posy", 0);
    skin.NodeHeight = eventList.Integer("nodeheight", 0);
    skin.Background = Picture(eventList.Object("background"), "image");
    // The list has no size members of its own: it is as large as its background, which must
    // therefore be loaded first. LogicalSize is used because a double-size background has twice
    // the pixels of the area it covers.
    const QSize size = LogicalSize(skin.Background);
    skin.Width = size.width();
    skin.Height = size.height();
    skin.DateTime = ReadListFont(eventList.Object("datetimefont"), 0);
    skin.Summary = ReadListFont(eventList.Object("summaryfont"), 12);
    skin.SelectionColor = ParseSkinColor(eventList.Text("selectioncolor", "BEBEBEAA"));
    skin.DotColor = ParseSkinColor(eventList.Text("dotcolor", "C832C8FF"));
}

void Skin::LoadNotification(const SkinNode& notification) {
    Notification.Image = RequiredPicture(notification, "image");
    Notification.Description = ReadNotificationFont(notification.Object("descriptionfont"));
    Notification.Title = ReadNotificationFont(notification.Object("titlefont"));
    Notification.Time = ReadNotificationFont(notification.Object("timefont"));
}

QImage Skin::Picture(const SkinNode& node, std::string_view key) const {
    // A missing key becomes an empty name, which LoadPicture refuses; the member is thus needed
    // here too, and only the way the error arises differs from RequiredPicture.
    return LoadPicture(node.Text(key, ""), node.PathOf(key));
}

QImage Skin::RequiredPicture(const SkinNode& node, std::string_view key) const {
    return LoadPicture(node.RequiredText(key), node.PathOf(key));
}

QImage Skin::LoadPicture(const std::string& name, const std::string& member) const {
    if (name.empty()) {
        throw SkinError(member + ": the picture name is empty");
    }
    // The name is appended to the skin folder as it stands, so it may reach into subfolders.
    const std::string path = Folder + name;
    // Read even when the double-size file will be used, because it is the measure for that file's
    // size. A skin therefore cannot ship the double-size file alone.
    QImage picture = ReadPicture(path, member);
    // Any ratio above 1, such as 1.25, already prefers the double-size picture.
    if (deviceRatio_ <= 1) {
        return picture;
    }
    const std::string doublePath = DoubleSizePath(path);
    std::error_code error;
    // Only a missing file falls back to the plain picture; one that exists but cannot be read
    // throws in ReadPicture.
    if (!std::filesystem::exists(doublePath, error)) {
        return picture;
    }
    QImage doubled = ReadPicture(doublePath, member);
    // Both sizes are in pixels, so a 30x20 picture needs a partner of exactly 60x40; 60x41 is
    // refused.
    if (doubled.size() != picture.size() * kDoubleRatio) {
        throw SkinError(member + ": picture \"" + doublePath + "\" is " + SizeText(doubled.size()) +
                            ", not twice the " + SizeText(picture.size()) + " of \"" + path + "\"",
                        doublePath);
    }
    // Makes painting treat the 60x40 pixels as 30x20 units, so the picture keeps its place in the
    // layout and only gains detail.
    doubled.setDevicePixelRatio(kDoubleRatio);
    return doubled;
}

} // namespace pellmara
