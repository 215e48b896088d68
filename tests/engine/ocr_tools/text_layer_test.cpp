/*
 * Checks that withTextLayer replaces a PDF with a searchable copy under the same name and returns
 * the summary it was given. When recognition fails, the PDF stays as it was and the reason is
 * added to the summary, while a cancelled job throws instead. textLayerProblem gives the same
 * reason as a sentence of its own.
 */
#include "engine/text_layer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "catalog/tool_error.h"
#include "support/mini_pdf.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// Gives an empty string when the command can't be started or prints nothing, so a failed read
// shows up as missing words.
std::string pdfText(const std::filesystem::path& pdf) {
    std::string output;
    if (FILE* pipe = ::popen(("pdftotext '" + pdf.string() + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

TEST(TextLayer, ThePdfIsReplacedInPlaceByItsSearchableCopy) {
    TempFolder folder;
    const auto pdf = folder / "Images.pdf";
    writeMiniPdf(pdf, {scannedPage(folder.path(), "scan", "Hello world")});
    // The page's picture lies in the same folder and would otherwise spoil the final check of what
    // is left there.
    std::filesystem::remove(folder / "scan.pgm");
    EXPECT_EQ(withTextLayer(pdf, nullptr, "1 image → 1 PDF"), "1 image → 1 PDF");
    EXPECT_NE(pdfText(pdf).find("Hello world"), std::string::npos);
    // Nothing but the PDF is left in the folder.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Images.pdf"});
}

TEST(TextLayer, AFailureKeepsThePdfAndSaysSoAStopFailsTheJob) {
    TempFolder folder;
    const auto pdf = folder.file("Images.pdf", "not really a PDF");
    EXPECT_EQ(withTextLayer(pdf, nullptr, "2 images → 1 PDF"),
              "2 images → 1 PDF · made without searchable text (Couldn’t read “Images.pdf”.)");
    EXPECT_EQ(textLayerProblem(pdf), "Made without searchable text: Couldn’t read “Images.pdf”.");
    EXPECT_EQ(readFile(pdf), "not really a PDF");
    JobControl control;
    control.cancel();
    EXPECT_THROW(withTextLayer(pdf, &control, "x"), ToolError);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Images.pdf"});
}

}  // namespace
}  // namespace quarrix
