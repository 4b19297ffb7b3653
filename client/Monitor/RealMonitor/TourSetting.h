#pragma once
// TourSetting: the small modal dialog in which the user picks how a tour of the live view runs:
// the split count of the grid (1, 4, 6, 7, 9, 10, 13 or 16 windows) and the interval in seconds
// (20 to 1500). "Begin Tour" with a valid interval stores both in the loaded settings
// (QSystem's TourSplitNum and TourIntervalTime; they reach Settings.ini with its next save),
// emits SignalBeginTour and hides the dialog; an invalid interval gets a failure toast and the
// dialog stays. "Cancel" and the close button fill the form again from the settings and close.
//
// The rules are pure static functions (split ids and counts, the interval's text and range).
// GUI thread only.
#include <QString>

#include "Common/QDlgSkin.h"

namespace Ui {
class TourSetting;
}
class QButtonGroup;
class QLineEdit;
class QPushButton;

class TourSetting : public QDlgSkin {
    Q_OBJECT
public:
    static constexpr int kMinInterval = 20;
    static constexpr int kMaxInterval = 1500;
    static constexpr int kSplitButtons = 8;

    explicit TourSetting(QWidget* parent = nullptr);
    ~TourSetting() override;

    // Fills the form from TourSplitNum and TourIntervalTime (a count that is not one of the
    // eight leaves the form as it is).
    void LoadSetting();

    // The split count of button id 0..7 (1, 4, 6, 7, 9, 10, 13, 16); 0 outside.
    static int SplitOfButton(int iButtonId);
    // The button id of a split count; -1 when it is not one of the eight.
    static int ButtonOfSplit(int iSplitNum);
    // The split a confirmation takes when button `iCheckedId` is checked (-1 none): its count,
    // 16 when none of the first seven is checked.
    static int SplitOfChecked(int iCheckedId);
    // What the interval field holds after `strText` was typed: the number in decimal without
    // leading zeros, or empty when it is 0 or not a number.
    static QString NormalisedIntervalText(const QString& strText);
    static bool IsValidInterval(int iSeconds);

    // Inspection.
    QLineEdit* IntervalEdit() const;
    QPushButton* BeginButton() const;
    QPushButton* CancelButton() const;
    QPushButton* CloseButton() const;
    QPushButton* SplitButton(int iButtonId) const;
    QButtonGroup* ButtonGroup() const { return m_pButtonGroup; }

Q_SIGNALS:
    void SignalBeginTour(int iSplitNum, int iIntervalTime);

public Q_SLOTS:
    void OnBtnOK();
    void OnBtnClose();
    void OnTextChanged(QString strText);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::TourSetting* ui;
    QButtonGroup* m_pButtonGroup = nullptr;
};
