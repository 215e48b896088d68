/*
 * Turns a PDF into Markdown by rebuilding headings, paragraphs and list items from lines placed on
 * the page. For each page, fromPDF chooses between the text stored in the file and recognition of
 * a rendered image. Stored lines go through pdfBlocks, which measures what is usual on that page
 * and lets a PageBuilder merge lines until a gap, a short line, a heading or a bullet ends the
 * block. The blocks of all pages are collected in order and assembled once at the end.
 */
#include "convert/documents/markdown/pdf_to_markdown.h"

#include "catalog/tool_error.h"
#include "convert/documents/markdown/list_markers.h"
#include "convert/documents/pdf/pdf_ops.h"
#include "convert/documents/text/text_ops.h"
#include "platform/pdf/pdf_bitmap.h"
#include "platform/pdf/pdf_page_text.h"
#include "platform/text/letters.h"
#include "platform/text/text.h"
#include "platform/text/unicode_characters.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quarrix::MarkdownOps {

namespace {

// A page's own text is trusted when it holds at least this many characters; shorter layers (a
// page number, a stamp) are usually the margins of a scanned page.
constexpr std::size_t enoughLayerCharacters = 20;

// Points into the list of lines it was made from, which must outlive it.
struct Line {
    const PdfLine* source;
    std::string plain;  // trimmed of spaces and tabs
    std::size_t length = 0;  // UTF-16 units of the untrimmed line
    double size = 12;
    // False when position and size are all zero. Tests based on geometry are then skipped, or text
    // length is used in their place.
    bool hasFrame = false;
};

// What is normal on one page, against which single lines are judged. The defaults hold when the
// page has no line in body size.
struct PageStatistics {
    double bodySize = 12;
    std::size_t typicalLength = 60;
    double widestLine = 0;
    double medianGap = 0;
};

PageStatistics statistics(const std::vector<Line>& lines) {
    PageStatistics page;
    StyledText whole;
    for (const auto& line : lines)
        whole.runs.insert(whole.runs.end(), line.source->text.runs.begin(), line.source->text.runs.end());
    // Measured over the runs of all lines together. Lines within 0.6 of this size form the body,
    // so headings and small print do not distort the figures below.
    page.bodySize = bodyFontSize(whole);
    std::vector<const Line*> body;
    for (const auto& line : lines)
        if (std::abs(line.size - page.bodySize) < 0.6) body.push_back(&line);
    if (!body.empty()) {
        std::vector<std::size_t> lengths;
        for (const Line* line : body) lengths.push_back(text::utf16Length(line->plain));
        std::sort(lengths.begin(), lengths.end());
        // The upper quartile, not the average, so short last lines of paragraphs do not pull it
        // down. With 8 lengths the index is 6, the seventh shortest; with one length it is 0.
        page.typicalLength = lengths[lengths.size() * 3 / 4];
    }
    for (const Line* line : body) page.widestLine = std::max(page.widestLine, line->source->width);
    std::vector<double> gaps;
    for (std::size_t index = 1; index < body.size(); ++index) {
        const PdfLine& above = *body[index - 1]->source;
        const PdfLine& below = *body[index]->source;
        const double gap = below.y - (above.y + above.height);
        // A clearly negative gap means that the next line does not lie below the previous one, as
        // at the top of a new column, so it says nothing about line spacing.
        if (gap > -2) gaps.push_back(gap);
    }
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        page.medianGap = gaps[gaps.size() / 2];
    }
    return page;
}

// Collects lines into the block being built and stores it when something ends it. A pending
// heading and buffered text never exist together: each is flushed before the other begins.
class PageBuilder {
public:
    void flush() {
        if (m_heading) m_blocks.push_back(*m_heading);
        m_heading.reset();
        if (!m_buffer.empty()) {
            if (m_isItem) m_blocks.push_back(Item{0, false, std::move(m_buffer)});
            else m_blocks.push_back(Paragraph{std::move(m_buffer)});
        }
        // A moved-from string has no guaranteed content, so it is emptied explicitly before the
        // next block uses it.
        m_buffer.clear();
        m_isItem = false;
    }

