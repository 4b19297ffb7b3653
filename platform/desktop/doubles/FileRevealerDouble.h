#pragma once
// Test double of desktop::FileRevealer: the real check of the path, but nothing reaches the
// desktop; every file that would have been shown and every folder that would have been opened
// is recorded in order. The file manager's answer is the test's to set. GUI thread.
#include <QStringList>

#include "desktop/FileRevealer.h"

namespace desktop {

class FileRevealerDouble : public FileRevealer {
public:
    FileRevealerDouble() : FileRevealer(nullptr) {}

    // The file: addresses the file manager would have been asked to show.
    QStringList ShownItems() const { return m_shown; }
    // The folders that would have been opened instead.
    QStringList OpenedFolders() const { return m_folders; }
    // Whether a file manager answers on the session bus (true unless set).
    void SetFileManagerAnswers(bool answers) { m_fileManager = answers; }

protected:
    bool ShowItem(const QString& fileUrl) override;
    bool OpenFolder(const QString& folder) override;

private:
    QStringList m_shown;
    QStringList m_folders;
    bool m_fileManager = true;
};

}  // namespace desktop
