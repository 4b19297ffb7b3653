#pragma once
// Test double of desktop::UrlOpener: the real checks, but nothing reaches the desktop; every
// address that would have been opened is recorded in order. GUI thread.
#include "desktop/UrlOpener.h"

#include <QList>

namespace desktop {

class UrlOpenerDouble : public UrlOpener {
public:
    // What the desktop would have been asked to open (web addresses and folder addresses).
    QList<QUrl> Opened() const { return m_opened; }
    // The answer Launch gives (true unless a test sets a failing desktop).
    void SetDesktopAnswer(bool ok) { m_answer = ok; }

protected:
    bool Launch(const QUrl& url) override;

private:
    QList<QUrl> m_opened;
    bool m_answer = true;
};

}  // namespace desktop
