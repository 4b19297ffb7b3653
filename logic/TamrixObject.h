#pragma once
// Small helpers for the REST client library's request and response objects, shared by the
// managers' request handlers. Any thread; nothing here keeps state.
#include <tamrix/tamrix.h>

#include <memory>
#include <string>

namespace ZRLogic {

// A request or response object, released with the library's own function when it goes
// (also after a failure).
template <class T>
using TamrixPtr = std::unique_ptr<T, void (*)(void*)>;

template <class T>
TamrixPtr<T> OwnTamrix(T* p) {
    return TamrixPtr<T>(p, tamrix_object_release);
}

// A text field of a response: null reads as empty.
inline std::string TamrixText(const char* sz) {
    return sz ? std::string(sz) : std::string();
}

// The channel number as the cloud wants it: decimal text of the whole number.
inline std::string ChannelNumberText(int iChannelId) {
    return std::to_string(iChannelId);
}

}  // namespace ZRLogic
