// The picture every job notification carries: a rounded 600×600 card with a progress ring
// around the tool's symbol, or a finished job's preview, and a status badge in the top right
// corner. Drawn with QPainter on a QImage (no display needed) and written as a PNG into the
// private artwork folder, because notification servers read pictures from files.
#pragma once

#include "catalog/tool.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace quarrix {

namespace NotificationArt {

enum class Status { Running, Paused, Done, Problem, Stopped };

// The theme colours the card is drawn with.
struct Colours {
    QColor pink;    // highlight
    QColor sky;     // cool
    QColor violet;  // second accent
    QColor purple;  // accent
    // The live palette's, in its light variant: the card is always drawn light.
    static Colours live();
};

inline constexpr int side = 600;
inline constexpr int previewLimit = 480;    // longer side of the decoded preview
inline constexpr int previewSearchLimit = 20;
// Light compression: the files live for seconds, and encoding harder costs more than the drawing.
inline constexpr int pngQuality = 85;

// The first image among the first 20 outputs; a folder among them is searched one level deep.
// GIFs, PDFs and other kinds are never previewed.
std::optional<std::filesystem::path> previewCandidate(const std::vector<std::filesystem::path>& outputs);

// The preview decoded upright, at most 480 pixels on its longer side; a null image when it
// cannot be read.
QImage thumbnail(const std::filesystem::path& file);

QImage render(Tool tool, Status status, double progress, const QImage& preview = {},
              const Colours& colours = Colours::live());

// Renders and writes a new PNG into the artwork folder; nothing when either fails.
std::optional<QString> file(Tool tool, Status status, double progress,
                            const std::optional<std::filesystem::path>& preview = std::nullopt,
                            const Colours& colours = Colours::live());

}  // namespace NotificationArt

}  // namespace quarrix
