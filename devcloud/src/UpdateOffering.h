#pragma once
// UpdateOffering: the client version devcloud offers (smbClient/LatestVersion) and the package
// behind it. The package is a file made at build time and served on the HTTPS port at
// /downloads/<its file name>; the answer carries its SHA-256 (hexadecimal) and an Ed25519
// signature (Base64) over "<version>\n<sha256 hex>", made with the test signing key that the
// build keeps beside the test CA. A root-relative package address ("/downloads/x") becomes one
// naming devcloud's own HTTPS address.
//
// Control (the caller is already checked by ControlApi):
//   POST /_control/update   {"version": text, "force": bool, "url": text, "detail": text,
//                            "tampered": bool, "badSignature": bool} — each member optional;
//                            "tampered" serves the package with one byte changed while the answer
//                            keeps describing the original; "badSignature" answers a signature
//                            made over another text (the package and its SHA-256 stay right)
// Threads: any.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <vtl/Json.h>

#include "ApiRouter.h"
#include "FixtureModel.h"

namespace devcloud {

class UpdateOffering {
public:
    // A missing package or key file leaves the package unserved and the answer without
    // "sha256" and "signature" text (both empty).
    UpdateOffering(FixtureVersion fixture, const std::string& packageFile, const std::string& keyFile);
    ~UpdateOffering();
    UpdateOffering(const UpdateOffering&) = delete;
    UpdateOffering& operator=(const UpdateOffering&) = delete;

    // devcloud's own HTTPS address, for root-relative package addresses.
    void SetOwnAddress(const std::string& host, int httpsPort);

    // The data of the LatestVersion answer: detail, url, force (0/1), version, sha256, signature.
    vtl::Json::Value Answer() const;
    // The bytes served at /downloads/`name`; nothing for another name or without a package.
    std::optional<std::string> Download(const std::string& name) const;
    const std::string& PackageName() const { return m_packageName; }
    bool HasPackage() const { return !m_package.empty(); }

    static bool Serves(const std::string& path) { return path == "/_control/update"; }
    HttpAnswer Control(const std::string& body);

    // Base64 of the Ed25519 signature of `message` with the PEM private key; empty on failure.
    static std::string Sign(const std::string& privateKeyPem, const std::string& message);
    static std::string Sha256Hex(const std::string& bytes);

private:
    mutable std::mutex m_lock;
    FixtureVersion m_version;
    bool m_tampered = false;
    bool m_badSignature = false;
    std::string m_host;
    int m_httpsPort = 0;
    std::string m_package;
    std::string m_packageName;
    std::string m_packageSha256;
    std::string m_keyPem;
};

}  // namespace devcloud
