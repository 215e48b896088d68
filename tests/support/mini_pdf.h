// Small PDFs for tests, written by hand: pages that hold real text (Helvetica) and pages that
// hold only a grey picture, as a scanner makes them. Enough to tell a page's text layer from
// its picture without any PDF library in the test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pdf_fixtures.h"
#include "support/text_picture.h"

namespace quarrix::testing {

struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Reads a binary PGM (P5, 8 bits), as `vips` writes for a .pgm name. Empty when it is not one.
inline GreyPicture readPgm(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Header fields may be separated by comment lines ("# made by vips").
    auto field = [&in]() {
        std::string token;
        while (in >> token && token[0] == '#') in.ignore(1 << 20, '\n');
        return token;
    };
    const std::string magic = field();
    const int width = std::atoi(field().c_str()), height = std::atoi(field().c_str());
    const int maximum = std::atoi(field().c_str());
    in.get();
    if (magic != "P5" || maximum != 255 || width <= 0 || height <= 0) return {};
    GreyPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    in.read(reinterpret_cast<char*>(picture.pixels.data()), static_cast<std::streamsize>(picture.pixels.size()));
    return in ? picture : GreyPicture{};
}

struct MiniPage {
    double width = 612;
    double height = 792;
    std::string text;         // drawn in Helvetica 14 pt when not empty (ASCII, no parentheses)
    bool isTextInvisible = false;  // text render mode 3: a text layer nobody sees
    GreyPicture picture;      // drawn over the whole page when it has pixels
    // 0 or 90. At 90 the page is stored turned a quarter, as a scanner does with a sideways
    // sheet, and its /Rotate turns it back: width and height are the page as shown, upright.
    int rotate = 0;
};

inline void writeMiniPdf(const std::filesystem::path& file, const std::vector<MiniPage>& pages) {
    std::vector<std::string> objects;  // object n is objects[n - 1]
    auto add = [&](std::string body) {
        objects.push_back(std::move(body));
        return objects.size();
    };
    add("");  // 1: catalog, filled below
    add("");  // 2: page tree
    const auto font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (const auto& page : pages) {
        std::ostringstream content, resources;
        resources << "<< /Font << /F1 " << font << " 0 R >>";
        if (!page.picture.pixels.empty()) {
            std::ostringstream image;
            image << "<< /Type /XObject /Subtype /Image /Width " << page.picture.width << " /Height "
                  << page.picture.height << " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length "
                  << page.picture.pixels.size() << " >>\nstream\n"
                  << std::string(page.picture.pixels.begin(), page.picture.pixels.end()) << "\nendstream";
            const auto imageObject = add(image.str());
            resources << " /XObject << /Im1 " << imageObject << " 0 R >>";
            if (page.rotate == 90)
                content << "q 0 " << page.width << " " << -page.height << " 0 " << page.height << " 0 cm /Im1 Do Q\n";
            else
                content << "q " << page.width << " 0 0 " << page.height << " 0 0 cm /Im1 Do Q\n";
        }
        resources << " >>";
        if (!page.text.empty()) {
            content << "BT /F1 14 Tf " << (page.isTextInvisible ? "3 Tr " : "") << "72 " << page.height - 100
                    << " Td 18 TL";
            std::istringstream lines(page.text);
            for (std::string line; std::getline(lines, line);) content << " (" << line << ") Tj T*";
            content << " ET\n";
        }
        const std::string stream = content.str();
        const auto contentObject =
            add("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
        std::ostringstream pageObject;
        const bool isTurned = page.rotate == 90;
        pageObject << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << (isTurned ? page.height : page.width) << " "
                   << (isTurned ? page.width : page.height)
                   << "] /Rotate " << page.rotate << " /Resources " << resources.str() << " /Contents "
                   << contentObject << " 0 R >>";
        kids += std::to_string(add(pageObject.str())) + " 0 R ";
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";

    std::ofstream(file, std::ios::binary) << pdfFromObjects(objects);
}

// A scanned page: the picture of `text` at 150 dpi filling a page of its own size, made in
// `folder`. Empty picture when vips failed.
inline MiniPage scannedPage(const std::filesystem::path& folder, const std::string& name, const std::string& text,
                            int rotate = 0) {
    const auto file = folder / (name + ".pgm");
    MiniPage page;
    if (!makeTextPicture(file, text, 150)) return page;
    page.picture = readPgm(file);
    page.width = page.picture.width * 72.0 / 150;
    page.height = page.picture.height * 72.0 / 150;
    page.rotate = rotate;
    return page;
}

}  // namespace quarrix::testing
