#pragma once
// What answers an embedded page's calls to "native": the page's queries and its pass-through
// requests to the cloud. The web-page dialog implements it (virtually inherited); the channel
// object only forwards to it. GUI thread: the web channel calls in while it delivers the page's
// call, and the answer goes back as the call's reply.
#include <QString>

class IJavaScriptBackend {
public:
    // Answers the page's query `name` with its parameter text; writes the answer into `result`
    // (which starts empty).
    virtual void OnQuery(const QString& name, const QString& param, QString& result) = 0;
    // Sends the page's request on; `ok` tells whether it was sent (the answer arrives later).
    virtual void TransparentRequest(const QString& definedData, const QString& protocol, const QString& apiName,
                                    const QString& request, bool saas, int timeout, bool& ok) = 0;

protected:
    ~IJavaScriptBackend() = default;  // never deleted through this interface
};
