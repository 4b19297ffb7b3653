#pragma once
// LoadingLayer: a white veil (half-transparent or opaque) over an area, with an optional loading
// picture turning in eight 45-degree steps of 100 ms, while a view fetches its data. Created as
// a frameless tool window; owners usually make it a child of the covered widget and give it
// that widget's rectangle.
//
// A veil shows only while the page it stands for, its owner, is shown to the person
// (ModalPrompts::PageShown: its parent, or the widget given to SetOwner when the veil is a window
// of its own or covers a widget beside the page's; visible, in a window neither minimised nor
// hidden). Started while the owner is not shown, it only keeps running (IsLoading) and shows,
// raised, when the owner is shown again or its window restored (a window veil then over the
// owner's rectangle); the owner hidden or its window minimised hides it, still running. A veil
// without parent or owner shows at Start.
// GUI thread only.
#include <QPointer>
#include <QWidget>

class QImage;
class QTimer;

class LoadingLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPicture = "./Skin/theme1/common/loading/loading.png";
    static constexpr int kStepMs = 100;

    LoadingLayer(QWidget* parent, bool spinner, bool translucent);

    // The page the veil stands for (null: its parent).
    void SetOwner(QWidget* owner);
    void Start();
    void Stop();
    bool IsLoading() const { return m_bRunning; }
    int Angle() const { return m_iAngle; }
    bool IsTimerActive() const;

public Q_SLOTS:
    void OnTimeOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The widget whose being shown decides whether the veil shows (null: none).
    QWidget* Owner() const;
    // Watches the owner's show and hide.
    void WatchOwner();
    // Shows the running veil when its owner is shown (over the owner, raised), else hides it.
    void Follow();

    QImage* m_pPicture = nullptr;  // owned by the shared picture cache
    QTimer* m_pTimer = nullptr;
    QPointer<QWidget> m_pOwner;    // set by SetOwner
    QPointer<QWidget> m_pWatched;  // the owner whose events are filtered
    QPointer<QWidget> m_pWatchedWindow;  // the owner's window (minimised, restored), when not the owner
    int m_iAngle = 0;
    bool m_bRunning = false;
    const bool m_bTranslucent;
    const bool m_bSpinner;
};
