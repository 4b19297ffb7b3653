#pragma once
// Answers the program's modal prompts in place of a person, as a test told it to, and fails the
// running test on any prompt it was not told to expect (a dialog it did not expect is not run).
// Installed on ModalPrompts while it exists. Expectations are answered in the order given.
// Toasts are only recorded. GUI thread only.
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "Common/ModalPrompts.h"

class PromptAnswerer : public ModalPrompts::Presenter {
public:
    PromptAnswerer();
    ~PromptAnswerer() override;
    PromptAnswerer(const PromptAnswerer&) = delete;
    PromptAnswerer& operator=(const PromptAnswerer&) = delete;

    // The next message box must contain `textPart`; it is answered with `answer`
    // (ModalPrompts::kAccepted or kRefused).
    void ExpectMsgBox(const QString& textPart, int answer);
    // The next dialog run must have the object name `objectName`; `act` (when given) runs with
    // the dialog before the answer, which is `result` (what QDialog::exec would return).
    void ExpectExec(const QString& objectName, int result, std::function<void(QDialog*)> act = {});
    // The next file or folder chooser answers `path` (empty: cancelled).
    void ExpectOpenFile(const QString& path);
    void ExpectFolder(const QString& path);

    // What was shown.
    QStringList MsgBoxTexts() const { return m_msgBoxTexts; }
    QStringList ExecutedDialogs() const { return m_dialogs; }
    QList<ToastParam_t> Toasts() const { return m_toasts; }
    // Prompts that came without an expectation (each also failed the running test).
    QStringList Unexpected() const { return m_unexpected; }
    // Expectations not met yet.
    int Pending() const { return static_cast<int>(m_expected.size()); }

    int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen) override;
    void ShowToast(const ToastParam_t& param) override;
    int Exec(QDialog* dialog) override;
    QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) override;

private:
    enum class Kind { kMsgBox, kExec, kOpenFile, kFolder };
    struct Expectation {
        Kind kind;
        QString match;  // text part, object name or answer path
        int answer = 0;
        std::function<void(QDialog*)> act;
    };
    // The next expectation when it is of `kind`; otherwise the prompt is unexpected.
    bool Take(Kind kind, const QString& what, Expectation* out);

    ModalPrompts::Presenter* m_previous;
    std::deque<Expectation> m_expected;
    QStringList m_msgBoxTexts;
    QStringList m_dialogs;
    QList<ToastParam_t> m_toasts;
    QStringList m_unexpected;
};
