#include "look/icons.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <utility>

namespace quarrix::Icons {
namespace {

struct Entry {
    std::string_view symbol;
    char16_t glyph;
};

// Sorted by symbol name; the Material name of each glyph stands beside it.
constexpr Entry entries[] = {
    {"arrow.counterclockwise", 0xe5d5},  // refresh
    {"arrow.down.right.and.arrow.up.left", 0xf1cf},  // close_fullscreen
    {"arrow.right", 0xe5c8},  // arrow_forward
    {"arrow.triangle.2.circlepath", 0xe627},  // sync
    {"arrow.triangle.2.circlepath.camera", 0xe41f},  // switch_video
    {"arrow.up.forward", 0xf1e1},  // north_east
    {"arrow.up.left.and.arrow.down.right", 0xf1ce},  // open_in_full
    {"arrow.uturn.backward", 0xe166},  // undo
    {"arrow.uturn.forward", 0xe15a},  // redo
    {"bolt.fill", 0xea0b},  // bolt
    {"character.cursor.ibeam", 0xe262},  // text_fields
    {"chart.bar.doc.horizontal", 0xef3e},  // analytics
    {"checkmark", 0xe5ca},  // check
    {"checkmark.circle", 0xe92d},  // check_circle_outline
    {"checkmark.circle.fill", 0xe86c},  // check_circle
    {"checkmark.seal", 0xef76},  // verified
    {"checkmark.seal.fill", 0xef76},  // verified
    {"chevron.down", 0xe5cf},  // expand_more
    {"chevron.left", 0xe5cb},  // chevron_left
    {"chevron.left.forwardslash.chevron.right", 0xe86f},  // code
    {"chevron.right", 0xe5cc},  // chevron_right
    {"chevron.up", 0xe5ce},  // expand_less
    {"chevron.up.chevron.down", 0xe5d7},  // unfold_more
    {"circle", 0xe836},  // radio_button_unchecked
    {"circle.fill", 0xef4a},  // circle
    {"circle.lefthalf.filled", 0xeb37},  // contrast
    {"clock.arrow.circlepath", 0xe889},  // history
    {"contextualmenu.and.cursorarrow", 0xe9bd},  // menu_open
    {"cursorarrow", 0xe569},  // near_me
    {"doc.badge.plus", 0xe89c},  // note_add
    {"doc.fill", 0xef42},  // article
    {"doc.on.doc", 0xe173},  // file_copy
    {"doc.on.doc.fill", 0xe173},  // file_copy
    {"doc.plaintext", 0xe873},  // description
    {"doc.plaintext.fill", 0xe873},  // description
    {"doc.richtext", 0xe415},  // picture_as_pdf
    {"doc.text.magnifyingglass", 0xe880},  // find_in_page
    {"doc.zipper", 0xeb2c},  // folder_zip
    {"ellipsis", 0xe5d3},  // more_horiz
    {"eraser", 0xe14a},  // backspace
    {"exclamationmark", 0xe645},  // priority_high
    {"exclamationmark.circle.fill", 0xe000},  // error
    {"exclamationmark.shield", 0xf014},  // gpp_maybe
    {"exclamationmark.triangle", 0xf083},  // warning_amber
    {"exclamationmark.triangle.fill", 0xe002},  // warning
    {"face.smiling", 0xe813},  // sentiment_satisfied
    {"film", 0xe02c},  // movie
    {"film.fill", 0xe02c},  // movie
    {"film.stack", 0xe04a},  // video_library
    {"folder", 0xe2c8},  // folder_open
    {"folder.fill", 0xe2c7},  // folder
    {"gauge.with.dots.needle.67percent", 0xe9e4},  // speed
    {"gearshape.fill", 0xe8b8},  // settings
    {"highlighter", 0xe25f},  // highlight
    {"info.circle", 0xe88e},  // info
    {"keyboard.fill", 0xe312},  // keyboard
    {"list.bullet.rectangle.portrait", 0xe0ee},  // list_alt
    {"location.slash", 0xe0c7},  // location_off
    {"lock", 0xe897},  // lock
    {"lock.doc", 0xe897},  // lock
    {"lock.shield", 0xef3d},  // admin_panel_settings
    {"macwindow", 0xe069},  // web_asset
    {"magnifyingglass", 0xe8b6},  // search
    {"minus.circle.fill", 0xe15c},  // remove_circle
    {"music.note", 0xe405},  // music_note
    {"music.note.tv", 0xe063},  // music_video
    {"paintpalette.fill", 0xe40a},  // palette
    {"pause.circle", 0xe036},  // pause_circle_outline
    {"pause.fill", 0xe034},  // pause
    {"pencil.and.scribble", 0xe746},  // draw
    {"pencil.tip", 0xe3c9},  // edit
    {"person.and.background.dotted", 0xe416},  // portrait
    {"photo.fill", 0xe3f4},  // image
    {"photo.on.rectangle.angled", 0xe3b6},  // collections
    {"play.fill", 0xe037},  // play_arrow
    {"play.rectangle.on.rectangle", 0xe41b},  // slideshow
    {"plus", 0xe145},  // add
    {"power", 0xe8ac},  // power_settings_new
    {"rectangle", 0xe3c6},  // crop_square
    {"rectangle.portrait.rotate", 0xe1c1},  // screen_rotation
    {"return", 0xe31b},  // keyboard_return
    {"rotate.left", 0xe419},  // rotate_left
    {"rotate.right", 0xe41a},  // rotate_right
    {"scissors", 0xe14e},  // content_cut
    {"scribble", 0xe155},  // gesture
    {"shippingbox", 0xe1a1},  // inventory_2
    {"signature", 0xe155},  // gesture
    {"slider.horizontal.3", 0xe429},  // tune
    {"sparkles", 0xe65f},  // auto_awesome
    {"square.and.arrow.down", 0xf090},  // download
    {"square.and.arrow.up.on.square", 0xe6b8},  // ios_share
    {"square.and.pencil", 0xe745},  // edit_note
    {"square.grid.2x2.fill", 0xe9b0},  // grid_view
    {"stop.circle.fill", 0xef71},  // stop_circle
    {"stop.fill", 0xe047},  // stop
    {"strikethrough", 0xe246},  // format_strikethrough
    {"swatchpalette.fill", 0xe40a},  // palette
    {"text.badge.plus", 0xea20},  // post_add
    {"text.viewfinder", 0xe5fa},  // document_scanner
    {"textformat", 0xe165},  // text_format
    {"trash", 0xe872},  // delete
    {"underline", 0xe249},  // format_underlined
    {"waveform", 0xe1b8},  // graphic_eq
    {"xmark", 0xe5cd},  // close
    {"xmark.circle.fill", 0xe5c9},  // cancel
    {"xmark.octagon.fill", 0xe160},  // report
};

constexpr bool sortedByName() {
    for (std::size_t index = 1; index < std::size(entries); ++index)
        if (!(entries[index - 1].symbol < entries[index].symbol)) return false;
    return true;
}
static_assert(sortedByName(), "keep the symbol table sorted, the lookup is a binary search");

// Material glyphs fill about 20 of their 24-unit em square; a symbol set in text of the same
// point size reads about a fifth larger, so the glyph is drawn that much bigger to match.
constexpr qreal glyphScale = 1.2;

// The symbol font. Debian's TrueType file is read directly: besides it the package installs WOFF
// and WOFF2 copies of the same family, and the font matcher may pick the WOFF2 one, which
// FreeType must decompress before the first symbol shows. A system with only the family
// installed elsewhere gets it through the font matcher.
const QRawFont& symbolFont() {
    static const QRawFont font = [] {
        QRawFont file(QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
                      24, QFont::PreferNoHinting);
        if (file.isValid()) return file;
        if (!QFontDatabase::hasFamily(QStringLiteral("Material Icons"))) return QRawFont();
        QFont installed(QStringLiteral("Material Icons"));
        installed.setHintingPreference(QFont::PreferNoHinting);
        return QRawFont::fromFont(installed);
    }();
    return font;
}

// A glyph's outline at one pixel size, with the metrics that centre it. A window draws the same
// few dozen symbols at a handful of sizes over and over, so each is laid out once.
struct Outline {
    QPainterPath path;
    qreal advance, ascent, descent;
};

const Outline& outlineOf(char16_t code, int pixelSize) {
    static QHash<std::pair<char16_t, int>, Outline> outlines;
    auto found = outlines.find({code, pixelSize});
    if (found != outlines.end()) return *found;
    QRawFont font = symbolFont();
    font.setPixelSize(pixelSize);
    const QList<quint32> indexes = font.glyphIndexesForString(QString(QChar(code)));
    Outline outline{QPainterPath(), 0, font.ascent(), font.descent()};
    if (!indexes.isEmpty()) {
        outline.path = font.pathForGlyph(indexes.first());
        const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
        if (!advances.isEmpty()) outline.advance = advances.first().x();
    }
    return *outlines.insert({code, pixelSize}, outline);
}

}  // namespace

std::optional<char16_t> glyph(std::string_view symbol) {
    const auto* found = std::lower_bound(std::begin(entries), std::end(entries), symbol,
                                         [](const Entry& entry, std::string_view name) { return entry.symbol < name; });
    if (found == std::end(entries) || found->symbol != symbol) return std::nullopt;
    return found->glyph;
}

bool has(std::string_view symbol) { return glyph(symbol).has_value(); }

std::vector<std::string_view> symbols() {
    std::vector<std::string_view> names;
    for (const Entry& entry : entries) names.push_back(entry.symbol);
    return names;
}

bool fontAvailable() { return symbolFont().isValid(); }

void paint(QPainter& painter, const QRectF& box, std::string_view symbol, const QBrush& brush, qreal pointSize) {
    const auto code = glyph(symbol);
    if (!code || !fontAvailable()) return;
    const Outline& outline = outlineOf(*code, qMax(1, qRound(pointSize * glyphScale)));
    // Centre the em square, not the ink: the glyphs are drawn with their optical padding.
    const QPointF origin(box.center().x() - outline.advance / 2, box.center().y() + (outline.ascent - outline.descent) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(outline.path.translated(origin));
    painter.restore();
}

}  // namespace quarrix::Icons
