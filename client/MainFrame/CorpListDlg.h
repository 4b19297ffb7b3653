#pragma once
// The organisation switcher: a popup list of the account's organisations (round logo and name,
// sorted by name) under the title bar's organisation area. A double click on another
// organisation reports it by SignalCorpChanged, after asking when modules are open; the title
// bar and the main window carry the switch out. GetRoundPixmap makes any picture round.
// GUI thread only.
#include <QPixmap>
#include <QString>

#include "Common/QDlgSkin.h"

class QListWidget;
class QListWidgetItem;

// `picture` scaled to size x size (aspect ratio ignored) inside a circle, transparent around it;
// a null picture stays null.
QPixmap GetRoundPixmap(const QPixmap& picture, int size);

class CorpListDlg : public QDlgSkin {
    Q_OBJECT
public:
    explicit CorpListDlg(QWidget* parent);

    // One row per organisation of the application object's list; `curCorpId`'s row is current.
    void InitCorpList(QString curCorpId);
    void SelectCorp(QString corpId);
    void SetCorpIcon(QString corpId, QString filePath);
    void SetCorpName(QString corpId, QString name);

    // The question asked before a switch while modules are open.
    static QString SwitchQuestion(const QString& corpName);

    QListWidget* List() const { return m_pListWidget; }

Q_SIGNALS:
    void SignalCorpChanged(QString corpId);
    void SignalHide();

public Q_SLOTS:
    void OnItemDoubleClicked(QListWidgetItem* item);

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_pWgtBG = nullptr;
    QListWidget* m_pListWidget = nullptr;
};
