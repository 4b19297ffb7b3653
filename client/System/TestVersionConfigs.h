#pragma once
// TestVersionConfigs: in a test build, lets a tester point the client at another cloud (platform
// server, web service of the embedded pages, P2P service) and choose the log level. Two buttons
// fill the fields with the test or the production preset of the current edition (the preset
// hosts are placeholders of this project). Saving asks first, stores through QSystem
// (SystemConfig.ini, then Settings.ini) and ends every event loop, so the client shuts down and
// reads the values at its next start. The fields are filled once, at construction: values edited
// and abandoned stay when the same instance is shown again. GUI thread only.
#include <QImage>
#include <QString>

#include "Common/QDlgSkin.h"

namespace Ui {
class TestVersionConfigs;
}

class TestVersionConfigs : public QDlgSkin {
    Q_OBJECT
public:
    // One preset: the platform server host and the web (domestic) or resource (international)
    // host.
    struct Preset {
        const char* server;
        const char* web;
    };
    // The preset of an edition (domestic or not), for test or for production.
    static Preset PresetOf(bool bNative, bool bTesting);
    // A port field's text as stored: the trimmed text as a decimal number, 0 when it is none.
    static int PortFromText(const QString& text);

    explicit TestVersionConfigs(QWidget* parent);
    ~TestVersionConfigs() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void OnLoadTestingSettings();
    void OnLoadOnlineSettings();
    void OnCancelClicked();
    void OnOkClicked();

private:
    void FillPreset(bool bTesting);

    Ui::TestVersionConfigs* ui;
    QImage m_imgTitle;
};
