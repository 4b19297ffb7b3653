#pragma once
// PendingPageView: what a monitoring page shows before the page itself is part of the program:
// the page's device tree at the left, where the page's left bar will hold it, beside a note that
// the page is not there yet. The tree follows the tree-state calls and its view commands leave
// through SignalViewCommon. GUI thread only.
#include <QString>
#include <QWidget>

class DeviceListPanel;
class QLabel;

class PendingPageView : public QWidget {
    Q_OBJECT
public:
    // iMode: 0 live view, 1 playback, 2 alarm messages.
    PendingPageView(int iMode, const QString& strNote, QWidget* parent);

    // The panel's placeholder state: 0 loading, 1 no department, 2 failed, else hidden.
    void SetTreeState(int iState);

    DeviceListPanel* Panel() const { return m_pPanel; }
    QLabel* Note() const { return m_pNote; }

signals:
    void SignalViewCommon(QString strViewCmd, QString strParam);

private:
    DeviceListPanel* m_pPanel = nullptr;
    QLabel* m_pNote = nullptr;
};