    void heading(int level, const std::string& text) {
        // A heading broken over two lines arrives as two calls with the same level and becomes
        // one: "Annual" and "Report" give "Annual Report". A flush in between, for example at a
        // wide gap, keeps them apart.
        if (!m_heading || m_heading->level != level || !m_buffer.empty()) {
            flush();
            m_heading = Heading{level, text};
        } else {
            m_heading->text += ' ';
            m_heading->text += text;
        }
    }

    void line(std::string markdown, bool opensItem) {
        if (m_heading) flush();
        if (opensItem) {
            // The flush comes before the flag is set because it clears the flag. Lines without a
            // bullet are joined to whatever item or paragraph is open.
            flush();
            m_isItem = true;
        }
        join(std::move(markdown));
    }

    std::vector<Block> take() {
        flush();
        return std::move(m_blocks);
    }

private:
    void join(std::string markdown) {
        if (m_buffer.empty()) {
            m_buffer = std::move(markdown);
            return;
        }
        // After a word hyphen, a lowercase start is joined without a space and the hyphen stays:
        // "inter-" and "national" give "inter-national". Before a capital or a digit a space is
        // put in.
        if (endsWithWordHyphen() && !markdown.empty()) {
            std::size_t position = 0;
            const char32_t first = text::nextCodePoint(markdown, position);
            if (text::isLowercase(first)) {
                m_buffer += markdown;
                return;
            }
        }
        m_buffer += ' ';
        m_buffer += markdown;
    }

    // "inter-" at the end of the buffer: a hyphen after a letter.
    bool endsWithWordHyphen() const {
        if (m_buffer.size() < 2 || m_buffer.back() != '-') return false;
        // Starts at the hyphen and steps back over UTF-8 continuation bytes to the first byte of
        // the character before it. For "é-", three bytes long, it goes from index 2 over 1 to 0.
        std::size_t start = m_buffer.size() - 1;
        do {
            --start;
        } while (start > 0 && (static_cast<unsigned char>(m_buffer[start]) & 0xC0) == 0x80);
        std::size_t position = start;
        return text::isLetter(text::nextCodePoint(m_buffer, position));
    }

    std::optional<Heading> m_heading;
    std::string m_buffer;
    bool m_isItem = false;
    std::vector<Block> m_blocks;
};

// Whether the line holds a bullet glyph and nothing else.
bool isLoneBullet(const PdfLine& line) {
    const std::string whole = line.text.plainText();
    const std::string_view trimmed = text::trimWhiteSpace(whole);
    std::size_t position = 0;
    // The position must have reached the end after one code point, so a bullet followed by text
    // does not qualify.
    return !trimmed.empty() && isBulletGlyph(text::nextCodePoint(trimmed, position)) && position == trimmed.size();
}

// Whether `text` stands on the baseline of `bullet` (the bottoms of their boxes meet within a
// third of the taller one's height) and to its right.
bool sharesBaseline(const PdfLine& bullet, const PdfLine& text) {
    if (bullet.height <= 0 || text.height <= 0) return false;
    const double tolerance = std::max(bullet.height, text.height) / 3;
    // A bullet with its bottom at 110 and text 12 high with its bottom at 112 match: they differ
    // by 2 and the tolerance is 4. Starting at the bullet's middle is enough, so slightly
    // overlapping boxes still pass.
    return std::abs((bullet.y + bullet.height) - (text.y + text.height)) <= tolerance && text.x >= bullet.x + bullet.width / 2;
}

