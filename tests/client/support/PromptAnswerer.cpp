/*
 * Keeps the answers a test lined up in one queue and hands them out from the front as the program
 * prompts. The Expect methods append entries; ShowMsgBox, Exec and the two choosers ask Take for
 * the front entry and fall back to a refusal, a rejection or an empty path when it does not fit.
 * All kinds share the queue, so a message box that comes while a dialog is at the front is a
 * mismatch.
 */
#include "PromptAnswerer.h"

#include <QDialog>
#include <QTest>

PromptAnswerer::PromptAnswerer() : m_previous(ModalPrompts::Install(this)) {}

PromptAnswerer::~PromptAnswerer()
{
    ModalPrompts::Install(m_previous);
}

void PromptAnswerer::ExpectMsgBox(const QString& textPart, int answer)
{
    m_expected.push_back({Kind::kMsgBox, textPart, answer, {}});
}

void PromptAnswerer::ExpectExec(const QString& objectName, int result, std::function<void(QDialog*)> act)
{
    m_expected.push_back({Kind::kExec, objectName, result, std::move(act)});
}

void PromptAnswerer::ExpectOpenFile(const QString& path)
{
    m_expected.push_back({Kind::kOpenFile, path, 0, {}});
}

void PromptAnswerer::ExpectFolder(const QString& path)
{
    m_expected.push_back({Kind::kFolder, path, 0, {}});
}

bool PromptAnswerer::Take(Kind kind, const QString& what, Expectation* out)
{
    // For the choosers the stored match is the answer path, so the kind alone decides. A message
    // box expected with "Delete" accepts "Delete 3 files?", while a dialog needs its exact object
    // name.
    const bool matches = !m_expected.empty() && m_expected.front().kind == kind &&
                         (kind == Kind::kOpenFile || kind == Kind::kFolder ||
                          (kind == Kind::kMsgBox ? what.contains(m_expected.front().match)
                                                 : what == m_expected.front().match));
    // A mismatch leaves the queue as it was: the front entry stays pending and the next prompt is
    // held against it.
    if (!matches) {
        // Indexed by the value of Kind, so the order must follow the enum.
        static const char* const kinds[] = {"message box", "dialog", "open-file chooser", "folder chooser"};
        const QString label = QStringLiteral("%1 \"%2\"").arg(QLatin1String(kinds[static_cast<int>(kind)]), what);
        m_unexpected.append(label);
        const QByteArray message = "unexpected prompt: " + label.toUtf8();
        // A failed check (not qFail), so that a test may mark it as expected.
        QTest::qVerify(false, "the prompt was expected", message.constData(), __FILE__, __LINE__);
        return false;
    }
    *out = m_expected.front();
    m_expected.pop_front();
    return true;
}

int PromptAnswerer::ShowMsgBox(QWidget* /*parent*/, const QString& text, int /*buttons*/, int /*screen*/)
{
    m_msgBoxTexts.append(text);
    Expectation e;
    if (!Take(Kind::kMsgBox, text, &e))
        return ModalPrompts::kRefused;
    return e.answer;
}

void PromptAnswerer::ShowToast(const ToastParam_t& param)
{
    m_toasts.append(param);
}

int PromptAnswerer::Exec(QDialog* dialog)
{
    const QString name = dialog ? dialog->objectName() : QStringLiteral("(null dialog)");
    m_dialogs.append(name);
    Expectation e;
    if (!Take(Kind::kExec, name, &e))
        return QDialog::Rejected;
    // The entry is already off the queue here, so a prompt raised while the action runs is matched
    // against the one after it.
    if (e.act && dialog)
        e.act(dialog);
    return e.answer;
}

QString PromptAnswerer::ChooseOpenFile(QWidget* /*parent*/, const QString& caption, const QString& /*folder*/,
                                       const QString& /*filter*/)
{
    Expectation e;
    return Take(Kind::kOpenFile, caption, &e) ? e.match : QString();
}

QString PromptAnswerer::ChooseFolder(QWidget* /*parent*/, const QString& caption, const QString& /*folder*/)
{
    Expectation e;
    return Take(Kind::kFolder, caption, &e) ? e.match : QString();
}
