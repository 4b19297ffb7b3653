#include "QWebBrowser/ChannelScript.h"

#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "vtl/DPrintLog.h"

QString ChannelScript::Source()
{
    QFile file(QString::fromLatin1(kResource));
    if (!file.open(QIODevice::ReadOnly)) {
        VTL_LOG("ChannelScript::Source", 6, "[WEB ERR] cannot read %s", kResource);
        return QString();
    }
    QString source = QString::fromUtf8(file.readAll());
    source += QStringLiteral("\nnew QWebChannel(qt.webChannelTransport, function(channel) {\t"
                             "native = channel.objects.native;});\nvar native;window.native = native;\n");
    return source;
}

bool ChannelScript::InstallInto(QWebEngineProfile* profile)
{
    QWebEngineScriptCollection* scripts = profile->scripts();
    if (!scripts->findScript(QString::fromLatin1(kName)).isNull())
        return true;
    const QString source = Source();
    if (source.isEmpty())
        return false;
    QWebEngineScript script;
    script.setSourceCode(source);
    script.setName(QString::fromLatin1(kName));
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    scripts->insert(script);
    return true;
}
