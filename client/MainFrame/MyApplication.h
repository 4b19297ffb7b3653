#pragma once
// The program's QApplication: records every mouse press on a button as a usage record for the
// logic library (once the user is signed in and reports are allowed), and applies or clears
// the style sheet. GUI thread.
#include <QApplication>
#include <string>

class MyApplication : public QApplication {
    Q_OBJECT
public:
    MyApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // "objectName.parentName. ... .windowName" of an object and its ancestors.
    static QString ObjectPath(const QObject* object);
    // The JSON text of one "$AppClick" record.
    static std::string ClickRecord(qint64 timeMs, int eventType, int buttons, const QString& elementId);
    // Hands a usage record (Base64 of its JSON) to the user manager when the user is signed in
    // and reports are allowed; false when it was dropped. Also serves the embedded pages'
    // "logsV2" records.
    static bool ReportUsage(const std::string& logsV2);

public Q_SLOTS:
    // Applies the font and the style sheet of the current language and of the widget library.
    void OnLoadQss();
    void OnClearQss();

private:
    void RecordClick(QObject* receiver, QEvent* event);
};

// The application object while main runs; null before and after. The handlers that leave the
// event loop test it first.
extern MyApplication* theApplication;
