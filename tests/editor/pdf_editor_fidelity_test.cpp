// What a saved copy holds, checked the way a reader of the copy would see it: for every editing
// operation and documents of several makes, the copy passes qpdf's check, every word outside the
// white-outs is still where it was (and none under them is left), and the page looks the same
// outside what the edit drew.
#include "editor_fixtures.h"
#include "support/mini_pdf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>

namespace quarrix::testing {
namespace {

using editor::Mode;
using editor::PageRef;
using editor::PdfEditor;

// ---- Fixtures: page 1 holds six lines of 12 pt text, 14 points apart; page 2 a line of its own.

const std::vector<std::string> bodyLines = {"Line one alpha", "Line two bravo",  "Line three charlie",
                                            "Line four delta", "Line five echo", "Line six foxtrot"};
constexpr double firstBaseline = 700;
constexpr double lineStep = 14;
// Line four (baseline 658) and nothing of its neighbours.
const pdf::Rect lineFour{60, 655, 300, 14};

std::string streamObject(const std::string& data, const std::string& extra = {}) {
    return "<< " + extra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string bodyText(const std::string& renderMode = "") {
    std::string text = "BT /F1 12 Tf " + renderMode + " 72 " + std::to_string(static_cast<int>(firstBaseline)) +
                       " Td " + std::to_string(static_cast<int>(lineStep)) + " TL\n";
    for (const std::string& line : bodyLines) text += "(" + line + ") Tj T*\n";
    return text + "ET\n";
}

// Helvetica as a reader supplies it: no /Widths, no descriptor, not embedded.
const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const std::string secondPage = "BT /F1 12 Tf 72 700 Td (Second page stays) Tj ET";

// Catalog, page tree, the two pages (3, 4), their contents (5, 6), the font (7), then `extra`.
std::string twoPagePdf(const std::string& firstContent, const std::string& firstResources,
                       const std::vector<std::string>& extra = {}, const std::string& secondContent = secondPage,
                       const std::string& secondResources = "/Font << /F1 7 0 R >>") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + firstResources +
            " >> /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + secondResources +
            " >> /Contents 6 0 R >>",
        streamObject(firstContent),
        streamObject(secondContent),
        helvetica,
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    return pdfFromObjects(objects);
}

std::string plainHelveticaPdf() { return twoPagePdf(bodyText(), "/Font << /F1 7 0 R >>"); }

// Each line a text object of its own, placed from the origin, as TeX writes its pages: a
// white-out that takes one whole must leave the next where it was.
std::string textObjectPerLinePdf() {
    std::string text;
    for (size_t line = 0; line < bodyLines.size(); ++line)
        text += "BT /F1 12 Tf 72 " + std::to_string(firstBaseline - lineStep * static_cast<double>(line)) + " Td [(" +
                bodyLines[line] + ")] TJ ET\n";
    return twoPagePdf(text, "/Font << /F1 7 0 R >>");
}

// The body sits in one form XObject, under a heading drawn by the page itself.
std::string formBodyPdf() {
    return twoPagePdf("BT /F1 16 Tf 72 740 Td (Heading title) Tj ET\nq /Body Do Q\n",
                      "/Font << /F1 7 0 R >> /XObject << /Body 8 0 R >>",
                      {streamObject(bodyText(), "/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                                "/Resources << /Font << /F1 7 0 R >> >>")},
                      "q /Heading Do Q\n", "/XObject << /Heading 9 0 R >>");
}

// A scan: a grey picture of the page (dark bars where the lines are, 4 points to a pixel) under
// an invisible text layer.
std::string scannedPdf() {
    const int width = 153, height = 198;
    std::string pixels(static_cast<size_t>(width) * height, '\xff');
    for (size_t line = 0; line < bodyLines.size(); ++line) {
        const double baseline = firstBaseline - lineStep * static_cast<double>(line);
        const int top = static_cast<int>((792 - baseline - 8) / 4), bottom = static_cast<int>((792 - baseline) / 4);
        const int right = static_cast<int>((72 + 7.0 * static_cast<double>(bodyLines[line].size())) / 4);
        for (int y = top; y < bottom; ++y)
            for (int x = 18; x < right; ++x) pixels[static_cast<size_t>(y) * width + x] = '\x20';
    }
    return twoPagePdf("q 612 0 0 792 0 0 cm /Scan Do Q\n" + bodyText("3 Tr"),
                      "/Font << /F1 7 0 R >> /XObject << /Scan 8 0 R >>",
                      {streamObject(pixels, "/Type /XObject /Subtype /Image /Width 153 /Height 198 "
                                            "/ColorSpace /DeviceGray /BitsPerComponent 8")});
}

// A tagged document with layers, an attached file, scripts, an opening action, article threads
// and the other document-level entries a copy keeps. Page 1 sets the body lines as paragraphs
// with marked content 0…5, a layer shown by default ("Layer shown") and one hidden by default (a
// red "DRAFT SECRET"), and holds a tagged web link; page 2 is paragraph 6, marked content 0.
std::string layeredTaggedPdf() {
    std::string body = "BT /F1 12 Tf 72 " + std::to_string(static_cast<int>(firstBaseline)) + " Td " +
                       std::to_string(static_cast<int>(lineStep)) + " TL\n";
    for (size_t line = 0; line < bodyLines.size(); ++line)
        body += "/P << /MCID " + std::to_string(line) + " >> BDC (" + bodyLines[line] + ") Tj EMC T*\n";
    body += "ET\n/OC /oc1 BDC BT /F1 12 Tf 72 420 Td (Layer shown) Tj ET EMC\n"
            "/OC /oc2 BDC BT 1 0 0 rg /F1 20 Tf 72 450 Td (DRAFT SECRET) Tj ET EMC\n";
    const auto page = [](int contents, int structParents, int bead, const std::string& extra) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> "
               "/Properties << /oc1 8 0 R /oc2 9 0 R >> >> /Contents " + std::to_string(contents) +
               " 0 R /StructParents " + std::to_string(structParents) + " /B [" + std::to_string(bead) +
               " 0 R] /Group << /S /Transparency /CS /DeviceRGB >> /Tabs /S " + extra + " >>";
    };
    const auto paragraph = [](int page, int id) {
        return "<< /Type /StructElem /S /P /P 20 0 R /Pg " + std::to_string(page) + " 0 R /K " + std::to_string(id) + " >>";
    };
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Version /1.7 /Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 3 >> >> "
        "/OCProperties << /OCGs [8 0 R 9 0 R] /D << /Name (Layers) /ON [8 0 R] /OFF [9 0 R] /Order [8 0 R 9 0 R] >> >> "
        "/Names << /EmbeddedFiles << /Names [(notes.txt) 10 0 R] >> /JavaScript << /Names [(greeting) 12 0 R] >> >> "
        "/OpenAction [4 0 R /Fit] /AA << /WC 13 0 R >> /StructTreeRoot 14 0 R /MarkInfo << /Marked true >> "
        "/Lang (en-US) /AF [10 0 R] /Threads [15 0 R] /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX "
        "/OutputConditionIdentifier (CGATS TR 001) /Info (US Web Coated) >>] >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        page(5, 0, 16, "/Annots [19 0 R]"),
        page(6, 1, 17, ""),
        streamObject(body),
        streamObject("/P << /MCID 0 >> BDC " + secondPage + " EMC"),
        helvetica,
        "<< /Type /OCG /Name (Visible notes) >>",
        "<< /Type /OCG /Name (Hidden draft) >>",
        "<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /AFRelationship /Supplement /EF << /F 11 0 R >> >>",
        streamObject("Attached notes\n", "/Type /EmbeddedFile"),
        "<< /S /JavaScript /JS (app.alert\\(\"Welcome\"\\);) >>",
        "<< /S /JavaScript /JS (app.alert\\(\"Bye\"\\);) >>",
        "<< /Type /StructTreeRoot /K [20 0 R] /ParentTree 18 0 R /ParentTreeNextKey 3 >>",
        "<< /Type /Thread /F 16 0 R /I << /Title (Story) >> >>",
        "<< /Type /Bead /T 15 0 R /N 17 0 R /V 17 0 R /P 3 0 R /R [72 600 540 720] >>",
        "<< /Type /Bead /T 15 0 R /N 16 0 R /V 16 0 R /P 4 0 R /R [72 600 540 720] >>",
        "<< /Nums [0 [21 0 R 22 0 R 23 0 R 24 0 R 25 0 R 26 0 R] 1 [27 0 R] 2 28 0 R] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 380 200 400] /Border [0 0 0] /StructParent 2 "
        "/A << /S /URI /URI (https://example.org/) >> >>",
        "<< /Type /StructElem /S /Document /P 14 0 R /K [21 0 R 22 0 R 23 0 R 24 0 R 25 0 R 26 0 R 27 0 R 28 0 R] >>",
    };
    for (int id = 0; id < 6; ++id) objects.push_back(paragraph(3, id));
    objects.push_back(paragraph(4, 0));
    objects.push_back("<< /Type /StructElem /S /Link /P 20 0 R /Pg 3 0 R /K << /Type /OBJR /Obj 19 0 R >> >>");
    return pdfFromObjects(objects);
}

struct Effect;

struct Fixture {
    const char* name;
    std::function<void(const std::filesystem::path&)> write;
    // What else a copy must hold of the source, beyond its words and looks: for a copy that shows
    // the effect's pages, where a flattened white-out removed line four or not.
    std::function<void(const std::filesystem::path& copy, const Effect& effect, bool isLineFourRemoved,
                       const std::string& context)>
        keeps = {};
};

void checkLayeredCopy(const std::filesystem::path& copy, const Effect& effect, bool isLineFourRemoved,
                      const std::string& context);

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = {
        {"Helvetica without widths", [](const auto& file) { writeText(file, plainHelveticaPdf()); }},
        {"body in a form", [](const auto& file) { writeText(file, formBodyPdf()); }},
        {"a text object for each line", [](const auto& file) { writeText(file, textObjectPerLinePdf()); }},
        // Cairo embeds a subset of the face it draws with (a CFF font with a ToUnicode map).
        {"embedded subset font",
         [](const auto& file) {
             const auto plain = file.parent_path() / "plain source.pdf";
             writeText(plain, plainHelveticaPdf());
             commandOutput("pdftocairo -pdf " + quoted(plain) + " " + quoted(file));
         }},
        {"scan with a text layer", [](const auto& file) { writeText(file, scannedPdf()); }},
        {"tagged, with a hidden layer, an attachment and scripts",
         [](const auto& file) { writeText(file, layeredTaggedPdf()); }, checkLayeredCopy},
    };
    return all;
}

// ---- What a reader sees

struct Word {
    std::string text;
    pdf::Rect box;  // page space
    pdf::Point centre() const { return {box.x + box.width / 2, box.y + box.height / 2}; }
};

std::vector<Word> wordsOf(const std::filesystem::path& file, int page) {
    const std::string xml = commandOutput("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                          " " + quoted(file) + " - 2>/dev/null");
    static const std::regex pattern(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto match = std::sregex_iterator(xml.begin(), xml.end(), pattern); match != std::sregex_iterator(); ++match) {
        const double x0 = std::stod((*match)[1]), y0 = std::stod((*match)[2]);
        const double x1 = std::stod((*match)[3]), y1 = std::stod((*match)[4]);
        words.push_back({(*match)[5], {x0, 792 - y1, x1 - x0, y1 - y0}});
    }
    return words;
}

bool contains(const pdf::Rect& rect, pdf::Point point) {
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y && point.y <= rect.y + rect.height;
}

bool overlaps(const pdf::Rect& a, const pdf::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool hasWordNear(const std::vector<Word>& words, const Word& wanted) {
    for (const Word& word : words)
        if (word.text == wanted.text && std::abs(word.centre().x - wanted.centre().x) < 2 &&
            std::abs(word.centre().y - wanted.centre().y) < 2)
            return true;
    return false;
}

GreyPicture render(const std::filesystem::path& file, int page, const std::filesystem::path& prefix) {
    commandOutput("pdftoppm -r 72 -gray -f " + std::to_string(page) + " -l " + std::to_string(page) +
                  " -singlefile " + quoted(file) + " " + quoted(prefix) + " 2>/dev/null");
    return readPgm(prefix.string() + ".pgm");
}

// The picture turned a quarter clockwise, as a page with /Rotate 90 shows.
GreyPicture turnedClockwise(const GreyPicture& picture) {
    GreyPicture turned{picture.height, picture.width, std::vector<std::uint8_t>(picture.pixels.size())};
    for (int y = 0; y < turned.height; ++y)
        for (int x = 0; x < turned.width; ++x)
            turned.pixels[static_cast<size_t>(y) * turned.width + x] =
                picture.pixels[static_cast<size_t>(picture.height - 1 - x) * picture.width + y];
    return turned;
}

// The picture with every pixel the mean of its 3 × 3 neighbourhood: what is left of a difference
// once anti-aliasing is evened out (glyphs drawn turned are hinted a little differently), while a
// lost stroke of a glyph still differs by a third of full scale or more.
std::vector<double> smoothed(const GreyPicture& picture) {
    std::vector<double> result(picture.pixels.size());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            double sum = 0;
            int count = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(picture.height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(picture.width - 1, x + 1); ++nx, ++count)
                    sum += picture.pixels[static_cast<size_t>(ny) * picture.width + nx];
            result[static_cast<size_t>(y) * picture.width + x] = sum / count;
        }
    }
    return result;
}

// Pixels that differ by more than anti-aliasing does, outside `drawn` (page space of an unturned
// Letter page, widened by two pixels). Glyphs drawn turned differ more (up to a quarter of full
// scale after smoothing) yet less than a lost stroke of a 12 pt glyph does.
int differingPixels(const GreyPicture& before, const GreyPicture& after, const std::vector<pdf::Rect>& drawn,
                    bool isTurned = false) {
    const double tolerance = isTurned ? 80 : 48;
    if (before.width != after.width || before.height != after.height || before.pixels.empty()) return -1;
    const auto first = smoothed(before), second = smoothed(after);
    int count = 0;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            const pdf::Point point{x + 0.5, 792 - (y + 0.5)};
            bool skip = false;
            for (const pdf::Rect& rect : drawn)
                skip = skip || contains({rect.x - 2, rect.y - 2, rect.width + 4, rect.height + 4}, point);
            const size_t at = static_cast<size_t>(y) * before.width + x;
            if (!skip && std::abs(first[at] - second[at]) > tolerance) ++count;
        }
    }
    return count;
}