// Some PDF producers place a list's bullet as a line of its own beside its text: such a bullet is
// put back at the start of the next line on its baseline, so that the line opens an item.
std::vector<PdfLine> joinLoneBullets(const std::vector<PdfLine>& sources) {
    constexpr std::size_t reach = 3;  // lines after the bullet searched for its text
    std::vector<PdfLine> lines;
    std::vector<bool> isTaken(sources.size(), false);
    for (std::size_t index = 0; index < sources.size(); ++index) {
        // This line was already attached to an earlier bullet, and adding it again would double
        // its text.
        if (isTaken[index]) continue;
        const PdfLine& bullet = sources[index];
        std::optional<std::size_t> partner;
        if (isLoneBullet(bullet)) {
            for (std::size_t next = index + 1; next < sources.size() && next <= index + reach; ++next) {
                if (!isTaken[next] && !isLoneBullet(sources[next]) && sharesBaseline(bullet, sources[next])) {
                    partner = next;
                    break;
                }
            }
        }
        // Ordinary lines and bullets without a partner are passed on unchanged.
        if (!partner) {
            lines.push_back(bullet);
            continue;
        }
        isTaken[*partner] = true;
        const PdfLine& text = sources[*partner];
        PdfLine joined = bullet;
        StyledRun space;
        space.text = " ";
        // The added space takes the bullet's font, so it brings no new font size into the line.
        if (!bullet.text.runs.empty()) space.font = bullet.text.runs.back().font;
        joined.text.runs.push_back(std::move(space));
        joined.text.runs.insert(joined.text.runs.end(), text.text.runs.begin(), text.text.runs.end());
        // The joined frame encloses both boxes. Later gap and width tests then see the line at its
        // full extent and not just the bullet's narrow box.
        const double right = std::max(bullet.x + bullet.width, text.x + text.width);
        const double bottom = std::max(bullet.y + bullet.height, text.y + text.height);
        joined.x = std::min(bullet.x, text.x);
        joined.y = std::min(bullet.y, text.y);
        joined.width = right - joined.x;
        joined.height = bottom - joined.y;
        lines.push_back(std::move(joined));
    }
    return lines;
}

}  // namespace

std::vector<Block> pdfBlocks(const std::vector<PdfLine>& placed) {
    // Has to stay alive to the end of the function, since each Line keeps a pointer into it.
    const std::vector<PdfLine> sources = joinLoneBullets(placed);
    std::vector<Line> lines;
    for (const auto& source : sources) {
        const std::string whole = source.text.plainText();
        const std::string_view trimmed = whole;
        const auto begin = trimmed.find_first_not_of(" \t");
        // Blank lines are dropped; the space they took up still shows as a larger gap between
        // their neighbours.
        if (begin == std::string_view::npos) continue;
        const auto end = trimmed.find_last_not_of(" \t");
        Line line{&source, std::string(trimmed.substr(begin, end - begin + 1)), text::utf16Length(whole),
                  bodyFontSize(source.text), source.width != 0 || source.height != 0 || source.x != 0 || source.y != 0};
        lines.push_back(std::move(line));
    }
    const PageStatistics page = statistics(lines);
    PageBuilder builder;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Line& line = lines[index];
        const PdfLine& frame = *line.source;
        if (index > 0 && line.hasFrame && lines[index - 1].hasFrame) {
            const PdfLine& previous = *lines[index - 1].source;
            const double gap = frame.y - (previous.y + previous.height);
            const double allowance = std::max(0.35 * frame.height, 2.0);
            if (gap > page.medianGap + allowance) builder.flush();
        }
        const int level = headingLevelBySize(line.plain, line.size, page.bodySize);
        // Large text longer than 119 UTF-16 units is treated as running text, even if its size
        // suggests a heading.
        if (level > 0 && text::utf16Length(line.plain) <= 119) {
            builder.heading(level, line.plain);
            continue;
        }
        std::size_t position = 0;
        const std::string whole = frame.text.plainText();
        std::optional<std::size_t> marker;
        // The glyph is tested on the trimmed text, but the marker is measured on the untrimmed
        // line, because the range passed to inlineMarkdown counts from there and must skip leading
        // blanks too.
        if (isBulletGlyph(text::nextCodePoint(line.plain, position))) marker = listMarkerLength(whole);
        // Keeps the skipped part within the line; otherwise the unsigned subtraction below could
        // wrap around.
        const std::size_t skip = std::min(marker.value_or(0), line.length);
        builder.line(inlineMarkdown(frame.text, {skip, line.length - skip}), marker.has_value());
        // A line well short of the usual width is taken as the end of its paragraph. If the widest
        // line measures 400, anything under 300 ends the block; without frames and with a typical
        // length of 60, anything under 42 units does.
        const bool isNarrow = page.widestLine > 0 && line.hasFrame ? frame.width < 0.75 * page.widestLine
                                                                   : text::utf16Length(line.plain) < page.typicalLength * 7 / 10;
        if (isNarrow) builder.flush();
    }
    return builder.take();
}

