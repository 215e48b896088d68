// The deleter that lets std::unique_ptr own a C library's handle: the library's own free
// function, named once where the handle type is declared.
//   using ZipHandle = std::unique_ptr<zip_t, FreeWith<zip_discard>>;
#pragma once

namespace quarrix {

template <auto Free>
struct FreeWith {
    void operator()(auto* handle) const { Free(handle); }
};

}  // namespace quarrix