// ---- Operations

// What an operation did to the copy: which original page each copied page shows (and turned how),
// and where it drew on the first copied page.
struct Effect {
    std::vector<int> pages{1, 2};
    bool isFirstTurned = false;
};

void checkLayeredCopy(const std::filesystem::path& copy, const Effect& effect, bool isLineFourRemoved,
                      const std::string& context) {
    // The hidden layer stays hidden: its words are not drawn (the pictures compared show it too).
    EXPECT_EQ(pdfTextOf(copy).find("DRAFT"), std::string::npos) << context;
    const std::string objects = qdfText(copy);
    for (const std::string expected :
         {"/OCProperties", "(Hidden draft)", "/OFF", "/EmbeddedFiles", "/JavaScript", "Welcome", "/AA", "Bye",
          "/MarkInfo", "/Lang (en-US)", "/AF", "/OutputIntents", "/GTS_PDFX", "/Threads", "/Version /1.7",
          "/ExtensionLevel 3", "/Tabs /S", "/S /Transparency", "/StructParents"})
        EXPECT_NE(objects.find(expected), std::string::npos) << context << ": no " << expected;
    EXPECT_EQ(occurrences(objects, "/Type /Bead"), effect.pages.size()) << context;
    EXPECT_EQ(occurrences(objects, "/StructParents"), effect.pages.size()) << context;
    // The attached file, whole.
    EXPECT_NE(commandOutput("pdfdetach -list " + quoted(copy)).find("1 embedded files"), std::string::npos) << context;
    const auto attached = copy.parent_path() / "attached notes.txt";
    commandOutput("pdfdetach -save 1 -o " + quoted(attached) + " " + quoted(copy));
    EXPECT_EQ(readFile(attached), "Attached notes\n") << context;
    // Tagged, with what is left of the tagging on the pages kept, in their new places.
    EXPECT_TRUE(std::regex_search(commandOutput("pdfinfo " + quoted(copy)), std::regex("Tagged: +yes"))) << context;
    std::map<int, std::set<int>> expected;
    int links = 0, secondPage = 0;
    for (size_t index = 0; index < effect.pages.size(); ++index) {
        const int page = static_cast<int>(index) + 1;
        if (effect.pages[index] == 2) {
            expected[page] = {0};
            secondPage = page;
            continue;
        }
        expected[page] = {0, 1, 2, 3, 4, 5};
        if (isLineFourRemoved) expected[page].erase(3);
        ++links;
    }
    const Tagging tagging = taggingOf(copy);
    EXPECT_EQ(tagging.contentByPage, expected) << context;
    EXPECT_EQ(tagging.annotations, links) << context;
    EXPECT_EQ(tagging.openedPage, secondPage) << context;
}

