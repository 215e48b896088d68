/*
 * Opens, inspects, assembles and saves PDF documents over MuPDF. A Document owns one pdf_document
 * along with the context of the thread that opened it, and a move hands over both. Pages come in
 * from another Document by grafting, after which copyAnnotations() brings over their annotations.
 * Stream lengths are settled before a document is copied from or written, and work that walks the
 * object graph runs on a stack sized by the object count. Results of guarded() calls land in
 * locals outside the lambda and go straight into owning handles, so a later exception frees them.
 */
#include "platform/pdf/pdf_document.h"

#include "platform/pdf/private/annotation_copy.h"
#include "platform/pdf/private/deep_stack.h"
#include "platform/pdf/private/document_repair.h"
#include "platform/pdf/private/file_sink.h"
#include "platform/pdf/private/mupdf.h"
#include "platform/pdf/private/page_bounds.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quarrix::pdf {

using namespace detail;

namespace {

// Comparing pairs grows with the square of the count: 10 000 objects make about 50 million pairs,
// 50 000 about 1.25 billion. A document of exactly this size is still deduplicated.
constexpr std::size_t maxObjectsToDeduplicate = 10'000;

// Takes the length of the cross-reference table, which includes free entries, so it may exceed the
// number of objects in use. A negative length becomes 0 rather than a huge unsigned value.
std::size_t objectCount(fz_context* context, pdf_document* document) {
    int count = 0;
    guarded(context, [&] { count = pdf_xref_len(context, document); });
    return static_cast<std::size_t>(std::max(count, 0));
}

}  // namespace

Document Document::open(const std::filesystem::path& file) {
    fz_context* context = threadContext();
    pdf_document* document = nullptr;
    const std::string name = file.string();
    try {
        guarded(context, [&] { document = pdf_open_document(context, name.c_str()); });
        // Takes ownership before the page tree and repair checks, so the document is dropped if
        // either throws.
        Document opened(context, document);
        settlePageTree(context, document);
        checkRepair(context, document);
        return opened;
    } catch (const PdfFailure& failure) {
        // Whatever MuPDF could not open or repair is, to the user, a file that is not a PDF.
        if (failure.kind() == PdfFailure::Kind::TooLarge) throw;
        // Any other kind is replaced by Damaged here, with only the message carried over.
        throw PdfFailure(PdfFailure::Kind::Damaged, failure.what());
    }
}

Document Document::create() {
    fz_context* context = threadContext();
    pdf_document* document = nullptr;
    guarded(context, [&] { document = pdf_create_document(context); });
    return Document(context, document);
}

Document::Document(Document&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr)),
      m_document(std::exchange(other.m_document, nullptr)),
      m_areStreamLengthsSettled(other.m_areStreamLengthsSettled),
      m_embeddedProfiles(std::move(other.m_embeddedProfiles)) {}

Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        if (m_document) pdf_drop_document(m_context, m_document);
        m_context = std::exchange(other.m_context, nullptr);
        m_document = std::exchange(other.m_document, nullptr);
        // The flag describes the document and must travel with it; keeping the old value could
        // skip settling for the new one.
        m_areStreamLengthsSettled = other.m_areStreamLengthsSettled;
        m_embeddedProfiles = std::move(other.m_embeddedProfiles);
    }
    return *this;
}

// Does its work once per document. The flag is set only after the call returns, so a failed
// attempt is made again next time.
void Document::settleStreamLengths() const {
    if (m_areStreamLengthsSettled) return;
    detail::settleStreamLengths(m_context, m_document);
    m_areStreamLengthsSettled = true;
}

Document::~Document() {
    if (m_document) pdf_drop_document(m_context, m_document);
}

// MuPDF tries the blank password first, so an encrypted file that opens with it needs none;
// isEncrypted() is a separate question.
bool Document::needsPassword() const {
    int needs = 0;
    guarded(m_context, [&] { needs = pdf_needs_password(m_context, m_document); });
    return needs != 0;
}

// MuPDF answers with bits telling which password matched; any non-zero value counts, so the user's
// and the owner's password both succeed.
bool Document::authenticate(const std::string& password) {
    int granted = 0;
    guarded(m_context, [&] { granted = pdf_authenticate_password(m_context, m_document, password.c_str()); });
    return granted != 0;
}

// Looks for the trailer's Encrypt entry, so the answer stays true after a password has been
// accepted.
bool Document::isEncrypted() const {
    bool isEncrypted = false;
    guarded(m_context, [&] {
        isEncrypted = pdf_dict_get(m_context, pdf_trailer(m_context, m_document), PDF_NAME(Encrypt)) != nullptr;
    });
    return isEncrypted;
}

int Document::pageCount() const {
    int count = 0;
    guarded(m_context, [&] { count = pdf_count_pages(m_context, m_document); });
    return count;
}

bool Document::hasObjectStreams() const { return m_document->has_xref_streams != 0; }

