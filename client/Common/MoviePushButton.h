#pragma once
// MoviePushButton: a push button whose icon shows the current frame of an animation, centred.
// GUI thread only.
#include <QPushButton>

class QMovie;

class MoviePushButton : public QPushButton {
    Q_OBJECT
public:
    explicit MoviePushButton(QWidget* parent = nullptr);

    void SetFileName(const QString& fileName);
    void Start();
    void Stop();
    QMovie* Movie() const { return m_pMovie; }

public Q_SLOTS:
    void OnFrameChanged(int frame);

private:
    QMovie* m_pMovie = nullptr;
};