struct Operation {
    const char* name;
    std::function<Effect(EditorFixture&, PdfEditor&)> apply;
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        {"white-out",
         [](EditorFixture&, PdfEditor& editor) {
             editor.setMode(Mode::WhiteOut);
             editor.addShape(lineFour, editor.pages()[0]);
             return Effect{};
         }},
        {"Edit Text",
         [](EditorFixture& fixture, PdfEditor& editor) {
             editor.setSelection(editor::TextSelection{{{editor.pages()[0], lineFour}}, "Line four delta"});
             fixture.dialogs.texts = {std::string("New words")};
             editor.editSelectedText();
             return Effect{};
         }},
        {"text box",
         [](EditorFixture&, PdfEditor& editor) {
             editor.addTextBox("Added note", {320, 760}, editor.pages()[0], 14, {0, 0, 1, 1});
             return Effect{};
         }},
        {"highlight",
         [](EditorFixture&, PdfEditor& editor) {
             editor.setSelection(editor::TextSelection{{{editor.pages()[0], lineFour}}, "Line four delta"});
             editor.markSelection(Mode::Highlight);
             return Effect{};
         }},
        {"ink",
         [](EditorFixture&, PdfEditor& editor) {
             editor.addInk({{400, 500}, {450, 540}, {500, 500}}, editor.pages()[0]);
             return Effect{};
         }},
        {"box",
         [](EditorFixture&, PdfEditor& editor) {
             editor.setMode(Mode::Rectangle);
             editor.addShape({380, 300, 120, 80}, editor.pages()[0]);
             return Effect{};
         }},
        {"signature",
         [](EditorFixture&, PdfEditor& editor) {
             const auto signature = editor::Signature::drawn({{{10, 60}, {40, 10}, {70, 60}, {100, 10}}});
             editor.chooseSignature(*signature);
             editor.placeSignature({450, 200}, editor.pages()[0]);
             return Effect{};
         }},
        {"rotate",
         [](EditorFixture&, PdfEditor& editor) {
             editor.rotate(editor.pages()[0], 90);
             return Effect{{1, 2}, true};
         }},
        {"delete",
         [](EditorFixture&, PdfEditor& editor) {
             editor.deletePage(editor.pages()[0]);
             return Effect{{2}};
         }},
        {"reorder",
         [](EditorFixture&, PdfEditor& editor) {
             editor.movePages({1}, 0);
             return Effect{{2, 1}};
         }},
    };
    return all;
}

