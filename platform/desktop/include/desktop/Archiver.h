#pragma once
// Packs files into a zip archive with the 7-Zip command-line program ("7z a"), started with an
// argument list (no shell) and waited for. Any thread, including threads without an event loop
// (the log's timer thread). Virtual so that tests substitute an archiver that succeeds or fails
// on demand (desktop/doubles/ArchiverDouble.h).
#include <QString>
#include <QStringList>

namespace desktop {

class Archiver {
public:
    // `program`: the 7-Zip program, found through PATH when it holds no "/".
    explicit Archiver(QString program = QStringLiteral("7z"));
    virtual ~Archiver() = default;

    // Adds `files` to the zip archive `archive` (created when missing). True only when the
    // program ran, exited with 0 and the archive exists. Paths are made absolute and handed
    // over as they are: names starting with "-" or "@" or holding "*" and "?" are taken as
    // names, never as switches, list files or wildcards. Waits at most `timeoutMs` for the
    // program (then kills it and answers false).
    virtual bool Pack(const QString& archive, const QStringList& files, int timeoutMs = 600000);

    // The arguments given to the program for Pack (pure; for tests and the log).
    static QStringList PackArguments(const QString& archive, const QStringList& files);

private:
    QString m_program;
};

}  // namespace desktop
