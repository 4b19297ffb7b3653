/*
 * Works through strings byte by byte to rebuild time texts, search and cut lists and join paths,
 * keeping nothing between calls. The path join cleans its own copy of the folder with the
 * character replacement. The comma-list test walks the text itself, so it builds no vector of
 * pieces.
 */
#include "ZRLogicFunctions.h"

#include "vtl/DPrintLog.h"

namespace ZRLogic {

std::string ZRLogicFunctions::ConvertTimeTo_yyyyMMddTHHmmss(const std::string& strTime) {
    // At most 15 characters are written (eight digits, T, six digits), and the length is passed
    // on, so no terminator is needed.
    char buf[16] = {0};
    size_t written = 0;
    size_t digits = 0;
    for (char c : strTime) {
        if (c < '0' || c > '9') {
            continue;
        }
        ++digits;
        if (digits <= 8) {
            buf[written++] = c;
        } else if (digits == 9) {
            // The T comes only with a ninth digit: "2020-04-11 08:55:11" gives 20200411T085511,
            // while "2020-04-11" stops at 8 written and returns "".
            buf[written++] = 'T';
            buf[written++] = c;
        } else if (digits <= 14) {
            buf[written++] = c;
        } else {
            break;  // every digit after the fourteenth is ignored
        }
    }
    return written == 15 ? std::string(buf, written) : std::string();
}

bool ZRLogicFunctions::IsVecContainsStr(const std::vector<std::string>& vec, const std::string& str) {
    for (const std::string& item : vec) {
        if (item == str) {
            return true;
        }
    }
    return false;
}

void ZRLogicFunctions::StrReplaceChar(std::string& str, char from, char to) {
    for (char& c : str) {
        if (c == from) {
            c = to;
        }
    }
}

std::string ZRLogicFunctions::PathPath(const std::string& strFolder, const std::string& strName) {
    if (strFolder.empty() || strName.empty()) {
        vtl::DPrintLog::instance()->Log(__FILE__, __LINE__, "ZRLogic::ZRLogicFunctions::PathPath", "", 6,
                                        "empty");
        return std::string();
    }
    std::string strPath = strFolder;
    StrReplaceChar(strPath, '\\', '/');
    if (strPath.back() != '/') {
        strPath.push_back('/');
    }
    return strPath + strName;
}

bool ZRLogicFunctions::IsStrContainsStr(const std::string& strList, const std::string& strItem) {
    // The pieces of split(strList, ","), looked at in place: the device tree asks this for every
    // right of every channel it loads, under the organisation's lock.
    size_t start = 0;
    while (true) {
        const size_t comma = strList.find(',', start);
        const size_t end = comma == std::string::npos ? strList.size() : comma;
        // An empty item matches an empty piece, so "a,,b" and "" both contain it. After a trailing
        // comma start equals the size, which compare accepts.
        if (strList.compare(start, end - start, strItem) == 0) {
            return true;
        }
        if (comma == std::string::npos) {
            return false;
        }
        start = comma + 1;
    }
}

std::vector<std::string> ZRLogicFunctions::split(const std::string& strText,
                                                 const std::string& strSeparator) {
    std::vector<std::string> pieces;
    if (strSeparator.empty()) {
        // Searching for nothing would never move on; the whole text is the one piece.
        pieces.push_back(strText);
        return pieces;
    }
    // The added separator closes the last piece: "a,b" is searched as "a,b,", and "" as ",",
    // giving one empty piece.
    const std::string strCopy = strText + strSeparator;
    size_t pos = 0;
    while (pos < strCopy.size()) {
        const size_t found = strCopy.find(strSeparator, pos);
        if (found != std::string::npos) {
            pieces.push_back(strCopy.substr(pos, found - pos));
            pos = found + strSeparator.size();
        } else {
            // Reached when a longer separator overlaps the end: "a-" with "--" is searched as
            // "a---", yields "a", then skips the last dash.
            ++pos;
        }
    }
    return pieces;
}

}  // namespace ZRLogic
