/*
 * Builds, converts and frees the C request and response objects of the cloud APIs. The field
 * tables of tamrix/ApiTable.def are expanded several times: a field's kind selects a Put_, Get_ or
 * Free_ function by token pasting, and the functions made for each object type are gathered as
 * pointers in kInfos. A constructor stores the address of its kInfos entry in the object's header,
 * and release follows that address to the matching free function. Objects, texts and list memory
 * come from the malloc family, so all of it must go back through free.
 */
#include "ApiObjects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "tamrix/Signature.h"

namespace tamrix {
namespace detail {

// Copies by size rather than up to the first NUL, so an embedded NUL is copied too, though C
// readers will see the text end there. An empty text still gives a one-byte block, so null means
// only that memory ran out.
char* NewString(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

// Leaves api_info, release and api_name alone, so the object can be filled again or released
// afterwards. Setting the pointers to null makes a second call harmless.
void ClearRequestHeader(tamrix_request_header* header) {
    std::free(header->uri);
    std::free(header->signature);
    std::free(header->body);
    header->uri = nullptr;
    header->signature = nullptr;
    header->body = nullptr;
}

// Drops the results of an earlier answer but keeps api_info and release, without which the object
// could no longer be released.
void ClearResponseHeader(tamrix_response_header* header) {
    std::free(header->error);
    std::free(header->message);
    std::free(header->content);
    header->error = nullptr;
    header->message = nullptr;
    header->content = nullptr;
    header->http_status = 0;
    header->code = 0;
    header->page_offered = 0;
}

}  // namespace detail
}  // namespace tamrix

namespace {

using tamrix::detail::NewString;

// How to map and free one element record of a list.
struct RecordCodec {
    // Distance in bytes from one element to the next; a list's elem_size must equal it before its
    // elements are touched.
    size_t size;
    bool (*toJson)(const void* record, Json::Value& out, std::string* error);
    bool (*fromJson)(void* record, const Json::Value& in, const std::string& where, std::string* error);
    // Frees what the fields own, not the record itself, which lies inside the list's array.
    void (*freeFields)(void* record);
};

// Returns false in every case, so a caller can report and give up in one statement. A null error
// only drops the text.
bool Fail(std::string* error, const std::string& where, const char* what) {
    if (error) {
        *error = where + ": " + what;
    }
    return false;
}

// ---- request side: C field -> JSON member ----

bool Put_INT(Json::Value& out, const char* name, int value, const RecordCodec*, std::string*) {
    out[name] = value;
    return true;
}

// The field macros reach this function only through an Int64 field, so a table without one in its
// requests would otherwise cause an unused-function warning.
[[maybe_unused]] bool Put_INT64(Json::Value& out, const char* name, long long value, const RecordCodec*,
                                std::string*) {
    // Where Json::Int64 is long, an uncast long long would be ambiguous between the constructors
    // of Json::Value.
    out[name] = static_cast<Json::Int64>(value);
    return true;
}

bool Put_STRING(Json::Value& out, const char* name, const char* value, const RecordCodec*, std::string*) {
    out[name] = value ? value : "";
    return true;
}

bool Put_STRING_LIST(Json::Value& out, const char* name, const free_buffer& list, const RecordCodec*,
                     std::string* error) {
    Json::Value array(Json::arrayValue);
    // A zero-filled list has null data and elem_size 0, so the checks below apply only when there
    // are elements; an empty list goes out as [].
    if (list.count > 0) {
        // The data is about to be read as an array of pointers. With 8-byte pointers, a list built
        // from 4-byte elements is refused here instead of being read with the wrong stride.
        if (!list.data || list.elem_size != static_cast<int>(sizeof(char*))) {
            return Fail(error, name, "text list elements must be char* (size of a pointer)");
        }
        const char* const* items = static_cast<const char* const*>(list.data);
        for (int i = 0; i < list.count; ++i) {
            array.append(items[i] ? items[i] : "");
        }
    }
    out[name] = array;
    return true;
}

bool Put_RECORD_LIST(Json::Value& out, const char* name, const free_buffer& list, const RecordCodec* codec,
                     std::string* error) {
    Json::Value array(Json::arrayValue);
    if (list.count > 0) {
        if (!list.data || list.elem_size != static_cast<int>(codec->size)) {
            return Fail(error, name, "record list elements have the wrong size");
        }
        const char* bytes = static_cast<const char*>(list.data);
        for (int i = 0; i < list.count; ++i) {
            Json::Value item;
            // One bad record ends the whole conversion. The error then names the inner field
            // alone, because the request side passes no path or index down.
            if (!codec->toJson(bytes + static_cast<size_t>(i) * codec->size, item, error)) {
                return false;
            }
            array.append(item);
        }
    }
    out[name] = array;
    return true;
}

bool Put_FILE_PATH(Json::Value& out, const char* name, const char* path, const RecordCodec*,
                   std::string* error) {
    // Unlike a text, a file has no empty form to send, so a null or empty path fails the request.
    if (!path || !*path) {
        return Fail(error, name, "no file given");
    }
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        return Fail(error, name, "file cannot be read");
    }
    std::string bytes;
    char chunk[65536];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, got);
        // Testing after each chunk means that at most 65536 bytes beyond the limit are ever held
        // in memory. A file of exactly kMaxFileBytes still passes.
        if (bytes.size() > static_cast<size_t>(tamrix::detail::kMaxFileBytes)) {
            tooLarge = true;
            break;
        }
    }
    // fread returns 0 both at the end of the file and on an error, so only ferror tells a complete
    // file from a cut-off one. It has to be asked before fclose ends the stream.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge) {
        return Fail(error, name, "file too large");
    }
    if (readError) {
        return Fail(error, name, "file cannot be read");
    }
    std::string base = path;
    // Both separators are searched, so only the base name is sent and the local folders are not:
    // in "C:\pics\a.png" the last one is at index 7, which leaves "a.png".
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) {
        base = base.substr(slash + 1);
    }
    Json::Value object(Json::objectValue);
    object["name"] = base;
    object["data"] = tamrix::Base64Encode(bytes);
    out[name] = object;
    return true;
}

