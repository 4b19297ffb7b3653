#pragma once
// Small helpers for the REST client library's request and response objects, shared by the
// managers' request handlers. Any thread; nothing here keeps state.
#include <tamrix/tamrix.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "vtl/TextBounds.h"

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

// A text field of a response cut to maxUnits (a bound of vtl::TextBounds), as every text the
// logic keeps from a cloud answer is: a hostile answer never makes a longer one.
inline std::string CloudText(const char* sz, size_t maxUnits) {
    return vtl::BoundedText(sz, maxUnits);
}

// The days bitmap of a month from a response ('1' for a day with records or alarms): at most one
// character for each day of iMonth in iYear (31 when the month is not one), whatever was sent.
inline std::string MonthBitmap(const char* sz, int iYear, int iMonth) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int iDays = 31;
    if (iMonth >= 1 && iMonth <= 12) {
        const bool bLeap = (iYear % 4 == 0 && iYear % 100 != 0) || iYear % 400 == 0;
        iDays = kDays[iMonth - 1] + (iMonth == 2 && bLeap ? 1 : 0);
    }
    return sz ? std::string(sz, strnlen(sz, static_cast<size_t>(iDays))) : std::string();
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