// Where the editor drew on a page, and which of it are white-outs.
void marksOf(const PageRef& page, std::vector<pdf::Rect>& drawn, std::vector<pdf::Rect>& covers) {
    for (const auto& annotation : page->annotations) {
        const pdf::Mark& mark = annotation->mark;
        // Ink and signatures stroke up to half their line width outside their bounds.
        const double reach = mark.lineWidth / 2 + 1;
        drawn.push_back({mark.bounds.x - reach, mark.bounds.y - reach, mark.bounds.width + 2 * reach,
                         mark.bounds.height + 2 * reach});
        if (mark.removesCoveredContent) covers.push_back(mark.bounds);
    }
}

TEST(PdfEditorFidelity, EveryEditKeepsWhatItDidNotCoverAndRemovesWhatItCovered) {
    for (const Fixture& fixture : fixtures()) {
        TempFolder originals;
        const auto source = originals / "Source.pdf";
        fixture.write(source);
        ASSERT_TRUE(std::filesystem::exists(source)) << fixture.name;
        const std::vector<std::vector<Word>> originalWords = {wordsOf(source, 1), wordsOf(source, 2)};
        ASSERT_GE(originalWords[0].size(), 18u) << fixture.name;
        if (fixture.keeps) fixture.keeps(source, Effect{}, false, std::string(fixture.name) + ", the source itself");
        const std::vector<GreyPicture> originalPictures = {render(source, 1, originals / "page1"),
                                                           render(source, 2, originals / "page2")};
        for (const Operation& operation : operations()) {
            for (const bool flatten : {true, false}) {
                const std::string context = std::string(fixture.name) + ", " + operation.name +
                                            (flatten ? ", flattened" : ", not flattened");
                EditorFixture run;
                std::filesystem::copy_file(source, run.folder / "Source.pdf");
                PdfEditor& editor = run.open(run.folder / "Source.pdf");
                const Effect effect = operation.apply(run, editor);
                std::vector<pdf::Rect> drawn, covers;
                marksOf(editor.pages()[0], drawn, covers);
                editor.setFlatten(flatten);
                const auto copy = run.folder / "Copy.pdf";
                const std::string sourceBytes = readFile(run.folder / "Source.pdf");
                editor.saveCopy(copy);
                ASSERT_TRUE(run.dialogs.alerts.empty()) << context << ": " << run.dialogs.alerts[0].message;
                EXPECT_EQ(readFile(run.folder / "Source.pdf"), sourceBytes) << context << ": the source changed";
                EXPECT_EQ(std::system(("qpdf --check " + quoted(copy) + " >/dev/null 2>&1").c_str()), 0) << context;
                if (fixture.keeps) fixture.keeps(copy, effect, flatten && !covers.empty(), context);

                for (size_t index = 0; index < effect.pages.size(); ++index) {
                    const int page = static_cast<int>(index) + 1;
                    const int original = effect.pages[index];
                    const bool isFirst = index == 0;
                    const bool turned = isFirst && effect.isFirstTurned;
                    const auto words = wordsOf(copy, page);
                    for (const Word& word : originalWords[static_cast<size_t>(original - 1)]) {
                        bool underCover = false, touchesCover = false;
                        for (const pdf::Rect& cover : isFirst ? covers : std::vector<pdf::Rect>{}) {
                            underCover = underCover || contains(cover, word.centre());
                            touchesCover = touchesCover || overlaps(cover, word.box);
                        }
                        if (turned) {
                            bool found = false;
                            for (const Word& other : words) found = found || other.text == word.text;
                            EXPECT_TRUE(found) << context << ": lost “" << word.text << "”";
                        } else if (flatten && underCover) {
                            EXPECT_FALSE(hasWordNear(words, word)) << context << ": kept “" << word.text << "”";
                        } else if (!flatten || !touchesCover) {
                            EXPECT_TRUE(hasWordNear(words, word)) << context << ": lost “" << word.text << "”";
                        }
                    }
                    GreyPicture expected = originalPictures[static_cast<size_t>(original - 1)];
                    if (turned) expected = turnedClockwise(expected);
                    const auto picture = render(copy, page, run.folder / ("copy" + std::to_string(page)));
                    // Drawn areas are in the unturned page's space; a turned page is only compared
                    // when nothing was drawn on it.
                    EXPECT_EQ(differingPixels(expected, picture, isFirst ? drawn : std::vector<pdf::Rect>{}, turned), 0)
                        << context << ", page " << page;
                }
            }
        }
    }
}

