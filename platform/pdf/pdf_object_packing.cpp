#include "platform/pdf/pdf_object_packing.h"

#include "platform/pdf/private/file_sink.h"

// qpdf 11 asks its users to choose how its old smart pointer behaves; we use none of it.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstring>
#include <exception>

namespace quarrix::pdf {

using namespace detail;

namespace {

// The end of qpdf's pipeline: our exclusive file with its pause and stop check.
class SinkPipeline : public Pipeline {
public:
    explicit SinkPipeline(FileSink& sink) : Pipeline("packed file", nullptr), m_sink(sink) {}
    void write(unsigned char const* data, size_t size) override {
        switch (m_sink.write(data, size)) {
        case FileSink::Outcome::Written: return;
        case FileSink::Outcome::Stopped: throw PdfFailure(PdfFailure::Kind::Stopped, "stopped");
        case FileSink::Outcome::Failed:
            throw PdfFailure(PdfFailure::Kind::Failed, std::string("cannot write: ") + std::strerror(m_sink.errorNumber()));
        }
    }
    void finish() override {}

private:
    FileSink& m_sink;
};

}  // namespace

void packObjects(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const WriteCheck& check, const std::string& password) {
    QPDF document;
    document.setSuppressWarnings(true);
    // A file qpdf would have to mend might come out different from what MuPDF wrote.
    document.setAttemptRecovery(false);
    try {
        document.processFile(source.c_str(), password.empty() ? nullptr : password.c_str());
    } catch (const std::exception& error) {
        throw PdfFailure(PdfFailure::Kind::Damaged, error.what());
    }
    if (document.anyWarnings()) throw PdfFailure(PdfFailure::Kind::Damaged, "qpdf warned while reading");
    // An encryption dictionary qpdf cannot use would have it copy encrypted streams as plain ones.
    if (!document.isEncrypted() && document.getTrailer().hasKey("/Encrypt"))
        throw PdfFailure(PdfFailure::Kind::Damaged, "unusable encryption dictionary");

    FileSink sink(destination, check);
    SinkPipeline output(sink);
    try {
        QPDFWriter writer(document);
        writer.setOutputPipeline(&output);
        writer.setObjectStreamMode(qpdf_o_generate);
        // By default qpdf re-encodes only streams in the old lossless filters (LZW, ASCII85, …);
        // Flate and picture streams keep their bytes.
        writer.setCompressStreams(true);
        writer.setPreserveUnreferencedObjects(false);
        writer.setPreserveEncryption(true);
        writer.write();
    } catch (const PdfFailure&) {
        throw;
    } catch (const std::exception& error) {
        throw PdfFailure(PdfFailure::Kind::Damaged, error.what());
    }
    // A warning while writing (a stream it could not decode, say) leaves MuPDF's file standing.
    if (document.anyWarnings()) throw PdfFailure(PdfFailure::Kind::Damaged, "qpdf warned while writing");
}

}  // namespace quarrix::pdf
