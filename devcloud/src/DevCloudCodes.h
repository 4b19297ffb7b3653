#pragma once
// Business codes devcloud answers with (HTTP 200 unless said otherwise). The ones the client
// maps to its own results (ok, wrong password, image code needed, session ended, image code
// wrong or expired) are the cloud's; the others are devcloud's own and all read as a plain
// failure on the client side.
namespace devcloud {

constexpr int kCodeOk = 10000;
constexpr int kCodeBadParameter = 10001;       // malformed JSON, missing or wrongly typed field
constexpr int kCodeWrongPassword = 10002;      // unknown account or wrong password
constexpr int kCodeLoggedInElsewhere = 10003;  // session ended: the account signed in elsewhere
constexpr int kCodeImageCodeNeeded = 10004;    // sign-in refused until an image code is checked
constexpr int kCodeLoginException = 10005;     // no valid session (ended, unknown or missing)
constexpr int kCodeBadSignature = 10006;       // unsigned, unknown identity or wrong signature
constexpr int kCodeReplay = 10007;             // stale timestamp or reused nonce
constexpr int kCodePushIdTaken = 10008;       // sign-in refused: the client's push id is another account's
constexpr int kCodeNotOwnPushId = 10009;      // push subscription for a push id not the session's own
// Busy: the cloud's "operations too frequent, retry later", which the client shows as such; devcloud
// answers it (HTTP 200 for API calls) to a call whose body finds no place among the listener's.
constexpr int kCodeBusy = 10013;
constexpr int kCodeImageCodeWrong = 30030;     // image code unknown, used up or mistyped
constexpr int kCodeImageCodeExpired = 30032;   // image code checked after its lifetime
constexpr int kCodeUnknownApi = 10404;         // with HTTP 404
constexpr int kCodeBodyTooLarge = 10413;       // with HTTP 413
constexpr int kCodeServerError = 10500;        // with HTTP 500 (a fault of devcloud itself)

}  // namespace devcloud