TEST(PdfEditorFidelity, FillingAFormChangesOnlyTheFieldsItFilled) {
    for (const bool flatten : {true, false}) {
        EditorFixture fixture;
        const auto source = fixture.folder / "Form.pdf";
        writeText(source, formPdf());
        PdfEditor& editor = fixture.open(source);
        std::vector<pdf::Rect> drawn;
        for (const auto& field : editor.formFields()) {
            if (field->widget.name == "name") editor.setFieldText(field, "Ann Smith");
            drawn.push_back(field->widget.bounds);
        }
        editor.checkFormChanges();
        editor.setFlatten(flatten);
        const auto copy = fixture.folder / "Filled.pdf";
        editor.saveCopy(copy);
        EXPECT_EQ(std::system(("qpdf --check " + quoted(copy) + " >/dev/null 2>&1").c_str()), 0);
        const auto words = wordsOf(copy, 1);
        for (const Word& word : wordsOf(source, 1)) EXPECT_TRUE(hasWordNear(words, word)) << word.text;
        EXPECT_NE(pdfTextOf(copy).find("Ann Smith"), std::string::npos) << flatten;
        EXPECT_EQ(differingPixels(render(source, 1, fixture.folder / "before"), render(copy, 1, fixture.folder / "after"),
                                  drawn),
                  0);
    }
}

TEST(PdfEditorFidelity, ATaggedFieldKeepsItsTagUntilItIsFlattened) {
    // The form with its text field tagged as a /Form element of the structure tree.
    std::string pdf = formPdf();
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R ";
    pdf.replace(pdf.find(catalog), catalog.size(), catalog + "/MarkInfo << /Marked true >> /StructTreeRoot 14 0 R ");
    const std::string field = "/FT /Tx /T (name) ";
    pdf.replace(pdf.find(field), field.size(), field + "/StructParent 0 ");
    // The two new objects go where the cross-reference table was; qpdf finds every object again.
    pdf.replace(pdf.rfind("\nxref\n") + 1, std::string::npos,
                "14 0 obj\n<< /Type /StructTreeRoot /K [15 0 R] /ParentTree << /Nums [0 15 0 R] >> >>\nendobj\n"
                "15 0 obj\n<< /Type /StructElem /S /Form /P 14 0 R /Pg 3 0 R /K << /Type /OBJR /Obj 4 0 R >> >>\nendobj\n"
                "trailer\n<< /Size 16 /Root 1 0 R >>\nstartxref\n0\n%%EOF\n");
    EditorFixture fixture;
    writeText(fixture.folder / "unindexed.pdf", pdf);
    const auto source = fixture.folder / "Tagged form.pdf";
    commandOutput("qpdf " + quoted(fixture.folder / "unindexed.pdf") + " " + quoted(source) + " 2>/dev/null");
    ASSERT_EQ(taggingOf(source).annotations, 1);
    for (const bool flatten : {false, true}) {
        PdfEditor& editor = fixture.open(source);
        for (const auto& each : editor.formFields())
            if (each->widget.name == "name") editor.setFieldText(each, "Ann Smith");
        editor.checkFormChanges();
        editor.setFlatten(flatten);
        const auto copy = fixture.folder / (flatten ? "Flat.pdf" : "Filled.pdf");
        editor.saveCopy(copy);
        ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
        EXPECT_EQ(taggingOf(copy).annotations, flatten ? 0 : 1) << flatten;
        EXPECT_EQ(qpdfShow("--check", copy).find("ERROR"), std::string::npos) << flatten;
    }
}

