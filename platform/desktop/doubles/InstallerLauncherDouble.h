#pragma once
// Test double of desktop::InstallerLauncher: the real checks, but nothing is started; every
// start that would have happened is recorded in order. GUI thread.
#include "desktop/InstallerLauncher.h"

#include <QList>

namespace desktop {

class InstallerLauncherDouble : public InstallerLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    QList<Start> Starts() const { return m_starts; }
    // The answer StartDetached gives (true unless a test sets a failing start).
    void SetStartAnswer(bool ok) { m_answer = ok; }

protected:
    bool StartDetached(const QString& program, const QStringList& arguments) override;

private:
    QList<Start> m_starts;
    bool m_answer = true;
};

}  // namespace desktop
