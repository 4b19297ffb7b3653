#pragma once
// The animated avatar of the signing-in page: the round avatar picture with a pale blue ring that
// grows out of it and fades, every 1600 ms, for as long as the label lives. The three members are
// Qt properties; writing the progress (0-10000) derives the ring's radius and opacity.
// GUI thread only.
#include <QLabel>

class QPropertyAnimation;

class LoginingIconLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int m_iLoginingProgress READ Progress WRITE SetProgress)
    Q_PROPERTY(int m_iLoginingRadius READ Radius WRITE SetRadius)
    Q_PROPERTY(int m_iLoginingAlpha READ Alpha WRITE SetAlpha)
public:
    explicit LoginingIconLabel(QWidget* parent);

    int Progress() const { return m_iLoginingProgress; }
    int Radius() const { return m_iLoginingRadius; }
    int Alpha() const { return m_iLoginingAlpha; }
    void SetProgress(int iProgress);
    void SetRadius(int iRadius) { m_iLoginingRadius = iRadius; }
    void SetAlpha(int iAlpha) { m_iLoginingAlpha = iAlpha; }

    // The ring of a progress on a label `width` wide: radius and opacity.
    static int RingRadius(int iProgress, int iWidth);
    static int RingAlpha(int iProgress);

    QPropertyAnimation* Animation() const { return m_pAnimation; }

public Q_SLOTS:
    void OnAnimationFinish();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPropertyAnimation* m_pAnimation = nullptr;
    int m_iLoginingProgress = 0;
    int m_iLoginingRadius = 0;
    int m_iLoginingAlpha = 0;
};
