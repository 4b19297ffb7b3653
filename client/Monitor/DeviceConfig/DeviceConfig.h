#pragma once
// DeviceConfig: the device-configuration page of the monitor module: the web-page dialog without
// title bar and loading layer, showing the cloud's device-list page of the current
// organisation (the monitor page's IDeviceConfigPage). It builds the page's address, pushes device messages into the page and answers
// "GetCurCorpInfo"; every other query is the dialog's. GUI thread only.
#include <QString>
#include <functional>
#include <vector>

#include "ZRLogicRecords.h"

#include "Common/JSLoadUI/CommonJSLoadDlg.h"
#include "Monitor/DeviceConfig/SilenceMessageBatch.h"
#include "Monitor/IDeviceConfigPage.h"

class DeviceConfig : public CommonJSLoadDlg, public IDeviceConfigPage {
    Q_OBJECT
public:
    explicit DeviceConfig(QWidget* parent);

    // Loads the device-list page (whenever the current organisation is set or changed).
    void LoadPage() override;
    // Hands a device push message to the page's pushMessage, on one line: the messages of one
    // turn of the event loop go together in one script, in the next turn (SilenceMessageBatch,
    // with its bounds).
    void PushSilenceMessage(QString strJson) override;
    // The dialog itself, which the monitor page shows as a sub-page.
    QWidget* PageWidget() override { return this; }
    // Calls `ended` once at the browser's next load result (SgnLoadEnd or SgnLoadError), after
    // the dialog has handled it.
    void WhenLoadEnds(std::function<void()> ended) override;

    void OnQuery(const QString& name, const QString& param, QString& result) override;

    // The script that hands a push message to the page: line breaks removed, the text an
    // escaped string literal. Messages handed over together run in one script, each call in a
    // try of its own (SilenceMessageBatch::ScriptFor).
    static QString SilenceMessageScript(const QString& strJson);
    // The compact JSON answer of "GetCurCorpInfo" for the organisation `corpId` of the list;
    // empty when none matches.
    static QString CorpInfoJson(const std::vector<ZRLogic::CorpInfo_t>& corps, const QString& corpId);

private:
    // The waiting device messages, in one script.
    void RunSilenceMessages();

    SilenceMessageBatch m_silenceMessages;
    bool m_bSilenceMessagesQueued = false;  // a RunSilenceMessages is queued
};
