#pragma once
// Shows a saved file in the desktop's file manager: the file selected in its folder through
// the freedesktop file-manager interface (org.freedesktop.FileManager1.ShowItems on the session
// bus), or, when no file manager answers there, its folder opened through the URL opener. The
// path travels as one argument (a file: address of the whole path), never inside a command
// line. Only existing regular files are shown. GUI thread.
//
// The check is the object's own; only the two hand-overs are virtual, so a test double records
// what would have been shown while the check stays the real one.
#include <QString>

namespace desktop {

class UrlOpener;

class FileRevealer {
public:
    // opener: where the folder goes when no file manager takes the file (not owned; null: a
    // UrlOpener of the object's own).
    explicit FileRevealer(UrlOpener* opener = nullptr);
    virtual ~FileRevealer();
    FileRevealer(const FileRevealer&) = delete;
    FileRevealer& operator=(const FileRevealer&) = delete;

    // Shows `path` selected in its folder, else opens the folder. False when the path does not
    // name an existing file or when neither hand-over succeeded.
    bool Reveal(const QString& path);

protected:
    // Asks the file manager on the session bus to show the file (a file: address); true when
    // it answered without an error.
    virtual bool ShowItem(const QString& fileUrl);
    // Opens the folder through the URL opener; true when it did.
    virtual bool OpenFolder(const QString& folder);

private:
    UrlOpener* m_pOpener;
    UrlOpener* m_pOwnOpener = nullptr;
};

}  // namespace desktop