std::string fromPDF(const std::filesystem::path& file, const JobControl* control, const ProgressCallback& progress) {
    const pdf::Document document = PDFOps::openDocument(file);
    std::optional<pdf::PageTextReader> reader;
    try {
        // Built in place inside the try block, so that a failure to open becomes a ToolError with
        // just the file's name, not its path.
        reader.emplace(file);
    } catch (const pdf::PdfFailure&) {
        throw ToolError::unreadable(file.filename().string());
    }
    const int count = document.pageCount();
    std::vector<Block> blocks;
    for (int index = 0; index < count; ++index) {
        // Stands outside the try blocks below, so what it throws is not mistaken for an unreadable
        // page.
        PDFOps::nextPage(index, count, control, progress);
        std::vector<pdf::TextLine> placed;
        pdf::Size size;
        try {
            placed = reader->lines(index);
            size = document.pageSize(index);
        } catch (const pdf::PdfFailure&) {
            continue;  // a page that cannot be read contributes nothing
        }
        std::vector<PdfLine> lines;
        std::string layer;
        for (const auto& line : placed) {
            PdfLine made{{}, line.bounds.x, line.bounds.y, line.bounds.width, line.bounds.height};
            for (const auto& span : line.spans) {
                StyledRun& run = made.text.runs.emplace_back();
                run.text = span.text;
                run.font = FontTraits{span.size, span.isBold, span.isItalic, span.isMonospace};
                if (!span.link.empty()) run.link = span.link;
                layer += span.text;
            }
            layer += '\n';
            lines.push_back(std::move(made));
        }
        // Blanks around the text do not count, so a page whose layer is only "12" goes to
        // recognition.
        if (text::graphemeCount(text::trimWhiteSpace(layer), enoughLayerCharacters) >= enoughLayerCharacters) {
            auto pageBlocks = pdfBlocks(lines);
            blocks.insert(blocks.end(), std::make_move_iterator(pageBlocks.begin()), std::make_move_iterator(pageBlocks.end()));
            continue;
        }
        // Too little text of its own: a scanned page, read by recognition.
        std::string recognised;
        try {
            const int dpi = ocr::recognitionDpi(size.width, size.height, 200);
            std::optional<pdf::Bitmap> bitmap = PDFOps::render(document, index, dpi);
            if (!bitmap) continue;
            recognised = TextOps::recognize(
                {bitmap->samples().data(), bitmap->width(), bitmap->height(), 3, static_cast<std::size_t>(bitmap->width()) * 3}, dpi);
        } catch (const ToolError& error) {
            // A requested stop has to leave the loop; other tool errors cost only this page.
            if (error.kind() == ToolError::Kind::Stopped) throw;
            continue;  // a page that cannot be drawn or recognised contributes nothing
        }
        // Recognised text carries no fonts or positions, so it is split by plainBlocks and not by
        // the layout rules above.
        auto pageBlocks = plainBlocks(recognised);
        blocks.insert(blocks.end(), std::make_move_iterator(pageBlocks.begin()), std::make_move_iterator(pageBlocks.end()));
    }
    // Assembling happens once over all pages, so a page boundary leaves no mark of its own in the
    // block list.
    return assemble(blocks);
}

}  // namespace quarrix::MarkdownOps
