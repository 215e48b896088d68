/*
 * Maps the asked-for box of a page through the transform MuPDF computes for that page, so that
 * either box comes out in the same space and the two can be compared.
 */
#include "platform/pdf/private/page_bounds.h"

namespace quarrix::pdf::detail {

fz_rect pageBounds(fz_context* context, pdf_obj* page, PageBox box) {
    fz_rect visible;
    fz_matrix transform;
    pdf_page_obj_transform(context, page, &visible, &transform);
    if (box == PageBox::Visible) return fz_transform_rect(visible, transform);
    // The box may stand on a parent node of the page tree, so the lookup climbs.
    fz_rect media = pdf_to_rect(context, pdf_dict_get_inheritable(context, page, PDF_NAME(MediaBox)));
    // MuPDF's own fallbacks: a missing box is Letter, a degenerate one the visible box.
    if (fz_is_empty_rect(media)) media = fz_make_rect(0, 0, 612, 792);
    media = fz_make_rect(fz_min(media.x0, media.x1), fz_min(media.y0, media.y1), fz_max(media.x0, media.x1),
                         fz_max(media.y0, media.y1));
    if (media.x1 - media.x0 < 1 || media.y1 - media.y0 < 1) return fz_transform_rect(visible, transform);
    return fz_transform_rect(media, transform);
}

}  // namespace quarrix::pdf::detail