// Page 1: a dark grey 20 × 20 picture (a black stencil mask) at 100…300 × 400…600, a blue square at 120…150 × 620…650 and a
// red bar at 150…250 × 700…720; page 2 draws the form of page 1's heading too.
std::string picturesAndPathsPdf(bool isStencil) {
    const std::string picture = isStencil ? std::string(20 * 3, '\0')
                                          : std::string(20 * 20, '\x40');
    const std::string pictureKind = isStencil ? "/ImageMask true /BitsPerComponent 1"
                                              : "/ColorSpace /DeviceGray /BitsPerComponent 8";
    return twoPagePdf("q 200 0 0 200 100 400 cm /Picture Do Q\n0 0 1 rg 120 620 30 30 re f\n"
                      "1 0 0 rg 150 700 100 20 re f\nq /Heading Do Q\n",
                      "/Font << /F1 7 0 R >> /XObject << /Picture 8 0 R /Heading 9 0 R >>",
                      {streamObject(picture, "/Type /XObject /Subtype /Image /Width 20 /Height 20 " + pictureKind),
                       streamObject("BT /F1 12 Tf 72 740 Td (Shared heading words) Tj ET",
                                    "/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                    "/Resources << /Font << /F1 7 0 R >> >>")},
                      "q /Heading Do Q\n", "/XObject << /Heading 9 0 R >>");
}

TEST(PdfEditorFidelity, WhiteOutsCutPicturesPathsAndFormsExactly) {
    EditorFixture fixture;
    writeText(fixture.folder / "Source.pdf", picturesAndPathsPdf(false));
    PdfEditor& editor = fixture.open(fixture.folder / "Source.pdf");
    const auto page = editor.pages()[0];
    editor.setMode(Mode::WhiteOut);
    editor.addShape({90, 390, 110, 220}, page);   // the picture's left half
    editor.addShape({110, 610, 60, 50}, page);    // all of the blue square
    editor.addShape({110, 690, 60, 40}, page);    // the red bar's left end
    editor.addShape({60, 735, 50, 20}, page);     // "Shared" of the heading
    editor.saveCopy(fixture.folder / "Copy.pdf");
    ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
    const auto copy = fixture.folder / "Copy.pdf";

    // One picture is left, with its covered columns white and the others as they were.
    commandOutput("pdfimages " + quoted(copy) + " " + quoted(fixture.folder / "picture"));
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "picture-001.ppm"));
    commandOutput("vips colourspace " + quoted(fixture.folder / "picture-000.ppm") + " " +
                  quoted(fixture.folder / "picture.pgm") + " b-w");
    const GreyPicture picture = readPgm(fixture.folder / "picture.pgm");
    ASSERT_EQ(picture.width, 20);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(picture.pixels[static_cast<size_t>(10 * 20 + x)], x < 10 ? 255 : 0x40) << x;

    // The square goes; the bar, only partly covered, stays whole.
    const std::string objects = qdfText(copy);
    EXPECT_EQ(objects.find("120 620 30 30 re"), std::string::npos);
    EXPECT_NE(objects.find("150 700 100 20 re"), std::string::npos);

    // The form loses the covered word on page 1 only.
    const std::string first = commandOutput("pdftotext -f 1 -l 1 " + quoted(copy) + " -");
    EXPECT_EQ(first.find("Shared"), std::string::npos) << first;
    EXPECT_NE(first.find("heading words"), std::string::npos) << first;
    const std::string second = commandOutput("pdftotext -f 2 -l 2 " + quoted(copy) + " -");
    EXPECT_NE(second.find("Shared heading words"), std::string::npos) << second;
}

TEST(PdfEditorFidelity, ContentThatCannotBeCutExactlyFailsOnlyTheFlattenedCopy) {
    EditorFixture fixture;
    writeText(fixture.folder / "Source.pdf", picturesAndPathsPdf(true));
    PdfEditor& editor = fixture.open(fixture.folder / "Source.pdf");
    editor.setMode(Mode::WhiteOut);
    editor.addShape({90, 390, 110, 220}, editor.pages()[0]);  // half of a stencil mask
    editor.saveCopy(fixture.folder / "Flat.pdf");
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    const std::string message = fixture.dialogs.alerts[0].message;
    EXPECT_NE(message.find("can’t be removed exactly"), std::string::npos) << message;
    EXPECT_NE(message.find("page 1"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "Flat.pdf"));
    EXPECT_TRUE(editor.isDirty());

    editor.setFlatten(false);
    editor.saveCopy(fixture.folder / "Loose.pdf");
    EXPECT_EQ(fixture.dialogs.alerts.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(fixture.folder / "Loose.pdf"));
}

