// The PDF engine of the PDF tools: pages to pictures, one PDF per page, several PDFs into one,
// pictures into one PDF, and re-saving a PDF smaller, turned or password-protected, plus the
// page walk that the text tools use (openDocument, nextPage, render).
//
// Stateless operations that run on the calling worker thread. The long ones wait while the job
// is paused and stop when it is stopped (ToolError::stopped, or false from write); progress is a
// fraction from 0 to 1 and never reaches 1 here (the caller reports the end). Every output is
// complete or absent: single files go through Staging, and the per-page files go into a folder
// the caller has staged. Errors are ToolError values naming the file concerned.
#pragma once

#include "catalog/option_enums.h"
#include "convert/job/job_control.h"
#include "platform/pdf/pdf_bitmap.h"
#include "platform/pdf/pdf_document.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::PDFOps {

namespace stdfs = std::filesystem;

// Answers true to go on; called after each input of the combining operations.
using GoOn = std::function<bool()>;

enum class Margins { None, Around };

// What a save does besides copying the document.
struct WriteOptions {
    enum class Kind { Plain, Compress, Protect };
    Kind kind = Kind::Plain;
    std::string password;  // Protect: both the password that opens the file and the owner's
    // Pack the written objects into object streams when that is smaller: for copies of files
    // that had them (Compress always does).
    bool packsObjects = false;
};

// ---- Walking pages (pdf_pages.cpp; renderPages in page_pictures.cpp) ----

// Throws unreadable(name) when the file is no PDF or its page tree holds no page or loops,
// lockedPDF when it needs a password.
pdf::Document openDocument(const stdfs::path& file);

// Whether the file is an encrypted PDF that opens without a password (one that only its owner
// may print or change, say): what is made from it without that encryption is less protected
// than the source. False for anything else. Never throws.
bool isProtected(const stdfs::path& file);

// Call before working on page `index` of `count`: waits while paused, throws stopped when the
// job was stopped, reports index ÷ count.
void nextPage(int index, int count, const JobControl* control, const ProgressCallback& progress);

// The page's `box` (the whole sheet unless asked otherwise) at `dpi` on white, or nothing when
// the page cannot be loaded or drawn. Throws tooLarge when the bitmap would pass the pixel
// limit, before taking any memory.
std::optional<pdf::Bitmap> render(const pdf::Document& document, int pageIndex, int dpi,
                                  pdf::PageBox box = pdf::PageBox::Media);

// The largest bitmap render() makes, in pixels.
inline constexpr std::int64_t maxRenderPixels = std::int64_t{1} << 28;

// "report page 07.png": base, " page ", the number zero-padded to max(2, digits of the count).
// A long base is cut as output names are, so every page file fits the file system's limit.
std::string pageFileName(const std::string& base, int pageNumber, int pageCount, const std::string& extension);

// The most page files one PDF may turn into. Past it renderPages and split throw tooLarge
// ("… pages") before writing anything: a folder of tens of thousands of files helps nobody.
inline constexpr int maxPageFiles = 10'000;
// Throws tooLarge when a document of `count` pages would pass that limit.
void checkPageFileCount(int count);

// Renders every page into `folder` on `threads` threads (each with its own copy of the document),
// page files named and returned in page order whatever order they finish in.
std::vector<stdfs::path> renderPages(const stdfs::path& pdfFile, const stdfs::path& folder, ImageFormat format,
                                     int dpi, const JobControl* control, const ProgressCallback& progress,
                                     int threads = 1);

std::vector<stdfs::path> split(const stdfs::path& pdfFile, const stdfs::path& folder, const JobControl* control,
                               const ProgressCallback& progress);

// ---- Combining (pdf_combine.cpp; makePDF in pictures_pdf.cpp) ----

// Appends every page of every readable input. Returns one problem text per skipped input
// ("name: message"); throws unsupported when none could be read, emptyInput when there were no
// pages, stopped when onFileDone answers false or the control stops the final save.
std::vector<std::string> merge(const std::vector<stdfs::path>& pdfFiles, const stdfs::path& destination,
                               const GoOn& onFileDone, const JobControl* control = nullptr);

// One page per readable picture (one per page of a multi-page TIFF), in order; a JPEG is
// embedded as its own bytes. The pictures are checked and decoded on up to `threads` threads,
// a few ahead of the page being added. Throws the first picture's error when none could be
// used, emptyInput for an empty list, stopped when onPageDone answers false (also after the
// last picture).
void makePDF(const std::vector<stdfs::path>& pictures, const stdfs::path& destination, PDFPageSize pageSize,
             Margins margins, const GoOn& onPageDone, const JobControl* control = nullptr, int threads = 1);

// The page and picture boxes of makePDF, in points (exposed for its tests and the editor).
struct ImagePageLayout {
    pdf::Size page;
    pdf::Rect picture;
};
ImagePageLayout imagePageLayout(int pixelWidth, int pixelHeight, PDFPageSize pageSize, Margins margins);

// ---- Saving (pdf_save.cpp) ----

// Opens `source`, lets `transform` change it, and writes it to `destination` through Staging.
// Throws stopped when the control stopped the write; nothing is left at the destination then.
void save(const stdfs::path& source, const stdfs::path& destination, const WriteOptions& options,
          const JobControl* control, const ProgressCallback& progress,
          const std::function<void(pdf::Document&)>& transform = {});

// Pictures re-encoded smaller (on up to `threads` threads), text and drawings untouched, unused
// objects dropped, and the remaining objects packed into compressed object streams when that
// saves bytes.
void compress(const stdfs::path& source, const stdfs::path& destination, const JobControl* control,
              const ProgressCallback& progress, int threads = 1);
// Adds `degrees` to every page's rotation.
void rotate(const stdfs::path& source, const stdfs::path& destination, int degrees);
// AES-256 with `password` as the password that opens the file and as the owner password.
void protect(const stdfs::path& source, const stdfs::path& destination, const std::string& password);

// Writes an opened document to `destination` (which must not exist). Returns false when the
// control stopped it; the partial file is left for the caller's staging to remove. Throws
// writeFailed(name) on a failed write. `expectedBytes` (the source's size, say) paces progress.
// A document whose own objects cannot be read throws unreadable(sourceName), or writeFailed
// when no source is named (documents this program assembled). Kind::Compress and packsObjects
// also pack the written file's objects into object streams (through a copy beside it) when that
// is smaller.
bool write(pdf::Document& document, const stdfs::path& destination, const WriteOptions& options,
           const JobControl* control, const ProgressCallback& progress, std::int64_t expectedBytes = 0,
           const std::string& sourceName = {});

}  // namespace quarrix::PDFOps
