#pragma once
// QRegionSelDlg: a one-pixel red frame (a window whose mask is its outline). One instance per
// process is shared by the play cells, which create it hidden and hide it on every mouse
// release; nothing shows it. GUI thread only.
#include <QWidget>

class QRegionSelDlg : public QWidget {
    Q_OBJECT
public:
    explicit QRegionSelDlg(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_bSpare = false;
    int m_iSpare1 = 0;
    int m_iSpare2 = 0;
};
