#pragma once
// Small helpers for the REST client library's request and response objects, shared by the
// managers' request handlers. Any thread; nothing here keeps state.
#include <tamrix/tamrix.h>

#include <cstdlib>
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

// Appends a copy of the text to a text list of a request object. False, with nothing
// appended, when the copy could not be made or the list did not take it.
inline bool AppendTamrixText(free_buffer* pList, const std::string& str) {
    char* sz = const_string_new(str.c_str());
    if (!sz || free_buffer_append(pList, &sz, sizeof(sz)) != 0) {
        std::free(sz);  // not taken by the list
        return false;
    }
    return true;
}

// The channel number as the cloud wants it: decimal text of the whole number.
inline std::string ChannelNumberText(int iChannelId) {
    return std::to_string(iChannelId);
}

}  // namespace ZRLogic
