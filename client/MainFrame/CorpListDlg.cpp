/*
 * A popup list of companies, filled from the application object's m_vecCorpInfo, with each row
 * keyed by the company id in Qt::UserRole. The setters find rows by that id, never by position,
 * because the list sorts itself by name. A double click hides the popup and announces the chosen
 * id through SignalCorpChanged; the switch itself is left to whoever listens. When more than one
 * tab is open the user is asked first.
 */
#include "MainFrame/CorpListDlg.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Common/ClassShadow.h"
#include "Common/QCommon.h"
#include "Common/TranslucentWindow.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"

namespace {

bool g_classShadowOff = false;

QIcon DefaultLogo()
{
    const QPixmap logo(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin/theme1/main/Tarvolin.ico"));
    const QPixmap round = GetRoundPixmap(logo, 20);
    return round.isNull() ? QIcon() : QIcon(round);
}

}  // namespace

QPixmap GetRoundPixmap(const QPixmap& picture, int size)
{
    // A null picture comes back null, which callers test to fall back to an empty icon.
    if (picture.isNull())
        return picture;
    // The proportions are given up to fill the square: 200x100 at size 20 becomes 20x20, squeezed
    // rather than cropped.
    const QPixmap scaled = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap round(size, size);
    // A new QPixmap holds undefined pixels; without this fill the corners outside the circle would
    // show them.
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addEllipse(0, 0, size, size);
    painter.setClipPath(path, Qt::ReplaceClip);
    painter.drawPixmap(0, 0, size, size, scaled);
    painter.end();
    return round;
}

CorpListDlg::CorpListDlg(QWidget* parent) : QDlgSkin(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CorpListDlg"));
    setWindowTitle(QCoreApplication::translate("CorpListDlg", "Form"));
    setFixedSize(340, 150);
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(5, 5, 5, 5);
    m_pWgtBG = new QWidget(this);
    m_pWgtBG->setObjectName(QStringLiteral("wgtBG"));
    outer->addWidget(m_pWgtBG);
    auto* inner = new QVBoxLayout(m_pWgtBG);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    inner->setContentsMargins(20, 10, 4, 10);
    m_pListWidget = new QListWidget(m_pWgtBG);
    m_pListWidget->setObjectName(QStringLiteral("listWidget"));
    // Rows move when their text changes, so a row number is good only until the next rename.
    m_pListWidget->setSortingEnabled(true);
    inner->addWidget(m_pListWidget);

    m_pListWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pListWidget->setIconSize(QSize(20, 20));
    connect(m_pListWidget, &QListWidget::itemDoubleClicked, this, &CorpListDlg::OnItemDoubleClicked);
    // As a Qt::Popup the window closes on a click outside it, which also ends in hideEvent and so
    // in SignalHide.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    SetDrawBorder(false);
    TranslucentWindow::Apply(this);
    TranslucentWindow::GiveShadow(m_pWgtBG, 3);
}

void CorpListDlg::InitCorpList(QString curCorpId)
{
    const QIcon logo = DefaultLogo();
    QListWidgetItem* current = nullptr;
    for (const ZRLogic::CorpInfo_t& corp : theClientApp.m_vecCorpInfo) {
        const QString name = QString::fromStdString(corp.strCorpName);
        auto* item = new QListWidgetItem(logo, name);
        item->setToolTip(name);
        item->setData(Qt::UserRole, QString::fromStdString(corp.strCorpId));
        item->setSizeHint(QSize(290, 40));
        m_pListWidget->addItem(item);
        // The first row with the id wins; with no match the current item is left as it was.
        if (!current && item->data(Qt::UserRole).toString() == curCorpId)
            current = item;
    }
    if (current)
        m_pListWidget->setCurrentItem(current);
}

void CorpListDlg::SelectCorp(QString corpId)
{
    for (int i = 0; i < m_pListWidget->count(); ++i) {
        if (m_pListWidget->item(i)->data(Qt::UserRole).toString() == corpId) {
            m_pListWidget->setCurrentRow(i);
            return;
        }
    }
}

void CorpListDlg::SetCorpIcon(QString corpId, QString filePath)
{
    // A file that cannot be loaded gives a null pixmap, and the matching rows then lose their icon
    // instead of keeping the old one.
    const QPixmap round = GetRoundPixmap(QPixmap(filePath), 20);
    for (int i = 0; i < m_pListWidget->count(); ++i) {
        QListWidgetItem* item = m_pListWidget->item(i);
        if (item->data(Qt::UserRole).toString() == corpId)
            item->setIcon(round.isNull() ? QIcon() : QIcon(round));
    }
}

void CorpListDlg::SetCorpName(QString corpId, QString name)
{
    // Collected before any rename, since setText re-sorts the list. With "A" and "B" sharing the
    // id, renaming row 0 to "Z" would move it to row 1: a single loop would meet it again there
    // and miss "B".
    QList<QListWidgetItem*> rows;
    for (int i = 0; i < m_pListWidget->count(); ++i) {
        if (m_pListWidget->item(i)->data(Qt::UserRole).toString() == corpId)
            rows.append(m_pListWidget->item(i));
    }
    for (QListWidgetItem* item : rows) {
        item->setText(name);
        item->setToolTip(name);
    }
}

QString CorpListDlg::SwitchQuestion(const QString& corpName)
{
    QFont font;
    font.setPixelSize(18);
    // A name wider than 300 pixels in this 18-pixel font is cut and ends in an ellipsis.
    const QString elided = QFontMetrics(font).elidedText(corpName, Qt::ElideRight, 300);
    // The parts joined as they stand; one substitution pass, so a name holding "%2" stays as it is.
    return QStringLiteral("%1%2?%3")
        .arg(QCoreApplication::translate("CorpListDlg", "Whether switch to"), elided,
             QCoreApplication::translate("CorpListDlg", "After switch, running app will be closed."));
}

void CorpListDlg::OnItemDoubleClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString id = item->data(Qt::UserRole).toString();
    // Choosing the company already in use only closes the popup; no change is announced.
    if (id == theClientApp.m_strCurCorpId) {
        hide();
        return;
    }
    // With no main frame, or at most one tab, the switch goes ahead without a question. Otherwise
    // any answer but 1 leaves before the signal, so the company stays.
    if (theClientApp.m_pMainFrame && theClientApp.m_pMainFrame->GetTabCount() > 1) {
        if (QCommon::ShowMsgBox(this, SwitchQuestion(item->text()), 3, -1) != 1)
            return;
    }
    // Hiding a visible popup runs hideEvent at once, so listeners get SignalHide before
    // SignalCorpChanged. The id is a copy, so it stays valid even if the rows change meanwhile.
    hide();
    Q_EMIT SignalCorpChanged(id);
}

bool CorpListDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange)
        ClassShadow::RemoveOnce(this, g_classShadowOff);
    return QWidget::event(event);
}

void CorpListDlg::hideEvent(QHideEvent* event)
{
    Q_EMIT SignalHide();
    QDlgSkin::hideEvent(event);
}
