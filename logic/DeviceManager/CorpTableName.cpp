/*
 * Turns an organisation id into the table name used for it in SQL text: a plain id stays readable,
 * another becomes hex, and the result is then double-quoted.
 */
#include "DeviceManager/CorpTableName.h"

namespace ZRLogic {

namespace {

bool IsPlainId(const std::string& strId) {
    for (unsigned char c : strId) {
        // Lower case only: SQL identifiers ignore ASCII case, so "ab" and "AB" must differ.
        const bool bPlain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
        if (!bPlain) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string CorpTableBareName(const std::string& strCorpId) {
    if (IsPlainId(strCorpId)) {
        return "CORP" + strCorpId;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string strName = "CORP_";
    strName.reserve(strName.size() + strCorpId.size() * 2);
    // Unsigned, so a byte above 0x7F still shifts to an index from 0 to 15. The id "A1" is 0x41
    // 0x31 and gives CORP_4131.
    for (unsigned char c : strCorpId) {
        strName.push_back(kHex[c >> 4]);
        strName.push_back(kHex[c & 0x0F]);
    }
    return strName;
}

std::string CorpTableName(const std::string& strCorpId) {
    return QuoteSqlIdentifier(CorpTableBareName(strCorpId));
}

// For example, a"b comes out as "a""b".
std::string QuoteSqlIdentifier(const std::string& strName) {
    std::string strOut = "\"";
    for (char c : strName) {
        if (c == '"') {
            strOut.push_back('"');
        }
        strOut.push_back(c);
    }
    strOut.push_back('"');
    return strOut;
}

}  // namespace ZRLogic