// ---- response side: JSON member -> C field. Missing or null members leave the default. ----

const Json::Value* Member(const Json::Value& in, const char* name) {
    // find does not insert a missing member and needs an object or null to search. The pointer
    // returned leads into the parsed document, so it must not outlive it.
    const Json::Value* value = in.find(name, name + std::strlen(name));
    return (value && !value->isNull()) ? value : nullptr;
}

bool Get_INT(const Json::Value& in, const char* name, int& field, const RecordCodec*,
             const std::string& where, std::string* error) {
    const Json::Value* value = Member(in, name);
    if (!value) {
        return true;
    }
    // isInt also tests the range: 2147483648 is refused rather than wrapped, 2.5 is refused, and
    // 3.0 is accepted because it has no fraction.
    if (!value->isInt()) {
        return Fail(error, where + name, "expected a 32-bit integer");
    }
    field = value->asInt();
    return true;
}

[[maybe_unused]] bool Get_INT64(const Json::Value& in, const char* name, long long& field, const RecordCodec*,
                                const std::string& where, std::string* error) {
    const Json::Value* value = Member(in, name);
    if (!value) {
        return true;
    }
    if (!value->isInt64()) {
        return Fail(error, where + name, "expected a 64-bit integer");
    }
    field = value->asInt64();
    return true;
}

bool Get_STRING(const Json::Value& in, const char* name, char*& field, const RecordCodec*,
                const std::string& where, std::string* error) {
    const Json::Value* value = Member(in, name);
    if (!value) {
        return true;
    }
    if (!value->isString()) {
        return Fail(error, where + name, "expected a string");
    }
    // The old text is freed before the field is overwritten. If the copy fails the field is null,
    // so a later release does not free the old text twice.
    std::free(field);
    field = NewString(value->asString());
    return field ? true : Fail(error, where + name, "out of memory");
}

