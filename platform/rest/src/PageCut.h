#pragma once
// PageCut: a page answer read no further than the page asked. In the JSON text of an answer,
// every array that is the member `list` of the root's member "data" keeps its first `keep`
// elements; the elements past them are walked over only to find where each ends (never
// decoded, never stored) and counted. The cut text then parses into a tree of one page,
// however long the list the cloud sent.
//
// The walk reads the syntax the client's answer reader takes (white space, comments, strings
// with their escapes, trailing commas, objects and arrays nested up to `depthLimit`), and is
// nowhere stricter than it; member names are compared as written.
//
// Pure function: any thread.
#include <cstddef>
#include <string>

namespace tamrix {

struct PageCut {
    enum class Outcome {
        kWhole,      // nothing past `keep`: the text is read as it is
        kCut,        // `out` holds the text with the elements past `keep` left out
        kMalformed,  // the text is not one JSON value: unreadable as it is
    };

    // `offered`: the elements of the (last) list found, those left out included; 0 when
    // there is none. keep >= 0.
    static Outcome Cut(const char* text, size_t size, const char* list, int keep, int depthLimit, std::string* out,
                       int* offered);
};

}  // namespace tamrix
