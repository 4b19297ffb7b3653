#ifndef TAMRIX_API_H
#define TAMRIX_API_H
/* Request and response objects of every cloud API, generated from tamrix/ApiTable.def.
 *
 * For each API <name> (e.g. smbAccount_LoginAccount) there are
 *   tamrix_<name>Request  { tamrix_request_header header;  request fields in table order }
 *   tamrix_<name>Response { tamrix_response_header header; response fields in table order }
 * and two constructors without arguments, tamrix_api_init_<name>Request() and
 * tamrix_api_init_<name>Response(), returning a zero-filled object (null when out of
 * memory). The caller writes request fields directly:
 *   - numbers by value;
 *   - texts with const_string_new (the object owns the copy; null is sent as "");
 *   - lists element by element with free_buffer_append(&field, &element, sizeof element):
 *     a text list takes char* elements made by const_string_new (the list then owns them),
 *     a record list takes tamrix_<record> elements by value.
 * After the call the caller reads response fields directly: numbers, texts (null means
 * empty) and lists as (tamrix_<record>*)field.data with field.count elements.
 * Each object is freed by calling its header's release function with it
 * (obj->header.release(obj), or tamrix_object_release(obj)), also after a failure; that
 * frees every text and list it owns.
 *
 * Threads: an object belongs to one thread at a time; the functions are thread-safe.
 */
#include <stddef.h>

#include "tamrix/ApiTable.def"

#ifdef __cplusplus
extern "C" {
#endif

/* A growable array: count elements of elem_size bytes at data. */
typedef struct free_buffer {
    void* data;
    int count;
    int elem_size;
    int capacity;
} free_buffer;

/* Appends one element of `size` bytes (copied from `element`). Every element of one
 * buffer has the same size. Returns 0, or -1 on a null argument, a size that differs
 * from the buffer's, or no memory (the buffer is then unchanged and the caller still owns
 * what the element points to). */
int free_buffer_append(free_buffer* buffer, const void* element, int size);

/* A heap copy of a text that a request object will own (null gives null). */
char* const_string_new(const char* text);

struct tamrix_api_info; /* internal description of one API object type */

typedef struct tamrix_request_header {
    const struct tamrix_api_info* api_info; /* set by the constructor; do not change */
    void (*release)(void* self);            /* frees the object and everything it owns */
    const char* api_name;                   /* "smbAccount.LoginAccount" (static) */
    char* uri;                              /* filled by the request call */
    char* signature;                        /* filled by the request call */
    char* body;                             /* filled by the request call */
} tamrix_request_header;

typedef struct tamrix_response_header {
    const struct tamrix_api_info* api_info; /* set by the constructor; do not change */
    void (*release)(void* self);            /* frees the object and everything it owns */
    int http_status;                        /* 0 when no HTTP answer arrived */
    char* error;                            /* what went wrong, null when nothing did */
    int code;                               /* server code of the answer (-1: unreadable) */
    char* message;                          /* server message */
    char* content;                          /* raw answer body */
    int page_offered;                       /* entries of the answer's page list, those past the
                                               count asked (not read) included; 0 for an API
                                               without one (tamrix/ApiTable.def) */
} tamrix_response_header;

/* Calls the release function of a request or response object; null is ignored. */
void tamrix_object_release(void* object);

#define TAMRIX_CDECL_INT(name, elem) int name;
#define TAMRIX_CDECL_INT64(name, elem) long long name;
#define TAMRIX_CDECL_STRING(name, elem) char* name;
#define TAMRIX_CDECL_STRING_LIST(name, elem) free_buffer name;
#define TAMRIX_CDECL_RECORD_LIST(name, elem) free_buffer name;
#define TAMRIX_CDECL_FILE_PATH(name, elem) char* name;
#define TAMRIX_CDECL_FIELD(kind, name, elem) TAMRIX_CDECL_##kind(name, elem)

#define TAMRIX_CDECL_RECORD(rec)                \
    typedef struct tamrix_##rec {               \
        TAMRIX_FIELDS_##rec(TAMRIX_CDECL_FIELD) \
    } tamrix_##rec;
TAMRIX_RECORDS(TAMRIX_CDECL_RECORD)
#undef TAMRIX_CDECL_RECORD

#define TAMRIX_CDECL_API(name, group, operation)                   \
    typedef struct tamrix_##name##Request {                        \
        tamrix_request_header header;                              \
        TAMRIX_REQUEST_##name(TAMRIX_CDECL_FIELD)                  \
    } tamrix_##name##Request;                                      \
    typedef struct tamrix_##name##Response {                       \
        tamrix_response_header header;                             \
        TAMRIX_RESPONSE_##name(TAMRIX_CDECL_FIELD)                 \
    } tamrix_##name##Response;                                     \
    tamrix_##name##Request* tamrix_api_init_##name##Request(void); \
    tamrix_##name##Response* tamrix_api_init_##name##Response(void);
TAMRIX_APIS(TAMRIX_CDECL_API)
#undef TAMRIX_CDECL_API

#ifdef __cplusplus
}
#endif

#endif /* TAMRIX_API_H */