bool Get_STRING_LIST(const Json::Value& in, const char* name, free_buffer& field, const RecordCodec*,
                     const std::string& where, std::string* error) {
    const Json::Value* value = Member(in, name);
    if (!value) {
        return true;
    }
    if (!value->isArray()) {
        return Fail(error, where + name, "expected an array of strings");
    }
    for (Json::ArrayIndex i = 0; i < value->size(); ++i) {
        const Json::Value& item = (*value)[i];
        if (!item.isString()) {
            return Fail(error, where + name + "[" + std::to_string(i) + "]", "expected a string");
        }
        char* text = NewString(item.asString());
        // The list owns the text only once the append has succeeded; until then it must be freed
        // here. When NewString itself failed, free receives null and does nothing. Texts appended
        // earlier stay in the field and go when the response is freed.
        if (!text || free_buffer_append(&field, &text, static_cast<int>(sizeof text)) != 0) {
            std::free(text);
            return Fail(error, where + name, "out of memory");
        }
    }
    return true;
}

// The field must be empty on entry, because its data pointer is replaced without a free.
// Get_STRING_LIST differs in that it adds to whatever the field holds.
bool Get_RECORD_LIST(const Json::Value& in, const char* name, free_buffer& field, const RecordCodec* codec,
                     const std::string& where, std::string* error) {
    const Json::Value* value = Member(in, name);
    if (!value) {
        return true;
    }
    if (!value->isArray()) {
        return Fail(error, where + name, "expected an array of objects");
    }
    const Json::ArrayIndex count = value->size();
    // calloc may return null for zero elements, which would be mistaken for lack of memory below.
    if (count == 0) {
        return true;
    }
    // Zeroed memory gives every record null texts and empty lists. The Get_ functions depend on
    // that when they free or append, and so does freeing a record that was only partly filled.
    void* data = std::calloc(count, codec->size);
    if (!data) {
        return Fail(error, where + name, "out of memory");
    }
    field.data = data;
    field.elem_size = static_cast<int>(codec->size);
    field.capacity = static_cast<int>(count);
    char* bytes = static_cast<char*>(data);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        // Count the element before filling it, so that a failure frees what it got.
        field.count = static_cast<int>(i) + 1;
        // The path grows with each level: element 2 of a list "items" becomes "data.items[2]", and
        // the record's own function adds a dot, so a bad field "id" is reported as
        // "data.items[2].id".
        const std::string itemWhere = where + name + "[" + std::to_string(i) + "]";
        if (!codec->fromJson(bytes + static_cast<size_t>(i) * codec->size, (*value)[i], itemWhere, error)) {
            return false;
        }
    }
    return true;
}

[[maybe_unused]] bool Get_FILE_PATH(const Json::Value& in, const char* name, char*&, const RecordCodec*,
                                    const std::string& where, std::string* error) {
    // A file member that is absent or null passes; one with a value makes the whole answer fail.
    return Member(in, name) ? Fail(error, where + name, "files are not accepted in answers") : true;
}

// ---- freeing ----

void Free_INT(int& field, const RecordCodec*) {
    // A number owns no memory but is still reset, because the Get_ functions leave a field alone
    // when its member is missing, and an old value would show through.
    field = 0;
}
[[maybe_unused]] void Free_INT64(long long& field, const RecordCodec*) {
    field = 0;
}
void Free_STRING(char*& field, const RecordCodec*) {
    std::free(field);
    field = nullptr;
}
void Free_FILE_PATH(char*& field, const RecordCodec*) {
    std::free(field);
    field = nullptr;
}
void Free_STRING_LIST(free_buffer& field, const RecordCodec*) {
    // The elements are freed one by one only if they have the size of a pointer; otherwise just
    // the block is released, since its bytes cannot be read as texts.
    if (field.data && field.elem_size == static_cast<int>(sizeof(char*))) {
        char** items = static_cast<char**>(field.data);
        for (int i = 0; i < field.count; ++i) {
            std::free(items[i]);
        }
    }
    std::free(field.data);
    // Clearing capacity and elem_size along with the data lets the field take elements of another
    // size later.
    field = free_buffer{};
}
void Free_RECORD_LIST(free_buffer& field, const RecordCodec* codec) {
    if (field.data && field.elem_size == static_cast<int>(codec->size)) {
        char* bytes = static_cast<char*>(field.data);
        for (int i = 0; i < field.count; ++i) {
            // A record may hold lists of its own, so this call can come back to this function for
            // the inner list.
            codec->freeFields(bytes + static_cast<size_t>(i) * codec->size);
        }
    }
    std::free(field.data);
    field = free_buffer{};
}

