#pragma once
// Test double of desktop::Archiver: records every Pack call and answers the result the test
// set. On success it writes a small archive file (the list of packed names), so that a caller
// that checks for the archive finds it. Any thread.
#include "desktop/Archiver.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace desktop {

class ArchiverDouble : public Archiver {
public:
    struct Call {
        QString archive;
        QStringList files;
    };

    explicit ArchiverDouble(bool succeed = true);

    bool Pack(const QString& archive, const QStringList& files, int timeoutMs = 600000) override;

    void SetSucceed(bool succeed);
    QList<Call> Calls() const;

private:
    mutable QMutex m_lock;
    bool m_bSucceed;
    QList<Call> m_calls;
};

}  // namespace desktop
