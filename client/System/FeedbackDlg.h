#pragma once
// FeedbackDlg: a free-text feedback of at most 240 bytes and an optional e-mail address. The
// feedback's byte count is its UTF-8 length (a CJK character takes 3 bytes) after the spaces and
// tabs at its ends; a longer text is cut back whole characters at a time. The e-mail, when given,
// must be a whole address (lower-case letters and digits, domain names of two or more characters
// joined by dots); the field only takes keystrokes that can still grow into one. Submit closes
// the dialog as accepted only when both checks pass; the opener reads the two texts and sends
// them. It sends nothing itself. GUI thread only.
#include <QString>

#include "Common/QDlgSkin.h"

namespace Ui {
class FeedbackDlg;
}

class FeedbackDlg : public QDlgSkin {
    Q_OBJECT
public:
    static constexpr int kMaxFeedbackBytes = 240;

    explicit FeedbackDlg(QWidget* parent);
    ~FeedbackDlg() override;

    // The feedback as typed (untrimmed) and the e-mail as typed (untrimmed).
    QString GetFeedback() const;
    QString GetEmail() const;

    // The text without the runs of spaces and tabs at its start and end (line breaks stay).
    static QString TrimBlank(const QString& text);
    // The text's byte count as the dialog counts it (UTF-8).
    static int ByteLength(const QString& text);
    // The longest start of the text, in whole characters, of at most `limit` bytes.
    static QString CutToByteLength(const QString& text, int limit);
    // Whether the whole text is an e-mail address of the accepted form.
    static bool IsEmail(const QString& text);
    // The pattern of an accepted address (matched against the whole text).
    static QString EmailPattern();

protected Q_SLOTS:
    void OnBtnSubmit();
    void OnTextChanged();

private:
    Ui::FeedbackDlg* ui;
};
