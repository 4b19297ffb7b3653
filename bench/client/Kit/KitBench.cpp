// The widget kit's figures, on the offscreen platform:
//  - fitting the main skin to 1920 x 1080 as a resize of the main window does it: the window
//    mask from the skin's rows (median of 60 runs); and, for information, drawing the fitted
//    1920 x 1080 picture itself, which a dialog does only when it paints it;
//  - laying out 5,000 equal cards after a resize of the shown card view: the resize with the
//    layout it runs, the width alternating so that every card moves (median of 40 runs).
// Usage: kit_bench [skin picture, default ./Skin/theme1/main/maindlg.png]
// Prints "main skin fitted to 1920x1080 ms: <x>", "main skin drawn at 1920x1080 ms: <z>" and
// "5000 cards laid out ms: <y>".
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Common/GraphicsGridLayout.h"
#include "Common/GraphicsGridView.h"
#include "Common/SkinFitting.h"

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The skin as the resource generator draws it: opaque, rounded corners of radius 6, uniform
// middle rows and columns.
QImage StandInSkin()
{
    QImage skin(48, 48, QImage::Format_ARGB32_Premultiplied);
    skin.fill(Qt::transparent);
    QPainter painter(&skin);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0xdd, 0xdd, 0xdd));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 47, 47), 6, 6);
    return skin;
}

const QSize kScreen(1920, 1080);

double FitSkin(const QImage& skin)
{
    const QPoint centre = SkinFitting::DefaultCentre(skin.size());
    std::vector<double> runs;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QRegion mask = SkinFitting::FitMask(skin, kScreen, centre);
        runs.push_back(timer.nsecsElapsed() / 1e6);
        if (mask.boundingRect() != QRect(QPoint(0, 0), kScreen))
            return -1;
    }
    return Median(runs);
}

double DrawSkin(const QImage& skin)
{
    const QPoint centre = SkinFitting::DefaultCentre(skin.size());
    std::vector<double> runs;
    QPixmap kept;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        kept = QPixmap::fromImage(SkinFitting::Compose(skin, kScreen, centre));
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(runs);
}

double LayOutCards()
{
    GraphicsGridView view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(1600, 900);
    view.show();
    QApplication::processEvents();
    for (int i = 0; i < 5000; ++i)
        view.AddItem(new QGraphicsRectItem(0, 0, 220, 160));
    std::vector<double> runs;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer timer;
        timer.start();
        // A shown view handles the resize at once: the viewport changes width, the columns
        // change, every card moves.
        view.resize(i % 2 ? 1600 : 1300, 900);  // 6 columns, then 5
        runs.push_back(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
        const QList<QGraphicsItem*> cards = view.ItemList();
        const int columns = view.Layout()->ColumnCount();
        if (columns < 1 || cards[columns]->pos().x() != 1)  // the first card of row two
            return -1;
    }
    return Median(runs);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("./Skin/theme1/main/maindlg.png");
    QImage skin(path);
    if (skin.isNull()) {
        std::printf("skin: %s not found, using a stand-in of the same shape\n", qPrintable(QFileInfo(path).filePath()));
        skin = StandInSkin();
    } else {
        std::printf("skin: %s (%dx%d)\n", qPrintable(path), skin.width(), skin.height());
    }
    const double fit = FitSkin(skin);
    if (fit < 0) {
        std::printf("fitting failed\n");
        return 1;
    }
    std::printf("main skin fitted to 1920x1080 ms: %.2f\n", fit);
    std::printf("main skin drawn at 1920x1080 ms: %.2f\n", DrawSkin(skin));
    const double layout = LayOutCards();
    if (layout < 0) {
        std::printf("layout failed\n");
        return 1;
    }
    std::printf("5000 cards laid out ms: %.2f\n", layout);
    return 0;
}
