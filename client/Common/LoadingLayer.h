#pragma once
// LoadingLayer: a white veil (half-transparent or opaque) over an area, with an optional loading
// picture turning in eight 45-degree steps of 100 ms, while a view fetches its data. Created as
// a frameless tool window; owners usually make it a child of the covered widget and give it
// that widget's rectangle. GUI thread only.
#include <QWidget>

class QImage;
class QTimer;

class LoadingLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPicture = "./Skin/theme1/common/loading/loading.png";
    static constexpr int kStepMs = 100;

    LoadingLayer(QWidget* parent, bool spinner, bool translucent);

    void Start();
    void Stop();
    bool IsLoading() const { return m_bRunning; }
    int Angle() const { return m_iAngle; }
    bool IsTimerActive() const;

public Q_SLOTS:
    void OnTimeOut();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage* m_pPicture = nullptr;  // owned by the shared picture cache
    QTimer* m_pTimer = nullptr;
    int m_iAngle = 0;
    bool m_bRunning = false;
    const bool m_bTranslucent;
    const bool m_bSpinner;
};