// Three pages labelled i, ii, A-1, with an information dictionary, XMP metadata, a language,
// viewer preferences, an outline entry for page 2 and a web link on page 1.
std::string describedPdf() {
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><dc:title>Report title</dc:title></x:xmpmeta>";
    const auto page = [](int contents, const std::string& extra) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 11 0 R >> >> "
               "/Contents " + std::to_string(contents) + " 0 R " + extra + " >>";
    };
    std::string pdf = pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /Lang (en-GB) /PageMode /UseOutlines /ViewerPreferences "
        "<< /DisplayDocTitle true >> /Metadata 12 0 R /Outlines 13 0 R "
        "/PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P (A-) >>] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        page(6, "/Annots [9 0 R]"),
        page(7, ""),
        page(8, ""),
        streamObject("BT /F1 24 Tf 72 700 Td (First page) Tj ET"),
        streamObject("BT /F1 24 Tf 72 700 Td (Second page) Tj ET"),
        streamObject("BT /F1 24 Tf 72 700 Td (Third page) Tj ET"),
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0] /A << /S /URI "
        "/URI (https://example.org/) >> >>",
        "<< /Title (Report title) /Author (Ann Author) >>",
        helvetica,
        streamObject(xmp, "/Type /Metadata /Subtype /XML"),
        "<< /Type /Outlines /First 14 0 R /Last 14 0 R /Count 1 >>",
        "<< /Title (Chapter two) /Parent 13 0 R /Dest [4 0 R /Fit] >>",
    });
    const std::string root = "/Root 1 0 R";
    return pdf.replace(pdf.rfind(root), root.size(), root + " /Info 10 0 R");
}

