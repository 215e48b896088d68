// Recognition of many pictures at once, for the pages of one long document: a process-wide set
// of threads, as many as the machine has cores, each recognising on its own engine
// (TextRecognizer::forThisThread), kept until the process ends. Every document being made
// searchable shares the same threads, so parallel files never run more recognitions at a time
// than there are cores.
#pragma once

#include <future>
#include <vector>

#include "platform/ocr/picture_file.h"
#include "platform/ocr/text_recognizer.h"

namespace quarrix::ocr {

class RecognitionPool {
public:
    static RecognitionPool& shared();

    // The number of recognitions that can run at the same time.
    int width() const;

    // Queues the picture; the future holds its lines, or the OcrFailure recognition threw.
    std::future<std::vector<RecognizedLine>> submit(Picture picture, int dotsPerInch);

    RecognitionPool(const RecognitionPool&) = delete;
    RecognitionPool& operator=(const RecognitionPool&) = delete;
    ~RecognitionPool();

private:
    RecognitionPool();
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix::ocr