// For kinds without element records the elem argument vanishes in preprocessing, so the tables may
// put anything there.
#define TAMRIX_CODEC_INT(elem) nullptr
#define TAMRIX_CODEC_INT64(elem) nullptr
#define TAMRIX_CODEC_STRING(elem) nullptr
#define TAMRIX_CODEC_STRING_LIST(elem) nullptr
#define TAMRIX_CODEC_FILE_PATH(elem) nullptr
// The call names a function that must already be defined, so TAMRIX_RECORDS has to list an element
// record before any record that holds a list of it.
#define TAMRIX_CODEC_RECORD_LIST(elem) &Codec_##elem()

// Relies on out, self and error of the surrounding function. The C field name doubles as the JSON
// member name, so renaming a field in the table changes the wire format.
#define TAMRIX_PUT_FIELD(kind, name, elem)                                       \
    if (!Put_##kind(out, #name, self->name, TAMRIX_CODEC_##kind(elem), error)) { \
        return false;                                                            \
    }
// Relies on in, self, where and error of the surrounding function, and leaves it at the first bad
// field.
#define TAMRIX_GET_FIELD(kind, name, elem)                                             \
    if (!Get_##kind(in, #name, self->name, TAMRIX_CODEC_##kind(elem), where, error)) { \
        return false;                                                                  \
    }
#define TAMRIX_FREE_FIELD(kind, name, elem) Free_##kind(self->name, TAMRIX_CODEC_##kind(elem));

