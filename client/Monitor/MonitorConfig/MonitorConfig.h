#pragma once
// MonitorConfig: the monitor page's settings page: folders for snapshots and recordings, the
// new-alarm pop-up switch, the alarm tone (played once as a preview) and the client version.
// Every change goes at once to QSystem and to SystemConfig.ini, confirmed by the toast "Setting
// is updated". The page keeps no settings of its own: it reads them from QSystem each time it
// is shown. The folder dialog passes through ModalPrompts and the tone through TonePreview, so tests
// answer them. GUI thread only.
#include <QFrame>
#include <QMap>
#include <QString>

namespace Ui {
class MonitorConfig;
}
class QRadioButton;
class TonePreview;

class MonitorConfig : public QFrame {
    Q_OBJECT
public:
    explicit MonitorConfig(QWidget* parent = nullptr);
    ~MonitorConfig() override;

    // Fills the controls from the settings (whenever the page becomes current).
    void RefreshConfig();

    // The current folder for a chosen root: root + "/" + the account's hash folder, every "//"
    // collapsed.
    static QString CurrentFolder(const QString& strRoot, const QString& strAccountHash);
    // The failure toast for a chosen folder whose account folder is not the person's alone (a link
    // or another user's folder planted at its name, or others may change a folder above it).
    static QString FolderRefusedText(const QString& strWhy);
    // The version text: "%1 %2_%3" with the fixed build date in a test build, else "%1 %2".
    static QString VersionText(const QString& strPrefix, const QString& strVersion, bool bTestVersion);

    // The preview being played; null until a tone was chosen.
    TonePreview* CurrentTone() const { return m_pSound; }

public slots:
    void OnChangePath();
    void OnOpenLocation();
    void OnMessagePromptStateChanged();
    void OnToneChanged();
    void OnBtnPrivateLicense();
    void OnCfgChanged(QString strCfgName);

private:
    void Init();
    void LoadConfig();

    Ui::MonitorConfig* ui = nullptr;
    QMap<QRadioButton*, QString> m_mapTone;
    TonePreview* m_pSound = nullptr;
};
