// On-device text recognition of one decoded picture, over Tesseract 5.
//
// A TextRecognizer holds one Tesseract instance with its language data loaded. Each worker
// thread gets its own through forThisThread(): made on first use, kept for as long as the thread
// lives (so a job's worker loads the language data once, not per file), and never reachable from
// another thread, since a Tesseract instance is not safe to share. Recognition runs synchronously
// on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarrix::ocr {

// 8-bit pixels, rows top to bottom: 1 channel (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA).
// Transparent parts are read as if laid on white, as a viewer shows them.
struct PixelView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::size_t bytesPerRow = 0;
};

// In pixels of the picture, origin top left, right and bottom exclusive.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct RecognizedWord {
    std::string text;  // UTF-8
    PixelBox box;
    // The baseline under the word, from its left end to its right end (pixels).
    double baselineStartX = 0, baselineStartY = 0, baselineEndX = 0, baselineEndY = 0;
};

struct RecognizedLine {
    std::string text;  // UTF-8, no line feed
    PixelBox box;
    std::vector<RecognizedWord> words;
};

class TextRecognizer {
public:
    // The calling thread's recogniser. Throws OcrFailure (Unavailable) when no language data
    // can be loaded; the next call tries again.
    static TextRecognizer& forThisThread();

    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // The lines of the picture in Tesseract's reading order (blocks, then lines within them).
    // Lines without any text are left out. dotsPerInch is the picture's resolution when it is
    // known (a rendered page), 0 to let Tesseract estimate it from the text. Throws OcrFailure.
    std::vector<RecognizedLine> recognize(const PixelView& picture, int dotsPerInch = 0);

    // The languages this recogniser reads, as Tesseract names them ("deu+eng").
    const std::string& languages() const { return m_languages; }

private:
    TextRecognizer();
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    std::string m_languages;
};

// Pages are drawn for recognition at the wanted resolution, lowered for very large pages so that
// a drawn page never passes this many pixels (a poster at 200 dpi would take gigabytes and
// minutes, and small print on it is large anyway).
inline constexpr std::int64_t maxRecognitionPixels = 50'000'000;
int recognitionDpi(double pageWidthPoints, double pageHeightPoints, int wantedDpi);

// The glyphless TrueType font Tesseract ships for invisible text layers (a few hundred bytes),
// or empty when it is not installed.
std::string glyphlessFontData();

}  // namespace quarrix::ocr
