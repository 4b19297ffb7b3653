// The push-button family takes its look from the widget library's style sheet by class: plain
// buttons outlined on white, emphasised ones filled with the accent colour, the small ones with
// the smaller font; a plain QPushButton is left alone.
#include <QApplication>
#include <QDir>
#include <QTest>

#include "KTGui/KTFile.h"
#include "KTGui/KTImpPushButton.h"
#include "KTGui/KTNormalImpPushButton.h"
#include "KTGui/KTNormalPushButton.h"
#include "KTGui/KTPushButton.h"

namespace {

const QColor kWhite(0xff, 0xff, 0xff);
const QColor kAccent(0x23, 0x54, 0xff);
const QColor kOutline(0xc9, 0xcd, 0xd4);
const QColor kAccentDisabled(0xa7, 0xbb, 0xff);

// The kind comes from the test table; a name outside the four library classes gives a plain
// QPushButton, so a misspelt row would test Qt's own button. The parent owns the result.
QPushButton* Make(const QString& kind, QWidget* parent)
{
    if (kind == QLatin1String("KTPushButton"))
        return new KTGUI::KTPushButton(parent);
    if (kind == QLatin1String("KTImpPushButton"))
        return new KTGUI::KTImpPushButton(parent);
    if (kind == QLatin1String("KTNormalPushButton"))
        return new KTGUI::KTNormalPushButton(parent);
    if (kind == QLatin1String("KTNormalImpPushButton"))
        return new KTGUI::KTNormalImpPushButton(parent);
    return new QPushButton(parent);
}

// Lets each channel differ by 2, so small rounding in painting passes: red 0x23 (35) matches 33 to
// 37 but not 38. Alpha is not compared.
bool Near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
           qAbs(a.blue() - b.blue()) <= 2;
}

}  // namespace

class KTPushButtonTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void classLook_data();
    void classLook();
};

// Runs once before the table rows. The sheet goes on the application, so it reaches the buttons
// that classLook creates later.
void KTPushButtonTest::initTestCase()
{
    // As the program does: every file of the library's style-sheet folder, appended.
    const QDir folder(QStringLiteral(KTGUI_CSS_DIR));
    const QString sheet = KTGUI::KTFile::ReadAll(folder.entryList(QDir::Files), folder.path());
    // Stops here if the folder gave no usable sheet. A style sheet writes the :: of a C++ class
    // name as --.
    QVERIFY(sheet.contains(QLatin1String("KTGUI--KTImpPushButton")));
    qApp->setStyleSheet(sheet);
}

void KTPushButtonTest::cleanupTestCase()
{
    qApp->setStyleSheet(QString());
}

void KTPushButtonTest::classLook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enabled");
    // An invalid fill marks the row where only the absence of the library's colours is checked;
    // its edge and fontPixels are then unused.
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("edge");
    QTest::addColumn<int>("fontPixels");

    QTest::newRow("plain") << "KTPushButton" << true << kWhite << kOutline << 14;
    QTest::newRow("emphasised") << "KTImpPushButton" << true << kAccent << kAccent << 14;
    QTest::newRow("small plain") << "KTNormalPushButton" << true << kWhite << kOutline << 12;
    QTest::newRow("small emphasised") << "KTNormalImpPushButton" << true << kAccent << kAccent
                                      << 12;
    QTest::newRow("emphasised, disabled") << "KTImpPushButton" << false << kAccentDisabled
                                          << kAccentDisabled << 14;
    QTest::newRow("small emphasised, disabled") << "KTNormalImpPushButton" << false
                                                << kAccentDisabled << kAccentDisabled << 12;
    // Qt's own button keeps the platform look: neither the white nor the accent fill.
    QTest::newRow("QPushButton") << "QPushButton" << true << QColor() << QColor() << 0;
}

void KTPushButtonTest::classLook()
{
    QFETCH(QString, kind);
    QFETCH(bool, enabled);
    QFETCH(QColor, fill);
    QFETCH(QColor, edge);
    QFETCH(int, fontPixels);

    // The window is the button's parent and lives on the stack, so the button goes with it on each
    // return.
    QWidget window;
    QPushButton* button = Make(kind, &window);
    button->setEnabled(enabled);
    // Fixes the sample points: at one image pixel per unit, 120 x 40 puts (60, 20) in the centre
    // and (0, 20) on the left edge. The button has no text that could cover the centre.
    button->setGeometry(10, 10, 120, 40);
    window.resize(140, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = button->grab().toImage();
    const QColor centre = image.pixelColor(60, 20);
    const QColor leftEdge = image.pixelColor(0, 20);

    if (!fill.isValid()) {
        QVERIFY2(!Near(centre, kWhite) && !Near(centre, kAccent),
                 qPrintable(centre.name()));
        return;
    }
    QVERIFY2(Near(centre, fill), qPrintable(kind + ": centre " + centre.name()));
    QVERIFY2(Near(leftEdge, edge), qPrintable(kind + ": edge " + leftEdge.name()));
    // pixelSize() gives -1 for a font sized in points, so this holds only if the size was set in
    // pixels.
    QCOMPARE(button->font().pixelSize(), fontPixels);
}

QTEST_MAIN(KTPushButtonTest)
#include "KTPushButtonTest.moc"
