// A PDF document opened from a file or made empty, and what the PDF tools do with its pages:
// count and measure them, turn them, copy them into another document, draw pictures onto new
// pages, read their text, render them, shrink their pictures, and save the whole document.
//
// A Document belongs to the thread that opened it (MuPDF's per-thread context); never hand one
// to another thread. Every failure is a PdfFailure.
#pragma once

#include "platform/pdf/pdf_failure.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct fz_context;
struct pdf_document;

namespace quarrix::pdf {

class Bitmap;
class Image;

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A link on a page, as a reader follows it.
struct Link {
    std::string uri;      // where an outside link leads (a web address); empty for a page link
    int targetPage = -1;  // the page a link inside the document leads to
};

// One entry of a document's outline (its bookmarks).
struct OutlineEntry {
    std::string title;
    // The page it leads to (an index), -1 when it leads to none or outside the document.
    int page = -1;
    // How it leads there, in the layer's own form (the view on the page, or a web address):
    // carried from outline() to setOutline() as it is.
    std::string destination;
    bool isOpen = false;
    std::vector<OutlineEntry> children;
};

enum class Encryption { Keep, None, Aes256 };

// Which box of a page to measure or draw.
enum class PageBox {
    Visible,  // the crop box (within the media box), as viewers show the page
    Media,    // the whole sheet, the media box
};

struct SaveOptions {
    Encryption encryption = Encryption::Keep;
    // For Aes256: the password that opens the file and that owns it. The restrictions of a
    // document that was encrypted already (no printing, no changes…) are kept.
    std::string password;
    // Drop unreachable objects, merge duplicates (streams too) and compress every stream: for
    // documents assembled from other documents or reworked to be smaller.
    bool isCompact = false;
};

// Called with the number of bytes written so far, between chunks of a save; answering false
// aborts the save with PdfFailure::Kind::Stopped. It may block (to hold a paused save).
using WriteCheck = std::function<bool(std::int64_t bytesWritten)>;

// Called between pictures of a long rework; answering false stops it (PdfFailure Stopped).
using StepCheck = std::function<bool(double fraction)>;

struct PictureRework {
    double targetDpi = 150;       // pictures shown sharper than this are scaled down to it
    double thresholdFactor = 1.5; // ... but only when sharper than targetDpi × this
    // With 4:2:0 colour and optimised tables: pages read on screen show no difference, and a
    // scan comes out no larger than a press-ready "e-book" setting makes it.
    int jpegQuality = 60;
    // Black-and-white pictures (text, mostly) need print resolution to stay legible; sharper than
    // this × thresholdFactor they are redrawn at it.
    double blackAndWhiteDpi = 300;
    // Threads that decode, scale and encode JPEG pictures beside the document's own thread.
    int threads = 1;
};

class Document {
public:
    // Throws PdfFailure Damaged when the file is no PDF MuPDF can read or repair, when its page
    // tree loops, or when a repair could not bring its pages back (an encrypted file cut before
    // its trailer, a page whose contents do not decode). Page counts the tree claims wrongly are
    // set right in the opened copy.
    static Document open(const std::filesystem::path& file);
    static Document create();

    Document(Document&& other) noexcept;
    Document& operator=(Document&& other) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    // True when the file is encrypted and the empty password does not open it.
    bool needsPassword() const;
    // True when the file is encrypted at all, whether or not a password is needed to open it (a
    // file that only its owner may print or change opens without one).
    bool isEncrypted() const;
    bool authenticate(const std::string& password);

    int pageCount() const;
    // Whether the file keeps its objects in object streams (with a cross-reference stream): a
    // copy should too, or it comes out larger than its source.
    bool hasObjectStreams() const;
    // The page's box in points, as shown: a page turned a quarter has its width and height
    // swapped.
    Size pageSize(int index, PageBox box = PageBox::Visible) const;
    // The page's /Rotate value brought into 0, 90, 180, 270.
    int rotation(int index) const;
    void setRotation(int index, int degrees);

    // Appends a copy of one page of `source` (its contents, resources and annotations) at the
    // end. `source` must live on this thread too. The form fields whose widgets sit on the page
    // come along, with their values; one whose name is taken here is renamed "name+1". A link to another
    // page leads to the file `pageFiles` names for that page (by page index: the neighbouring
    // files of a split), and is dropped when none is named.
    void appendPage(const Document& source, int index, const std::vector<std::string>& pageFiles = {});
    // Appends every page; links between them lead to the copies.
    void appendAllPages(const Document& source);

    // The page's annotations (links included) and its links.
    int annotationCount(int index) const;
    std::vector<Link> links(int index) const;

    // Adds a page of `page` points whose only content is `image` drawn into `box` (PDF
    // coordinates, origin at the bottom left). A JPEG image is embedded as its own bytes.
    void addImagePage(const Image& image, Size page, Rect box);

    void setCreator(const std::string& creator);

    // The document's outline with each entry's page resolved (named destinations too); empty
    // when it has none. Throws PdfFailure Damaged when it cannot be read.
    std::vector<OutlineEntry> outline() const;
    // Replaces the outline: each entry leads to its `page` of this document, in the view its
    // destination gives (an entry with page -1 keeps a web address, or leads nowhere).
    void setOutline(const std::vector<OutlineEntry>& entries);

    // The page's text as MuPDF reads it (blocks separated by line breaks).
    std::string pageText(int index) const;


    // Renders the page's `box` onto opaque white at exactly width × height pixels (RGB, 8 bits).
    Bitmap render(int index, int width, int height, PageBox box = PageBox::Visible) const;

    // Re-encodes the pictures of the document as JPEG, scaled down when they are shown sharper
    // than the policy asks, keeping each new picture only when it is smaller than the old one
    // (by a tenth at least when it keeps its size, so a JPEG is not worn down pass after pass).
    // One picture is decoded at a time. Pictures of one bit per pixel keep every bit: they are
    // re-stored as CCITT Group 4 fax coding when that is smaller. A picture's soft mask (its transparency) stays exact beside it. Text, vector drawings,
    // fonts, masks and pictures in colour spaces JPEG cannot hold stay as they are. Returns the
    // number of pictures replaced.
    int reworkPictures(const PictureRework& policy, const StepCheck& step);

    // Writes the whole document to `file`, which must not exist (it is created exclusively).
    // A failed or stopped save leaves the partial file for the caller to remove. An encrypted
    // document saved with Encryption::Keep comes out encrypted as it was, or the save fails: its
    // streams are copied still encrypted, and without the encryption they would read as noise.
    // Throws PdfFailure Failed when the file cannot be made or written, Damaged when objects of the
    // document itself cannot be read, Stopped when `check` said so.
    void save(const std::filesystem::path& file, const SaveOptions& options, const WriteCheck& check = {});

private:
    friend class TextLayerWriter;  // pdf_text_layer.h: adds invisible text to this document's pages
    Document(fz_context* context, pdf_document* document) : m_context(context), m_document(document) {}
    // Mends stream lengths MuPDF's writer and page copier would choke on, once per document,
    // before its objects are first written or copied.
    void settleStreamLengths() const;
    fz_context* m_context = nullptr;
    pdf_document* m_document = nullptr;
    mutable bool m_areStreamLengthsSettled = false;
    // The ICC profiles addImagePage has embedded, by their bytes, with their object numbers: a
    // press profile is often half a megabyte, and every photo of a set carries the same one.
    std::map<std::string, int> m_embeddedProfiles;
};

}  // namespace quarrix::pdf
