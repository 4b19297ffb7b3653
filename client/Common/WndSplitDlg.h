#pragma once
// WndSplitDlg: the popup in which the user picks how many video windows the live-view grid
// shows: 1, 4, 6, 7, 9, 10, 13, 16 or 25. The owner sets the current count before showing it;
// a click reports the clicked count through SignalWndSplitNumChanged after the popup has hidden
// itself. GUI thread only.
#include <QWidget>
#include <array>

namespace Ui {
class WndSplitDlg;
}

class QRadioButton;

class WndSplitDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 9> kCounts{1, 4, 6, 7, 9, 10, 13, 16, 25};

    explicit WndSplitDlg(QWidget* parent = nullptr);
    ~WndSplitDlg() override;

    // Checks the button of `count` when it is one of the nine; any other value changes nothing.
    void SetCurrentSplit(int count);
    QRadioButton* Button(int count) const;

Q_SIGNALS:
    void SignalWndSplitNumChanged(int iSplitNum);

public Q_SLOTS:
    void OnWndSplitNumChanged();

protected:
    bool event(QEvent* event) override;

private:
    Ui::WndSplitDlg* ui;
    std::array<QRadioButton*, 9> m_buttons{};
};
