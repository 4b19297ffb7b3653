#pragma once
// CenterTipWidget: the empty-state placeholder of a view: a large picture, a line of text
// under it and, for network errors, a "Refresh" button. The view picks the kind from the state
// of its data (SetTipType for video and record views, SetMessageTipType for the alarm list).
// GUI thread only.
#include <QPixmap>
#include <QWidget>
#include <array>

namespace Ui {
class CenterTipWidget;
}

class CenterTipWidget : public QWidget {
    Q_OBJECT
public:
    explicit CenterTipWidget(QWidget* parent = nullptr);
    ~CenterTipWidget() override;

    // Kinds 0 choose a device, 1 no cloud record, 2 no local record, 3 device offline, 4 no SD
    // card, 7 no right, 9 network error (with "Refresh"), 11 device deleted. The two other
    // arguments are not used. Another kind keeps picture and text and hides "Refresh".
    void SetTipType(int kind, int unused1 = -1, int unused2 = -1);
    // Kinds 2 choose a device, 3 no message, 6 network error (with "Refresh"), 8 device deleted.
    void SetMessageTipType(int kind);
    int GetTipType() const { return m_iType; }

Q_SIGNALS:
    void SignalRefresh();

private:
    enum Picture { kChooseDevice, kNoNetwork, kNoVideo, kNoRight, kNoSDCard, kNoMessage, kDelete, kDeviceOffline };
    struct Tip {
        int kind;
        Picture picture;
        const char* text;
    };
    template <std::size_t N>
    void Apply(int kind, const std::array<Tip, N>& table, int networkKind);

    Ui::CenterTipWidget* ui;
    int m_iType = 0;
    std::array<QPixmap, 8> m_pictures;
};
