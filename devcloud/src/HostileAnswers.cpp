/*
 * Enlarges a JSON answer in place, by repeating list entries or by padding texts. FillLists
 * touches only lists that are direct members of the data, while LengthenTexts calls itself down
 * through nested objects and arrays.
 */
#include "HostileAnswers.h"

#include <vector>

namespace devcloud {

namespace {

// Case matters: "id" and "deviceId" match, "uuid" and a bare "Id" do not.
bool IsIdName(const std::string& name) {
    return name == "id" || (name.size() > 2 && name.compare(name.size() - 2, 2, "Id") == 0);
}

}  // namespace

void FillLists(vtl::Json::Value* data, int entries, unsigned long long* serial) {
    if (data == nullptr || !data->isObject() || entries <= 0) {
        return;
    }
    for (const std::string& name : data->getMemberNames()) {
        vtl::Json::Value& list = (*data)[name];
        if (!list.isArray() || list.empty() || !list[0].isObject()) {
            continue;
        }
        // With 2 real entries and 5 wanted, positions 0 and 1 stay unchanged and 2 to 4 repeat
        // entries 0, 1, 0 under new ids. Fewer wanted than real shortens the list.
        std::vector<vtl::Json::Value> real(list.begin(), list.end());
        vtl::Json::Value filled(vtl::Json::arrayValue);
        for (int i = 0; i < entries; ++i) {
            vtl::Json::Value entry = real[static_cast<size_t>(i) % real.size()];
            if (static_cast<size_t>(i) >= real.size()) {
                // One number serves all ids of a copy, and the counter runs on across lists.
                const std::string suffix = "-" + std::to_string(++*serial);
                for (const std::string& member : entry.getMemberNames()) {
                    if (IsIdName(member) && entry[member].isString()) {
                        entry[member] = entry[member].asString() + suffix;
                    }
                }
            }
            filled.append(std::move(entry));
        }
        list = std::move(filled);
    }
}

void LengthenTexts(vtl::Json::Value* value, const std::set<std::string>& members, int length) {
    if (value == nullptr) {
        return;
    }
    if (value->isObject()) {
        for (const std::string& name : value->getMemberNames()) {
            vtl::Json::Value& member = (*value)[name];
            if (member.isString() && members.count(name) != 0) {
                std::string text = member.asString();
                // Length counts bytes; a text already long enough is never cut.
                if (text.size() < static_cast<size_t>(length)) {
                    text.append(static_cast<size_t>(length) - text.size(), 'x');
                }
                member = text;
            } else {
                LengthenTexts(&member, members, length);
            }
        }
    } else if (value->isArray()) {
        for (auto& entry : *value) {
            LengthenTexts(&entry, members, length);
        }
    }
}

}  // namespace devcloud
