#pragma once
// QtMessageLog: the messages of the Qt libraries (qDebug, qWarning ... of Qt itself, of its web
// engine and web channel, of the program) go to the program's print log as "[QT <kind>]
// <category>: <text>" lines: debug and info at level 2, warnings at 4, critical and fatal at 6.
// Some of them carry what a web page sent (the web channel warns of a call to an object it does
// not know with the object's name), so they are bounded as a page's console is
// (LogLineBudget): each text cut, at most so many lines a minute for the whole process, and one
// line saying how many were dropped. A fatal message is always written (Qt then ends the
// process).
//
// Install and Uninstall on the GUI thread (the program installs it once, before its
// application object exists); the handler itself runs on any thread that emits a message.
#include <QString>
#include <QtGlobal>

class QtMessageLog {
public:
    // Makes the handler Qt's message handler; the one it replaces is kept for Uninstall.
    static void Install();
    // Gives Qt back the handler Install replaced, after logging what was dropped.
    static void Uninstall();
    // The handler (tests call it directly).
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
};