// Makes the four functions behind one RecordCodec. The object test in RecordFromJson_ comes before
// any field is looked up, since Member can search only an object or null.
#define TAMRIX_DEFINE_RECORD(rec)                                                                        \
    bool RecordToJson_##rec(const void* object, Json::Value& out, std::string* error) {                  \
        const tamrix_##rec* self = static_cast<const tamrix_##rec*>(object);                             \
        out = Json::Value(Json::objectValue);                                                            \
        TAMRIX_FIELDS_##rec(TAMRIX_PUT_FIELD) return true;                                               \
    }                                                                                                    \
    bool RecordFromJson_##rec(void* object, const Json::Value& in, const std::string& whereItem,         \
                              std::string* error) {                                                      \
        tamrix_##rec* self = static_cast<tamrix_##rec*>(object);                                         \
        if (!in.isObject()) {                                                                            \
            return Fail(error, whereItem, "expected an object");                                         \
        }                                                                                                \
        const std::string where = whereItem + ".";                                                       \
        TAMRIX_FIELDS_##rec(TAMRIX_GET_FIELD) return true;                                               \
    }                                                                                                    \
    void RecordFree_##rec(void* object) {                                                                \
        tamrix_##rec* self = static_cast<tamrix_##rec*>(object);                                         \
        TAMRIX_FIELDS_##rec(TAMRIX_FREE_FIELD)                                                           \
    }                                                                                                    \
    const RecordCodec& Codec_##rec() {                                                                   \
        static const RecordCodec codec{sizeof(tamrix_##rec), &RecordToJson_##rec, &RecordFromJson_##rec, \
                                       &RecordFree_##rec};                                               \
        return codec;                                                                                    \
    }
TAMRIX_RECORDS(TAMRIX_DEFINE_RECORD)
#undef TAMRIX_DEFINE_RECORD

enum ApiIndex {
// The enumerators count up from 0 in table order, so kApiCount, coming last, equals the number of
// APIs. kInfos is expanded from the same table, which keeps both in step: the API with index 2 has
// its entries at 4 and 5.
#define TAMRIX_API_INDEX(name, group, operation) kIndex_##name,
    TAMRIX_APIS(TAMRIX_API_INDEX)
#undef TAMRIX_API_INDEX
        kApiCount
};

// The casts to void prevent unused-variable warnings for APIs without fields on that side. When
// ResponseFromJson_ fails, the fields read before the bad one stay filled; they remain owned by
// the object, and ResponseFree_ releases them.
#define TAMRIX_DEFINE_API(name, group, operation)                                                \
    bool RequestToJson_##name(const void* object, Json::Value& out, std::string* error) {        \
        const tamrix_##name##Request* self = static_cast<const tamrix_##name##Request*>(object); \
        (void)self;                                                                              \
        out = Json::Value(Json::objectValue);                                                    \
        TAMRIX_REQUEST_##name(TAMRIX_PUT_FIELD) return true;                                     \
    }                                                                                            \
    void RequestFree_##name(void* object) {                                                      \
        tamrix_##name##Request* self = static_cast<tamrix_##name##Request*>(object);             \
        tamrix::detail::ClearRequestHeader(&self->header);                                       \
        TAMRIX_REQUEST_##name(TAMRIX_FREE_FIELD)                                                 \
    }                                                                                            \
    bool ResponseFromJson_##name(void* object, const Json::Value& in, std::string* error) {      \
        tamrix_##name##Response* self = static_cast<tamrix_##name##Response*>(object);           \
        (void)self;                                                                              \
        const std::string where = "data.";                                                       \
        (void)where;                                                                             \
        TAMRIX_RESPONSE_##name(TAMRIX_GET_FIELD) return true;                                    \
    }                                                                                            \
    void ResponseFree_##name(void* object) {                                                     \
        tamrix_##name##Response* self = static_cast<tamrix_##name##Response*>(object);           \
        tamrix::detail::ClearResponseHeader(&self->header);                                      \
        TAMRIX_RESPONSE_##name(TAMRIX_FREE_FIELD)                                                \
    }
TAMRIX_APIS(TAMRIX_DEFINE_API)
#undef TAMRIX_DEFINE_API

