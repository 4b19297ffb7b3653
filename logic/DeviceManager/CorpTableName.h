#pragma once
// Name of an organisation's table in the organisation caches, as a quoted SQL identifier.
// An id of ASCII digits and lower-case letters only (the empty id included) gives "CORP"
// followed by the id; any other id gives "CORP_" followed by the lower-case hex of its
// bytes (SQL identifiers ignore ASCII case, so upper-case ids take the second form). The two
// forms never meet (only the second holds "_"), so every id has its own table, and no id
// can change what a statement does. Any thread.
#include <string>

namespace ZRLogic {

// The table's bare name, e.g. CORP1234 or CORP_27203b.
std::string CorpTableBareName(const std::string& strCorpId);
// The bare name double-quoted, ready to stand in a statement: "CORP1234".
std::string CorpTableName(const std::string& strCorpId);
// Double-quotes an identifier (a double quote inside is doubled).
std::string QuoteSqlIdentifier(const std::string& strName);

}  // namespace ZRLogic