// Subtracts the corners, so a box running from 10 to 605 is 595 wide wherever it starts.
Size Document::pageSize(int index, PageBox box) const {
    fz_rect bounds{};
    guarded(m_context, [&] { bounds = pageBounds(m_context, pdf_lookup_page_obj(m_context, m_document, index), box); });
    return {bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
}

// Rotate may be inherited from a parent node in the page tree, and a missing entry counts as 0.
// The remainder keeps its sign in C++, hence the correction: -90 becomes 270, and 450 becomes 90.
int Document::rotation(int index) const {
    int degrees = 0;
    guarded(m_context, [&] {
        pdf_obj* page = pdf_lookup_page_obj(m_context, m_document, index);
        degrees = pdf_to_int(m_context, pdf_dict_get_inheritable(m_context, page, PDF_NAME(Rotate)));
    });
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

void Document::setRotation(int index, int degrees) {
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    guarded(m_context, [&] {
        pdf_obj* page = pdf_lookup_page_obj(m_context, m_document, index);
        // Written on the page itself, 0 included, so that it overrides a value inherited from the
        // page tree.
        pdf_dict_put_int(m_context, page, PDF_NAME(Rotate), degrees);
    });
}

// Grafts one page onto the end (-1) of this document. The annotations are copied in a second step
// because MuPDF's graft leaves them out, and by then the new page is the last one, at pageCount()
// - 1.
void Document::appendPage(const Document& source, int index, const std::vector<std::string>& pageFiles) {
    source.settleStreamLengths();
    runWithStack(stackForObjects(objectCount(source.m_context, source.m_document)), [&] {
        guarded(m_context, [&] { pdf_graft_page(m_context, m_document, -1, source.m_document, index); });
    });
    copyAnnotations(m_context, m_document, source.m_document, {{index, pageCount() - 1}},
                    pageFiles.empty() ? nullptr : &pageFiles);
}

void Document::appendAllPages(const Document& source) {
    // One graft map per source, so resources shared by its pages (fonts, images) are copied once.
    using GraftMapHandle = std::unique_ptr<pdf_graft_map, DropWith<pdf_drop_graft_map>>;
    pdf_graft_map* map = nullptr;
    guarded(m_context, [&] { map = pdf_new_graft_map(m_context, m_document); });
    GraftMapHandle owner(map, {m_context});
    const int count = source.pageCount();
    // Read before grafting, while the count is still the index the first new page will get. With 3
    // pages here and 2 in the source, the pairs below are 0 to 3 and 1 to 4.
    const int first = pageCount();
    source.settleStreamLengths();
    runWithStack(stackForObjects(objectCount(source.m_context, source.m_document)), [&] {
        for (int index = 0; index < count; ++index)
            guarded(m_context, [&] { pdf_graft_mapped_page(m_context, map, -1, source.m_document, index); });
    });
    std::vector<PageCopy> pages;
    for (int index = 0; index < count; ++index) pages.push_back({index, first + index});
    copyAnnotations(m_context, m_document, source.m_document, pages);
}

// Counts the entries of the page's Annots array, links and form fields among them; a page without
// the array gives 0.
int Document::annotationCount(int index) const {
    int count = 0;
    guarded(m_context, [&] {
        pdf_obj* page = pdf_lookup_page_obj(m_context, m_document, index);
        count = pdf_array_len(m_context, pdf_dict_get(m_context, page, PDF_NAME(Annots)));
    });
    return count;
}

std::vector<Link> Document::links(int index) const {
    pdf_page* page = nullptr;
    guarded(m_context, [&] { page = pdf_load_page(m_context, m_document, index); });
    PageHandle pageOwner(page, {m_context});
    fz_link* first = nullptr;
    guarded(m_context, [&] { first = fz_load_links(m_context, &page->super); });
    // Dropping the first link frees the whole chain, so the loop below only borrows its nodes.
    std::unique_ptr<fz_link, DropWith<fz_drop_link>> linksOwner(first, {m_context});
    std::vector<Link> links;
    for (fz_link* link = first; link; link = link->next) {
        if (!link->uri) continue;
        int external = 0;
        int target = -1;
        guarded(m_context, [&] {
            external = fz_is_external_link(m_context, link->uri);
            if (!external) {
                fz_document* document = &m_document->super;
                target = fz_page_number_from_location(m_context, document,
                                                      fz_resolve_link(m_context, document, link->uri, nullptr, nullptr));
            }
        });
        // An external link carries its address and -1; an internal one has an empty address and
        // the target's page index.
        links.push_back(external ? Link{link->uri, -1} : Link{{}, target});
    }
    return links;
}

void Document::setCreator(const std::string& creator) {
    guarded(m_context, [&] {
        pdf_obj* trailer = pdf_trailer(m_context, m_document);
        pdf_obj* info = pdf_dict_get(m_context, trailer, PDF_NAME(Info));
        // Also true when the trailer has no Info entry at all. The trailer takes over the new
        // dictionary's reference, and info stays usable because the trailer keeps it alive.
        if (!pdf_is_dict(m_context, info)) {
            info = pdf_add_new_dict(m_context, m_document, 2);
            pdf_dict_put_drop(m_context, trailer, PDF_NAME(Info), info);
        }
        pdf_dict_put_text_string(m_context, info, PDF_NAME(Creator), creator.c_str());
    });
}

std::string Document::pageText(int index) const {
    pdf_page* page = nullptr;
    guarded(m_context, [&] { page = pdf_load_page(m_context, m_document, index); });
    PageHandle pageOwner(page, {m_context});
    fz_stext_page* text = nullptr;
    guarded(m_context, [&] { text = fz_new_stext_page_from_page(m_context, &page->super, nullptr); });
    std::unique_ptr<fz_stext_page, DropWith<fz_drop_stext_page>> textOwner(text, {m_context});
    fz_buffer* buffer = nullptr;
    guarded(m_context, [&] { buffer = fz_new_buffer_from_stext_page(m_context, text); });
    BufferHandle bufferOwner(buffer, {m_context});
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(m_context, buffer, &data);
    // Copies the bytes before the handles release the buffer, and passes the size because the data
    // need not end in a zero byte.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Translates the options into MuPDF's, writes through a FileSink and sorts failures by where they
// came from. When existing encryption is kept, the finished file is opened again to confirm that
// it is still encrypted.
void Document::save(const std::filesystem::path& file, const SaveOptions& options, const WriteCheck& check) {
    pdf_write_options settings = pdf_default_write_options;
    switch (options.encryption) {
    case Encryption::Keep: settings.do_encrypt = PDF_ENCRYPT_KEEP; break;
    case Encryption::None: settings.do_encrypt = PDF_ENCRYPT_NONE; break;
    case Encryption::Aes256:
        settings.do_encrypt = PDF_ENCRYPT_AES_256;
        // The standard security handler of revision 6 uses at most 127 bytes of a password;
        // readers cut a longer one the same way.
        std::strncpy(settings.upwd_utf8, options.password.c_str(), sizeof settings.upwd_utf8 - 1);
        // One password fills both roles. Each copy stops a byte short of the array, so the zero
        // already there from the defaults ends the string.
        std::strncpy(settings.opwd_utf8, options.password.c_str(), sizeof settings.opwd_utf8 - 1);
        // What the source's owner withheld (printing, changing, copying) stays withheld: a new
        // password must not hand out more than the old one allowed.
        if (m_document->crypt) settings.permissions = pdf_crypt_permissions(m_context, m_document->crypt);
        break;
    }
    // Decided before writing, because it limits the sweep below and also tells the end of this
    // method whether to check the copy. Keep on a document without encryption gives false.
    const bool keepsEncryption = options.encryption == Encryption::Keep && isEncrypted();
    // Without kept encryption, 8 000 objects get level 4 and 10 001 get level 2; with it the level
    // is 2 at any size.
    if (options.isCompact) {
        // Merging duplicates compares every object with every other, and tidying up after it
        // costs as much again: minutes for a file of 50 000 objects. Larger documents are only
        // swept of unused objects and renumbered. Level 4 compares stream data too (only of
        // streams whose dictionaries already match, lengths included): a picture stored once
        // per page is kept once. MuPDF 1.21 drops the encryption dictionary of a document whose
        // encryption it keeps at level 3 or more while still copying its streams encrypted, so
        // such a document is only swept and renumbered.
        settings.do_garbage = keepsEncryption ? 2 : objectCount(m_context, m_document) <= maxObjectsToDeduplicate ? 4 : 2;
        // Images and fonts follow switches of their own, so all three are set.
        settings.do_compress = 1;
        settings.do_compress_images = 1;
        settings.do_compress_fonts = 1;
    }

    settleStreamLengths();
    FileSink sink(file, check);
    // Declared after the sink so that it is destroyed first, while the sink it writes to still
    // exists.
    OutputHandle output(sink.makeOutput(m_context), {m_context});
    fz_output* raw = output.get();
    try {
        runWithStack(stackForObjects(objectCount(m_context, m_document)), [&] {
            guarded(m_context, [&] {
                pdf_write_document(m_context, m_document, raw, &settings);
                // Closing flushes the last bytes and can fail like any write, so it belongs inside
                // guarded().
                fz_close_output(m_context, raw);
            });
        });
    } catch (const PdfFailure& failure) {
        // The sink knows whether the file failed; any other error came from the document.
        if (failure.kind() == PdfFailure::Kind::Stopped) throw;
        // Checked before the remaining kinds, so a full disk is reported with the system's reason
        // and not as a damaged document.
        if (sink.errorNumber() != 0)
            throw PdfFailure(PdfFailure::Kind::Failed, failure.what(), std::strerror(sink.errorNumber()));
        if (failure.kind() == PdfFailure::Kind::TooLarge) throw;
        throw PdfFailure(PdfFailure::Kind::Damaged, failure.what());
    }
    // The written file must keep what its streams were encrypted for: a copy that lost it shows
    // blank pages and passes every syntax check.
    if (keepsEncryption && !Document::open(file).isEncrypted())
        throw PdfFailure(PdfFailure::Kind::Failed, "the copy lost the document's encryption");
}

}  // namespace quarrix::pdf
