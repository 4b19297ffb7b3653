#pragma once
// PictureViewerDlg: a modal dialog that shows one picture file: zoom by buttons or wheel within
// fixed limits, rotation in steps of 90 degrees, dragging by hand, a title and a time line, and
// arrows to the previous and next picture that show while the cursor is over the picture. The
// owner gives it paths and answers SignalPrev/SignalNext. GUI thread only.
#include <QImage>
#include <QString>

#include "Common/QDlgSkin.h"

namespace Ui {
class PictureViewerDlg;
}
class PictureShowScene;
class PictureShowView;
class PixmapButtonEx;
class QTimer;

class PictureViewerDlg : public QDlgSkin {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    explicit PictureViewerDlg(QWidget* parent = nullptr);
    ~PictureViewerDlg() override;

    void SetTitle(const QString& strTitle, const QString& strTime);
    void SetPicture(const QString& strPath);
    void SetPrevBtnEnabled(bool bEnabled);
    void SetNextBtnEnabled(bool bEnabled);
    // The whole picture in the view (any earlier zoom dropped).
    void FitToView();

    // Inspection.
    int Rotation() const { return m_iRotation; }
    QString PicturePath() const { return m_strPath; }
    PictureShowView* View() const;
    PictureShowScene* Scene() const { return m_pScene; }
    PixmapButtonEx* PrevButton() const { return m_pBtnPrev; }
    PixmapButtonEx* NextButton() const { return m_pBtnNext; }
    bool IsTicking() const;

Q_SIGNALS:
    void SignalPrev();
    void SignalNext();

public Q_SLOTS:
    void OnBtnClose();
    void OnZoomIn();
    void OnZoomOut();
    void OnRotate();
    void OnTimeOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowImage(const QImage& image);

    Ui::PictureViewerDlg* ui;
    PixmapButtonEx* m_pBtnPrev = nullptr;
    PixmapButtonEx* m_pBtnNext = nullptr;
    QString m_strPath;
    PictureShowScene* m_pScene = nullptr;
    QImage m_imgTitle;
    QTimer* m_pTimer = nullptr;
    int m_iRotation = 0;
};