// Two descriptions per API: the request's at 2 * index, the response's at 2 * index + 1.
const tamrix_api_info kInfos[2 * kApiCount] = {
#define TAMRIX_API_INFO(name, group, operation)                                          \
    {kIndex_##name,         true,   sizeof(tamrix_##name##Request), &RequestFree_##name, \
     &RequestToJson_##name, nullptr},                                                    \
        {kIndex_##name,        false,   sizeof(tamrix_##name##Response),                 \
         &ResponseFree_##name, nullptr, &ResponseFromJson_##name},
    TAMRIX_APIS(TAMRIX_API_INFO)
#undef TAMRIX_API_INFO
};

// Every constructor stores this function as header.release, so one function serves all object
// types.
void ReleaseObject(void* object) {
    const tamrix_api_info* info = tamrix::detail::InfoOf(object);
    if (!info) {
        return;
    }
    // The fields go first, because they can be reached only through the object's own memory.
    info->freeFields(object);
    std::free(object);
}

}  // namespace

namespace tamrix {
namespace detail {

const tamrix_api_info* InfoOf(const void* object) {
    if (!object) {
        return nullptr;
    }
    // Works for requests and responses alike because api_info is the first member of either header
    // and the header is the first member of every object. The argument must therefore point to at
    // least one readable pointer.
    const tamrix_api_info* info = *static_cast<const tamrix_api_info* const*>(object);
    // The pointer may have nothing to do with kInfos, and the built-in < gives no dependable order
    // between unrelated objects; std::less does. A null or foreign api_info thus falls outside the
    // range and yields null.
    const std::less<const tamrix_api_info*> before;
    if (before(info, &kInfos[0]) || !before(info, &kInfos[0] + 2 * kApiCount)) {
        return nullptr;
    }
    return info;
}

}  // namespace detail
}  // namespace tamrix

extern "C" {

int free_buffer_append(free_buffer* buffer, const void* element, int size) {
    if (!buffer || !element || size <= 0) {
        return -1;
    }
    if (buffer->count > 0 && buffer->elem_size != size) {
        return -1;
    }
    // A buffer that has memory but no elements keeps its element size too, since capacity counts
    // elements: 8 places of 4 bytes would hold only 4 elements of 8 bytes.
    if (buffer->count == 0 && buffer->capacity > 0 && buffer->elem_size != size) {
        return -1;
    }
    if (buffer->count == buffer->capacity) {
        // Capacity goes 8, 16, 32 and so on, so the ninth append to a new buffer reallocates. A
        // list filled from an answer starts with exactly its own count and doubles from there.
        const int capacity = buffer->capacity > 0 ? buffer->capacity * 2 : 8;
        if (capacity <= buffer->capacity) {
            return -1;
        }
        // The result goes into a separate variable because a failed realloc leaves the old block
        // valid; assigning it straight to data would lose that block.
        void* grown = std::realloc(buffer->data, static_cast<size_t>(capacity) * static_cast<size_t>(size));
        if (!grown) {
            return -1;
        }
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    buffer->elem_size = size;
    // This is a byte copy, so pointers inside the element are now shared with the buffer, and the
    // caller must not free what they point to. The fourth element of 8 bytes lands at offset 24.
    std::memcpy(
        static_cast<char*>(buffer->data) + static_cast<size_t>(buffer->count) * static_cast<size_t>(size),
        element, static_cast<size_t>(size));
    ++buffer->count;
    return 0;
}

char* const_string_new(const char* text) {
    // Null is returned both for a null text and when memory runs out, so a caller that passed a
    // text has to check the result.
    return text ? NewString(text) : nullptr;
}

// An object whose header does not lead into kInfos is left untouched. After a release the pointer
// must not be passed again, since the look-up would read freed memory.
void tamrix_object_release(void* object) {
    const tamrix_api_info* info = tamrix::detail::InfoOf(object);
    if (info) {
        ReleaseObject(object);
    }
}

// Requests take the even kInfos entry and responses the odd one after it; swapping them would run
// the wrong free function on the object. The api_name is a string literal joined by the
// preprocessor, which is why clearing the header does not free it.
#define TAMRIX_DEFINE_CONSTRUCTORS(name, group, operation)                         \
    tamrix_##name##Request* tamrix_api_init_##name##Request(void) {                \
        tamrix_##name##Request* object =                                           \
            static_cast<tamrix_##name##Request*>(std::calloc(1, sizeof *object));  \
        if (object) {                                                              \
            object->header.api_info = &kInfos[2 * kIndex_##name];                  \
            object->header.release = &ReleaseObject;                               \
            object->header.api_name = #group "." #operation;                       \
        }                                                                          \
        return object;                                                             \
    }                                                                              \
    tamrix_##name##Response* tamrix_api_init_##name##Response(void) {              \
        tamrix_##name##Response* object =                                          \
            static_cast<tamrix_##name##Response*>(std::calloc(1, sizeof *object)); \
        if (object) {                                                              \
            object->header.api_info = &kInfos[2 * kIndex_##name + 1];              \
            object->header.release = &ReleaseObject;                               \
        }                                                                          \
        return object;                                                             \
    }
// Expanded inside extern "C" so that the constructors get the unmangled names under which
// tamrix/Api.h declares them.
TAMRIX_APIS(TAMRIX_DEFINE_CONSTRUCTORS)
#undef TAMRIX_DEFINE_CONSTRUCTORS

}  // extern "C"