// The page labels of a PDF as qpdf lists them, without white space.
std::string pageLabelsOf(const std::filesystem::path& file) {
    std::string json = commandOutput("qpdf --json --json-key=pagelabels " + quoted(file) + " 2>/dev/null");
    std::erase_if(json, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    const auto start = json.find("\"pagelabels\"");
    return start == std::string::npos ? json : json.substr(start);
}

TEST(PdfEditorFidelity, CopiesKeepTheDocumentsDescriptionOutlineLinksAndPageLabels) {
    for (const bool flatten : {true, false}) {
        EditorFixture fixture;
        writeText(fixture.folder / "Report.pdf", describedPdf());
        PdfEditor& editor = fixture.open(fixture.folder / "Report.pdf");
        editor.setMode(Mode::Rectangle);
        editor.addShape({300, 300, 50, 50}, editor.pages()[0]);
        editor.setFlatten(flatten);
        editor.saveCopy(fixture.folder / "Whole.pdf");
        const std::string objects = qdfText(fixture.folder / "Whole.pdf");
        for (const std::string& expected :
             {"/Title (Report title)", "/Author (Ann Author)", "/Lang (en-GB)", "/PageMode /UseOutlines",
              "/DisplayDocTitle true", "<dc:title>Report title</dc:title>", "/Title (Chapter two)",
              "/URI (https://example.org/)", "/Subtype /Link"})
            EXPECT_NE(objects.find(expected), std::string::npos) << expected << (flatten ? ", flattened" : "");
        const std::string labels = pageLabelsOf(fixture.folder / "Whole.pdf");
        EXPECT_NE(labels.find(R"("pagelabels":[{"index":0,"label":{"/S":"/r","/St":1}},{"index":2,"label":{"/P":"u:A-","/S":"/D","/St":1}}])"),
                  std::string::npos) << labels;

        // A link wholly under a white-out goes with the words it was on, once flattened.
        editor.setMode(Mode::WhiteOut);
        editor.addShape({60, 590, 150, 40}, editor.pages()[0]);
        editor.saveCopy(fixture.folder / "Covered.pdf");
        EXPECT_EQ(qdfText(fixture.folder / "Covered.pdf").find("/Subtype /Link") == std::string::npos, flatten);

        // Without its first page and with the last moved to the front, each page keeps its label.
        editor.deletePage(editor.pages()[0]);
        editor.movePages({1}, 0);
        editor.saveCopy(fixture.folder / "Reworked.pdf");
        const std::string reworked = pageLabelsOf(fixture.folder / "Reworked.pdf");
        EXPECT_NE(reworked.find(R"("pagelabels":[{"index":0,"label":{"/P":"u:A-","/S":"/D","/St":1}},)"
                                R"({"index":1,"label":{"/S":"/r","/St":2}}])"),
                  std::string::npos) << reworked;
        EXPECT_NE(qdfText(fixture.folder / "Reworked.pdf").find("/Title (Report title)"), std::string::npos);
    }
}


// ---- Protection: a copy is never less protected than its source

// What qpdf says of a file's protection, opened with `password`: the cipher, /P, each permission
// and whether the password is the owner's. Not whether it is the user's too: a copy opened by its
// owner opens with the owner's password, as the user's cannot be had from it.
std::string protectionOf(const std::filesystem::path& file, const std::string& password) {
    const std::string shown = qpdfShow("--show-encryption --password=" + shellQuoted(password), file);
    return std::regex_replace(shown, std::regex("(User password = |Supplied password is user)[^\n]*\n"), "");
}

TEST(PdfEditorFidelity, CopiesKeepTheSourcesCipherAndPermissionsAndNoOwnerPasswordTheUserDidNotGive) {
    struct Source {
        const char* name;
        std::string encryption;  // qpdf's arguments
        std::string password;    // given when opening; empty for none asked
        bool isOwner;            // that password is the owner's ("0wner")
        std::string alert;       // what the alert at opening says is forbidden; none for the owner
    };
    const std::vector<Source> sources = {
        {"AES-256, printing and changes forbidden", "secret 0wner 256 --print=none --modify=none", "secret", false,
         "changing it, adding comments or drawings, filling in its form, rearranging its pages or printing it."},
        {"AES-256 opened by its owner", "secret 0wner 256 --print=none --modify=none", "0wner", true, ""},
        {"owner password only", "'' 0wner 256 --modify=none --extract=n", "", false,
         "changing it, adding comments or drawings, filling in its form, rearranging its pages or copying its text."},
        {"RC4-128", "secret 0wner 128 --use-aes=n --print=low --modify=annotate", "secret", false, "changing it."},
        {"AES-128", "secret 0wner 128 --use-aes=y --assemble=n --form=n", "secret", false,
         "filling in its form or rearranging its pages."},
        {"RC4-40", "secret 0wner 40 --print=n --modify=n", "secret", false, "changing it or printing it."},
    };
    struct Save {
        const char* name;
        std::function<void(EditorFixture&, PdfEditor&, const std::filesystem::path&)> write;
        bool keepsPassword = true;
    };
    const std::vector<Save> saves = {
        {"flattened", [](EditorFixture&, PdfEditor& editor, const auto& copy) { editor.saveCopy(copy); }},
        {"not flattened, pictures compressed",
         [](EditorFixture&, PdfEditor& editor, const auto& copy) {
             editor.setFlatten(false);
             editor.setCompress(true);
             editor.saveCopy(copy);
         }},
        {"page 2 extracted",
         [](EditorFixture&, PdfEditor& editor, const auto& copy) { editor.write(std::vector<PageRef>{editor.pages()[1]}, copy); }},
        {"without the password",
         [](EditorFixture&, PdfEditor& editor, const auto& copy) {
             editor.setKeepPassword(false);
             editor.saveCopy(copy);
         },
         false},
    };
    // Page 1 is a sharp grainy picture, so that compressing rewrites the copy.
    MiniPage pictured{200, 200};
    pictured.picture = {900, 900, std::vector<std::uint8_t>(900 * 900)};
    std::uint32_t seed = 1;
    for (auto& pixel : pictured.picture.pixels) pixel = static_cast<std::uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
    TempFolder originals;
    writeMiniPdf(originals / "plain.pdf", {pictured, MiniPage{612, 792, "Second page words"}});

    for (const Source& source : sources) {
        const auto file = originals / (std::string(source.name) + ".pdf");
        commandOutput("qpdf --allow-weak-crypto --encrypt " + source.encryption + " -- " + quoted(originals / "plain.pdf") +
                      " " + quoted(file));
        const std::string sourceProtection = protectionOf(file, source.password);
        ASSERT_NE(sourceProtection.find("P = "), std::string::npos) << source.name << ": " << sourceProtection;
        for (const Save& save : saves) {
            const std::string context = std::string(source.name) + ", " + save.name;
            EditorFixture run;
            std::filesystem::copy_file(file, run.folder / "Source.pdf");
            const std::string sourceBytes = readFile(run.folder / "Source.pdf");
            if (!source.password.empty()) run.dialogs.passwords = {source.password};
            PdfEditor& editor = run.open(run.folder / "Source.pdf");
            ASSERT_TRUE(run.editor) << context;
            // The owner's restrictions are named before the first edit, unless the owner opened it.
            if (source.isOwner) {
                EXPECT_TRUE(run.dialogs.alerts.empty()) << context;
            } else {
                ASSERT_EQ(run.dialogs.alerts.size(), 1u) << context;
                EXPECT_EQ(run.dialogs.alerts[0].message, "“Source.pdf” is protected against changes");
                EXPECT_NE(run.dialogs.alerts[0].informative.find("Its owner doesn’t allow " + source.alert), std::string::npos)
                    << run.dialogs.alerts[0].informative;
                run.dialogs.alerts.clear();
            }
            editor.setMode(Mode::Rectangle);
            editor.addShape({20, 20, 40, 40}, editor.pages()[0]);
            const auto copy = run.folder / "Copy.pdf";
            save.write(run, editor, copy);
            ASSERT_TRUE(run.dialogs.alerts.empty()) << context << ": " << run.dialogs.alerts[0].message;
            ASSERT_TRUE(std::filesystem::exists(copy)) << context;
            if (std::string(save.name).find("compressed") != std::string::npos)
                EXPECT_LT(std::filesystem::file_size(copy), std::filesystem::file_size(run.folder / "Source.pdf")) << context;
            EXPECT_EQ(readFile(run.folder / "Source.pdf"), sourceBytes) << context << ": the source changed";

            const bool dropsPassword = !save.keepsPassword && !source.password.empty();
            if (dropsPassword && source.isOwner) {
                // The owner may lift every restriction.
                EXPECT_NE(qpdfShow("--show-encryption", copy).find("File is not encrypted"), std::string::npos) << context;
                continue;
            }
            // Same cipher, same permissions; it opens with the password that opened the source
            // (none when it was dropped), and the owner's password is none the user gave.
            const std::string opening = dropsPassword ? "" : source.password;
            EXPECT_EQ(protectionOf(copy, opening), sourceProtection) << context;
            if (dropsPassword) EXPECT_EQ(protectionOf(copy, "secret").find("invalid password"), std::string::npos) << context;
            if (!source.isOwner)
                EXPECT_EQ(qpdfShow("--show-encryption --password=0wner", copy).find("Supplied password is owner password"),
                          std::string::npos) << context;
            EXPECT_EQ(qpdfShow("--check --password=" + shellQuoted(opening), copy).find("ERROR"), std::string::npos) << context;
        }
    }
}

}  // namespace
}  // namespace quarrix::testing

