#pragma once
// One certificate error of the web engine, as a value that travels through queued
// connections (meta type "CWebEngineCertificateError", registered by the web-page dialog).
// Any thread.
#include <QMetaType>
#include <QString>
#include <QUrl>

class CWebEngineCertificateError {
public:
    // Error -150 (the engine's "certificate invalid"), no address, not overridable, no text.
    CWebEngineCertificateError();
    CWebEngineCertificateError(int error, QUrl url, bool isOverridable, QString errorDescription);

    int error() const { return m_error; }
    QUrl url() const { return m_url; }
    bool isOverridable() const { return m_isOverridable; }
    QString errorDescription() const { return m_errorDescription; }

private:
    int m_error;
    QUrl m_url;
    bool m_isOverridable;
    QString m_errorDescription;
};

Q_DECLARE_METATYPE(CWebEngineCertificateError)
