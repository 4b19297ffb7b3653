#pragma once
// The one road of the logic library to the cloud's REST interface: SendRequest sends one
// prepared request object with the REST client library, writes the trace and error logs
// and turns the outcome into the library's result code. TamrixClientLog is the log sink
// handed to the REST client library in test mode.
//
// Threads: any. SendRequest keeps no state; it blocks its thread (the bus worker or the
// organisation loader) for the whole call, up to the time-out.
#include <tamrix/tamrix.h>

namespace ZRLogic {

// Result codes:
//   0 success; 1 failure (transport error, HTTP status other than 200, unlisted code);
//   2-19 mapped server codes (3 wrong account or password, 4 password change required,
//   5 too frequent, 6 client address locked, 7 account locked, 8/9 forced logout).
// The current table (every request but the second client's pass-through).
int MapServerCodeNew(int serverCode);
// The older table (the pass-through request of the second client).
int MapServerCodeOld(int serverCode);

// Sends `request` on `client` and fills `response` (both made by the REST library's
// constructors and still owned by the caller, who releases them afterwards, also after a
// failure). timeout in seconds; newCodes picks the table; flag is handed to the library.
// At log level 2 the exchange is traced (secrets masked; long answers in pieces of 3896
// bytes); failures are logged at level 6.
int SendRequest(tamrix_client_handle client, void* request, void* response, int timeout, bool newCodes,
                bool flag);
// SendRequest whose call the caller can end: once abort(context) returns non-zero the call
// stops within about a second and the result is 1 (tamrix_client_request_abortable).
int SendRequest(tamrix_client_handle client, void* request, void* response, int timeout, bool newCodes,
                tamrix_abort_function abort, void* context);

// Log sink for the REST client library: "TamrixClientLog level = %d, str = %s" at level 2.
void TamrixClientLog(int level, const char* str);

}  // namespace ZRLogic
