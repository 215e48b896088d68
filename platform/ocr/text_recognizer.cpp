#include "platform/ocr/text_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "platform/ocr/ocr_failure.h"
#include "platform/ocr/recognition_languages.h"

namespace quarrix::ocr {

namespace {

// Tesseract writes warnings ("Estimating resolution as …") straight to stderr, which would land
// in the command-line report; this parameter sends them nowhere.
const std::vector<std::string> quietNames = {"debug_file"};
const std::vector<std::string> quietValues = {"/dev/null"};

int initialise(tesseract::TessBaseAPI& api, const std::string& languages) {
    return api.Init(nullptr, languages.c_str(), tesseract::OEM_DEFAULT, nullptr, 0, &quietNames, &quietValues,
                    false);
}

// What this machine's Tesseract offers, read once per process: the "+"-joined languages to load
// (the installed data files are only known to an initialised instance, so a probe instance reads
// them) and the glyphless font beside the data files.
struct Installation {
    std::string languages;
    std::string glyphlessFont;
};

const Installation& installation() {
    static const Installation found = [] {
        Installation result;
        tesseract::TessBaseAPI probe;
        if (initialise(probe, "eng") != 0) return result;
        std::vector<std::string> available;
        probe.GetAvailableLanguagesAsVector(&available);
        for (const auto& code : languagesFor(userLocaleNames(), {available.begin(), available.end()}))
            result.languages += (result.languages.empty() ? "" : "+") + code;
        if (const char* folder = probe.GetDatapath()) {
            std::ifstream in(std::filesystem::path(folder) / "pdf.ttf", std::ios::binary);
            result.glyphlessFont.assign(std::istreambuf_iterator<char>(in), {});
        }
        return result;
    }();
    return found;
}

// Tesseract runs parts of each recognition as OpenMP teams of four threads that spin while they
// wait. Beside other busy processes, or beside the job's other workers (each recognising its own
// file on its own engine), those teams oversubscribe the cores and a page can take ten times as
// long. Parallel work comes from files and pages on separate workers instead, so each engine
// recognises on its own thread alone. A limit the user set in the environment (OMP_THREAD_LIMIT,
// OMP_NUM_THREADS) is left to OpenMP. OpenMP keeps this setting per thread, so every thread that
// recognises sets it for itself.
void keepRecognitionOnItsThread() {
    static const bool isSetByUser = std::getenv("OMP_THREAD_LIMIT") || std::getenv("OMP_NUM_THREADS");
    if (!isSetByUser) omp_set_max_active_levels(0);
}

template <typename T>
struct DeleteArray {
    void operator()(T* pointer) const { delete[] pointer; }
};
using TesseractText = std::unique_ptr<char, DeleteArray<char>>;

std::string takeText(char* text) {
    TesseractText owner(text);
    std::string value = owner ? owner.get() : "";
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' '))
        value.pop_back();
    return value;
}

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// Tesseract reads grey, RGB and RGBA, but takes an alpha channel as colour: dark text on a
// transparent background would vanish. Such pictures are laid on white first.
std::vector<std::uint8_t> flattenOnWhite(const PixelView& picture, int& channelsOut) {
    const int colourChannels = picture.channels - 1;
    channelsOut = colourChannels;
    std::vector<std::uint8_t> flat(static_cast<std::size_t>(picture.width) * picture.height * colourChannels);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.pixels + y * picture.bytesPerRow;
        std::uint8_t* out = flat.data() + static_cast<std::size_t>(y) * picture.width * colourChannels;
        for (int x = 0; x < picture.width; ++x, in += picture.channels, out += colourChannels) {
            const unsigned alpha = in[colourChannels];
            for (int c = 0; c < colourChannels; ++c)
                out[c] = static_cast<std::uint8_t>((in[c] * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return flat;
}

}  // namespace

struct TextRecognizer::Engine {
    tesseract::TessBaseAPI api;
};

TextRecognizer& TextRecognizer::forThisThread() {
    thread_local std::unique_ptr<TextRecognizer> recognizer;
    if (!recognizer) recognizer.reset(new TextRecognizer());
    return *recognizer;
}

TextRecognizer::TextRecognizer() : m_engine(std::make_unique<Engine>()), m_languages(installation().languages) {
    if (m_languages.empty() || initialise(m_engine->api, m_languages) != 0)
        throw OcrFailure(OcrFailure::Kind::Unavailable,
                         "No text-recognition language data is installed (install tesseract-ocr-eng).");
    m_engine->api.SetPageSegMode(tesseract::PSM_AUTO);
}

TextRecognizer::~TextRecognizer() {
    m_engine->api.End();
}

std::vector<RecognizedLine> TextRecognizer::recognize(const PixelView& picture, int dotsPerInch) {
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || picture.channels < 1 ||
        picture.channels > 4 || picture.bytesPerRow < static_cast<std::size_t>(picture.width) * picture.channels)
        throw OcrFailure(OcrFailure::Kind::Failed, "The picture has no pixels to recognise.");
    keepRecognitionOnItsThread();

    auto& api = m_engine->api;
    std::vector<std::uint8_t> flattened;
    if (picture.channels == 2 || picture.channels == 4) {
        int channels = 0;
        flattened = flattenOnWhite(picture, channels);
        api.SetImage(flattened.data(), picture.width, picture.height, channels, picture.width * channels);
    } else {
        api.SetImage(picture.pixels, picture.width, picture.height, picture.channels,
                     static_cast<int>(picture.bytesPerRow));
    }
    if (dotsPerInch > 0) api.SetSourceResolution(dotsPerInch);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw OcrFailure(OcrFailure::Kind::Failed, "Text recognition failed.");
    }

    std::vector<RecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    bool isLineKept = false;
    while (it && !it->Empty(tesseract::RIL_BLOCK)) {
        if (it->Empty(tesseract::RIL_WORD)) {
            it->Next(tesseract::RIL_WORD);
            continue;
        }
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            RecognizedLine line;
            line.text = takeText(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            it->BoundingBox(tesseract::RIL_TEXTLINE, &line.box.left, &line.box.top, &line.box.right,
                            &line.box.bottom);
            isLineKept = !isBlank(line.text);
            if (isLineKept) lines.push_back(std::move(line));
        }
        if (isLineKept) {
            RecognizedWord word;
            word.text = takeText(it->GetUTF8Text(tesseract::RIL_WORD));
            it->BoundingBox(tesseract::RIL_WORD, &word.box.left, &word.box.top, &word.box.right, &word.box.bottom);
            int x1 = word.box.left, y1 = word.box.bottom, x2 = word.box.right, y2 = word.box.bottom;
            it->Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2);
            word.baselineStartX = x1;
            word.baselineStartY = y1;
            word.baselineEndX = x2;
            word.baselineEndY = y2;
            if (!isBlank(word.text)) lines.back().words.push_back(std::move(word));
        }
        it->Next(tesseract::RIL_WORD);
    }
    it.reset();
    // Drop the picture and results now: the engine outlives this call, the pixels may not.
    api.Clear();
    return lines;
}

int recognitionDpi(double pageWidthPoints, double pageHeightPoints, int wantedDpi) {
    const double squareInches = std::max(pageWidthPoints, 1.0) * std::max(pageHeightPoints, 1.0) / (72.0 * 72.0);
    const double fitting = std::sqrt(static_cast<double>(maxRecognitionPixels) / squareInches);
    return std::max(1, std::min(wantedDpi, static_cast<int>(fitting)));
}

std::string glyphlessFontData() { return installation().glyphlessFont; }

}  // namespace quarrix::ocr
