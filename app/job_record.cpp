/*
 * Derives the headline from the stored flags and tool on each call, keeping no text.
 */
#include "app/job_record.h"

#include "app/app_texts.h"

namespace quarrix {

QString JobRecord::headline() const {
    if (wasStopped) return AppTexts::stoppedHeadline(tool);
    if (hadFailures) return AppTexts::problemsHeadline(tool);
    return AppTexts::finishedHeadline(tool);
}

}  // namespace quarrix
