// libjpeg's error handling for our JPEG coder and decoder: libjpeg reports a fatal error by
// calling error_exit, which must not return, so it jumps back to the setjmp of the call that
// started the work, with libjpeg's own text for the error kept beside it.
#pragma once

#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace quarrix::pdf::detail {

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];

    // Points `err` at this manager. Warnings (a corrupt but readable stream) stay silent.
    jpeg_error_mgr* install() {
        jpeg_std_error(&base);
        base.error_exit = [](j_common_ptr info) {
            auto* errors = reinterpret_cast<JpegErrors*>(info->err);
            info->err->format_message(info, errors->message);
            std::longjmp(errors->jump, 1);
        };
        base.emit_message = [](j_common_ptr, int) {};
        message[0] = '\0';
        return &base;
    }
};

}  // namespace quarrix::pdf::detail
