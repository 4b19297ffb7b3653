/*
 * Loads a picture from its path into a scene, fits it to the view and lets the user zoom, turn it
 * and ask for its neighbours. SetPicture and OnRotate share one path: ShowImage puts the image in
 * the scene and centres the view, then FitToView reads the new scene rectangle, so that order
 * matters. A timer started by SetPicture keeps the arrows in step with the cursor until OnBtnClose
 * stops it.
 */
#include "Common/PictureViewerDlg.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTransform>

#include "Common/PictureShowScene.h"
#include "Common/PictureShowView.h"
#include "Common/PixmapButtonEx.h"
#include "Common/PlayerDialogParts.h"
#include "ui_PictureViewerDlg.h"

PictureViewerDlg::PictureViewerDlg(QWidget* parent) : QDlgSkin(parent), ui(new Ui::PictureViewerDlg)
{
    ui->setupUi(this);
    setFixedSize(900, 614);
    setWindowFlags(windowFlags() | Qt::Dialog);
    setModal(true);
    SetMoveTarget(this, true);

    // Walks over the addresses of the two members, so that the loop can both store each button and
    // tell which strip it needs.
    for (PixmapButtonEx** arrow : {&m_pBtnPrev, &m_pBtnNext}) {
        auto* button = new PixmapButtonEx(nullptr);
        button->setFixedSize(30, 76);
        button->SetPixmaps(QString::fromLatin1(arrow == &m_pBtnPrev ? PlayerDialogParts::kPrevStrip
                                                                     : PlayerDialogParts::kNextStrip),
                           4);
        button->setParent(this);
        // setParent() leaves a widget hidden, so the button must be shown explicitly to appear
        // with the dialog.
        button->show();
        button->setCursor(Qt::PointingHandCursor);
        *arrow = button;
    }
    connect(m_pBtnPrev, &QPushButton::clicked, this, &PictureViewerDlg::SignalPrev);
    connect(m_pBtnNext, &QPushButton::clicked, this, &PictureViewerDlg::SignalNext);
    connect(ui->btnZoomIn, &QPushButton::clicked, this, &PictureViewerDlg::OnZoomIn);
    connect(ui->btnZoomOut, &QPushButton::clicked, this, &PictureViewerDlg::OnZoomOut);
    connect(ui->btnRotate, &QPushButton::clicked, this, &PictureViewerDlg::OnRotate);

    m_pScene = new PictureShowScene(this);
    m_pScene->SetPixmap(QPixmap());
    m_pScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    ui->pictureShowView->setScene(m_pScene);

    m_pBtnPrev->setToolTip(tr("Previous"));
    m_pBtnNext->setToolTip(tr("Next"));
    ui->btnZoomIn->setToolTip(tr("Zoom In"));
    ui->btnZoomOut->setToolTip(tr("Zoom Out"));
    ui->btnRotate->setToolTip(tr("Rotate"));
    ui->btnClose->setToolTip(QObject::tr("Close"));
    connect(ui->btnClose, &QPushButton::clicked, this, &PictureViewerDlg::OnBtnClose);

    m_imgTitle.load(QString::fromLatin1(PlayerDialogParts::kTitleBand));
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &PictureViewerDlg::OnTimeOut);
}

PictureViewerDlg::~PictureViewerDlg()
{
    m_pTimer->stop();
    // The ui object is a plain struct without a QObject parent and is freed by hand; the scene and
    // the timer are children of the dialog and go with it.
    delete ui;
}

PictureShowView* PictureViewerDlg::View() const
{
    return ui->pictureShowView;
}

bool PictureViewerDlg::IsTicking() const
{
    return m_pTimer->isActive();
}

void PictureViewerDlg::SetTitle(const QString& strTitle, const QString& strTime)
{
    ui->lblTitle->setText(strTitle);
    ui->lblTime->setText(strTime);
}

void PictureViewerDlg::ShowImage(const QImage& image)
{
    m_pScene->SetPixmap(QPixmap::fromImage(image));
    ui->pictureShowView->centerOn(m_pScene->sceneRect().center());
}

void PictureViewerDlg::SetPicture(const QString& strPath)
{
    m_pScene->SetPixmap(QPixmap());
    m_pScene->update();
    // An unreadable file gives a null image and so an empty scene, for which FitToView leaves the
    // transform as it is.
    ShowImage(QImage(strPath));
    m_strPath = strPath;
    m_iRotation = 0;
    FitToView();
    // Starting an active timer would restart its interval, so fast stepping through pictures could
    // keep putting off the tick.
    if (!m_pTimer->isActive())
        m_pTimer->start(kTickMs);
    const bool exists = QFileInfo::exists(strPath);
    // Without a file there is nothing to zoom or turn. The arrows are left alone, so the user can
    // still move on to another picture.
    for (QPushButton* button : {ui->btnZoomIn, ui->btnRotate, ui->btnZoomOut})
        button->setEnabled(exists);
}

void PictureViewerDlg::SetPrevBtnEnabled(bool bEnabled)
{
    m_pBtnPrev->setEnabled(bEnabled);
}

void PictureViewerDlg::SetNextBtnEnabled(bool bEnabled)
{
    m_pBtnNext->setEnabled(bEnabled);
}

void PictureViewerDlg::FitToView()
{
    const double factor = PictureShowView::FitScale(m_pScene->sceneRect().size(), ui->pictureShowView->size());
    if (factor <= 0)
        return;
    // Replaces the transform instead of multiplying it, which is how an earlier zoom is dropped.
    ui->pictureShowView->setTransform(QTransform::fromScale(factor, factor));
}

void PictureViewerDlg::OnBtnClose()
{
    m_iRotation = 0;
    hide();
    // No need to follow the cursor while hidden; the next SetPicture starts the timer again.
    m_pTimer->stop();
}

void PictureViewerDlg::OnZoomIn()
{
    ui->pictureShowView->ZoomIn();
}

void PictureViewerDlg::OnZoomOut()
{
    ui->pictureShowView->ZoomOut();
}

void PictureViewerDlg::OnRotate()
{
    m_pScene->SetPixmap(QPixmap());
    m_pScene->update();
    m_iRotation += 90;
    QTransform rotation;
    rotation.rotate(m_iRotation % 360);
    // Turns the picture as read from the file by the whole angle, so smoothing losses do not add
    // up over several turns. The fifth press makes 450, which turns it by 90.
    ShowImage(QImage(m_strPath).transformed(rotation, Qt::SmoothTransformation));
    // A turn swaps width and height, so the scale must be found again: in an 800 x 600 view a 1600
    // x 600 picture fits at 0.5, but at 0.375 once it is 600 x 1600.
    FitToView();
}

void PictureViewerDlg::OnTimeOut()
{
    // Polled once per kTickMs, so the arrows may follow the cursor up to about a second late.
    PlayerDialogParts::ShowArrowsOver(ui->pictureShowView, m_pBtnPrev, m_pBtnNext);
}

void PictureViewerDlg::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
    // Opened after the base class has painted, so the title band lies on top of the skin and two
    // painters are not active on the dialog at once.
    QPainter painter(this);
    PlayerDialogParts::PaintTitleBand(painter, this, m_imgTitle);
}

void PictureViewerDlg::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event);
    PlayerDialogParts::PlaceSideArrows(this, m_pBtnPrev, m_pBtnNext);
}
