#pragma once
// Static string helpers of the logic library, exported with it. They work on bytes; no
// character set conversion takes place. No state: every function may be called from any
// thread.
#include <string>
#include <vector>

#include "ZRLogicExport.h"

namespace ZRLogic {

class ZRLOGIC_API ZRLogicFunctions {
public:
    // Keeps the ASCII digits of the text and lays the first fourteen out as
    // "yyyyMMddTHHmmss"; "" when the text holds fewer than fourteen digits.
    static std::string ConvertTimeTo_yyyyMMddTHHmmss(const std::string& strTime);

    // True when one element equals the string exactly (case-sensitive).
    static bool IsVecContainsStr(const std::vector<std::string>& vec, const std::string& str);

    // Replaces every byte equal to from by to, in place.
    static void StrReplaceChar(std::string& str, char from, char to);

    // The folder (backslashes turned into slashes, one slash added when it does not end in
    // one) followed by the name unchanged. An empty folder or name logs "empty" (level 6)
    // and gives "".
    static std::string PathPath(const std::string& strFolder, const std::string& strName);

    // True when one piece of the comma-separated list equals the item exactly.
    static bool IsStrContainsStr(const std::string& strList, const std::string& strItem);

    // The pieces of the text between separators: every separator ends one piece, empty
    // pieces stay, a trailing separator gives a trailing empty piece, the empty text gives
    // one empty piece. An empty separator gives the whole text as the one piece.
    static std::vector<std::string> split(const std::string& strText, const std::string& strSeparator);
};

}  // namespace ZRLogic
