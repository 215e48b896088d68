// OpenCV's large matrices in huge-page mappings (platform/memory). Loading the segmentation model
// and its first pass fill about 400 MB of fresh memory in matrices (the weights, their repacked
// copies, the layers' outputs): some hundred thousand page faults in ordinary pages.
#pragma once

namespace quarrix::vision::detail {

// Makes the huge-page allocator OpenCV's default for every matrix created from now on; matrices
// already made keep the allocator that made them. Idempotent and thread-safe.
void useHugePagesForLargeMatrices();

}  // namespace quarrix::vision::detail
