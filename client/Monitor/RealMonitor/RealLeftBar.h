#pragma once
// RealLeftBar: the left column of the live view, playback and alarm message pages. It hosts the
// device tree panel with the tour button below it and passes the panel's channel events on to
// its host under signal names of its own (every panel connection is queued, so a host hears of
// a click one pass of the event loop after the panel). It also owns a loading overlay that always
// covers the whole bar; hosts show it while their lists load.
//
// The department signals (add, delete, edit, move) and the menu dispatcher OnMenuAction are kept
// for a tree menu; the panel's department slots do nothing, and no host calls OnMenuAction.
//
// GUI thread only.
#include <QFrame>
#include <QString>
#include <cstdint>
#include <vector>

namespace Ui {
class RealLeftBar;
}
class DeviceListPanel;
class LoadingLayer;
class QPushButton;

class RealLeftBar : public QFrame {
    Q_OBJECT
public:
    static constexpr const char* kTourIcon = "./Skin/theme1/common/leftbar_tour.svg";

    explicit RealLeftBar(QWidget* parent = nullptr);
    ~RealLeftBar() override;

    // Mode of the tree: 0 live view, 1 playback, 2 alarm messages. Call once.
    void SetTreeMode(int iMode);
    int TreeMode() const { return m_iTreeMode; }
    // The panel's empty-tree placeholder: 0 loading, 1 no department, 2 loading failed.
    void SetTreeDisplay(int iState);
    void SetTourBtnVisible(bool bVisible);
    void SelectChannel(int64_t iChnlUID);
    void SelectChannels(const std::vector<int64_t>& channels);
    LoadingLayer* GetLoadingLayer() const { return m_pLoadingLayer; }

    // The tree menu's dispatcher: 1 stop tour, 2 play all, 3 start tour, 4 tour settings,
    // 5 edit / 6 delete / 7 add department, 8 open the selected channels, 9 playback,
    // 10 channel settings, 11 and above 10000 move to a department.
    void OnMenuAction(int iAction, int iId);
    bool IsTouring() const { return m_bTouring; }
    void ClearTouring() { m_bTouring = false; }
    // Orders two departments by name (locale-aware), then by id; true when either is unknown.
    static bool CompareGroups(int64_t iFirst, int64_t iSecond);

    DeviceListPanel* Panel() const;
    QPushButton* TourButton() const;

Q_SIGNALS:
    void SignalAddDevice(bool bFromLeftBar);
    void SignalDeviceManager();
    void SignalLocalFile();
    void SignalViewCommon(QString strViewCmd, QString strParam);
    void SignalClickChannel(int64_t iChnlUID);
    void SignalDoubleChannel(int64_t iChnlUID);
    void SignalPlay(int64_t iChnlUID);
    void SignalPlayback(int64_t iChnlUID);
    void SignalInfo(int64_t iChnlUID);
    void SignalPlayAll(int64_t iGroupUID);
    void SignalTour(int64_t iGroupUID, bool bStart);
    void SignalTourSetting();
    void SignalRefreshDeviceList();
    void SignalBtnTourClicked();
    void SignalAddGroup();
    void SignalDelGroup();
    void SignalEditGroup();
    void SignalMovetoGroup(int64_t iGroupUID);

public Q_SLOTS:
    void OnGroupRightClicked(int64_t iGroupUID);
    void OnChannelRightClicked(int64_t iChnlUID);
    void OnSelectChannel(int64_t iChnlUID);
    void OnShowDeviceAdd();
    void OnRefresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<int64_t> SelectedChannels() const;

    Ui::RealLeftBar* ui;
    int m_iTreeMode = -1;
    bool m_bTouring = false;
    LoadingLayer* m_pLoadingLayer = nullptr;
};
