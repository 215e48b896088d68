// Symbols by name. The program names its pictures with symbol names ("scissors", "film.stack",
// "checkmark.circle.fill"); this map turns each into a glyph of the Material Icons font that
// Debian ships, drawn as a path so it takes any brush (a tint, a gradient). Every window, the
// notification artwork and the file-manager extension draw their symbols through it.
#pragma once

#include <QBrush>
#include <QFont>
#include <QRectF>

#include <optional>
#include <vector>
#include <string_view>

class QPainter;

namespace quarrix::Icons {

// The glyph for a symbol name, or none when the map doesn't know the name.
std::optional<char16_t> glyph(std::string_view symbol);
bool has(std::string_view symbol);
// Every symbol name the map knows, for tests and the gallery.
std::vector<std::string_view> symbols();
// True when the icon font could be found; without it symbols draw nothing.
bool fontAvailable();

// Draws the symbol centred in box, at the visual size of a symbol set in text of pointSize
// (design pixels). An unknown name draws nothing.
void paint(QPainter& painter, const QRectF& box, std::string_view symbol, const QBrush& brush, qreal pointSize);

}  // namespace quarrix::Icons
